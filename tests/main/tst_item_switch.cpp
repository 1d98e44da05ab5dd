// Leaving an item in the real main window. A section: a save writes the
// section whose text the editor holds and no other; what the user types or
// clicks while the section is left (the question opens, the editor's text is
// read) is taken only afterwards; the tree, the editor and the status bar then
// show the same section, and the next Ctrl+S writes that one; a close asked
// for meanwhile comes after too. A data template whose data was stored by its
// own dialog is left without a question. The diagram and code lists take a
// row made current while their question is open once it is answered. The
// keys and clicks go offscreen straight to the widgets, then once more
// through a private X server with a window manager.
#include "editors/tables/Editors.DataTemplate.h"
#include "foundation/UDM.h"
#include "main/pages/Section.Editor.h"
#include "main/pages/UMain.Code.h"
#include "main/pages/UMain.Diagram.h"
#include "main/window/UMain.h"
#include "platform/HtmlEd.h"
#include "support/EditorKeys.h"
#include "support/KeyTestMain.h"
#include "support/ModalAnswer.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace {
struct SectionRow {
    int id;
    int parent;
    int type;
    const char* name;
    const char* html;
};

// A degree project: a few sections of text, one with subsections, and a
// data template whose template was never written (its rows were typed in
// its data dialog only).
const SectionRow kSections[] = {
    {1, 0, 0, "Introducción", "<p id=\"p1\">El riego supone el setenta por ciento del consumo.</p>"},
    {2, 0, 0, "Objetivos", "<p id=\"p1\">Reducir el consumo de agua un veinte por ciento.</p>"},
    {3, 0, 0, "Diseño", "<p id=\"p1\">Tres capas: sensores, pasarela y servidor.</p>"},
    {4, 3, 0, "Sensores", "<p id=\"p1\">Sondas capacitivas a 20 cm.</p>"},
    {5, 0, 0, "Implementación", "<p id=\"p1\">El servidor está escrito en Python.</p>"},
    {6, 0, 0, "Resultados", "<p id=\"p1\">El consumo bajó un 23 % en verano.</p>"},
    {7, 0, 0, "Conclusiones", "<p id=\"p1\">Los objetivos se han cumplido.</p>"},
    {8, 0, 0, "Lineas futuras", "<p id=\"p1\">Integrar previsiones meteorológicas.</p>"},
    {9, 0, 8, "Equipo", nullptr},
};

const char* kTeam = R"({"flds":[{"id":"NAME","ti":"Nombre","ty":0,"de":0,"fo":""}],"data":[{"NAME":"Ana"},)"
                    R"({"NAME":"Luis"},{"NAME":"Eva"},{"NAME":"Pau"},{"NAME":"Sol"},{"NAME":"Iker"}],"filt":[]})";

void fillProject() {
    SqlDatabase& db = DM->Db();
    db.exec("INSERT INTO PROJECTS (IDPROJECT, NAME, COMENT, STATE, DATEMOD) VALUES "
            "(1, 'Sistema de riego inteligente', 'Trabajo de fin de grado', 0, 1)");
    for (const SectionRow& s : kSections) {
        SqlStatement st = db.prepare(QStringLiteral(
            "INSERT INTO SECTIONS (IDSECTION, IDPROJECT, IDPARENT, IDTIPO, STATE, NAME, POSIT, HEADSTYLE, HTML, "
            "DATEMOD) VALUES (?, 1, ?, ?, 1, ?, ?, 'h2', ?, 1)"));
        st.bind(1, s.id);
        st.bind(2, s.parent);
        st.bind(3, s.type);
        st.bind(4, QString::fromUtf8(s.name));
        st.bind(5, s.id);
        if (s.html) st.bind(6, QString::fromUtf8(s.html));
        else st.bind(6, QVariant());
        st.run();
    }
    db.exec(QStringLiteral("UPDATE SECTIONS SET DATA = '%1' WHERE IDSECTION = 9").arg(QString::fromUtf8(kTeam)));
    for (const char* name : {"Arquitectura", "Casos de uso", "Despliegue"})
        db.exec(QStringLiteral("INSERT INTO DRAWS (IDCATDRAW, STYPE, NAME, DATEMOD) VALUES (0, 1, '%1', 1)")
                    .arg(QLatin1String(name)));
    QFile code(QStringLiteral(MURELO_FIXTURES "/main/code_snippets.sql"));
    if (code.open(QIODevice::ReadOnly)) db.exec(QString::fromUtf8(code.readAll()));
}

QString column(const char* name, int id) {
    return DM->Db()
        .scalar(QStringLiteral("SELECT %1 FROM SECTIONS WHERE IDSECTION = %2").arg(QLatin1String(name)).arg(id))
        .toString();
}

// Every section's HTML, by id.
QMap<int, QString> storedTexts() {
    QMap<int, QString> texts;
    for (const SectionRow& s : kSections) texts.insert(s.id, column("HTML", s.id));
    return texts;
}

// The sections whose HTML differs from before.
QList<int> changedSections(const QMap<int, QString>& before) {
    QList<int> changed;
    const QMap<int, QString> now = storedTexts();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (now.value(it.key()) != it.value()) changed << it.key();
    return changed;
}
} // namespace

class TestItemSwitch : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<TFMain> win;

    QTreeWidget* tree() const { return win->findChild<QTreeWidget*>(QStringLiteral("VSTS")); }
    TSectionEditor* se() const { return win->findChild<TSectionEditor*>(); }
    HtmlEd* editor() const { return se()->editor(); }
    QString statusSection() const { return win->findChild<QLabel*>(QStringLiteral("StatPanel6"))->text(); }

    QTreeWidgetItem* row(const QString& name) const {
        for (QTreeWidgetItemIterator it(tree()); *it; ++it)
            if ((*it)->text(0) == name) return *it;
        return nullptr;
    }
    int idOf(const QString& name) const { return row(name)->data(0, Qt::UserRole).toInt(); }

    // Where a row's title is (the tree's type-ahead searches the column clicked).
    QPoint titleOf(const QString& name) const {
        return {tree()->header()->sectionViewportPosition(0) + 40, tree()->visualItemRect(row(name)).center().y()};
    }

    // A click on the title of a row of the tree, as the mouse gives it.
    void clickRow(const QString& name) {
        QTreeWidgetItem* it = row(name);
        QVERIFY2(it, qPrintable(name));
        tree()->scrollToItem(it);
        if (XSession::Inside()) {
            // (A dialog just closed gives the window back first.)
            win->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(win.get()));
            QVERIFY(XSession::Click(tree()->viewport()->mapToGlobal(titleOf(name))));
        }
        else QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, titleOf(name));
    }

    // The section current, shown in the editor with its stored text.
    void openSection(const QString& name) {
        if (DM->State().CurSectionId != idOf(name)) {
            clickRow(name);
            QTRY_COMPARE(DM->State().CurSectionId, idOf(name));
        }
        QVERIFY(editor()->waitReady());
        const QString stored = column(DM->State().CurSectionId == 9 ? "TEMPLATE" : "HTML", idOf(name));
        if (!stored.isEmpty()) QTRY_COMPARE(editor()->html(), stored);
    }

    // Text typed at the end of the first paragraph of the open section.
    void typeAtEnd(const QString& text) {
        win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(win.get()));
        editor()->setFocus();
        QTRY_VERIFY(EditorKeyTarget(editor())->hasFocus());
        editor()->evaluate(QStringLiteral("(function(){var p=document.getElementById('p1');"
                                          "var r=document.createRange();r.selectNodeContents(p);r.collapse(false);"
                                          "var s=getSelection();s.removeAllRanges();s.addRange(r);"
                                          "document.body.focus();return true;})()"));
        QVERIFY(TypeInEditor(editor(), text));
        QTRY_VERIFY(editor()->html().contains(text));
        QTRY_VERIFY(DM->State().SectionChanged);
    }

    // Tree (its current and selected row), section state, editor and status
    // bar name the same section, and the editor shows its stored text.
    void verifyAllAgree(const QString& name) {
        const int id = idOf(name);
        QCOMPARE(tree()->currentItem(), row(name));
        QCOMPARE(tree()->selectedItems(), QList<QTreeWidgetItem*>{row(name)});
        QCOMPARE(DM->State().CurSectionId, id);
        QCOMPARE(se()->sectionId(), id);
        QCOMPARE(statusSection(), name);
        QTRY_COMPARE(editor()->html(), column("HTML", id));
    }

private slots:
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
        DM->State() = TState();
        fillProject();
        win = std::make_unique<TFMain>(DM->State());
        win->resize(1000, 720);
        win->show();
        win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(win.get()));
        win->action("moProjects")->trigger();
        QCOMPARE(DM->State().CurProjectId, 1);
        win->findChild<QTabWidget*>(QStringLiteral("RzPagePro"))->setCurrentIndex(1);
        QTRY_VERIFY(DM->State().CurSectionId > 0);
    }
    void cleanup() {
        TDialogs::SetHandler({});
        win.reset();
        env.reset();
    }

    // An edited section is left for another row; as the save question opens
    // the user goes on typing (what reaches the tree is "dos") or clicks a
    // third row. The edit is stored in the section left and nowhere else; the
    // input is taken once the section is left; then everything shows the
    // section the input chose, and Ctrl+S stores that one.
    void inputWhileLeavingComesAfter_data() {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("typed");   // reaches the tree while the text is read
        QTest::addColumn<QString>("pressed"); // or a click on this row
        QTest::addColumn<QString>("lands");
        QTest::newRow("typing from the last section") << "Lineas futuras" << "Resultados" << "dos" << "" << "Diseño";
        QTest::newRow("typing from the first section")
            << "Introducción" << "Implementación" << "con" << "" << "Conclusiones";
        QTest::newRow("a click on a third row") << "Objetivos" << "Resultados" << "" << "Sensores" << "Sensores";
    }
    void inputWhileLeavingComesAfter() {
        QFETCH(QString, left);
        QFETCH(QString, clicked);
        QFETCH(QString, typed);
        QFETCH(QString, pressed);
        QFETCH(QString, lands);
        openSection(left);
        const QMap<int, QString> before = storedTexts();
        typeAtEnd(QStringLiteral(" Y sensores de lluvia."));

        int questions = 0;
        QStringList unexpected;
        TDialogs::SetHandler([&](const DialogRequest& req) -> DialogAnswer {
            if (req.kind != DialogKind::Question) {
                unexpected << req.text;
                return TDialogs::DefaultAnswer(req);
            }
            ++questions;
            if (questions > 1) return {6, {}};
            // The user goes on while the question opens; Sí is pressed, and
            // what was typed or clicked comes while the editor's text is read.
            if (XSession::Inside()) {
                if (!typed.isEmpty()) XSession::Type(typed);
                else XSession::Click(tree()->viewport()->mapToGlobal(titleOf(pressed)));
            } else {
                QTimer::singleShot(0, tree(), [this, typed, pressed] {
                    if (!typed.isEmpty()) QTest::keyClicks(tree(), typed);
                    else QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, titleOf(pressed));
                });
            }
            return {6, {}};
        });
        clickRow(clicked);
        QTRY_VERIFY(questions >= 1);
        QTRY_COMPARE(tree()->currentItem(), row(lands));
        QTest::qWait(500);
        QCOMPARE(changedSections(before), QList<int>{idOf(left)});
        QCOMPARE(questions, 1);
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join('\n')));
        QTRY_COMPARE(DM->State().CurSectionId, idOf(lands));
        QVERIFY2(column("HTML", idOf(left)).contains(QStringLiteral("Y sensores de lluvia.")),
                 qPrintable(column("HTML", idOf(left))));
        verifyAllAgree(lands);

        // The next save goes to the section everything shows.
        const QMap<int, QString> beforeSave = storedTexts();
        typeAtEnd(QStringLiteral(" Revisado."));
        QVERIFY(PressEditorKey(editor(), QStringLiteral("ctrl+s")));
        QTRY_VERIFY(!DM->State().SectionChanged);
        QCOMPARE(changedSections(beforeSave), QList<int>{idOf(lands)});
        QVERIFY(column("HTML", idOf(lands)).contains(QStringLiteral("Revisado.")));
        verifyAllAgree(lands);
    }

    // Sí to the save question, and the save fails (here the database refuses
    // the write): the message says so, and the section stays open with what
    // was typed (the tree's row too), so that nothing is lost; once the save
    // can be done, Ctrl+S stores it.
    void failedSaveKeepsTheSection() {
        openSection(QStringLiteral("Objetivos"));
        const QMap<int, QString> before = storedTexts();
        typeAtEnd(QStringLiteral(" Y el de agua un diez."));
        DM->Db().exec("CREATE TEMP TRIGGER refuse_save BEFORE UPDATE ON SECTIONS "
                      "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
        QStringList errors;
        int questions = 0;
        TDialogs::SetHandler([&](const DialogRequest& req) -> DialogAnswer {
            if (req.kind == DialogKind::Question) ++questions;
            else errors << req.text;
            return {6, {}};
        });
        clickRow(QStringLiteral("Resultados"));
        QTRY_VERIFY(!errors.isEmpty());
        QTest::qWait(300);
        QCOMPARE(questions, 1);
        QVERIFY2(errors.join('\n').contains(QStringLiteral("disco lleno")), qPrintable(errors.join('\n')));
        QCOMPARE(DM->State().CurSectionId, idOf(QStringLiteral("Objetivos")));
        QCOMPARE(tree()->currentItem(), row(QStringLiteral("Objetivos")));
        QCOMPARE(se()->sectionId(), idOf(QStringLiteral("Objetivos")));
        QVERIFY(DM->State().SectionChanged);
        QVERIFY(editor()->html().contains(QStringLiteral("Y el de agua un diez.")));
        QCOMPARE(changedSections(before), QList<int>());

        DM->Db().exec("DROP TRIGGER refuse_save");
        QVERIFY(PressEditorKey(editor(), QStringLiteral("ctrl+s")));
        QTRY_VERIFY(!DM->State().SectionChanged);
        QCOMPARE(changedSections(before), QList<int>{idOf(QStringLiteral("Objetivos"))});
        QVERIFY(column("HTML", idOf(QStringLiteral("Objetivos"))).contains(QStringLiteral("Y el de agua un diez.")));
    }

    // A close asked for while a section is being left (the window manager's
    // close, while the editor's text is read) is taken once the section is
    // left: the save is done once and nothing more is asked.
    void closeWhileLeavingComesAfter() {
        openSection(QStringLiteral("Lineas futuras"));
        const QMap<int, QString> before = storedTexts();
        typeAtEnd(QStringLiteral(" Y sensores de lluvia."));
        QStringList boxes;
        TDialogs::SetHandler([&](const DialogRequest& req) -> DialogAnswer {
            boxes << TDialogs::KindName(req.kind);
            if (boxes.size() == 1) {
                if (XSession::Inside()) XSession::Key(QStringLiteral("alt+F4"));
                else QTimer::singleShot(0, win.get(), [this] { win->close(); });
            }
            return {6, {}};
        });
        clickRow(QStringLiteral("Resultados"));
        QTRY_VERIFY(!win->isVisible());
        QCOMPARE(boxes, QStringList{QStringLiteral("question")});
        QCOMPARE(DM->State().CurSectionId, idOf(QStringLiteral("Resultados")));
        QCOMPARE(changedSections(before), QList<int>{idOf(QStringLiteral("Lineas futuras"))});
    }

    // The diagram and code lists ask about the item being left when another
    // row is clicked. A row made current while that question is open (by
    // whatever runs inside it) is taken once it is answered, with one
    // question; the list, the page and the status bar then show that row.
    void listRowWhileAskedComesAfter_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("answer");
        QTest::newRow("diagrams, Sí") << "diagrams" << 6;
        QTest::newRow("diagrams, No") << "diagrams" << 7;
        QTest::newRow("code, Sí") << "code" << 6;
        QTest::newRow("code, No") << "code" << 7;
    }
    void listRowWhileAskedComesAfter() {
        QFETCH(QString, page);
        QFETCH(int, answer);
        const bool diagrams = page == QLatin1String("diagrams");
        win->action(diagrams ? "moDiagrams" : "moCode")->trigger();
        QTreeWidget* list = diagrams ? win->diagramPage()->list() : win->codePage()->VSTC;
        const int titleColumn = diagrams ? 0 : 1;
        const auto rowNamed = [&](const QString& name) -> QTreeWidgetItem* {
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(titleColumn) == name) return list->topLevelItem(i);
            return nullptr;
        };
        const auto currentName = [&] {
            return diagrams ? DM->Db().scalar("SELECT NAME FROM DRAWS WHERE IDDRAW = " +
                                              QString::number(DM->State().CurDrawId)).toString()
                            : DM->Db().scalar("SELECT NAME FROM CODE WHERE IDCODE = " +
                                              QString::number(DM->State().CurCodeId)).toString();
        };
        const QString first = diagrams ? "Arquitectura" : "String helpers";
        const QString clicked = diagrams ? "Casos de uso" : "Sort helpers";
        const QString meanwhile = diagrams ? "Despliegue" : "Report query";
        list->setCurrentItem(rowNamed(first));
        QCOMPARE(currentName(), first);
        if (diagrams) win->diagramPage()->setChanged(true);
        else win->codePage()->SetChanged(true);

        int questions = 0;
        TDialogs::SetHandler([&](const DialogRequest& req) -> DialogAnswer {
            if (req.kind == DialogKind::Question && ++questions == 1) list->setCurrentItem(rowNamed(meanwhile));
            return {answer, {}};
        });
        list->setCurrentItem(rowNamed(clicked));
        QTest::qWait(100);
        QCOMPARE(questions, 1);
        QCOMPARE(list->currentItem(), rowNamed(meanwhile));
        QCOMPARE(currentName(), meanwhile);
        QCOMPARE(win->findChild<QLabel*>(QStringLiteral("StatPanel4"))->text(), meanwhile);
    }

    // The data dialog's Guardar is the data template's save: leaving the
    // section afterwards asks nothing and writes nothing over its template
    // (which was never written: the question's Sí stored the empty
    // paragraph shown for it, once per record in the rendering). Edits typed
    // in the template before are still asked about, and stored on Sí.
    void dataTemplateLeftAfterItsDialog_data() {
        QTest::addColumn<bool>("typedFirst");
        QTest::newRow("data only") << false;
        QTest::newRow("template typed, then data") << true;
    }
    void dataTemplateLeftAfterItsDialog() {
        QFETCH(bool, typedFirst);
        if (typedFirst) DM->Db().exec("UPDATE SECTIONS SET TEMPLATE = '<p id=\"p1\">[|NAME|]</p>' WHERE IDSECTION = 9");
        openSection(QStringLiteral("Equipo"));
        if (typedFirst) typeAtEnd(QStringLiteral(" (equipo)"));
        const auto met = AnswerNextDialog<TFEdDataTemplate>([](TFEdDataTemplate* d) {
            d->addField->trigger();
            d->edIdent->setText(QStringLiteral("rol"));
            d->edTitulo->setText(QStringLiteral("Papel"));
            d->cbType->setCurrentIndex(0);
            d->acepField->trigger();
            d->findChild<QPushButton*>(QStringLiteral("butAceptar"))->click();
        });
        win->action("edSection")->trigger();
        QVERIFY(*met);
        QVERIFY(column("DATA", 9).contains(QStringLiteral("ROL")));
        QCOMPARE(win->action("navSave")->isEnabled(), typedFirst);
        QCOMPARE(DM->State().SectionChanged, typedFirst);
        const QString dateBefore = column("DATEMOD", 9);

        ScriptedDialogs boxes;
        if (typedFirst) boxes.expect(DialogKind::Question, QString(), {6, {}});
        clickRow(QStringLiteral("Resultados"));
        QTRY_COMPARE(DM->State().CurSectionId, 6);
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY(boxes.allConsumed());
        if (typedFirst) {
            QVERIFY2(column("TEMPLATE", 9).contains(QStringLiteral("[|NAME|] (equipo)")), qPrintable(column("TEMPLATE", 9)));
        } else {
            QVERIFY(DM->Db().scalar("SELECT TEMPLATE IS NULL FROM SECTIONS WHERE IDSECTION = 9").toBool());
            QCOMPARE(column("DATEMOD", 9), dateBefore);
            QVERIFY2(!column("HTML", 9).contains(QStringLiteral("&nbsp;")), qPrintable(column("HTML", 9)));
        }
        verifyAllAgree(QStringLiteral("Resultados"));
    }
};

int main(int argc, char** argv) { return RunOffscreenAndUnderX<TestItemSwitch>(argc, argv); }

#include "tst_item_switch.moc"
