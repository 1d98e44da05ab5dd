// The project document without needless work: figure and table labels spliced
// into a section's text (the same result as the parsed section, the parsed
// section wherever the splice cannot be sure), and the PDF of the layout that
// numbered the document written by an export while nothing it was made from changed.
#include "foundation/Utils.h"
#include "main/data/Projects.Core.h"
#include "main/document/Document.Generate.h"
#include "main/document/Document.KeptPdf.h"
#include "main/document/Document.Splice.h"
#include "platform/HtmlDoc.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs one SQL statement on the test database and ignores any result.
void Exec(const QString& sql) {
    DM->Db().exec(sql);
}

// Both projects share this sheet (A4 pages). The "css" export case appends one rule to it, so the
// sheet no longer matches the one the kept layout was made from.
const QString kCss =
    QStringLiteral("body {background: white;margin: 0px} @page {size: A4 ; margin: 30mm 3mm 3mm 10mm ;}");

// A figure with the editor's markup: an img with an old alt, a bold label span holding "[n]" and a
// caption span. Each row of spliceAsParsed_data builds its input by replacing one piece of this
// text.
const QString kFigure = "<div class=\"divImg\"><img alt=\"Vieja\" class=\"respImg\" id=\"Img1\" src=\"x.png\"/>"
                        "<div class=\"footImg\"><span id=\"FgImg1\" style=\"font-weight:bold;\">Fig [n].</span>"
                        "<span id=\"TiImg1\">Vista</span></div></div>";

// The edits the numbering makes to one figure, through either reader.
template <typename Items> QString NumberFigure(Items& items, QString& caption) {
    // The label text includes "<b>". Since the two outputs are compared as trees, both readers
    // must write it as text and not as an element. The label is set before the caption is read, so
    // a caption that contains the label reads the new label text.
    items.setText("FgImg1", "Fig. 3 <b>");
    caption = items.text("TiImg1").value_or("(none)");
    items.setAttribute("Img1", "alt", caption);
    return items.result();
}

// Offers the same setText/text/setAttribute/result calls as TIdSplice, but on a fully parsed
// fragment, and so gives the expected output. A missing id makes the setters do nothing and makes
// text() return nullopt.
class TParsed {
public:
    explicit TParsed(const QString& html) : doc(HtmlDoc::parseFragment(html)) {}
    void setText(const QString& id, const QString& text) {
        if (HtmlNode* n = doc.firstElementById(id)) n->setText(text);
    }
    std::optional<QString> text(const QString& id) {
        if (HtmlNode* n = doc.firstElementById(id)) return n->text();
        return std::nullopt;
    }
    void setAttribute(const QString& id, const QString& name, const QString& value) {
        if (HtmlNode* n = doc.firstElementById(id)) n->setAttribute(name, value);
    }
    QString result() const { return doc.toHtml(); }
    HtmlDoc doc;
};

// A tree written out plainly (attributes in name order), to compare documents
// written by different hands.
QString Canon(const HtmlNode* n) {
    // Text nodes become T(...). Every node that is neither an element nor the document becomes
    // C(...). Elements list their attributes sorted, so <img id="Img1" alt="x"> and <img alt='x'
    // id="Img1"> both become "<img alt=x id=Img1></>".
    if (n->type() == HtmlNode::Text) return "T(" + n->text() + ")";
    if (n->type() != HtmlNode::Element && n->type() != HtmlNode::Document) return "C(" + n->text() + ")";
    QStringList attrs;
    for (const HtmlAttr& a : n->attributes())
        attrs << a.name + "=" + a.value;
    attrs.sort();
    QString out = "<" + n->tag() + " " + attrs.join(' ') + ">";
    for (int i = 0; i < n->childCount(); ++i)
        out += Canon(n->child(i));
    return out + "</>";
}

// Project 1 with a list of figures (so that generating it lays it out) and
// one picture file of its own.
void MakeProject(const QString& picture) {
    // Project 2 has the same sheet but no sections. It is used only when the stored document of
    // project 1 is copied into it.
    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME,HTML,CSS) VALUES (1,'Manual','', " + sqlQuote(kCss) + ")");
    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME,HTML,CSS) VALUES (2,'Otro','', " + sqlQuote(kCss) + ")");
    const QString section =
        "<p>Texto</p><div class=\"divImg\"><img alt=\"\" id=\"Img1\" src=\"file://" + picture +
        "\"/><div class=\"footImg\"><span id=\"FgImg1\">Fig [n].</span><span id=\"TiImg1\">Vista</span></div></div>";
    // Section 2 has IDTIPO 6 and no text. It is the list of figures that makes the generation lay
    // the document out.
    Exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,PAGEBREAK,PRINTTITLE,NAME,"
         "HEADSTYLE,HTML) VALUES (1,1,0,1,0,1,0,1,'Uno','h2'," +
         sqlQuote(section) + "),(2,1,0,2,6,1,1,1,'Figuras','h2','')");
}

// Automatic numbering for sections and headings. The project settings give the figure and table
// prefixes that the labels are built from.
const char* kSettings = R"({"doc":{"autoNumbersSec":true,"autoNumbersHead":true}})";
const char* kSetPro = R"({"symFigure":"Fig.","symTable":"Tabla "})";

// Gives an empty array when the file cannot be opened, so the "%PDF" check fails instead of the
// test stopping.
QByteArray ReadFile(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstSpeed2Document : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void spliceAsParsed_data();
    void spliceAsParsed();
    void indexOfText_data();
    void indexOfText();
    void assemblyFallsBackToParsing();
    void exportWritesKeptLayout_data();
    void exportWritesKeptLayout();

private:
    std::unique_ptr<TestEnv> env;
};

void TstSpeed2Document::init() {
    // The kept PDF is cleared before the environment is built and again after it is gone, so a
    // layout kept by one data row or test cannot be written by the next.
    ProjectDoc::ForgetKeptPdf();
    env = std::make_unique<TestEnv>();
    QVERIFY(env->startDataModule());
}

void TstSpeed2Document::cleanup() {
    env.reset();
    ProjectDoc::ForgetKeptPdf();
}

// In rows where spliced is true, the splice must give the parsed result. In rows where it is
// false, the splice must report that it is not ok. The caption column is always what the parsed
// reader finds.
void TstSpeed2Document::spliceAsParsed_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("spliced"); // false: the splice gives up (the parsed section is used)
    QTest::addColumn<QString>("caption");
    QTest::newRow("editor markup") << kFigure << true << "Vista";
    // Character references in the caption are decoded: &amp;, &nbsp;, &lt;, &gt;, &#233; and
    // &quot; become "&", U+00A0, "<", ">", "é" and '"'.
    QTest::newRow("references in the caption")
        << QString(kFigure).replace(">Vista<", ">A &amp; B&nbsp;&lt;c&gt; &#233;&quot;<") << true
        << QString("A & B") + QChar(0xA0) + "<c> \u00e9\"";
    QTest::newRow("no alt yet") << QString(kFigure).replace("alt=\"Vieja\" ", "") << true << "Vista";
    QTest::newRow("alt in single quotes") << QString(kFigure).replace("alt=\"Vieja\"", "alt='Vieja'") << true
                                          << "Vista";
    // A quoted value followed at once by the next attribute, with no space between them, must
    // still be read as two attributes.
    QTest::newRow("attributes without space")
        << QString(kFigure).replace("<span id=\"FgImg1\" style=\"font-weight:bold;\">",
                                    "<span style=\"font-weight:bold;\"id=\"FgImg1\">")
        << true << "Vista";
    // id="..." written inside text content is not an attribute and must not be taken for one.
    QTest::newRow("id in text before the element") << "<p>ver id=\"FgImg1\" y id=\"Img1\"</p>" + kFigure << true
                                                    << "Vista";
    // With duplicate ids, only the first element in document order is changed and read, as with
    // firstElementById.
    QTest::newRow("twin ids: the first counts")
        << kFigure + "<span id=\"TiImg1\">Otra</span><span id=\"FgImg1\">x</span>" << true << "Vista";
    QTest::newRow("no caption") << QString(kFigure).replace("<span id=\"TiImg1\">Vista</span>", "") << true
                                << "(none)";
    QTest::newRow("no label") << QString(kFigure).replace("id=\"FgImg1\" ", "") << true << "Vista";
    // An element inside the caption makes the splice give up. The parsed caption joins the text of
    // all its children: "Vista grande".
    QTest::newRow("markup in the caption") << QString(kFigure).replace(">Vista<", "><b>Vista</b> grande<") << false
                                           << "Vista grande";
    // &eacute; is not among the references of the row above, and the splice gives up on it.
    QTest::newRow("named reference") << QString(kFigure).replace(">Vista<", ">Vista &eacute;<") << false
                                     << "Vista \u00e9";
    // A comment holding a copy of the caption id makes the splice give up, while the parser
    // ignores the copy.
    QTest::newRow("comment") << "<!-- <span id=\"TiImg1\">Falsa</span> -->" + kFigure << false << "Vista";
    // The label is replaced first, so the parsed caption reads "Fig. 3 <b>" followed by " Vista".
    QTest::newRow("caption holds the label")
        << "<img id=\"Img1\"/><span id=\"TiImg1\"><span id=\"FgImg1\">F</span> Vista</span>" << false
        << "Fig. 3 <b> Vista";
    // Setting the label's text replaces its children, the caption span among them. When the
    // caption is read afterwards it is gone, so it reads "(none)".
    QTest::newRow("label holds the caption")
        << "<img id=\"Img1\"/><span id=\"FgImg1\">F <span id=\"TiImg1\">Vista</span></span>" << false << "(none)";
    // An id written in capitals with single quotes is not matched by the splice.
    QTest::newRow("id written another way") << QString(kFigure).replace("id=\"TiImg1\"", "ID='TiImg1'") << false
                                            << "Vista";
    // Markup inside a textarea is text to the parser, and the splice gives up on it.
    QTest::newRow("raw text element") << "<textarea><span id=\"TiImg1\">x</span></textarea>" + kFigure << false
                                      << "Vista";
}

// Both readers make the same edits to the same input. When the splice gives up, nothing more is
// compared. Otherwise the captions must match, and both outputs are parsed again and compared as
// canonical trees, so quoting and attribute order may differ.
void TstSpeed2Document::spliceAsParsed() {
    QFETCH(QString, html);
    QFETCH(bool, spliced);
    QFETCH(QString, caption);
    TParsed parsed(html);
    QString parsedCaption;
    const QString expected = NumberFigure(parsed, parsedCaption);
    QCOMPARE(parsedCaption, caption);
    ProjectDoc::TIdSplice splice(html);
    QString splicedCaption;
    const QString result = NumberFigure(splice, splicedCaption);
    QCOMPARE(splice.ok(), spliced);
    if (!spliced) return;
    QCOMPARE(splicedCaption, caption);
    // The same document: read back, both give the same tree.
    QCOMPARE(Canon(HtmlDoc::parseFragment(result).root()), Canon(HtmlDoc::parseFragment(expected).root()));
}

// Each row is checked against QString::indexOf: a match after from, a match that ends the text, a
// partial match cut off at the end (-1), no match (-1), and a start past the end (-1).
void TstSpeed2Document::indexOfText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<int>("from");
    QTest::newRow("attribute") << "<p id=\"a\"><img id=\"Img2\">" << "id=\"Img" << 0;
    QTest::newRow("from past the first") << "id=\"Img1\" id=\"Img2\"" << "id=\"Img" << 1;
    QTest::newRow("needle at the very end") << "xx[#" << "[#" << 0;
    QTest::newRow("cut off at the end") << "xx id=\"Im" << "id=\"Img" << 0;
    QTest::newRow("rare character first") << "a=b ==c" << "=c" << 0;
    QTest::newRow("none") << "texto sin nada" << "id=\"" << 0;
    QTest::newRow("no rare character") << "abcabd" << "abd" << 0;
    QTest::newRow("from beyond the end") << "id=\"" << "id=\"" << 9;
}

void TstSpeed2Document::indexOfText() {
    QFETCH(QString, text);
    QFETCH(QString, needle);
    QFETCH(int, from);
    QCOMPARE(ProjectDoc::IndexOfText(text, needle, from), text.indexOf(needle, from));
}

// The comment and the <i> in the caption of section 2 make the splice give up on it. Its figure is
// still numbered 2 after Img1 of section 1, its alt takes the caption text "Otra", the comment is
// kept and no "[n]" is left.
void TstSpeed2Document::assemblyFallsBackToParsing() {
    // A section the splice cannot follow is numbered all the same, in order with the others.
    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME,HTML,CSS) VALUES (1,'P','','')");
    const QString plain = QString(kFigure);
    const QString withComment = "<!-- nota -->" + QString(kFigure).replace("Img1", "Img2").replace(">Vista<",
                                                                                                    "><i>Otra</i><");
    Exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,PAGEBREAK,PRINTTITLE,NAME,"
         "HEADSTYLE,HTML) VALUES (1,1,0,1,0,1,0,0,'Uno','h2'," +
         sqlQuote(plain) + "),(2,1,0,2,0,1,0,0,'Dos','h2'," + sqlQuote(withComment) +
         "),(3,1,0,3,6,1,0,0,'Figuras','h2','')");
    // Assemble returns the whole project document, with figureIds in document order.
    const ProjectDoc::TAssembly a =
        ProjectDoc::Assemble(DM->Db(), 1, Json::parseObject(kSettings), Json::parseObject(kSetPro));
    QCOMPARE(a.figureIds, QStringList({"Img1", "Img2"}));
    QVERIFY(a.html.contains("id=\"FgImg1\" style=\"font-weight:bold;\">Fig.&nbsp;1 </span>"));
    QVERIFY(a.html.contains("id=\"FgImg2\" style=\"font-weight:bold;\">Fig.&nbsp;2 </span>"));
    QVERIFY(a.html.contains("alt=\"Vista\""));
    QVERIFY(a.html.contains("alt=\"Otra\""));
    QVERIFY(a.html.contains("<!-- nota -->"));
    QVERIFY(!a.html.contains("[n]"));
}

void TstSpeed2Document::exportWritesKeptLayout_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("laidOut"); // the export lays the document out again
    QTest::newRow("nothing") << "" << false;
    QTest::newRow("style sheet") << "css" << true;
    QTest::newRow("one section, document generated again") << "section" << true;
    QTest::newRow("stored document") << "html" << true;
    QTest::newRow("picture") << "picture" << true;
    QTest::newRow("title") << "title" << true;
    QTest::newRow("other project") << "project" << true;
}

// The project is generated once, which lays it out, stores it and keeps its PDF. Then one input is
// changed and the PDF is exported. The cancel callback is polled only while laying out, so a poll
// count above zero shows that the export laid the document out again.
void TstSpeed2Document::exportWritesKeptLayout() {
    QFETCH(QString, change);
    QFETCH(bool, laidOut);
    QTemporaryDir dir;
    const QString picture = dir.filePath("p.png");
    // A 20x20 picture in the temporary folder, which readFolders lets the layout read.
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(picture));
    MakeProject(picture);
    Paged::Options options;
    options.readFolders = {dir.path()};
    const ProjectDoc::TGenerated g =
        ProjectDoc::GenerateProject(DM->Db(), 1, ProjectsCore::Folder(Opciones.pathPro, 1),
                                    Json::parseObject(kSettings), Json::parseObject(kSetPro), options);
    QVERIFY2(g.paged.ok(), qPrintable(g.paged.detail));
    QVERIFY(g.stored);
    QVERIFY(!g.pdf.isEmpty());

    // Only the "project" case exports project 2. Every other case exports project 1.
    int project = 1;
    if (change == "css") {
        Exec("UPDATE PROJECTS SET CSS = " + sqlQuote(kCss + " p {color: red}") + " WHERE IDPROJECT = 1");
    } else if (change == "section") {
        // SQL string concatenation puts a paragraph in front of the section text, so the stored
        // document no longer matches its sections.
        Exec("UPDATE SECTIONS SET HTML = '<p>Nuevo</p>' || HTML WHERE IDSECTION = 1");
    } else if (change == "html") {
        Exec("UPDATE PROJECTS SET HTML = REPLACE(HTML, 'Texto', 'Texto.') WHERE IDPROJECT = 1");
    } else if (change == "picture") {
        // Same size, new time: a picture replaced by one of the same size.
        QFile f(picture);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    } else if (change == "title") {
        Exec("UPDATE PROJECTS SET NAME = 'Manual 2' WHERE IDPROJECT = 1");
    } else if (change == "project") {
        // Project 2 receives the same stored document text as project 1 and is still laid out, so
        // the kept PDF belongs to project 1 only.
        Exec("UPDATE PROJECTS SET HTML = (SELECT HTML FROM PROJECTS WHERE IDPROJECT = 1) WHERE IDPROJECT = 2");
        project = 2;
    }

    int polls = 0;
    Paged::Options exportOptions = options;
    // The callback never cancels. It only counts the polls.
    exportOptions.cancelled = [&polls] {
        ++polls;
        return false;
    };
    const QString file = dir.filePath("out.pdf");
    if (change == "section") {
        // The export of an out-of-date document generates it: a new layout, kept in turn.
        const ProjectDoc::TGenerated again = ProjectDoc::ExportProjectPdf(
            DM->Db(), 1, ProjectsCore::Folder(Opciones.pathPro, 1), true, Json::parseObject(kSettings),
            Json::parseObject(kSetPro), file, exportOptions);
        QVERIFY(again.stored);
        QVERIFY(again.pdf != g.pdf);
        QCOMPARE(ProjectDoc::KeptPdf(1, {}), QByteArray());
    } else {
        QVERIFY(ProjectDoc::WriteProjectPdf(
                    DM->Db(), project, ProjectsCore::Folder(Opciones.pathPro, project), file, exportOptions)
                    .ok());
    }
    // When nothing changed, the file must be byte for byte the PDF kept at generation.
    const QByteArray written = ReadFile(file);
    QVERIFY(written.startsWith("%PDF"));
    QCOMPARE(polls > 0, laidOut);
    if (!laidOut) QCOMPARE(written, g.pdf);
}

QTEST_MAIN(TstSpeed2Document)
#include "tst_speed2_document.moc"
