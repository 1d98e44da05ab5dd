// The Markdown export keeps what a section holds: blocks inside list items and
// table cells, the lines of code, the text around emphasis and links, inline
// drawings as picture files, and figure and table captions numbered as the
// project document numbers them, each under its picture or table. Checked
// case by case, and on a realistic documentation page read back with pandoc.
#include "editors/figures/Formula.Core.h"
#include "main/document/Export.Markdown.Html.h"
#include "main/document/Export.Markdown.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

void Section(int id, int posit, int type, const QString& name, const QString& html, int parent = 0) {
    SqlStatement st = DM->Db().prepare(
        "INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,PAGEBREAK,PRINTTITLE,NAME,"
        "HEADSTYLE,HTML) VALUES (?,1,?,?,?,1,0,1,?,'h2',?)");
    const QVariantList values{id, parent, posit, type, name, html};
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values[i]);
    st.run();
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteImage(const QString& path, Qt::GlobalColor color) {
    QDir().mkpath(QFileInfo(path).path());
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(color);
    QVERIFY(img.save(path, "PNG"));
}

// pandoc reading a file in one format and writing another ("" when it failed).
QString Pandoc(const QStringList& args, const QString& workDir = {}) {
    QProcess p;
    if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
    p.start(QStandardPaths::findExecutable("pandoc"), args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What pandoc's document tree holds: code blocks, list items, tables
// (pipe tables and HTML ones), pictures.
struct Tree {
    QStringList code;
    int items = 0, tables = 0;
    QStringList images;
};

void Walk(const QJsonValue& v, Tree& t) {
    if (v.isArray()) {
        for (const QJsonValue& x : v.toArray())
            Walk(x, t);
        return;
    }
    if (!v.isObject()) return;
    const QJsonObject o = v.toObject();
    const QString kind = o.value("t").toString();
    const QJsonArray c = o.value("c").toArray();
    if (kind == "CodeBlock") t.code << c.at(1).toString().trimmed();
    else if (kind == "BulletList") t.items += int(c.size());
    else if (kind == "OrderedList") t.items += int(c.at(1).toArray().size());
    else if (kind == "Table") ++t.tables;
    else if (kind == "RawBlock" && c.at(1).toString().startsWith("<table")) ++t.tables;
    else if (kind == "Image") t.images << c.at(2).toArray().at(0).toString();
    for (auto it = o.begin(); it != o.end(); ++it)
        Walk(it.value(), t);
}

Tree Read(const QString& from, const QString& file) {
    Tree t;
    Walk(QJsonDocument::fromJson(Pandoc({"-f", from, "-t", "json", file}).toUtf8()).object().value("blocks"), t);
    return t;
}

// The words of a file as pandoc writes it as plain text, each with its count.
QMap<QString, int> Words(const QString& from, const QString& file) {
    QMap<QString, int> words;
    static const QRegularExpression word(QStringLiteral("\\w+"), QRegularExpression::UseUnicodePropertiesOption);
    auto it = word.globalMatch(Pandoc({"-f", from, "-t", "plain", "--wrap=none", file}));
    while (it.hasNext())
        ++words[it.next().captured()];
    return words;
}

} // namespace

class TstMdFidelity : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void keeps_data();
    void keeps();
    void inlineDrawingBecomesPictureFile();
    void formulaBecomesItsDrawing();
    void captionsNumberedLikeTheDocument();
    void sectionsInTreeOrder();
    void documentationPageReadsBackWhole();

private:
    std::unique_ptr<TestEnv> env;
};

// Sections with parents are written where the tree shows them, children right
// after their parent, as the document prints them (not all top-level first).
void TstMdFidelity::sectionsInTreeOrder() {
    QTemporaryDir dir;
    const QString out = dir.filePath("md");
    DM->Db().exec("INSERT INTO PROJECTS (IDPROJECT,NAME) VALUES (1,'Manual')");
    Section(1, 1, 0, "Uno", "<p>uno</p>");
    Section(2, 2, 0, "Dos", "<p>dos</p>");
    Section(3, 1, 0, "Uno punto uno", "<p>hijo</p>", 1);
    QStringList warnings;
    TMarkdownOptions options;
    options.projectFolder = dir.filePath("P0001/");
    QVERIFY(TExportMarkdown::Proyecto(DM->Db(), 1, out, warnings, options));
    const QStringList files = QDir(out).entryList({"0*.md"}, QDir::Files, QDir::Name);
    QCOMPARE(files, QStringList({"01-uno.md", "02-uno-punto-uno.md", "03-dos.md"}));
}

void TstMdFidelity::init() {
    env = std::make_unique<TestEnv>();
    QVERIFY(env->startDataModule());
}

void TstMdFidelity::cleanup() {
    env.reset();
}

void TstMdFidelity::keeps_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("md");
    QTest::newRow("list inside a block inside an item")
        << "<ul><li><p>Paso</p><div class=\"note\"><p>Nota</p><ul><li>sub</li></ul></div></li></ul>"
        << "- Paso\r\n\r\n  Nota\r\n\r\n  - sub\r\n";
    QTest::newRow("code block inside an item keeps its lines")
        << "<ol><li>Instale:<pre>apt-get update\n  apt-get install x</pre></li></ol>"
        << "1. Instale:\r\n\r\n   ```\r\n   apt-get update\r\n     apt-get install x\r\n   ```\r\n";
    QTest::newRow("table inside an item keeps its rows")
        << "<ul><li>Opciones<table><tr><th>A</th></tr><tr><td>1</td></tr></table></li></ul>"
        << "- Opciones\r\n\r\n  | A |\r\n  | --- |\r\n  | 1 |\r\n";
    QTest::newRow("code block and list in table cells")
        << "<table><tr><td><pre>x = 1\ny = 2</pre></td><td><ul><li>a</li><li>b</li></ul></td></tr></table>"
        << "<table>\r\n<tr>\r\n<td>\r\n\r\n```\r\nx = 1\r\ny = 2\r\n```\r\n\r\n</td>\r\n<td>\r\n\r\n- a\r\n\r\n- b\r\n\r\n"
           "</td>\r\n</tr>\r\n</table>\r\n";
    QTest::newRow("program listing keeps its lines")
        << "<pre class=\"Code\" id=\"PCO9\">\r\n<code><span style=\"font: 10pt Consolas;\"><span class=\"sql-Keyword\">"
           "SELECT</span> id, estado<br><span class=\"sql-Keyword\">FROM</span> pedidos<br>  WHERE estado = 1;<br>"
           "</span>\r\n</code></pre>"
        << "```\r\nSELECT id, estado\r\nFROM pedidos\r\n  WHERE estado = 1;\r\n```\r\n";
    QTest::newRow("list items inside a code block")
        << "<pre class=\"screen\"><li>primera</li><li>segunda</li></pre>" << "```\r\nprimera\r\nsegunda\r\n```\r\n";
    QTest::newRow("blank at the end of emphasis and links")
        << "<p><em class=\"property\">class </em><code>csv.DictReader</code> ver<a href=\"#t\"> Tabla 1 </a>y"
           "<a id=\"k\">en </a>formato</p>"
        << "*class* `csv.DictReader` ver [Tabla 1](#t) yen formato\r\n";
    QTest::newRow("bar in code in a cell")
        << "<table><tr><th>D</th></tr><tr><td><p><code>a | b</code></p></td></tr></table>"
        << "| D |\r\n| --- |\r\n| `a \\| b` |\r\n";
    QTest::newRow("backslash and bar in code: HTML table")
        << "<table><tr><td><code>r1\\|r2</code></td><td>o</td></tr></table>"
        << "<table>\r\n<tr>\r\n<td>\r\n\r\n`r1\\|r2`\r\n\r\n</td>\r\n<td>\r\n\r\no\r\n\r\n</td>\r\n</tr>\r\n</table>\r\n";
    QTest::newRow("list placed directly inside a list")
        << "<ol><li>Uno</li><ul><li>colgado</li></ul><li>Dos</li></ol>"
        << "1. Uno\r\n\r\n   - colgado\r\n\r\n2. Dos\r\n";
    QTest::newRow("anchor left open does not swallow the list")
        << "<h3><a id=\"x\"/>Título</h3><p>Texto</p><ul><li>a <a href=\"#y\">b</a></li><li>c</li></ul>"
        << "### Título\r\n\r\nTexto\r\n\r\n- a [b](#y)\r\n\r\n- c\r\n";
    QTest::newRow("two lists of one kind stay apart") << "<ol><li>a</li></ol><ol><li>b</li></ol>"
                                                      << "1. a\r\n\r\n<!-- -->\r\n\r\n1. b\r\n";
    QTest::newRow("text that would start a list or heading")
        << "<p>+ leer</p><p>1. no es lista</p><p># no es título</p><p>- x<br>2) y</p>"
        << "\\+ leer\r\n\r\n1\\. no es lista\r\n\r\n\\# no es título\r\n\r\n\\- x  \r\n2\\) y\r\n";
    QTest::newRow("inline text of a container is one paragraph")
        << "<div>Lea <b>esto</b> antes<pre>x</pre></div>" << "Lea **esto** antes\r\n\r\n```\r\nx\r\n```\r\n";
    QTest::newRow("backquotes in code") << "<p><code>a`b</code></p><pre>```\nx</pre>"
                                        << "``a`b``\r\n\r\n````\r\n```\r\nx\r\n````\r\n";
    QTest::newRow("paragraphs of a cell keep a blank between them")
        << "<table><tr><td><p>uno</p><p>dos</p></td></tr></table>" << "| uno  dos |\r\n| --- |\r\n";
    QTest::newRow("powers") << "<p>2<sup>64</sup> y H<sub>2</sub>O</p>" << "2<sup>64</sup> y H<sub>2</sub>O\r\n";
    QTest::newRow("link target with blanks") << "<p><a href=\"a b.html#x\">v</a></p>" << "[v](<a b.html#x>)\r\n";
}

void TstMdFidelity::keeps() {
    QFETCH(QString, html);
    QFETCH(QString, md);
    QHash<QString, QString> copied;
    QStringList warnings;
    THtmlAMarkdown conv(QStringLiteral("/p/"), QString(), QStringLiteral("images/"), copied, warnings);
    QCOMPARE(conv.Convierte(html), md);
    QVERIFY(warnings.isEmpty());
}

// An inline SVG picture is written beside the Markdown as an SVG file of its
// own, once however often it appears, and linked like any picture; its
// labels are not written as text.
void TstMdFidelity::inlineDrawingBecomesPictureFile() {
    QTemporaryDir dir;
    const QString dest = dir.filePath("images");
    QDir().mkpath(dest);
    const QString svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                        "width=\"120\" height=\"40\" viewBox=\"0 0 120 40\"><title>Flujo &amp; datos</title>"
                        "<defs><path id=\"g1\" d=\"M0 0L5 5\"></path></defs><use xlink:href=\"#g1\" x=\"3\"/>"
                        "<rect x=\"1\" y=\"1\" width=\"50\" height=\"30\" fill=\"#ccddee\"/>"
                        "<text x=\"5\" y=\"20\">+ leer&nbsp;&lt;a&gt;</text></svg>";
    QHash<QString, QString> copied;
    QStringList warnings;
    THtmlAMarkdown conv(dir.filePath("pro/"), dest, QStringLiteral("images/"), copied, warnings);
    const QString md = conv.Convierte("<p>Esquema:</p>" + svg + "<p>Otra vez " + svg + "</p>");
    const QStringList files = QDir(dest).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    const QString name = files.first();
    QVERIFY2(name.startsWith("svg-") && name.endsWith(".svg"), qPrintable(name));
    QCOMPARE(md, "Esquema:\r\n\r\n![Flujo & datos](images/" + name + ")\r\n\r\nOtra vez ![Flujo & datos](images/" + name +
                     ")\r\n");
    QVERIFY(warnings.isEmpty());
    // The file is well-formed XML with the drawing's elements.
    QXmlStreamReader xml(ReadAll(dest + "/" + name));
    QStringList elements;
    QString text;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) elements << xml.name().toString();
        if (xml.isCharacters()) text += xml.text();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(elements, (QStringList{"svg", "title", "defs", "path", "use", "rect", "text"}));
    QVERIFY(text.contains(QString::fromUtf8("+ leer\u00a0<a>")));
}

// pandoc's pictures of a Markdown file: target and alternative text of each.
static QList<QPair<QString, QString>> PandocImages(const QJsonValue& v) {
    QList<QPair<QString, QString>> out;
    if (v.isArray()) {
        for (const QJsonValue& x : v.toArray())
            out += PandocImages(x);
        return out;
    }
    if (!v.isObject()) return out;
    const QJsonObject o = v.toObject();
    if (o.value("t").toString() == "Image") {
        const QJsonArray c = o.value("c").toArray();
        QString alt;
        for (const QJsonValue& inl : c.at(1).toArray())
            alt += inl.toObject().value("t").toString() == "Space" ? " " : inl.toObject().value("c").toString();
        out.append({c.at(2).toArray().at(0).toString(), alt});
    }
    for (auto it = o.begin(); it != o.end(); ++it)
        out += PandocImages(it.value());
    return out;
}

// A formula is written as the picture the document draws for it, an SVG file
// beside the Markdown, with its text as the alternative text; inline in its
// paragraph. A formula never drawn stays as its text.
void TstMdFidelity::formulaBecomesItsDrawing() {
    if (QStandardPaths::findExecutable("pandoc").isEmpty()) QSKIP("pandoc is not installed");
    QTemporaryDir dir;
    const QString pro = dir.filePath("P0001/"), out = dir.filePath("md");
    const QString formula = "<math><mi>E</mi><mo>=</mo><munderover><mo>∑</mo><mrow><mi>i</mi><mo>=</mo><mn>1</mn>"
                            "</mrow><mi>n</mi></munderover><msub><mi>Δ</mi><mi>i</mi></msub></math>";
    const QString drawing = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"80\" height=\"30\" "
                            "viewBox=\"0 0 80 30\"><path d=\"M0 0L40 30\"/></svg>";
    QVERIFY(Formula::KeepDrawing(pro, formula, drawing));
    DM->Db().exec("INSERT INTO PROJECTS (IDPROJECT,NAME) VALUES (1,'Manual')");
    Section(1, 1, 0, "Energía", "<p>La energía " + formula + " crece.</p><p>" + formula +
                                    "</p><p>Sin dibujo: <math><mi>y</mi><mo>+</mo><mn>1</mn></math></p>");
    TMarkdownOptions options;
    options.projectFolder = pro;
    QStringList warnings;
    QVERIFY(TExportMarkdown::Proyecto(DM->Db(), 1, out, warnings, options));
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    const QString file = out + "/01-energia.md";
    const QJsonObject doc = QJsonDocument::fromJson(Pandoc({"-f", "markdown", "-t", "json", file}).toUtf8()).object();
    const QList<QPair<QString, QString>> images = PandocImages(doc.value("blocks"));
    QCOMPARE(images.size(), 2);
    QCOMPARE(images.at(0), images.at(1));
    const QString target = images.at(0).first;
    QVERIFY2(target.startsWith("images/") && target.endsWith(".svg"), qPrintable(target));
    QCOMPARE(images.at(0).second, QStringLiteral("E=∑i=1nΔi"));
    // The picture is the drawing, once.
    QCOMPARE(QDir(out + "/images").entryList(QDir::Files).size(), 1);
    QXmlStreamReader xml(ReadAll(out + "/" + target));
    QStringList elements;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement) elements << xml.name().toString();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(elements, (QStringList{"svg", "path"}));
    // The text around the formula reads on in the same paragraph; the formula
    // without a drawing keeps its text.
    const QString plain = Pandoc({"-f", "markdown", "-t", "plain", "--wrap=none", file});
    QVERIFY2(plain.contains("La energía [E=∑i=1nΔi] crece."), qPrintable(plain));
    QVERIFY2(plain.contains("Sin dibujo: y+1"), qPrintable(plain));
}

// Figures and tables of every section that is not a list take the numbers the
// project document gives them, across sections (a data-template section's
// too); a table's caption row is a paragraph under the table.
void TstMdFidelity::captionsNumberedLikeTheDocument() {
    QTemporaryDir dir;
    const QString pro = dir.filePath("P0001/"), out = dir.filePath("md");
    for (const char* f : {"I00001.png", "U00002.svg", "USC3.png", "I00004.png"})
        WriteImage(pro + f, Qt::red);
    auto figure = [&](const QString& kind, int n, const QString& file, const QString& title) {
        return "<div class=\"divImg\"><img alt=\"" + title + "\" class=\"respImg\" id=\"" + kind + QString::number(n) +
               "\" src=\"" + pro + file + "\"/><div class=\"footImg\"><span id=\"Fg" + kind + QString::number(n) +
               "\" style=\"font-weight:bold;\">Fig [n].</span><span id=\"Ti" + kind + QString::number(n) + "\">" +
               title + "</span></div></div>";
    };
    const QString plainTable =
        "<table id=\"Tbn7\" class=\"Tbn7\"><tr><td>a</td><td>b</td></tr><tr><td>1</td><td>2</td></tr>"
        "<tr class=\"TitleList\"><td colspan=\"2\"><span style=\"font-weight:bold;\"id=\"lTb7\">Table [n].</span>"
        "<span id=\"tTb7\">Datos</span></td></tr></table>";
    const QString dataTable =
        "<table id=\"Tbd9\" class=\"tb00009\"><tr><th>C</th></tr><tr><td>x</td></tr><tr class=\"TitleList\">"
        "<td colspan=\"1\"><span style=\"font-weight:bold;\" id=\"listTb9\">Table [n].</span><span id=\"titTb9\">"
        "Clientes</span></td></tr></table>";
    DM->Db().exec("INSERT INTO PROJECTS (IDPROJECT,NAME) VALUES (1,'Manual')");
    Section(1, 1, 0, "Uno", figure("Img", 1, "I00001.png", "Vista") + plainTable + figure("Uml", 2, "U00002.svg", "Clases"));
    Section(2, 2, 4, "Casos", figure("Use", 3, "USC3.png", "Actores"));
    Section(3, 3, 8, "Plantilla", figure("Img", 4, "I00004.png", "Suelta") + dataTable);
    Section(4, 4, 0, "Dos", dataTable);
    TMarkdownOptions options;
    options.projectFolder = pro;
    options.symFigure = "Figura ";
    options.symTable = "Tabla ";
    QStringList warnings;
    QVERIFY(TExportMarkdown::Proyecto(DM->Db(), 1, out, warnings, options));
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    auto file = [&](const char* name) { return QString::fromUtf8(ReadAll(out + "/" + name).mid(3)); };
    QCOMPARE(file("01-uno.md"), QStringLiteral("# Uno\r\n![Vista](images/I00001.png)\r\n\r\nFigura 1 Vista\r\n\r\n"
                                               "| a | b |\r\n| --- | --- |\r\n| 1 | 2 |\r\n\r\nTabla 1 Datos\r\n\r\n"
                                               "![Clases](images/U00002.svg)\r\n\r\nFigura 2 Clases\r\n"));
    QCOMPARE(file("02-casos.md"), QStringLiteral("# Casos\r\n![Actores](images/USC3.png)\r\n\r\nFigura 3 Actores\r\n"));
    QCOMPARE(file("03-plantilla.md"), QStringLiteral("# Plantilla\r\n![Suelta](images/I00004.png)\r\n\r\nFigura 4 Suelta\r\n\r\n"
                                                     "| C |\r\n| --- |\r\n| x |\r\n\r\nTabla 2 Clientes\r\n"));
    QCOMPARE(file("04-dos.md"), QStringLiteral("# Dos\r\n| C |\r\n| --- |\r\n| x |\r\n\r\nTabla 3 Clientes\r\n"));
}

// A documentation page as real manuals are written (definition lists, nested
// lists holding code and tables, tables holding code, a program listing, an
// inline drawing, a quote), exported and read back with pandoc: the same
// code blocks line for line, list items, tables and words as pandoc reads
// from the HTML itself, and every picture it links is in the export folder.
void TstMdFidelity::documentationPageReadsBackWhole() {
    if (QStandardPaths::findExecutable("pandoc").isEmpty()) QSKIP("pandoc is not installed");
    QTemporaryDir dir;
    const QString page = QStringLiteral(MURELO_FIXTURES "/main/md_manual.html");
    const QString html = QString::fromUtf8(ReadAll(page));
    QVERIFY(!html.isEmpty());
    DM->Db().exec("INSERT INTO PROJECTS (IDPROJECT,NAME) VALUES (1,'Manual')");
    Section(1, 1, 0, "CSV", html);
    QStringList warnings;
    QVERIFY(TExportMarkdown::Proyecto(DM->Db(), 1, dir.filePath("md"), warnings, dir.filePath("pro/")));
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    const QString md = dir.filePath("md/01-csv.md");

    const Tree want = Read("html", page), got = Read("gfm", md);
    QCOMPARE(got.code, want.code);
    QCOMPARE(got.code.size(), 4);
    QVERIFY(got.code.contains("SELECT id, estado\nFROM pedidos\nWHERE estado = 1\n  ORDER BY id;"));
    // pandoc's HTML reader drops the items of a list placed directly inside
    // another; the export keeps them: all 11 items are there.
    QVERIFY(got.items >= want.items);
    QCOMPARE(got.items, 11);
    QCOMPARE(got.tables, want.tables);
    QCOMPARE(got.images.size(), 1);
    for (const QString& target : got.images)
        QVERIFY2(QFileInfo(dir.filePath("md/" + target)).isFile(), qPrintable(target));

    // Every word pandoc reads in the page is in the Markdown as often (the
    // drawing's labels are in its picture file instead).
    QMap<QString, int> missing = Words("html", page);
    const QMap<QString, int> have = Words("gfm", md);
    for (auto it = have.cbegin(); it != have.cend(); ++it)
        missing[it.key()] -= it.value();
    QStringList lost;
    for (auto it = missing.cbegin(); it != missing.cend(); ++it)
        if (it.value() > 0 && it.key() != "leer" && it.key() != "escribir") lost << it.key();
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(' ')));
    // The words the HTML reader runs together are apart here.
    const QString text = Pandoc({"-f", "gfm", "-t", "plain", "--wrap=none", md});
    QVERIFY2(text.contains("class csv.DictReader"), qPrintable(text));
}

QTEST_GUILESS_MAIN(TstMdFidelity)
#include "tst_md_fidelity.moc"
