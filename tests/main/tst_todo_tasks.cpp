// The to-do tasks: order and the day filter against a real database, moving
// a task in one transaction, the subject a page proposes, the task dialog,
// and the home page's panel driven offscreen.
#include "editors/shared/Color.Button.h"
#include "editors/plans/Editors.Task.h"
#include "main/data/Tasks.Core.h"
#include "main/pages/Home.Todo.h"
#include "platform/Formats.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Gives the day value that tasks keep in DateDo and that Load takes as its day.
double At(int y, int m, int d, int h = 0, int min = 0) {
    return DateTimeToDays(QDate(y, m, d), QTime(h, min));
}

// Every task gets the same colour so that a read can be checked against it. The default is no due
// flag and a date of 0. Returns the id that Add gives.
int AddTask(SqlDatabase& db, const QString& title, bool hasDo = false, double due = 0) {
    TTodoTask t;
    t.Title = title;
    t.HasDo = hasDo;
    t.DateDo = due;
    t.Color = 0x6EAA05;
    return TodoTasks::Add(db, t);
}

QStringList Titles(const QList<TTodoTask>& tasks) {
    QStringList out;
    for (const TTodoTask& t : tasks) out << t.Title;
    return out;
}

// Reads each tile's title in panel order, so the checks see what the panel shows.
QStringList TileTitles(const THomeTodo& panel) {
    QStringList out;
    for (int i = 0; i < panel.HtMetroPanel->count(); ++i)
        out << panel.HtMetroPanel->item(i)->data(TTaskTiles::TitleRole).toString();
    return out;
}

// Answers the next task dialog: sets the title (unless null) and presses a button.
void AnswerTaskDialog(bool ok, const QString& title = QString(), bool* seen = nullptr,
                      QString* proposed = nullptr) {
    // Everything is captured by value, and the pointers must stay valid until the timer fires.
    // With no TFAddTask open, nothing happens and *seen stays false. A null title leaves the
    // proposed title as it is, while an empty one would clear it.
    QTimer::singleShot(0, [=] {
        auto* dlg = qobject_cast<TFAddTask*>(QApplication::activeModalWidget());
        if (!dlg) return;
        if (seen) *seen = true;
        if (proposed) *proposed = dlg->EdTitulo->text();
        if (!title.isNull()) dlg->EdTitulo->setText(title);
        (ok ? dlg->butAceptar : dlg->butCancelar)->click();
    });
}

} // namespace

class TstTodoTasks : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    SqlDatabase& db() { return DM->Db(); }

private slots:
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
    }
    // The fixed clock set by the dialog and panel tests is released so the next test sees real
    // time.
    void cleanup() {
        Clock::setFixed(std::nullopt);
        env.reset();
    }

    void orderAndDayFilter();
    void move_data();
    void move();
    void moveIsOneTransaction();
    void subjectOfPage_data();
    void subjectOfPage();
    void dialogNewAndEdit();
    void typedDateIsTaken_data();
    void typedDateIsTaken();
    void panel();
};

// Load with no filter lists tasks in the order they were added, whatever their dates. "fecha sin
// marcar" has a date but no due flag, so the day filter never selects it.
void TstTodoTasks::orderAndDayFilter() {
    AddTask(db(), "última hora", true, At(2024, 5, 20, 23, 59));
    AddTask(db(), "sin fecha");
    AddTask(db(), "día siguiente", true, At(2024, 5, 21, 0, 0));
    AddTask(db(), "de mañana", true, At(2024, 5, 20, 8, 30));
    AddTask(db(), "fecha sin marcar", false, At(2024, 5, 20, 12, 0));
    QCOMPARE(Titles(TodoTasks::Load(db(), false, 0)),
             (QStringList{"última hora", "sin fecha", "día siguiente", "de mañana", "fecha sin marcar"}));
    // Any time of the picker's day selects the whole day.
    QCOMPARE(Titles(TodoTasks::Load(db(), true, At(2024, 5, 20, 17, 45))), (QStringList{"última hora", "de mañana"}));
    QCOMPARE(Titles(TodoTasks::Load(db(), true, At(2024, 5, 21))), (QStringList{"día siguiente"}));
    QCOMPARE(TodoTasks::Load(db(), true, At(2024, 5, 22)).size(), 0);
    // Positions follow one another; a read gives back what was stored.
    const QList<TTodoTask> all = TodoTasks::Load(db(), false, 0);
    QCOMPARE(all.first().Pos, 1);
    QCOMPARE(all.last().Pos, 5);
    const TTodoTask t = TodoTasks::Read(db(), all[0].Id);
    QCOMPARE(t.DateDo, At(2024, 5, 20, 23, 59));
    QVERIFY(t.HasDo);
    QCOMPARE(t.Color, 0x6EAA05);
    // Reading an id that does not exist gives a task with Id 0 instead of failing.
    QCOMPARE(TodoTasks::Read(db(), 999).Id, 0);
}

// A place in the list is 1-based. The moved task takes the target's place, and the tasks in
// between shift one place toward where it came from. For example, moving 5 to 2 gives a e b c d.
void TstTodoTasks::move_data() {
    QTest::addColumn<int>("from"); // 1-based place in the list of five
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("order");
    QTest::newRow("third to the top") << 3 << 1 << "c a b d e";
    QTest::newRow("first to the third place") << 1 << 3 << "b c a d e";
    QTest::newRow("last to the second place") << 5 << 2 << "a e b c d";
    QTest::newRow("second to the end") << 2 << 5 << "a c d e b";
}

void TstTodoTasks::move() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, order);
    QList<int> ids;
    for (const char* t : {"a", "b", "c", "d", "e"}) ids << AddTask(db(), t);
    QVERIFY(TodoTasks::Move(db(), ids[from - 1], ids[to - 1]));
    const QList<TTodoTask> all = TodoTasks::Load(db(), false, 0);
    QCOMPARE(Titles(all).join(' '), order);
    // After a move, the positions are renumbered 1 to 5 with no gaps.
    for (int i = 0; i < all.size(); ++i) QCOMPARE(all[i].Pos, i + 1);
    // Nothing moves onto itself or onto a task that is gone.
    QVERIFY(!TodoTasks::Move(db(), ids[0], ids[0]));
    QVERIFY(!TodoTasks::Move(db(), ids[0], 999));
    QCOMPARE(Titles(TodoTasks::Load(db(), false, 0)).join(' '), order);
}

void TstTodoTasks::moveIsOneTransaction() {
    QList<int> ids;
    for (const char* t : {"a", "b", "c", "d", "e"}) ids << AddTask(db(), t);
    // The last write of the move fails: the tasks already shifted go back.
    db().exec(QString("CREATE TRIGGER refuse BEFORE UPDATE OF POS ON DOTASK WHEN NEW.IDDOTASK = %1 "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                  .arg(ids[2]));
    // The SqlError reaches the caller and no transaction is left open. The shifted tasks return to
    // a b c d e with positions 1 to 5.
    QVERIFY_THROWS_EXCEPTION(SqlError, TodoTasks::Move(db(), ids[2], ids[0]));
    QVERIFY(!db().inTransaction());
    const QList<TTodoTask> all = TodoTasks::Load(db(), false, 0);
    QCOMPARE(Titles(all).join(' '), QStringLiteral("a b c d e"));
    for (int i = 0; i < all.size(); ++i) QCOMPARE(all[i].Pos, i + 1);
}

// The inputs are the page and the open project, draw and code ids. The expected outputs are Tipo,
// ItemId and Title. On the project page with project 0, or the diagram page with draw 0, the
// subject is empty. The code page uses the code id even when the project is 0.
void TstTodoTasks::subjectOfPage_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("project");
    QTest::addColumn<int>("draw");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("title");
    QTest::newRow("home") << int(paHome) << 1 << 1 << 1 << 0 << 0 << "";
    QTest::newRow("project") << int(paProjects) << 1 << 1 << 1 << 1 << 1 << "Manual de usuario";
    QTest::newRow("no project") << int(paProjects) << 0 << 1 << 1 << 0 << 0 << "";
    QTest::newRow("diagram") << int(paDiagram) << 1 << 1 << 0 << 2 << 1 << "Flujo de datos";
    QTest::newRow("no diagram open") << int(paDiagram) << 1 << 0 << 1 << 0 << 0 << "";
    QTest::newRow("code") << int(paCode) << 0 << 0 << 1 << 3 << 1 << "Ordenar 'rápido'";
}

void TstTodoTasks::subjectOfPage() {
    QFETCH(int, page);
    QFETCH(int, project);
    QFETCH(int, draw);
    QFETCH(int, code);
    QFETCH(int, tipo);
    QFETCH(int, id);
    QFETCH(QString, title);
    db().exec("INSERT INTO PROJECTS (IDPROJECT,NAME) VALUES (1,'Manual de usuario')");
    db().exec("INSERT INTO DRAWS (IDDRAW,NAME,STYPE) VALUES (1,'Flujo de datos',1)");
    // The doubled quote in the SQL literal is stored as one quote, which is the title the code row
    // expects.
    db().exec("INSERT INTO CODE (IDCODE,NAME) VALUES (1,'Ordenar ''rápido''')");
    const TodoTasks::Subject s = TodoTasks::SubjectOf(db(), TPantalla(page), project, draw, code);
    QCOMPARE(s.Tipo, tipo);
    QCOMPARE(s.ItemId, id);
    QCOMPARE(s.Title, title);
}

void TstTodoTasks::dialogNewAndEdit() {
    // With the clock fixed at 10:15, a new task's DateDo is exactly that moment.
    Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(10, 15)));
    {
        TFAddTask dlg;
        dlg.Iniciar(QString(), false);
        dlg.show();
        // With no proposed title, focus starts on the title field. With a proposed title (next
        // block), it starts on the description.
        QCOMPARE(dlg.focusWidget(), dlg.EdTitulo);
        const TTodoTask t = dlg.Values();
        QCOMPARE(t.Color, 0xFFFFFF);
        QVERIFY(!t.HasDo);
        QCOMPARE(t.DateDo, At(2024, 5, 20, 10, 15));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Tareas pendientes"));
    }
    {
        TFAddTask dlg;
        dlg.Iniciar(QStringLiteral("Manual de usuario"), false);
        dlg.show();
        QCOMPARE(dlg.focusWidget(), dlg.MemDescrip);
        QCOMPARE(dlg.Values().Title, QStringLiteral("Manual de usuario"));
    }
    {
        // A stored task without its date flag shows the stored date, unticked.
        TTodoTask stored;
        stored.Id = 7;
        stored.Tipo = 2;
        stored.ItemId = 4;
        stored.Title = "Revisar";
        stored.Descrip = "línea 1\nlínea 2";
        stored.DateDo = At(2023, 11, 2, 18, 40);
        stored.HasDo = false;
        stored.Color = 0x1020F0;
        TFAddTask dlg;
        dlg.Iniciar(QString(), true, stored);
        QCOMPARE(dlg.DTDateDo->dateTime(), QDateTime(QDate(2023, 11, 2), QTime(18, 40)));
        QVERIFY(!dlg.ckHasDo->isChecked());
        // The stored 0x1020F0 appears in the colour button as 0xFFF02010: its three bytes in
        // reverse order under a full top byte. Values() gives 0x1020F0 back.
        QCOMPARE(dlg.butColor->Value(), 0xFFF02010u);
        dlg.ckHasDo->setChecked(true);
        const TTodoTask t = dlg.Values();
        // Values() keeps the Id, Tipo and ItemId of the stored task, since the dialog only edits
        // the other fields.
        QCOMPARE(t.Id, 7);
        QCOMPARE(t.Tipo, 2);
        QCOMPARE(t.ItemId, 4);
        QCOMPARE(t.Descrip, stored.Descrip);
        QCOMPARE(t.DateDo, stored.DateDo);
        QCOMPARE(t.Color, 0x1020F0);
        QVERIFY(t.HasDo);
    }
}

// A date and time typed key by key into the task's date field is the task's date.
void TstTodoTasks::typedDateIsTaken_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");
    QTest::newRow("separators, tab") << "20/03/2027 10:30" << "tab";
    QTest::newRow("digits only, tab") << "200320271030" << "tab";
    QTest::newRow("separators, click") << "20/03/2027 10:30" << "click";
    // The caret put at the start with Home: the typed day replaces the one shown.
    QTest::newRow("separators, home") << "20/03/2027 10:30" << "tab, home";
    QTest::newRow("digits only, click, home") << "200320271030" << "click, home";
    // After End the whole date typed is taken, not only its last parts.
    QTest::newRow("separators, end") << "20/03/2027 10:30" << "tab, end";
}

void TstTodoTasks::typedDateIsTaken() {
    QFETCH(QString, typed);
    QFETCH(QString, how);
    TFAddTask dlg;
    dlg.Iniciar(QStringLiteral("Llamar"), false, TTodoTask());
    dlg.show();
    dlg.activateWindow();
    // The window must be active for the typed keys to reach the date field.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // A new task starts at "now", seconds included, though the field shows minutes only.
    dlg.DTDateDo->setDateTime(QDateTime(QDate(2026, 12, 13), QTime(1, 56, 45)));
    if (how.startsWith("click")) {
        QLineEdit* box = dlg.DTDateDo->findChild<QLineEdit*>();
        // The click lands about one digit width from the left edge of the inner line edit, which
        // is inside the first part of the date.
        const QPoint at(box->fontMetrics().horizontalAdvance("0") + 3, box->height() / 2);
        QTest::mousePress(box, Qt::LeftButton, {}, at);
        QTest::mouseRelease(box, Qt::LeftButton, {}, at);
    } else {
        dlg.DTDateDo->setFocus(Qt::TabFocusReason);
    }
    if (how.endsWith("home")) QTest::keyClick(dlg.DTDateDo, Qt::Key_Home);
    if (how.endsWith("end")) QTest::keyClick(dlg.DTDateDo, Qt::Key_End);
    QTest::keyClicks(dlg.DTDateDo, typed);
    QCOMPARE(dlg.DTDateDo->date(), QDate(2027, 3, 20));
    // The seconds of the starting value are dropped: the date equals exactly 10:30 on 20 March
    // 2027.
    QCOMPARE(dlg.Values().DateDo, DateTimeToDays(QDate(2027, 3, 20), QTime(10, 30)));
}

void TstTodoTasks::panel() {
    // Fixed at 20 May 2024, so the panel's day filter starts on that day.
    Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(9, 0)));
    ScriptedDialogs boxes;
    AddTask(db(), "Escribir requisitos", true, At(2024, 5, 20, 12, 0));
    const int review = AddTask(db(), "Revisar diagramas");
    AddTask(db(), "Preparar entrega", true, At(2024, 5, 24, 9, 0));

    THomeTodo panel(db());
    panel.resize(800, 400);
    panel.LoadTasks();
    QCOMPARE(TileTitles(panel), (QStringList{"Escribir requisitos", "Revisar diagramas", "Preparar entrega"}));
    // A task with the due flag shows its date as dd-MM-yyyy on its tile. A task without it shows
    // no date.
    QCOMPARE(panel.HtMetroPanel->item(0)->data(TTaskTiles::InfoRole).toString(), QStringLiteral("20-05-2024"));
    QCOMPARE(panel.HtMetroPanel->item(1)->data(TTaskTiles::InfoRole).toString(), QString());
    // With no tile selected, edit and delete are disabled.
    QVERIFY(!panel.taEdTask->isEnabled());
    QVERIFY(!panel.taDelTask->isEnabled());

    // A task from the diagram page with its proposed subject.
    bool seen = false;
    QString proposed;
    AnswerTaskDialog(true, QString(), &seen, &proposed);
    // Tipo 2 and ItemId 5 are stored as given. The task goes to place 4, takes the dialog's white
    // colour and becomes the selected tile, which enables edit.
    panel.AddTask(QStringLiteral("Flujo de datos"), 2, 5);
    QVERIFY(seen);
    QCOMPARE(proposed, QStringLiteral("Flujo de datos"));
    QCOMPARE(TileTitles(panel).last(), QStringLiteral("Flujo de datos"));
    const int added = panel.SelectedTask();
    QVERIFY(added > 0);
    QVERIFY(panel.taEdTask->isEnabled());
    TTodoTask t = TodoTasks::Read(db(), added);
    QCOMPARE(t.Tipo, 2);
    QCOMPARE(t.ItemId, 5);
    QCOMPARE(t.Pos, 4);
    QCOMPARE(t.Color, 0xFFFFFF);
    // Cancel stores nothing (the title typed is asked about first: No).
    boxes.expect(DialogKind::QuestionCancel, "¿Desea guardar los cambios?", {7, {}});
    // Typing "no" and cancelling raises the save question. Declining it leaves four tasks.
    AnswerTaskDialog(false, QStringLiteral("no"));
    panel.AddTask(QString());
    QCOMPARE(TodoTasks::Load(db(), false, 0).size(), 4);

    // Edit the selected task.
    AnswerTaskDialog(true, QStringLiteral("Flujo de datos revisado"));
    panel.taEdTask->trigger();
    QCOMPARE(TodoTasks::Read(db(), added).Title, QStringLiteral("Flujo de datos revisado"));
    QCOMPARE(TileTitles(panel).last(), QStringLiteral("Flujo de datos revisado"));

    // The day filter.
    panel.ckHasDo->setChecked(true);
    // Only the task due on the filter day is shown, and the selection is cleared because the
    // selected task is no longer listed.
    QCOMPARE(TileTitles(panel), (QStringList{"Escribir requisitos"}));
    QCOMPARE(panel.SelectedTask(), 0);
    panel.DTDateDo->setDate(QDate(2024, 5, 24));
    QCOMPARE(TileTitles(panel), (QStringList{"Preparar entrega"}));
    panel.ckHasDo->setChecked(false);
    QCOMPARE(TileTitles(panel).size(), 4);

    // Dragging the second tile onto the first stores the new order.
    panel.MoveTile(1, 0);
    QCOMPARE(TileTitles(panel).first(), QStringLiteral("Revisar diagramas"));
    QCOMPARE(panel.SelectedTask(), review);
    QCOMPARE(Titles(TodoTasks::Load(db(), false, 0)), TileTitles(panel));

    // Delete after the question; No keeps the task.
    boxes.expect(DialogKind::Question, QStringLiteral("eliminar la tarea"), {7, {}});
    panel.taDelTask->trigger();
    QCOMPARE(TodoTasks::Load(db(), false, 0).size(), 4);
    // A second answer to the same question deletes the task. The selection is then cleared and
    // delete is disabled again.
    boxes.expect(DialogKind::Question, QStringLiteral("eliminar la tarea"), {6, {}});
    panel.taDelTask->trigger();
    QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
    QVERIFY(boxes.allConsumed());
    QCOMPARE(TodoTasks::Read(db(), review).Id, 0);
    QCOMPARE(TileTitles(panel).size(), 3);
    QCOMPARE(panel.SelectedTask(), 0);
    QVERIFY(!panel.taDelTask->isEnabled());
}

QTEST_MAIN(TstTodoTasks)
#include "tst_todo_tasks.moc"
