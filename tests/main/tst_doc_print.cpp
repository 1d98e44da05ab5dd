// The printed project document: figures and tables numbered with or without
// list sections, section titles numbered without zeros, sections in the
// order of their tree, repeated heading ids made unique per section, page
// progress of the layout, and a realistic project built through the
// program's own functions exported to PDF and HTML and read back with
// pdftotext.
#include "editors/plans/Gantt.Svg.h"
#include "editors/figures/Select.Code.Core.h"
#include "foundation/SettingsDefaults.h"
#include "foundation/UDM.Biblio.h"
#include "foundation/UDM.Tables.h"
#include "main/data/Projects.Core.h"
#include "main/document/Document.Generate.h"
#include "main/document/Document.Ids.h"
#include "main/document/Export.Document.h"
#include "main/document/Export.Markdown.h"
#include "main/document/Section.Html.h"
#include "main/special/Special.Gantt.Core.h"
#include "platform/Paged.h"
#include "support/TestEnv.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <poppler/qt6/poppler-qt6.h>

namespace {

// Runs a setup statement on the data module's database. Its result is not checked, so a failed
// insert shows up only in later assertions.
void Exec(const QString& sql) {
    DM->Db().exec(sql);
}

// Reads the first value of a query as text. The tests use it to prove that the stored section or
// project HTML is unchanged after assembly.
QString Scalar(const QString& sql) {
    return DM->Db().scalar(sql).toString();
}

// Project settings passed to every assembly: the caption words for figures and tables. The table
// word carries its own trailing blank, and the expected captions read "Tabla 1" with one blank, so
// assembly must not add a second one.
const char* kSetPro = R"({"symFigure":"Fig.","symTable":"Tabla "})";

// Builds the document settings JSON: sec sets autoNumbersSec and head sets autoNumbersHead. For
// example, Settings(true) gives {"doc":{"autoNumbersSec":true,"autoNumbersHead":false}}.
QString Settings(bool sec, bool head = false) {
    return QString(R"({"doc":{"autoNumbersSec":%1,"autoNumbersHead":%2}})")
        .arg(sec ? "true" : "false", head ? "true" : "false");
}

// Style sheet stored with project 1 and given to the PDF writer: a white body with no margin, on
// an A4 page with 20 mm top and bottom margins and 15 mm side margins.
const QString kCss = QStringLiteral("body {background: white;margin: 0px} @page {size: A4 ; margin: 20mm 15mm 20mm "
                                    "15mm ;}");

// A section row of project 1.
void Section(int id, int posit, SectionType type, const QString& name, const QString& level, const QString& html,
             int parent = 0, int state = 1, int pageBreak = 0) {
    // Eleven columns but only nine placeholders: IDPROJECT is fixed at 1 and PRINTTITLE at 1, so
    // every inserted section prints its title.
    SqlStatement st = DM->Db().prepare("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,"
                                       "PAGEBREAK,PRINTTITLE,NAME,HEADSTYLE,HTML) VALUES (?,1,?,?,?,?,?,1,?,?,?)");
    // The list order must follow the placeholders: id, parent, position, type id, state, page
    // break, name, heading level, HTML.
    const QVariantList values{id, parent, posit, TypeId(type), state, pageBreak, name, level, html};
    // Statement parameters are numbered from 1, hence i + 1.
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values[i]);
    st.run();
}

// Assembles project 1 from its stored sections with the given document settings and the caption
// words of kSetPro. The tests read the result's html and its contents, figure and table id lists.
ProjectDoc::TAssembly Assemble(const QString& settings) {
    return ProjectDoc::Assemble(DM->Db(), 1, Json::parseObject(settings), Json::parseObject(kSetPro));
}

// The titles of the printed sections, in document order.
QStringList Titles(const QString& html) {
    QStringList out;
    // Only headings whose id is TIT followed by digits match, so headings inside section bodies
    // with other ids are skipped. The captured text stops at the first "<", so a title holding
    // markup would not match.
    static const QRegularExpression re("<h\\d id=\"TIT\\d+\">([^<]*)</h\\d>");
    auto it = re.globalMatch(html);
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}

// One word of `pdftotext -bbox`, with its page's width and height.
struct Word {
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0, pageWidth = 0, pageHeight = 0;
    int page = 0;
};

// Runs pdftotext -bbox to standard output and parses its markup line by line. A page tag sets the
// current page size and raises the page count; a word tag becomes a Word on that page.
QList<Word> BoxedWords(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-bbox", pdf, "-"});
    // Waits up to 60 s. A missing tool or a run that times out leaves the output empty, so the
    // list comes back empty.
    p.waitForFinished(60000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QList<Word> words;
    static const QRegularExpression pageRe("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">");
    // The minus sign is accepted in coordinates, so words lying past the left or top edge are
    // still read and can fail the caller's bounds check.
    static const QRegularExpression wordRe(
        "<word xMin=\"([0-9.-]+)\" yMin=\"([0-9.-]+)\" xMax=\"([0-9.-]+)\" yMax=\"([0-9.-]+)\">([^<]*)</word>");
    double width = 0, height = 0;
    int page = 0;
    // Assumes one tag per line of output; a tag split over two lines would be missed.
    for (const QString& line : out.split('\n')) {
        const auto pm = pageRe.match(line);
        if (pm.hasMatch()) {
            width = pm.captured(1).toDouble();
            height = pm.captured(2).toDouble();
            // Pages count from 1, because the counter is raised before the first word of each page
            // is read.
            ++page;
            continue;
        }
        const auto wm = wordRe.match(line);
        if (!wm.hasMatch()) continue;
        Word w;
        w.xMin = wm.captured(1).toDouble();
        w.yMin = wm.captured(2).toDouble();
        w.xMax = wm.captured(3).toDouble();
        w.yMax = wm.captured(4).toDouble();
        // Undoes the XML escapes, with &amp; last so that an escaped entity such as &amp;lt; stays
        // as the text &lt;.
        w.text = wm.captured(5).replace("&apos;", "'").replace("&gt;", ">").replace("&lt;", "<").replace("&quot;", "\"").replace("&amp;", "&");
        w.pageWidth = width;
        w.pageHeight = height;
        w.page = page;
        words << w;
    }
    return words;
}

// Text of the whole PDF laid out with -layout, which keeps the column spacing. Unlike ReadText,
// runs of blanks are not collapsed.
QString PdfText(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a file as pdftotext (a PDF) or pandoc (HTML, Markdown) reads
// it, every run of blanks (no-break spaces too) as one blank.
QString ReadText(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    // No-break spaces, such as the one in "Fig.&nbsp;1", become plain blanks before every run of
    // whitespace is collapsed.
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    return text.simplified();
}

// The PDF tests need both tools on the PATH: weasyprint to lay out the pages and pdftotext to read
// them back.
bool HaveEngine() {
    return !QStandardPaths::findExecutable("weasyprint").isEmpty() &&
           !QStandardPaths::findExecutable("pdftotext").isEmpty();
}

} // namespace

// Every test starts from a fresh data module holding project 1 and a fresh temporary folder, so
// sections inserted by one test never reach another.
class TstDocPrint : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void figuresAndTablesNumberedWithoutLists();
    void titleNumbers_data();
    void titleNumbers();
    void sectionsPrintInTreeOrder();
    void repeatedIdsUniquePerSection();
    void repeatedIdsGetTheirOwnPages();
    void idsRepeatedInsideOneSection();
    void repeatedNamesDropped_data();
    void repeatedNamesDropped();
    void headingAfterItsAnchorGivesItsPage();
    void captionsReadApart_data();
    void captionsReadApart();
    void layoutReportsItsPages();
    void realisticProjectReadsRight();

private:
    // Remade in init for each test; it owns the data module the DM calls reach.
    std::unique_ptr<TestEnv> env;
    // Folder for the PDF, HTML and Markdown files a test writes.
    std::unique_ptr<QTemporaryDir> dir;
};

void TstDocPrint::init() {
    env = std::make_unique<TestEnv>();
    QVERIFY(env->startDataModule());
    dir = std::make_unique<QTemporaryDir>();
    // Project 1 is the project every Section row belongs to. Its CSS is kCss, quoted for SQL by
    // sqlQuote.
    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME,AUTHOR,HTML,CSS) VALUES (1,'Almacén','Ana',''," + sqlQuote(kCss) + ")");
}

void TstDocPrint::cleanup() {
    // Released in reverse order of creation: first the folder, then the environment.
    dir.reset();
    env.reset();
}

void TstDocPrint::figuresAndTablesNumberedWithoutLists() {
    using namespace SectionHtml;
    // The section holds image figure 4, plain table 2 and drawing figure 7. Their numbers are
    // placeholders that assembly fills in.
    const QString normal = "<p>Texto</p>" + FigureHtml(kImg, 4, "/nada/a.png", "Vista") +
                           PlainTableHtml(2, 1, 2, 50, "Datos") + FigureHtml(kDrw, 7, "/nada/b.png", "Esquema");
    const QString title = "<h1>Manual</h1>" + PlainTableHtml(3, 1, 1, 50, "Versiones");
    const QString useCases = FigureHtml(kUse, 9, "/nada/c.png", "Actores");
    // Portada has position 1, so its table 3 becomes "Tabla 1" even though its id is higher than
    // the Alcance table's.
    Section(1, 1, SectionType::Title, "Portada", "h2", title);
    Section(2, 2, SectionType::Normal, "Alcance", "h2", normal);
    Section(3, 3, SectionType::UseCases, "Casos", "h2", useCases);
    // Runs twice: first without a contents section, then with one inserted at position 0. The
    // numbers must stay the same, and the second run still has no figure or table list section.
    for (const bool withContents : {false, true}) {
        if (withContents) Section(4, 0, SectionType::TableContents, "Índice", "h2", "");
        const ProjectDoc::TAssembly a = Assemble(Settings(true));
        // "[n]" is the number placeholder; none may survive assembly.
        QVERIFY2(!a.html.contains("[n]"), qPrintable(a.html));
        // Numbers in document order across sections and section types.
        QVERIFY(a.html.contains("id=\"lTb3\">Tabla 1 </span>"));
        // Figures count in one series across kinds: image 4 is Fig. 1, drawing 7 is Fig. 2 and
        // use-case figure 9 is Fig. 3, by document order.
        QVERIFY(a.html.contains("id=\"FgImg4\" style=\"font-weight:bold;\">Fig.&nbsp;1 </span>"));
        QVERIFY(a.html.contains("id=\"lTb2\">Tabla 2 </span>"));
        QVERIFY(a.html.contains("id=\"FgDrw7\" style=\"font-weight:bold;\">Fig.&nbsp;2 </span>"));
        QVERIFY(a.html.contains("id=\"FgUse9\" style=\"font-weight:bold;\">Fig.&nbsp;3 </span>"));
        // Without list sections nothing is listed or laid out for pages.
        QVERIFY(a.figureIds.isEmpty());
        QVERIFY(a.tableIds.isEmpty());
    }
    // The stored sections keep their placeholders.
    QCOMPARE(Scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 2"), normal);
    // Assembly works on copies; the stored title section still holds its placeholder table.
    QCOMPARE(Scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 1"), title);
}

void TstDocPrint::titleNumbers_data() {
    QTest::addColumn<QStringList>("levels");
    QTest::addColumn<bool>("contents");
    QTest::addColumn<QStringList>("expected");
    // Sections S1, S2, ... at the top level of the tree, with these title levels.
    for (const bool contents : {false, true}) {
        // Suffix that keeps the row names unique when the contents variant is added.
        const QString with = contents ? " (with contents)" : "";
        // The contents section's own title: an h2 at position 0, so it takes number 1.
        const QString c = contents ? "1.Índice" : QString();
        // Puts the contents title at the front of the expected list when that section exists.
        auto titles = [&](QStringList t) {
            if (contents) t.prepend(c);
            return t;
        };
        // (After the contents section, an h2 title, the h3 title is its subsection.)
        QTest::newRow(qPrintable("deeper title first" + with))
            << QStringList{"h3", "h2", "h2"} << contents
            << titles({contents ? "1.1.S1" : "1.S1", contents ? "2.S2" : "2.S2", contents ? "3.S3" : "3.S3"});
        // With contents, "Índice" takes 1, so S1 becomes 2 and the h3 after it becomes its
        // subsection 2.1. Without contents, the same rows read 1, 1.1 and 2.
        QTest::newRow(qPrintable("deeper title after a title is its subsection" + with))
            << QStringList{"h2", "h3", "h2"} << contents
            << titles({contents ? "2.S1" : "1.S1", contents ? "2.1.S2" : "1.1.S2", contents ? "3.S3" : "2.S3"});
        // A skipped level counts as one level deeper: the h4 after an h2 is numbered 1.1 (2.1 with
        // contents), and the next h4 is its sibling 1.2, not 1.1.1.
        QTest::newRow(qPrintable("a level skipped" + with))
            << QStringList{"h2", "h4", "h4"} << contents
            << titles({contents ? "2.S1" : "1.S1", contents ? "2.1.S2" : "1.1.S2", contents ? "2.2.S3" : "1.2.S3"});
    }
}

void TstDocPrint::titleNumbers() {
    QFETCH(QStringList, levels);
    QFETCH(bool, contents);
    QFETCH(QStringList, expected);
    // Id 100 with position 0 puts the contents section before S1, whatever the ids of the other
    // sections.
    if (contents) Section(100, 0, SectionType::TableContents, "Índice", "h2", "");
    for (int i = 0; i < levels.size(); ++i)
        Section(i + 1, i + 1, SectionType::Normal, "S" + QString::number(i + 1), levels[i], "<p>x</p>");
    // Section numbers on, heading numbers off, so only the TIT titles carry numbers.
    const ProjectDoc::TAssembly a = Assemble(Settings(true));
    QCOMPARE(Titles(a.html), expected);
}

void TstDocPrint::sectionsPrintInTreeOrder() {
    using namespace SectionHtml;
    // Top level: 7 (not printed), 1, 2; 3 under 1 and 5 under 3; 6 under 7;
    // 4 under a deleted section 99.
    Section(7, 0, SectionType::Normal, "Oculta", "h2", "<p>7</p>", 0, 0);
    Section(1, 1, SectionType::Normal, "Uno", "h2", "<p>1</p>");
    Section(2, 2, SectionType::Normal, "Dos", "h2", "<p>2</p>");
    Section(3, 3, SectionType::Normal, "Uno.a", "h3", "<p>3</p>", 1);
    // Parent 99 does not exist, so this section hangs from no printed section.
    Section(4, 4, SectionType::Normal, "Huérfana", "h2", "<p>4</p>", 99);
    Section(5, 5, SectionType::Normal, "Uno.a.i", "h4", "<p>5</p>", 3);
    Section(6, 6, SectionType::Normal, "Bajo oculta", "h2", "<p>6</p>", 7);
    // Numbering is off, so Titles returns the bare section names.
    const ProjectDoc::TAssembly a = Assemble(Settings(false));
    // Children follow their parent depth first. The orphan 4 comes last, although its position is
    // lower than those of 5 and 6.
    QCOMPARE(Titles(a.html), (QStringList{"Bajo oculta", "Uno", "Uno.a", "Uno.a.i", "Dos", "Huérfana"}));
    QVERIFY(!a.html.contains("<p>7</p>"));
}

void TstDocPrint::repeatedIdsUniquePerSection() {
    using namespace SectionHtml;
    // The ids and links use both double and single quotes, so renaming has to handle both.
    const QString text = "<h3 id=\"overview\">Resumen</h3><p><a href=\"#overview\">arriba</a> "
                         "<a href='#syntax'>sintaxis</a></p><h3 id='syntax'>Sintaxis</h3>" +
                         FigureHtml(kImg, 4, "/nada/a.png", "Vista");
    // A contents section is needed for the tocIds list to be gathered.
    Section(9, 0, SectionType::TableContents, "Índice", "h2", "");
    Section(1, 1, SectionType::Normal, "Uno", "h2", text);
    Section(2, 2, SectionType::Normal, "Dos", "h2", text);
    // An id that a later section's new name would take is left to that section.
    Section(3, 3, SectionType::Normal, "Tres", "h2", "<h3 id=\"overview-2\">Propio</h3><h3 id=\"TIT1\">Pegado</h3>");
    const ProjectDoc::TAssembly a = Assemble(Settings(false));
    // Every contents entry has its own id, and each id names one element.
    QCOMPARE(a.tocIds, (QStringList{"TIT1", "overview", "syntax", "TIT2", "overview-2-2", "syntax-2", "TIT3",
                                    "overview-2", "TIT1-3"}));
    // Each id appears exactly once, counting both quoting styles.
    for (const QString& id : a.tocIds)
        QCOMPARE(a.html.count("id=\"" + id + "\"") + a.html.count("id='" + id + "'"), 1);
    // The first section keeps its ids; the second one's links follow its renamed ids.
    const qsizetype second = a.html.indexOf("id=\"TIT2\"");
    QVERIFY(second > 0);
    const QString first = a.html.left(second), rest = a.html.mid(second);
    QVERIFY(first.contains("<h3 id=\"overview\">Resumen</h3><p><a href=\"#overview\">arriba</a> <a "
                           "href='#syntax'>sintaxis</a></p><h3 id='syntax'>Sintaxis</h3>"));
    QVERIFY2(rest.contains("<h3 id=\"overview-2-2\">Resumen</h3><p><a href=\"#overview-2-2\">arriba</a> <a "
                           "href='#syntax-2'>sintaxis</a></p><h3 id='syntax-2'>Sintaxis</h3>"),
             qPrintable(rest));
    // Figure ids are never renamed by the section pass; a figure repeated in a
    // later section is numbered apart under a number of its own.
    QCOMPARE(a.html.count("id=\"Img4\""), 1);
    // The copy of figure 4 in section 2 is given id Img5, so the two figures do not share an id.
    QCOMPARE(a.html.count("id=\"Img5\""), 1);
    // The stored sections keep their ids.
    QCOMPARE(Scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 2"), text);

    // ElementIds reads only attributes written as id in lower case and quoted: the unquoted
    // upper-case ID=x and data-id are left out.
    QCOMPARE(ProjectDoc::ElementIds("<a ID=x id=\"a\"><b id='b' data-id=\"c\"></b>"), (QStringList{"a", "b"}));
}

void TstDocPrint::repeatedIdsGetTheirOwnPages() {
    // Page numbers in the contents come from laying out the document, which needs both tools.
    if (!HaveEngine()) QSKIP("weasyprint or pdftotext is not installed");
    using namespace SectionHtml;
    const QString text = "<h3 id=\"overview\">Resumen</h3><p>Texto</p>";
    Section(9, 0, SectionType::TableContents, "Índice", "h2", "");
    // The last argument sets a page break, so each of the two sections starts a page of its own.
    Section(1, 1, SectionType::Normal, "Uno", "h2", text, 0, 1, 1);
    Section(2, 2, SectionType::Normal, "Dos", "h2", text, 0, 1, 1);
    // Assembles the project and lays it out. The returned html carries the contents page numbers;
    // paged carries the outcome of the layout.
    const ProjectDoc::TGenerated g =
        ProjectDoc::GenerateProject(DM->Db(), 1, ProjectsCore::Folder(Opciones.pathPro, 1),
                                    Json::parseObject(Settings(false)), Json::parseObject(kSetPro));
    QVERIFY2(g.paged.ok(), qPrintable(g.paged.detail));
    // Expected contents row: the link to the id with its title, then the page cell.
    const auto row = [](const QString& id, const QString& title, int page) {
        return "href=\"#" + id + "\">" + title + "</a></td><td class=\"tbTocPage TOCPage\">" + QString::number(page) +
               "</td>";
    };
    // The contents fill page 1, section Uno starts page 2, and section Dos, with its renamed
    // overview-2, is on page 3.
    QVERIFY2(g.html.contains(row("overview", "Resumen", 2)), qPrintable(g.html));
    QVERIFY(g.html.contains(row("overview-2", "Resumen", 3)));
    QVERIFY(g.html.contains(row("TIT2", "Dos", 3)));
}

// A block of headings copied inside one section (pages pasted from the web
// put ids on headings): every copy gets an id of its own in the document, so
// each contents row finds its own heading and page; links go to the first.
void TstDocPrint::idsRepeatedInsideOneSection() {
    // Each copy of the block carries ids on both headings and on a paragraph, plus a link back to
    // the first heading.
    const QString block = "<h3 id=\"intro\">Introducción</h3><p id=\"p1\">Texto</p>"
                          "<h4 id='detalle'>Detalle</h4><p><a href=\"#intro\">arriba</a></p>";
    const QString pageBreak = "<div style=\"page-break-after: always\"></div>";
    // Three copies in one section, separated by page breaks, so each copy prints on its own page.
    const QString text = block + pageBreak + block + pageBreak + block;
    Section(9, 0, SectionType::TableContents, "Índice", "h2", "");
    Section(1, 1, SectionType::Normal, "Uno", "h2", text, 0, 1, 1);
    // Section 2 holds a fourth copy, on the page break of its own section.
    Section(2, 2, SectionType::Normal, "Dos", "h2", block, 0, 1, 1);
    const ProjectDoc::TAssembly a = Assemble(Settings(false));
    // Inside section 1 the second copy gets -1 and the third gets -1-2; section 2's copy takes the
    // section suffix -2.
    QCOMPARE(a.tocIds, (QStringList{"TIT1", "intro", "detalle", "intro-1", "detalle-1", "intro-1-2", "detalle-1-2",
                                    "TIT2", "intro-2", "detalle-2"}));
    // The paragraph id p1 is renamed the same way although it is not a heading, so no id is shared
    // anywhere.
    for (const QString& id : a.tocIds + QStringList{"p1", "p1-1", "p1-1-2", "p1-2"})
        QCOMPARE(a.html.count("id=\"" + id + "\"") + a.html.count("id='" + id + "'"), 1);
    // All three links in section 1 keep #intro and so go to the first copy; section 2's link
    // follows its renamed heading.
    QCOMPARE(a.html.count("href=\"#intro\">arriba"), 3);
    QCOMPARE(a.html.count("href=\"#intro-2\">arriba"), 1);
    QCOMPARE(Scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 1"), text);
    // The skip comes after the assembly checks, so those still run when the tools are missing.
    if (!HaveEngine()) QSKIP("weasyprint or pdftotext is not installed");
    const ProjectDoc::TGenerated g =
        ProjectDoc::GenerateProject(DM->Db(), 1, ProjectsCore::Folder(Opciones.pathPro, 1),
                                    Json::parseObject(Settings(false)), Json::parseObject(kSetPro));
    QVERIFY2(g.paged.ok(), qPrintable(g.paged.detail));
    const auto row = [](const QString& id, const QString& title, int page) {
        return "href=\"#" + id + "\">" + title + "</a></td><td class=\"tbTocPage TOCPage\">" + QString::number(page) +
               "</td>";
    };
    // Contents on page 1, the copies of section 1 on pages 2, 3 and 4, and section 2 from page 5.
    QVERIFY2(g.html.contains(row("intro", "Introducción", 2)), qPrintable(g.html.left(2000)));
    QVERIFY(g.html.contains(row("intro-1", "Introducción", 3)));
    QVERIFY(g.html.contains(row("detalle-1-2", "Detalle", 4)));
    QVERIFY(g.html.contains(row("intro-2", "Introducción", 5)));
}

void TstDocPrint::repeatedNamesDropped_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("expected");
    // DropRepeatedNames removes the name attribute from <a> tags whose value is among the given
    // ids, leaving the rest of the tag.
    QTest::newRow("anchor named like the heading after it")
        << "<a name=\"x\"></a><h4 id=\"x\">T</h4>" << QStringList{"x"} << "<a></a><h4 id=\"x\">T</h4>";
    QTest::newRow("single quotes, bare values, upper case")
        << "<A NAME='x'></A><a class=k name=y>.</a>" << QStringList{"x", "y"} << "<A></A><a class=k>.</a>";
    // Only the name goes; the href of the same tag stays.
    QTest::newRow("a link keeps its target") << "<a href=\"#x\" name=\"x\">arriba</a>" << QStringList{"x"}
                                             << "<a href=\"#x\">arriba</a>";
    QTest::newRow("a name that is no id stays") << "<a name=\"z\"></a><h4 id=\"x\">T</h4>" << QStringList{"x"}
                                                << "<a name=\"z\"></a><h4 id=\"x\">T</h4>";
    QTest::newRow("names of other elements and other attributes stay")
        << "<input name=\"x\"><map name=\"x\"></map><a data-name=\"x\" title=\"name\">t</a>" << QStringList{"x"}
        << "<input name=\"x\"><map name=\"x\"></map><a data-name=\"x\" title=\"name\">t</a>";
    QTest::newRow("every anchor, tab before the name")
        << "<a name=\"x\"></a><p>t</p><a\tname='y'>u</a>" << QStringList{"x", "y"} << "<a></a><p>t</p><a>u</a>";
    // The tag name must be exactly "a": abbr and area keep their names.
    QTest::newRow("tags that only begin with a")
        << "<abbr name=\"x\">A</abbr><area name=\"x\">" << QStringList{"x"} << "<abbr name=\"x\">A</abbr><area name=\"x\">";
    QTest::newRow("a name in a later tag") << "<a href=\"#x\">t</a><map name=\"x\"></map>" << QStringList{"x"}
                                           << "<a href=\"#x\">t</a><map name=\"x\"></map>";
    // A tag with no closing ">" is left as it is.
    QTest::newRow("a tag left open at the end") << "<p>t</p><a name=\"x\"" << QStringList{"x"}
                                                << "<p>t</p><a name=\"x\"";
}

void TstDocPrint::repeatedNamesDropped() {
    QFETCH(QString, html);
    QFETCH(QStringList, ids);
    QFETCH(QString, expected);
    // The ids are handed over as a set; their order in the row does not matter.
    QCOMPARE(ProjectDoc::DropRepeatedNames(html, QSet<QString>(ids.begin(), ids.end())), expected);
}

// Pasted pages put an empty anchor before a heading, named like the heading's
// id. When the page breaks between the two, the contents row and its link
// still give the page the heading is printed on; the stored section keeps its anchor.
void TstDocPrint::headingAfterItsAnchorGivesItsPage() {
    if (!HaveEngine()) QSKIP("weasyprint or pdftotext is not installed");
    // The heading breaks to a new page, while its empty anchor with the same name stays at the
    // foot of page 1.
    const QString text = "<p>Texto</p><a name=\"detalle\"></a>"
                         "<h4 id=\"detalle\" style=\"page-break-before: always\">Detalle</h4><p>Más</p>";
    Section(9, 0, SectionType::TableContents, "Índice", "h2", "");
    Section(1, 1, SectionType::Normal, "Uso", "h2", text);
    const ProjectDoc::TGenerated g =
        ProjectDoc::GenerateProject(DM->Db(), 1, ProjectsCore::Folder(Opciones.pathPro, 1),
                                    Json::parseObject(Settings(false)), Json::parseObject(kSetPro));
    QVERIFY2(g.paged.ok(), qPrintable(g.paged.detail));
    // The contents row gives page 2, the page where the heading prints, not page 1 where the
    // anchor sits.
    QVERIFY2(g.html.contains("href=\"#detalle\">Detalle</a></td><td class=\"tbTocPage TOCPage\">2</td>"),
             qPrintable(g.html));
    // The section title itself stays on page 1, after the contents.
    QVERIFY2(g.html.contains("href=\"#TIT1\">Uso</a></td><td class=\"tbTocPage TOCPage\">1</td>"),
             qPrintable(g.html));
    QCOMPARE(Scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 1"), text);

    // In the PDF the row links to the heading's page, and so does its named place.
    const QString file = dir->filePath("anclas.pdf");
    // Writes the project's stored document to a PDF file, so links and named destinations can be
    // read back with Poppler.
    QVERIFY(ProjectDoc::WriteProjectPdf(DM->Db(), 1, ProjectsCore::Folder(Opciones.pathPro, 1), file).ok());
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(file);
    QVERIFY(doc);
    // Only the heading's page break adds a page.
    QCOMPARE(doc->numPages(), 2);
    QList<int> targets;
    // Collects the target page of each internal link on page 1, the page that holds the contents.
    for (const auto& link : doc->page(0)->links())
        if (link->linkType() == Poppler::Link::Goto)
            targets << static_cast<const Poppler::LinkGoto*>(link.get())->destination().pageNumber();
    std::sort(targets.begin(), targets.end());
    // Poppler's page numbers start at 1 here: one link to the title on page 1 and one to Detalle
    // on page 2.
    QCOMPARE(targets, (QList<int>{1, 2}));
    QFile pdf(file);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QHash<QString, int> pages;
    // FirstPages maps each named destination in the PDF bytes to its page; "detalle" must point to
    // page 2, not to the anchor's page.
    QVERIFY(Paged::FirstPages(pdf.readAll(), {"detalle"}, pages));
    QCOMPARE(pages.value("detalle"), 2);
}

void TstDocPrint::captionsReadApart_data() {
    QTest::addColumn<QString>("symFigure");
    QTest::addColumn<QString>("symTable");
    QTest::addColumn<QStringList>("captions");
    // Words without a trailing blank; the caption must add one blank before the number.
    QTest::newRow("default words") << "Fig." << "Table"
                                   << QStringList{"Fig. 1 Vista", "Table 1 Módulos", "Table 2 Pedidos"};
    // A stored word is used as it is: one blank, not two.
    QTest::newRow("stored words ending with a blank")
        << "Figura " << "Tabla " << QStringList{"Figura 1 Vista", "Tabla 1 Módulos", "Tabla 2 Pedidos"};
}

// The word of a caption and its number read apart in the PDF, the HTML
// export and the Markdown export.
void TstDocPrint::captionsReadApart() {
    // pandoc is needed as well, to read the HTML and Markdown exports back as plain text.
    if (!HaveEngine() || QStandardPaths::findExecutable("pandoc").isEmpty())
        QSKIP("weasyprint, pdftotext or pandoc is not installed");
    QFETCH(QString, symFigure);
    QFETCH(QString, symTable);
    QFETCH(QStringList, captions);
    using namespace SectionHtml;
    const QString folder = ProjectsCore::Folder(Opciones.pathPro, 1);
    QVERIFY(QDir().mkpath(folder));
    // Saved under the file name that the figure's HTML points to, so every export finds a real
    // picture.
    QImage picture(200, 80, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(folder + "I00004.png"));
    // A data table with its title shown, so "Pedidos" becomes its caption.
    JsonValue table = Json::parse(R"({"ver":1,"title":"Pedidos","showtitle":true,"columns":[{"id":"NAME","style":{}}],
        "data":{}})");
    const JsonValue templ = Json::parse(R"({"flds":[{"id":"NAME","ti":"Cliente","ty":0,"de":0,"fo":""}],
        "data":[{"NAME":"Ana"}],"filt":[]})");
    // Vista is figure 1, the plain table Módulos is table 1 and the data table Pedidos is table 2,
    // by document order.
    Section(1, 1, SectionType::Normal, "Arquitectura", "h2",
            "<p>Vista del sistema.</p>" + FigureHtml(kImg, 4, folder + "I00004.png", "Vista") +
                PlainTableHtml(2, 1, 2, 60, "Módulos") +
                DataTables::GetTableHtml(12, table, templ, DataTables::TableRenderContext{}));
    // Each data row overrides the caption words.
    JsonValue setPro = Json::parseObject(kSetPro);
    setPro["symFigure"] = symFigure.toStdString();
    setPro["symTable"] = symTable.toStdString();
    const QString html = ProjectDoc::Assemble(DM->Db(), 1, Json::parseObject(Settings(true)), setPro).html;

    // md names a folder: the Markdown export writes one file per section into it.
    const QString pdf = dir->filePath("pies.pdf"), page = dir->filePath("pies.html"), md = dir->filePath("md");
    QVERIFY(ExportDocument::WriteDocumentPdf(pdf, html, kCss).ok());
    // The HTML export is given the project folder for the pictures.
    ExportDocument::WriteDocumentHtml(page, html, {folder, {}});
    TMarkdownOptions options;
    options.projectFolder = folder;
    options.symFigure = symFigure;
    options.symTable = symTable;
    QStringList warnings;
    // Reads the project from the database, so it numbers the captions with the options' words
    // rather than with the assembled html.
    QVERIFY(TExportMarkdown::Proyecto(DM->Db(), 1, md, warnings, options));
    // Every reading is collapsed to single blanks, so "Fig. 1 Vista" matches whether word and
    // number are joined by a blank or a no-break space, but a caption written as "Fig.1" would
    // fail.
    const QMap<QString, QString> read{
        {"PDF", ReadText("pdftotext", {pdf, "-"})},
        {"HTML", ReadText("pandoc", {"-f", "html", "-t", "plain", "--wrap=none", page})},
        {"Markdown", ReadText("pandoc", {"-f", "markdown", "-t", "plain", "--wrap=none", md + "/01-arquitectura.md"})}};
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        for (const QString& caption : captions)
            QVERIFY2(it.value().contains(caption), qPrintable(it.key() + ": " + caption + " in " + it.value()));
}

void TstDocPrint::layoutReportsItsPages() {
    if (!HaveEngine()) QSKIP("weasyprint is not installed");
    QString html = "<html><body>";
    // Three paragraphs, each followed by a break. The count of 3 shows that the break after the
    // last one adds no empty page.
    for (int i = 0; i < 3; ++i)
        html += "<p style=\"page-break-after: always\">Página</p>";
    QList<int> pages;
    Paged::Options o;
    // The layout calls back with page numbers while it works; the test collects them.
    o.progress = [&pages](int page) { pages << page; };
    QByteArray pdf;
    QVERIFY(Paged::RenderPdf(html, kCss, pdf, o).ok());
    QCOMPARE(Paged::PageCount(pdf), 3);
    // The first and the last page must be reported; pages in between may be skipped.
    QVERIFY2(pages.contains(1) && pages.contains(3), qPrintable(QString::number(pages.size())));
    // Reports must never go backwards.
    QVERIFY(std::is_sorted(pages.begin(), pages.end()));
}

void TstDocPrint::realisticProjectReadsRight() {
    if (!HaveEngine()) QSKIP("weasyprint or pdftotext is not installed");
    using namespace SectionHtml;
    SqlDatabase& db = DM->Db();
    const QString folder = ProjectsCore::Folder(Opciones.pathPro, 1);
    QVERIFY(QDir().mkpath(folder));
    // The project's own style sheet, as the program makes it.
    DM->State().setCurPro = TDM::GetJsonSettings(db, 1);
    ProjectsCore::StoreCss(db, 1, TDM::GetEstiloProject(db, 1, DM->State().setCurPro, Opciones.setCode));

    // Pictures: a wide one and a drawing taller than any page.
    QImage wide(1600, 300, QImage::Format_RGB32);
    // Wider than any page, so it can show only if it is scaled down.
    wide.fill(Qt::darkCyan);
    QVERIFY(wide.save(folder + "I00004.png"));
    // The drawing is 2400 units tall, with CIMA at its top and PIEDELDIBUJO at its foot. Finding
    // both words, each within its page, shows that the drawing was not cut off.
    QFile tall(folder + "D00007.svg");
    QVERIFY(tall.open(QIODevice::WriteOnly));
    tall.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"2400\" viewBox=\"0 0 300 2400\">"
               "<rect width=\"300\" height=\"2400\" fill=\"#cde\"/><text x=\"10\" y=\"30\">CIMA</text>"
               "<text x=\"10\" y=\"2390\">PIEDELDIBUJO</text></svg>");
    tall.close();

    // 1: a figure, a plain table, a data table, a code listing followed by text and a figure.
    JsonValue table = Json::parse(R"({"ver":1,"title":"Pedidos","showtitle":true,"columns":[{"id":"NAME","style":{}},
        {"id":"QTY","style":{}}],"data":{}})");
    // Two fields, a text one and a numeric one, with two data rows.
    const JsonValue templ = Json::parse(R"({"flds":[{"id":"NAME","ti":"Cliente","ty":0,"de":0,"fo":""},
        {"id":"QTY","ti":"Cantidad","ty":2,"de":0,"fo":""}],"data":[{"NAME":"Ana","QTY":3},{"NAME":"Luis","QTY":1}],
        "filt":[]})");
    const QString dataTable = DataTables::GetTableHtml(12, table, templ, DataTables::TableRenderContext{});
    // A single SQL line far wider than the page. FINDELALINEA at its end shows whether the line
    // was clipped or wrapped.
    const QString longLine = "SELECT id, estado, cliente, fecha_alta, importe_total, forma_de_pago FROM pedidos "
                             "WHERE estado = 'abierto' AND fecha_alta BETWEEN '2024-01-01' AND '2024-12-31' "
                             "ORDER BY fecha_alta DESC, id ASC; -- FINDELALINEA";
    const QString listing = CodeListingHtml(1, CodeListing::HTMLCode(0, longLine + "\nSELECT 1;\n", Opciones.setCode));
    Section(1, 1, SectionType::Normal, "Arquitectura", "h2",
            "<p>Vista del sistema.</p>" + FigureHtml(kImg, 4, folder + "I00004.png", "Vista general") +
                PlainTableHtml(2, 2, 2, 60, "Módulos") + dataTable + listing + "<p>Texto tras el listado.</p>" +
                FigureHtml(kDrw, 7, folder + "D00007.svg", "Flujo completo"));
    // 2: a nested list holding code.
    Section(2, 2, SectionType::Normal, "Instalación", "h2",
            "<ul><li>Preparar<ol><li>Compilar:<pre class=\"Code\">make all</pre></li></ol></li><li>Instalar</li></ul>");
    // 3: a Gantt plan.
    Section(3, 3, SectionType::Gantt, "Plan", "h2", "", 0, 1, 2);
    // Four activities of section 3, each starting 20 units after the one before and lasting 25, so
    // neighbours overlap by 5.
    for (int i = 0; i < 4; ++i)
        db.exec(QString("INSERT INTO GANTTACT (IDSECTION,IDLINKED,IDTASK,POSIT,NAME,DATEINI,DATEFIN,PERSONS,HOURS,COLOR) "
                        "VALUES (3,0,0,%1,'Fase %1',%2,%3,2,40,255)")
                    .arg(i + 1)
                    .arg(45355 + i * 20)
                    .arg(45355 + i * 20 + 25));
    // The plan shows days, hours and workers with one-letter symbols; a later check looks for a
    // word ending with "d->".
    const JsonValue gantt = Json::parse(
        R"({"showDays":true,"showHours":true,"showWorkers":true,"symDay":"d","symHour":"h","symWorker":"p"})");
    // Stores the plan's SVG in the project folder as the Gantt section's content.
    SpecialGantt::StoreSection(db, 3, folder, GanttPlan::Svg(db, 3, GanttPlan::PlanRange(db, 3), gantt), "", 100);
    // 4: a bibliography with the default formats.
    Section(4, 4, SectionType::Bibliography, "Bibliografía", "h2",
            Biblio::FillDataBiblio(
                R"({"references":[{"id":1,"type":1,"title":"Ingeniería del software","city":"Madrid",
                "publisher":"McGraw-Hill","year":"2010","isbn":"978-84-481-1814-8",
                "authors":[{"first":"Roger","last":"Pressman"}]}]})",
                Biblio::DefaultFormats(), LngTexts()));

    const QString pdfFile = dir->filePath("proyecto.pdf");
    // Section numbers on; the caption words come from the program's settings, which the expected
    // labels below give as "Fig." and "Table".
    const JsonValue settings = Json::parseObject(Settings(true)), setPro = Opciones.setPro;
    const ProjectDoc::TGenerated g = ProjectDoc::ExportProjectPdf(
        db, 1, ProjectsCore::Folder(Opciones.pathPro, 1), true, settings, setPro, pdfFile, Paged::Options{});
    QVERIFY2(g.paged.ok(), qPrintable(g.paged.detail));
    const QString htmlFile = dir->filePath("proyecto.html");
    // Exports the project HTML that the PDF export left in PROJECTS.HTML, not a second assembly.
    ExportDocument::WriteDocumentHtml(htmlFile, Scalar("SELECT HTML FROM PROJECTS WHERE IDPROJECT = 1"), {folder, {}});
    // When this variable is set, the PDF and a copy of the data folder are kept there for
    // inspection.
    if (qEnvironmentVariableIsSet("MURELO_KEEP_OUTPUT")) {
        const QString keep = qEnvironmentVariable("MURELO_KEEP_OUTPUT");
        QFile::remove(keep + "/proyecto.pdf");
        QFile::copy(pdfFile, keep + "/proyecto.pdf");
        QProcess::execute("cp", {"-a", env->dataHome(), keep + "/data"});
    }

    // The HTML export: numbered, no placeholder.
    QFile h(htmlFile);
    QVERIFY(h.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(h.readAll());
    QVERIFY(!html.contains("[n]"));
    // The labels in the HTML join word and number with &nbsp; and end with a blank before the
    // caption text.
    for (const char* label : {"Fig.&nbsp;1 ", "Fig.&nbsp;2 ", "Table&nbsp;1 ", "Table&nbsp;2 "})
        QVERIFY2(html.contains(label), label);

    // The PDF as pdftotext reads it.
    const QString text = PdfText(pdfFile);
    QVERIFY2(!text.contains("[n]"), qPrintable(text));
    for (const char* expected : {"Fig. 1", "Fig. 2", "Table 1", "Table 2", "Texto tras el listado.", "make all",
                                 "Ingeniería del software. Pressman, Roger. McGraw-Hill, 2010, Madrid.",
                                 "ISBN 978-84-481-1814-8.", "FINDELALINEA", "PIEDELDIBUJO", "CIMA"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    // Every word inside its page: the Gantt totals, the end of the long code
    // line and the foot of the tall drawing included.
    const QList<Word> words = BoxedWords(pdfFile);
    QVERIFY(!words.isEmpty());
    bool totals = false;
    for (const Word& w : words) {
        // Allows half a point past the right and bottom edges, so a word that ends exactly at an
        // edge does not fail.
        QVERIFY2(w.xMin >= 0 && w.xMax <= w.pageWidth + 0.5 && w.yMin >= 0 && w.yMax <= w.pageHeight + 0.5,
                 qPrintable(QString("%1 on page %2 at %3..%4 of %5")
                                .arg(w.text)
                                .arg(w.page)
                                .arg(w.xMin)
                                .arg(w.xMax)
                                .arg(w.pageWidth)));
        // A word ending with "d->" stands for the Gantt totals; it must be found and be inside its
        // page.
        if (w.text.endsWith("d->")) totals = true;
    }
    QVERIFY(totals);
    // The long line of code wraps at its blanks: each of its words is whole.
    QStringList seen;
    for (const Word& w : words)
        seen << w.text;
    // Every blank-separated token of the long line must be a whole pdftotext word, so the line may
    // wrap only at its blanks.
    for (const QString& token : longLine.split(' ', Qt::SkipEmptyParts))
        QVERIFY2(seen.contains(token), qPrintable(token));

    // Code listings use a monospace font.
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(pdfFile);
    QVERIFY(doc);
    bool mono = false;
    // One embedded font whose name contains "Mono" is enough.
    for (const Poppler::FontInfo& f : doc->fonts())
        if (f.name().contains("Mono")) mono = true;
    QVERIFY(mono);
}

// Runs without a window, since every check here works on files and strings.
QTEST_GUILESS_MAIN(TstDocPrint)
#include "tst_doc_print.moc"
