// The Gantt plan editor: day counts and hours, task names, storing and
// deleting activities with their links, the predecessors offered, the section
// JSON, the dialog driven offscreen, and the section after it closes.
#include "editors/shared/Color.Button.h"
#include "editors/plans/Editors.Gantt.Core.h"
#include "editors/plans/Editors.Gantt.h"
#include "editors/plans/Gantt.Svg.h"
#include "foundation/Utils.h"
#include "main/document/Document.Builders.h"
#include "main/special/Special.Gantt.Core.h"
#include "main/special/Special.Gantt.h"
#include "platform/Formats.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Tests the Gantt plan editor through its GanttEdit functions and the TFGantt dialog, each test
// against a fresh data module that init builds and cleanup drops along with any fixed clock.
// Helpers turn ISO dates into day numbers, build plan settings, insert activities through
// GanttEdit::StoreActivity and flatten the dialog's tree into comparable text. The function tests
// cover day and hour counts, case-folded task lookup, grouping, storing and deleting with links,
// predecessor offers and the section JSON. The dialog tests drive actions, keys and typed dates on
// a shown window and answer its message boxes through ScriptedDialogs. The last tests run the
// whole section edit and check the HTML, the stored JSON and the SVG file it writes.
double Day(const char* iso) {
    return DateTimeToDays(QDate::fromString(QString::fromLatin1(iso), Qt::ISODate));
}

// Every label is switched on with one-letter symbols, so a caption reads like "1 d"; working
// chooses whether weekends count, and hourDay is the hours per person and day.
JsonValue Settings(bool working, double hourDay) {
    JsonValue g = JsonValue::object();
    g["workingDays"] = working;
    g["hourDay"] = hourDay;
    g["showHours"] = true;
    g["showWorkers"] = true;
    g["showDays"] = true;
    g["symHour"] = "h";
    g["symWorker"] = "p";
    g["symDay"] = "d";
    return g;
}

// Passing id 0 to StoreActivity inserts a new row, whose id is returned; every activity made here
// has one person and a fixed 8 hours whatever its dates, linked is a predecessor id or 0, and task
// is a TASK id or 0.
int AddActivity(SqlDatabase& db, int section, int task, int linked, const QString& name, const char* from,
                const char* to) {
    GanttEdit::ActivityFields f;
    f.idTask = task;
    f.idLinked = linked;
    f.name = name;
    f.dateIni = Day(from);
    f.dateFin = Day(to);
    f.persons = 1;
    f.hours = 8;
    f.color = 0x05AA6E;
    return GanttEdit::StoreActivity(db, section, 0, f);
}

// Reads the first column of the first row as an int, so it also serves for single ids and numbers
// such as HOURS, where 80.0 reads as 80.
int Count(SqlDatabase& db, const QString& sql) {
    return db.scalar(sql).toInt();
}

// Only the top level and its direct children are listed, children indented by two spaces, so a
// task group and its activities read as one list.
QStringList TreeText(QTreeWidget* tree) {
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree->topLevelItem(i);
        out << top->text(0);
        for (int j = 0; j < top->childCount(); ++j) out << QStringLiteral("  ") + top->child(j)->text(0);
    }
    return out;
}

// Exact text at any depth; the first match wins when texts repeat, and nullptr comes back when the
// text is absent.
QTreeWidgetItem* Item(QTreeWidget* tree, const QString& text) {
    const QList<QTreeWidgetItem*> hits = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return hits.isEmpty() ? nullptr : hits.first();
}

} // namespace

// Every test slot runs against its own TestEnv, so ids and tables start empty in each.
class TstGanttEditor : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    SqlDatabase& db() { return DM->Db(); }
    // Inserts a section row of project 1 with IDTIPO 5 and the given DATA text and returns its
    // IDSECTION; the tests use sec + 1 as a section id that no plan row of theirs belongs to.
    int newSection(const QString& data = {}) {
        SqlStatement st = db().prepare("INSERT INTO SECTIONS (IDPROJECT,IDTIPO,STATE,NAME,DATA) VALUES (1,5,1,'Plan',?)");
        st.bind(1, data);
        st.run();
        return static_cast<int>(db().lastInsertId());
    }

private slots:
    // Qt Test calls this before each test function, so every test gets a new environment and data
    // module.
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
    }
    void cleanup() {
        // Tests that fix the clock are released here even when they stop at a failed check.
        Clock::setFixed(std::nullopt);
        env.reset();
    }

    void hours_data();
    void hours();
    void taskNames();
    void planTreeGroupsByTask();
    void storeAndDelete();
    void predecessorsKeepTheLink();
    void sectionJson_data();
    void sectionJson();
    void editorMainPath();
    void keysWorkWhileTyping();
    void typedDatesAreTaken_data();
    void typedDatesAreTaken();
    void emptyNameIsRefused();
    void cancelRestoresTheActivity();
    void deleteSaysWhoLosesTheLink_data();
    void deleteSaysWhoLosesTheLink();
    void sectionAfterClosing();
    void missingPictureIsWritten();
};

// Each row expects hours = days × persons × hourDay; for example Thursday 7 to Sunday 10 March
// with working days is 2 days, so 2 × 3 × 7.5 = 45.
void TstGanttEditor::hours_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("working");
    QTest::addColumn<int>("persons");
    QTest::addColumn<double>("hourDay");
    QTest::addColumn<int>("days");
    QTest::addColumn<double>("hours");
    QTest::newRow("one working week") << "2024-03-04" << "2024-03-08" << true << 2 << 8.0 << 5 << 80.0;
    QTest::newRow("friday to monday") << "2024-03-08" << "2024-03-11" << true << 1 << 8.0 << 2 << 16.0;
    QTest::newRow("starts on saturday") << "2024-03-09" << "2024-03-15" << true << 1 << 8.0 << 5 << 40.0;
    QTest::newRow("ends on sunday") << "2024-03-07" << "2024-03-10" << true << 3 << 7.5 << 2 << 45.0;
    QTest::newRow("only a weekend") << "2024-03-09" << "2024-03-10" << true << 4 << 8.0 << 0 << 0.0;
    QTest::newRow("weekend, every day counts") << "2024-03-09" << "2024-03-10" << false << 1 << 6.0 << 2 << 12.0;
    QTest::newRow("one day") << "2024-03-12" << "2024-03-12" << false << 1 << 8.0 << 1 << 8.0;
}

void TstGanttEditor::hours() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, working);
    QFETCH(int, persons);
    QFETCH(double, hourDay);
    QFETCH(int, days);
    QFETCH(double, hours);
    const JsonValue g = Settings(working, hourDay);
    // a time of day in a stored value changes nothing
    const double a = DateTimeToDays(QDate::fromString(from, Qt::ISODate)) + 0.7;
    const double b = DateTimeToDays(QDate::fromString(to, Qt::ISODate)) + 0.2;
    // Both ends count as whole days: a start at 0.7 of its day and an end at 0.2 still count the
    // first and the last day.
    QCOMPARE(GanttEdit::ActivityDays(a, b, g), days);
    QCOMPARE(GanttEdit::ActivityHours(a, b, persons, g), hours);
    // the same count as the picture's
    QCOMPARE(GanttEdit::ActivityDays(a, b, g), GanttPlan::DayCount(a, b, working));
}

void TstGanttEditor::taskNames() {
    bool created = false;
    // The first lookup of a name creates its TASK row and sets created; a later lookup in any
    // letter case finds that row instead.
    const int analysis = GanttEdit::TaskIdFromName(db(), QStringLiteral("Análisis"), &created);
    QVERIFY(created);
    const int street = GanttEdit::TaskIdFromName(db(), QStringLiteral("Straße"), &created);
    QVERIFY(created);
    // Other letter case, beyond ASCII and with a multi-letter folding, finds the same row.
    QCOMPARE(GanttEdit::TaskIdFromName(db(), QStringLiteral("ANÁLISIS"), &created), analysis);
    QVERIFY(!created);
    QCOMPARE(GanttEdit::TaskIdFromName(db(), QStringLiteral("STRASSE"), &created), street);
    QVERIFY(!created);
    // Names are not trimmed: the trailing space makes a different name, so FindTask returns 0.
    QCOMPARE(GanttEdit::FindTask(db(), QStringLiteral("análisis ")), 0);
    // An empty name neither creates a row nor returns an id.
    QCOMPARE(GanttEdit::TaskIdFromName(db(), QString(), &created), 0);
    QVERIFY(!created);
    // Only the two created names are stored; the case variants and the empty name added none.
    QCOMPARE(Count(db(), "SELECT COUNT(*) FROM TASK"), 2);
    QCOMPARE(GanttEdit::TaskNames(db()), (QStringList{"Análisis", "Straße"}));
    bool found = true;
    // An id with no TASK row gives an empty name and sets found to false.
    QCOMPARE(GanttEdit::TaskName(db(), 99, &found), QString());
    QVERIFY(!found);
}

void TstGanttEditor::planTreeGroupsByTask() {
    const int sec = newSection();
    const int design = GanttEdit::TaskIdFromName(db(), "Diseño");
    const int build = GanttEdit::TaskIdFromName(db(), "Construcción");
    // Activities are added out of date order; Pruebas links to Código, task 77 has no TASK row,
    // and the last one belongs to another section.
    const int a = AddActivity(db(), sec, build, 0, "Código", "2024-03-11", "2024-03-15");
    AddActivity(db(), sec, design, 0, "Bocetos", "2024-03-04", "2024-03-06");
    AddActivity(db(), sec, build, a, "Pruebas", "2024-03-18", "2024-03-19");
    AddActivity(db(), sec, 0, 0, "Reunión", "2024-03-05", "2024-03-05");
    AddActivity(db(), sec, 77, 0, "Huérfana", "2024-03-08", "2024-03-08");
    AddActivity(db(), sec + 1, design, 0, "Otra sección", "2024-03-01", "2024-03-01");
    // Each root is a task group at Level 0 with its activities at Level 1, or an activity without
    // task standing alone at Level 2; an unknown task id gives a group with an empty name.
    const QList<GanttEdit::TreeRoot> roots = GanttEdit::PlanTree(db(), sec);
    QStringList text;
    for (const GanttEdit::TreeRoot& r : roots) {
        text << QString::number(r.row.Level) + ":" + r.row.Name;
        for (const TTGanttAc& c : r.children) text << "  " + QString::number(c.Level) + ":" + c.Name;
    }
    // groups in the order of their first activity (links last, then by start)
    QCOMPARE(text, (QStringList{"0:Diseño", "  1:Bocetos", "2:Reunión", "0:", "  1:Huérfana", "0:Construcción",
                                "  1:Código", "  1:Pruebas"}));
}

void TstGanttEditor::storeAndDelete() {
    const int sec = newSection();
    // A is the predecessor of B and C, B of D; otro lies in another section and must survive the
    // delete.
    const int a = AddActivity(db(), sec, 0, 0, "A", "2024-03-04", "2024-03-05");
    const int b = AddActivity(db(), sec, 0, a, "B", "2024-03-06", "2024-03-07");
    const int c = AddActivity(db(), sec, 0, a, "C", "2024-03-06", "2024-03-08");
    const int d = AddActivity(db(), sec, 0, b, "D", "2024-03-09", "2024-03-09");
    const int other = AddActivity(db(), sec + 1, 0, 0, "otro", "2024-03-04", "2024-03-05");

    GanttEdit::ActivityFields f;
    f.name = "B'";
    f.descrip = "comentario con 'comillas'";
    f.idLinked = a;
    f.dateIni = Day("2024-03-07");
    f.dateFin = Day("2024-03-12");
    f.persons = 3;
    f.hours = 96.5;
    f.color = 0x123456;
    f.idTask = 4;
    // An existing id updates that row in place and the same id is returned.
    QCOMPARE(GanttEdit::StoreActivity(db(), sec, b, f), b);
    SqlStatement q = db().prepare(
        "SELECT IDSECTION,IDLINKED,POSIT,NAME,DESCRIP,DATEINI,DATEFIN,PERSONS,HOURS,COLOR,IDTASK FROM GANTTACT "
        "WHERE IDGANTTACT = ?");
    q.bind(1, b);
    QVERIFY(q.next());
    QCOMPARE(q.integer(0), sec);
    QCOMPARE(q.integer(1), a);
    QCOMPARE(q.integer(2), 0);
    QCOMPARE(q.text(3), QStringLiteral("B'"));
    QCOMPARE(q.text(4), f.descrip);
    QCOMPARE(q.real(5), f.dateIni);
    QCOMPARE(q.real(6), f.dateFin);
    QCOMPARE(q.integer(7), 3);
    QCOMPARE(q.real(8), 96.5);
    QCOMPARE(q.integer(9), 0x123456);
    QCOMPARE(q.integer(10), 4);

    // Deleting A unlinks B and C only; D keeps its link to B.
    GanttEdit::DeleteActivity(db(), a);
    QCOMPARE(Count(db(), QString("SELECT COUNT(*) FROM GANTTACT WHERE IDGANTTACT = %1").arg(a)), 0);
    // A direct follower of the deleted row keeps its row with IDLINKED reset to 0.
    QCOMPARE(Count(db(), QString("SELECT IDLINKED FROM GANTTACT WHERE IDGANTTACT = %1").arg(b)), 0);
    QCOMPARE(Count(db(), QString("SELECT IDLINKED FROM GANTTACT WHERE IDGANTTACT = %1").arg(c)), 0);
    // Only direct followers change: D still points at B.
    QCOMPARE(Count(db(), QString("SELECT IDLINKED FROM GANTTACT WHERE IDGANTTACT = %1").arg(d)), b);
    QCOMPARE(Count(db(), QString("SELECT COUNT(*) FROM GANTTACT WHERE IDGANTTACT = %1").arg(other)), 1);

    // A change to a row that is gone stores the input as a new row.
    f.name = "de nuevo A";
    // Id a no longer exists, so StoreActivity inserts the fields and returns a new id.
    const int again = GanttEdit::StoreActivity(db(), sec, a, f);
    QVERIFY(again > 0 && again != a);
    // The section now holds B, C, D and the new row; A is gone and otro is elsewhere.
    QCOMPARE(Count(db(), QString("SELECT COUNT(*) FROM GANTTACT WHERE IDSECTION = %1").arg(sec)), 4);
}

void TstGanttEditor::predecessorsKeepTheLink() {
    const int sec = newSection();
    const int a = AddActivity(db(), sec, 0, 0, "A", "2024-03-04", "2024-03-05");
    const int b = AddActivity(db(), sec, 0, 0, "B", "2024-03-06", "2024-03-07");
    const int c = AddActivity(db(), sec, 0, b, "C", "2024-03-08", "2024-03-09");
    AddActivity(db(), sec + 1, 0, 0, "fuera", "2024-03-01", "2024-03-01");
    // Keeps only the ids of the offered items, in the order returned.
    auto ids = [](const QList<GanttEdit::PriorItem>& items) {
        QList<int> out;
        for (const auto& i : items) out << i.first;
        return out;
    };
    // Activities starting before C's start, C itself left out.
    QCOMPARE(ids(GanttEdit::PriorActivities(db(), sec, c, Day("2024-03-08") + 0.5, b)), (QList<int>{a, b}));
    // C's start moved before B: B is still offered, so accepting keeps the link.
    QCOMPARE(ids(GanttEdit::PriorActivities(db(), sec, c, Day("2024-03-05"), b)), (QList<int>{a, b}));
    // With no current link B starts after 5 March and drops out, leaving only A.
    QCOMPARE(ids(GanttEdit::PriorActivities(db(), sec, c, Day("2024-03-05"), 0)), (QList<int>{a}));
    // A new activity is offered every activity of the plan.
    QCOMPARE(ids(GanttEdit::PriorActivities(db(), sec, 0, Day("2024-01-01"), -1)), (QList<int>{a, b, c}));
}

void TstGanttEditor::sectionJson_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("width");     // read
    QTest::addColumn<int>("newWidth");  // set, 0 for none
    QTest::addColumn<QString>("data");  // to store
    // Missing text reads as width 100, and data() writes that width even though none was set.
    QTest::newRow("empty") << "" << 100 << 0 << R"({"width":100})";
    QTest::newRow("other members kept") << R"({"note":"a","width":40,"x":[1]})" << 40 << 70
                                        << R"({"note":"a","width":70,"x":[1]})";
    QTest::newRow("width added last") << R"({"note":"a"})" << 100 << 55 << R"({"note":"a","width":55})";
    // A stored 5 reads as 100, and setting 300 stores 100.
    QTest::newRow("clamped") << R"({"width":5})" << 100 << 300 << R"({"width":100})";
    // Text that does not parse reads as the default width and comes back verbatim, even after
    // setWidth.
    QTest::newRow("unreadable text kept") << "{width:" << 100 << 60 << "{width:";
}

void TstGanttEditor::sectionJson() {
    QFETCH(QString, stored);
    QFETCH(int, width);
    QFETCH(int, newWidth);
    QFETCH(QString, data);
    GanttEdit::SectionJson j;
    j.load(stored);
    QCOMPARE(j.width(), width);
    // A newWidth of 0 leaves the loaded width untouched.
    if (newWidth) j.setWidth(newWidth);
    QCOMPARE(j.data(), data);
}

void TstGanttEditor::editorMainPath() {
    // Fixed on 4 March 2024 so the empty plan's range and the default dates are known.
    Clock::setFixed(QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
    ScriptedDialogs boxes;
    const int sec = newSection(R"({"width":80,"keep":true})");
    const int build = GanttEdit::TaskIdFromName(db(), "Construcción");
    TFGantt dlg(db());
    dlg.Iniciar(sec, Settings(true, 8));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // The width comes from the section's DATA; with no activities the range runs from today to
    // tomorrow.
    QCOMPARE(dlg.seGanttWidth->value(), 80);
    QCOMPARE(dlg.lbMinDate->text(), QStringLiteral("04-marzo-2024"));
    QCOMPARE(dlg.lbMaxDate->text(), QStringLiteral("05-marzo-2024"));
    // Before Add there is nothing to accept or delete.
    QVERIFY(!dlg.aceptarGantt->isEnabled());
    QVERIFY(!dlg.delGantt->isEnabled());

    // First activity under a new task.
    dlg.addGantt->trigger();
    dlg.edActivity->setText("Análisis");
    dlg.cbTask->setEditText("Diseño");
    // The start keeps its default of today, 4 March, so the activity runs Monday to Friday.
    dlg.DTHasta->setDate(QDate(2024, 3, 8));
    dlg.numPersons->setValue(2);
    QCOMPARE(dlg.numHours->value(), 80.0); // 5 days x 2 persons x 8 h
    // A start after the end moves the end along.
    dlg.DTDesde->setDate(QDate(2024, 3, 11));
    QCOMPARE(dlg.DTHasta->date(), QDate(2024, 3, 11));
    // 11 March alone is one working day: 1 × 2 × 8 = 16, captioned with the "d" symbol.
    QCOMPARE(dlg.numHours->value(), 16.0);
    QCOMPARE(dlg.panCaption->text(), QStringLiteral("1 d"));
    dlg.DTDesde->setDate(QDate(2024, 3, 4));
    dlg.DTHasta->setDate(QDate(2024, 3, 8));
    // While an activity is being edited, Accept is on and Add is off.
    QVERIFY(dlg.aceptarGantt->isEnabled());
    QVERIFY(!dlg.addGantt->isEnabled());
    dlg.aceptarGantt->trigger();
    const int first = dlg.CurrentActivity();
    QVERIFY(first > 0);
    QVERIFY(!dlg.aceptarGantt->isEnabled());
    QVERIFY(dlg.addGantt->isEnabled());
    const int design = GanttEdit::FindTask(db(), "diseño");
    QVERIFY(design > 0);
    // The typed task name created a TASK row, and the activity points at it.
    QCOMPARE(Count(db(), QString("SELECT IDTASK FROM GANTTACT WHERE IDGANTTACT = %1").arg(first)), design);
    QCOMPARE(Count(db(), QString("SELECT HOURS FROM GANTTACT WHERE IDGANTTACT = %1").arg(first)), 80);

    // Second activity: the same task typed in other letter case, after the first.
    dlg.addGantt->trigger();
    QTest::keyClicks(dlg.edActivity, "Prototipo");
    dlg.cbTask->setEditText("DISEÑO");
    dlg.DTDesde->setDate(QDate(2024, 3, 11));
    dlg.DTHasta->setDate(QDate(2024, 3, 13));
    // The predecessor is found by its id, which the combo keeps as item data; the test needs it
    // past index 0.
    const int at = dlg.cbPriorActivity->findData(first);
    QVERIFY(at > 0);
    dlg.cbPriorActivity->setCurrentIndex(at);
    dlg.aceptarGantt->trigger();
    const int second = dlg.CurrentActivity();
    QVERIFY(second > first);
    // The upper-case DISEÑO found the existing task, so TASK still holds only Construcción and
    // Diseño.
    QCOMPARE(Count(db(), "SELECT COUNT(*) FROM TASK"), 2);
    QCOMPARE(Count(db(), QString("SELECT IDLINKED FROM GANTTACT WHERE IDGANTTACT = %1").arg(second)), first);

    // A third one in the existing task "Construcción", and one without task.
    dlg.addGantt->trigger();
    QTest::keyClicks(dlg.edActivity, "Montaje");
    // The existing task is picked from the list rather than typed.
    dlg.cbTask->setCurrentIndex(dlg.cbTask->findText("Construcción"));
    dlg.DTDesde->setDate(QDate(2024, 3, 14));
    dlg.DTHasta->setDate(QDate(2024, 3, 20));
    dlg.aceptarGantt->trigger();
    dlg.addGantt->trigger();
    QTest::keyClicks(dlg.edActivity, "Entrega");
    // An empty task stores the activity without task.
    dlg.cbTask->setEditText(QString());
    dlg.DTDesde->setDate(QDate(2024, 3, 21));
    dlg.DTHasta->setDate(QDate(2024, 3, 21));
    dlg.aceptarGantt->trigger();
    QCOMPARE(Count(db(), QString("SELECT COUNT(*) FROM GANTTACT WHERE IDTASK = %1").arg(build)), 1);
    // Entrega has no task, so it is a top-level row without children.
    QCOMPARE(TreeText(dlg.TreeGantt),
             (QStringList{"Diseño", "  Análisis", "  Prototipo", "Construcción", "  Montaje", "Entrega"}));
    // The last end is 21 March; the maximum shown is the day after.
    QCOMPARE(dlg.lbMaxDate->text(), QStringLiteral("22-marzo-2024"));
    QVERIFY(dlg.Range().sizeD > 0);

    // Selecting a row shows it; an edit of its name is stored on accept.
    dlg.TreeGantt->setCurrentItem(Item(dlg.TreeGantt, "Prototipo"));
    QCOMPARE(dlg.CurrentActivity(), second);
    // Loading the row fills the prior combo with its link and the task combo with the stored
    // spelling, not the typed DISEÑO.
    QCOMPARE(dlg.cbPriorActivity->currentData().toInt(), first);
    QCOMPARE(dlg.cbTask->currentText(), QStringLiteral("Diseño"));
    QVERIFY(dlg.delGantt->isEnabled());
    dlg.edActivity->setText("Prototipo rápido");
    dlg.aceptarGantt->trigger();
    QCOMPARE(db().scalar(QString("SELECT NAME FROM GANTTACT WHERE IDGANTTACT = %1").arg(second)).toString(),
             QStringLiteral("Prototipo rápido"));
    // Renaming on accept leaves the link in place.
    QCOMPARE(Count(db(), QString("SELECT IDLINKED FROM GANTTACT WHERE IDGANTTACT = %1").arg(second)), first);

    // Deleting the first activity unlinks the second and leaves no current activity.
    dlg.TreeGantt->setCurrentItem(Item(dlg.TreeGantt, "Análisis"));
    // The next question box must mention this phrase; it is answered with 6, and any mismatch is
    // collected in failures().
    boxes.expect(DialogKind::Question, QStringLiteral("eliminar la actividad"), {6, {}});
    dlg.delGantt->trigger();
    QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
    QVERIFY(boxes.allConsumed());
    // The box carries the dialog's title as its caption.
    QCOMPARE(boxes.shown().first().caption, dlg.windowTitle());
    QCOMPARE(Count(db(), QString("SELECT COUNT(*) FROM GANTTACT WHERE IDGANTTACT = %1").arg(first)), 0);
    QCOMPARE(Count(db(), QString("SELECT IDLINKED FROM GANTTACT WHERE IDGANTTACT = %1").arg(second)), 0);
    QCOMPARE(dlg.CurrentActivity(), 0);
    QVERIFY(!dlg.delGantt->isEnabled());
    QVERIFY(!Item(dlg.TreeGantt, "Análisis"));
    // With Análisis gone, the earliest start is Prototipo's 11 March.
    QCOMPARE(dlg.lbMinDate->text(), QStringLiteral("11-marzo-2024"));
    // The next accept enters a new activity; nothing vanished is edited.
    dlg.edActivity->setText("Revisión");
    // Accept without Add: with no current activity the fields go into a new row.
    dlg.aceptarGantt->trigger();
    QVERIFY(dlg.CurrentActivity() > second);
    // The section holds Prototipo rápido, Montaje, Entrega and Revisión.
    QCOMPARE(Count(db(), QString("SELECT COUNT(*) FROM GANTTACT WHERE IDSECTION = %1").arg(sec)), 4);

    // The width goes into the JSON, other members kept.
    dlg.seGanttWidth->setValue(65);
    // Only width changes; the keep member and the member order stay.
    QCOMPARE(dlg.Data(), QStringLiteral(R"({"width":65,"keep":true})"));
    // The picture covers the range shown.
    const QString svg = dlg.GetSvg();
    // GetSvg draws the stored rows over the dialog's range, the renamed activity included.
    QVERIFY(svg.startsWith("<svg width=\"908\""));
    QVERIFY(svg.contains("Prototipo rápido"));
}

void TstGanttEditor::keysWorkWhileTyping() {
    const int sec = newSection();
    TFGantt dlg(db());
    dlg.Iniciar(sec, Settings(false, 8));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.addGantt->trigger();
    QTest::keyClicks(dlg.edActivity, "Pruebas");
    // Ctrl+Return accepts while focus is in the name field; the new row becomes current and Add is
    // enabled again.
    QTest::keyClick(dlg.edActivity, Qt::Key_Return, Qt::ControlModifier);
    const int id = dlg.CurrentActivity();
    QVERIFY(id > 0);
    QVERIFY(dlg.addGantt->isEnabled());
    // Ctrl+Ins is "copy" in a line edit or a memo; here it starts a new activity.
    dlg.MemComent->setFocus();
    QTest::keyClick(dlg.MemComent, Qt::Key_Insert, Qt::ControlModifier);
    // The new activity clears the fields and leaves no current activity, so Add is off.
    QCOMPARE(dlg.CurrentActivity(), 0);
    QVERIFY(!dlg.addGantt->isEnabled());
    QVERIFY(dlg.edActivity->text().isEmpty());
    // The same in the task box, which hands its keys to its line edit.
    QTest::keyClicks(dlg.edActivity, "Despliegue");
    dlg.cbTask->setFocus();
    // Ctrl+Return from the task box accepts too and stores a second, later activity.
    QTest::keyClick(dlg.cbTask, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(dlg.CurrentActivity() > id);
    QTest::keyClick(dlg.cbTask, Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(dlg.CurrentActivity(), 0);
}

// Dates typed key by key into the start and end fields, as a user does: with
// separators or without, after a click into the field or a Tab. The other
// field follows a typed date only once it is complete.
void TstGanttEditor::typedDatesAreTaken_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("how");
    // Each row types both dates the same way; how names the way focus enters the field and an
    // optional Home or End before typing.
    QTest::newRow("separators, tab") << "11/03/2024" << "20/03/2024" << "tab";
    QTest::newRow("digits only, tab") << "11032024" << "20032024" << "tab";
    QTest::newRow("separators, click") << "11/03/2024" << "20/03/2024" << "click";
    // The caret put at the start with Home: the typed day replaces the one shown.
    QTest::newRow("separators, home") << "11/03/2024" << "20/03/2024" << "tab, home";
    QTest::newRow("digits only, click, home") << "11032024" << "20032024" << "click, home";
    // After End the whole date typed is taken, not only its year.
    QTest::newRow("separators, end") << "11/03/2024" << "20/03/2024" << "tab, end";
}

void TstGanttEditor::typedDatesAreTaken() {
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, how);
    // Fixed on 4 March so both fields start on a known date that the typing has to replace.
    Clock::setFixed(QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
    const int sec = newSection();
    TFGantt dlg(db());
    dlg.Iniciar(sec, Settings(false, 8));
    dlg.show();
    dlg.activateWindow();
    // An active window is needed so the clicks and keys reach the date fields.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.addGantt->trigger();
    QTest::keyClicks(dlg.edActivity, "Montaje");
    // Enters a date field by a click or as if by Tab, optionally presses Home or End, then types
    // the text key by key.
    const auto type = [&](QDateEdit* field, const QString& text) {
        if (how.startsWith("click")) {
            // A click into the middle of the day, as a user aims at it.
            QLineEdit* box = field->findChild<QLineEdit*>();
            // One digit's width plus 3 pixels in, at half height, lands inside the day of the
            // shown date.
            const QPoint at(box->fontMetrics().horizontalAdvance("0") + 3, box->height() / 2);
            QTest::mousePress(box, Qt::LeftButton, {}, at);
            QTest::mouseRelease(box, Qt::LeftButton, {}, at);
        } else {
            field->setFocus(Qt::TabFocusReason);
        }
        if (how.endsWith("home")) QTest::keyClick(field, Qt::Key_Home);
        if (how.endsWith("end")) QTest::keyClick(field, Qt::Key_End);
        QTest::keyClicks(field, text);
    };
    type(dlg.DTDesde, start);
    type(dlg.DTHasta, end);
    QCOMPARE(dlg.DTDesde->date(), QDate(2024, 3, 11));
    QCOMPARE(dlg.DTHasta->date(), QDate(2024, 3, 20));
    dlg.aceptarGantt->trigger();
    const int id = dlg.CurrentActivity();
    QVERIFY(id > 0);
    // Casting to INTEGER drops any time of day, so the stored days must be exactly 11 and 20
    // March.
    QCOMPARE(Count(db(), QString("SELECT CAST(DATEINI AS INTEGER) FROM GANTTACT WHERE IDGANTTACT = %1").arg(id)),
             int(DateTimeToDays(QDate(2024, 3, 11), QTime())));
    QCOMPARE(Count(db(), QString("SELECT CAST(DATEFIN AS INTEGER) FROM GANTTACT WHERE IDGANTTACT = %1").arg(id)),
             int(DateTimeToDays(QDate(2024, 3, 20), QTime())));
    // An end typed before the start moves the start once it is complete.
    dlg.addGantt->trigger();
    QTest::keyClicks(dlg.edActivity, "Entrega");
    // The start is typed as 25 March, then an end three days earlier.
    type(dlg.DTDesde, "25/03/2024");
    type(dlg.DTHasta, "22/03/2024");
    QCOMPARE(dlg.DTDesde->date(), QDate(2024, 3, 25)); // still typing the end
    // Tab leaves the end field, completing its date, and only then does the start follow it to 22
    // March.
    QTest::keyClick(dlg.DTHasta, Qt::Key_Tab);
    QCOMPARE(dlg.DTHasta->date(), QDate(2024, 3, 22));
    QCOMPARE(dlg.DTDesde->date(), QDate(2024, 3, 22));
    Clock::setFixed(std::nullopt);
}

void TstGanttEditor::emptyNameIsRefused() {
    ScriptedDialogs boxes;
    const int sec = newSection();
    TFGantt dlg(db());
    dlg.Iniciar(sec, Settings(false, 8));
    dlg.addGantt->trigger();
    // Three spaces count as an empty name; the dialog is never shown because only actions and
    // fields are used.
    QTest::keyClicks(dlg.edActivity, "   ");
    // Accept must raise one error box whose text says the name cannot be empty.
    boxes.expect(DialogKind::Error, QStringLiteral("no puede estar vacío"));
    dlg.aceptarGantt->trigger();
    QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
    QVERIFY(boxes.allConsumed());
    // Nothing was stored and no activity became current.
    QCOMPARE(Count(db(), "SELECT COUNT(*) FROM GANTTACT"), 0);
    QCOMPARE(dlg.CurrentActivity(), 0);
}

void TstGanttEditor::cancelRestoresTheActivity() {
    const int sec = newSection();
    const int a = AddActivity(db(), sec, 0, 0, "Original", "2024-03-04", "2024-03-05");
    TFGantt dlg(db());
    dlg.Iniciar(sec, Settings(false, 8));
    dlg.TreeGantt->setCurrentItem(Item(dlg.TreeGantt, "Original"));
    QCOMPARE(dlg.CurrentActivity(), a);
    dlg.edActivity->setText("Cambiado");
    dlg.numPersons->setValue(4);
    // Changing the fields marks the activity as edited, which enables Cancel.
    QVERIFY(dlg.cancelGantt->isEnabled());
    // Cancel reloads the stored values, returns to browsing with Accept off and Add on, and writes
    // nothing.
    dlg.cancelGantt->trigger();
    QCOMPARE(dlg.edActivity->text(), QStringLiteral("Original"));
    QCOMPARE(dlg.numPersons->value(), 1);
    QVERIFY(!dlg.aceptarGantt->isEnabled());
    QVERIFY(dlg.addGantt->isEnabled());
    QCOMPARE(db().scalar("SELECT NAME FROM GANTTACT").toString(), QStringLiteral("Original"));
}

// The delete question names the activities that follow the one deleted and
// lose their link; an activity nobody follows gets the plain question. No
// keeps every link.
void TstGanttEditor::deleteSaysWhoLosesTheLink_data() {
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("said");    // expected in the question; empty: no word about links
    QTest::addColumn<QStringList>("unlinked"); // activities whose link is gone afterwards
    // Análisis is followed by Diseño and Pruebas, listed by start day: Diseño on 6 March before
    // Pruebas on 8 March.
    QTest::newRow("two follow, yes") << "Análisis" << 6 << QStringLiteral("(2): «Diseño», «Pruebas»")
                                     << QStringList{"Diseño", "Pruebas"};
    // With the answer the row names label as no, the links stay, so no activity is expected
    // unlinked.
    QTest::newRow("two follow, no") << "Análisis" << 7 << QStringLiteral("(2): «Diseño», «Pruebas»")
                                    << QStringList{};
    QTest::newRow("one follows") << "Diseño" << 6 << QStringLiteral("(1): «Montaje»") << QStringList{"Montaje"};
    // Montaje has no follower, so the question is the plain text with no list.
    QTest::newRow("none follows") << "Montaje" << 6 << QString() << QStringList{};
}

void TstGanttEditor::deleteSaysWhoLosesTheLink() {
    QFETCH(QString, deleted);
    QFETCH(int, answer);
    QFETCH(QString, said);
    QFETCH(QStringList, unlinked);
    const int sec = newSection();
    const int a = AddActivity(db(), sec, 0, 0, "Análisis", "2024-03-04", "2024-03-05");
    // Added out of date order: the question lists them by start day.
    AddActivity(db(), sec, 0, a, "Pruebas", "2024-03-08", "2024-03-09");
    const int d = AddActivity(db(), sec, 0, a, "Diseño", "2024-03-06", "2024-03-07");
    // Montaje follows Diseño, so deleting Análisis leaves Montaje's link in place.
    AddActivity(db(), sec, 0, d, "Montaje", "2024-03-10", "2024-03-11");
    TFGantt dlg(db());
    dlg.Iniciar(sec, Settings(false, 8));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.TreeGantt->setCurrentItem(Item(dlg.TreeGantt, deleted));
    ScriptedDialogs boxes;
    // Scripted after selecting the row so only the delete's box is expected, keyed by the
    // localized delete question.
    boxes.expect(DialogKind::Question, DM->Lng("edgDeleteActivity"), {answer, {}});
    // Names that had a link before the delete, split on commas, which none of these names contain.
    const QStringList linkedBefore =
        db().scalar(QString("SELECT GROUP_CONCAT(NAME) FROM GANTTACT WHERE IDLINKED > 0")).toString().split(',');
    dlg.delGantt->trigger();
    QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
    QVERIFY(boxes.allConsumed());
    const QString question = boxes.shown().first().text;
    // Without followers the text must equal the plain question exactly.
    if (said.isEmpty()) {
        QCOMPARE(question, DM->Lng("edgDeleteActivity"));
    } else {
        QVERIFY2(question.contains(said), qPrintable(question));
        QVERIFY2(question.contains(QStringLiteral("enlace")), qPrintable(question));
    }
    for (const QString& name : linkedBefore) {
        // The deleted row is gone, so its own former link is not checked.
        if (name == deleted) continue;
        const int link = db().scalar(QString("SELECT IDLINKED FROM GANTTACT WHERE NAME = '%1'").arg(name)).toInt();
        // Each formerly linked activity must have lost its link exactly when the row lists it in
        // unlinked.
        QVERIFY2((link == 0) == unlinked.contains(name), qPrintable(name));
    }
}

void TstGanttEditor::sectionAfterClosing() {
    QTemporaryDir folder;
    const QString projectFolder = folder.path() + "/P0001/"; // created when missing
    const int sec = newSection();
    AddActivity(db(), sec, 0, 0, "Única", "2024-03-04", "2024-03-08");
    const JsonValue g = Settings(true, 8);
    bool ran = false;
    // Runs once the modal dialog's event loop is up: it takes the dialog as the active modal
    // widget, sets the width and closes it with reject.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<TFGantt*>(QApplication::activeModalWidget());
        if (!dlg) return;
        // ran records that the timer reached the dialog rather than returning early.
        ran = true;
        dlg->seGanttWidth->setValue(75);
        dlg->reject(); // the close box
    });
    // Shows the dialog modally and returns only after the timer closes it, handing back the
    // section's HTML.
    const QString html = EditGanttSection(nullptr, db(), sec, projectFolder, g);
    QVERIFY(ran);
    // The section id is zero-padded to five digits, so section 12 gives gantt_00012.svg.
    const QString file = projectFolder + QString("gantt_%1.svg").arg(sec, 5, 10, QChar('0'));
    QCOMPARE(html, DocBuild::GanttHtml(75, sec, projectFolder));
    // The HTML is also stored on the section row, and DATA keeps the width set before the close
    // although the dialog was rejected.
    QCOMPARE(db().scalar(QString("SELECT HTML FROM SECTIONS WHERE IDSECTION = %1").arg(sec)).toString(), html);
    QCOMPARE(db().scalar(QString("SELECT DATA FROM SECTIONS WHERE IDSECTION = %1").arg(sec)).toString(),
             QStringLiteral(R"({"width":75})"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file starts with the UTF-8 byte order mark, then the SVG.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF<svg"));
    // After the three mark bytes the content equals a fresh drawing of the plan over its own
    // range.
    QCOMPARE(QString::fromUtf8(bytes.mid(3)),
             GanttPlan::Svg(db(), sec, GanttPlan::PlanRange(db(), sec), g));
    QVERIFY(QString::fromUtf8(bytes).contains("Única"));
}

void TstGanttEditor::missingPictureIsWritten() {
    QTemporaryDir folder;
    const QString projectFolder = folder.path() + "/";
    const int sec = newSection();
    const JsonValue g = Settings(true, 8);
    // A new section without activities gets its empty plan.
    QVERIFY(SpecialGantt::EnsurePicture(db(), sec, projectFolder, g));
    const QString file = SpecialGantt::PictureFile(projectFolder, sec);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF<svg"));
    QVERIFY(bytes.endsWith("</svg>"));
    // An existing picture is left alone.
    AddActivity(db(), sec, 0, 0, "Nueva", "2024-03-04", "2024-03-08");
    // The file exists, so nothing is rewritten and false comes back, even though the plan now has
    // an activity.
    QVERIFY(!SpecialGantt::EnsurePicture(db(), sec, projectFolder, g));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), bytes);
    f.close();
    // A folder that cannot be written is reported, not passed over.
    QFile blocker(folder.path() + "/file");
    // A plain file named file makes the folder file/ impossible to create.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY_THROWS_EXCEPTION(FileError, SpecialGantt::EnsurePicture(db(), sec, folder.path() + "/file/", g));
    // Section 0 writes nothing and returns false.
    QVERIFY(!SpecialGantt::EnsurePicture(db(), 0, projectFolder, g));
}

QTEST_MAIN(TstGanttEditor)
#include "tst_gantt_editor.moc"
