// The Markdown export: HTML fragments turned into Markdown, file names from
// titles, pictures copied once under free names, and a whole project written
// as a folder that a Markdown reader renders without losing headings, tables
// or pictures.
#include "foundation/Utils.h"
#include "main/document/Export.Markdown.Html.h"
#include "main/document/Export.Markdown.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs a statement on the database of the data module that init() starts; the tests use it for the
// PROJECTS rows, which Section does not write, and nothing it returns is looked at.
void Exec(const QString& sql) {
    DM->Db().exec(sql);
}

// Inserts one SECTIONS row under parent 0 with page break 0, print title 1 and head style 'h2';
// the tests pass type 9, 6 or 11, or state 0, for sections the export is expected to leave out,
// and type 0 with state 1 for sections it writes.
void Section(int id, int posit, int type, int state, const QString& name, const QString& html, int project = 1) {
    SqlStatement st = DM->Db().prepare(
        "INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,PAGEBREAK,PRINTTITLE,NAME,"
        "HEADSTYLE,HTML) VALUES (?,?,0,?,?,?,0,1,?,'h2',?)");
    // The values follow the placeholders after the fixed ones in order: id, project, position,
    // type, state, name and HTML; bind counts from 1, hence i + 1.
    const QVariantList values{id, project, posit, type, state, name, html};
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values[i]);
    st.run();
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so a missing file compares equal to an
    // empty one.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void WriteImage(const QString& path, Qt::GlobalColor color) {
    // Parent folders are made first since QImage::save does not create them; one colour per call
    // means that copies of different sources hold different bytes.
    QDir().mkpath(QFileInfo(path).path());
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(color);
    // A failed QVERIFY returns only from this helper; the failure is still recorded for the
    // running test.
    QVERIFY(img.save(path, "PNG"));
}

// Files below a folder, relative names sorted.
QStringList FilesBelow(const QString& folder) {
    QStringList out;
    // Files only, through every subfolder, so a folder such as images/, or one standing where a
    // file would go, is never listed.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    // The iterator's order depends on the file system; sorting makes the lists comparable with
    // QCOMPARE.
    out.sort();
    return out;
}

} // namespace

// Each private slot is a Qt Test function; init() and cleanup() run around every one of them, so
// each test starts a new TestEnv and can insert the same project and section ids again.
class TstExportMarkdown : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void convierte_data();
    void convierte();
    void slug_data();
    void slug();
    void fileNames();
    void picturesCopiedOnceUnderFreeNames();
    void missingPictureIsAWarning();
    void projectFolderMatchesExpectedFiles();
    void exportedFolderRendersWithoutLoss();
    void nothingToExport();
    void repeatedFiguresNumberedApart();
    void unwritableFolderIsAnError();

private:
    void MakeProject(const QString& projectFolder);
    // Owns the environment of the running test; cleanup() resets it before the next init() makes
    // another.
    std::unique_ptr<TestEnv> env;
};

void TstExportMarkdown::init() {
    env = std::make_unique<TestEnv>();
    // The tests reach the database through DM, so a data module that does not start fails the test
    // at once.
    QVERIFY(env->startDataModule());
}

void TstExportMarkdown::cleanup() {
    env.reset();
}

// Each row pairs an HTML fragment with the Markdown expected for it: lines end in CR LF, blocks
// are kept apart by one blank line and the text ends with a single line end.
void TstExportMarkdown::convierte_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("md");
    // A figure in the shape the document stores: the picture, then a caption holding a "Fig [n]."
    // label to be numbered and the title.
    const QString figure =
        "<div class=\"divImg\"><img alt=\"Vista\" class=\"respImg\" id=\"Img4\" src=\"/p/I00004.png\"/>"
        "<div class=\"footImg\"><span id=\"FgImg4\" style=\"font-weight:bold;\">Fig [n].</span>"
        "<span id=\"TiImg4\">Vista</span></div></div>";
    // Each character with a meaning in Markdown (underscore, star, brackets, angle brackets,
    // backslash, back quote) gets a backslash; entities are decoded first, so &lt; comes out as
    // \<.
    QTest::newRow("escaping") << "<p>a_b *c* [x] &lt;y&gt; \\ `z`</p>"
                              << "a\\_b \\*c\\* \\[x\\] \\<y\\> \\\\ \\`z\\`\r\n";
    QTest::newRow("emphasis") << "<p><b>bold</b> and <i>it</i>, <strong>s</strong><em>e</em> <s>x</s><del>d</del></p>"
                              << "**bold** and *it*, **s***e* ~~x~~~~d~~\r\n";
    // Emphasis whose text is empty or only blanks, a non-breaking one included, is dropped whole
    // rather than written as empty markers.
    QTest::newRow("empty emphasis dropped") << "<p><b> </b>y<i></i><strike>&nbsp;</strike></p>" << "y\r\n";
    QTest::newRow("blocks separated by one blank line")
        << "<h1>T</h1><p>a</p><hr><p>b</p>" << "# T\r\n\r\na\r\n\r\n---\r\n\r\nb\r\n";
    // Heading text is trimmed and keeps its inline markup, h6 gives six hashes, and a heading with
    // nothing in it writes nothing.
    QTest::newRow("heading levels and inline markup")
        << "<h2>Title <b>x</b></h2><h6> six </h6><h3> </h3>" << "## Title **x**\r\n\r\n###### six\r\n";
    // Runs of blanks, tabs, line ends and non-breaking spaces become one blank and the edges are
    // trimmed, so the second paragraph, only a non-breaking space, leaves no line at all.
    QTest::newRow("whitespace collapsed") << "<p>\n a&nbsp;&nbsp;\tb\r\n</p><p>&nbsp;</p>" << "a b\r\n";
    // A nested list is indented to its item's text (three blanks under "1. "),
    // else Markdown readers take it for a list of its own.
    QTest::newRow("nested lists")
        << "<ol><li>One<ul><li>Sub</li></ul></li><li>Two</li></ol>" << "1. One\r\n\r\n   - Sub\r\n\r\n2. Two\r\n";
    // Indentation adds up by level: two blanks under "- ", then five under "  1. " (two plus
    // three); an empty item still writes its marker and a blank after it.
    QTest::newRow("deeper lists") << "<ul><li>a<ol><li>b<ul><li>c</li></ul></li></ol></li><li></li></ul>"
                                  << "- a\r\n\r\n  1. b\r\n\r\n     - c\r\n\r\n- \r\n";
    // The separator row has one "---" per header cell, and a row with fewer cells is filled with
    // empty ones to the header's width.
    QTest::newRow("pipe table with a short row")
        << "<table><tr><th>A</th><th>B</th></tr><tr><td>1</td></tr></table>"
        << "| A | B |\r\n| --- | --- |\r\n| 1 |  |\r\n";
    // Cells of a thead row serve as the header; a bar in a cell is escaped and a line break inside
    // a cell is written as blanks, since a pipe-table row holds a single line.
    QTest::newRow("table sections and cell escaping")
        << "<p>x</p><table><thead><tr><td>a|b</td><td>&lt;x&gt;</td></tr></thead><tbody><tr><td>l1<br>l2</td>"
           "<td><b>y</b></td></tr></tbody></table>"
        << "x\r\n\r\n| a\\|b | \\<x\\> |\r\n| --- | --- |\r\n| l1   l2 | **y** |\r\n";
    // A table inside a cell keeps its rows: the outer table is written as HTML.
    QTest::newRow("nested table kept in its cell")
        << "<table><tr><td>a<table><tr><td>x</td><td>y</td></tr></table></td></tr></table>"
        << "<table>\r\n<tr>\r\n<td>\r\n\r\na\r\n\r\n| x | y |\r\n| --- | --- |\r\n\r\n</td>\r\n</tr>\r\n</table>\r\n";
    // A table whose rows hold no cells writes nothing, not even an empty header.
    QTest::newRow("table without cells") << "<table><tr></tr></table><p>t</p>" << "t\r\n";
    // The fence's language is the class after "language-", matched without regard to case and
    // written in lower case; the code is copied without escaping and only its line ends turn into
    // CR LF.
    QTest::newRow("fenced code with language")
        << "<pre><code class=\"hl Language-Pascal x\">begin\n  a := 1; // *no* _escape_\nend;\n</code></pre>"
        << "```pascal\r\nbegin\r\n  a := 1; // *no* _escape_\r\nend;\r\n```\r\n";
    // A pre without a code element gets a bare fence, and the blank line inside it is kept.
    QTest::newRow("fenced code without language") << "<p>x</p><pre>l1\r\n\r\nl3</pre>"
                                                  << "x\r\n\r\n```\r\nl1\r\n\r\nl3\r\n```\r\n";
    // Inline code collapses its blanks but is not escaped, a link without text shows its address
    // as text, an anchor with only a name leaves its plain text, and empty code is dropped.
    QTest::newRow("inline code and links")
        << "<p>Use <code>a  *b*</code> and <a href=\"#TIT5\">see <i>it</i></a> <a href=\"http://x.org/a_b\"></a>"
           " <a name=\"k\">plain</a><code></code></p>"
        << "Use `a *b*` and [see *it*](#TIT5) [http://x.org/a_b](http://x.org/a_b) plain\r\n";
    // Two trailing blanks before the line end make the hard line break of Markdown.
    QTest::newRow("line break") << "<p>a<br>b</p>" << "a  \r\nb\r\n";
    // Each block inside the quote gets its own "> " prefix.
    QTest::newRow("block quote") << "<blockquote><p>One</p><ul><li>i</li></ul></blockquote>"
                                 << "> One\r\n\r\n> - i\r\n";
    QTest::newRow("comments, scripts and styles skipped")
        << "<!-- c --><script>x()</script><style>p{}</style><p>t</p>" << "t\r\n";
    // A container holding only inline content becomes one paragraph, and a loose span after it
    // forms a paragraph of its own.
    QTest::newRow("inline container is a paragraph") << "<div>a <span>b</span> c</div><span>d</span>"
                                                     << "a b c\r\n\r\nd\r\n";
    // A container that holds blocks is walked instead, and text standing between its blocks
    // becomes a paragraph.
    QTest::newRow("container with blocks is walked") << "<div><div>x</div>y<section><p>z</p></section></div>"
                                                     << "x\r\n\r\ny\r\n\r\nz\r\n";
    // Centring has no Markdown form, so the content is written as a plain paragraph with its
    // inline markup.
    QTest::newRow("centred text") << "<center>c <b>d</b></center>" << "c **d**\r\n";
    // Without a number for it the label is left out: never "[n]".
    QTest::newRow("captioned figure") << figure << "![Vista](images/I00004.png)\r\n\r\nVista\r\n";
    // Web, protocol-relative and data addresses are written as they are, only trimmed, with the
    // alt text's blanks collapsed; a picture with an empty src leaves nothing.
    QTest::newRow("remote and inline pictures")
        << "<p><img src=\" https://e.org/a.png \" alt=\"A  b\"> <img src=\"//cdn/x.gif\"><img src=\"data:image/png;base64,AA\" alt=\"d\"><img src=\"\"></p>"
        << "![A b](https://e.org/a.png) ![](//cdn/x.gif)![d](data:image/png;base64,AA)\r\n";
    // A file address and a Windows path keep only the file name under the prefix; with no
    // destination folder given in convierte, nothing is copied and no warning is raised for these
    // files.
    QTest::newRow("local picture paths") << "<img src=\"file:///srv/p/a.png\"><img src=\"C:\\Datos\\b.png\">"
                                         << "![](images/a.png)\r\n\r\n![](images/b.png)\r\n";
    QTest::newRow("empty") << "" << "";
}

void TstExportMarkdown::convierte() {
    QFETCH(QString, html);
    QFETCH(QString, md);
    QHash<QString, QString> copied;
    QStringList warnings;
    // The base folder is /p/ and the destination folder is empty, so pictures are renamed under
    // images/ but not copied; copied and warnings are the converter's outputs besides the text.
    THtmlAMarkdown conv(QStringLiteral("/p/"), QString(), QStringLiteral("images/"), copied, warnings);
    QCOMPARE(conv.Convierte(html), md);
    // The converter starts afresh on every call.
    QCOMPARE(conv.Convierte(html), md);
    QVERIFY(warnings.isEmpty());
    QVERIFY(copied.isEmpty());
}

// The slug is lower-case ASCII: accents are stripped, every other character separates words, runs
// of separators become one hyphen with none at either end, and "seccion" is used when nothing
// remains.
void TstExportMarkdown::slug_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("slug");
    QTest::newRow("accents and signs") << "Visión general: módulos" << "vision-general-modulos";
    QTest::newRow("question") << "¿Qué?" << "que";
    QTest::newRow("upper case accents") << "ÁRBOL Ñandú Ça" << "arbol-nandu-ca";
    QTest::newRow("digits kept") << "Anexo 2.1 (b)" << "anexo-2-1-b";
    // Letters with no plain ASCII base, such as ß and Ø, are treated as separators rather than
    // spelt out.
    QTest::newRow("other letters are separators") << "Straße Øre" << "stra-e-re";
    QTest::newRow("nothing left") << "¿¡ --- !?" << "seccion";
    QTest::newRow("empty") << "" << "seccion";
    QTest::newRow("symbols between words") << "C++ & C#" << "c-c";
}

void TstExportMarkdown::slug() {
    QFETCH(QString, title);
    QFETCH(QString, slug);
    QCOMPARE(TExportMarkdown::Slug(title), slug);
}

void TstExportMarkdown::fileNames() {
    // The number is padded to two digits, wider numbers are written whole, and the slug of the
    // title follows after a hyphen.
    QCOMPARE(TExportMarkdown::FileName(1, "Introducción"), QStringLiteral("01-introduccion.md"));
    QCOMPARE(TExportMarkdown::FileName(123, "Anexo"), QStringLiteral("123-anexo.md"));
}

void TstExportMarkdown::picturesCopiedOnceUnderFreeNames() {
    // Pictures of the project folder and of two other folders the export may read.
    QTemporaryDir dir;
    // base ends in a slash; dest is the picture folder the copies go to.
    const QString base = dir.filePath("pro/"), dest = dir.filePath("out/images");
    QDir().mkpath(dest);
    WriteImage(base + "logo.png", Qt::red);
    WriteImage(dir.filePath("other/LOGO.png"), Qt::blue);
    WriteImage(dir.filePath("third/logo.png"), Qt::green);
    QHash<QString, QString> copied;
    QStringList warnings;
    THtmlAMarkdown conv(base, dest, QStringLiteral("images/"), copied, warnings);
    // Folders besides the base whose pictures may be copied; one is given with a trailing slash
    // and one without, and both are accepted.
    conv.SetCarpetasPermitidas({dir.filePath("other"), dir.filePath("third/")});
    // Four references: a name relative to the base, an absolute path into other, an absolute path
    // to the same file as the first, and a file address into third.
    const QString md = conv.Convierte("<p><img src=\"logo.png\" alt=\"a\"></p><p><img src=\"" +
                                      dir.filePath("other/LOGO.png") + "\"></p><p><img src=\"" + base +
                                      "logo.png\"></p><p><img src=\"file://" + dir.filePath("third/logo.png") +
                                      "\"></p>");
    // A file met again keeps the name it got; names are compared without regard to case, so
    // LOGO.png cannot take logo.png and becomes LOGO_2.png, and third/logo.png passes over
    // logo_2.png, held that way by LOGO_2.png, to become logo_3.png.
    QCOMPARE(md, QStringLiteral("![a](images/logo.png)\r\n\r\n![](images/LOGO_2.png)\r\n\r\n"
                                "![](images/logo.png)\r\n\r\n![](images/logo_3.png)\r\n"));
    // The names stay taken across sections of one export.
    QCOMPARE(conv.Convierte("<img src=\"../other/LOGO.png\">"), QStringLiteral("![](images/LOGO_2.png)\r\n"));
    QVERIFY(warnings.isEmpty());
    // The relative path of the last call leads through the base's parent to other/LOGO.png again,
    // so the name recorded in copied is reused: three files stand for five references.
    QCOMPARE(FilesBelow(dest), (QStringList{"LOGO_2.png", "logo.png", "logo_3.png"}));
    QCOMPARE(ReadAll(dest + "/logo.png"), ReadAll(base + "logo.png"));
    QCOMPARE(ReadAll(dest + "/LOGO_2.png"), ReadAll(dir.filePath("other/LOGO.png")));
    QCOMPARE(ReadAll(dest + "/logo_3.png"), ReadAll(dir.filePath("third/logo.png")));
}

void TstExportMarkdown::missingPictureIsAWarning() {
    QTemporaryDir dir;
    const QString dest = dir.filePath("images");
    QDir().mkpath(dest);
    // A folder where the copy would go makes the copy fail.
    WriteImage(dir.filePath("pro/busy.png"), Qt::red);
    // A folder named busy.png inside the destination.
    QDir().mkpath(dest + "/busy.png");
    QHash<QString, QString> copied;
    QStringList warnings;
    THtmlAMarkdown conv(dir.filePath("pro/"), dest, QStringLiteral("images/"), copied, warnings);
    // A picture that is missing or cannot be copied keeps its src as written, without the images/
    // prefix.
    QCOMPARE(conv.Convierte("<p>x <img src=\"nada.png\" alt=\"n\"> <img src=\"busy.png\"></p>"),
             QStringLiteral("x ![n](nada.png) ![](busy.png)\r\n"));
    // One warning per picture, in document order; the copy failure ends with a reason given by the
    // system, so only its start is compared.
    QCOMPARE(warnings.size(), 2);
    QCOMPARE(warnings.at(0), "No se encuentra la imagen: " + dir.filePath("pro/nada.png"));
    QVERIFY2(warnings.at(1).startsWith("No se ha podido copiar " + dir.filePath("pro/busy.png") + ": "),
             qPrintable(warnings.at(1)));
    // Neither picture is recorded as copied.
    QVERIFY(copied.isEmpty());
}

// Project 1: a contents section (skipped), a section with headings, a list, a
// table and a captioned figure, a section with code and a quote, an empty
// titled section, an untitled empty section (skipped), an untitled one with
// text, a section that is not printed and the two lists (skipped).
void TstExportMarkdown::MakeProject(const QString& projectFolder) {
    // The project's comment has blanks around it and a CR LF inside; the name is what the rendered
    // index shows as its top heading.
    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME,COMENT) VALUES (1,'Gestión de almacén','  Manual del sistema.\r\n"
         "Versión 2  ')");
    Section(1, 1, 9, 1, "Índice", "");
    // Section 2 holds the picture by its absolute path in the project folder; section 3 refers to
    // the same file by a relative name, so both come out as images/I00004.png from one copy.
    Section(2, 2, 0, 1, "Visión general: módulos",
            "<h2 id=\"toc00001\">Objetivo</h2><p>El <b>almacén</b> guarda <i>piezas</i>; ver "
            "<a href=\"#TIT3\">diseño</a>.</p><ul><li>Entradas<ul><li>Compras</li></ul></li><li>Salidas</li></ul>"
            "<table id=\"Tbn2\"><tr><th>Código</th><th>Nombre</th></tr><tr><td>A_1</td><td>Tornillo</td></tr>"
            "<tr><td>B|2</td></tr></table>"
            "<div class=\"divImg\"><img alt=\"Vista\" class=\"respImg\" id=\"Img4\" src=\"" +
                projectFolder +
                "I00004.png\"/><div class=\"footImg\"><span id=\"FgImg4\">Fig [n].</span><span "
                "id=\"TiImg4\">Vista</span></div></div>");
    Section(3, 3, 0, 1, "Diseño",
            "<pre><code class=\"language-sql\">SELECT *\nFROM PIEZAS;</code></pre><blockquote><p>Nota "
            "final</p></blockquote><p><img src=\"I00004.png\" alt=\"Otra vez\"></p>");
    // A titled section whose only text is a non-breaking space; the export warns about it.
    Section(4, 4, 0, 1, "Alcance", "<p>&nbsp;</p>");
    // Title and text only blanks: the export writes no file for it and warns about nothing.
    Section(5, 5, 0, 1, "  ", "<p> </p>");
    Section(6, 6, 0, 1, "", "<p>Texto sin título</p>");
    Section(7, 7, 0, 0, "Borrador", "<p>No sale</p>");
    Section(8, 8, 6, 1, "Figuras", "");
    Section(9, 9, 11, 1, "Tablas", "");
    // In project 2, so nothing of it may reach project 1's folder.
    Section(10, 10, 0, 1, "Otro proyecto", "<p>x</p>", 2);
}

void TstExportMarkdown::projectFolderMatchesExpectedFiles() {
    QTemporaryDir dir;
    // pro ends in a slash since picture paths are made by appending names to it.
    const QString pro = dir.filePath("P0001/"), out = dir.filePath("md");
    WriteImage(pro + "I00004.png", Qt::darkCyan);
    MakeProject(pro);
    // A file of an earlier export under another name stays.
    QDir().mkpath(out);
    QFile old(out + "/99-viejo.md");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    QStringList warnings;
    // The export reports success; "Alcance" is warned about, while the untitled all-blank section
    // and the sections left out raise nothing.
    QVERIFY(TExportMarkdown::Proyecto(DM->Db(), 1, out, warnings, pro));
    QCOMPARE(warnings, QStringList{"La seccion \"Alcance\" no tiene contenido."});

    // MURELO_FIXTURES is a path the build defines; the folder holds the expected Markdown files.
    const QString expected = QStringLiteral(MURELO_FIXTURES "/main/markdown");
    QStringList want = FilesBelow(expected);
    // Besides the fixtures, the folder holds the unrelated older file and the single copied
    // picture.
    want << "99-viejo.md" << "images/I00004.png";
    want.sort();
    QCOMPARE(FilesBelow(out), want);
    // Each expected file is compared byte for byte.
    for (const QString& name : FilesBelow(expected)) {
        // The fixtures are kept with plain line ends; the export writes a BOM and CR LF.
        QByteArray bytes = ReadAll(expected + "/" + name);
        bytes.replace("\n", "\r\n");
        QCOMPARE(ReadAll(out + "/" + name), QByteArray("\xEF\xBB\xBF") + bytes);
    }
    // The copy holds the same bytes as the source picture.
    QCOMPARE(ReadAll(out + "/images/I00004.png"), ReadAll(pro + "I00004.png"));
}

void TstExportMarkdown::exportedFolderRendersWithoutLoss() {
    QTemporaryDir dir;
    const QString pro = dir.filePath("P0001/"), out = dir.filePath("md");
    WriteImage(pro + "I00004.png", Qt::darkCyan);
    MakeProject(pro);
    QStringList warnings;
    QVERIFY(TExportMarkdown::Proyecto(DM->Db(), 1, out, warnings, pro));
    // The export runs before the check for pandoc, so it is still tested where pandoc is absent.
    const QString pandoc = QStandardPaths::findExecutable("pandoc");
    if (pandoc.isEmpty()) QSKIP("pandoc is not installed");
    // Runs pandoc on one exported file from inside the folder, reading GitHub-flavoured Markdown,
    // so relative picture paths resolve; an empty string on failure or after a minute makes the
    // checks below fail with it printed.
    auto render = [&](const QString& file) {
        QProcess p;
        p.setWorkingDirectory(out);
        p.start(pandoc, {"-f", "gfm", "-t", "html", "--wrap=none", "--no-highlight", file});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) return QString();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    // The heading's id depends on how pandoc builds ids, so any h1 ending in the project's name is
    // accepted.
    const QString index = render("index.md");
    QVERIFY2(index.contains("<h1 id=\"gestión-de-almacén\">Gestión de almacén</h1>") ||
                 index.contains(">Gestión de almacén</h1>"),
             qPrintable(index));
    // Sections 2, 3, 4 and 6 become 01 to 04: the contents, the lists, the blank section and the
    // unprinted one take no number, and the untitled section is named from its number.
    for (const char* f : {"01-vision-general-modulos.md", "02-diseno.md", "03-alcance.md", "04-seccion-4.md"})
        QVERIFY2(index.contains("href=\"" + QString(f) + "\""), qPrintable(index));

    const QString one = render("01-vision-general-modulos.md");
    QVERIFY2(one.contains(">Visión general: módulos</h1>"), qPrintable(one));
    QVERIFY(one.contains(">Objetivo</h2>"));
    QVERIFY(one.contains("<strong>almacén</strong>"));
    // The link to another section's anchor is kept as written.
    QVERIFY(one.contains("<a href=\"#TIT3\">diseño</a>"));
    // The table keeps its header, its cells and the escaped bar.
    QVERIFY2(one.contains("<th>Código</th>") && one.contains("<td>A_1</td>") && one.contains("<td>B|2</td>"),
             qPrintable(one));
    QVERIFY(one.contains("<img src=\"images/I00004.png\" alt=\"Vista\""));
    // In a whole export the "[n]" label is numbered: the caption reads "Fig.", a non-breaking
    // space and 1 before the title.
    QVERIFY2(one.contains(QString::fromUtf8("Fig.\u00A01 Vista")) && !one.contains("[n]"), qPrintable(one));
    QVERIFY(QFileInfo::exists(out + "/images/I00004.png"));

    const QString two = render("02-diseno.md");
    // The fence's language sql shows up as a class on pandoc's code block.
    QVERIFY2(two.contains("<code>SELECT *\nFROM PIEZAS;</code>") && two.contains("class=\"sql\""),
             qPrintable(two));
    QVERIFY(two.contains("<blockquote>"));
    QVERIFY(two.contains("<img src=\"images/I00004.png\" alt=\"Otra vez\""));
}

void TstExportMarkdown::nothingToExport() {
    QTemporaryDir dir;
    // A project with an empty name.
    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME) VALUES (1,'')");
    // Each section is a contents or list type, blank, or not printed, so there is nothing to
    // write.
    Section(1, 1, 9, 1, "Índice", "");
    Section(2, 2, 6, 1, "Figuras", "<p>x</p>");
    Section(3, 3, 11, 1, "Tablas", "");
    Section(4, 4, 0, 1, "", "<p>&nbsp;</p>");
    Section(5, 5, 0, 0, "Oculta", "<p>x</p>");
    QStringList warnings;
    // With nothing to write the export returns false without an index and without a warning, even
    // for the blank section.
    QVERIFY(!TExportMarkdown::Proyecto(DM->Db(), 1, dir.filePath("md"), warnings, dir.path()));
    QVERIFY(!QFileInfo::exists(dir.filePath("md/index.md")));
    QVERIFY(warnings.isEmpty());
    // Id 0 and a blank output folder are refused too.
    QVERIFY(!TExportMarkdown::Proyecto(DM->Db(), 0, dir.filePath("md"), warnings, dir.path()));
    QVERIFY(!TExportMarkdown::Proyecto(DM->Db(), 1, "  ", warnings, dir.path()));
    // A project without a name is named by its id.
    Section(6, 6, 0, 1, "Uno", "<p>x</p>");
    QVERIFY(TExportMarkdown::Proyecto(DM->Db(), 1, dir.filePath("md"), warnings, dir.path()));
    // The index starts with a BOM, then the project's heading and one link per exported section,
    // with no blank line between them.
    QCOMPARE(ReadAll(dir.filePath("md/index.md")),
             QByteArray("\xEF\xBB\xBF# Proyecto 1\r\n- [Uno](01-uno.md)\r\n"));
}

void TstExportMarkdown::repeatedFiguresNumberedApart() {
    // A figure pasted with its original's ids, in its section and the next:
    // every copy shows a number of its own, as in the document.
    QTemporaryDir dir;
    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME) VALUES (1,'P')");
    const QString figure = "<div class=\"divImg\"><img alt=\"Flujo\" class=\"respImg\" id=\"Uml2\" src=\"U00002.svg\"/>"
                           "<div class=\"footImg\"><span id=\"FgUml2\" style=\"font-weight:bold;\">Fig [n].</span>"
                           "<span id=\"TiUml2\">Flujo</span></div></div>";
    // Section one holds the figure twice with the same ids and section two once more.
    Section(1, 1, 0, 1, "Uno", figure + "<p>x</p>" + figure);
    Section(2, 2, 0, 1, "Dos", figure);
    QStringList warnings;
    QVERIFY(TExportMarkdown::Proyecto(DM->Db(), 1, dir.filePath("md"), warnings, dir.path()));
    const QString one = QString::fromUtf8(ReadAll(dir.filePath("md/01-uno.md")));
    const QString two = QString::fromUtf8(ReadAll(dir.filePath("md/02-dos.md")));
    // Numbering runs on across section files: 1 and 2 in the first, 3 in the second.
    QVERIFY2(one.contains(QString::fromUtf8("Fig.\u00A01 Flujo")) && one.contains(QString::fromUtf8("Fig.\u00A02 Flujo")),
             qPrintable(one));
    QVERIFY2(two.contains(QString::fromUtf8("Fig.\u00A03 Flujo")), qPrintable(two));
    // No copy keeps the unnumbered label.
    QVERIFY(!one.contains("[n]") && !two.contains("[n]"));
}

void TstExportMarkdown::unwritableFolderIsAnError() {
    QTemporaryDir dir;
    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME) VALUES (1,'P')");
    Section(1, 1, 0, 1, "Uno", "<p>x</p>");
    Section(2, 2, 0, 1, "Dos", "<p>y</p>");
    // The folder's name is taken by a file.
    QFile blocker(dir.filePath("md"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QStringList warnings;
    // A folder that cannot be made throws FileError instead of returning false.
    QVERIFY_THROWS_EXCEPTION(FileError, TExportMarkdown::Proyecto(DM->Db(), 1, dir.filePath("md"), warnings, dir.path()));
    // A section file's name taken by a folder: the files before it stay, nothing half-written is left.
    QDir().mkpath(dir.filePath("out/02-dos.md"));
    QVERIFY_THROWS_EXCEPTION(FileError, TExportMarkdown::Proyecto(DM->Db(), 1, dir.filePath("out"), warnings, dir.path()));
    // FilesBelow lists only files, so the folder in the way is not counted; 01-uno.md stays and no
    // index is written.
    QCOMPARE(FilesBelow(dir.filePath("out")), QStringList{"01-uno.md"});
}

// A main with a QCoreApplication; the tests open no windows.
QTEST_GUILESS_MAIN(TstExportMarkdown)
#include "tst_export_markdown.moc"
