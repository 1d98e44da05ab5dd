// Pastes into the section editor of the real main window with Ctrl+V. Markup
// that another program put on the clipboard (as a web page does through a
// browser) is foreign whatever ids it holds: it makes no row, reads and copies
// no file it names, and goes in without scripts, frames, plugins, form
// controls, event handlers and script addresses. The program's own copy of a
// figure pasted into another section or project makes its copy; a copy whose
// mark is not of this run is foreign. Every id a paste brings is unique in
// the section. Offscreen the clipboard is the test's own; inside the private
// X server another process owns it, as a browser would.
#include "foundation/UDM.h"
#include "main/data/Projects.Core.h"
#include "main/document/Document.Generate.h"
#include "main/document/Section.Html.h"
#include "main/pages/Section.Editor.h"
#include "main/window/UMain.h"
#include "platform/HtmlEd.h"
#include "platform/Json.h"
#include "support/EditorKeys.h"
#include "support/KeyTestMain.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {
const char* const kOwnerVariable = "MURELO_TEST_CLIPBOARD_OWNER";
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'p');
const QByteArray kSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"80\" height=\"40\"><rect width=\"80\" height=\"40\"/></svg>";

int scalar(const QString& sql) { return DM->Db().scalar(sql).toInt(); }

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every file under folder (links too), relative, with its size.
QStringList filesUnder(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out << QDir(folder).relativeFilePath(it.filePath()) + ':' + QString::number(it.fileInfo().size());
    }
    out.sort();
    return out;
}

QStringList ids(const QString& html) {
    QStringList out;
    static const QRegularExpression re(QStringLiteral("\\sid=\"([^\"]*)\""));
    for (auto it = re.globalMatch(html); it.hasNext();) out << it.next().captured(1);
    return out;
}

QTreeWidgetItem* treeItem(QTreeWidget* tree, const QString& name) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == name) return *it;
    return nullptr;
}

// The formats of a clipboard as JSON (format -> base64 bytes), for the owner process.
QByteArray formatsJson(const QMimeData& mime) {
    QJsonObject o;
    for (const QString& f : mime.formats()) o.insert(f, QString::fromLatin1(mime.data(f).toBase64()));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QMimeData* mimeFromJson(const QByteArray& json) {
    auto* mime = new QMimeData;
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    for (auto it = o.begin(); it != o.end(); ++it)
        mime->setData(it.key(), QByteArray::fromBase64(it.value().toString().toLatin1()));
    return mime;
}
} // namespace

class TestSectionPasteWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<TFMain> win;
    QProcess owner; // inside X: the other program that owns the clipboard
    QString folder1, folder2;

    QTreeWidget* tree() const { return win->findChild<QTreeWidget*>(QStringLiteral("VSTS")); }
    QTreeWidget* projects() const { return win->findChild<QTreeWidget*>(QStringLiteral("VSTP")); }
    QTabWidget* tabs() const { return win->findChild<QTabWidget*>(QStringLiteral("RzPagePro")); }
    TSectionEditor* se() const { return win->findChild<TSectionEditor*>(); }
    HtmlEd* editor() const { return se()->editor(); }

    void selectProject(int id) {
        if (DM->State().CurProjectId == id) return;
        if (se()->isChanged()) se()->discardChanges();
        tabs()->setCurrentIndex(0);
        for (QTreeWidgetItemIterator it(projects()); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toInt() == id) projects()->setCurrentItem(*it);
        QCOMPARE(DM->State().CurProjectId, id);
        tabs()->setCurrentIndex(1);
    }

    // Shows the section (of the current project) with this text.
    void openSection(const QString& name, const QString& html) {
        if (se()->isChanged()) se()->discardChanges();
        // Another section first: the section is read again when it comes back.
        for (QTreeWidgetItemIterator it(tree()); *it; ++it)
            if ((*it)->text(0) != name) {
                tree()->setCurrentItem(*it);
                break;
            }
        if (se()->isChanged()) se()->discardChanges();
        DM->Db().exec(QStringLiteral("UPDATE SECTIONS SET HTML = '%1' WHERE NAME = '%2'")
                          .arg(QString(html).replace('\'', "''"), name));
        QTreeWidgetItem* item = treeItem(tree(), name);
        QVERIFY(item);
        tree()->setCurrentItem(item);
        QVERIFY(editor()->waitReady());
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("id=\"end\"")));
    }

    void focusEditor(const QString& script) {
        win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(win.get()));
        editor()->setFocus();
        QTRY_VERIFY(EditorKeyTarget(editor())->hasFocus());
        editor()->evaluate(QStringLiteral("(function(){var r=document.createRange();") + script +
                           QStringLiteral("var s=getSelection();s.removeAllRanges();s.addRange(r);"
                                          "document.body.focus();return 1;})()"));
    }
    void caretAtEnd() {
        focusEditor(QStringLiteral("var t=document.getElementById('end').firstChild;r.setStart(t,t.length);"));
    }
    void press(const QString& key) {
        QVERIFY(PressEditorKey(editor(), key));
        editor()->evaluate(QStringLiteral("0"));
    }

    // Puts formats on the clipboard as another program does: offscreen into
    // the test's own clipboard, inside X through a process of its own that
    // keeps owning it.
    void putOnClipboard(QMimeData* mime, const QString& marker) {
        stopOwner();
        if (!XSession::Inside()) {
            QGuiApplication::clipboard()->setMimeData(mime);
        } else {
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert(QLatin1String(kOwnerVariable), QString::fromLatin1(formatsJson(*mime)));
            delete mime;
            owner.setProcessEnvironment(e);
            owner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            owner.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(owner.waitForStarted());
            QVERIFY(owner.waitForReadyRead(20000));
            QTRY_VERIFY(!QGuiApplication::clipboard()->ownsClipboard() && QGuiApplication::clipboard()->mimeData() &&
                        QGuiApplication::clipboard()->mimeData()->html().contains(marker));
        }
    }
    void putHtml(const QString& html, const QString& marker) {
        auto* mime = new QMimeData;
        mime->setHtml(html);
        mime->setText(marker);
        putOnClipboard(mime, marker);
    }
    void stopOwner() {
        if (owner.state() == QProcess::NotRunning) return;
        owner.kill();
        owner.waitForFinished();
    }

    // The items of section 2 as its text shows them, and a paragraph to end it.
    QString itemsHtml() const {
        return figureHtml("Img1", "I00001.png", "Vista") + figureHtml("Uml2", "U00002.svg", "Flujo") +
               "<pre class=\"Code\" id=\"PCO3\">x := 1;</pre><table id=\"Tbn4\"><tbody><tr><td>c</td></tr></tbody></table>"
               "<table id=\"Tbd5\"><tbody><tr><td>d</td></tr></tbody></table><p id=\"end\">Fin</p>";
    }
    QString figureHtml(const QString& id, const QString& file, const QString& title) const {
        return QStringLiteral("<div class=\"divImg\"><img alt=\"%3\" class=\"respImg\" id=\"%1\" src=\"%2%4\">"
                              "<div class=\"footImg\"><span id=\"Fg%1\" style=\"font-weight:bold;\">Fig [n].</span>"
                              "<span id=\"Ti%1\">%3</span></div></div>")
            .arg(id, ProjectsCore::Folder(Opciones.pathPro, 1), title, file);
    }

    int rows() {
        return scalar("SELECT (SELECT COUNT(*) FROM FIGURES) * 10000 + (SELECT COUNT(*) FROM CODEPRO) * 100 + "
                      "(SELECT COUNT(*) FROM TABLEDATA)");
    }

private slots:
    void initTestCase() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
        DM->State() = TState();
        SqlDatabase& db = DM->Db();
        db.exec("INSERT INTO PROJECTS (IDPROJECT, NAME, COMENT, STATE, DATEMOD) VALUES (1, 'Pedidos', 'Tienda', 0, 2),"
                "(2, 'Almacen', 'Otro', 0, 1)");
        // (Rows that no section shows go when the project's document is made.)
        db.exec("INSERT INTO SECTIONS (IDSECTION, IDPROJECT, IDPARENT, IDTIPO, STATE, NAME, POSIT, HEADSTYLE, HTML) "
                "VALUES (1, 1, 0, 0, 1, 'Alcance', 1, 'h2', NULL), (2, 1, 0, 0, 1, 'Figuras', 2, 'h2', '" +
                itemsHtml().replace('\'', "''") + "'),"
                "(3, 2, 0, 0, 1, 'Inicio', 1, 'h2', NULL), (4, 2, 0, 0, 1, 'Resto', 2, 'h2', NULL)");
        // Items of project 1, section 2: a picture, a PlantUML figure, a listing, a plain and a data table.
        db.exec("INSERT INTO FIGURES (IDFIGURE, IDPROJECT, IDSECTION, IDUSER, IDDRAW, POSIT, NAME, DESCRIP) "
                "VALUES (1, 1, 2, 0, 0, 0, 'I00001.png', 'Vista')");
        db.exec("INSERT INTO CODEPRO (IDCODEPRO, IDPROJECT, IDSECTION, IDLNG, TIPO, TITLE, CODE) VALUES "
                "(2, 1, 2, 0, 2, 'Flujo', 'a -> b'), (3, 1, 2, 7, 1, NULL, 'x := 1;')");
        db.exec("INSERT INTO TABLEDATA (IDTABLEDATA, IDPROJECT, IDSECTION, IDSECDATA, VIEWDATA, TBSTYLE) VALUES "
                "(4, 1, 2, 0, '{}', ''), (5, 1, 2, 9, '{}', '')");
        folder1 = ProjectsCore::Folder(Opciones.pathPro, 1);
        folder2 = ProjectsCore::Folder(Opciones.pathPro, 2);
        writeFile(folder1 + "I00001.png", kPng);
        writeFile(folder1 + "U00002.svg", kSvg);
        QDir().mkpath(folder2);
        // A link in the project folder that leads out of it.
        QVERIFY(QFile::link("/etc/passwd", folder1 + "enlace.png"));

        win = std::make_unique<TFMain>(DM->State());
        win->resize(1000, 700);
        win->show();
        win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(win.get()));
        win->action("moProjects")->trigger();
        selectProject(1);
    }
    void cleanupTestCase() {
        stopOwner();
        win.reset();
        env.reset();
    }

    // Foreign markup through Ctrl+V: whatever item ids and addresses it
    // holds, no row is made, no file enters a project folder, and the
    // section keeps none of what could run or load a page; the text, links,
    // pictures and formatting stay.
    void foreignPaste_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<QStringList>("kept");
        const QStringList anyItemId{"id=\"Img1\"", "id=\"Uml2\"", "id=\"PCO3\"", "id=\"Tbn4\"", "id=\"Tbd5\"",
                                    "id=\"FgImg1\""};
        auto row = [&](const char* name, const QString& html, QStringList absent, const QStringList& kept) {
            QTest::newRow(name) << html << (absent + anyItemId) << kept;
        };
        row("picture id, file address", "<img id=\"Img1\" src=\"file:///etc/passwd\">", {}, {"<img"});
        row("picture id, process environment", "<img id=\"Img1\" src=\"/proc/self/environ\">", {}, {"<img"});
        row("picture id, parent folders", "<img id=\"Img1\" src=\"../../../../../../etc/passwd\">", {}, {"<img"});
        row("picture id, link out of the project folder",
            QStringLiteral("<img id=\"Img1\" src=\"%1enlace.png\">").arg(ProjectsCore::Folder(Opciones.pathPro, 1)), {},
            {"<img"});
        row("PlantUML id", "<img id=\"Uml2\" src=\"/etc/passwd\">", {}, {"<img"});
        row("whole figure markup",
            "<div class=\"divImg\"><img id=\"Img1\" src=\"file:///etc/passwd\"><div class=\"footImg\">"
            "<span id=\"FgImg1\">Fig [n].</span><span id=\"TiImg1\">Vista</span></div></div>",
            {"id=\"TiImg1\""}, {"Vista"});
        row("id on a span", "<span id=\"Img1\" src=\"file:///etc/passwd\">palabra</span>", {}, {"palabra"});
        row("id on a frame", "<iframe id=\"Img1\" src=\"file:///etc/passwd\"></iframe>", {"<iframe"}, {});
        row("id on an object", "<object id=\"Uml2\" data=\"file:///etc/passwd\"></object>", {"<object"}, {});
        // (The first block joins the paragraph at the caret, as any paste does.)
        row("listing and tables", "<pre id=\"PCO3\">x</pre><table id=\"Tbn4\"><tr><td>c</td></tr></table>"
                                  "<table id=\"Tbd5\"><tr><td>d</td></tr></table>",
            {}, {"Finx", "<td>c</td>", "<td>d</td>"});
        row("script address", "<a href=\"javascript:alert(1)\">enlace</a>", {"javascript:"}, {"enlace"});
        row("script address with an id", "<a id=\"Img1\" href=\"javascript:alert(1)\">enlace</a>", {"javascript:"},
            {"enlace"});
        row("script address split by a tab", "<a href=\"java&#9;script:alert(1)\">enlace</a>",
            {"script:", "href"}, {"enlace"});
        row("vbscript address", "<a href=\"vbscript:msgbox(1)\">enlace</a>", {"vbscript:"}, {"enlace"});
        row("page in a data address", "<a href=\"data:text/html,&lt;script&gt;alert(1)&lt;/script&gt;\">d</a>",
            {"data:", "href"}, {">d</a>"});
        row("event handlers", "<img src=\"x.png\" onerror=\"alert(1)\" onload=\"alert(2)\">", {"onerror", "onload"},
            {"src=\"x.png\""});
        row("event handlers with an id", "<img id=\"Img1\" src=\"x.png\" onerror=\"alert(1)\" onload=\"alert(2)\">",
            {"onerror", "onload"}, {"src=\"x.png\""});
        row("frame of a local file", "<iframe src=\"file:///etc/passwd\"></iframe>", {"<iframe"}, {});
        row("frame with an item id", "<p id=\"PCO3\">p</p><iframe src=\"file:///etc/passwd\"></iframe>",
            {"<iframe"}, {"Finp"});
        row("script", "<script>alert(1)</script><p>tras</p>", {"<script", "alert"}, {"tras"});
        row("plugins", "<embed src=\"file:///etc/passwd\"><object data=\"x.swf\"></object>", {"<embed", "<object"},
            {});
        row("form controls", "<form action=\"https://x.example/\"><input value=\"v\"><button>b</button>"
                             "<select><option>o</option></select><textarea>t</textarea></form>",
            {"<form", "<input", "<button", "<select", "<textarea"}, {});
        row("drawing with a script link",
            "<svg><a href=\"javascript:alert(1)\"><text>t</text></a><script>alert(2)</script></svg>",
            {"javascript:", "<script"}, {"<svg"});
        row("ordinary markup kept",
            "<h3>Título</h3><p><b>negrita</b> <i>cursiva</i> <a href=\"https://example.com/a\">web</a></p>"
            "<img src=\"data:image/png;base64,iVBORw0KGgo=\">",
            {}, {"<h3>Título</h3>", "<b>negrita</b>", "<i>cursiva</i>", "href=\"https://example.com/a\"",
                 "src=\"data:image/png;base64,iVBORw0KGgo=\""});
    }
    void foreignPaste() {
        QFETCH(QString, html);
        QFETCH(QStringList, absent);
        QFETCH(QStringList, kept);
        openSection("Alcance", "<p id=\"end\">Fin</p>");
        const QStringList files = filesUnder(Opciones.pathPro);
        const int before = rows();
        const QString marker = QStringLiteral("MARCA%1").arg(QTest::currentDataTag() ? qHash(QString(QTest::currentDataTag())) : 0);
        putHtml(QStringLiteral("<html><body><!--StartFragment-->") + html + "<p>" + marker +
                    "</p><!--EndFragment--></body></html>",
                marker);
        caretAtEnd();
        press(QStringLiteral("ctrl+v"));
        QTRY_VERIFY(editor()->html().contains(marker));
        // The host has its turn after the page's message.
        QTest::qWait(400);
        QCOMPARE(rows(), before);
        QCOMPARE(filesUnder(Opciones.pathPro), files);
        QVERIFY(se()->SaveSection());
        const QString stored = DM->Db().scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 1").toString();
        for (const QString& a : absent) QVERIFY2(!stored.contains(a, Qt::CaseInsensitive), qPrintable(a + " in " + stored));
        for (const QString& k : kept) QVERIFY2(stored.contains(k), qPrintable(k + " not in " + stored));
        stopOwner();
    }

    // The program's own copy of a figure, pasted into another section and
    // into another project, makes its copy there: a row and the picture.
    void ownCopyMakesItsCopy() {
        auto copyFigure = [&] {
            selectProject(1);
            openSection("Figuras", itemsHtml());
            focusEditor(QStringLiteral("r.selectNode(document.getElementById('Img1').parentNode);"));
            QGuiApplication::clipboard()->clear();
            press(QStringLiteral("ctrl+c"));
            QTRY_VERIFY(QGuiApplication::clipboard()->mimeData() &&
                        QGuiApplication::clipboard()->mimeData()->html().contains(QStringLiteral("Img1")));
        };
        const int first = scalar("SELECT MAX(IDFIGURE) FROM FIGURES");
        copyFigure();
        openSection("Alcance", "<p id=\"end\">Fin</p>");
        caretAtEnd();
        press(QStringLiteral("ctrl+v"));
        QTRY_COMPARE(scalar("SELECT COUNT(*) FROM FIGURES WHERE IDSECTION = 1"), 1);
        const int n = scalar("SELECT IDFIGURE FROM FIGURES WHERE IDSECTION = 1");
        QVERIFY(n > first);
        QCOMPARE(readFile(folder1 + SectionHtml::ImageFileName(n, ".png")), kPng);
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("id=\"Img%1\"").arg(n)));

        copyFigure();
        selectProject(2);
        openSection("Inicio", "<p id=\"end\">Fin</p>");
        caretAtEnd();
        press(QStringLiteral("ctrl+v"));
        QTRY_COMPARE(scalar("SELECT COUNT(*) FROM FIGURES WHERE IDPROJECT = 2"), 1);
        const int m = scalar("SELECT IDFIGURE FROM FIGURES WHERE IDPROJECT = 2");
        QCOMPARE(readFile(folder2 + SectionHtml::ImageFileName(m, ".png")), kPng);
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("id=\"Img%1\"").arg(m)));
        QVERIFY(editor()->html().contains(folder2 + SectionHtml::ImageFileName(m, ".png")));
        se()->discardChanges();
        selectProject(1);
    }

    // The program's copy with its mark changed (as another program that read
    // it could put it back) is foreign: no copy, and the ids go.
    void copyOfAnotherRunIsForeign() {
        openSection("Figuras", itemsHtml());
        focusEditor(QStringLiteral("r.selectNode(document.getElementById('Uml2').parentNode);"));
        QGuiApplication::clipboard()->clear();
        press(QStringLiteral("ctrl+c"));
        QTRY_VERIFY(QGuiApplication::clipboard()->mimeData() &&
                    QGuiApplication::clipboard()->mimeData()->html().contains(QStringLiteral("Uml2")));
        // The mark is in the clipboard, in one of its formats.
        const QString token = HtmlEd::RunToken();
        const QString other = QString(token.size(), QLatin1Char('a'));
        const QMimeData* own = QGuiApplication::clipboard()->mimeData();
        auto* forged = new QMimeData;
        bool found = false;
        for (const QString& f : own->formats()) {
            QByteArray bytes = own->data(f);
            for (const QByteArray& enc : {token.toUtf8(), QByteArray(reinterpret_cast<const char*>(token.utf16()),
                                                                      token.size() * 2)}) {
                const QByteArray with = enc.size() == token.size() ? other.toUtf8()
                                                                     : QByteArray(reinterpret_cast<const char*>(other.utf16()),
                                                                                  other.size() * 2);
                if (bytes.contains(enc)) found = true;
                bytes.replace(enc, with);
            }
            forged->setData(f, bytes);
        }
        QVERIFY2(found, qPrintable(own->formats().join(", ")));
        putOnClipboard(forged, QStringLiteral("Uml2"));
        const int before = rows();
        const QStringList files = filesUnder(Opciones.pathPro);
        caretAtEnd();
        press(QStringLiteral("ctrl+v"));
        QTRY_COMPARE(editor()->html().count(QStringLiteral("Flujo</")), 2);
        QTest::qWait(400);
        QCOMPARE(rows(), before);
        QCOMPARE(filesUnder(Opciones.pathPro), files);
        QCOMPARE(editor()->html().count(QStringLiteral("id=\"Uml2\"")), 1);
        se()->discardChanges();
        stopOwner();
    }

    // A block copied inside the editor with its headings, and a page's
    // headings whose ids the section has, come in with ids of their own; the
    // block's link follows its heading; the contents list every heading.
    void pastedIdsAreUnique() {
        const QString text = QStringLiteral("<h2 id=\"toc00001\">Uno</h2><p id=\"p1\">Texto <a href=\"#intro\">ver</a></p>"
                                            "<h3 id=\"intro\">Dos</h3><p id=\"end\">Fin</p>");
        openSection("Alcance", text);
        focusEditor(QStringLiteral("r.setStartBefore(document.getElementById('toc00001'));"
                                   "r.setEndAfter(document.getElementById('intro'));"));
        QGuiApplication::clipboard()->clear();
        press(QStringLiteral("ctrl+c"));
        QTRY_VERIFY(QGuiApplication::clipboard()->mimeData() &&
                    QGuiApplication::clipboard()->mimeData()->html().contains(QStringLiteral("toc00001")));
        caretAtEnd();
        press(QStringLiteral("ctrl+v"));
        QTRY_COMPARE(editor()->html().count(QStringLiteral(">Dos</h3>")), 2);
        QString html = editor()->html();
        QStringList all = ids(html);
        QCOMPARE(all.size(), QSet<QString>(all.begin(), all.end()).size());
        QVERIFY2(html.contains(QStringLiteral("id=\"toc00001-2\"")) && html.contains(QStringLiteral("id=\"intro-2\"")),
                 qPrintable(html));
        // The copy's link goes to the copy's heading.
        QVERIFY2(html.contains(QStringLiteral("href=\"#intro-2\"")), qPrintable(html));
        QCOMPARE(html.count(QStringLiteral("href=\"#intro\"")), 1);

        // A page's heading whose id the section has.
        putHtml(QStringLiteral("<h2 id=\"toc00001\">Web</h2><p>MARCAWEB</p>"), QStringLiteral("MARCAWEB"));
        caretAtEnd();
        press(QStringLiteral("ctrl+v"));
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("MARCAWEB")));
        html = editor()->html();
        all = ids(html);
        QCOMPARE(all.size(), QSet<QString>(all.begin(), all.end()).size());
        QVERIFY2(html.contains(QStringLiteral("<h2 id=\"toc00001-3\">Web</h2>")), qPrintable(html));
        // Blocks pasted inside a paragraph that has an id: the paragraph's
        // halves do not both keep it.
        putHtml(QStringLiteral("<h3>Medio</h3><p>MARCAMEDIO</p>"), QStringLiteral("MARCAMEDIO"));
        focusEditor(QStringLiteral("var t=document.getElementById('p1').firstChild;r.setStart(t,3);"));
        press(QStringLiteral("ctrl+v"));
        QTRY_VERIFY(editor()->html().contains(QStringLiteral("MARCAMEDIO")));
        html = editor()->html();
        all = ids(html);
        QVERIFY2(all.size() == QSet<QString>(all.begin(), all.end()).size(), qPrintable(html));
        QCOMPARE(html.count(QStringLiteral("id=\"p1\"")), 1);
        QVERIFY(se()->SaveSection());
        stopOwner();

        const ProjectDoc::TAssembly a = ProjectDoc::Assemble(DM->Db(), 1, Json::parseObject("{}"),
                                                             Json::parseObject(R"({"symFigure":"Fig."})"));
        for (const char* id : {"toc00001", "toc00001-2", "toc00001-3", "intro", "intro-2"})
            QCOMPARE(a.html.count(QStringLiteral("id=\"%1\"").arg(QLatin1String(id))), 1);
    }
};

// Started again inside X as the other program that owns the clipboard: puts
// the formats given in the environment on it and keeps them there.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(kOwnerVariable)) {
        QGuiApplication app(argc, argv);
        QGuiApplication::clipboard()->setMimeData(mimeFromJson(qgetenv(kOwnerVariable)));
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        return app.exec();
    }
    return RunOffscreenAndUnderX<TestSectionPasteWindow>(argc, argv);
}

#include "tst_section_paste_window.moc"
