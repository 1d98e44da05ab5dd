#pragma once
// Number and date formatting with fixed separators ("." for decimals, "," for
// thousands, "/" for dates, ":" for times), independent of the process locale,
// and the day-count date form stored in the database: days since 30 December
// 1899 with the time of day as the fraction.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>

// Number format with sections "positive;negative;zero", placeholders "0" and
// "#", one ".", "," for thousands, "E+"/"E-" exponents and quoted literals.
QString FormatFloat(const QString& format, double value);

// Date format: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz am/pm
// ampm "/" ":" and quoted literals; "m" right after an hour means minutes.
QString FormatDateTime(const QString& format, const QDateTime& dt);
QString FormatDateTime(const QString& format, double days);

// Day counts. Only the calendar fields are used (no time zone is applied), so
// a time-only value (days in [0,1)) round-trips exactly.
double DateTimeToDays(const QDate& date, const QTime& time = QTime(0, 0));
double DateTimeToDays(const QDateTime& dt);
QDate DaysToDate(double days);
QTime DaysToTime(double days);
// A naive date and time (Qt::UTC is used only as a zone-free holder).
QDateTime DaysToDateTime(double days);

// The clock of the program; tests may fix it.
namespace Clock {
QDateTime now();   // local wall-clock time, as a naive value
double nowDays();  // now() as a day count
QDate today();
void setFixed(std::optional<QDateTime> fixed);
} // namespace Clock
