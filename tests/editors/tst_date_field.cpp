// The program's date field: a date typed key by key after the caret was put
// somewhere (Home, End, the arrows), into a date, a date and time or a field
// that shows "Sin fecha", is the date typed. The keys go straight to the
// field offscreen, then once more through a private X server (xdotool).
#include "editors/shared/Editors.DateField.h"
#include "platform/Formats.h"
#include "support/KeyTestMain.h"
#include "support/XSession.h"

#include <QDateTimeEdit>
#include <QDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Fixed "now" for every row, set in init(). Rows that start from "Sin fecha" take their missing
// day and month from it: "{End}2025" expects 20/02/2025.
const QDateTime kToday(QDate(2026, 2, 20), QTime(9, 0));
// Serves as both the field's minimum and the value of the "no date" rows. A QDateTimeEdit whose
// value equals its minimum shows its special value text, here "Sin fecha". The expected time 00:00
// of those rows matches this value's time.
const QDateTime kNoDate(QDate(1800, 1, 1), QTime(0, 0));

// One key as xdotool names it, sent to the focused field.
void pressKey(QWidget* field, const QString& name) {
    // Under the X session the key goes through the X server by its xdotool name. A failed QVERIFY
    // only returns from this function, so play() checks for failure after each step.
    if (XSession::Inside()) {
        QVERIFY(XSession::Key(name));
        return;
    }
    // Offscreen, only these six names can be sent. Any other name fails the row, and the failure
    // message shows that name.
    static const QHash<QString, Qt::Key> keys{{"Home", Qt::Key_Home},   {"End", Qt::Key_End},
                                              {"Left", Qt::Key_Left},   {"Right", Qt::Key_Right},
                                              {"Tab", Qt::Key_Tab},     {"BackSpace", Qt::Key_Backspace}};
    QVERIFY2(keys.contains(name), qPrintable(name));
    QTest::keyClick(field, keys.value(name));
}

// Sends the text between braces. Offscreen, QTest::keyClicks sends one key click per character.
void typeText(QWidget* field, const QString& text) {
    if (XSession::Inside()) {
        QVERIFY(XSession::Type(text));
        return;
    }
    QTest::keyClicks(field, text);
}

// Plays "{End}05/06/1997": keys in braces, text between them.
void play(QWidget* field, const QString& script) {
    // Group 1 takes a key name in braces and group 2 a run of text up to the next brace.
    // "{End}{Left}05/06/1997" yields End, Left, then "05/06/1997".
    static const QRegularExpression token(QStringLiteral("\\{(\\w+)\\}|([^{]+)"));
    for (auto it = token.globalMatch(script); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // An empty group 1 means the match came from the text alternative.
        if (!m.captured(1).isEmpty()) pressKey(field, m.captured(1));
        else typeText(field, m.captured(2));
        // Stops at the first failed step so that no more keys are sent after a failure.
        if (QTest::currentTestFailed()) return;
    }
    // Keys sent through the X server arrive on their own time.
    if (XSession::Inside()) QTest::qWait(300);
}
} // namespace

class TestDateField : public QObject {
    Q_OBJECT
private slots:
    // Runs before each row. cleanup() resets the clock with std::nullopt so later tests see the
    // real time again.
    void init() { Clock::setFixed(kToday); }
    void cleanup() { Clock::setFixed(std::nullopt); }

    // Each row gives a format, the value shown before typing, the keys typed and the value the
    // field must hold afterwards.
    void typedDateIsTakenWhole_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QDateTime>("shown"); // kNoDate: the field shows "Sin fecha"
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QDateTime>("result");
        const QString date = QStringLiteral("dd/MM/yyyy"), stamp = QStringLiteral("dd/MM/yyyy HH:mm");
        const QDateTime dec30(QDate(2024, 12, 30), QTime(10, 30));
        const QDateTime june5(QDate(1997, 6, 5), QTime(10, 30));
        QTest::newRow("end, whole date") << date << dec30 << "{End}05/06/1997" << june5;
        QTest::newRow("home, whole date") << date << dec30 << "{Home}05/06/1997" << june5;
        QTest::newRow("arrows back, whole date") << date << dec30 << "{End}{Left}{Left}05/06/1997" << june5;
        QTest::newRow("caret in the month, whole date") << date << dec30 << "{Home}{Right}{Right}{Right}05/06/1997"
                                                        << june5;
        // Only day and month are typed, so the year 2024 comes from the shown value.
        QTest::newRow("end, day and month") << date << dec30 << "{End}05/06"
                                            << QDateTime(QDate(2024, 6, 5), QTime(10, 30));
        // A year alone keeps the shown 30/12 and the time 10:30.
        QTest::newRow("end, year alone") << date << dec30 << "{End}1997"
                                         << QDateTime(QDate(1997, 12, 30), QTime(10, 30));
        QTest::newRow("home, digits only") << date << dec30 << "{Home}05061997" << june5;
        // With no date shown, day and month come from the fixed today (20/02).
        QTest::newRow("no date, end, year alone") << date << kNoDate << "{End}2025"
                                                  << QDateTime(QDate(2025, 2, 20), QTime(0, 0));
        QTest::newRow("no date, end, whole date") << date << kNoDate << "{End}05/06/1997"
                                                  << QDateTime(QDate(1997, 6, 5), QTime(0, 0));
        QTest::newRow("no date, home, whole date") << date << kNoDate << "{Home}05/06/1997"
                                                   << QDateTime(QDate(1997, 6, 5), QTime(0, 0));
        QTest::newRow("date and time, end, whole") << stamp << dec30 << "{End}05/06/1997 09:15"
                                                   << QDateTime(QDate(1997, 6, 5), QTime(9, 15));
        // Typing only the time keeps the shown date 30/12/2024.
        QTest::newRow("date and time, end, time alone") << stamp << dec30 << "{End}09:15"
                                                        << QDateTime(QDate(2024, 12, 30), QTime(9, 15));
        QTest::newRow("date and time, end, date alone") << stamp << dec30 << "{End}05/06/1997"
                                                        << QDateTime(QDate(1997, 6, 5), QTime(10, 30));
        QTest::newRow("date and time, no date, end") << stamp << kNoDate << "{End}05/06/1997 09:15"
                                                     << QDateTime(QDate(1997, 6, 5), QTime(9, 15));
        // A day the month shown does not have, typed before its month.
        const QDateTime feb1(QDate(2027, 2, 1), QTime(10, 30));
        // The shown month is February 2027, so a day of 29 typed before the month 03 must survive
        // once March arrives. It must not be cut to February's 28.
        QTest::newRow("end, a day February lacks") << date << feb1 << "{End}29/03/2027"
                                                   << QDateTime(QDate(2027, 3, 29), QTime(10, 30));
        QTest::newRow("home, a day February lacks") << date << feb1 << "{Home}31/03/2027"
                                                    << QDateTime(QDate(2027, 3, 31), QTime(10, 30));
        QTest::newRow("digits only, a day June lacks") << date << june5 << "{Home}31072027"
                                                       << QDateTime(QDate(2027, 7, 31), QTime(10, 30));
        QTest::newRow("end, a day June lacks") << date << june5 << "{End}31/07/2027"
                                               << QDateTime(QDate(2027, 7, 31), QTime(10, 30));
        QTest::newRow("leap day of a year typed last") << date << feb1 << "{Home}29/02/2028"
                                                       << QDateTime(QDate(2028, 2, 29), QTime(10, 30));
        QTest::newRow("a day alone keeps the month") << date << feb1 << "{Home}5"
                                                     << QDateTime(QDate(2027, 2, 5), QTime(10, 30));
        // A day alone that the shown month lacks is limited to that month's last day: 31 in
        // February 2027 gives 28.
        QTest::newRow("a day alone February lacks") << date << feb1 << "{Home}31"
                                                    << QDateTime(QDate(2027, 2, 28), QTime(10, 30));
        // Tab leaves the day section after two digits, and the month and year stay as shown.
        QTest::newRow("a day then Tab keeps the month") << date << feb1 << "{Home}07{Tab}"
                                                        << QDateTime(QDate(2027, 2, 7), QTime(10, 30));
        QTest::newRow("date and time, a day February lacks") << stamp << feb1 << "{End}30/04/2027 08:05"
                                                             << QDateTime(QDate(2027, 4, 30), QTime(8, 5));
    }
    // Builds a fresh dialog per row, plays the row's keys into the field and compares the field's
    // value with the expected one.
    void typedDateIsTakenWhole() {
        QFETCH(QString, format);
        QFETCH(QDateTime, shown);
        QFETCH(QString, keys);
        QFETCH(QDateTime, result);
        QDialog dlg;
        // The dialog owns the field and deletes it when the dialog goes out of scope at the end of
        // the row.
        auto* field = new QDateTimeEdit(&dlg);
        // Setting the minimum and the special text before the value lets kNoDate display as "Sin
        // fecha".
        field->setMinimumDateTime(kNoDate);
        field->setSpecialValueText(QStringLiteral("Sin fecha"));
        DateField::Setup(field, format);
        field->setDateTime(shown);
        auto* lay = new QVBoxLayout(&dlg);
        lay->addWidget(field);
        dlg.show();
        dlg.activateWindow();
        // Keys sent through the X server reach only the active window, so the row waits until the
        // dialog is active.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        field->setFocus(Qt::TabFocusReason);
        // Focus can arrive after the call returns, so it is polled with QTRY_VERIFY.
        QTRY_VERIFY(field->hasFocus());
        // Confirms the starting state of the "no date" rows by reading the field's inner line
        // edit, which holds the displayed text.
        if (shown == kNoDate) QCOMPARE(field->findChild<QLineEdit*>()->text(), QStringLiteral("Sin fecha"));
        play(field, keys);
        QCOMPARE(field->dateTime(), result);
        // Leaving the field keeps it.
        field->clearFocus();
        QCOMPARE(field->dateTime(), result);
    }
};

int main(int argc, char** argv) { return RunOffscreenAndUnderX<TestDateField>(argc, argv); }

#include "tst_date_field.moc"
