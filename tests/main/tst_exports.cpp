// The exports of the export menu: CSV of data-template records, the project
// document as HTML and as its ".rtf" twin, its PDF with a landscape part,
// code as highlighted HTML and as RTF read back by an RTF reader, source
// files, default extensions and writes that fail without leaving a file.
#include "foundation/Utils.h"
#include "main/document/Export.Code.h"
#include "main/document/Export.Csv.h"
#include "main/document/Export.Document.h"
#include "main/document/Export.Files.h"
#include "main/document/Export.Markup.h"
#include "platform/Formats.h"
#include "platform/HtmlDoc.h"
#include "platform/Json.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace ExportCsv;

namespace {

// A file that cannot be opened reads as an empty array, so a missing file and an empty one compare
// equal.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

double Day(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
    // Turns a calendar date and time into the day count that date fields of the records hold.
    return DateTimeToDays(QDate(y, m, d), QTime(h, n, s));
}

// Output of a program run on a file; empty when it is missing or fails.
QString Run(const QString& program, const QStringList& args) {
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty()) return {};
    QProcess p;
    p.start(exe, args);
    // A timeout after two minutes or a non-zero exit code also gives an empty string; the checks
    // on the output then fail with it printed.
    if (!p.waitForFinished(120000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The source mixes what HTML and RTF have to escape: braces, a backslash, letters outside ASCII, a
// tab, angle brackets, an ampersand and quotes.
const QString kPascal = QStringLiteral("unit Demo; { llaves {} \\ }\n"
                                       "procedure Señal;\n"
                                       "begin\n"
                                       "\tWriteLn('Año <5> & \"x\"');\n"
                                       "end;\n");

} // namespace

// Lets the QTest data columns carry these two types.
Q_DECLARE_METATYPE(TCsvRecords)
Q_DECLARE_METATYPE(TCsvSymbols)

class TstExports : public QObject {
    Q_OBJECT
private slots:
    void csv_data();
    void csv();
    void csvFromTemplateDocument();
    void csvFileIsUtf8WithoutBom();
    void defaultExtension_data();
    void defaultExtension();
    void nameFilters();
    void documentHtml_data();
    void documentHtml();
    void documentPdfWithLandscapePart();
    void codeHtmlShowsTheSourceHighlighted();
    void codeRtfReadByAnRtfReader();
    void codeRtfEscapes();
    void sourceFile();
    void failedWriteLeavesNoFile();
    void htmlExportTellsItsPicturesAndStops();
    void picturesLeftOutOfPdf_data();
    void picturesLeftOutOfPdf();
    void exportWritesNoScript_data();
    void exportWritesNoScript();
    void pictureAddressesAsParsed_data();
    void pictureAddressesAsParsed();
    void fullPictureFolderFailsAndLeavesNothing();
};

// Fields are separated by semicolons and rows end in CR LF; in each row here the header quotes the
// field titles.
void TstExports::csv_data() {
    QTest::addColumn<TCsvRecords>("records");
    QTest::addColumn<TCsvSymbols>("symbols");
    QTest::addColumn<QString>("csv");
    // Default symbols, which the flags rows show as True and False.
    const TCsvSymbols plain;
    TCsvSymbols si;
    si.symTrue = QStringLiteral("Sí");
    si.symFalse = QStringLiteral("No");

    TCsvRecords three;
    three.fields = {{"Nombre", ftText, ""}, {"Edad", ftInteger, ""}, {"Alta", ftDate, ""}};
    // With no records only the header line is written.
    QTest::newRow("three fields, no records") << three << plain << "\"Nombre\";\"Edad\";\"Alta\"\r\n";

    TCsvRecords texts;
    texts.fields = {{"Texto \"corto\"", ftText, ""}, {"Notas", ftMultiLine, ""}, {"Lista", ftList, ""},
                    {"Foto", ftImage, ""}};
    // The row of empty strings is written as empty quotes, not left out.
    texts.rows = {{QString("di \"hola\""), QString("línea 1\r\nlínea 2"), QString("Rojo"), QString("a.png")},
                  {QString(), QString(), QString(), QString()}};
    QTest::newRow("texts quoted, quotes doubled, line breaks kept")
        << texts << plain
        << "\"Texto \"\"corto\"\"\";\"Notas\";\"Lista\";\"Foto\"\r\n"
           "\"di \"\"hola\"\"\";\"línea 1\r\nlínea 2\";\"Rojo\";\"a.png\"\r\n"
           "\"\";\"\";\"\";\"\"\r\n";

    TCsvRecords numbers;
    // F carries a format, so its values are grouped and take two decimals: 1234.5 becomes 1,234.50
    // and 0.0 becomes 0.00.
    numbers.fields = {{"N", ftInteger, ""}, {"D", ftDecimal, ""}, {"F", ftDecimal, "#,##0.00"}};
    // 9007199254740993 is 2^53 + 1, beyond the integers a double holds exactly, so it must be
    // written from the 64-bit value; the empty third row gives 0 for each number, formatted where
    // a format is set.
    numbers.rows = {{qlonglong(-42), 2.5, 1234.5}, {qlonglong(9007199254740993LL), 0.1, 0.0}, {}};
    QTest::newRow("numbers bare, missing values as 0")
        << numbers << plain
        << "\"N\";\"D\";\"F\"\r\n-42;2.5;1,234.50\r\n9007199254740993;0.1;0.00\r\n0;0;0.00\r\n";

    TCsvRecords dates;
    // Without a format dates come out day, month, year, and date-times add the time with seconds;
    // the "hh:nn" and "yyyy-mm-dd" formats override that.
    dates.fields = {{"Día", ftDate, ""}, {"Momento", ftDateTime, ""}, {"Hora", ftTime, "hh:nn"},
                    {"Con formato", ftDate, "yyyy-mm-dd"}};
    // 0.75 of a day is 18 hours, so Hora shows 18:00; a null or missing value gives empty quotes
    // for every date kind.
    dates.rows = {{Day(2024, 3, 5), Day(2024, 3, 5, 14, 30, 15), 0.75, Day(1999, 12, 31)}, {QVariant(), {}, {}, {}}};
    QTest::newRow("dates quoted, empty dates as empty quotes")
        << dates << plain
        << "\"Día\";\"Momento\";\"Hora\";\"Con formato\"\r\n"
           "\"05/03/2024\";\"05/03/2024 14:30:15\";\"18:00\";\"1999-12-31\"\r\n"
           "\"\";\"\";\"\";\"\"\r\n";

    TCsvRecords flags;
    // 12 is not a type the writer knows: its cell stays empty whatever the value, leaving only the
    // separator.
    flags.fields = {{"Pagado", ftBoolean, ""}, {"Raro", 12, ""}, {"Fin", ftText, ""}};
    // A missing flag is written as False.
    flags.rows = {{true, QString("x"), QString("a")}, {false, 5, QString("b")}, {QVariant(), {}, {}}};
    QTest::newRow("flags bare with default symbols, unknown type only a separator")
        << flags << plain << "\"Pagado\";\"Raro\";\"Fin\"\r\nTrue;;\"a\"\r\nFalse;;\"b\"\r\nFalse;;\"\"\r\n";
    // The project's own symbols replace True and False.
    QTest::newRow("flags with the project's symbols") << flags << si
                                                      << "\"Pagado\";\"Raro\";\"Fin\"\r\nSí;;\"a\"\r\nNo;;\"b\"\r\nNo;;\"\"\r\n";
    // Without fields there is still one line end.
    QTest::newRow("no fields") << TCsvRecords{} << plain << "\r\n";
}

void TstExports::csv() {
    QFETCH(TCsvRecords, records);
    QFETCH(TCsvSymbols, symbols);
    QFETCH(QString, csv);
    QCOMPARE(CsvText(records, symbols), csv);
}

void TstExports::csvFromTemplateDocument() {
    // The ty codes come out as text, decimal with two places, date-time, flag and integer, as the
    // expected rows show; the second record names only NOMBRE, and the third entry is not an
    // object at all.
    const JsonValue data = Json::parseObject(QStringLiteral(
        R"({"flds":[{"id":"NOMBRE","ti":"Nombre","ty":0,"de":0,"fo":""},)"
        R"({"id":"IMPORTE","ti":"Importe","ty":3,"de":2,"fo":"0.00"},)"
        R"({"id":"ALTA","ti":"Alta","ty":5,"de":0,"fo":""},)"
        R"({"id":"PAGADO","ti":"Pagado","ty":7,"de":0,"fo":""},)"
        R"({"id":"UDS","ti":"Unidades","ty":2,"de":0,"fo":""}],)"
        R"("data":[{"NOMBRE":"Peña \"A\"","IMPORTE":12.5,"ALTA":"2024-03-05T14:30:00.0Z","PAGADO":true,"UDS":3},)"
        R"({"NOMBRE":"B"},"roto"],"filt":[]})"));
    // An empty symbol falls back to the default, so symFalse becomes "False" while symTrue takes
    // "Sí".
    const TCsvSymbols symbols = SymbolsFromSettings(
        Json::parseObject(QStringLiteral(R"({"csv":{"symTrue":"Sí","symFalse":""}})")));
    QCOMPARE(symbols.symTrue, QStringLiteral("Sí"));
    QCOMPARE(symbols.symFalse, QStringLiteral("False"));
    // Each value missing from a record gets its field's default, and the entry that is not an
    // object still gives a row of defaults.
    QCOMPARE(CsvText(RecordsFromTemplate(data), symbols),
             QStringLiteral("\"Nombre\";\"Importe\";\"Alta\";\"Pagado\";\"Unidades\"\r\n"
                            "\"Peña \"\"A\"\"\";12.50;\"05/03/2024 14:30:00\";Sí;3\r\n"
                            "\"B\";0.00;\"\";False;0\r\n"
                            "\"\";0.00;\"\";False;0\r\n"));
    // Settings without a csv object give the default True.
    QCOMPARE(SymbolsFromSettings(JsonValue::object()).symTrue, QStringLiteral("True"));
}

// WriteCsv writes UTF-8 and starts straight with the header's quote: no byte-order mark, unlike
// the other exports here.
void TstExports::csvFileIsUtf8WithoutBom() {
    QTemporaryDir dir;
    TCsvRecords r;
    r.fields = {{"Año", ftText, ""}};
    r.rows = {{QString("ñandú €")}};
    const QString file = dir.filePath("datos.csv");
    WriteCsv(file, r, {});
    QCOMPARE(ReadAll(file), QByteArray("\"A\xC3\xB1o\"\r\n\"\xC3\xB1\x61nd\xC3\xBA \xE2\x82\xAC\"\r\n"));
}

// An extension is added only when the name has none: the check ignores case, any extension counts,
// a dot in a folder name does not, and a trailing dot is completed instead of doubled.
void TstExports::defaultExtension_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("result");
    QTest::newRow("added") << "/t/informe" << "pdf" << "/t/informe.pdf";
    QTest::newRow("kept") << "/t/informe.PDF" << "pdf" << "/t/informe.PDF";
    QTest::newRow("another one kept") << "/t/informe.txt" << "csv" << "/t/informe.txt";
    QTest::newRow("dot in the folder") << "/t/v1.2/informe" << "html" << "/t/v1.2/informe.html";
    QTest::newRow("trailing dot") << "/t/informe." << "rtf" << "/t/informe.rtf";
    // An empty extension leaves the name as it is.
    QTest::newRow("no extension to add") << "/t/informe" << "" << "/t/informe";
}

void TstExports::defaultExtension() {
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QFETCH(QString, result);
    QCOMPARE(ExportFiles::WithDefaultExtension(name, extension), result);
}

// Filters given as "Description|pattern" pairs turn into dialog filters "Description (pattern)",
// one per pair.
void TstExports::nameFilters() {
    QCOMPARE(ExportFiles::NameFilters(ExportDocument::PdfFilter()), QStringList{"PDF File (*.pdf)"});
    QCOMPARE(ExportFiles::NameFilters(ExportDocument::CsvFilter()), QStringList{"Comma separated values (*.csv)"});
    QCOMPARE(ExportFiles::NameFilters(ExportCode::HtmlFilter()), QStringList{"HTML Documents (*.htm *.html)"});
    QCOMPARE(ExportFiles::NameFilters(ExportCode::SourceFilter(0)),
             (QStringList{"Assembly Files (*.asm)", "Any File (*)"}));
    QCOMPARE(ExportFiles::NameFilters("Portable Network Graphics|*.png|Bitmap|*.bmp"),
             (QStringList{"Portable Network Graphics (*.png)", "Bitmap (*.bmp)"}));
}

// The document is written as UTF-8 after a BOM; it is wrapped in html tags only when it has no
// html element of its own, matched as a whole tag name and without regard to case.
void TstExports::documentHtml_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("assembled document") << "<html><body><h2 id=\"TIT5\">1.Alcance</h2><p>ñ</p>"
                                        << QByteArray("\xEF\xBB\xBF<html><body><h2 id=\"TIT5\">1.Alcance</h2><p>\xC3\xB1</p>");
    QTest::newRow("html element with attributes") << "<!DOCTYPE html><HTML lang=\"es\"><p>x</p></HTML>"
                                                  << QByteArray("\xEF\xBB\xBF<!DOCTYPE html><HTML lang=\"es\"><p>x</p></HTML>");
    QTest::newRow("fragment wrapped") << "<p>&nbsp;</p>" << QByteArray("\xEF\xBB\xBF<html><p>&nbsp;</p></html>");
    QTest::newRow("htmlx is no html element") << "<htmlx>a</htmlx>"
                                              << QByteArray("\xEF\xBB\xBF<html><htmlx>a</htmlx></html>");
}

void TstExports::documentHtml() {
    QFETCH(QString, html);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ExportDocument::DocumentHtmlBytes(html), bytes);
    // The ".rtf" export writes the same HTML text.
    QTemporaryDir dir;
    ExportDocument::WriteDocumentHtml(dir.filePath("doc.rtf"), html);
    QCOMPARE(ReadAll(dir.filePath("doc.rtf")), bytes);
}

void TstExports::documentPdfWithLandscapePart() {
    // Page sizes are read with pdfinfo; the test is skipped without it.
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty()) QSKIP("pdfinfo is not installed");
    QTemporaryDir dir;
    // A4 pages, so portrait ones measure 595 by 841 points (210 by 297 mm at 72 points an inch)
    // and landscape ones the other way round.
    const QString css = "body {margin: 0px} @page {size: A4 ; margin: 20mm 10mm 20mm 10mm ;}";
    // A page-break div's orientation attribute sets how the pages after it are laid out: the
    // landscape break opens page 2, the portrait one page 3.
    const QString breakP = "<div style=\"display: block;page-break-after: always\" orientation=\"portrait\"></div>";
    const QString breakL = "<div style=\"display: block;page-break-after: always\" orientation=\"landscape\"></div>";
    const QString html = "<html><body><h2 id=\"TIT1\">Uno</h2><p>Vertical</p>" + breakL +
                         "<h2 id=\"TIT2\">Dos</h2><table><tr><td>Ancha</td></tr></table>" + breakP +
                         "<h2 id=\"TIT3\">Tres</h2><p>Otra vez vertical</p>";
    const QString file = dir.filePath("doc.pdf");
    // The outcome tells whether the layout succeeded and, on failure, carries a detail that the
    // check prints.
    const Paged::Outcome o = ExportDocument::WriteDocumentPdf(file, html, css);
    QVERIFY2(o.ok(), qPrintable(o.detail));
    // With -f and -l, pdfinfo prints the size of each page in that range.
    const QString info = Run("pdfinfo", {"-f", "1", "-l", "3", file});
    QVERIFY2(info.contains(QRegularExpression("Pages:\\s+3\\b")), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression("Page\\s+1 size:\\s+595\\.\\d+ x 841\\.\\d+")), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression("Page\\s+2 size:\\s+841\\.\\d+ x 595\\.\\d+")), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression("Page\\s+3 size:\\s+595\\.\\d+ x 841\\.\\d+")), qPrintable(info));
    const QString text = Run("pdftotext", {"-f", "2", "-l", "2", file, "-"});
    // Page 2 holds only the landscape part, so the second break started a new page before "Tres".
    QVERIFY2(text.contains("Dos") && text.contains("Ancha") && !text.contains("Tres"), qPrintable(text));

    // A failed layout leaves the earlier file as it was.
    const QByteArray before = ReadAll(file);
    // Pointing the options at a program that does not exist makes the layout fail.
    Paged::Options bad;
    bad.program = dir.filePath("no-such-engine");
    QVERIFY(!ExportDocument::WriteDocumentPdf(file, "<p>x</p>", css, bad).ok());
    // The failed run leaves the earlier PDF untouched.
    QCOMPARE(ReadAll(file), before);
}

void TstExports::codeHtmlShowsTheSourceHighlighted() {
    // Editor font and the look of reserved words; fcolor 255 comes out as #FF0000, so the low byte
    // of the number is red, and the bcolor given adds no background to the rule.
    const JsonValue setCode = Json::parseObject(QStringLiteral(
        R"({"Editor":{"Font":{"name":"DejaVu Sans Mono","size":12}},"reservedword":{"fcolor":255,"bcolor":536870911,"bold":true}})"));
    // 13 is the Pascal index, the same one SourceExtension maps to "pas".
    const int pascal = 13;
    const QString html = ExportCode::CodeHtml("Demo <1>", pascal, kPascal, setCode);
    const HtmlDoc doc = HtmlDoc::parse(html);
    // The title is escaped in the HTML and parsed back to its text.
    QCOMPARE(doc.root()->elementsByTag("title").value(0)->text(), QStringLiteral("Demo <1>"));
    const QList<HtmlNode*> pres = doc.root()->elementsByTag("pre");
    QCOMPARE(pres.size(), 1);
    // The pre's text equals the source exactly: the highlighting spans add and drop no character,
    // tab and line ends included.
    QCOMPARE(pres.first()->text(), kPascal);
    QStringList reserved;
    for (HtmlNode* span : pres.first()->elementsByTag("span"))
        if (span->hasClass("pas1-reservedword")) reserved << span->text();
    // Only the reserved words carry that class, in source order; names such as Demo and WriteLn do
    // not.
    QCOMPARE(reserved, (QStringList{"unit", "procedure", "begin", "end"}));
    QVERIFY2(html.contains(".pas1-reservedword { color: #FF0000; font-weight: bold; }"), qPrintable(html));
    QVERIFY(html.contains("font-family: 'DejaVu Sans Mono', monospace; font-size: 12pt;"));
    QVERIFY(html.startsWith("<!DOCTYPE html>"));
    // A language index outside the table gives the plain text.
    QCOMPARE(HtmlDoc::parse(ExportCode::CodeHtml("x", 99, kPascal, {})).root()->elementsByTag("pre").first()->text(),
             kPascal);
}

void TstExports::codeRtfReadByAnRtfReader() {
    if (QStandardPaths::findExecutable("unrtf").isEmpty()) QSKIP("unrtf is not installed");
    QTemporaryDir dir;
    const QString file = dir.filePath("demo.rtf");
    const JsonValue setCode = Json::parseObject(QStringLiteral(R"({"reservedword":{"fcolor":255,"bold":true}})"));
    // Writes the RTF with reserved words red and bold.
    ExportCode::WriteCodeRtf(file, "Demo", 13, kPascal, setCode);
    const QByteArray rtf = ReadAll(file);
    // The file opens one RTF group with the ANSI charset and closes it at its end.
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi"));
    QVERIFY(rtf.trimmed().endsWith('}'));
    // The reader shows the whole text, accents and signs included.
    const QString html = Run("unrtf", {"--html", file});
    const QString text = HtmlDoc::parse(html).body()->text();
    // The WriteLn line is matched without its leading tab.
    for (const QString& line : {QString("unit Demo; { llaves {} \\ }"), QString("procedure Señal;"), QString("begin"),
                                QString("WriteLn('Año <5> & \"x\"');"), QString("end;")})
        QVERIFY2(text.contains(line), qPrintable(text));
    // Its HTML rendering keeps the colour and the weight of the reserved words.
    QVERIFY2(html.contains(QRegularExpression("color=\"#ff0000\">(<span[^>]*>)?<b>begin</b>",
                                              QRegularExpression::CaseInsensitiveOption)),
             qPrintable(html));
}

void TstExports::codeRtfEscapes() {
    const QByteArray rtf = ExportCode::CodeRtf("T", 99, "a{b}\\c\r\nñ€\t😀", {});
    // ñ is 241 with the fallback \'f1; € is 8364 with \'3f, a question mark; the emoji is written
    // as its two UTF-16 halves 0xD83D and 0xDE00, as signed 16-bit numbers: 55357 - 65536 = -10179
    // and 56832 - 65536 = -8704.
    QVERIFY2(rtf.contains("a\\{b\\}\\\\c\\par\r\n\\u241\\'f1\\u8364\\'3f\\tab \\u-10179\\'3f\\u-8704\\'3f"), rtf.constData());
    // Each byte stays below 0x80, so the file is plain ASCII.
    for (char c : rtf)
        QVERIFY(static_cast<unsigned char>(c) < 0x80);
    // Braces balance: one group for the document.
    int depth = 0, minDepth = 1;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i;
            continue;
        }
        if (rtf[i] == '{') ++depth;
        if (rtf[i] == '}') --depth;
        // The first byte and the last three are left out, where the outer group opens and closes
        // before any trailing line end.
        if (i > 0 && i + 3 < rtf.size()) minDepth = std::min(minDepth, depth);
    }
    QCOMPARE(depth, 0);
    QCOMPARE(minDepth, 1);
}

void TstExports::sourceFile() {
    QTemporaryDir dir;
    ExportCode::WriteSource(dir.filePath("a.pas"), "begin\nend.\r\nx\ry");
    // The source gets a BOM, and LF and lone CR both become CR LF while an existing CR LF stays
    // one.
    QCOMPARE(ReadAll(dir.filePath("a.pas")), QByteArray("\xEF\xBB\xBF" "begin\r\nend.\r\nx\r\ny"));
    QCOMPARE(ExportCode::SourceExtension(13), QStringLiteral("pas"));
    // A filter is a list of "Name|pattern" pairs with Any File last; an unknown language index
    // gives only Any File.
    QCOMPARE(ExportCode::SourceFilter(13), QStringLiteral("Pascal|*.pas|Any File|*.*"));
    QCOMPARE(ExportCode::SourceFilter(-1), QStringLiteral("Any File|*.*"));
}

void TstExports::failedWriteLeavesNoFile() {
    QTemporaryDir dir;
    // Folder gone.
    QString error;
    // A missing folder is not created: WriteFile returns false with a reason and the folder stays
    // absent.
    QVERIFY(!ExportFiles::WriteFile(dir.filePath("gone/a.csv"), "x", &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFileInfo::exists(dir.filePath("gone")));
    // WriteCsv reports the same failure by throwing FileError.
    QVERIFY_THROWS_EXCEPTION(FileError, WriteCsv(dir.filePath("gone/a.csv"), TCsvRecords{}, {}));
    // The name is taken by a folder: it stays a folder and no other file appears.
    QDir().mkpath(dir.filePath("taken.html"));
    // The HTML export throws when its name is a folder.
    QVERIFY_THROWS_EXCEPTION(FileError, ExportDocument::WriteDocumentHtml(dir.filePath("taken.html"), "<p>x</p>"));
    QVERIFY(QFileInfo(dir.filePath("taken.html")).isDir());
    // Hidden entries are listed too, so a temporary file left behind would show here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"taken.html"});
    // Success replaces an existing file whole.
    ExportFiles::WriteFileOrThrow(dir.filePath("ok.txt"), "first version, longer");
    ExportFiles::WriteFileOrThrow(dir.filePath("ok.txt"), "second");
    QCOMPARE(ReadAll(dir.filePath("ok.txt")), QByteArray("second"));
}

// The HTML export tells each picture it places, of how many, and stops when
// asked: then no file is written and the picture folder it made goes again.
void TstExports::htmlExportTellsItsPicturesAndStops() {
    QTemporaryDir dir;
    const QString project = dir.filePath("P0001/");
    QVERIFY(QDir().mkpath(project));
    QString html = "<html><body>";
    // Five pictures I00001 to I00005, padded to five digits, each of its own size and bytes,
    // referred to by absolute path.
    for (int i = 1; i <= 5; ++i) {
        const QString name = QString("I%1.png").arg(i, 5, 10, QLatin1Char('0'));
        QVERIFY(WholeFile::Write(project + name, QByteArray(1000 + i, char('a' + i))));
        html += "<p><img src=\"" + project + name + "\"></p>";
    }
    // A second reference to I00001, relative this time, and a web address: seven pictures in the
    // progress count, of which five are files to copy.
    html += "<p><img src=\"I00001.png\"><img src=\"https://example.org/a.png\"></p>";

    QList<QPair<int, int>> told;
    // Records each progress call and returns true to go on.
    const auto record = [&told](int done, int total) {
        told.append({done, total});
        return true;
    };
    QStringList warnings;
    // {project, {}} gives the project folder as base and no other readable folders.
    QVERIFY(ExportDocument::WriteDocumentHtml(dir.filePath("out/doc.html"), html, {project, {}}, &warnings, record));
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    // The first call comes before any picture, (0, 7), and the last reports all seven; counts
    // between never go down.
    QCOMPARE(told.first(), qMakePair(0, 7));
    QCOMPARE(told.last(), qMakePair(7, 7));
    for (qsizetype i = 1; i < told.size(); ++i)
        QVERIFY(told[i].first >= told[i - 1].first);
    // Pictures go into a folder named after the document plus "_archivos"; the repeated one is
    // copied once and the web one not at all.
    QCOMPARE(QDir(dir.filePath("out/doc_archivos")).entryList(QDir::Files).size(), 5);
    QCOMPARE(ReadAll(dir.filePath("out/doc_archivos/I00003.png")), ReadAll(project + "I00003.png"));
    // The page refers to the copy by a path relative to the document.
    QVERIFY(QString::fromUtf8(ReadAll(dir.filePath("out/doc.html"))).contains("<img src=\"doc_archivos/I00001.png\">"));

    // Stopped after three pictures: no file, and the new folder is gone.
    const auto stopAtThree = [](int done, int) { return done < 3; };
    // Stopping makes the export return false rather than throw.
    QVERIFY(!ExportDocument::WriteDocumentHtml(dir.filePath("out/otro.html"), html, {project, {}}, nullptr, stopAtThree));
    QVERIFY(!QFileInfo::exists(dir.filePath("out/otro.html")));
    QVERIFY(!QFileInfo::exists(dir.filePath("out/otro_archivos")));
    // A folder that was there before stays with what it held.
    const QByteArray before = ReadAll(dir.filePath("out/doc.html"));
    // Stopped over an earlier export, which must stay as it was: same page, same five pictures.
    QVERIFY(!ExportDocument::WriteDocumentHtml(dir.filePath("out/doc.html"), html, {project, {}}, nullptr, stopAtThree));
    QCOMPARE(ReadAll(dir.filePath("out/doc.html")), before);
    QCOMPARE(QDir(dir.filePath("out/doc_archivos")).entryList(QDir::Files).size(), 5);
}

void TstExports::picturesLeftOutOfPdf_data() {
    QTest::addColumn<QString>("src");
    QTest::addColumn<QString>("said"); // "" when the PDF shows the picture; %1 is the test's folder
    QTest::newRow("project picture") << "%1/P0001/I00001.png" << "";
    QTest::newRow("relative to the project") << "I00001.png" << "";
    // The address is percent-decoded, so it names "foto final.png" in the project.
    QTest::newRow("percent-encoded name") << "foto%20final.png" << "";
    QTest::newRow("file address in the project") << "file://%1/P0001/I00001.png" << "";
    // Img stands for the program's picture folder, given to the layout as a read folder.
    QTest::newRow("program's image folder") << "%1/Img/logo.png" << "";
    QTest::newRow("data address") << "data:image/png;base64,iVBORw0KGgo=" << "";
    // A file outside the project and the read folders is left out, whether named by file address
    // or by path.
    QTest::newRow("pasted from a browser's cache")
        << "file://%1/descargas/foto.png"
        << "La imagen file://%1/descargas/foto.png está fuera de la carpeta del proyecto y no se incluye.";
    QTest::newRow("absolute path elsewhere")
        << "%1/descargas/foto.png" << "La imagen %1/descargas/foto.png está fuera de la carpeta del proyecto y no se incluye.";
    // A relative path is resolved against the project folder before the check.
    QTest::newRow("relative path leaving the project")
        << "../descargas/foto.png" << "La imagen ../descargas/foto.png está fuera de la carpeta del proyecto y no se incluye.";
    // enlace.png is a link inside the project to descargas/foto.png; the link is followed, so the
    // picture counts as outside.
    QTest::newRow("link in the project to a file outside")
        << "enlace.png" << "La imagen enlace.png está fuera de la carpeta del proyecto y no se incluye.";
    // Network addresses get a message of their own.
    QTest::newRow("web address")
        << "https://example.org/a.png" << "La imagen https://example.org/a.png es una dirección de red y no se incluye.";
    QTest::newRow("protocol-relative address")
        << "//example.org/a.png" << "La imagen //example.org/a.png es una dirección de red y no se incluye.";
    // A missing picture is named by its full path in the project folder.
    QTest::newRow("missing project picture") << "I00009.png" << "No se encuentra la imagen: %1/P0001/I00009.png";
}

// What the PDF leaves out is what its layout refuses: only pictures inside the
// project's folder and the program's picture folders, links followed.
void TstExports::picturesLeftOutOfPdf() {
    QFETCH(QString, src);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString root = dir.path();
    for (const char* folder : {"P0001", "Img", "descargas"})
        QVERIFY(QDir().mkpath(root + "/" + folder));
    for (const char* file : {"P0001/I00001.png", "P0001/foto final.png", "Img/logo.png", "descargas/foto.png"})
        QVERIFY(WholeFile::Write(root + "/" + file, "png"));
    // QFile::link makes a symbolic link on Unix-like systems.
    QVERIFY(QFile::link(root + "/descargas/foto.png", root + "/P0001/enlace.png"));
    Paged::Options options;
    // The project folder, ending in a slash, and the read folder, as the export passes them.
    options.baseFolder = root + "/P0001/";
    options.readFolders = {root + "/Img"};
    src.replace("%1", root);
    // Named twice, said once.
    const QString html = "<html><body><p>Texto</p><img src=\"" + src + "\" alt=\"Foto\"><p><img src=\"" + src +
                         "\"></p>";
    // The messages hold the test folder's path in place of %1.
    const QStringList expected = said.isEmpty() ? QStringList{} : QStringList{QString(said).replace("%1", root)};
    QCOMPARE(ExportDocument::PicturesLeftOutOfPdf(html, options), expected);
}

// Every attribute of html that would run script in a browser, as the
// parser reads the document: event handlers and script addresses.
QStringList ScriptLeft(const QString& html) {
    QStringList out;
    const HtmlDoc doc = HtmlDoc::parse(html);
    // The parser's tree is walked, so attributes count as a browser would see them, not as the
    // text reads.
    doc.root()->forEachElement([&](HtmlNode* e) {
        for (const HtmlAttr& a : e->attributes()) {
            // For an img src the check is told it is a picture, since a data address is kept there
            // but removed from an iframe or object.
            const bool picture = e->tag() == "img" && a.name == "src";
            if (ExportMarkup::IsEventHandler(a.name) || a.name == "srcdoc" ||
                (ExportMarkup::IsAddressAttribute(a.name) && ExportMarkup::IsScriptAddress(a.value, picture)))
                out << e->tag() + " " + a.name + "=" + a.value;
        }
        // Returning true keeps the walk going over every element.
        return true;
    });
    return out;
}

void TstExports::exportWritesNoScript_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected"); // "" when only checked to be free of script
    // Only the tags that change are written anew: no end tag is added, no case or quote changed.
    QTest::newRow("text kept as written") << "<html><body><P CLASS=x>a<li>b &amp; c<img src=https://e.org/x onclick=y>"
                                          << "<html><body><P CLASS=x>a<li>b &amp; c<img src=https://e.org/x >";
    // The script attribute is removed whole, the element stays.
    QTest::newRow("script link") << "<p><a href=\"javascript:alert(1)\">x</a></p>" << "<p><a >x</a></p>";
    // Handler names are matched in any case, while "onclick" as a value and "javascript:" inside a
    // query stay; a data picture keeps its src but loses its handler.
    QTest::newRow("handlers in any case, links and pictures kept")
        << "<p ONCLICK='x' title=\"onclick\" OnMouseOver=y><a href=\"https://example.org/?q=javascript:\">w</a>"
           "<a href=\"#sec\">s</a><img src=\"data:image/png;base64,AAAA\" onerror=\"alert(1)\"></p>"
        << "<p  title=\"onclick\" ><a href=\"https://example.org/?q=javascript:\">w</a>"
           "<a href=\"#sec\">s</a><img src=\"data:image/png;base64,AAAA\" ></p>";
    // Blanks, tabs, character references and vbscript: are all seen through; data addresses in
    // iframe and object go, and so does a javascript: picture.
    QTest::newRow("addresses as the browser reads them")
        << "<a href=\" JaVa\tScRiPt:x\">1</a><a href=\"&#106;avascript:x\">2</a><a href=\"javascript&colon;x\">3</a>"
           "<a href='java&#x09;script:x'>4</a><a href=vbscript:x>5</a><iframe src=\"data:text/html,<b>\"></iframe>"
           "<object data=\"data:image/svg+xml,<svg/>\"></object><img src=\"javascript:x\">"
        << "<a >1</a><a >2</a><a >3</a><a >4</a><a >5</a><iframe ></iframe><object ></object><img >";
    // An attribute right after a quote or after a slash is still an attribute and is removed.
    QTest::newRow("attributes without blanks between them")
        << "<a href=\"#a\"onclick=\"x\">t</a><a/onclick=\"x\">u</a><p title=\"a>b\" onclick=x>v</p>"
        << "<a href=\"#a\">t</a><a/>u</a><p title=\"a>b\" >v</p>";
    // Text in comments and raw-text elements is not markup, so it is copied unchanged.
    QTest::newRow("comments and raw text hold no tags")
        << "<!-- <img src=x onerror=y> --><style>p{}</style><textarea><a onclick=x></textarea><p>t</p>"
        << "<!-- <img src=x onerror=y> --><style>p{}</style><textarea><a onclick=x></textarea><p>t</p>";
    // The comment ends at the first "-->", so the img after it is real markup and loses its
    // handler.
    QTest::newRow("a comment that ends earlier than it seems")
        << "<!-- <p title=\" --> <img src=\"https://e.org/a.png\" onerror=\"alert(1)\"> \" -->"
        << "<!-- <p title=\" --> <img src=\"https://e.org/a.png\" > \" -->";
    // The noscript ends at "</noscript>" even inside what looks like a quoted title, so the img
    // after it is real.
    QTest::newRow("raw text ended inside an attribute")
        << "<noscript><p title=\"</noscript><img src=https://e.org/x onerror=alert(1)>\"></noscript>"
        << "<noscript><p title=\"</noscript><img src=https://e.org/x >\"></noscript>";
    // srcdoc holds a whole document and goes entirely.
    QTest::newRow("frame contents") << "<iframe srcdoc=\"<img src=x onerror=alert(1)>\"></iframe>"
                                    << "<iframe ></iframe>";
    // xlink:href is checked as an address, and an animation whose values set a script address
    // loses those values.
    QTest::newRow("SVG link and animation")
        << "<svg><a xlink:href=\"javascript:x\"><animate attributeName=\"href\" values=\"#a;javascript:x\"/>"
           "<text>t</text></a></svg>"
        << "<svg><a ><animate attributeName=\"href\" /><text>t</text></a></svg>";
    // Where the tree decides how the text reads, the document is parsed.
    QTest::newRow("style inside SVG") << "<svg><style><img src=x onerror=alert(1)></style></svg>" << "";
    // These rows are only checked to be free of script after export.
    QTest::newRow("raw text inside a select")
        << "<select><noembed></select><img src=x onerror=alert(1)></noembed>" << "";
    QTest::newRow("escaped script text")
        << "<script><!--<script></script><img src=x onerror=alert(1)>--></script><p onclick=x>t</p>" << "";
    QTest::newRow("CDATA inside MathML") << "<math><![CDATA[x]]><mi onclick=x>y</mi></math>" << "";
    QTest::newRow("unknown reference in an address") << "<a href=\"&jopf;avascript:x\" onclick=y>t</a>" << "";
    // "&copy" inside a query stays as written, while &#x6A; and &colon; are decoded to find a
    // script address.
    QTest::newRow("ampersands of an address") << "<a href=\"?a=1&b=2&copy=3\" onclick=y>t</a><a href=\"&#x6A;avascript&colon;x\">u</a>"
                                             << "<a href=\"?a=1&b=2&copy=3\" >t</a><a >u</a>";
}

// The HTML export writes no event handler and no script address, however
// the markup hides them; everything else of the text stays as written.
void TstExports::exportWritesNoScript() {
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QHash<QString, QString> copied;
    QStringList warnings;
    // The picture exporter reads from the test folder and copies into doc_archivos.
    TExportPictures pictures(dir.path(), dir.filePath("doc_archivos"), copied, warnings);
    // Each row must give an output.
    const std::optional<QString> out = ExportDocument::ExportedHtml(html, pictures, "doc_archivos");
    QVERIFY(out.has_value());
    // Parsed again, the output holds no script attribute.
    QCOMPARE(ScriptLeft(*out), QStringList());
    // Rows with expected text are compared whole, so everything but the removed attributes must
    // stay as written.
    if (!expected.isEmpty()) QCOMPARE(*out, expected);
    // The same, read as a whole document.
    QCOMPARE(ScriptLeft(*ExportDocument::ExportedHtml("<html><body>" + html, pictures, "doc_archivos")),
             QStringList());
}

// Each row's img sources are compared with what the parser finds, order and repeats included.
void TstExports::pictureAddressesAsParsed_data() {
    QTest::addColumn<QString>("html");
    QTest::newRow("plain") << "<p><img src=\"a.png\"> <IMG SRC='b c.png' alt=x> <img src=d.png/></p>";
    QTest::newRow("references and blanks") << "<img src=\" a&amp;b.png \"><img src=\"&#241;.png\"><img src=\"\">";
    // With a repeated src the first one counts, and src inside an alt value is no attribute.
    QTest::newRow("first of two sources") << "<img src=\"a.png\" src=\"b.png\"><img alt=\"src=x.png\">";
    QTest::newRow("a name the parser reads as img") << "<image src=\"a.png\">";
    QTest::newRow("not tags") << "<!-- <img src=\"c.png\"> --><textarea><img src=\"t.png\"></textarea>"
                                 "<style>img{}</style><script>'<img src=\"s.png\">'</script><img src=\"real.png\">";
    // An SVG image inside a formula is not an HTML img and is not counted.
    QTest::newRow("inside formulas") << "<span class=\"formula\"><svg><image href=\"x.png\"/></svg></span>"
                                        "<math><mi>x</mi></math><img src=\"after.png\">";
    QTest::newRow("SVG image beside an img") << "<svg><image src=\"s.png\"/></svg><img src=\"i.png\">";
    QTest::newRow("unknown reference") << "<img src=\"a&eacute;.png\">";
    QTest::newRow("ampersands of an address")
        << "<img src=\"a.png?x=1&y=2&copy=3&notit&amp\"><img src=\"b.png?&lt&gt;&nbsp/\">";
    QTest::newRow("a tag cut by the end") << "<img src=\"a.png\"><img src=\"b.png";
}

// The pictures read without parsing are those the parsed document holds.
void TstExports::pictureAddressesAsParsed() {
    QFETCH(QString, html);
    QStringList parsed;
    const HtmlDoc doc = HtmlDoc::parse(html);
    // Only HTML-namespace img elements with a src that is not blank count, trimmed; SVG image
    // elements are left out.
    for (const HtmlNode* img : doc.root()->elementsByTag("img"))
        if (img->ns() == HtmlNode::Html && !img->attribute("src").trimmed().isEmpty())
            parsed << img->attribute("src").trimmed();
    // PictureAddresses must give the same list, in the same order with the same repeats.
    QCOMPARE(ExportDocument::PictureAddresses(html), parsed);
}

// A picture folder that takes no more files (a full disk) fails the export
// with the reason, and leaves nothing of it: no folder, no file, nothing
// temporary; a former export of that name stays as it was.
void TstExports::fullPictureFolderFailsAndLeavesNothing() {
    QTemporaryDir dir;
    const QString project = dir.filePath("P0001/");
    QVERIFY(QDir().mkpath(project));
    QString html = "<html><body>";
    // Six pictures named relative to the project folder: the first two of 5000 bytes, the other
    // four of 20000.
    for (int i = 1; i <= 6; ++i) {
        const QString name = QString("I%1.png").arg(i, 5, 10, QLatin1Char('0'));
        QVERIFY(WholeFile::Write(project + name, QByteArray(i < 3 ? 5000 : 20000, char('a' + i))));
        html += "<p><img src=\"" + name + "\"></p>";
    }
    const QString out = dir.filePath("out");
    QVERIFY(QDir().mkpath(out));
    // The disk takes at most limit bytes a file: the first picture, or the third, finds it full.
    for (int limit : {100, 12000}) {
        // Caps the bytes each write may take; -1 lifts the cap, done before the checks so a failed
        // check leaves no cap for what follows.
        WholeFile::SetWriteLimitForTests(limit);
        QString error;
        try {
            // If nothing is thrown, error stays empty and the check below fails.
            ExportDocument::WriteDocumentHtml(out + "/doc.html", html, {project, {}});
        } catch (const FileError& e) {
            error = QString::fromUtf8(e.what());
        }
        WholeFile::SetWriteLimitForTests(-1);
        QVERIFY2(error.contains("no queda espacio en el disco"), qPrintable(error));
        // The out folder is empty again, hidden entries included: no page, no picture folder and
        // no temporary file.
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
    // Over a former export, the former one stays whole.
    QVERIFY(ExportDocument::WriteDocumentHtml(out + "/doc.html", html, {project, {}}));
    const QByteArray former = ReadAll(out + "/doc.html");
    WholeFile::SetWriteLimitForTests(100);
    // The limit makes the new export fail over the former one.
    QVERIFY_THROWS_EXCEPTION(FileError, ExportDocument::WriteDocumentHtml(out + "/doc.html", html, {project, {}}));
    WholeFile::SetWriteLimitForTests(-1);
    QCOMPARE(ReadAll(out + "/doc.html"), former);
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{"doc.html", "doc_archivos"}));
    // The former picture folder keeps all six pictures.
    QCOMPARE(QDir(out + "/doc_archivos").entryList(QDir::Files | QDir::Hidden).size(), 6);
}

QTEST_GUILESS_MAIN(TstExports)
#include "tst_exports.moc"
