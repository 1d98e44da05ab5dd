// The insert commands and the Ctrl+click editing of the section editor over
// a real database, a real project folder and a real web view, offscreen.
#include "editors/figures/Editors.AddImage.h"
#include "editors/figures/Editors.Formula.h"
#include "editors/tables/Editors.TableND.h"
#include "editors/figures/Formula.Core.h"
#include "editors/figures/Formula.Render.h"
#include "editors/figures/Select.Bookmark.h"
#include "editors/figures/Select.Code.h"
#include "editors/figures/Select.Code.Core.h"
#include "editors/shared/Code.Editor.h"
#include "editors/figures/Select.PlantUML.h"
#include "editors/figures/Select.PlantUML.Memo.h"
#include "main/document/Document.Generate.h"
#include "main/document/Section.Html.h"
#include "main/document/Section.Insert.Core.h"
#include "main/pages/Section.Editor.h"
#include "main/pages/Section.Insert.h"
#include "platform/HtmlDoc.h"
#include "platform/HtmlEd.h"
#include "platform/WholeFile.h"
#include "fakes/PlantUmlServer.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleHints>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {
// A 40 by 20 SVG used as the drawing handed to the PlantUML dialog. The stored picture file is
// compared with these exact bytes.
const char* kSvg = R"(<?xml version="1.0" encoding="UTF-8"?><svg xmlns="http://www.w3.org/2000/svg" width="40" height="20"><rect width="40" height="20" fill="#3a7"/></svg>)";

// Reads the first column of the first row of a query on the shared database, as a number or as
// text.
int scalarInt(const QString& sql) {
    return DM->Db().scalar(sql).toInt();
}
QString scalarText(const QString& sql) {
    return DM->Db().scalar(sql).toString();
}
// Runs a trivial script and then waits briefly, so that a section just shown is loaded in the page
// before the test places a caret or reads the text.
void settle(HtmlEd* ed) {
    ed->evaluate(QStringLiteral("1"));
    QTest::qWait(30);
}
// The caret at the end of the first text inside the element with this id.
void caretIn(HtmlEd* ed, const QString& id, int offset = -1) {
    // A negative offset is turned into the leaf's length inside the page, so -1 means its end. For
    // example, offset 2 in "Fin de la sección." puts the caret between "Fi" and "n".
    ed->evaluate(QStringLiteral("(function(){var t=document.getElementById('%1');while(t.firstChild)t=t.firstChild;"
                                "var r=document.createRange();r.setStart(t,%2<0?t.length:%2);r.collapse(true);"
                                "var s=getSelection();s.removeAllRanges();s.addRange(r);return true;})()")
                     .arg(id)
                     .arg(offset));
}
// Dispatches a synthetic click with ctrlKey set as asked. The event bubbles, so a click handler on
// an ancestor of the element sees it. With ctrl false, the page sees a plain click.
void ctrlClick(HtmlEd* ed, const QString& id, bool ctrl = true) {
    ed->evaluate(QStringLiteral("document.getElementById('%1').dispatchEvent(new MouseEvent('click',"
                                "{bubbles:true,cancelable:true,ctrlKey:%2}))")
                     .arg(id, ctrl ? "true" : "false"));
}
// A real mouse click with Ctrl held on the middle of the first element the
// CSS selector finds: the event lands on whatever is under the pointer there.
void mouseCtrlClick(HtmlEd* ed, const QString& selector) {
    // Waits until every image has finished loading, so that the layout, and with it the middle
    // point measured next, no longer moves.
    QTRY_VERIFY(ed->evaluate(QStringLiteral("Array.prototype.every.call(document.images,function(i){return i.complete;})"))
                    .toBool());
    // Asks the page for the middle of the element's bounding box, returned as a two-item list of x
    // and y.
    const QVariantList r = ed->evaluate(QStringLiteral("(function(){var b=document.querySelector('%1')"
                                                       ".getBoundingClientRect();return [b.left+b.width/2,b.top+b.height/2];})()")
                                            .arg(selector))
                               .toList();
    QCOMPARE(r.size(), 2);
    const QPoint at(qRound(r.at(0).toDouble()), qRound(r.at(1).toDouble()));
    // Mouse events go to the editor's focus proxy when it has one, since that widget takes the
    // input. Otherwise they go to the editor itself.
    QWidget* target = ed->focusProxy() ? ed->focusProxy() : ed;
    // Apart from the click before: two clicks close together are a double click.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    QTest::mouseClick(target, Qt::LeftButton, Qt::ControlModifier, at);
}
// Takes back the editor's last step, as Ctrl+Z does.
void undo(HtmlEd* ed) { QVERIFY(ed->evaluate(QStringLiteral("window.mureloHistory.undo()")).toBool()); }
// Presses the dialog's OK button (so that it runs its own checks) and gives its result.
int pressOk(QDialog* dlg) {
    // Without a butAceptar button the dialog counts as rejected. Otherwise the click runs the
    // dialog's own checks, and its result stays Rejected if they refuse.
    auto* ok = dlg->findChild<QPushButton*>(QStringLiteral("butAceptar"));
    if (!ok) return QDialog::Rejected;
    ok->click();
    return dlg->result();
}
// Selects the whole text of the element with this id.
void selectText(HtmlEd* ed, const QString& id) {
    // selectNodeContents covers all of the element's children, so the selection is the element's
    // whole text.
    ed->evaluate(QStringLiteral("(function(){var r=document.createRange();r.selectNodeContents("
                                "document.getElementById('%1'));var s=getSelection();s.removeAllRanges();"
                                "s.addRange(r);return true;})()")
                     .arg(id));
}
// The page's answers: the tab and the page that show, and the special
// sections that the shortcut commands asked to edit.
class TestInsertContext : public TInsertContext {
public:
    // What ProjectsPageShown answers. When it is false, the shortcut commands ask for nothing.
    bool shown = true;
    // The tab being shown: 1 is the section tab and 0 is the project list, following the cases in
    // shortcutCommandsOpenTheProjectsSections.
    int tab = 1;
    // What EditSectionById answers, that is, whether the section was stored. From the project
    // list, only a true answer makes the document outdated.
    bool stored = true;
    // Each request's section id and word, in the order asked.
    QList<QPair<int, QString>> asked;

    bool ProjectsPageShown() override { return shown; }
    int ShownProjectTab() override { return tab; }
    // Records the request before answering, so a test can check every call even when the answer is
    // false.
    bool EditSectionById(int idSection, const QString& word) override {
        asked.append({idSection, word});
        return stored;
    }
};
// Writes a w by h picture of one colour at dir/name. The file format follows the extension of
// name, such as png or jpg. Returns the full path.
QString picture(const QString& dir, const QString& name, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    const QString path = dir + QLatin1Char('/') + name;
    img.save(path);
    return path;
}
} // namespace

class TestSectionInsert : public QObject {
    Q_OBJECT
    TestEnv env;
    // Holds the project folder P0001 and the source pictures, and is removed together with the
    // test object.
    QTemporaryDir files;
    TestInsertContext context;
    TSectionEditor* panel = nullptr;
    TSectionInsert* cmds = nullptr;
    int project = 0;
    // Counts every dialog the commands try to run. answer decides each dialog's result.
    int dialogs = 0;
    std::function<int(QDialog*)> answer;

    // Writes the same html into HTML and TEMPLATE, so a template section (kind 8) shows the same
    // text. An empty data string binds NULL to DATA.
    int addSection(const QString& html, int tipo = 0, const QString& data = QString()) {
        SqlStatement st = DM->Db().prepare(
            "INSERT INTO SECTIONS (IDPROJECT, IDTIPO, NAME, HTML, TEMPLATE, DATA) VALUES (?, ?, 'S', ?, ?, ?)");
        st.bind(1, project);
        st.bind(2, tipo);
        st.bind(3, html);
        st.bind(4, html);
        st.bind(5, data.isEmpty() ? QVariant() : QVariant(data));
        st.run();
        return int(DM->Db().lastInsertId());
    }
    // Shows a fresh section and puts the caret at the end of element `at`.
    int open(const QString& html, const QString& at = QStringLiteral("p1"), int tipo = 0,
             const QString& data = QString()) {
        const int s = addSection(html, tipo, data);
        // CurSectionId is set as well as the panel's section, so anything that reads the current
        // section from state sees this one.
        DM->State().CurSectionId = s;
        panel->ShowSectionContent(s);
        settle(panel->editor());
        // An empty at leaves the new section with no caret placed, which insertNeedsAPlacedCaret
        // relies on.
        if (!at.isEmpty()) caretIn(panel->editor(), at);
        return s;
    }
    QString shown() { return panel->editor()->html(); }

private slots:
    void initTestCase() {
        QVERIFY(env.startDataModule());
        // The project folder path ends in '/', so file names are appended to it directly;
        // picture() therefore gets it with that slash chopped.
        DM->Db().exec("INSERT INTO PROJECTS (NAME, STATE, NUMHEAD, CSS) VALUES ('P', 0, 0, '')");
        project = int(DM->Db().lastInsertId());
        DM->State().CurProjectId = project;
        DM->State().pathCurPro = files.path() + QStringLiteral("/P0001/");
        QDir().mkpath(DM->State().pathCurPro);
        // With the context given, the panel asks TestInsertContext which page and tab are shown
        // and hands it the sections to edit.
        panel = new TSectionEditor(nullptr, &context);
        panel->resize(900, 600);
        panel->show();
        QVERIFY(panel->editor()->waitReady());
        panel->selectProject(project);
        cmds = panel->inserts();
        // Every dialog a command opens goes through this hook instead of running modally. With no
        // answer set, the dialog counts as rejected, so nothing is inserted.
        cmds->RunDialog = [this](QDialog* d) {
            ++dialogs;
            return answer ? answer(d) : int(QDialog::Rejected);
        };
    }
    void cleanupTestCase() { delete panel; }
    // Resets the count, the answer and the page answers before each test, so nothing from one test
    // reaches the next.
    void init() {
        dialogs = 0;
        answer = {};
        context = TestInsertContext();
    }

    void codeListing() {
        open("<p id=\"p1\">Antes</p>");
        answer = [](QDialog* d) {
            auto* dlg = qobject_cast<TFInsertCode*>(d);
            // Index 0 of the listing's kind combo. Listings are looked up later with TIPO 1 and
            // PlantUML figures with TIPO 2.
            dlg->CBTipoCodigo->setCurrentIndex(0);
            // The code holds <, &, quotes and spaces, to check that the row keeps it as typed
            // while the page escapes it.
            dlg->SynEdit->setText("x := 1; // <uno> & \"dos\"");
            return pressOk(dlg);
        };
        cmds->action("InsertCode")->trigger();
        // The newest listing row. Its CODE must equal the typed text, and its IDSECTION must be
        // the section shown.
        const int n = scalarInt("SELECT MAX(IDCODEPRO) FROM CODEPRO WHERE TIPO = 1");
        QVERIFY(n > 0);
        QCOMPARE(scalarText(QString("SELECT CODE FROM CODEPRO WHERE IDCODEPRO = %1").arg(n)),
                 QString("x := 1; // <uno> & \"dos\""));
        QCOMPARE(scalarInt(QString("SELECT IDSECTION FROM CODEPRO WHERE IDCODEPRO = %1").arg(n)), panel->sectionId());
        HtmlDoc d = HtmlDoc::parseFragment(shown());
        // The listing goes in as a pre element with class Code and an id of "PCO" plus the row id.
        // Its spaces show as non-breaking spaces.
        HtmlNode* pre = d.firstElementById("PCO" + QString::number(n));
        QVERIFY(pre);
        QCOMPARE(pre->tag(), QString("pre"));
        QVERIFY(pre->hasClass("Code"));
        QVERIFY(pre->text().contains(QString::fromUtf8("x\u00a0:=\u00a01;")));
        QVERIFY(panel->isChanged());
        // The insert button's default action becomes the command last used.
        QCOMPARE(cmds->insertButton()->defaultAction(), cmds->action("InsertCode"));
        // Text before the caret stays in its paragraph.
        QVERIFY(shown().startsWith("<p id=\"p1\">Antes</p><pre class=\"Code\" id=\"PCO"));

        // An empty listing writes no row and inserts nothing.
        const int rows = scalarInt("SELECT COUNT(*) FROM CODEPRO");
        const QString before = shown();
        answer = [](QDialog* d) {
            // Only blank lines: the command treats this as empty. Accepted is returned directly,
            // skipping the dialog's own OK checks.
            qobject_cast<TFInsertCode*>(d)->SynEdit->setText("\n\n");
            return int(QDialog::Accepted);
        };
        // One info box is expected for the empty listing, and the CODEPRO count and the text stay
        // the same.
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Info, QString());
        cmds->action("InsertCode")->trigger();
        QCOMPARE(scalarInt("SELECT COUNT(*) FROM CODEPRO"), rows);
        QCOMPARE(shown(), before);
    }

    // A section just opened has no caret of the user's: an insert command
    // says where to click instead of putting its item at the top of the text.
    void insertNeedsAPlacedCaret_data() {
        QTest::addColumn<QString>("command");
        // Every insert command that opens a dialog.
        for (const char* c : {"InsertCode", "InsertPlantUML", "InsertMath", "InsertTable", "menuAddImage"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void insertNeedsAPlacedCaret() {
        QFETCH(QString, command);
        open("<p id=\"p1\">Antes</p>", QString());
        const QString before = shown();
        {
            ScriptedDialogs boxes;
            // The box carries the language text infInsertNoCaret. No dialog is run, and the text
            // stays as it was.
            boxes.expect(DialogKind::Info, DM->Lng(QStringLiteral("infInsertNoCaret")));
            cmds->action(command)->trigger();
            QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
            QVERIFY(boxes.allConsumed());
        }
        // A count of zero proves that the command stopped before reaching its dialog.
        QCOMPARE(dialogs, 0);
        QCOMPARE(shown(), before);
        // With the caret placed the command goes on to its dialog.
        caretIn(panel->editor(), "p1");
        cmds->action(command)->trigger();
        // With the caret placed, exactly one dialog is run. With no answer set it is rejected, so
        // nothing is inserted.
        QCOMPARE(dialogs, 1);
    }

    void plantUml_data() {
        QTest::addColumn<QString>("title");
        // A title with <, > and &, to check the escaping in the caption and in alt. The untitled
        // row checks the bare figure.
        QTest::newRow("titled") << QString("Flujo <A> & B");
        QTest::newRow("untitled") << QString();
    }
    void plantUml() {
        QFETCH(QString, title);
        open("<p id=\"p1\">x</p>");
        answer = [title](QDialog* d) {
            auto* dlg = qobject_cast<TFSelectPlantUML*>(d);
            // Iniciar hands the dialog the drawing bytes, the source, the title and an empty
            // fourth argument. Accepted is returned directly, without pressing OK.
            dlg->Iniciar(QByteArray(kSvg), "@startuml\nA -> B\n@enduml", title, QString());
            return int(QDialog::Accepted);
        };
        cmds->action("InsertPlantUML")->trigger();
        // PlantUML rows have TIPO 2. TITLE is stored as given, even when empty.
        const int n = scalarInt("SELECT MAX(IDCODEPRO) FROM CODEPRO WHERE TIPO = 2");
        QCOMPARE(scalarText(QString("SELECT TITLE FROM CODEPRO WHERE IDCODEPRO = %1").arg(n)), title);
        QVERIFY(scalarText(QString("SELECT CODE FROM CODEPRO WHERE IDCODEPRO = %1").arg(n)).contains("A -> B"));
        // The picture is written in the project folder as "U", the row id padded to five digits,
        // and ".svg": id 12 gives U00012.svg.
        const QString file = DM->State().pathCurPro + QString("U%1.svg").arg(n, 5, 10, QChar('0'));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray(kSvg));
        HtmlDoc d = HtmlDoc::parseFragment(shown());
        // Without a title the figure is a bare img with no id and no caption, so it is found by
        // its src among all elements.
        if (title.isEmpty()) {
            QVERIFY(!d.firstElementById("Uml" + QString::number(n)));
            bool bare = false;
            for (HtmlNode* el : d.elements())
                bare = bare || (el->tag() == "img" && el->attribute("src") == file && el->id().isEmpty());
            QVERIFY(bare);
            // Its source survives the purge of unused rows while the picture is in the section.
            QVERIFY(panel->SaveSection());
            // The purge is called with an empty last argument and must still find the row as used,
            // through the picture's file in the saved section.
            ProjectDoc::PurgeOrphans(DM->Db(), project, QString());
            QCOMPARE(scalarInt(QString("SELECT COUNT(*) FROM CODEPRO WHERE IDCODEPRO = %1").arg(n)), 1);
        } else {
            // With a title the img has id "Uml" plus the row id, and the title as alt. The caption
            // span "TiUml" plus the id shows the title escaped.
            HtmlNode* img = d.firstElementById("Uml" + QString::number(n));
            QVERIFY(img);
            QCOMPARE(img->attribute("src"), file);
            QCOMPARE(img->attribute("alt"), title);
            QCOMPARE(d.firstElementById("TiUml" + QString::number(n))->text(), title);
            QVERIFY(shown().contains("Flujo &lt;A&gt; &amp; B</span>"));
        }
    }

    void imageFigure_data() {
        QTest::addColumn<bool>("caption");
        // Align index 0 goes with a captioned figure; 1 and 2 give a bare picture aligned left or
        // right.
        QTest::addColumn<int>("align");
        QTest::newRow("caption") << true << 0;
        QTest::newRow("bare, left") << false << 1;
        QTest::newRow("bare, right") << false << 2;
    }
    void imageFigure() {
        QFETCH(bool, caption);
        QFETCH(int, align);
        const QString src = picture(files.path(), "foto.png", 30, 20);
        open("<p id=\"p1\">x</p>");
        // Captured by reference. This is sound only because the dialog runs inside trigger, while
        // the locals still exist.
        answer = [&](QDialog* d) {
            auto* dlg = qobject_cast<TFAddImage*>(d);
            dlg->TakeFile(src);
            dlg->edTitle->setText("Vista <general>");
            dlg->ckIncTitle->setChecked(caption);
            dlg->SetAlignIndex(align);
            return pressOk(dlg);
        };
        // Cleared first, so the check after the command shows that the command itself set it.
        DM->State().fChangeFigure = false;
        cmds->action("menuAddImage")->trigger();
        // A stored figure makes the document's list of figures stale.
        QVERIFY(DM->State().fChangeFigure);
        const int n = scalarInt("SELECT MAX(IDFIGURE) FROM FIGURES");
        // The stored picture is named "I", the padded row id and the source's extension: id 7 from
        // a png gives I00007.png.
        const QString name = QString("I%1.png").arg(n, 5, 10, QChar('0'));
        QCOMPARE(scalarText(QString("SELECT NAME FROM FIGURES WHERE IDFIGURE = %1").arg(n)), name);
        QCOMPARE(scalarText(QString("SELECT DESCRIP FROM FIGURES WHERE IDFIGURE = %1").arg(n)), QString("Vista <general>"));
        // IDDRAW is 0 for a picture taken from a file.
        QCOMPARE(scalarInt(QString("SELECT IDDRAW FROM FIGURES WHERE IDFIGURE = %1").arg(n)), 0);
        QVERIFY(QFile::exists(DM->State().pathCurPro + name));
        // No file with the ".part" suffix is left next to the stored picture.
        QVERIFY(!QFile::exists(DM->State().pathCurPro + name + ".part"));
        HtmlDoc d = HtmlDoc::parseFragment(shown());
        HtmlNode* img = d.firstElementById("Img" + QString::number(n));
        // Only a captioned figure gives its img the id "Img" plus the row id. A bare one is found
        // as the only img in the text.
        QCOMPARE(img != nullptr, caption);
        if (!caption) {
            for (HtmlNode* el : d.elements())
                if (el->tag() == "img") img = el;
            QCOMPARE(img->attribute("align"), QString(align == 1 ? "left" : "right"));
        } else {
            QCOMPARE(d.firstElementById("TiImg" + QString::number(n))->text(), QString("Vista <general>"));
        }
        QCOMPARE(img->attribute("src"), DM->State().pathCurPro + name);
    }

    // A picture that cannot be written on a full disk is said as such, like
    // every other file the program writes, and the section is left alone.
    void pictureOnFullDiskSaysWhy_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("image figure") << "menuAddImage";
        QTest::newRow("PlantUML figure") << "InsertPlantUML";
    }
    void pictureOnFullDiskSaysWhy() {
        QFETCH(QString, command);
        // 300 by 200 pixels, so the picture's file is far larger than the 10-byte write limit set
        // below.
        const QString src = picture(files.path(), "lleno.png", 300, 200);
        open("<p id=\"p1\">x</p>");
        // One answer serves both commands. The image dialog gets the file and a title and has its
        // OK pressed; any other dialog here is the PlantUML one, handed the drawing directly.
        answer = [&](QDialog* d) {
            if (auto* image = qobject_cast<TFAddImage*>(d)) {
                image->TakeFile(src);
                image->edTitle->setText("Lleno");
                return pressOk(image);
            }
            qobject_cast<TFSelectPlantUML*>(d)->Iniciar(QByteArray(kSvg), "@startuml\nA -> B\n@enduml", "Lleno",
                                                        QString());
            return int(QDialog::Accepted);
        };
        const QString before = shown();
        // The project folder's file list before the command, to show that no file is left behind,
        // not even a partial one.
        const QStringList filesBefore = QDir(DM->State().pathCurPro).entryList(QDir::Files);
        ScriptedDialogs boxes;
        // Exactly one error box is expected, carrying the disk-full wording in the program's
        // language.
        boxes.expect(DialogKind::Error, "no queda espacio en el disco");
        // The 10-byte limit holds only for this command and is lifted with -1 right after, so
        // later writes in the run are not cut short.
        WholeFile::SetWriteLimitForTests(10);
        cmds->action(command)->trigger();
        WholeFile::SetWriteLimitForTests(-1);
        QVERIFY2(boxes.failures().isEmpty() && boxes.allConsumed(), qPrintable(boxes.failures().join('\n')));
        QCOMPARE(shown(), before);
        QCOMPARE(QDir(DM->State().pathCurPro).entryList(QDir::Files), filesBefore);
    }

    void plainTable() {
        open("<p id=\"p0\">arriba</p><p id=\"p1\">abc</p>");
        answer = [](QDialog* d) {
            auto* dlg = qobject_cast<TFTableND*>(d);
            // 2 rows, 3 columns and width 80 %. The title holds & to check its escaping in the
            // caption.
            dlg->SENumRows->setValue(2);
            dlg->SENumCols->setValue(3);
            dlg->seTableWidth->setValue(80);
            dlg->edTitle->setText("Datos & más");
            return pressOk(dlg);
        };
        cmds->action("InsertTable")->trigger();
        QCOMPARE(dialogs, 1);
        const int n = scalarInt("SELECT MAX(IDTABLEDATA) FROM TABLEDATA");
        const QString id = "Tbn" + QString::number(n);
        // A plain table's TABLEDATA row has IDSECDATA 0. Its TBSTYLE holds CSS keyed by the
        // table's own id, and VIEWDATA is filled.
        QCOMPARE(scalarInt(QString("SELECT IDSECDATA FROM TABLEDATA WHERE IDTABLEDATA = %1").arg(n)), 0);
        const QString css = scalarText(QString("SELECT TBSTYLE FROM TABLEDATA WHERE IDTABLEDATA = %1").arg(n));
        QVERIFY(css.contains(id));
        QVERIFY(!css.contains("tb1"));
        QVERIFY(!scalarText(QString("SELECT VIEWDATA FROM TABLEDATA WHERE IDTABLEDATA = %1").arg(n)).isEmpty());
        const QString html = shown();
        // The table comes after p1, where the caret was. Its id and class are both "Tbn" plus the
        // row id, its width is an inline style, and its empty cells hold &nbsp;.
        QVERIFY2(html.startsWith("<p id=\"p0\">arriba</p><p id=\"p1\">abc</p><table id=\"" + id + "\" class=\"" +
                                 id + "\" style=\"width: 80%\"><tbody><tr><td>&nbsp;</td><td>&nbsp;</td>"),
                 qPrintable(html));
        // The caption is a span with id "tTb" plus the row id, holding the escaped title.
        QVERIFY(html.contains("<span id=\"tTb" + QString::number(n) + "\">Datos &amp; más</span>"));
        // The project CSS is made again, stored and given to the editor.
        QCOMPARE(panel->editor()->styles(), scalarText(QString("SELECT CSS FROM PROJECTS WHERE IDPROJECT = %1").arg(project)));
        QVERIFY(!panel->editor()->styles().isEmpty());
    }

    // A table goes in where the caret is, as a figure or a listing does: the
    // caret's line is split there and keeps its text, a list item stays in
    // its list ("[T]" stands for the new table).
    void plainTableKeepsTheCaretsLine_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("caretId");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("expected");
        // Offset 5 splits "Cada reparación" after "Cada ". The second half becomes a new paragraph
        // without an id, and the table goes between the two parts.
        QTest::newRow("middle of a line") << "<p id=\"p1\">Cada reparación</p>" << "p1" << 5
                                          << "<p id=\"p1\">Cada </p>[T]<p>reparación</p>";
        QTest::newRow("end of a line") << "<p id=\"p1\">Cada reparación</p><p id=\"p2\">Fin</p>" << "p1" << -1
                                       << "<p id=\"p1\">Cada reparación</p>[T]<p id=\"p2\">Fin</p>";
        // After a heading, an empty paragraph with a br follows the table, so there is a line to
        // type on after it.
        QTest::newRow("heading") << "<h3 id=\"p1\">Piezas</h3>" << "p1" << -1 << "<h3 id=\"p1\">Piezas</h3>[T]<p><br></p>";
        // In a list item, the table and the empty paragraph go inside that item, and the next item
        // is untouched.
        QTest::newRow("list item")
            << "<ul id=\"u\"><li id=\"p1\">Frenos</li><li id=\"l2\">Cambios</li></ul>" << "p1" << -1
            << "<ul id=\"u\"><li id=\"p1\">Frenos[T]<p><br></p></li><li id=\"l2\">Cambios</li></ul>";
    }
    void plainTableKeepsTheCaretsLine() {
        QFETCH(QString, stored);
        QFETCH(QString, caretId);
        QFETCH(int, offset);
        QFETCH(QString, expected);
        // The section opens with no caret, which is then placed at the row's offset.
        open(stored, QString());
        caretIn(panel->editor(), caretId, offset);
        answer = [](QDialog* d) {
            auto* dlg = qobject_cast<TFTableND*>(d);
            dlg->SENumRows->setValue(1);
            dlg->SENumCols->setValue(2);
            dlg->edTitle->setText("Piezas");
            return pressOk(dlg);
        };
        cmds->action("InsertTable")->trigger();
        const int n = scalarInt("SELECT MAX(IDTABLEDATA) FROM TABLEDATA");
        QString html = shown();
        // The greedy .* reaches the last </table>, which works because each of these texts holds
        // only the one new table.
        const QRegularExpression table(QStringLiteral("<table id=\"Tbn%1\".*</table>").arg(n));
        const QRegularExpressionMatch m = table.match(html);
        QVERIFY2(m.hasMatch(), qPrintable(html));
        // The new table's cells are empty: no text of the section went into them.
        QVERIFY2(m.captured(0).contains("<tbody><tr><td>&nbsp;</td><td>&nbsp;</td></tr><tr class=\"TitleList\">"),
                 qPrintable(m.captured(0)));
        // The table is cut out and replaced by the [T] marker, so everything around it is compared
        // to the row's expected text in one go.
        html.replace(m.capturedStart(0), m.capturedLength(0), QStringLiteral("[T]"));
        QCOMPARE(html, expected);
    }

    void formula() {
        open("<p id=\"p1\">Sea </p>");
        answer = [](QDialog* d) {
            // The MathML is typed as plain text, and pressOk runs the dialog's own checks.
            qobject_cast<TFFormula*>(d)->memMath->setPlainText("<math><msup><mi>y</mi><mn>2</mn></msup></math>");
            return pressOk(d);
        };
        cmds->action("InsertMath")->trigger();
        const QString html = shown();
        QVERIFY2(html.contains("<math><msup><mi>y</mi><mn>2</mn></msup></math>"), qPrintable(html));
        // The shown text holds only the MathML. None of the editor's drawing markup, whose class
        // starts with murelo, is in it.
        QVERIFY(!html.contains("murelo"));
        // The drawing checks run only when the formula renderer is available. The rest of the test
        // runs either way.
        if (TFormulaRenderer::Available()) {
            QTRY_VERIFY(panel->editor()->evaluate("document.querySelectorAll('span.murelo-math svg').length").toInt() == 1);
            // KeptDrawing gives the SVG kept in the project folder for this exact MathML.
            const QString kept = Formula::KeptDrawing(DM->State().pathCurPro, "<math><msup><mi>y</mi><mn>2</mn></msup></math>");
            QVERIFY(kept.contains("<svg"));
            // WithDrawings puts a span of class formula holding the SVG in place of the math
            // element, for the generated document.
            const QString print = Formula::WithDrawings("<p>a <math><msup><mi>y</mi><mn>2</mn></msup></math></p>",
                                                        DM->State().pathCurPro);
            QVERIFY(print.startsWith("<p>a <span class=\"formula\"><svg"));
        }
        // Cancel leaves the section as it was.
        const QString before = shown();
        // A cancelled dialog leaves the text as it was.
        answer = [](QDialog*) { return int(QDialog::Rejected); };
        cmds->action("InsertMath")->trigger();
        QCOMPARE(shown(), before);
    }

    // A stored formula is drawn when its section is shown.
    void storedFormulaDrawn() {
        if (!TFormulaRenderer::Available()) QSKIP("no MathJax");
        open("<p>Sea</p><math><mi>E</mi><mo>=</mo><mi>m</mi><msup><mi>c</mi><mn>2</mn></msup></math><p>fin</p>");
        // The first drawing of a stored formula may take long, so the wait allows up to 20
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(
            panel->editor()->evaluate("document.querySelectorAll('span.murelo-math svg').length").toInt() == 1, 20000);
        // The glyphs themselves are drawn: the formula's group has a size.
        const int width = panel->editor()
                              ->evaluate("Math.round(document.querySelector('span.murelo-math svg g').getBBox().width)")
                              .toInt();
        // A width of more than 10 pixels shows that glyphs were drawn, not just an empty svg.
        QVERIFY2(width > 10, qPrintable(QString::number(width)));
    }

    void link() {
        open("<p id=\"p1\">ver manual ahora</p>");
        // Selects characters 4 to 10 of "ver manual ahora", that is "manual", which becomes the
        // link's text.
        panel->editor()->evaluate("(function(){var t=document.getElementById('p1').firstChild;var r=document.createRange();"
                                  "r.setStart(t,4);r.setEnd(t,10);getSelection().removeAllRanges();getSelection().addRange(r);})()");
        answer = [](QDialog* d) {
            qobject_cast<TFSelBookmark*>(d)->SetSelLink("#TIT7");
            return pressOk(d);
        };
        cmds->action("AddUrl")->trigger();
        QCOMPARE(shown(), QString("<p id=\"p1\">ver <a href=\"#TIT7\">manual</a> ahora</p>"));
        // The link is changed in place, then removed.
        caretIn(panel->editor(), "p1", -1);
        // A collapsed caret at offset 2 inside the link text. The command then changes that link's
        // target instead of making a new link.
        panel->editor()->evaluate("(function(){var t=document.querySelector('a').firstChild;var r=document.createRange();"
                                  "r.setStart(t,2);r.collapse(true);getSelection().removeAllRanges();getSelection().addRange(r);})()");
        answer = [](QDialog* d) {
            qobject_cast<TFSelBookmark*>(d)->SetSelLink("https://ejemplo.org/");
            return pressOk(d);
        };
        cmds->action("AddUrl")->trigger();
        QCOMPARE(shown(), QString("<p id=\"p1\">ver <a href=\"https://ejemplo.org/\">manual</a> ahora</p>"));
        // kRemoveLink as the dialog's result removes the link, and its text stays in a span.
        answer = [](QDialog*) { return TFSelBookmark::kRemoveLink; };
        cmds->action("AddUrl")->trigger();
        QCOMPARE(shown(), QString("<p id=\"p1\">ver <span>manual</span> ahora</p>"));
    }

    // With nothing selected a new link goes in at the caret, and its text is
    // the chosen place's title, or the typed address: no word or character
    // next to the caret is taken for it.
    void linkWithNothingSelected_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("fromTree");
        QTest::addColumn<QString>("expected");
        // Each row gives the caret offset, whether the target is picked in the dialog's tree, and
        // the expected text. In the tree row, %1 stands for the target section's id.
        QTest::newRow("after a full stop, address")
            << -1 << false << "<p id=\"p1\">Fin de la sección.<a href=\"https://taller.example/\">https://taller.example/</a></p>";
        QTest::newRow("inside a word, address")
            << 2 << false << "<p id=\"p1\">Fi<a href=\"https://taller.example/\">https://taller.example/</a>n de la sección.</p>";
        QTest::newRow("after a full stop, section title")
            << -1 << true << "<p id=\"p1\">Fin de la sección.<a href=\"#TIT%1\">Piezas y frenos</a></p>";
    }
    void linkWithNothingSelected() {
        QFETCH(int, offset);
        QFETCH(bool, fromTree);
        QFETCH(QString, expected);
        // A section named "Piezas y frenos" with PRINTTITLE 1, so the dialog's tree offers it, and
        // its link is "#TIT" plus its id.
        const int target = addSection("<p>t</p>");
        DM->Db().exec(QString("UPDATE SECTIONS SET NAME = 'Piezas y frenos', PRINTTITLE = 1 WHERE IDSECTION = %1").arg(target));
        open("<p id=\"p1\">Fin de la sección.</p>", QString());
        caretIn(panel->editor(), "p1", offset);
        answer = [&](QDialog* d) {
            auto* dlg = qobject_cast<TFSelBookmark*>(d);
            // For an address, both the edit field and the selected link are set to it.
            if (!fromTree) {
                dlg->edUrl->setText("https://taller.example/");
                dlg->SetSelLink("https://taller.example/");
            } else {
                // Walks every item of the tree and selects the one whose link is the target
                // section's.
                for (QTreeWidgetItemIterator it(dlg->tree); *it; ++it)
                    if (TFSelBookmark::Book(*it).Link == QString("#TIT%1").arg(target)) dlg->tree->setCurrentItem(*it);
            }
            return pressOk(d);
        };
        cmds->action("AddUrl")->trigger();
        QCOMPARE(dialogs, 1);
        // The expected text is filled with the target's id only when it holds %1.
        QCOMPARE(shown(), expected.contains("%1") ? expected.arg(target) : expected);
        QVERIFY(panel->isChanged());
    }

    void tagMenus() {
        open("<p id=\"p1\">v</p>");
        // With no REPLACETAG rows for the project, InsertTag puts the empty tag [##] at the caret.
        cmds->FillReplaceTagMenu();
        cmds->action("InsertTag")->trigger();
        QCOMPARE(shown(), QString("<p id=\"p1\">v[##]</p>"));
        // Three tags of TIPO 1 for this project. The menu gets one action each, and the second
        // action inserts [#cliente#].
        for (const char* t : {"version", "cliente", "fecha"})
            DM->Db().exec(QString("INSERT INTO REPLACETAG (IDPROJECT, TIPO, TAG, VALUE) VALUES (%1, 1, '%2', '')")
                              .arg(project)
                              .arg(t));
        cmds->FillReplaceTagMenu();
        QCOMPARE(cmds->replaceTagMenu()->actions().size(), 3);
        const QString before = shown();
        cmds->action("InsertTag")->trigger(); // the drop-down offers the tags instead
        QCOMPARE(shown(), before);
        cmds->replaceTagMenu()->actions().at(1)->trigger();
        QVERIFY(shown().contains("[#cliente#]"));

        // DATA lists two fields, nombre and paid, so the template tag menu of this kind-8 section
        // has two actions.
        const QString data = R"({"flds":[{"id":"nombre","ty":0},{"id":"paid","ty":7}]})";
        open("<p id=\"p1\">r</p>", "p1", 8, data);
        QCOMPARE(cmds->templateTagMenu()->actions().size(), 2);
        // Triggered second then first, so the tags are appended at the caret in that order. The
        // two fields give tags of different forms, as the comparison shows.
        cmds->templateTagMenu()->actions().at(1)->trigger();
        cmds->templateTagMenu()->actions().at(0)->trigger();
        QCOMPARE(shown(), QString("<p id=\"p1\">r[|paid||][|nombre|]</p>"));
    }

    // Ctrl+click round trips: the item's element, row and file change, all
    // markup around it stays byte for byte; a plain click changes nothing.
    void clickToEdit() {
        const QString folder = DM->State().pathCurPro;
        // An image figure with its file.
        const int fig = SectionInsert::AppendImageFigure(DM->Db(), project, 0, "Antes");
        const QString oldName = QString("I%1.png").arg(fig, 5, 10, QChar('0'));
        picture(folder.chopped(1), oldName, 10, 10);
        SectionInsert::SetFigure(DM->Db(), fig, oldName, "Antes");
        // A plain table and a listing.
        const int tb = SectionInsert::AppendPlainTable(DM->Db(), project, 0, "{}");
        const int code = SectionInsert::AppendCodeListing(DM->Db(), project, 0, 0, "a := 1;");
        const QString before = "<p id=\"b\">Texto <b>uno</b> &amp; más</p>";
        const QString after = "<p id=\"a\">Fin <i>dos</i></p>";
        // FigureHtml builds the captioned figure markup that an insert would give, for the picture
        // path, title and row id given.
        const QString figure = SectionInsert::FigureHtml(folder + oldName, "Antes", 0, 0, fig, 0, true, 0);
        const QString table = "<table id=\"Tbn" + QString::number(tb) + "\" class=\"Tbn" + QString::number(tb) +
                              "\" style=\"width: 50%\"><tbody><tr><td>&nbsp;</td><td>&nbsp;</td></tr>" +
                              SectionHtml::PlainTableCaptionRow(tb, 2, "T") + "</tbody></table>";
        const QString listing = "<pre class=\"Code\" id=\"PCO" + QString::number(code) + "\"><code>a</code></pre>";
        // Markup with b, i and an entity sits around each item, and every round trip must keep it
        // byte for byte.
        open(before + figure + "<p id=\"m\">medio</p>" + table + "<p id=\"n\">x</p>" + listing + after, QString());
        const QString start = shown();
        auto unchangedAround = [&](const QString& now) {
            QVERIFY2(now.startsWith(before), qPrintable(now));
            QVERIFY2(now.endsWith(after), qPrintable(now));
            QVERIFY(now.contains("<p id=\"m\">medio</p>"));
            QVERIFY(now.contains("<p id=\"n\">x</p>"));
        };

        // A plain click only moves the caret.
        ctrlClick(panel->editor(), "Img" + QString::number(fig), false);
        // Long enough for a dialog to start if the plain click wrongly opened one.
        QTest::qWait(200);
        QCOMPARE(dialogs, 0);
        QCOMPARE(shown(), start);

        // The title of the image figure: DESCRIP and caption change, the file and alt stay.
        answer = [](QDialog* d) {
            qobject_cast<TFAddImage*>(d)->edTitle->setText("Después <1>");
            return pressOk(d);
        };
        // The page answers the click asynchronously, so the dialog count and the row are polled.
        ctrlClick(panel->editor(), "Img" + QString::number(fig));
        QTRY_COMPARE(dialogs, 1);
        QTRY_COMPARE(scalarText(QString("SELECT DESCRIP FROM FIGURES WHERE IDFIGURE = %1").arg(fig)), QString("Después <1>"));
        QString now = shown();
        QVERIFY(now.contains("<span id=\"TiImg" + QString::number(fig) + "\">Después &lt;1&gt;</span>"));
        // alt keeps the former title, and the picture file is not touched by a title change.
        QVERIFY(now.contains("alt=\"Antes\""));
        QVERIFY(QFile::exists(folder + oldName));
        unchangedAround(now);

        // Another file with another extension: a file of its own; the former
        // one stays for Ctrl+Z (see pictureTakenBackStillShows).
        const QString jpg = picture(files.path(), "nueva.jpg", 12, 8);
        answer = [jpg](QDialog* d) {
            qobject_cast<TFAddImage*>(d)->TakeFile(jpg);
            return pressOk(d);
        };
        ctrlClick(panel->editor(), "Img" + QString::number(fig));
        QTRY_COMPARE(dialogs, 2);
        // A jpg gives the figure a new file, "I", the padded id and ".jpg". NAME follows it, while
        // the png stays in the folder.
        const QString newName = QString("I%1.jpg").arg(fig, 5, 10, QChar('0'));
        QTRY_COMPARE(scalarText(QString("SELECT NAME FROM FIGURES WHERE IDFIGURE = %1").arg(fig)), newName);
        QVERIFY(QFile::exists(folder + newName));
        QVERIFY(QFile::exists(folder + oldName));
        now = shown();
        QVERIFY2(now.contains("src=\"" + folder + newName + "\""), qPrintable(now));
        unchangedAround(now);

        // The plain table's width and style.
        answer = [](QDialog* d) {
            auto* dlg = qobject_cast<TFTableND*>(d);
            // The width changes to 65 % and the title to "Nueva". TBSTYLE is still keyed by the
            // table's id.
            dlg->seTableWidth->setValue(65);
            dlg->edTitle->setText("Nueva");
            return pressOk(d);
        };
        ctrlClick(panel->editor(), "Tbn" + QString::number(tb));
        QTRY_COMPARE(dialogs, 3);
        QTRY_VERIFY(shown().contains("style=\"width: 65%\""));
        now = shown();
        QVERIFY(now.contains("<span id=\"tTb" + QString::number(tb) + "\">Nueva</span>"));
        QVERIFY(scalarText(QString("SELECT TBSTYLE FROM TABLEDATA WHERE IDTABLEDATA = %1").arg(tb)).contains("Tbn" + QString::number(tb)));
        unchangedAround(now);

        // The listing: its row and its inner markup; the pre keeps class and id.
        answer = [](QDialog* d) {
            qobject_cast<TFInsertCode*>(d)->SynEdit->setText("b := 2;");
            return pressOk(d);
        };
        ctrlClick(panel->editor(), "PCO" + QString::number(code));
        QTRY_COMPARE(dialogs, 4);
        QTRY_COMPARE(scalarText(QString("SELECT CODE FROM CODEPRO WHERE IDCODEPRO = %1").arg(code)), QString("b := 2;"));
        now = shown();
        QVERIFY(now.contains("<pre class=\"Code\" id=\"PCO" + QString::number(code) + "\">"));
        // The new code shows with non-breaking spaces inside the pre, which keeps its class and
        // id.
        QVERIFY(now.contains(QString::fromUtf8("b&nbsp;:=&nbsp;2;")));
        unchangedAround(now);
        QVERIFY(panel->isChanged());
    }

    // Ctrl+click on a PlantUML figure, its text changed and Guardar pressed
    // without asking for the drawing: the row, the picture and the section
    // take the new text.
    void plantUmlEditedTextIsKept() {
        class PlantUmlServer server; // (the page's function of that name is not meant)
        // A local PlantUML server. The test stops with the server's error text if it did not
        // start.
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        // The options are saved here and restored at the end, so the server's address does not
        // reach later tests.
        const JsonValue options = Opciones.setOp;
        Opciones.setOp["plantuml"] = JsonValue::object();
        Opciones.setOp["plantuml"]["url"] = server.baseUrl().toStdString();
        const QString folder = DM->State().pathCurPro;
        const int n = SectionInsert::AppendPlantUml(DM->Db(), project, 0, "Flujo", "@startuml\nA -> B\n@enduml");
        const QString file = folder + SectionHtml::PlantUmlFileName(n);
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(kSvg);
        }
        open("<p id=\"b\">x</p>" + SectionInsert::FigureHtml(file, "Flujo", 0, 0, n, 0, true, SectionInsert::fkUml) +
                 "<p id=\"a\">y</p>",
             QString());
        const QString typed = "@startuml\nCliente -> Tienda: pedido\n@enduml";
        answer = [&](QDialog* d) {
            auto* dlg = qobject_cast<TFSelectPlantUML*>(d);
            // The dialog's own OK is clicked. It may first ask the server for the drawing, so the
            // loop waits up to 60 seconds for a result.
            dlg->memPlant->setText(typed);
            dlg->butAceptar->click();
            QDeadlineTimer deadline(60000);
            while (dlg->result() == 0 && !deadline.hasExpired()) QTest::qWait(20);
            return dlg->result();
        };
        ctrlClick(panel->editor(), "Uml" + QString::number(n));
        QTRY_COMPARE(dialogs, 1);
        QTRY_COMPARE_WITH_TIMEOUT(scalarText(QString("SELECT CODE FROM CODEPRO WHERE IDCODEPRO = %1").arg(n)), typed,
                                  60000);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The picture file was written again from the new text, so it now holds "Tienda".
        QVERIFY(f.readAll().contains("Tienda"));
        QVERIFY(panel->isChanged());
        Opciones.setOp = options;
    }

    // Ctrl+click with the mouse anywhere inside a listing (a span of its
    // highlighting), a table (a cell, the caption) or a figure (its caption)
    // opens that item's dialog.
    void ctrlClickInsideAnItem_data() {
        // Each row gives a CSS selector inside one item and the class name of the dialog a
        // Ctrl+click there must open.
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("listing's highlighted word") << "pre span.kw" << "TFInsertCode";
        QTest::newRow("listing's plain text line") << "pre span.line2" << "TFInsertCode";
        QTest::newRow("table cell") << "td.cell" << "TFTableND";
        QTest::newRow("bold text in a cell") << "td.cell b" << "TFTableND";
        QTest::newRow("table caption") << "span.caption" << "TFTableND";
        QTest::newRow("figure caption") << "span.figureTitle" << "TFAddImage";
    }
    void ctrlClickInsideAnItem() {
        QFETCH(QString, selector);
        QFETCH(QString, dialog);
        const QString folder = DM->State().pathCurPro;
        const int fig = SectionInsert::AppendImageFigure(DM->Db(), project, 0, "Rueda");
        const QString name = QString("I%1.png").arg(fig, 5, 10, QChar('0'));
        picture(folder.chopped(1), name, 40, 20);
        SectionInsert::SetFigure(DM->Db(), fig, name, "Rueda");
        const int tb = SectionInsert::AppendPlainTable(DM->Db(), project, 0, "{}");
        const int code = SectionInsert::AppendCodeListing(DM->Db(), project, 0, 0, "mov ax, 1");
        QString figure = SectionInsert::FigureHtml(folder + name, "Rueda", 0, 0, fig, 0, true, 0);
        // Classes are added to the captions so that the selectors can find them.
        figure.replace(QString("<span id=\"TiImg%1\">").arg(fig), QString("<span id=\"TiImg%1\" class=\"figureTitle\">").arg(fig));
        QString caption = SectionHtml::PlainTableCaptionRow(tb, 2, "Piezas");
        caption.replace(QString("<span id=\"tTb%1\">").arg(tb), QString("<span id=\"tTb%1\" class=\"caption\">").arg(tb));
        open("<p id=\"p1\">Antes</p><pre class=\"Code\" id=\"PCO" + QString::number(code) +
                 "\"><span class=\"kw\" style=\"color:#00f\">mov</span> ax, 1\n<span class=\"line2\">int 21h</span></pre>"
                 "<table id=\"Tbn" + QString::number(tb) + "\" class=\"Tbn" + QString::number(tb) +
                 "\" style=\"width: 50%\"><tbody><tr><td class=\"cell\"><b>Cadena</b> y piñón</td><td>2</td></tr>" + caption +
                 "</tbody></table>" + figure + "<p id=\"p2\">Fin</p>",
             QString());
        const QString before = shown();
        QString met;
        answer = [&](QDialog* d) {
            // Records the class of the dialog the click opened and cancels it, so the text must
            // stay as it was.
            met = QString::fromLatin1(d->metaObject()->className());
            return int(QDialog::Rejected);
        };
        // A real click lands on the innermost element under the pointer, such as the b inside a
        // cell. The item has to be found from there.
        mouseCtrlClick(panel->editor(), selector);
        QTRY_COMPARE(dialogs, 1);
        QCOMPARE(met, dialog);
        QCOMPARE(shown(), before);
    }

    // A caption changed by Ctrl+click and taken back with Ctrl+Z (one step
    // for the whole edit): the next Ctrl+click offers the caption the
    // section shows, and the same new title given again goes into the
    // caption again.
    void captionTakenBackIsOfferedAsShown_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("image figure") << "Img";
        QTest::newRow("PlantUML figure") << "Uml";
        QTest::newRow("plain table") << "Tbn";
    }
    void captionTakenBackIsOfferedAsShown() {
        QFETCH(QString, kind);
        const QString folder = DM->State().pathCurPro;
        int n = 0;
        QString figure, titleId;
        // Builds one item of the given kind with the caption "Rueda". titleId is the id of its
        // caption element.
        if (kind == "Tbn") {
            n = SectionInsert::AppendPlainTable(DM->Db(), project, 0, "{}");
            figure = "<table id=\"Tbn" + QString::number(n) + "\" class=\"Tbn" + QString::number(n) +
                     "\" style=\"width: 50%\"><tbody><tr><td>&nbsp;</td></tr>" +
                     SectionHtml::PlainTableCaptionRow(n, 1, "Rueda") + "</tbody></table>";
            titleId = SectionHtml::TableTitleId(n);
        } else if (kind == "Uml") {
            n = SectionInsert::AppendPlantUml(DM->Db(), project, 0, "Rueda", "@startuml\nA -> B\n@enduml");
            QVERIFY(SectionInsert::WriteFileReplacing(folder + SectionHtml::PlantUmlFileName(n), kSvg));
            figure = SectionInsert::FigureHtml(folder + SectionHtml::PlantUmlFileName(n), "Rueda", 0, 0, n, 0, true,
                                               SectionInsert::fkUml);
        } else {
            n = SectionInsert::AppendImageFigure(DM->Db(), project, 0, "Rueda");
            const QString name = QString("I%1.png").arg(n, 5, 10, QChar('0'));
            picture(folder.chopped(1), name, 40, 20);
            SectionInsert::SetFigure(DM->Db(), n, name, "Rueda");
            figure = SectionInsert::FigureHtml(folder + name, "Rueda", 0, 0, n, 0, true, SectionInsert::fkImg);
        }
        // For figures the caption id is "Ti", the kind and the row id: image 12 gives TiImg12.
        if (titleId.isEmpty()) titleId = "Ti" + kind + QString::number(n);
        open("<p id=\"p1\">Antes</p>" + figure + "<p id=\"p2\">Fin</p>", QString());
        const QString start = shown();
        QString offered;
        // Each dialog records the title it offers and then gives "Rueda trasera". The table dialog
        // also changes the width, so that its edit touches more than the caption.
        answer = [&](QDialog* d) {
            if (auto* table = qobject_cast<TFTableND*>(d)) {
                offered = table->edTitle->text();
                table->edTitle->setText("Rueda trasera");
                table->seTableWidth->setValue(65);
                return pressOk(table);
            }
            if (auto* image = qobject_cast<TFAddImage*>(d)) {
                offered = image->edTitle->text();
                image->edTitle->setText("Rueda trasera");
                return pressOk(image);
            }
            auto* uml = qobject_cast<TFSelectPlantUML*>(d);
            offered = uml->Title();
            uml->Iniciar(QByteArray(kSvg), "@startuml\nA -> B\n@enduml", "Rueda trasera", QString());
            return int(QDialog::Accepted);
        };
        // Reads the caption's text from the page by id.
        auto caption = [&] { return panel->editor()->elementById(titleId).value("text").toString(); };
        ctrlClick(panel->editor(), kind + QString::number(n));
        QTRY_COMPARE(dialogs, 1);
        QCOMPARE(offered, QString("Rueda"));
        QTRY_COMPARE(caption(), QString("Rueda trasera"));

        // One Ctrl+Z takes the whole edit back.
        undo(panel->editor());
        // A single undo returns the whole text to where it started.
        QCOMPARE(shown(), start);
        ctrlClick(panel->editor(), kind + QString::number(n));
        QTRY_COMPARE(dialogs, 2);
        // After the undo the dialog again offers "Rueda", the caption the section shows. Giving
        // "Rueda trasera" once more still puts it in the caption.
        QCOMPARE(offered, QString("Rueda"));
        QTRY_COMPARE(caption(), QString("Rueda trasera"));
        QVERIFY(panel->isChanged());
    }

    // A listing's Ctrl+click offers the code the section shows: an edit
    // taken back with Ctrl+Z is not offered again, and lines typed into the
    // listing in the text are kept.
    void listingOfferedAsShown() {
        // A listing row of kind 13 with two lines. Its markup is built from the highlighted HTML,
        // as an insert would build it.
        const int code = SectionInsert::AppendCodeListing(DM->Db(), project, 0, 13, "a := 1;\nb := 2;");
        const QString markup = SectionInsert::CodeListingMarkup(
            CodeListing::HTMLCode(13, "a := 1;\nb := 2;", Opciones.setCode), code);
        QVERIFY(!markup.isEmpty());
        open("<p id=\"p1\">Antes</p>" + markup + "<p id=\"p2\">Fin</p>", QString());
        const QString start = shown();
        const QString id = "PCO" + QString::number(code);
        QString offered;
        QString next = "a := 10;\nb := 2;";
        answer = [&](QDialog* d) {
            auto* dlg = qobject_cast<TFInsertCode*>(d);
            // Text() is the code the dialog offers when it opens.
            offered = dlg->Text();
            dlg->SynEdit->setText(next);
            return pressOk(dlg);
        };
        // The row and the text agree: the row is offered as it is.
        ctrlClick(panel->editor(), id);
        QTRY_COMPARE(dialogs, 1);
        QCOMPARE(offered, QString("a := 1;\nb := 2;"));
        QTRY_COMPARE(scalarText(QString("SELECT CODE FROM CODEPRO WHERE IDCODEPRO = %1").arg(code)), next);
        // The undo brings back the former listing. The next offer is that shown code, not the "a
        // := 10;" left in the row.
        undo(panel->editor());
        QCOMPARE(shown(), start);
        answer = [&](QDialog* d) {
            offered = qobject_cast<TFInsertCode*>(d)->Text();
            return int(QDialog::Rejected);
        };
        ctrlClick(panel->editor(), id);
        QTRY_COMPARE(dialogs, 2);
        QCOMPARE(offered, QString("a := 1;\nb := 2;"));

        // A line typed at the listing's end in the text.
        panel->editor()->evaluate("(function(){var w=document.createTreeWalker(document.querySelector('pre'),4),t,l;"
                                  "while((t=w.nextNode()))if(t.data.indexOf('2;')>=0)l=t;var r=document.createRange();"
                                  "r.setStart(l,l.length);getSelection().removeAllRanges();getSelection().addRange(r);})()");
        // A line break and a third line are typed into the listing in the page, not through the
        // dialog.
        QVERIFY(panel->editor()->execCommand("insertLineBreak"));
        QVERIFY(panel->editor()->insertText("c := 3;"));
        answer = [&](QDialog* d) {
            auto* dlg = qobject_cast<TFInsertCode*>(d);
            offered = dlg->Text();
            dlg->SynEdit->setText(next);
            return pressOk(dlg);
        };
        next = "a := 1;\nb := 2;\nc := 3;\nd := 4;";
        ctrlClick(panel->editor(), id);
        QTRY_COMPARE(dialogs, 3);
        // The offer includes the line typed in the page, and the longer code given back is then
        // shown.
        QCOMPARE(offered, QString("a := 1;\nb := 2;\nc := 3;"));
        QTRY_VERIFY(shown().contains(QString::fromUtf8("d&nbsp;:=&nbsp;4;")));
    }

    // A picture of another kind given by Ctrl+click, taken back with Ctrl+Z:
    // the former picture still shows, the next Ctrl+click offers it and the
    // row follows it; a picture of the new kind given again replaces the
    // figure's own file of that name.
    void pictureTakenBackStillShows() {
        const QString folder = DM->State().pathCurPro;
        const int fig = SectionInsert::AppendImageFigure(DM->Db(), project, 0, "Banco");
        const QString png = QString("I%1.png").arg(fig, 5, 10, QChar('0'));
        const QString jpg = QString("I%1.jpg").arg(fig, 5, 10, QChar('0'));
        picture(folder.chopped(1), png, 10, 10);
        SectionInsert::SetFigure(DM->Db(), fig, png, "Banco");
        open("<p id=\"p1\">Antes</p>" + SectionInsert::FigureHtml(folder + png, "Banco", 0, 0, fig, 0, true, 0), QString());
        const QString start = shown();
        // given is the file the dialog is handed. When it is empty, the dialog keeps the file it
        // offers.
        QString given = picture(files.path(), "banco.jpg", 12, 8), offered;
        answer = [&](QDialog* d) {
            auto* dlg = qobject_cast<TFAddImage*>(d);
            offered = dlg->FileName();
            if (!given.isEmpty()) dlg->TakeFile(given);
            return pressOk(d);
        };
        const QString id = "Img" + QString::number(fig);
        auto name = [&] { return scalarText(QString("SELECT NAME FROM FIGURES WHERE IDFIGURE = %1").arg(fig)); };
        ctrlClick(panel->editor(), id);
        QTRY_COMPARE(dialogs, 1);
        // NAME follows the new jpg file.
        QTRY_COMPARE(name(), jpg);
        undo(panel->editor());
        QCOMPARE(shown(), start);
        // The undo brings back the png markup, and the png file is still in the folder.
        QVERIFY(QFile::exists(folder + png));

        given.clear();
        ctrlClick(panel->editor(), id);
        QTRY_COMPARE(dialogs, 2);
        // The offered file is the png the section shows again, and with it accepted, NAME goes
        // back to the png.
        QCOMPARE(offered, folder + png);
        QTRY_COMPARE(name(), png);
        QCOMPARE(shown(), start);

        given = picture(files.path(), "banco2.jpg", 30, 8);
        ctrlClick(panel->editor(), id);
        QTRY_COMPARE(dialogs, 3);
        QTRY_COMPARE(name(), jpg);
        // Another jpg replaces the figure's own I<id>.jpg in place. The width of 30 shows it is
        // the new picture.
        QCOMPARE(QImage(folder + jpg).width(), 30);
        QVERIFY(shown().contains("src=\"" + folder + jpg));
    }

    // A failed copy keeps the figure: the row, its file and the section stay.
    void imageCopyFailureKeepsFigure() {
        const QString folder = DM->State().pathCurPro;
        const int fig = SectionInsert::AppendImageFigure(DM->Db(), project, 0, "F");
        const QString name = QString("I%1.png").arg(fig, 5, 10, QChar('0'));
        picture(folder.chopped(1), name, 10, 10);
        SectionInsert::SetFigure(DM->Db(), fig, name, "F");
        // The target name of the new picture is taken by something that is no file of ours.
        QDir().mkpath(folder + QString("I%1.gif").arg(fig, 5, 10, QChar('0')));
        QString error;
        const QString gif = files.path() + "/x.gif";
        // Opening for writing makes an empty gif to copy from.
        QFile(gif).open(QIODevice::WriteOnly);
        // CopyPictureIn returns false and fills error. The former file and the row's NAME stay as
        // they were.
        QVERIFY(!SectionInsert::CopyPictureIn(gif, folder, fig, folder + name, &error));
        QVERIFY(QFile::exists(folder + name));
        QCOMPARE(scalarText(QString("SELECT NAME FROM FIGURES WHERE IDFIGURE = %1").arg(fig)), name);
    }

    // The shortcut commands open the project's first section of their kind
    // through the page; from the project list the document is made again
    // when something was stored.
    void shortcutCommandsOpenTheProjectsSections() {
        using Asked = QList<QPair<int, QString>>;
        open("<p id=\"p1\">Término</p>");
        const struct {
            const char* action;
            int tipo;
        } cases[] = {{"addReqF", 2}, {"addReqNF", 3}, {"addBiblio", 7}, {"addGlossary", 10}};
        QHash<QString, int> ids;
        // One section of each kind, whose ids are the ones the commands must ask for.
        for (const auto& c : cases) ids[c.action] = addSection(QString(), c.tipo);
        addSection(QString(), 2); // a second one of a kind is never the one opened
        QSignalSpy outdated(cmds, &TSectionInsert::projectDocumentOutdated);
        for (const auto& c : cases) {
            context.asked.clear();
            cmds->action(c.action)->trigger();
            // Each command asks once, for the first section of its kind, with no word.
            QCOMPARE(context.asked, (Asked{{ids[c.action], QString()}}));
        }
        // On the section tab the selected text starts a glossary entry.
        selectText(panel->editor(), "p1");
        context.asked.clear();
        // With text selected, the glossary command passes it as the word. The requirements command
        // after it still passes none.
        cmds->action("addGlossary")->trigger();
        cmds->action("addReqF")->trigger();
        QCOMPARE(context.asked,
                 (Asked{{ids["addGlossary"], QString::fromUtf8("Término")}, {ids["addReqF"], QString()}}));
        // On the section tab, no command marks the project document as outdated.
        QCOMPARE(outdated.count(), 0);

        // From the project list: the document follows a stored section only.
        context.tab = 0;
        context.asked.clear();
        // From the project list, a stored section sends projectDocumentOutdated once.
        cmds->action("addGlossary")->trigger();
        QCOMPARE(context.asked, (Asked{{ids["addGlossary"], QString()}}));
        QCOMPARE(outdated.count(), 1);
        // When the page answers that nothing was stored, the request is still made but no signal
        // is sent.
        context.stored = false;
        cmds->action("addReqNF")->trigger();
        QCOMPARE(context.asked.size(), 2);
        QCOMPARE(outdated.count(), 1);

        // Another page in view, or a closed project: nothing is asked.
        context.asked.clear();
        // Another page in view makes the command ask nothing. A closed project (STATE 1) does the
        // same, and the state is then set back for later tests.
        context.shown = false;
        cmds->action("addReqF")->trigger();
        context.shown = true;
        DM->Db().exec(QString("UPDATE PROJECTS SET STATE = 1 WHERE IDPROJECT = %1").arg(project));
        cmds->action("addReqF")->trigger();
        DM->Db().exec(QString("UPDATE PROJECTS SET STATE = 0 WHERE IDPROJECT = %1").arg(project));
        QCOMPARE(context.asked, Asked{});
    }

    void diagramLinkedOnce() {
        const int s = addSection("<p>x</p>");
        DM->Db().exec("INSERT INTO DRAWS (NAME) VALUES ('Flujo')");
        const int draw = int(DM->Db().lastInsertId());
        // DrawFigureName has no value before a figure links this diagram to the section.
        // Afterwards it gives "D", the padded diagram id and ".png", and the figure's DESCRIP is
        // the diagram's name.
        QVERIFY(!SectionInsert::DrawFigureName(DM->Db(), s, draw));
        SectionInsert::AppendDrawFigure(DM->Db(), project, s, draw, SectionInsert::DrawName(DM->Db(), draw));
        QCOMPARE(*SectionInsert::DrawFigureName(DM->Db(), s, draw), QString("D%1.png").arg(draw, 5, 10, QChar('0')));
        QCOMPARE(scalarText(QString("SELECT DESCRIP FROM FIGURES WHERE IDDRAW = %1").arg(draw)), QString("Flujo"));
    }
};

QTEST_MAIN(TestSectionInsert)
#include "tst_section_insert.moc"
