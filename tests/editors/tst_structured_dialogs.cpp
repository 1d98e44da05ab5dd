// The requirement, glossary, use-case and actor dialogs driven through their
// controls, and the section entry points that open them and rebuild the HTML.
#include "editors/structured/Editor.Actors.h"
#include "editors/shared/Editors.Cards.h"
#include "editors/structured/Editors.DataControls.h"
#include "editors/structured/Editors.Glossary.h"
#include "editors/structured/Editors.Requisitos.h"
#include "editors/structured/Editors.UserCase.Data.h"
#include "editors/structured/Editors.UserCase.h"
#include "main/special/Special.Structured.h"
#include "platform/diagram/Diagram.View.h"
#include "support/ContextClick.h"
#include "support/DiagramText.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace EditorCards;

namespace {

// Every helper and test reaches the database through the global DM, so each one relies on init()
// having started the data module first.
SqlDatabase& Db() {
    return DM->Db();
}

// Returns the first column of a query; the assertions join several columns with || so one
// comparison checks them together, e.g. POSIT || CODE || TITLE giving "4RF-04Exportar".
QVariant Scalar(const QString& sql) {
    return Db().scalar(sql);
}

// Code generator handed to TFRequisitos::Iniciar: it forwards a kind and a position to
// Opciones.ReqFunc, and the tests expect, for example, kind 1 at position 4 to give "RF-04".
QString Code(int kind, int pos) {
    return Opciones.ReqFunc(kind, pos);
}

// Joins each item's CodeRole and TitleRole data as "code title", in list order, so one QStringList
// comparison checks both the order of the list and the text of every row.
QStringList Codes(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->data(CodeRole).toString() + " " + list->item(i)->data(TitleRole).toString();
    return out;
}

// Reads back the DRAWING blob of one USECASEDRAW row and returns the text of its first block; when
// no row matches, an empty byte array is passed to FirstBlockText instead.
QString StoredUseCaseDrawing(int id) {
    SqlStatement st = Db().prepare("SELECT DRAWING FROM USECASEDRAW WHERE IDUSECASEDRAW = ?");
    st.bind(1, id);
    return FirstBlockText(st.next() ? st.blob(0) : QByteArray());
}

// Runs fn on the modal dialog of type T as soon as it shows.
template <typename T> void OnModal(const std::function<void(T*)>& fn) {
    // A zero-delay timer runs only once the event loop turns, which for a modal dialog is inside
    // its own exec loop; so OnModal must be called before the code that opens the dialog.
    QTimer::singleShot(0, [fn] {
        auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
        // A failed QVERIFY returns from this lambda only, so fn is skipped and the failure is
        // still recorded for the running test.
        QVERIFY(dlg);
        fn(dlg);
    });
}

} // namespace

// QtTest calls init() before and cleanup() after every test slot, so each test starts from a
// freshly started data module with the same seeded project and sections.
class TstStructuredDialogs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void requirementsMainPath();
    void requirementsDeleteLeavesNoStaleRow();
    void requirementsResult();
    void requirementsMoveKeepsTheEditControls();
    void shortcutsWorkInTheEditControls_data();
    void shortcutsWorkInTheEditControls();
    void typedEntryIsAskedAbout_data();
    void typedEntryIsAskedAbout();
    void glossaryStartsWithAWord();
    void glossaryReordersAndDeletes();
    void useCaseRoundTrip();
    void useCaseInsertKeyAndDelete();
    void movingToAnotherDiagramSavesTheFirst();
    void typedBlockTextStaysWithItsDiagram_data();
    void typedBlockTextStaysWithItsDiagram();
    void formatBarReachesGroupMembersAndUndoes_data();
    void formatBarReachesGroupMembersAndUndoes();
    void toolColumnShowsEveryElement_data();
    void toolColumnShowsEveryElement();
    void lineContextMenuChangesThatLine();
    void actorsGetTheProject();
    void actorTypedIntoTheGridIsKept_data();
    void actorTypedIntoTheGridIsKept();
    void entryPointsRebuildTheSection();

private:
    // Owns the started data module; it is reset last in cleanup so nothing else outlives the
    // database it uses.
    std::unique_ptr<TestEnv> env;
    // Scripted answers for the message boxes the dialogs raise: a test queues one expect (kind,
    // text, answer) per box it provokes, and cleanup fails if any expectation was unmet or left
    // over.
    std::unique_ptr<ScriptedDialogs> boxes;
    // Folder for the diagram images named "USC<id>.png". It belongs to the single test object, so
    // it outlives each test and files written by one test stay there for the next.
    QTemporaryDir folder;
};

// The data module must start before Db() is used; the sections seeded afterwards are the ones the
// tests use: 5 for requirements, 4 for use cases and 7 for the glossary.
void TstStructuredDialogs::init() {
    env = std::make_unique<TestEnv>();
    QVERIFY(env->startDataModule());
    boxes = std::make_unique<ScriptedDialogs>();
    Db().exec("INSERT INTO PROJECTS (IDPROJECT,NAME) VALUES (2,'Banca')");
    // Section 5 begins with "<p>x</p>" so entryPointsRebuildTheSection can check that closing
    // without a change leaves this HTML as it was.
    Db().exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDTIPO,HTML) VALUES (5,2,2,'<p>x</p>'),(4,2,4,''),"
              "(7,2,10,'<p>g</p>')");
}

// The scripted boxes are checked before anything is torn down, then released in reverse order of
// creation so the data module goes last.
void TstStructuredDialogs::cleanup() {
    QVERIFY2(boxes->failures().isEmpty(), qPrintable(boxes->failures().join('\n')));
    QVERIFY(boxes->allConsumed());
    boxes.reset();
    env.reset();
}

// Walks the whole requirements dialog: list loading, adding, editing, cancelling, and moving, with
// the codes recomputed from positions after every change.
void TstStructuredDialogs::requirementsMainPath() {
    Db().exec("INSERT INTO FUNCREQ (IDFUNCREQ,IDSECTION,STYPE,POSIT,CODE,TITLE,DESCRIP) VALUES "
              "(1,5,1,1,'RF-01','Alta','a'),(2,5,1,2,'RF-02','Baja','b'),(3,5,1,3,'RF-03','Listado','c')");
    TFRequisitos dlg;
    // Kind 1 in section 5, with Code building the shown codes; all three seeded rows are kind 1 of
    // section 5 and all appear in the list.
    dlg.Iniciar(Db(), 1, 5, Code);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(Codes(dlg.VDR), QStringList({"RF-01 Alta", "RF-02 Baja", "RF-03 Listado"}));
    // Accept stays disabled until something has been typed into the controls.
    QVERIFY(!dlg.aceptarReq->isEnabled());

    // A new requirement goes after the last one.
    dlg.addReq->trigger();
    // CurrentId 0 marks an entry that is only in the controls and has no row yet.
    QCOMPARE(dlg.CurrentId(), 0);
    QTest::keyClicks(dlg.edTitle, "Exportar");
    QTest::keyClicks(dlg.MemTxt, "A PDF");
    QVERIFY(dlg.aceptarReq->isEnabled());
    dlg.aceptarReq->trigger();
    // The new requirement takes position 4, after the three seeded ones, so Code gives it "RF-04".
    QCOMPARE(Codes(dlg.VDR).last(), QString("RF-04 Exportar"));
    // Its id comes from the database and is past the seeded ids 1 to 3.
    QVERIFY(dlg.CurrentId() > 3);
    QCOMPARE(Scalar("SELECT POSIT || CODE || TITLE FROM FUNCREQ WHERE IDFUNCREQ = " + QString::number(dlg.CurrentId()))
                 .toString(),
             QString("4RF-04Exportar"));
    // Once stored, accept is disabled again until the next edit.
    QVERIFY(!dlg.aceptarReq->isEnabled());

    // Editing, then giving up an edit.
    dlg.VDR->setCurrentRow(1);
    // Selecting row 1 loads requirement 2 into the controls.
    QCOMPARE(dlg.edTitle->text(), QString("Baja"));
    dlg.edTitle->selectAll();
    QTest::keyClicks(dlg.edTitle, "Baja de cliente");
    dlg.aceptarReq->trigger();
    QCOMPARE(Scalar("SELECT TITLE FROM FUNCREQ WHERE IDFUNCREQ = 2").toString(), QString("Baja de cliente"));
    // Cancel drops this unsaved suffix and puts back the last stored title, not the title the row
    // was seeded with.
    QTest::keyClicks(dlg.edTitle, " (borrador)");
    dlg.cancelAction->trigger();
    QCOMPARE(dlg.edTitle->text(), QString("Baja de cliente"));

    // Ctrl+Down in the list moves the requirement; the codes follow the positions.
    dlg.VDR->setCurrentRow(0);
    // Row 0 cannot move up; calling reqUpExecute directly shows the method refuses on its own as
    // well, leaving position 1 unchanged.
    QVERIFY(!dlg.reqUp->isEnabled());
    dlg.reqUpExecute(); // the first one cannot go up
    QCOMPARE(Scalar("SELECT POSIT FROM FUNCREQ WHERE IDFUNCREQ = 1").toInt(), 1);
    // Ctrl+Down swaps rows 0 and 1: requirement 1 goes to position 2 and becomes RF-02,
    // requirement 2 goes to 1 and becomes RF-01, and the current item follows requirement 1.
    QTest::keyClick(dlg.VDR, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(Codes(dlg.VDR).mid(0, 2), QStringList({"RF-01 Baja de cliente", "RF-02 Alta"}));
    QCOMPARE(dlg.VDR->currentItem()->data(IdRole).toInt(), 1);
    QCOMPARE(Scalar("SELECT POSIT || CODE FROM FUNCREQ WHERE IDFUNCREQ = 1").toString(), QString("2RF-02"));
    QCOMPARE(Scalar("SELECT POSIT || CODE FROM FUNCREQ WHERE IDFUNCREQ = 2").toString(), QString("1RF-01"));
    // Row 3 is the last of four, so moving down is disabled and a direct call leaves the greatest
    // position at 4.
    dlg.VDR->setCurrentRow(3);
    QVERIFY(!dlg.reqDown->isEnabled());
    dlg.reqDownExecute();
    QCOMPARE(Scalar("SELECT MAX(POSIT) FROM FUNCREQ").toInt(), 4);
}

// Deleting the current requirement must empty the controls, so a later accept inserts a new row
// instead of writing to the removed id.
void TstStructuredDialogs::requirementsDeleteLeavesNoStaleRow() {
    Db().exec("INSERT INTO FUNCREQ (IDFUNCREQ,IDSECTION,STYPE,POSIT,CODE,TITLE) VALUES "
              "(1,5,2,1,'RNF-01','Rapidez'),(2,5,2,2,'RNF-02','Seguridad'),(3,5,2,3,'RNF-03','Copias')");
    TFRequisitos dlg;
    dlg.Iniciar(Db(), 2, 5, Code);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.VDR->setCurrentRow(0);
    // Answer 7 leaves the row in place (the count stays at 3); answer 6 deletes requirement 1 and
    // the rest are renumbered from RNF-01.
    boxes->expect(DialogKind::Question, DM->Lng("queDeleteNoReq"), {7, {}});
    dlg.delReq->trigger();
    QCOMPARE(dlg.VDR->count(), 3);
    boxes->expect(DialogKind::Question, DM->Lng("queDeleteNoReq"), {6, {}});
    dlg.delReq->trigger();
    QCOMPARE(Codes(dlg.VDR), QStringList({"RNF-01 Seguridad", "RNF-02 Copias"}));
    QCOMPARE(Scalar("SELECT GROUP_CONCAT(CODE) FROM (SELECT CODE FROM FUNCREQ ORDER BY POSIT)").toString(),
             QString("RNF-01,RNF-02"));
    // After the delete the controls hold no requirement: id 0 and an empty title.
    QCOMPARE(dlg.CurrentId(), 0);
    QVERIFY(dlg.edTitle->text().isEmpty());
    // The next accept adds a requirement instead of writing to the deleted one.
    QTest::keyClicks(dlg.edTitle, "Disponibilidad");
    dlg.aceptarReq->trigger();
    // Two remaining plus the new one gives 3, and the new entry takes position 3, so "RNF-03".
    QCOMPARE(Scalar("SELECT COUNT(*) FROM FUNCREQ").toInt(), 3);
    QCOMPARE(Codes(dlg.VDR).last(), QString("RNF-03 Disponibilidad"));
    // Delete without a requirement in the controls only disables the command.
    dlg.addReq->trigger();
    // With a new, unsaved entry in the controls there is nothing to delete; the call only disables
    // the delete command.
    dlg.delReqExecute();
    QVERIFY(!dlg.delReq->isEnabled());
}

// The dialog result reports whether anything was stored, not which way the window was closed.
void TstStructuredDialogs::requirementsResult() {
    {
        TFRequisitos dlg;
        dlg.Iniciar(Db(), 1, 5, Code);
        // The window title comes from the language table entry for the functional-requirements
        // kind.
        QCOMPARE(dlg.windowTitle(), DM->Lng("prsFuncReq"));
        dlg.show();
        // Closing without storing anything reports Rejected.
        dlg.close(); // browsing only
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }
    TFRequisitos dlg;
    dlg.Iniciar(Db(), 1, 5, Code);
    dlg.show();
    // The Execute methods are called directly, without waiting for the window to be exposed.
    dlg.addReqExecute();
    QTest::keyClicks(dlg.edTitle, "Uno");
    dlg.aceptarReqExecute();
    // Reject follows an accepted change, yet the result is Accepted because a row was stored.
    dlg.reject(); // the close box and Escape still report the stored change
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
}

// Moving a requirement must not disturb what is in the edit controls, whether it belongs to a
// stored requirement or to a new entry.
void TstStructuredDialogs::requirementsMoveKeepsTheEditControls() {
    Db().exec("INSERT INTO FUNCREQ (IDFUNCREQ,IDSECTION,STYPE,POSIT,CODE,TITLE) VALUES "
              "(1,5,1,1,'RF-01','Alta'),(2,5,1,2,'RF-02','Baja'),(3,5,1,3,'RF-03','Listado')");
    TFRequisitos dlg;
    dlg.Iniciar(Db(), 1, 5, Code);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // A change not accepted yet survives moving its requirement.
    dlg.VDR->setCurrentRow(1);
    // No selectAll first, so the typing is appended: "Baja" becomes "Baja de cliente".
    QTest::keyClicks(dlg.edTitle, " de cliente");
    dlg.reqUpExecute();
    // The list shows the stored title "Baja" at position 1 while the controls still hold the typed
    // one, and accept stays enabled for it.
    QCOMPARE(Codes(dlg.VDR).first(), QString("RF-01 Baja"));
    QCOMPARE(dlg.edTitle->text(), QString("Baja de cliente"));
    QCOMPARE(dlg.CurrentId(), 2);
    QVERIFY(dlg.aceptarReq->isEnabled());
    QVERIFY(!dlg.reqUp->isEnabled());
    dlg.aceptarReqExecute();
    QCOMPARE(Codes(dlg.VDR).first(), QString("RF-01 Baja de cliente"));

    // A new entry being typed is neither lost nor turned into the moved requirement.
    dlg.VDR->setCurrentRow(2);
    // Row 2 (Listado) stays current in the list while a new entry is typed, so reqUp moves Listado
    // to position 2 and Alta to 3, and the new entry keeps id 0.
    dlg.addReqExecute();
    QTest::keyClicks(dlg.edTitle, "Exportar");
    dlg.reqUpExecute();
    QCOMPARE(dlg.CurrentId(), 0);
    QCOMPARE(dlg.edTitle->text(), QString("Exportar"));
    dlg.aceptarReqExecute();
    // Accepting then appends the new entry at position 4, after the moved rows: four rows in all.
    QCOMPARE(Codes(dlg.VDR), QStringList({"RF-01 Baja de cliente", "RF-02 Listado", "RF-03 Alta", "RF-04 Exportar"}));
    QCOMPARE(Scalar("SELECT COUNT(*) FROM FUNCREQ").toInt(), 4);
}

// Each row names the dialog, the object name of the focused control, the key with its modifiers,
// and the action the key must trigger. Requirement delete uses Alt+Delete while glossary delete
// uses Ctrl+Delete.
void TstStructuredDialogs::shortcutsWorkInTheEditControls_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("action");
    // Modifiers are stored as plain ints in the data columns and cast back to Qt types when the
    // key is sent.
    const int ctrl = Qt::ControlModifier, alt = Qt::AltModifier;
    QTest::newRow("req add in text") << "req" << "MemTxt" << int(Qt::Key_Insert) << ctrl << "addReq";
    QTest::newRow("req add in title") << "req" << "edTitle" << int(Qt::Key_Insert) << ctrl << "addReq";
    QTest::newRow("req accept in text") << "req" << "MemTxt" << int(Qt::Key_Return) << ctrl << "aceptarReq";
    QTest::newRow("req accept in title") << "req" << "edTitle" << int(Qt::Key_Return) << ctrl << "aceptarReq";
    QTest::newRow("req delete in text") << "req" << "MemTxt" << int(Qt::Key_Delete) << alt << "delReq";
    QTest::newRow("req cancel in text") << "req" << "MemTxt" << int(Qt::Key_Q) << ctrl << "cancelAction";
    QTest::newRow("glo add in word") << "glo" << "edWord" << int(Qt::Key_Insert) << ctrl << "addGlo";
    QTest::newRow("glo add in text") << "glo" << "MemTxt" << int(Qt::Key_Insert) << ctrl << "addGlo";
    QTest::newRow("glo accept in text") << "glo" << "MemTxt" << int(Qt::Key_Return) << ctrl << "aceptarGlo";
    QTest::newRow("glo delete in word") << "glo" << "edWord" << int(Qt::Key_Delete) << ctrl << "delGlo";
    QTest::newRow("glo delete in text") << "glo" << "MemTxt" << int(Qt::Key_Delete) << ctrl << "delGlo";
}

void TstStructuredDialogs::shortcutsWorkInTheEditControls() {
    QFETCH(QString, dialog);
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, action);
    // One requirement and one glossary word are seeded, so row 0 exists in either dialog.
    Db().exec("INSERT INTO FUNCREQ (IDFUNCREQ,IDSECTION,STYPE,POSIT,CODE,TITLE) VALUES (1,5,1,1,'RF-01','Alta')");
    Db().exec("INSERT INTO GLOSSARY (IDGLOSSARY,IDPROJECT,IDSECTION,WORD,DESCRIP) VALUES (1,2,7,'API','Interfaz')");
    // Either dialog type is held as a QDialog; the controls and actions are then found by object
    // name, which works the same for both.
    std::unique_ptr<QDialog> dlg;
    if (dialog == "req") {
        auto* d = new TFRequisitos;
        d->Iniciar(Db(), 1, 5, Code);
        dlg.reset(d);
    } else {
        auto* d = new TFGlossary;
        d->Iniciar(Db(), 2, 7, {});
        dlg.reset(d);
    }
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    // Selecting row 0 loads a stored entry, so delete has something to act on.
    dlg->findChild<QListWidget*>("VDR")->setCurrentRow(0);
    QWidget* w = dlg->findChild<QWidget*>(control);
    QVERIFY(w);
    w->setFocus();
    // Typing one character makes an edit, which is what enables accept and cancel.
    QTest::keyClicks(w, "x"); // an edit, so that accept and cancel are enabled
    auto* a = dlg->findChild<QAction*>(action);
    QVERIFY(a && a->isEnabled());
    QSignalSpy spy(a, &QAction::triggered);
    // Delete asks first; answer 7 is the one the delete tests show keeps the entry.
    if (action.startsWith("del")) boxes->expect(DialogKind::Question, QString(), {7, {}});
    // Adding empties the controls: the edit typed is asked about first.
    if (action.startsWith("add")) boxes->expect(DialogKind::QuestionCancel, "¿Desea guardar los cambios?", {7, {}});
    // The key goes to the focused edit control; a count of exactly one proves the shortcut reached
    // the action once.
    QTest::keyClick(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(spy.count(), 1);
}

// An entry typed and not accepted is not dropped by Escape without a
// question: Yes stores it, No drops it, Cancel stays. Escape typed in the
// description (several lines) belongs to the text and asks nothing.
void TstStructuredDialogs::typedEntryIsAskedAbout_data() {
    // Answer 6 stores the entry, 7 drops it and 2 keeps the dialog open, as the assertions below
    // check.
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("answer");
    QTest::newRow("requirement, yes") << "req" << 6;
    QTest::newRow("requirement, no") << "req" << 7;
    QTest::newRow("requirement, cancel") << "req" << 2;
    QTest::newRow("glossary, yes") << "glo" << 6;
    QTest::newRow("glossary, no") << "glo" << 7;
}

void TstStructuredDialogs::typedEntryIsAskedAbout() {
    QFETCH(QString, dialog);
    QFETCH(int, answer);
    std::unique_ptr<QDialog> dlg;
    QString count;
    if (dialog == "req") {
        auto* d = new TFRequisitos;
        d->Iniciar(Db(), 1, 5, Code);
        dlg.reset(d);
        // The query counts rows whose title or word is "Nuevo", showing whether the entry was
        // stored.
        count = "SELECT COUNT(*) FROM FUNCREQ WHERE TITLE = 'Nuevo'";
    } else {
        auto* d = new TFGlossary;
        d->Iniciar(Db(), 2, 7, {});
        dlg.reset(d);
        count = "SELECT COUNT(*) FROM GLOSSARY WHERE WORD = 'Nuevo'";
    }
    dlg->show();
    dlg->activateWindow();
    // The window must be active so the key presses go through focus and Escape handling as they
    // would for a user.
    QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
    // Add first, so the typed entry is new (id 0) rather than an edit of a stored row.
    dlg->findChild<QAction*>(dialog == "req" ? "addReq" : "addGlo")->trigger();
    auto* title = dlg->findChild<QLineEdit*>(dialog == "req" ? "edTitle" : "edWord");
    title->setFocus();
    QTest::keyClicks(title, "Nuevo");
    auto* text = dlg->findChild<QPlainTextEdit*>("MemTxt");
    text->setFocus();
    QTest::keyClicks(text, "Texto");
    // Escape in the description is part of its text: the dialog stays open and no question is
    // shown.
    QTest::keyClick(text, Qt::Key_Escape);
    QVERIFY(dlg->isVisible());
    QVERIFY(boxes->shown().isEmpty());

    // Escape in the one-line title field does ask, with the answer this data row supplies.
    boxes->expect(DialogKind::QuestionCancel, "¿Desea guardar los cambios?", {answer, {}});
    title->setFocus();
    QTest::keyClick(title, Qt::Key_Escape);
    // Only answer 2 keeps the dialog visible; answer 6 stores one row and reports Accepted, answer
    // 7 stores none and reports Rejected.
    QCOMPARE(dlg->isVisible(), answer == 2);
    QCOMPARE(Db().scalar(count).toInt(), answer == 6 ? 1 : 0);
    if (answer == 6) QCOMPARE(dlg->result(), int(QDialog::Accepted));
    if (answer == 7) QCOMPARE(dlg->result(), int(QDialog::Rejected));
}

// A word passed to Iniciar opens the dialog on a new entry: the word is filled in, accept and
// cancel are already enabled and focus goes to the description.
void TstStructuredDialogs::glossaryStartsWithAWord() {
    Db().exec("INSERT INTO GLOSSARY (IDGLOSSARY,IDPROJECT,IDSECTION,WORD,DESCRIP) VALUES (1,2,7,'API','Interfaz')");
    TFGlossary dlg;
    dlg.Iniciar(Db(), 2, 7, "Token");
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.edWord->text(), QString("Token"));
    QCOMPARE(dlg.CurrentId(), 0);
    QVERIFY(dlg.aceptarGlo->isEnabled());
    QVERIFY(dlg.cancelAction->isEnabled());
    QCOMPARE(dlg.focusWidget(), dlg.MemTxt);
    QTest::keyClicks(dlg.MemTxt, "Credencial");
    dlg.aceptarGlo->trigger();
    // The joined columns also check that project 2, given to Iniciar, is stored with the word.
    QCOMPARE(Scalar("SELECT WORD || '=' || DESCRIP || '@' || IDPROJECT FROM GLOSSARY WHERE IDGLOSSARY = " +
                    QString::number(dlg.CurrentId()))
                 .toString(),
             QString("Token=Credencial@2"));
    // The list now holds API and Token, and the new word is the current item.
    QCOMPARE(dlg.VDR->count(), 2);
    QCOMPARE(dlg.VDR->currentItem()->data(CodeRole).toString(), QString("Token"));
    dlg.close();
    // Closing after a stored word reports Accepted.
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
}

// The glossary list is ordered by word, so a rename can move an entry; delete must then leave the
// controls on a new entry.
void TstStructuredDialogs::glossaryReordersAndDeletes() {
    Db().exec("INSERT INTO GLOSSARY (IDGLOSSARY,IDPROJECT,IDSECTION,WORD,DESCRIP) VALUES "
              "(1,2,7,'API','Interfaz'),(2,2,7,'Base','Datos'),(3,2,7,'Cola','Mensajes')");
    TFGlossary dlg;
    dlg.Iniciar(Db(), 2, 7, {});
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QVERIFY(!dlg.aceptarGlo->isEnabled()); // nothing to accept before an edit
    dlg.VDR->setCurrentRow(0);
    dlg.edWord->selectAll();
    // Fifty characters are typed into a field that holds only forty.
    QTest::keyClicks(dlg.edWord, QString(50, 'z')); // the word is held to its 40 characters
    QCOMPARE(dlg.edWord->text().size(), 40);
    dlg.aceptarGlo->trigger();
    QStringList words;
    for (int i = 0; i < dlg.VDR->count(); ++i)
        words << dlg.VDR->item(i)->data(CodeRole).toString();
    // Renamed, API (40 z) now sorts after Base and Cola; the current row follows it to 2 and its
    // id stays 1.
    QCOMPARE(words, QStringList({"Base", "Cola", QString(40, 'z')}));
    QCOMPARE(dlg.VDR->currentRow(), 2);
    QCOMPARE(dlg.CurrentId(), 1);

    // Row 0 is now Base, id 2, which answer 6 deletes.
    dlg.VDR->setCurrentRow(0);
    boxes->expect(DialogKind::Question, DM->Lng("queRemoveGlossary"), {6, {}});
    dlg.delGlo->trigger();
    QCOMPARE(Scalar("SELECT COUNT(*) FROM GLOSSARY WHERE IDGLOSSARY = 2").toInt(), 0);
    QCOMPARE(dlg.CurrentId(), 0);
    QTest::keyClicks(dlg.edWord, "Dato");
    dlg.aceptarGlo->trigger();
    // Three seeded, minus one deleted, plus one added gives 3, so "Dato" was inserted, not written
    // over the deleted row.
    QCOMPARE(Scalar("SELECT COUNT(*) FROM GLOSSARY").toInt(), 3);
    QCOMPARE(Scalar("SELECT COUNT(*) FROM GLOSSARY WHERE WORD = 'Dato'").toInt(), 1);
}

// Data entered in one dialog lifetime is read back by a second dialog opened on the same section
// after the first is destroyed.
void TstStructuredDialogs::useCaseRoundTrip() {
    // Actors of project 2 for the step lookup; id 1 is "Cliente".
    Db().exec("INSERT INTO ACTORS (IDACTOR,IDPROJECT,NAME) VALUES (1,2,'Cliente'),(2,2,'Banco')");
    // The folder path ends in '/', so images land at dir + "USC<id>.png".
    const QString dir = folder.path() + "/";
    int idPay = 0, idCheck = 0, idDraw = 0;
    {
        TFUserCase dlg;
        dlg.Iniciar(Db(), 2, 4, dir);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Without any diagram row the canvas cannot be drawn on.
        QVERIFY(!dlg.canvas()->isEnabled()); // no diagram row yet
        QVERIFY(!dlg.butAceptar->isEnabled());
        // Adds, types and accepts one use case, then reads the new id back from the data module
        // after the accept.
        auto addUseCase = [&](const QString& code, const QString& name, int& id) {
            QTest::mouseClick(dlg.butAdd, Qt::LeftButton);
            QTest::keyClicks(dlg.edCode, code);
            QTest::keyClicks(dlg.edName, name);
            QVERIFY(dlg.butAceptar->isEnabled());
            QTest::mouseClick(dlg.butAceptar, Qt::LeftButton);
            QVERIFY(!dlg.butAceptar->isEnabled());
            id = dlg.Data()->CurrentUseCaseId();
        };
        addUseCase("CU-01", "Pagar", idPay);
        // This precondition is never accepted explicitly; the check after the dialog is gone shows
        // it is stored anyway, non-ASCII text included.
        dlg.memPreCond->insertPlainText("Sesión abierta"); // typed text (not ASCII)
        addUseCase("CU-02", "Validar tarjeta", idCheck);
        QVERIFY(idPay > 0 && idCheck > idPay);
        // Selecting row 0 makes Pagar current again, so the step and include below attach to it.
        dlg.gridUseCase->setCurrentIndex(dlg.gridUseCase->model()->index(0, 0));
        QCOMPARE(dlg.Data()->CurrentUseCaseId(), idPay);
        QCOMPARE(dlg.edName->text(), QString("Pagar"));

        // A step with its actor and texts.
        dlg.navSteps->run(TDBNavigator::nbInsert);
        // Row 0 of the steps gets actor id 1.
        QVERIFY(dlg.lookupActor->choose(0, 1));
        QTest::keyClicks(dlg.memAction, "Pulsa pagar");
        QTest::keyClicks(dlg.memSystem, "Cobra el importe");
        // An include link: only the other use case of the section is offered.
        dlg.navInclude->run(TDBNavigator::nbInsert);
        QStyleOptionViewItem opt;
        std::unique_ptr<QWidget> editor(
            dlg.lookupInclude->createEditor(nullptr, opt, dlg.gridInclude->model()->index(0, 0)));
        auto* cb = qobject_cast<QComboBox*>(editor.get());
        QVERIFY(cb);
        QCOMPARE(cb->count(), 1);
        QCOMPARE(cb->itemText(0), QString("Validar tarjeta"));
        // The choice is made by the item's data, the id behind the shown name.
        QVERIFY(dlg.lookupInclude->choose(0, cb->itemData(0)));

        // A diagram with an actor drawn through the tool column.
        dlg.Page->setCurrentIndex(1);
        // On the diagrams page (index 1) the add button creates a diagram, which enables the
        // canvas.
        QTest::mouseClick(dlg.butAdd, Qt::LeftButton);
        QVERIFY(dlg.canvas()->isEnabled());
        QTest::keyClicks(dlg.edDrawName, "Vista general");
        dlg.findChild<QAction*>("acActor")->trigger();
        // The tool action only sets what the next click will insert.
        QCOMPARE(dlg.canvas()->view()->insertKind(), QString("TUMLActorBlock"));
        // The scene point (120, 120) is mapped to viewport coordinates, because the mouse click is
        // sent to the viewport.
        const QPoint at = dlg.canvas()->view()->mapFromScene(QPointF(120, 120));
        QTest::mouseClick(dlg.canvas()->view()->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(dlg.diagram()->controlCount(), 1);
        // A diagram row with an id exists once drawing has started.
        idDraw = dlg.Data()->CurrentDiagramId();
        QVERIFY(idDraw > 0);
        // More drawing after the row exists stays pending until the dialog closes.
        dlg.diagram()->beginChange();
        // beginChange and endChange wrap the insert as one change, and DiagramSave being enabled
        // shows it is still pending.
        dlg.diagram()->insertBlock("TUMLUseCaseBlock", QPointF(300, 120));
        dlg.diagram()->endChange("insert");
        QVERIFY(dlg.DiagramSave->isEnabled());
        // The image is removed first, so its presence after close proves that closing wrote it.
        QFile::remove(TUseCaseData::ImageFile(dir, idDraw));
        dlg.close();
    }
    QVERIFY(QFile::exists(dir + "USC" + QString::number(idDraw) + ".png"));
    QCOMPARE(Scalar("SELECT PRECOND FROM USECASE WHERE IDUSECASE = " + QString::number(idPay)).toString(),
             QString("Sesión abierta"));

    // The reopened dialog lands on the first use case and the only diagram, with all the texts,
    // step, include and both blocks loaded.
    TFUserCase dlg;
    dlg.Iniciar(Db(), 2, 4, dir);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.gridUseCase->model()->rowCount(), 2);
    QCOMPARE(dlg.edCode->text(), QString("CU-01"));
    QCOMPARE(dlg.edName->text(), QString("Pagar"));
    QCOMPARE(dlg.memPreCond->toPlainText(), QString("Sesión abierta"));
    // Column 0 of the steps grid shows the actor's name, not its id.
    QCOMPARE(dlg.gridSteps->model()->data(dlg.gridSteps->model()->index(0, 0)).toString(), QString("Cliente"));
    QCOMPARE(dlg.memAction->toPlainText(), QString("Pulsa pagar"));
    QCOMPARE(dlg.memSystem->toPlainText(), QString("Cobra el importe"));
    QCOMPARE(dlg.gridInclude->model()->data(dlg.gridInclude->model()->index(0, 0)).toString(),
             QString("Validar tarjeta"));
    QCOMPARE(dlg.gridExtend->model()->rowCount(), 0);
    QCOMPARE(dlg.Data()->CurrentDiagramId(), idDraw);
    QCOMPARE(dlg.edDrawName->text(), QString("Vista general"));
    QVERIFY(dlg.canvas()->isEnabled());
    QStringList kinds;
    for (QGraphicsItem* it : dlg.diagram()->controls())
        kinds << static_cast<DBlock*>(it)->kindId;
    // The kinds are sorted so the check does not depend on the order controls() returns.
    kinds.sort();
    QCOMPARE(kinds, QStringList({"TUMLActorBlock", "TUMLUseCaseBlock"}));
    // A freshly loaded diagram has nothing pending to save.
    QVERIFY(!dlg.DiagramSave->isEnabled());
    dlg.gridUseCase->setCurrentIndex(dlg.gridUseCase->model()->index(1, 0));
    QCOMPARE(dlg.edName->text(), QString("Validar tarjeta"));
    // Switching to the second use case loads its own steps, of which there are none.
    QCOMPARE(dlg.gridSteps->model()->rowCount(), 0);
}

// The Insert key on the diagrams grid and the shared delete button, which always acts on the page
// being shown.
void TstStructuredDialogs::useCaseInsertKeyAndDelete() {
    Db().exec("INSERT INTO USECASE (IDUSECASE,IDSECTION,NAME) VALUES (1,4,'Uno'),(2,4,'Dos')");
    Db().exec("INSERT INTO USECASEDRAW (IDUSECASEDRAW,IDSECTION,NAME,DRAWING) VALUES (7,4,'Vacío',NULL)");
    TFUserCase dlg;
    dlg.Iniciar(Db(), 2, 4, folder.path() + "/");
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // A NULL drawing still opens an enabled, empty canvas.
    QVERIFY(dlg.canvas()->isEnabled()); // a null drawing opens as an empty canvas
    QCOMPARE(dlg.diagram()->controlCount(), 0);
    dlg.Page->setCurrentIndex(1);
    // Insert on the diagrams grid leaves the page at index 0, which posts the new row.
    QTest::keyClick(dlg.gridDiagrams, Qt::Key_Insert);
    QCOMPARE(dlg.Page->currentIndex(), 0);
    // Leaving the diagrams page posts the new row.
    QCOMPARE(dlg.Data()->QyUseCaseDraw->State(), QueryState::Browse);
    QCOMPARE(Scalar("SELECT COUNT(*) FROM USECASEDRAW WHERE IDSECTION = 4").toInt(), 2);

    // The delete button deletes the current row of the page shown, after a question.
    boxes->expect(DialogKind::Question, DM->Lng("queDeleteUseCaseRow"), {7, {}});
    // Answer 7 keeps the row; answer 6 deletes the current use case, Uno, leaving only Dos.
    QTest::mouseClick(dlg.butDelete, Qt::LeftButton);
    boxes->expect(DialogKind::Question, DM->Lng("queDeleteUseCaseRow"), {6, {}});
    QTest::mouseClick(dlg.butDelete, Qt::LeftButton);
    QCOMPARE(Scalar("SELECT GROUP_CONCAT(NAME) FROM USECASE").toString(), QString("Dos"));
    // Back on the diagrams page, delete acts on the current diagram: two rows become one.
    dlg.Page->setCurrentIndex(1);
    boxes->expect(DialogKind::Question, DM->Lng("queDeleteUseCaseRow"), {6, {}});
    QTest::mouseClick(dlg.butDelete, Qt::LeftButton);
    QCOMPARE(Scalar("SELECT COUNT(*) FROM USECASEDRAW").toInt(), 1);
}

// Switching diagrams writes the changed one to its row and its image; an unchanged diagram is
// neither stored nor imaged.
void TstStructuredDialogs::movingToAnotherDiagramSavesTheFirst() {
    // Diagram 7 has a NULL drawing and 8 an empty blob; both must open as empty canvases.
    Db().exec("INSERT INTO USECASEDRAW (IDUSECASEDRAW,IDSECTION,NAME,DRAWING) VALUES (7,4,'A',NULL),(8,4,'B',x'')");
    const QString dir = folder.path() + "/";
    TFUserCase dlg;
    dlg.Iniciar(Db(), 2, 4, dir);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.Page->setCurrentIndex(1);
    QCOMPARE(dlg.Data()->CurrentDiagramId(), 7);
    dlg.diagram()->beginChange();
    dlg.diagram()->insertBlock("TUMLActorBlock", QPointF(40, 40));
    dlg.diagram()->endChange("insert");
    QVERIFY(dlg.DiagramSave->isEnabled());
    // A pending change alone writes no image.
    QVERIFY(!QFile::exists(dir + "USC7.png"));
    // Moving to diagram 8 saves 7: its image exists and its blob is no longer empty.
    dlg.gridDiagrams->setCurrentIndex(dlg.gridDiagrams->model()->index(1, 0));
    QCOMPARE(dlg.Data()->CurrentDiagramId(), 8);
    QVERIFY(QFile::exists(dir + "USC7.png"));
    QVERIFY(!Scalar("SELECT DRAWING FROM USECASEDRAW WHERE IDUSECASEDRAW = 7").toByteArray().isEmpty());
    QCOMPARE(dlg.diagram()->controlCount(), 0); // an empty blob opens as an empty canvas
    QVERIFY(!dlg.DiagramSave->isEnabled());
    dlg.gridDiagrams->setCurrentIndex(dlg.gridDiagrams->model()->index(0, 0));
    QCOMPARE(dlg.diagram()->controlCount(), 1);
    // Diagram 8 was shown and left unchanged, so no image was written for it.
    QVERIFY(!QFile::exists(dir + "USC8.png")); // an unchanged diagram is not saved

    // Adding a diagram keeps the drawing of the one shown.
    dlg.diagram()->beginChange();
    dlg.diagram()->insertBlock("TUMLUseCaseBlock", QPointF(200, 40));
    dlg.diagram()->endChange("insert");
    QVERIFY(dlg.DiagramSave->isEnabled());
    // Adding a new diagram clears the canvas but must first keep the pending block in diagram 7.
    QTest::mouseClick(dlg.butAdd, Qt::LeftButton);
    QCOMPARE(dlg.diagram()->controlCount(), 0);
    // The new row is posted before moving away from it.
    dlg.Data()->PostPending();
    dlg.gridDiagrams->setCurrentIndex(dlg.gridDiagrams->model()->index(0, 0));
    QCOMPARE(dlg.Data()->CurrentDiagramId(), 7);
    // The actor saved earlier plus the block added just before the add: two controls.
    QCOMPARE(dlg.diagram()->controlCount(), 2);
}

// Text typed into a block (its in-place editor still open) and then a click
// on the other diagram of the list, or closing the dialog: the text is saved
// with its own diagram; the other diagram is neither shown nor stored with it.
void TstStructuredDialogs::typedBlockTextStaysWithItsDiagram_data() {
    // Each row chooses how the in-place editor loses the diagram: a click on the other row, or
    // closing the dialog.
    QTest::addColumn<bool>("close");
    QTest::newRow("another diagram clicked") << false;
    QTest::newRow("dialog closed") << true;
}

void TstStructuredDialogs::typedBlockTextStaysWithItsDiagram() {
    QFETCH(bool, close);
    // One prepared statement, reset for each row, inserts two diagrams whose single block carries
    // the diagram's own name as its text.
    SqlStatement ins = Db().prepare("INSERT INTO USECASEDRAW (IDUSECASEDRAW,IDSECTION,NAME,DRAWING) VALUES (?,4,?,?)");
    for (const auto& [id, name] : {std::pair{7, QStringLiteral("Alfa")}, std::pair{8, QStringLiteral("Beta")}}) {
        ins.reset();
        ins.bind(1, id);
        ins.bind(2, name);
        ins.bindBlob(3, OneBlockDiagram(name));
        ins.run();
    }
    TFUserCase dlg;
    dlg.Iniciar(Db(), 2, 4, folder.path() + "/");
    dlg.show();
    dlg.activateWindow();
    // The window must be active for the in-place text editor to take keyboard focus.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.Page->setCurrentIndex(1);
    QCOMPARE(dlg.Data()->CurrentDiagramId(), 7);
    TDiagramView* v = dlg.canvas()->view();
    // The click point is meant to hit the single block, as the selection count confirms.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->mapFromScene(QPointF(140, 100)));
    QCOMPARE(dlg.diagram()->selectedBlocks().size(), 1);
    // The text editor opens on the selected block and takes focus, so the keys go to it.
    dlg.findChild<QAction*>("acDiaEditText")->trigger();
    QVERIFY(v->isEditingText());
    // The stored check expects exactly "Nuevo", so this typing replaces the block's old text.
    QTest::keyClicks(QApplication::focusWidget(), "Nuevo");
    if (close) {
        dlg.close();
    } else {
        const QRect row = dlg.gridDiagrams->visualRect(dlg.gridDiagrams->model()->index(1, 0));
        // A real click on the row's centre goes through the view's event handling while the editor
        // is still open, unlike setCurrentIndex.
        QTest::mouseClick(dlg.gridDiagrams->viewport(), Qt::LeftButton, {}, row.center());
        // The switch may happen after further events, so the check is retried; the short wait
        // gives any late commit of the editor time to land.
        QTRY_COMPARE(dlg.Data()->CurrentDiagramId(), 8);
        QTest::qWait(100);
        // The canvas shows Beta untouched and nothing pending, so the typed text did not follow
        // into diagram 8.
        QCOMPARE(FirstBlockText(dlg.diagram()->save()), QStringLiteral("Beta"));
        QVERIFY(!dlg.DiagramSave->isEnabled());
        dlg.close();
    }
    // The typed text is stored with diagram 7 only, and only diagram 7 gets an image.
    QCOMPARE(StoredUseCaseDrawing(7), QStringLiteral("Nuevo"));
    QCOMPARE(StoredUseCaseDrawing(8), QStringLiteral("Beta"));
    QVERIFY(QFile::exists(folder.path() + "/USC7.png"));
    QVERIFY(!QFile::exists(folder.path() + "/USC8.png"));
}

// A format chosen on the drawing's bar changes the members of a selected
// group and a selected line in one step, and one undo gives the drawing back.
void TstStructuredDialogs::formatBarReachesGroupMembersAndUndoes_data() {
    // Style and width are picked by combo data; the font size is typed into an editable combo.
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("value");
    QTest::newRow("line style") << "cbPenStyle" << 3;
    QTest::newRow("line width") << "cbPenWidth" << 4;
    QTest::newRow("font size typed") << "cbFontSize" << 14;
}

void TstStructuredDialogs::formatBarReachesGroupMembersAndUndoes() {
    QFETCH(QString, control);
    QFETCH(int, value);
    Db().exec("INSERT INTO USECASEDRAW (IDUSECASEDRAW,IDSECTION,NAME,DRAWING) VALUES (7,4,'A',NULL)");
    TFUserCase dlg;
    dlg.Iniciar(Db(), 2, 4, folder.path() + "/");
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.Page->setCurrentIndex(1);
    TDiagram* d = dlg.diagram();
    // The system block stays outside the selection and serves as the control that must not change.
    DBlock* actor = d->insertBlock("TUMLActorBlock", QPointF(40, 40));
    DBlock* useCase = d->insertBlock("TUMLUseCaseBlock", QPointF(240, 40));
    DBlock* system = d->insertBlock("TDFSystem", QPointF(40, 300));
    // The line runs from the system block to the use case and has text, so it has both a pen and a
    // font to change.
    DLine* line = d->insertLine("TUMLGenericLine_comm", QPointF(0, 0), QPointF(1, 1));
    line->linkSource(system, 1);
    line->linkTarget(useCase, 3);
    line->text = "usa";
    // A cell with a font of its own keeps its bold and still takes a new size.
    useCase->cells[0].ownFont = true;
    useCase->cells[0].font.bold = true;
    d->selectOnly({actor, useCase});
    // Actor and use case become one group; the selection is then that group plus the line.
    DBlock* group = d->groupSelection();
    QVERIFY(group);
    d->selectOnly({group, line});
    // The snapshot and the undo count let the test prove one step undoes everything.
    const QByteArray before = d->save();
    const int steps = d->undoStack()->count();

    auto* cb = dlg.findChild<QComboBox*>(control);
    QVERIFY(cb);
    QVERIFY(cb->isVisibleTo(&dlg));
    // An editable combo is typed into and confirmed with Return.
    if (cb->isEditable()) {
        cb->lineEdit()->selectAll();
        QTest::keyClicks(cb->lineEdit(), QString::number(value));
        QTest::keyClick(cb->lineEdit(), Qt::Key_Return);
    } else {
        const int i = cb->findData(value);
        QVERIFY(i >= 0);
        cb->setCurrentIndex(i);
        // setCurrentIndex alone does not emit activated, which is emitted only for user
        // interaction, so it is emitted here by hand.
        emit cb->activated(i);
    }
    auto shown = [&](const DPen& pen, const DFont& font) {
        // Picks the field the chosen control changes: the pen style, the pen width or the font
        // size.
        return control == "cbPenStyle" ? pen.style : control == "cbPenWidth" ? int(pen.width) : font.size;
    };
    QCOMPARE(shown(actor->pen, actor->font), value);
    QCOMPARE(shown(useCase->pen, useCase->font), value);
    QCOMPARE(shown(line->pen, line->font), value);
    QVERIFY(shown(system->pen, system->font) != value); // not selected
    // The cell takes the new size only for the font-size control; otherwise it keeps the default
    // DFont size.
    QCOMPARE(useCase->cells[0].font.size, control == "cbFontSize" ? value : DFont().size);
    QVERIFY(useCase->cells[0].font.bold);
    // Every change made by one format choice is recorded as one undo step.
    QCOMPARE(d->undoStack()->count(), steps + 1);

    dlg.findChild<QAction*>("acDiaUndo")->trigger();
    // One undo restores the saved bytes exactly.
    QCOMPARE(d->save(), before);
}

// Every element tool of the drawing's tool column is a button the user sees
// whole, at the size the dialog opens with and at the smallest it allows,
// and a click on it starts drawing that element.
void TstStructuredDialogs::toolColumnShowsEveryElement_data() {
    QTest::addColumn<bool>("smallest");
    QTest::newRow("opening size") << false;
    QTest::newRow("smallest size") << true;
}

// Every tool must be visible, inside the column and at least 20 by 20, at the opening size and at
// the smallest size allowed.
void TstStructuredDialogs::toolColumnShowsEveryElement() {
    QFETCH(bool, smallest);
    Db().exec("INSERT INTO USECASEDRAW (IDUSECASEDRAW,IDSECTION,NAME,DRAWING) VALUES (7,4,'A',NULL)");
    TFUserCase dlg;
    dlg.Iniciar(Db(), 2, 4, folder.path() + "/");
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // The smallest size is the larger of minimumSize and minimumSizeHint in each dimension.
    if (smallest) dlg.resize(dlg.minimumSize().expandedTo(dlg.minimumSizeHint()));
    dlg.Page->setCurrentIndex(1);
    // A short wait lets the layout settle after the resize and the page change.
    QTest::qWait(20);
    // Tool buttons are children of the toolbar, so their geometry and this rect share its
    // coordinates.
    const QRect column = dlg.ToolsDiagram->rect();
    // Each tool action is paired with the element kind a click on it must start inserting.
    const QList<QPair<const char*, const char*>> tools = {
        {"acActor", "TUMLActorBlock"},
        {"acUseCase", "TUMLUseCaseBlock"},
        {"acSystem", "TDFSystem"},
        {"acCommLine", "TUMLGenericLine_comm"},
        {"acExtendLine", "TUMLGenericLine_extends"},
        {"acIncludeLine", "TUMLGenericLine_uses"},
        {"acText", "TTextBlock"}};
    for (const auto& t : tools) {
        auto* a = dlg.findChild<QAction*>(t.first);
        QVERIFY2(a, t.first);
        QWidget* b = dlg.ToolsDiagram->widgetForAction(a);
        QVERIFY2(b && b->isVisible(), t.first);
        // The button must lie whole inside the column; the message gives its position, its size
        // and the column size.
        QVERIFY2(column.contains(b->geometry()) && b->height() >= 20 && b->width() >= 20,
                 qPrintable(QString("%1 %2,%3 %4x%5 in %6x%7")
                                .arg(t.first)
                                .arg(b->x())
                                .arg(b->y())
                                .arg(b->width())
                                .arg(b->height())
                                .arg(column.width())
                                .arg(column.height())));
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(dlg.canvas()->view()->insertKind(), QString::fromLatin1(t.second));
        // Clearing the insert kind makes sure the next button sets it afresh.
        dlg.canvas()->view()->setInsertKind(QString());
    }
}

// Right-clicking a line of the drawing, while an actor is selected, offers
// the arrow shapes, and the one chosen goes to that line.
void TstStructuredDialogs::lineContextMenuChangesThatLine() {
    // The actor is the only selected item when the line is right-clicked, and the arrow choices
    // must still land on the line.
    Db().exec("INSERT INTO USECASEDRAW (IDUSECASEDRAW,IDSECTION,NAME,DRAWING) VALUES (7,4,'A',NULL)");
    TFUserCase dlg;
    dlg.Iniciar(Db(), 2, 4, folder.path() + "/");
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.Page->setCurrentIndex(1);
    TDiagram* d = dlg.diagram();
    DBlock* actor = d->insertBlock("TUMLActorBlock", QPointF(40, 60));
    DBlock* useCase = d->insertBlock("TUMLUseCaseBlock", QPointF(300, 200));
    DLine* line = d->insertLine("TUMLGenericLine_comm", QPointF(0, 0), QPointF(1, 1));
    line->linkSource(actor, 1);
    line->linkTarget(useCase, 3);
    d->selectOnly({actor});
    TDiagramView* v = dlg.canvas()->view();
    QWidget* vp = v->viewport();
    // The midpoint between the line's first and last points lies on the line.
    const QPoint at = v->mapFromScene((line->points().first() + line->points().last()) / 2);
    RightClick(vp, at);
    // The popup is shown only after the event is handled, so the check is retried.
    QTRY_VERIFY(dlg.PopDrawing->isVisible());
    QVERIFY(dlg.acSourceArrow->isEnabled());
    QVERIFY(dlg.acTargetArrow->isEnabled());
    dlg.findChild<QAction*>("srcDiamond")->trigger();
    dlg.findChild<QAction*>("dstSolidArrow")->trigger();
    dlg.PopDrawing->hide();
    QCOMPARE(line->sourceArrow, int(asDiamond));
    QCOMPARE(line->targetArrow, int(asSolidArrow));
    // The right-click also leaves the line as the only selected item.
    QCOMPARE(d->selection(), QList<QGraphicsItem*>{line});
}

// The actors dialog stores new actors under the use-case dialog's project, and stored rows are
// deleted only after a question.
void TstStructuredDialogs::actorsGetTheProject() {
    TFUserCase dlg;
    dlg.Iniciar(Db(), 2, 4, folder.path() + "/");
    // Queued before the click that opens the actors dialog modally.
    OnModal<TFActors>([](TFActors* a) {
        a->navActors->run(TDBNavigator::nbInsert);
        QAbstractItemModel* m = a->gridActors->model();
        QVERIFY(m->setData(m->index(0, 0), "Operador"));
        a->close();
    });
    QTest::mouseClick(dlg.butActors, Qt::LeftButton);
    // Project 2 comes from the use-case dialog, since the grid only set the name.
    QCOMPARE(Scalar("SELECT IDPROJECT || NAME FROM ACTORS").toString(), QString("2Operador"));
    QCOMPARE(dlg.Data()->QyActors->RecordCount(), 1);

    // The navigators delete a stored row only after a question; a row being
    // added is just given up.
    TFActors actors(dlg.Data()->QyActors, &dlg);
    // Answer 7 keeps the actor; deleting a row still being inserted gives it up with no question;
    // answer 6 then deletes.
    boxes->expect(DialogKind::Question, DM->Lng("queDeleteRecord"), {7, {}});
    actors.navActors->run(TDBNavigator::nbDelete);
    QCOMPARE(Scalar("SELECT COUNT(*) FROM ACTORS").toInt(), 1);
    actors.navActors->run(TDBNavigator::nbInsert);
    actors.navActors->run(TDBNavigator::nbDelete);
    QCOMPARE(dlg.Data()->QyActors->RecordCount(), 1);
    boxes->expect(DialogKind::Question, DM->Lng("queDeleteRecord"), {6, {}});
    actors.navActors->run(TDBNavigator::nbDelete);
    QCOMPARE(Scalar("SELECT COUNT(*) FROM ACTORS").toInt(), 0);
}

// A name typed into the actors grid and not yet confirmed with Enter is what
// the navigator's buttons and the closing of the window act on.
void TstStructuredDialogs::actorTypedIntoTheGridIsKept_data() {
    // The stored column is the name expected in ACTORS; empty means no row at all.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("stored");
    QTest::newRow("tick button") << "post" << "Operador";
    QTest::newRow("closing the window") << "close" << "Operador";
    QTest::newRow("cancel button") << "cancel" << "";
}

void TstStructuredDialogs::actorTypedIntoTheGridIsKept() {
    QFETCH(QString, how);
    QFETCH(QString, stored);
    TFUserCase dlg;
    dlg.Iniciar(Db(), 2, 4, folder.path() + "/");
    TFActors actors(dlg.Data()->QyActors, &dlg);
    actors.show();
    QVERIFY(QTest::qWaitForWindowExposed(&actors));
    // Finds the navigator's tool button whose default action is the action for b, or null if there
    // is none.
    auto button = [&](TDBNavigator::Button b) {
        for (QToolButton* t : actors.navActors->findChildren<QToolButton*>())
            if (t->defaultAction() == actors.navActors->action(b)) return t;
        return static_cast<QToolButton*>(nullptr);
    };
    QTest::mouseClick(button(TDBNavigator::nbInsert), Qt::LeftButton);
    const QModelIndex cell = actors.gridActors->model()->index(0, 0);
    actors.gridActors->setCurrentIndex(cell);
    // Editing is opened on cell (0,0) and the editor's presence checked before typing.
    actors.gridActors->edit(cell);
    QWidget* editor = actors.gridActors->indexWidget(cell);
    QVERIFY(editor);
    QTest::keyClicks(editor, "Operador");
    // The name is never confirmed with Enter; the button or the close is what must commit or drop
    // it.
    if (how == "post")
        QTest::mouseClick(button(TDBNavigator::nbPost), Qt::LeftButton);
    else if (how == "cancel")
        QTest::mouseClick(button(TDBNavigator::nbCancel), Qt::LeftButton);
    else
        actors.close();
    // Cancel stores nothing and leaves no editor open on the cell.
    if (stored.isEmpty()) {
        QCOMPARE(Scalar("SELECT COUNT(*) FROM ACTORS").toInt(), 0);
        QVERIFY(!actors.gridActors->indexWidget(cell));
    } else {
        QCOMPARE(Scalar("SELECT NAME FROM ACTORS").toString(), stored);
    }
}

// Each entry point opens its dialog modally, rebuilds the section's HTML when something changed
// and writes it to SECTIONS.
void TstStructuredDialogs::entryPointsRebuildTheSection() {
    using namespace SpecialStructured;
    const Target req{2, 5, false, folder.path() + "/"};
    // Closing without a change leaves the section as it was.
    OnModal<TFRequisitos>([](TFRequisitos* d) { d->close(); });
    // A null parent and kind 1; with no change the section is not rebuilt and keeps "<p>x</p>".
    QVERIFY(!EditRequirementsSection(nullptr, Db(), 1, req).rebuilt);
    QCOMPARE(Scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 5").toString(), QString("<p>x</p>"));
    OnModal<TFRequisitos>([](TFRequisitos* d) {
        d->addReqExecute();
        QTest::keyClicks(d->edTitle, "Entrar");
        d->aceptarReqExecute();
        d->close();
    });
    Outcome out = EditRequirementsSection(nullptr, Db(), 1, req);
    QVERIFY(out.rebuilt);
    // The new requirement is the first of kind 1 in this section, so its code is RF-01.
    QVERIFY(out.html.contains(">RF-01. Entrar</p>"));
    // The returned HTML is the one stored in the section.
    QCOMPARE(Scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 5").toString(), out.html);

    // Use cases: rebuilt however the dialog closes, with what was still being typed.
    OnModal<TFUserCase>([](TFUserCase* d) {
        QTest::mouseClick(d->butAdd, Qt::LeftButton);
        QTest::keyClicks(d->edName, "Consultar saldo");
        d->reject();
    });
    // Even a rejected dialog rebuilds, including the name still being typed.
    out = EditUseCaseSection(nullptr, Db(), {2, 4, false, folder.path() + "/"});
    QVERIFY(out.rebuilt);
    QVERIFY(out.html.contains("<td class=\"TextUseCase\">Consultar saldo</td>"));
    QCOMPARE(Scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 4").toString(), out.html);

    // Glossary with a word to add.
    OnModal<TFGlossary>([](TFGlossary* d) {
        // The word passed to EditGlossarySection arrives filled in.
        QCOMPARE(d->edWord->text(), QString("Saldo"));
        QTest::keyClicks(d->MemTxt, "Dinero disponible");
        d->aceptarGloExecute();
        d->close();
    });
    out = EditGlossarySection(nullptr, Db(), {2, 7, true, folder.path() + "/"}, "Saldo");
    QVERIFY(out.rebuilt);
    // The rebuilt glossary shows the word in bold followed by its description.
    QVERIFY(out.html.contains("<b>Saldo. </b>Dinero disponible"));
    QCOMPARE(Scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 7").toString(), out.html);
}

// Creates the application and the single test object whose slots run in order.
QTEST_MAIN(TstStructuredDialogs)
#include "tst_structured_dialogs.moc"
