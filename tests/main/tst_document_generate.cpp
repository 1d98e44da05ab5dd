// The whole-project document: assembly of a small project, heading numbers,
// page numbers from the laid-out PDF, the purge of unused rows, regeneration
// and the project PDF.
#include "foundation/SharedTexts.h"
#include "foundation/Utils.h"
#include "main/data/Projects.Core.h"
#include "main/document/Document.Generate.h"
#include "support/TestEnv.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <poppler/qt6/poppler-qt6.h>

namespace {

// Runs one statement on the database; its result is dropped.
void Exec(const QString& sql) {
    DM->Db().exec(sql);
}

// Returns the first value of the query's result as text, as the counts and stored HTML below are
// compared.
QString Scalar(const QString& sql) {
    return DM->Db().scalar(sql).toString();
}

// A4 pages with fixed margins. The page and pagecount spans show the CSS page counters, which is
// how the header's [p] and [pt], once turned into these spans, print numbers in the laid-out PDF.
const QString kCss =
    QStringLiteral("body {background: white;margin: 0px} @page {size: A4 ; margin: 30mm 3mm 3mm 10mm ;}"
                   ".page, .pagecount {display: inline;} .page:before {content: counter(page)} "
                   ".pagecount:before {content: counter(pagecount)}");

// Builds a figure block whose ids all derive from kind plus number (Img4, FgImg4, TiImg4). The
// label holds the placeholder "Fig [n].", which assembly replaces with the symbol from kSetPro and
// the figure's number. With caption false the title span is left out.
QString Figure(const QString& kind, int n, const QString& title, bool caption = true) {
    const QString id = kind + QString::number(n);
    return "<div class=\"divImg\"><img alt=\"" + title + "\" class=\"respImg\" id=\"" + id +
           "\" src=\"/nada/x.png\"/><div class=\"footImg\"><span id=\"Fg" + id +
           "\" style=\"font-weight:bold;\">Fig [n].</span>" +
           (caption ? "<span id=\"Ti" + id + "\">" + title + "</span>" : QString()) + "</div></div>";
}

// Builds a table whose ids are Tbn, lTb and tTb plus n. Assembly replaces its "Table [n]." label,
// so the first table in the document reads "Tabla 1 ".
QString PlainTable(int n, const QString& title) {
    return "<table id=\"Tbn" + QString::number(n) + "\" class=\"Tbn" + QString::number(n) +
           "\" style=\"width: 50%\"><tr><td>&nbsp;</td></tr><tr class=\"TitleList\"><td colspan=\"1\"><span "
           "style=\"font-weight:bold;\"id=\"lTb" +
           QString::number(n) + "\">Table [n].</span><span id=\"tTb" + QString::number(n) + "\">" + title +
           "</span></td></tr></table>";
}

// Project 1: a title page, contents, two normal sections with headings,
// figures and a table, a landscape break, the two lists, a data template and
// a section that is not printed.
void MakeProject() {
    // The & in the name shows that the header text gets escaped (Proyecto &amp; Co). HTML 'old'
    // lets the tests tell whether a new document was stored.
    Exec(
        "INSERT INTO PROJECTS (IDPROJECT,NAME,AUTHOR,HEADER,FOOTER,HTML,CSS) VALUES (1,'Proyecto & Co','Ana',"
        "'<header><table style=\"width:100%;\"><tr><td class=\"headTitle\">[title] [author]</td><td "
        "class=\"headPage\">[p]/[pt]</td></tr></table></header>','','old'," +
        sqlQuote(kCss) + ")");
    // Inserts one section of project 1 with IDPARENT 0. The nine values bind in order to the nine
    // placeholders.
    auto section = [](int id, int posit, int type, int state, int pageBreak, int printTitle,
                      const QString& name, const QString& level, const QString& html) {
        SqlStatement st =
            DM->Db().prepare("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,"
                             "PAGEBREAK,PRINTTITLE,NAME,HEADSTYLE,HTML) VALUES (?,1,0,?,?,?,?,?,?,?,?)");
        const QVariantList values{id, posit, type, state, pageBreak, printTitle, name, level, html};
        for (int i = 0; i < values.size(); ++i)
            st.bind(i + 1, values[i]);
        st.run();
    };
    // The title page's own <html><body> start the assembled document. Its [#Version#] is replaced
    // because REPSECTION links section 1 to tag 1; the match ignores case and the value is
    // escaped.
    section(1, 1, 1, 1, 0, 0, "Portada", "h2", "<html><body><h1>Manual</h1><p>[#Version#]</p></body></html>");
    // PAGEBREAK 1 puts a portrait break before the section. With section numbers on, the contents
    // title takes number 1.
    section(2, 2, 9, 1, 1, 1, "Índice", "h2", "");
    // Section 3 has no REPSECTION row, so its [#version#] stays as typed in the output.
    section(3, 3, 0, 1, 1, 1, "Alcance", "h2",
            "<p>Texto [#version#]</p><h3 id=\"toc00001\">Objetivo</h3><p>x</p><h3 class=\"x\" "
            "id=\"toc00002\">Límites</h3>" +
                Figure("Img", 4, "Vista") + PlainTable(2, "Datos"));
    // PAGEBREAK 2 gives a landscape break. Its h3 title continues the count of section 3's two h3
    // headings and becomes 2.3.
    section(4, 4, 0, 1, 2, 1, "Diseño", "h3",
            "<h4 id=\"toc00003\">Detalle</h4>" + Figure("Img", 5, "Sin pie", false) +
                Figure("Drw", 7, "Esquema"));
    // The lists of figures (type 6) and of tables (type 11) get printed titles but no number.
    section(5, 5, 6, 1, 1, 1, "Figuras", "h2", "");
    section(6, 6, 11, 1, 0, 1, "Tablas", "h2", "");
    // A data-template section; its figure is numbered with the others.
    section(7, 7, 8, 1, 0, 1, "Plantilla", "h2", Figure("Img", 6, "Plantilla"));
    // STATE 0 keeps this section, and its heading toc00009, out of the document.
    section(8, 8, 0, 0, 1, 1, "Borrador", "h2", "<h2 id=\"toc00009\">No sale</h2>");
    // The second tag row has the same name but belongs to project 2 and must not reach project 1.
    Exec("INSERT INTO REPLACETAG (IDREPLACETAG,IDPROJECT,TIPO,TAG,VALUE) VALUES (1,1,1,'version','1.2 "
         "<beta>'),"
         "(2,2,1,'version','otro proyecto')");
    Exec("INSERT INTO REPSECTION (IDSECTION,IDREPLACETAG) VALUES (1,1)");
}

// The two flags switch numbers on section titles and on the headings inside sections.
QString Settings(bool sec, bool head) {
    return QString(R"({"doc":{"autoNumbersSec":%1,"autoNumbersHead":%2}})")
        .arg(sec ? "true" : "false", head ? "true" : "false");
}

// Label symbols: "Fig." gives labels such as "Fig.&nbsp;1 " and "Tabla " gives "Tabla 1 ".
const char* kSetPro = R"({"symFigure":"Fig.","symTable":"Tabla "})";

// One row of the contents or of a list. The page cell holds "[id]" until page numbers are filled
// in from a layout.
QString TocRow(const QString& cls, const QString& id, const QString& title) {
    return "<tr><td><a class=\"" + cls + "\" href=\"#" + id + "\">" + title +
           "</a></td><td class=\"tbTocPage TOCPage\">[" + id + "]</td></tr>";
}

const QString kList = "<table class=\"tbToc\" cellspacing=\"0\" cellpadding=\"0\"><tbody>";
// The marker placed before a section with PAGEBREAK 1.
const QString kBreakP =
    "<div style=\"display: block;page-break-after: always\" orientation=\"portrait\"></div>";
// The marker placed before a section with PAGEBREAK 2.
const QString kBreakL =
    "<div style=\"display: block;page-break-after: always\" orientation=\"landscape\"></div>";

} // namespace

// Tests assembling a project's sections into one document: numbering, contents and lists, page
// numbers from the layout, storing, purging unused rows, regeneration and PDF export.
class TstDocumentGenerate : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void numberHeading_data();
    void numberHeading();
    void assembly_data();
    void assembly();
    void manySectionsKeepDocumentOrder();
    void headingsFoundAsOneByOne_data();
    void headingsFoundAsOneByOne();
    void idsLikeFigureIdsDoNotStopNumbering();
    void repeatedItemIdsNumberedApart();
    void tagValuesAreNotTakenForTags();
    void idTagsFoundAsOneByOne_data();
    void idTagsFoundAsOneByOne();
    void titleNumbersAgreeWithContents();
    void noProject();
    void projectWithoutPrintedSections();
    void emptyListsNeedNoLayout();
    void pageNumbersMatchThePdf();
    void failedLayoutKeepsStoredDocument();
    void purge();
    void regenerateRebuildsEverySection();
    void missingPlanPictureDrawnOrSaid_data();
    void missingPlanPictureDrawnOrSaid();
    void regenerateWithBrokenTemplateChangesNothing();
    void regenerateBuildsWithTheValuesItIsHanded();
    void projectPdf();
    void singleLayoutEqualsTwoLayouts_data();
    void singleLayoutEqualsTwoLayouts();
    void exportGeneratesWithOneLayout();
    void currentProjectCommands();

private:
    // Created in init and released in cleanup, so no environment outlives its test function.
    std::unique_ptr<TestEnv> env;
};

void TstDocumentGenerate::init() {
    env = std::make_unique<TestEnv>();
    QVERIFY(env->startDataModule());
}

void TstDocumentGenerate::cleanup() {
    env.reset();
}

// A step "h3+" numbers an h3 and advances its count; without "+" it reads the current number.
// Under top h3, h2 lies above the top, so it gives no number and restarts the counts: the next h3
// is 1 again, and an h5 with no h4 shows 1.0.1. Under top h5, after h4 the plain h5 reads 0. h1
// and p never move a count.
void TstDocumentGenerate::numberHeading_data() {
    QTest::addColumn<QString>("top");
    QTest::addColumn<QStringList>("steps"); // level, "+" to increment
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("top h2") << "h2" << QStringList{"h2+", "h3+", "h3+", "h4+", "h5+", "h2+", "h3+", "h3"}
                            << QStringList{"1", "1.1", "1.2", "1.2.1", "1.2.1.1", "2", "2.1", "2.1"};
    QTest::newRow("top h3") << "h3" << QStringList{"h3+", "h4+", "h2+", "h3+", "h5+"}
                            << QStringList{"1", "1.1", "", "1", "1.0.1"};
    QTest::newRow("top h5") << "h5" << QStringList{"h5+", "h5+", "h4+", "h5"}
                            << QStringList{"1", "2", "", "0"};
    QTest::newRow("not a heading") << "h2" << QStringList{"h1+", "p+", "h2"} << QStringList{"", "", "0"};
}

// Strips a trailing '+' from the step to get the level and passes whether it was there.
void TstDocumentGenerate::numberHeading() {
    QFETCH(QString, top);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    ProjectDoc::THeadingNumbers n(top);
    QStringList got;
    for (const QString& s : steps)
        got << n.NumberHeading(s.left(s.size() - (s.endsWith('+') ? 1 : 0)), s.endsWith('+'));
    QCOMPARE(got, expected);
}

// Expected assembled documents of project 1 with and without numbers. Only the numbers in titles
// and headings differ.
void TstDocumentGenerate::assembly_data() {
    QTest::addColumn<bool>("autoSec");
    QTest::addColumn<bool>("autoHead");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("tocIds");

    const QString figure4 =
        "<div class=\"divImg\"><img alt=\"Vista\" class=\"respImg\" id=\"Img4\" "
        "src=\"/nada/x.png\"/><div class=\"footImg\"><span id=\"FgImg4\" "
        "style=\"font-weight:bold;\">Fig.&nbsp;1 </span><span id=\"TiImg4\">Vista</span></div></div>";
    const QString table2 =
        "<table id=\"Tbn2\" class=\"Tbn2\" style=\"width: 50%\"><tr><td>&nbsp;</td></tr><tr "
        "class=\"TitleList\"><td colspan=\"1\"><span style=\"font-weight:bold;\"id=\"lTb2\">Tabla 1 "
        "</span><span id=\"tTb2\">Datos</span></td></tr></table>";
    // Img5 has no caption. It still takes number 2, but it is left out of the list and of
    // figureIds, so the list reads 1, 3, 4.
    const QString section4 =
        "<div class=\"divImg\"><img alt=\"Sin pie\" class=\"respImg\" id=\"Img5\" "
        "src=\"/nada/x.png\"/><div class=\"footImg\"><span id=\"FgImg5\" "
        "style=\"font-weight:bold;\">Fig.&nbsp;2 </span></div></div>"
        "<div class=\"divImg\"><img alt=\"Esquema\" class=\"respImg\" id=\"Drw7\" "
        "src=\"/nada/x.png\"/><div class=\"footImg\"><span id=\"FgDrw7\" "
        "style=\"font-weight:bold;\">Fig.&nbsp;3 </span><span id=\"TiDrw7\">Esquema</span></div></div>";
    const QString figureList = kList + TocRow("TOCImages", "Img4", "1. Vista") +
                               TocRow("TOCImages", "Drw7", "3. Esquema") + TocRow("TOCImages", "Img6", "4. Plantilla") +
                               "</tbody></table>";
    // Every printed section numbers its figures, the data template too.
    const QString figure6 = QString(Figure("Img", 6, "Plantilla")).replace("Fig [n].", "Fig.&nbsp;4 ");
    const QString tableList = kList + TocRow("TOCTables", "Tbn2", "1. Datos") + "</tbody></table>";
    // The header goes at the end of the document. [title] and [author] become the escaped name and
    // the author, and [p] and [pt] become the counter spans. The empty FOOTER adds nothing.
    const QString header =
        "<header><table style=\"width:100%;\"><tr><td class=\"headTitle\">Proyecto &amp; Co Ana"
        "</td><td class=\"headPage\"><span class=\"page\"></span>/<span class=\"pagecount\"></span>"
        "</td></tr></table></header>";
    // The title page's text with the tag value escaped; it is printed without a title or break.
    const QString start = "<html><body><h1>Manual</h1><p>1.2 &lt;beta&gt;</p>";
    // The contents title TIT2 and the list titles TIT5 and TIT6 are not in the contents. The other
    // titles and headings come in document order.
    const QStringList ids{"TIT3", "toc00001", "toc00002", "TIT4", "toc00003", "TIT7"};

    {
        // Section titles join number and name with a dot and no space ("2.Alcance"), and headings
        // use a space ("2.1 Objetivo"). Section 4's h3 title continues section 3's h3 count as
        // 2.3, and its h4 is 2.3.1.
        const QString toc = kList + TocRow("tbTocTitle TOCh2", "TIT3", "2.Alcance") +
                            TocRow("tbTocTitle TOCh3", "toc00001", "2.1 Objetivo") +
                            TocRow("tbTocTitle TOCh3", "toc00002", "2.2 Límites") +
                            TocRow("tbTocTitle TOCh3", "TIT4", "2.3.Diseño") +
                            TocRow("tbTocTitle TOCh4", "toc00003", "2.3.1 Detalle") +
                            TocRow("tbTocTitle TOCh2", "TIT7", "3.Plantilla") + "</tbody></table>";
        // The lists of figures and tables take no number: the contents runs 2, 3.
        QTest::newRow("numbered titles and headings")
            << true << true
            << start + kBreakP + "<h2 id=\"TIT2\">1.Índice</h2>" + toc + kBreakP +
                   "<h2 id=\"TIT3\">2.Alcance</h2><p>Texto [#version#]</p><h3 id=\"toc00001\">2.1 "
                   "Objetivo</h3>"
                   "<p>x</p><h3 class=\"x\" id=\"toc00002\">2.2 Límites</h3>" +
                   figure4 + table2 + kBreakL +
                   "<h3 id=\"TIT4\">2.3.Diseño</h3><h4 id=\"toc00003\">2.3.1 Detalle</h4>" + section4 +
                   kBreakP + "<h2 id=\"TIT5\">Figuras</h2>" + figureList + "<h2 id=\"TIT6\">Tablas</h2>" +
                   tableList + "<h2 id=\"TIT7\">3.Plantilla</h2>" + figure6 + header
            << ids;
    }
    {
        // The same contents with the numbers left out.
        const QString toc = kList + TocRow("tbTocTitle TOCh2", "TIT3", "Alcance") +
                            TocRow("tbTocTitle TOCh3", "toc00001", "Objetivo") +
                            TocRow("tbTocTitle TOCh3", "toc00002", "Límites") +
                            TocRow("tbTocTitle TOCh3", "TIT4", "Diseño") +
                            TocRow("tbTocTitle TOCh4", "toc00003", "Detalle") +
                            TocRow("tbTocTitle TOCh2", "TIT7", "Plantilla") + "</tbody></table>";
        QTest::newRow("no numbers")
            << false << false
            << start + kBreakP + "<h2 id=\"TIT2\">Índice</h2>" + toc + kBreakP +
                   "<h2 id=\"TIT3\">Alcance</h2><p>Texto [#version#]</p><h3 id=\"toc00001\">Objetivo</h3>"
                   "<p>x</p><h3 class=\"x\" id=\"toc00002\">Límites</h3>" +
                   figure4 + table2 + kBreakL +
                   "<h3 id=\"TIT4\">Diseño</h3><h4 id=\"toc00003\">Detalle</h4>" + section4 + kBreakP +
                   "<h2 id=\"TIT5\">Figuras</h2>" + figureList + "<h2 id=\"TIT6\">Tablas</h2>" + tableList +
                   "<h2 id=\"TIT7\">Plantilla</h2>" + figure6 + header
            << ids;
    }
}

void TstDocumentGenerate::assembly() {
    QFETCH(bool, autoSec);
    QFETCH(bool, autoHead);
    QFETCH(QString, expected);
    QFETCH(QStringList, tocIds);
    MakeProject();
    const ProjectDoc::TAssembly a = ProjectDoc::Assemble(
        DM->Db(), 1, Json::parseObject(Settings(autoSec, autoHead)), Json::parseObject(kSetPro));
    QCOMPARE(a.html, expected);
    QCOMPARE(a.tocIds, tocIds);
    QCOMPARE(a.figureIds, QStringList({"Img4", "Drw7", "Img6"}));
    QCOMPARE(a.tableIds, QStringList({"Tbn2"}));
    // The project has list sections, so the assembled document needs a layout for its page
    // numbers.
    QVERIFY(a.hasLists);
}

void TstDocumentGenerate::headingsFoundAsOneByOne_data() {
    // Each heading as level|id|title|position just past its closing tag
    // (counted from 1), worked out by hand.
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("expected");
    // h1 and h6 are not collected, so this text yields nothing.
    QTest::newRow("none") << "<p>texto</p><h1 id=\"a\">Uno</h1><h6 id=\"b\">Seis</h6>" << QStringList();
    // "<h2 id=\"a\">A</h2>" is 17 characters, so the first heading ends at position 18 counting
    // from 1.
    QTest::newRow("levels in order")
        << "<h2 id=\"a\">A</h2><p>x</p><h4 id=\"b\">B</h4><h3 "
           "id=\"c\">C</h3><h5 id=\"d\">D</h5><h2 id=\"e\">E</h2>"
        << QStringList{"h2|a|A|18", "h4|b|B|43", "h3|c|C|60", "h5|d|D|77", "h2|e|E|94"};
    // Upper-case tag and attribute names, single quotes and spaces around = are accepted, and the
    // title keeps its inner markup.
    QTest::newRow("letter case and quotes")
        << "<H3 ID='Uno'>Título</H3><h2 class=\"x\" Id=  \"Dos\">Otro <b>negrita</b></h2>"
        << QStringList{"h3|Uno|Título|25", "h2|Dos|Otro <b>negrita</b>|74"};
    // Headings with no id, an empty id or an unquoted id are skipped; only the h5 is found.
    QTest::newRow("no id, empty id, no quote")
        << "<h2>Sin</h2><h3 id=\"\">Vacío</h3><h4 id=c>Sin comillas</h4><h5 id=\"ok\">Sí</h5>"
        << QStringList{"h5|ok|Sí|78"};
    // The h2 that is never closed is skipped, and the search goes on to find the h3.
    QTest::newRow("unclosed heading") << "<h2 id=\"a\">Abierto<h3 id=\"b\">Cerrado</h3><p>z</p>"
                                      << QStringList{"h3|b|Cerrado|42"};
    // An h2 runs to its own closing tag, past the </h3>, and takes everything between as its
    // title.
    QTest::newRow("closing of another level") << "<h2 id=\"a\">Mal</h3><h3 id=\"b\">Bien</h3></h2>"
                                              << QStringList{"h2|a|Mal</h3><h3 id=\"b\">Bien</h3>|45"};
    // A tag cut off at the end of the text is ignored.
    QTest::newRow("no closing bracket") << "<h3 id=\"b\">Bien</h3><h2 id=\"a\"" << QStringList{"h3|b|Bien|21"};
    // Positions count QString characters. The first heading is 23 characters long, so it ends at
    // 24.
    QTest::newRow("wide letters") << "<h2 id=\"İx\">Ǆemo İ</h2><H3 id=\"ß\">ẞ</H3>"
                                  << QStringList{"h2|İx|Ǆemo İ|24", "h3|ß|ẞ|41"};
    // 300 headings cycle through h2 to h5. Each expected position is the length so far plus the
    // heading's length plus one, worked out before the heading is appended.
    QString many;
    QStringList manyFound;
    for (int i = 0; i < 300; ++i) {
        const QString heading = QString("<h%1 id=\"t%2\">T%2</h%1>").arg(2 + i % 4).arg(i);
        manyFound << QString("h%1|t%2|T%2|%3").arg(2 + i % 4).arg(i).arg(many.size() + heading.size() + 1);
        many += heading + "<p>párrafo</p>";
    }
    // The trailing h4 has no id and no closing tag, so it adds nothing.
    QTest::newRow("many") << many + "<h4>sin cierre" << manyFound;
}

// GetDataTag moves pos past each heading it finds and stops when aFind is false. FindHeadings
// finds them in one pass with the same end position in next. Both must equal the hand-worked list.
void TstDocumentGenerate::headingsFoundAsOneByOne() {
    QFETCH(QString, html);
    QFETCH(QStringList, expected);
    QStringList oneByOne, atOnce;
    int pos = 1;
    while (true) {
        const TDataTOC h = TUtils::GetDataTag(html, pos);
        if (!h.aFind) break;
        oneByOne << h.aType + "|" + h.aID + "|" + h.aTitle + "|" + QString::number(pos);
    }
    for (const THeadingAt& f : TUtils::FindHeadings(html))
        atOnce << f.heading.aType + "|" + f.heading.aID + "|" + f.heading.aTitle + "|" +
                      QString::number(f.next);
    QCOMPARE(oneByOne, expected);
    QCOMPARE(atOnce, expected);
}

// No expected list here: the one-by-one search and the single pass must agree with each other.
void TstDocumentGenerate::idTagsFoundAsOneByOne_data() {
    QTest::addColumn<QString>("html");
    QTest::newRow("none") << "<p id=\"x\">texto</p>";
    QTest::newRow("mixed kinds in order")
        << "<img id=\"Drw3\" src=\"a\"/><img id=\"Img1\" src=\"b\"/><img id=\"Uml22\" src=\"c\"/><img "
           "id=\"Use4\" alt=\"\"/><img id=\"Img-2\" src=\"d\"/>";
    QTest::newRow("close together") << "<i id=\"Img1\"><i id=\"Img2\"><b id=\"Img3\"></b><p id=\"Img4\"/>";
    QTest::newRow("no closing quote") << "<img id=\"Img5\" src=\"x\"/><img id=\"Img6";
    QString many;
    for (int i = 1; i <= 300; ++i)
        many += QString("<img id=\"Img%1\" src=\"f\"/><p>texto</p>").arg(i);
    QTest::newRow("many") << many;
}

void TstDocumentGenerate::idTagsFoundAsOneByOne() {
    QFETCH(QString, html);
    // The four id prefixes that mark numbered figures.
    const QStringList tags{"id=\"Img", "id=\"Uml", "id=\"Drw", "id=\"Use"};
    QStringList oneByOne, atOnce;
    int pos = 1;
    while (true) {
        // GetIdTag moves pos on; a result with aID of 0 or less ends the search.
        const TIdTag t = TUtils::GetIdTag(html, tags, pos);
        if (t.aID <= 0) break;
        oneByOne << t.aTag + QString::number(t.aID);
    }
    for (const TIdTag& t : ProjectDoc::FindIdTags(html, tags))
        atOnce << t.aTag + QString::number(t.aID);
    QCOMPARE(atOnce, oneByOne);
}

// Tag cliente's value itself contains a tag, precio is linked, and sinUso exists but is not linked
// to the section.
void TstDocumentGenerate::tagValuesAreNotTakenForTags() {
    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME) VALUES (3,'P')");
    Exec("INSERT INTO REPLACETAG (IDREPLACETAG,IDPROJECT,TIPO,TAG,VALUE) VALUES "
         "(1,3,1,'cliente','[#Precio#] & co'),(2,3,1,'precio','10'),(3,3,1,'sinUso','no')");
    Exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,PRINTTITLE,NAME,HEADSTYLE,"
         "HTML) VALUES (1,3,0,1,0,1,0,'A','h2','<p>[#CLIENTE#] [#precio#] [#[#precio#] [#sinUso#] "
         "[#otro#]</p>')");
    Exec("INSERT INTO REPSECTION (IDSECTION,IDREPLACETAG) VALUES (1,1),(1,2)");
    const ProjectDoc::TAssembly a = ProjectDoc::Assemble(
        DM->Db(), 3, Json::parseObject(Settings(false, false)), Json::parseObject(kSetPro));
    // The value of [#CLIENTE#] is not scanned again, so its [#Precio#] stays, and & is escaped. In
    // "[#[#precio#]" the inner tag is the one replaced. The unlinked [#sinUso#] and the unknown
    // [#otro#] stay as typed.
    QCOMPARE(a.html, QString("<html><body><p>[#Precio#] &amp; co 10 [#10 [#sinUso#] [#otro#]</p>"));
}

void TstDocumentGenerate::idsLikeFigureIdsDoNotStopNumbering() {
    // Ids that start like figure or table ids but carry no number are passed
    // over: the figure and the table after them are still numbered and listed.
    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME) VALUES (3,'P')");
    // Sections 30 and 31 are lists of figures and tables, so the figures and tables of section 32
    // are numbered and listed.
    Exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,PRINTTITLE,NAME,HEADSTYLE,"
         "HTML) VALUES (30,3,0,1,6,1,0,'F','h2',''),(31,3,0,2,11,1,0,'T','h2',''),(32,3,0,3,0,1,0,'A','h2'," +
         sqlQuote("<p id=\"UserNotes\">x</p><p id=\"Imgx\">y</p><table id=\"Tbnotas\"></table>" +
                  Figure("Img", 8, "Vista") + PlainTable(9, "Datos")) +
         ")");
    const ProjectDoc::TAssembly a = ProjectDoc::Assemble(
        DM->Db(), 3, Json::parseObject(Settings(false, false)), Json::parseObject(kSetPro));
    QCOMPARE(a.figureIds, QStringList({"Img8"}));
    QCOMPARE(a.tableIds, QStringList({"Tbn9"}));
    QVERIFY(a.html.contains("<span id=\"FgImg8\" style=\"font-weight:bold;\">Fig.&nbsp;1 </span>"));
    QVERIFY(a.html.contains("id=\"lTb9\">Tabla 1 </span>"));
    // "Use" with no number after it is not counted; only Use3 is.
    QCOMPARE(ProjectDoc::FindIdTags("<p id=\"Use\"></p><img id=\"Use3\"/>", {"id=\"Use"}).size(), 1);
}

void TstDocumentGenerate::repeatedItemIdsNumberedApart() {
    // A figure pasted twice and a table pasted once, with the ids of their
    // originals, in one section and the next: each copy is numbered, listed
    // and page-numbered by itself; no label keeps "[n]" and the stored
    // sections keep their ids. Diagram figures repeat legitimately (one diagram).
    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME) VALUES (4,'P')");
    // Uml2 is used twice and Tbn3 twice in the first section; Uml2 and Drw7 come back in the
    // second.
    const QString first = Figure("Uml", 2, "Flujo") + PlainTable(3, "Datos") + Figure("Uml", 2, "Flujo") +
                          Figure("Drw", 7, "Mapa") + PlainTable(3, "Datos");
    const QString second = Figure("Img", 5, "Vista") + Figure("Uml", 2, "Flujo") + Figure("Drw", 7, "Mapa");
    Exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,PRINTTITLE,NAME,HEADSTYLE,"
         "HTML) VALUES (40,4,0,1,6,1,0,'F','h2',''),(41,4,0,2,11,1,0,'T','h2',''),(42,4,0,3,0,1,0,'A','h2'," +
         sqlQuote(first) + "),(43,4,0,4,0,1,0,'B','h2'," + sqlQuote(second) + ")");
    const ProjectDoc::TAssembly a = ProjectDoc::Assemble(
        DM->Db(), 4, Json::parseObject(Settings(false, false)), Json::parseObject(kSetPro));
    // In this case the later copies take the next numbers not yet used for their kind: Uml3 and
    // then Uml4, Drw8 and Tbn4. The list keeps document order, which numbers them 1 to 6.
    QCOMPARE(a.figureIds, QStringList({"Uml2", "Uml3", "Drw7", "Img5", "Uml4", "Drw8"}));
    QCOMPARE(a.tableIds, QStringList({"Tbn3", "Tbn4"}));
    QVERIFY2(!a.html.contains("[n]"), qPrintable(a.html.mid(a.html.indexOf("[n]") - 300, 400)));
    for (int c = 1; c <= 6; ++c)
        QCOMPARE(a.html.count(QStringLiteral(">Fig.&nbsp;%1 </span>").arg(c)), 1);
    QCOMPARE(a.html.count(">Tabla 1 </span>"), 1);
    QCOMPARE(a.html.count(">Tabla 2 </span>"), 1);
    // Each copy's label, title and list row name it; every id names one element.
    for (const QString& id : {"Uml3", "FgUml3", "TiUml3", "Uml4", "TiUml4", "Drw8", "Tbn4", "lTb4", "tTb4"})
        QCOMPARE(a.html.count("id=\"" + id + "\""), 1);
    // Uml4 is the fifth figure in the document, so its list row reads "5. Flujo".
    QVERIFY(a.html.contains("href=\"#Uml4\">5. Flujo</a>"));
    // The renaming happens only in the assembled document; the stored section keeps the repeated
    // ids.
    QCOMPARE(Scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 42"), first);
}

void TstDocumentGenerate::manySectionsKeepDocumentOrder() {
    // Enough sections that they are worked on in parallel; numbers and rows
    // must still follow the document order.
    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME) VALUES (2,'Grande')");
    // Every numbered section below is linked to this tag, so each [#V#] must become 7.
    Exec("INSERT INTO REPLACETAG (IDREPLACETAG,IDPROJECT,TIPO,TAG,VALUE) VALUES (5,2,1,'v','7')");
    // The contents at POSIT 0 and the figure list at POSIT 999 come before and after the sixty
    // numbered sections.
    Exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,PRINTTITLE,NAME,HEADSTYLE) "
         "VALUES "
         "(1000,2,0,0,9,1,0,'c','h2'),(1001,2,0,999,6,1,0,'f','h2')");
    const int count = 60;
    QStringList expectedFigures, expectedToc;
    for (int i = 1; i <= count; ++i) {
        // Section ids run backwards, positions forwards.
        const int id = 500 - i;
        SqlStatement st =
            DM->Db().prepare("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,"
                             "PRINTTITLE,NAME,HEADSTYLE,HTML) VALUES (?,2,0,?,0,1,1,?,'h2',?)");
        st.bind(1, id);
        st.bind(2, i);
        st.bind(3, QString("S%1").arg(i));
        // Each section holds one heading, one tagged paragraph and one figure whose number is the
        // section id.
        st.bind(4, QString("<h3 id=\"toc%1\">H</h3><p>[#V#]</p>").arg(i, 5, 10, QChar('0')) +
                       Figure("Img", id, QString("T%1").arg(i)));
        st.run();
        Exec(QString("INSERT INTO REPSECTION (IDSECTION,IDREPLACETAG) VALUES (%1,5)").arg(id));
        expectedFigures << QString("Img%1").arg(id);
        expectedToc << QString("TIT%1").arg(id) << QString("toc%1").arg(i, 5, 10, QChar('0'));
    }
    // With ids running backwards, an order by id would give Img440 first; the expected lists begin
    // with Img499, the section at POSIT 1.
    const ProjectDoc::TAssembly a = ProjectDoc::Assemble(DM->Db(), 2, Json::parseObject(Settings(true, true)),
                                                         Json::parseObject(kSetPro));
    QCOMPARE(a.figureIds, expectedFigures);
    QCOMPARE(a.tocIds, expectedToc);
    // Each search starts where the last match was found, so the parts and labels must appear in
    // order, not just somewhere.
    qsizetype at = 0;
    for (int i = 1; i <= count; ++i) {
        const QString part = QString("<h2 id=\"TIT%1\">%2.S%2</h2><h3 id=\"toc%3\">%2.1 H</h3><p>7</p>")
                                 .arg(500 - i)
                                 .arg(i)
                                 .arg(i, 5, 10, QChar('0'));
        at = a.html.indexOf(part, at);
        QVERIFY2(at >= 0, qPrintable(part));
        const QString label = QString("style=\"font-weight:bold;\">Fig.&nbsp;%1 </span>").arg(i);
        at = a.html.indexOf(label, at);
        QVERIFY2(at >= 0, qPrintable(label));
        // List rows sit in the figure list at the end, so they are looked for anywhere.
        const QString row = QString("href=\"#Img%1\">%2. T%2</a>").arg(500 - i).arg(i);
        QVERIFY2(a.html.contains(row), qPrintable(row));
    }
}

void TstDocumentGenerate::titleNumbersAgreeWithContents() {
    // A title section with a printed title (no contents row, no number), and
    // a section whose own headings are of its title's level.
    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME) VALUES (7,'T')");
    // The contents has PRINTTITLE 0, so it appears as its table alone. The title section (type 1)
    // prints its text without a title, a number or a contents row.
    Exec("INSERT INTO SECTIONS "
         "(IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,PAGEBREAK,PRINTTITLE,NAME,HEADSTYLE,"
         "HTML) VALUES (1,7,0,1,9,1,0,0,'C','h2',''),(2,7,0,2,1,1,0,1,'Portada','h2','<p>P</p>'),"
         "(3,7,0,3,0,1,0,1,'A','h2','<h2 id=\"toc00001\">Sub</h2><h3 id=\"toc00002\">Hoja</h3>')");
    const ProjectDoc::TAssembly a = ProjectDoc::Assemble(DM->Db(), 7, Json::parseObject(Settings(true, true)),
                                                         Json::parseObject(kSetPro));
    // The h2 heading inside section A, whose title is also h2, takes the next number 2 after the
    // title's 1, and its h3 is 2.1.
    const QString toc = kList + TocRow("tbTocTitle TOCh2", "TIT3", "1.A") +
                        TocRow("tbTocTitle TOCh2", "toc00001", "2 Sub") +
                        TocRow("tbTocTitle TOCh3", "toc00002", "2.1 Hoja") + "</tbody></table>";
    QCOMPARE(a.html, "<html><body>" + toc +
                         "<p>P</p><h2 id=\"TIT3\">1.A</h2><h2 id=\"toc00001\">2 Sub</h2>"
                         "<h3 id=\"toc00002\">2.1 Hoja</h3>");
    QCOMPARE(a.tocIds, QStringList({"TIT3", "toc00001", "toc00002"}));

    // A stored title level that takes no number (the section dialog offers
    // h2 to h5 only) keeps its bare name, in the text and in the contents.
    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME) VALUES (8,'U')");
    Exec("INSERT INTO SECTIONS "
         "(IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,PAGEBREAK,PRINTTITLE,NAME,HEADSTYLE,"
         "HTML) VALUES (4,8,0,1,9,1,0,0,'C','h2',''),(5,8,0,2,0,1,0,1,'Uno','h1','<p>u</p>'),"
         "(6,8,0,3,0,1,0,1,'Dos','h2','<p>d</p>')");
    // Section numbers on, heading numbers off; only the titles are checked.
    const ProjectDoc::TAssembly b = ProjectDoc::Assemble(DM->Db(), 8, Json::parseObject(Settings(true, false)),
                                                         Json::parseObject(kSetPro));
    QVERIFY2(b.html.contains("<h1 id=\"TIT5\">Uno</h1>"), qPrintable(b.html));
    QVERIFY2(b.html.contains("<h2 id=\"TIT6\">1.Dos</h2>"), qPrintable(b.html));
    // The h1 title keeps its level in the row's class, TOCh1.
    QVERIFY2(b.html.contains(TocRow("tbTocTitle TOCh1", "TIT5", "Uno")), qPrintable(b.html));
}

void TstDocumentGenerate::noProject() {
    // Project id 0 gives "<p>&nbsp;</p>" and stores nothing.
    const ProjectDoc::TGenerated g = ProjectDoc::GenerateProject(
        DM->Db(), 0, ProjectsCore::Folder(Opciones.pathPro, 0), JsonValue::object(), JsonValue::object());
    QCOMPARE(g.html, QString("<p>&nbsp;</p>"));
    QVERIFY(!g.stored);
}

void TstDocumentGenerate::projectWithoutPrintedSections() {
    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME,AUTHOR,HEADER,FOOTER,HTML) VALUES "
         "(3,'P','A','<header>[title]</header>',"
         "'<footer>[author] [p]</footer>','old')");
    Exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDTIPO,STATE,NAME,HTML,PRINTTITLE) VALUES "
         "(1,3,0,0,'x','<p>x</p>',1)");
    // No list section: no layout is needed and the document is stored at once.
    Paged::Options broken;
    // A program path that does not exist. Success below shows that the engine was never started.
    broken.program = "/nonexistent/engine";
    const ProjectDoc::TGenerated g =
        ProjectDoc::GenerateProject(DM->Db(), 3, ProjectsCore::Folder(Opciones.pathPro, 3),
                                    Json::parseObject(Settings(true, true)), JsonValue::object(), broken);
    QVERIFY(g.paged.ok());
    QVERIFY(g.stored);
    // The only section has STATE 0, so the body holds just the header and footer. [title] becomes
    // P, [author] becomes A, and [p] becomes the page span.
    const QString expected = "<html><body><header>P</header><footer>A <span class=\"page\"></span></footer>";
    QCOMPARE(g.html, expected);
    // Stored at once without a layout, the project row holds the same text.
    QCOMPARE(Scalar("SELECT HTML FROM PROJECTS WHERE IDPROJECT = 3"), expected);
}

void TstDocumentGenerate::emptyListsNeedNoLayout() {
    // A contents section and a figure list with nothing to list: no page
    // number to look up, so the engine is not run and the document is stored.
    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME,HTML) VALUES (3,'P','old')");
    Exec("INSERT INTO SECTIONS "
         "(IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,NAME,HTML,PRINTTITLE,HEADSTYLE) "
         "VALUES (1,3,0,1,9,1,'Índice','',0,'h2'),(2,3,0,2,6,1,'Figuras','',0,'h2'),"
         "(3,3,0,3,0,1,'Texto','<p>x</p>',0,'h2')");
    Paged::Options broken;
    broken.program = "/nonexistent/engine";
    const ProjectDoc::TGenerated g = ProjectDoc::GenerateProject(
        DM->Db(), 3, ProjectsCore::Folder(Opciones.pathPro, 3), Json::parseObject(Settings(true, true)),
        Json::parseObject(kSetPro), broken);
    QVERIFY(g.paged.ok());
    QVERIFY(g.stored);
    // Both tables are empty: a contents and a figure list with nothing to number.
    const QString expected = "<html><body>" + kList + "</tbody></table>" + kList + "</tbody></table><p>x</p>";
    QCOMPARE(g.html, expected);
    QCOMPARE(Scalar("SELECT HTML FROM PROJECTS WHERE IDPROJECT = 3"), expected);
}

void TstDocumentGenerate::pageNumbersMatchThePdf() {
    MakeProject();
    // Enough text that the sections run over several pages.
    QString filler;
    for (int i = 0; i < 40; ++i)
        filler += "<p>Texto de relleno para que el apartado ocupe más de una página del documento.</p>";
    // Filler added to sections 3 and 4 pushes later titles onto later pages.
    Exec("UPDATE SECTIONS SET HTML = HTML || " + sqlQuote(filler) + " WHERE IDSECTION IN (3,4)");
    const ProjectDoc::TGenerated g =
        ProjectDoc::GenerateProject(DM->Db(), 1, ProjectsCore::Folder(Opciones.pathPro, 1),
                                    Json::parseObject(Settings(true, true)), Json::parseObject(kSetPro));
    QVERIFY2(g.paged.ok(), qPrintable(g.paged.detail));
    QVERIFY(g.stored);
    QCOMPARE(Scalar("SELECT HTML FROM PROJECTS WHERE IDPROJECT = 1"), g.html);

    QByteArray pdf;
    QVERIFY(Paged::RenderPdf(g.html, kCss, pdf).ok());
    // Captures each row's id and the page number written into its cell.
    static const QRegularExpression cell(
        "href=\"#(\\w+)\">[^<]*</a></td><td class=\"tbTocPage TOCPage\">(\\d+)</td>");
    QHash<QString, int> written;
    for (auto it = cell.globalMatch(g.html); it.hasNext();) {
        const auto m = it.next();
        written.insert(m.captured(1), m.captured(2).toInt());
    }
    const QStringList ids{"TIT3", "toc00001", "toc00002", "TIT4", "toc00003", "TIT7", "Img4", "Drw7", "Tbn2"};
    QHash<QString, int> found;
    // FirstPages reads the page of each id from the PDF's named destinations.
    QVERIFY(Paged::FirstPages(pdf, ids, found));
    for (const QString& id : ids) {
        QVERIFY2(written.contains(id), qPrintable(id));
        // Each row's written page must be the page on which a fresh layout of the stored document
        // puts that id.
        QCOMPARE(written.value(id), found.value(id));
    }
    QVERIFY(found.value("TIT4") > found.value("TIT3"));
    QVERIFY(found.value("TIT7") > found.value("TIT4"));
    // The page placeholder is gone once the numbers are filled in.
    QVERIFY(!g.html.contains("[TIT3]"));
}

void TstDocumentGenerate::failedLayoutKeepsStoredDocument() {
    MakeProject();
    Exec("INSERT INTO FIGURES (IDFIGURE,IDPROJECT,IDDRAW) VALUES (99,1,0)"); // unused: would be purged
    Paged::Options broken;
    broken.program = "/nonexistent/engine";
    const ProjectDoc::TGenerated g = ProjectDoc::GenerateProject(
        DM->Db(), 1, ProjectsCore::Folder(Opciones.pathPro, 1), Json::parseObject(Settings(true, true)),
        Json::parseObject(kSetPro), broken);
    // The missing program is reported as EngineMissing.
    QCOMPARE(g.paged.failure, Paged::Failure::EngineMissing);
    QVERIFY(!g.stored);
    // A failed layout neither stores the document nor purges: the old HTML and the unused figure
    // row 99 are both still there.
    QCOMPARE(Scalar("SELECT HTML FROM PROJECTS WHERE IDPROJECT = 1"), QString("old"));
    QCOMPARE(Scalar("SELECT COUNT(*) FROM FIGURES WHERE IDFIGURE = 99"), QString("1"));
    // The failure text for the user names the engine, WeasyPrint, and the path that was tried.
    const QString text = ProjectDoc::PagedFailureText(g.paged, LngTexts());
    QVERIFY(text.contains("WeasyPrint"));
    QVERIFY(text.contains("/nonexistent/engine"));
}

void TstDocumentGenerate::purge() {
    // Section 2 is a data template, and the purge also reads its TEMPLATE text (Img20, Tbd5).
    // Section 3 belongs to project 2.
    Exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDTIPO,STATE,HTML,TEMPLATE) VALUES "
         "(1,1,0,1,'<img id=\"Img1\"><img id=\"Img12\"><table id=\"Tbn3\"></table><img id=\"Uml4\">',''),"
         "(2,1,8,1,'','<img id=\"Img20\"><table id=\"Tbd5\"></table>'),(3,2,0,1,'<img id=\"Img30\">','')");
    // Project 1 figure rows 2 and 21 are named nowhere. Row 31 has IDDRAW 6, which matches the
    // Drw6 in the document passed in; row 32 has IDDRAW 7, which nothing names.
    Exec("INSERT INTO FIGURES (IDFIGURE,IDPROJECT,IDDRAW) VALUES (1,1,0),(2,1,0),(12,1,0),(20,1,0),(21,1,0),"
         "(30,2,0),(31,1,6),(32,1,7),(40,2,0)");
    // Row 3 matches Tbn3 and row 5, with IDSECDATA 2, matches Tbd5. Rows 4, 6 and 7 match nothing.
    Exec("INSERT INTO TABLEDATA (IDTABLEDATA,IDPROJECT,IDSECDATA) VALUES "
         "(3,1,0),(4,1,0),(5,1,2),(6,1,2),(7,1,-1)");
    // Row 4 (TIPO 2) matches Uml4 and row 8 (TIPO 2) nothing. Row 9 has TIPO 1, and it stays.
    Exec("INSERT INTO CODEPRO (IDCODEPRO,IDPROJECT,TIPO) VALUES (4,1,2),(8,1,2),(9,1,1)");
    // The document passed in counts as well (Drw6 only there).
    const int deleted = ProjectDoc::PurgeOrphans(DM->Db(), 1, "<html><body><img id=\"Drw6\"/>");
    auto ids = [](const QString& sql) {
        QStringList out;
        SqlStatement st = DM->Db().prepare(sql);
        while (st.next())
            out << st.text(0);
        return out;
    };
    QCOMPARE(ids("SELECT IDFIGURE FROM FIGURES ORDER BY IDFIGURE"),
             QStringList({"1", "12", "20", "30", "31", "40"})); // 30 and 40: other project's rows stay
    QCOMPARE(ids("SELECT IDTABLEDATA FROM TABLEDATA ORDER BY IDTABLEDATA"), QStringList({"3", "5"}));
    QCOMPARE(ids("SELECT IDCODEPRO FROM CODEPRO ORDER BY IDCODEPRO"), QStringList({"4", "9"}));
    // Figures 2, 21 and 32, tables 4, 6 and 7, and code row 8 are removed.
    QCOMPARE(deleted, 3 + 3 + 1);
    // A project without section rows purges nothing.
    Exec("INSERT INTO FIGURES (IDFIGURE,IDPROJECT,IDDRAW) VALUES (50,5,0)");
    // With no section rows to read, nothing is removed even though figure 50 is named nowhere.
    QCOMPARE(ProjectDoc::PurgeOrphans(DM->Db(), 5, ""), 0);
    QCOMPARE(Scalar("SELECT COUNT(*) FROM FIGURES WHERE IDFIGURE = 50"), QString("1"));
    // The id must match whole and with its case, so Img1 is not found inside Img12, and img12 does
    // not match Img12.
    QVERIFY(ProjectDoc::HtmlHasId("Img12", "<img id=\"Img12\">"));
    QVERIFY(!ProjectDoc::HtmlHasId("Img1", "<img id=\"Img12\">"));
    QVERIFY(!ProjectDoc::HtmlHasId("img12", "<img id=\"Img12\">"));
}

void TstDocumentGenerate::regenerateRebuildsEverySection() {
    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME,HTML) VALUES (4,'R','old')");
    // Section 1 has STATE 0, section 2 is a plan with width 30, and section 3 is built from its
    // DATA by the callback passed below.
    Exec("INSERT INTO SECTIONS "
         "(IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,NAME,HTML,DATA,PRINTTITLE,HEADSTYLE) "
         "VALUES "
         "(1,4,0,1,10,0,'Glosario','viejo','',1,'h2'),(2,4,0,2,5,1,'Plan','viejo','{\"width\":30}',0,'h2'),"
         "(3,4,0,3,7,1,'Biblio','viejo','[1]',0,'h2')");
    Exec("INSERT INTO GLOSSARY (IDGLOSSARY,IDSECTION,WORD,DESCRIP) VALUES (1,1,'SQL','Lenguaje')");
    // The plan's picture is drawn into the folder (it had none).
    QTemporaryDir dir;
    const QString folder = dir.path() + "/p/";
    const ProjectDoc::TGenerated g = ProjectDoc::RegenerateProject(
        DM->Db(), 4, folder, Json::parseObject(Settings(false, false)), JsonValue::object(), LngTexts(),
        [](const QString& data) { return "<ol id=\"lista\" class=\"olBiblio\">" + data + "</ol>"; });
    QVERIFY(g.stored);
    // The plan's picture is written into the folder under its padded section id.
    QVERIFY(QFile::exists(folder + "gantt_00002.svg"));
    // The section that is not printed is rebuilt too.
    QCOMPARE(Scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 1"),
             QString("<p class=\"Glossary\" id=\"GLO1\"><b>SQL. </b>Lenguaje</p>"));
    QCOMPARE(Scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 2"),
             "<img class=\"centImg\" src=\"" + folder + "gantt_00002.svg\" width=\"30%\">");
    QCOMPARE(Scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 3"),
             QString("<ol id=\"lista\" class=\"olBiblio\">[1]</ol>"));
    // The document holds only sections 2 and 3, with no titles (PRINTTITLE 0). Section 1 is
    // rebuilt but not printed, and there is no header.
    QCOMPARE(g.html, "<html><body><img class=\"centImg\" src=\"" + folder + "gantt_00002.svg\" width=\"30%\">"
                     "<ol id=\"lista\" class=\"olBiblio\">[1]</ol>");
    QCOMPARE(Scalar("SELECT HTML FROM PROJECTS WHERE IDPROJECT = 4"), g.html);
}

// A printed plan without its picture (a crash between the plan's commit and
// its picture) gets it drawn from the stored plan when the document is made;
// one that cannot be drawn is said with its section, and the document is
// still made. A plan that is not printed is left as it is.
void TstDocumentGenerate::missingPlanPictureDrawnOrSaid_data() {
    QTest::addColumn<bool>("writable");
    QTest::newRow("drawn") << true;
    QTest::newRow("folder cannot be written") << false;
}

void TstDocumentGenerate::missingPlanPictureDrawnOrSaid() {
    QFETCH(bool, writable);
    QTemporaryDir dir;
    // A folder under a plain file cannot be made.
    QFile blocker(dir.filePath("archivo"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Under "archivo", a plain file, the folder cannot be created, so drawing fails.
    const QString folder = dir.path() + (writable ? "/P0004/" : "/archivo/P0004/");
    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME,HTML) VALUES (4,'R','old')");
    Exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,NAME,HTML,PRINTTITLE,HEADSTYLE) "
         "VALUES (2,4,0,1,5,1,'Plan de obra','<img class=\"centImg\" src=\"" + folder +
         "gantt_00002.svg\" width=\"100%\">',0,'h2'),(3,4,0,2,5,0,'Borrador','',0,'h2')");
    // One activity for each plan; its name should appear in the drawn picture.
    Exec("INSERT INTO GANTTACT (IDSECTION,IDLINKED,IDTASK,POSIT,NAME,DATEINI,DATEFIN,PERSONS,HOURS,COLOR) VALUES "
         "(2,0,0,1,'Cimientos',45355,45380,2,40,255),(3,0,0,1,'Otra',45355,45380,2,40,255)");
    const JsonValue settings = Json::parseObject(Settings(false, false));
    const ProjectDoc::TGenerated g =
        ProjectDoc::GenerateProject(DM->Db(), 4, folder, settings, JsonValue::object());
    QVERIFY(g.stored);
    QVERIFY(g.html.contains("gantt_00002.svg"));
    // The plan that is not printed gets no picture.
    QVERIFY(!QFile::exists(folder + "gantt_00003.svg"));
    if (writable) {
        QVERIFY(g.pictureFailures.isEmpty());
        QFile f(folder + "gantt_00002.svg");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString drawn = QString::fromUtf8(f.readAll());
        QVERIFY(drawn.contains("Cimientos"));
        f.close();
        // No failures gives an empty text, so nothing is shown.
        QCOMPARE(ProjectDoc::PictureFailureText(g.pictureFailures, LngTexts()), QString());
        // The export of the stored document draws it too.
        QVERIFY(QFile::remove(folder + "gantt_00002.svg"));
        // false means the stored document is not out of date, and the picture is still drawn.
        const ProjectDoc::TGenerated e = ProjectDoc::ExportProjectPdf(
            DM->Db(), 4, folder, false, settings, JsonValue::object(), dir.filePath("r.pdf"));
        QVERIFY(e.pictureFailures.isEmpty());
        QVERIFY(QFile::exists(folder + "gantt_00002.svg"));
        return;
    }
    QCOMPARE(g.pictureFailures.size(), 1);
    // The failure starts with the section's name, then the writer's message.
    QVERIFY2(g.pictureFailures[0].startsWith("Plan de obra: No se ha podido escribir el archivo"),
             qPrintable(g.pictureFailures[0]));
    const QString said = ProjectDoc::PictureFailureText(g.pictureFailures, LngTexts());
    // The text shown starts with the language text docPlanNotDrawn and ends with the failures.
    QVERIFY2(said.startsWith(LngText(LngTexts(), "docPlanNotDrawn")) && said.endsWith(g.pictureFailures[0]),
             qPrintable(said));
    QVERIFY(said.startsWith("No se ha podido dibujar el diagrama de Gantt"));
}

void TstDocumentGenerate::regenerateWithBrokenTemplateChangesNothing() {
    // A data-template section whose data cannot be read stops the rebuild with
    // the reader's error; the sections rebuilt before it keep their old text.
    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME,HTML) VALUES (4,'R','old')");
    Exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,NAME,HTML,DATA,TEMPLATE) "
         "VALUES "
         "(1,4,0,1,10,1,'Glosario','viejo','',''),(2,4,0,2,8,1,'Datos','viejo','{\"flds\":','<p>x</p>')");
    Exec("INSERT INTO GLOSSARY (IDGLOSSARY,IDSECTION,WORD,DESCRIP) VALUES (1,1,'SQL','Lenguaje')");
    // Only the base class is named, so the test holds whatever exception type the reader throws.
    QVERIFY_THROWS_EXCEPTION(std::exception,
                             ProjectDoc::RegenerateProject(DM->Db(), 4, "/p/", JsonValue::object(),
                                                           JsonValue::object(), LngTexts()));
    QCOMPARE(Scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 1"), QString("viejo"));
    QCOMPARE(Scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 2"), QString("viejo"));
    QCOMPARE(Scalar("SELECT HTML FROM PROJECTS WHERE IDPROJECT = 4"), QString("old"));
}

void TstDocumentGenerate::projectPdf() {
    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME,HTML,CSS) VALUES (6,'P','<html><body><h2 "
         "id=\"TIT1\">Hola</h2>'," +
         sqlQuote(kCss) + ")");
    // The stored document is laid out with the project's CSS and written to the file. The TIT1
    // anchor should land on page 1.
    QTemporaryDir dir;
    const QString file = dir.filePath("p.pdf");
    QVERIFY(ProjectDoc::WriteProjectPdf(DM->Db(), 6, ProjectsCore::Folder(Opciones.pathPro, 6), file).ok());
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    QHash<QString, int> pages;
    QVERIFY(Paged::FirstPages(pdf, {"TIT1"}, pages));
    QCOMPARE(pages.value("TIT1"), 1);
}

namespace {

// Project 4: a contents long enough to run over two pages (so its own page
// numbers move the sections), lists of figures and tables, and landscape parts.
void MakeLongProject(bool landscape) {
    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME,HEADER,FOOTER,CSS) VALUES (4,'Largo',"
         "'<header><table style=\"width:100%;\"><tr><td>[title]</td></tr></table></header>',"
         "'<footer><table style=\"width:100%;\"><tr><td>[p] / [pt]</td></tr></table></footer>'," +
         sqlQuote(kCss) + ")");
    // Prepared once and reused: reset and clearBindings clear the last run before each new insert.
    SqlStatement st = DM->Db().prepare("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,"
                                       "PAGEBREAK,PRINTTITLE,NAME,HEADSTYLE,HTML) VALUES (?,4,0,?,?,1,?,1,?,?,?)");
    auto add = [&](int id, int type, int pageBreak, const QString& name, const QString& level, const QString& html) {
        // The id is also the POSIT, so sections come out in id order.
        const QVariantList values{id, id, type, pageBreak, name, level, html};
        st.reset();
        st.clearBindings();
        for (int i = 0; i < values.size(); ++i)
            st.bind(i + 1, values[i]);
        st.run();
    };
    // Contents and the two lists come first; the contents runs over two pages and moves the later
    // sections.
    add(1, 9, 1, "Índice", "h2", "");
    add(2, 6, 1, "Figuras", "h2", "");
    add(3, 11, 0, "Tablas", "h2", "");
    // Running counters give unique figure, table and heading numbers across the parts.
    int figure = 1, table = 1, heading = 1;
    for (int i = 0; i < 18; ++i) {
        QString html;
        for (int h = 0; h < 3; ++h) {
            html += "<h3 id=\"toc" + QString("%1").arg(heading, 5, 10, QChar('0')) + "\">Apartado " +
                    QString::number(heading) + "</h3>";
            ++heading;
            // Each heading gets between 3 and 11 paragraphs, from 3 + (i*7+h) mod 9, so part
            // lengths differ.
            for (int p = 0; p < 3 + (i * 7 + h) % 9; ++p)
                html += "<p>Texto del apartado con bastante contenido para llenar la página del documento.</p>";
        }
        // Figures go on even parts and tables on every third part: 9 figures and 6 tables in the
        // 18 parts.
        if (i % 2 == 0) html += Figure("Img", figure++, "Figura de la parte " + QString::number(i));
        if (i % 3 == 0) html += PlainTable(table++, "Tabla de la parte " + QString::number(i));
        // When landscape is set, parts 2, 7, 12 and 17 get a landscape break. Otherwise parts 0,
        // 4, 8, 12 and 16 get a portrait one, so the landscape flag also changes which parts
        // break.
        const int pageBreak = landscape && i % 5 == 2 ? 2 : (i % 4 == 0 ? 1 : 0);
        // Parts 1, 4, 7 and so on are h3 titles; the others are h2.
        add(10 + i, 0, pageBreak, "Parte " + QString::number(i), i % 3 == 1 ? "h3" : "h2", html);
    }
}

// The first page of every id, as the PDF's named destinations give them.
QHash<QString, int> PagesOf(const QByteArray& pdf, const QStringList& ids) {
    QHash<QString, int> pages;
    // The result flag is not read: an id that is not found is missing from the map and reads as 0.
    Paged::FirstPages(pdf, ids, pages);
    return pages;
}

} // namespace

void TstDocumentGenerate::singleLayoutEqualsTwoLayouts_data() {
    QTest::addColumn<int>("project");
    QTest::addColumn<bool>("landscape");
    // Project 1's section 4 has PAGEBREAK 2, so landscape pages are expected there.
    QTest::newRow("contents, lists, landscape part") << 1 << true;
    QTest::newRow("long contents, portrait") << 4 << false;
    QTest::newRow("long contents, landscape parts") << 4 << true;
}

void TstDocumentGenerate::singleLayoutEqualsTwoLayouts() {
    QFETCH(int, project);
    QFETCH(bool, landscape);
    if (project == 1) {
        MakeProject();
        QString filler;
        for (int i = 0; i < 40; ++i)
            filler += "<p>Texto de relleno para que el apartado ocupe más de una página del documento.</p>";
        Exec("UPDATE SECTIONS SET HTML = HTML || " + sqlQuote(filler) + " WHERE IDSECTION IN (3,4)");
    } else {
        MakeLongProject(landscape);
    }
    const ProjectDoc::TAssembly a = ProjectDoc::Assemble(DM->Db(), project, Json::parseObject(Settings(true, true)),
                                                         Json::parseObject(kSetPro));
    // The ids whose pages the document needs: contents entries, figures and tables.
    const QStringList ids = a.pageIds();
    QVERIFY(ids.size() > 5);
    // One layout fills in the page numbers; it is expected to settle in one round.
    const Paged::Numbered one = Paged::NumberPages(a.html, ids, kCss);
    QVERIFY2(one.outcome.ok(), qPrintable(one.outcome.detail));
    QCOMPARE(one.rounds, 1);
    QVERIFY(one.settled);
    // The two-layout path is checked against the single layout.
    const Paged::Numbered two = Paged::FillPageNumbers(a.html, ids, kCss);
    QVERIFY2(two.outcome.ok(), qPrintable(two.outcome.detail));
    QVERIFY(two.settled);
    // The same numbers and the same stored document.
    QCOMPARE(one.pages, two.pages);
    QCOMPARE(one.html, two.html);
    // The PDF of the one layout is the layout of the stored document: the
    // same pages for every id, page by page the same text.
    QCOMPARE(PagesOf(one.pdf, ids), PagesOf(two.pdf, ids));
    std::unique_ptr<Poppler::Document> d1 = Poppler::Document::loadFromData(one.pdf);
    std::unique_ptr<Poppler::Document> d2 = Poppler::Document::loadFromData(two.pdf);
    QVERIFY(d1 && d2);
    QCOMPARE(d1->numPages(), d2->numPages());
    bool anyLandscape = false;
    // Page by page, the text and size must match, and a wider-than-tall page shows a landscape
    // part.
    for (int i = 0; i < d1->numPages(); ++i) {
        QCOMPARE(d1->page(i)->text(QRectF()).simplified(), d2->page(i)->text(QRectF()).simplified());
        QCOMPARE(d1->page(i)->pageSizeF(), d2->page(i)->pageSizeF());
        const QSizeF size = d1->page(i)->pageSizeF();
        anyLandscape = anyLandscape || size.width() > size.height();
    }
    QCOMPARE(anyLandscape, landscape);
    // toc00054 is the last heading, in part 17, and TIT10 is part 0's title, so the later page
    // must be higher.
    if (project == 4) QVERIFY(one.pages.value("toc00054") > one.pages.value("TIT10"));
}

void TstDocumentGenerate::exportGeneratesWithOneLayout() {
    // An out-of-date document is generated and stored by the export, and the
    // PDF written is the layout that numbered its pages, titled with the project's name.
    MakeLongProject(true);
    QTemporaryDir dir;
    const QString file = dir.filePath("largo.pdf");
    // true marks the stored document as out of date, so the export generates and stores it first.
    const ProjectDoc::TGenerated g = ProjectDoc::ExportProjectPdf(
        DM->Db(), 4, ProjectsCore::Folder(Opciones.pathPro, 4), true, Json::parseObject(Settings(true, true)),
        Json::parseObject(kSetPro), file);
    QVERIFY2(g.paged.ok(), qPrintable(g.paged.detail));
    QVERIFY(g.stored);
    QCOMPARE(Scalar("SELECT HTML FROM PROJECTS WHERE IDPROJECT = 4"), g.html);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    // The file written is the very PDF whose layout numbered the pages.
    QCOMPARE(pdf, g.pdf);
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(pdf);
    QVERIFY(doc);
    // The PDF's title is the project's name.
    QCOMPARE(doc->info("Title"), QString("Largo"));
    // Every page cell of the stored document shows the page of its entry in this PDF.
    static const QRegularExpression cell("href=\"#(\\w+)\">([^<]*)</a></td><td class=\"tbTocPage TOCPage\">(\\d+)</td>");
    int checked = 0;
    for (auto it = cell.globalMatch(g.html); it.hasNext();) {
        const auto m = it.next();
        const QHash<QString, int> pages = PagesOf(pdf, {m.captured(1)});
        QCOMPARE(m.captured(3).toInt(), pages.value(m.captured(1)));
        ++checked;
    }
    // The contents and lists have more than 60 rows to check.
    QVERIFY(checked > 60);
    // Laid out again, the stored document gives the same PDF text.
    QByteArray again;
    // A fresh layout of the stored text must give the same pages, which shows the stored numbers
    // do not move the layout.
    QVERIFY(Paged::RenderPdf(g.html, kCss, again).ok());
    std::unique_ptr<Poppler::Document> other = Poppler::Document::loadFromData(again);
    QCOMPARE(other->numPages(), doc->numPages());
    for (int i = 0; i < doc->numPages(); ++i)
        QCOMPARE(other->page(i)->text(QRectF()).simplified(), doc->page(i)->text(QRectF()).simplified());
    // Not out of date: the stored document is laid out as it is.
    Exec("UPDATE PROJECTS SET HTML = '<html><body><p>Guardado</p>' WHERE IDPROJECT = 4");
    // false: the stored text is laid out as it stands and is not regenerated or stored again.
    const ProjectDoc::TGenerated kept = ProjectDoc::ExportProjectPdf(
        DM->Db(), 4, ProjectsCore::Folder(Opciones.pathPro, 4), false,
        Json::parseObject(Settings(true, true)), Json::parseObject(kSetPro), file);
    QVERIFY(kept.paged.ok());
    QVERIFY(!kept.stored);
    QFile f2(file);
    QVERIFY(f2.open(QIODevice::ReadOnly));
    std::unique_ptr<Poppler::Document> plain = Poppler::Document::loadFromData(f2.readAll());
    QVERIFY(plain && plain->page(0)->text(QRectF()).contains("Guardado"));
}

void TstDocumentGenerate::currentProjectCommands() {
    // What the projects page's generate and regenerate commands run in their
    // worker (the page's messages are checked with the main window).
    MakeProject();
    // A glossary section with no rows and STATE 0: regenerating rebuilds it even though it is not
    // printed.
    Exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDTIPO,STATE,NAME,HTML) VALUES (20,1,10,0,'G','viejo')");
    const JsonValue settings = Json::parseObject(Settings(true, true));
    const JsonValue setPro = Json::parseObject(kSetPro);
    Paged::Options broken;
    broken.program = "/nonexistent/engine";
    {
        // A failing layout: nothing is stored, the failure says why, the stored
        // document is what is shown.
        const ProjectDoc::TGenerated g = ProjectDoc::GenerateProject(
            DM->Db(), 1, ProjectsCore::Folder(Opciones.pathPro, 1), settings, setPro, broken);
        QVERIFY(!g.paged.ok());
        QVERIFY(!g.stored);
        QVERIFY2(ProjectDoc::PagedFailureText(g.paged, LngTexts()).contains("WeasyPrint"),
                 qPrintable(ProjectDoc::PagedFailureText(g.paged, LngTexts())));
        QCOMPARE(Scalar("SELECT HTML FROM PROJECTS WHERE IDPROJECT = 1"), QString("old"));
        QCOMPARE(Scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 20"), QString("viejo"));
    }
    {
        // The sections are rebuilt but the page layout fails: the document is
        // not regenerated, and the outcome says so rather than reporting success.
        const ProjectDoc::TGenerated g = ProjectDoc::RegenerateProject(
            DM->Db(), 1, DM->State().pathCurPro, settings, setPro, LngTexts(), {}, broken);
        QVERIFY(!g.paged.ok());
        QVERIFY(!g.stored);
        QVERIFY(ProjectDoc::PagedFailureText(g.paged, LngTexts()).contains("WeasyPrint"));
        QCOMPARE(Scalar("SELECT HTML FROM PROJECTS WHERE IDPROJECT = 1"), QString("old"));
    }
    {
        // Resets section 20 so that the empty result below can only come from this regeneration.
        Exec("UPDATE SECTIONS SET HTML = 'viejo' WHERE IDSECTION = 20");
        const ProjectDoc::TGenerated g =
            ProjectDoc::RegenerateProject(DM->Db(), 1, DM->State().pathCurPro, settings, setPro, LngTexts());
        QVERIFY(g.paged.ok());
        QVERIFY(g.stored);
        // A glossary with no rows rebuilds to an empty string.
        QCOMPARE(Scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 20"), QString());
        QVERIFY(Scalar("SELECT HTML FROM PROJECTS WHERE IDPROJECT = 1")
                    .startsWith("<html><body><h1>Manual</h1>"));
    }
}

// A regeneration runs off the window's thread with the requirement formats and
// the language texts copied when it starts: what the window holds by the time
// the sections are built does not change them.
void TstDocumentGenerate::regenerateBuildsWithTheValuesItIsHanded() {
    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME,HTML) VALUES (4,'R','old')");
    Exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,NAME,HTML) VALUES "
         "(1,4,0,1,2,1,'Funcionales','viejo'),(2,4,0,2,3,1,'No funcionales','viejo'),"
         "(3,4,0,3,4,1,'Casos','viejo')");
    // Section 1 holds a functional row with POSIT 7 and section 2 a non-functional row with POSIT
    // 3.
    Exec("INSERT INTO FUNCREQ (IDFUNCREQ,IDSECTION,STYPE,POSIT,TITLE,DESCRIP) VALUES "
         "(1,1,1,7,'Alta',''),(2,2,2,3,'Rapidez','')");
    Exec("INSERT INTO USECASE (IDUSECASE,IDSECTION,POSIT,CODE,NAME,DESCRIP) VALUES (1,3,1,'CU','Alta','Da de "
         "alta')");
    JsonValue handed = JsonValue::object();
    // The values handed to the regeneration: F-{000} with POSIT 7 should give F-007, and N/{0}
    // with POSIT 3 should give N/3.
    Json::set(handed, "formatReqF", "F-{000}");
    Json::set(handed, "formatNumReqF", "000");
    Json::set(handed, "formatReqNF", "N/{0}");
    Json::set(handed, "formatNumReqNF", "0");
    // Captions handed in place of the window's language texts.
    TLngDictionary texts;
    texts.insert("uscUseCase", {"Escenario", "Escenario"});
    texts.insert("uscDescrip", {"Resumen", "Resumen"});
    // What the window holds meanwhile.
    const JsonValue before = Opciones.setPro;
    Json::set(Opciones.setPro, "formatReqF", "OTRO{00}");
    Json::set(Opciones.setPro, "formatNumReqF", "00");
    Json::set(Opciones.setPro, "formatReqNF", "OTRO{00}");
    Json::set(Opciones.setPro, "formatNumReqNF", "00");
    // Confirms that the window's own caption differs, so a match below can only come from the
    // handed texts.
    QVERIFY(LngTexts().value("uscUseCase").aCaption != "Escenario");
    const ProjectDoc::TGenerated g =
        ProjectDoc::RegenerateProject(DM->Db(), 4, "/p/", JsonValue::object(), handed, texts);
    // Restored before the checks, so a failing comparison does not leave the changed settings
    // behind for later tests.
    Opciones.setPro = before;
    QVERIFY(g.stored);
    // The OTRO formats set meanwhile do not appear: the handed format gives F-007.
    QCOMPARE(Scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 1"),
             QString("<p class=\"HeadFR\" id=\"FUN1\">F-007. Alta</p><p class=\"TextFR\"></p>"));
    QCOMPARE(Scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 2"),
             QString("<p class=\"HeadFR\" id=\"NFU2\">N/3. Rapidez</p><p class=\"TextFR\"></p>"));
    // The use-case table uses the handed captions Escenario and Resumen.
    const QString useCase = Scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 3");
    QVERIFY2(useCase.contains("<table class=\"tbUseCase\"><tr><th class=\"TitleUseCase\">Escenario</th>"
                              "<td class=\"TextUseCase\">Alta</td>"),
             qPrintable(useCase));
    QVERIFY2(
        useCase.contains("<th class=\"TitleUseCase\">Resumen</th><td class=\"TextUseCase\">Da de alta</td>"),
        qPrintable(useCase));
}

QTEST_GUILESS_MAIN(TstDocumentGenerate)
#include "tst_document_generate.moc"
