// Number and date formatting and the stored day counts.
#include "platform/Formats.h"

#include <QtTest>

class TestFormats : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a format, a value and the exact text expected. The "0.00 half" row uses
    // 0.125, which a double holds exactly, so "0.13" shows that a true half rounds away from zero.
    // The "#" row shows that a value of zero gives an empty string when no digit is forced.
    void formatFloat_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("00") << "00" << 5.0 << "05";
        QTest::newRow("00 wide") << "00" << 123.0 << "123";
        QTest::newRow("000") << "000" << 7.0 << "007";
        QTest::newRow("#") << "#" << 0.0 << "";
        QTest::newRow("0") << "0" << 0.0 << "0";
        QTest::newRow("0.00 rounds up") << "0.00" << 2.345 << "2.35";
        QTest::newRow("0.00 half") << "0.00" << 0.125 << "0.13";
        QTest::newRow("0.## trims") << "0.##" << 1.5 << "1.5";
        QTest::newRow("0.## integer") << "0.##" << 3.0 << "3";
        QTest::newRow("#,##0.00") << "#,##0.00" << 1234567.891 << "1,234,567.89";
        QTest::newRow("negative") << "0.0" << -2.25 << "-2.3";
        // -0.2 rounds to zero and is written "0", with no minus sign left over.
        QTest::newRow("negative to zero") << "0" << -0.2 << "0";
        // With three sections separated by semicolons (positive, negative, zero), -4 takes the
        // second section, which supplies its own brackets around the magnitude 4.
        QTest::newRow("sections") << "0;(0);cero" << -4.0 << "(4)";
        QTest::newRow("zero section") << "0;(0);cero" << 0.0 << "cero";
        // Quoted text is copied as is, and the digits that follow it are still padded: 12 with
        // "000" gives "012".
        QTest::newRow("literal") << "\"Nº \"000" << 12.0 << "Nº 012";
        QTest::newRow("percent literal") << "0%" << 45.0 << "45%";
        // 12345 is 1.2345 times 10 to the 4th, shown with two decimals and at least two exponent
        // digits.
        QTest::newRow("exponent") << "0.00E+00" << 12345.0 << "1.23E+04";
        // Rounding 9.96 to one decimal carries into a new integer digit, so the result is "10.0".
        QTest::newRow("carry") << "0.0" << 9.96 << "10.0";
    }
    void formatFloat() {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(FormatFloat(format, value), expected);
    }

    void dayCounts_data() {
        QTest::addColumn<QDateTime>("dt");
        QTest::addColumn<double>("days");
        // Day counts run from 30 Dec 1899 at 0.0, and the time of day is the fraction. Noon on 1
        // Jan 1900 is two whole days plus 0.5.
        QTest::newRow("epoch") << QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC) << 0.0;
        QTest::newRow("noon 1 Jan 1900") << QDateTime(QDate(1900, 1, 1), QTime(12, 0), Qt::UTC) << 2.5;
        QTest::newRow("time only") << QDateTime(QDate(1899, 12, 30), QTime(18, 0), Qt::UTC) << 0.75;
        QTest::newRow("2024") << QDateTime(QDate(2024, 3, 1), QTime(6, 0), Qt::UTC) << 45352.25;
        // The row expects -1.25 rather than -1 + 0.25 = -0.75: the six hours are counted in the
        // same negative direction as the day.
        QTest::newRow("before epoch") << QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC) << -1.25;
    }
    void dayCounts() {
        QFETCH(QDateTime, dt);
        QFETCH(double, days);
        QCOMPARE(DateTimeToDays(dt), days);
        // The conversion is checked both ways, so every row must also round-trip exactly.
        QCOMPARE(DaysToDateTime(days), dt);
    }

    void timeOnlyRoundTripsExactly() {
        // Checks every seventh second of a day, about 12343 times, so that the double fraction
        // always converts back to the exact same QTime.
        for (int s = 0; s < 86400; s += 7) {
            const QTime t = QTime(0, 0).addSecs(s);
            QCOMPARE(DaysToTime(DateTimeToDays(QDate(1899, 12, 30), t)), t);
        }
    }

    void formatDateTime_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        // Here "mm" after a day is the month and "nn" is the minutes.
        QTest::newRow("list dates") << "dd-mm-yyyy hh:nn"
                                    << "05-03-2024 07:09";
        // Directly after an hour, "mm" means minutes, so 7:09 is written and not the month.
        QTest::newRow("minutes after hour") << "h:mm"
                                            << "7:09";
        QTest::newRow("short") << "d/m/yy"
                               << "5/3/24";
        // Expects Spanish day and month names. 5 March 2024 is a Tuesday (martes).
        QTest::newRow("names") << "dddd d \"de\" mmmm"
                               << "martes 5 de marzo";
        QTest::newRow("seconds") << "hh:nn:ss.zzz"
                                 << "07:09:04.020";
    }
    void formatDateTime() {
        QFETCH(QString, format);
        QFETCH(QString, expected);
        // The fixed instant has 20 ms, so "zzz" pads it to "020".
        const QDateTime dt(QDate(2024, 3, 5), QTime(7, 9, 4, 20), Qt::UTC);
        QCOMPARE(FormatDateTime(format, dt), expected);
    }

    void fixedClock() {
        // Pinning the clock makes today() and nowDays() follow the given instant instead of the
        // system time.
        Clock::setFixed(QDateTime(QDate(2030, 1, 2), QTime(3, 4), Qt::UTC));
        QCOMPARE(Clock::today(), QDate(2030, 1, 2));
        QCOMPARE(Clock::nowDays(), DateTimeToDays(QDate(2030, 1, 2), QTime(3, 4)));
        // Clearing the fixed time keeps it from leaking into later tests. The check after it only
        // asks for a plausible current year.
        Clock::setFixed(std::nullopt);
        QVERIFY(Clock::today().year() >= 2024);
    }
};

// Runs the slots under a core application with no GUI.
QTEST_GUILESS_MAIN(TestFormats)
#include "tst_formats.moc"
