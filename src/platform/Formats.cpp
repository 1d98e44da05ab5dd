/*
 * Formats numbers and dates from pattern strings and converts between serial day numbers and
 * QDateTime. FormatFloat splits the pattern into positive, negative and zero sections on ";"
 * outside quotes. formatSection tokenises one section into digit slots, a point, literals and an
 * exponent. roundDecimal rounds through the value's 16-significant-digit decimal text rather than
 * through binary arithmetic. FormatDateTime reads runs of pattern letters case-insensitively and
 * uses Spanish month and day names. Clock supplies "now", either real local time or a fixed value.
 */
#include "platform/Formats.h"

#include <QStringList>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Section {
    QString text;
};

// Quote characters stay in the section text, and a ";" inside quotes does not split. Example:
// 0;"a;b" gives the sections 0 and "a;b". A trailing ";" yields an empty last section.
QStringList splitSections(const QString& fmt) {
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : fmt) {
        if (!quote.isNull()) {
            cur += c;
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            cur += c;
        } else if (c == ';') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

// Decimal digits of |v| rounded half away from zero to `frac` decimals.
// Returns integer digits and fraction digits.
void roundDecimal(double v, int frac, QString& intDigits, QString& fracDigits) {
    v = std::fabs(v);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15e", v);
    // buf: d.ddddddddddddddde[+-]xx
    QString s = QString::fromLatin1(buf);
    int e = s.indexOf('e');
    int exp10 = s.mid(e + 1).toInt();
    QString mant = s.left(e);
    mant.remove('.');
    // digits mant represent d.ddd * 10^exp10 ; value = 0.mant * 10^(exp10+1)
    int pointPos = exp10 + 1; // number of digits before decimal point
    QString digits = mant;
    // A value below 0.1 gets leading zeros. Example: 0.0123 has exponent -2, so pointPos is -1,
    // and one '0' is prepended so the digits read "0123…" with pointPos 0.
    if (pointPos < 0) {
        digits = QString(-pointPos, '0') + digits;
        pointPos = 0;
    }
    if (digits.size() < pointPos) digits += QString(pointPos - digits.size(), '0');
    // round at pointPos + frac
    int keep = pointPos + frac;
    if (keep < digits.size()) {
        bool up = digits[keep] >= '5';
        digits.truncate(keep);
        if (up) {
            int i = digits.size() - 1;
            while (i >= 0) {
                if (digits[i] == '9') {
                    digits[i] = '0';
                    --i;
                } else {
                    digits[i] = QChar(digits[i].unicode() + 1);
                    break;
                }
            }
            // Carry out of all nines. Example: 9.96 with 1 decimal rounds "99" to "00", then a '1'
            // is prepended and pointPos grows, giving integer "10" and fraction "0".
            if (i < 0) {
                digits.prepend('1');
                ++pointPos;
            }
        }
    } else {
        digits += QString(keep - digits.size(), '0');
    }
    intDigits = digits.left(pointPos);
    fracDigits = digits.mid(pointPos);
    while (intDigits.size() > 1 && intDigits[0] == '0') intDigits.remove(0, 1);
    // An integer part of zero comes back empty, so "#" slots print nothing; "0" slots are padded
    // later in formatSection.
    if (intDigits == "0") intDigits.clear();
}

struct Token {
    enum Kind { Digit0, DigitHash, Point, Literal, Exponent } kind;
    QString text;
};

// Example: "#,##0.00" with 1234.5. The commas only set the thousands flag. There are four integer
// slots and two fraction slots, the digits are "1234" and "50", grouping gives "1,234", and the
// output is "1,234.50".
QString formatSection(const QString& fmt, double value) {
    // Tokenise.
    std::vector<Token> toks;
    bool thousands = false;
    bool seenPoint = false;
    for (int i = 0; i < fmt.size(); ++i) {
        QChar c = fmt[i];
        if (c == '"' || c == '\'') {
            // An unclosed quote takes the rest of the section as literal text.
            int j = fmt.indexOf(c, i + 1);
            if (j < 0) j = fmt.size();
            toks.push_back({Token::Literal, fmt.mid(i + 1, j - i - 1)});
            i = j;
        } else if (c == '0') {
            toks.push_back({Token::Digit0, {}});
        } else if (c == '#') {
            toks.push_back({Token::DigitHash, {}});
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
            toks.push_back({Token::Point, {}});
        } else if (c == '.') {
            // later points are ignored
        } else if (c == ',') {
            thousands = true;
        } else if ((c == 'E' || c == 'e') && i + 1 < fmt.size() && (fmt[i + 1] == '+' || fmt[i + 1] == '-')) {
            // The token keeps the letter, the sign and the count of '0' digits. Example: "E+00" is
            // stored as "E+2".
            QString ex = fmt.mid(i, 2);
            int j = i + 2;
            while (j < fmt.size() && fmt[j] == '0') ++j;
            ex += QString::number(j - i - 2); // number of exponent digits
            toks.push_back({Token::Exponent, ex});
            i = j - 1;
        } else {
            toks.push_back({Token::Literal, QString(c)});
        }
    }
    // Placeholders.
    int pointIdx = -1, expIdx = -1;
    for (int i = 0; i < static_cast<int>(toks.size()); ++i) {
        if (toks[i].kind == Token::Point && pointIdx < 0) pointIdx = i;
        if (toks[i].kind == Token::Exponent && expIdx < 0) expIdx = i;
    }
    const int endNum = expIdx >= 0 ? expIdx : static_cast<int>(toks.size());
    const int intEnd = pointIdx >= 0 ? pointIdx : endNum;
    QList<int> intSlots, fracSlots;
    for (int i = 0; i < intEnd; ++i)
        if (toks[i].kind == Token::Digit0 || toks[i].kind == Token::DigitHash) intSlots << i;
    if (pointIdx >= 0)
        for (int i = pointIdx + 1; i < endNum; ++i)
            if (toks[i].kind == Token::Digit0 || toks[i].kind == Token::DigitHash) fracSlots << i;
    // With no placeholder the value is ignored and only the literal text is returned.
    if (intSlots.isEmpty() && fracSlots.isEmpty()) {
        // no placeholders: literal text only
        QString out;
        for (const Token& t : toks)
            if (t.kind == Token::Literal) out += t.text;
        return out;
    }
    // fracMin is one past the last '0' fraction slot, and trailing zeros are never trimmed below
    // it. Example: "0.0#" formats 2.5 as "2.5" and 2.567 as "2.57".
    int fracMin = 0;
    for (int k = 0; k < fracSlots.size(); ++k)
        if (toks[fracSlots[k]].kind == Token::Digit0) fracMin = k + 1;

    double v = std::fabs(value);
    int exponent = 0;
    QString expText;
    // The exponent leaves as many integer digits as there are integer slots, at least one. If
    // rounding adds a digit the exponent goes up by one. Example: 9.99 with "0.0E+0" rounds to
    // "10.0", so the exponent becomes 1 and the output is "1.0E+1". A zero value keeps exponent 0.
    if (expIdx >= 0 && v != 0.0) {
        int intDigitsWanted = std::max<int>(1, static_cast<int>(intSlots.size()));
        exponent = static_cast<int>(std::floor(std::log10(v))) - (intDigitsWanted - 1);
        v = v / std::pow(10.0, exponent);
        QString i1, f1;
        roundDecimal(v, static_cast<int>(fracSlots.size()), i1, f1);
        if (i1.size() > intDigitsWanted) {
            exponent += 1;
            v = v / 10.0;
        }
    }
    QString intDigits, fracDigits;
    roundDecimal(v, static_cast<int>(fracSlots.size()), intDigits, fracDigits);
    while (fracDigits.size() > fracMin && fracDigits.endsWith('0')) fracDigits.chop(1);

    // Thousands grouping on the digits.
    QList<QString> out(static_cast<qsizetype>(toks.size()));
    // Integer part, filled from the right.
    int minInt = 0;
    // minInt counts the slots from the first '0' to the right end. Example: "#,##0" gives 1 and
    // "000" gives 3, so 7 prints as "7" or "007".
    for (int k = 0; k < intSlots.size(); ++k)
        if (toks[intSlots[k]].kind == Token::Digit0) {
            minInt = static_cast<int>(intSlots.size()) - k;
            break;
        }
    QString d = intDigits;
    if (d.size() < minInt) d = QString(minInt - d.size(), '0') + d;
    // Groups in threes from the right on the zero-padded digits. Example: 1234567 becomes
    // "1,234,567".
    if (thousands && d.size() > 3) {
        QString g;
        int cnt = 0;
        for (int i = d.size() - 1; i >= 0; --i) {
            g.prepend(d[i]);
            if (++cnt % 3 == 0 && i > 0) g.prepend(',');
        }
        d = g;
    }
    if (!intSlots.isEmpty()) {
        // assign one char per slot from the right; the remainder goes to the first slot
        int pos = d.size();
        // Each slot but the first takes one digit, together with a comma just before it; whatever
        // is left over goes into the first slot. So any number of digits is printed even with few
        // slots.
        for (int k = static_cast<int>(intSlots.size()) - 1; k >= 0; --k) {
            if (pos <= 0) break;
            if (k == 0) {
                out[intSlots[k]] = d.left(pos);
                pos = 0;
            } else {
                // keep grouping commas attached to the digit
                int take = 1;
                if (pos - 1 > 0 && d[pos - 1] == ',') take = 2;
                out[intSlots[k]] = d.mid(pos - take, take);
                pos -= take;
            }
        }
    } else if (!d.isEmpty()) {
        // digits without integer placeholders go before the point
        if (pointIdx >= 0) out[pointIdx] = d;
    }
    // Fraction part, filled from the left.
    for (int k = 0; k < fracSlots.size(); ++k)
        out[fracSlots[k]] = k < fracDigits.size() ? QString(fracDigits[k]) : QString();
    QString res;
    for (int i = 0; i < static_cast<int>(toks.size()); ++i) {
        const Token& t = toks[i];
        switch (t.kind) {
        case Token::Literal:
            res += t.text;
            break;
        case Token::Point:
            res += out[i];
            // The point is printed only when fraction digits remain. Example: "0.##" formats 3 as
            // "3".
            if (!fracDigits.isEmpty()) res += '.';
            break;
        // A negative exponent always gets "-"; a positive one gets "+" only when the pattern says
        // "+". The digits are padded to the count of zeros.
        case Token::Exponent: {
            QChar sign = t.text[1];
            int digits = t.text.mid(2).toInt();
            QString e = QString::number(std::abs(exponent));
            if (e.size() < digits) e = QString(digits - e.size(), '0') + e;
            res += t.text[0];
            if (exponent < 0) res += '-';
            else if (sign == '+') res += '+';
            res += e;
            break;
        }
        default:
            res += out[i];
        }
    }
    return res;
}

} // namespace

QString FormatFloat(const QString& format, double value) {
    // NaN and infinities get fixed texts, whatever the pattern.
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (format.isEmpty()) {
        // An empty pattern prints up to 15 significant digits.
        QString s = QString::number(value, 'g', 15);
        return s;
    }
    const QStringList secs = splitSections(format);
    QString sec = secs[0];
    bool useMinus = value < 0;
    // The negative section formats the absolute value and adds no minus sign of its own.
    if (value < 0 && secs.size() >= 2 && !secs[1].isEmpty()) {
        sec = secs[1];
        useMinus = false;
    }
    // zero section applies when the value rounds to zero under the first section
    QString r = formatSection(sec, value);
    if (secs.size() >= 3 && !secs[2].isEmpty()) {
        bool allZero = true;
        for (QChar c : r)
            if (c.isDigit() && c != '0') allZero = false;
        // Chosen when the printed result has no nonzero digit. Example: "0.0;-0.0;\"nil\"" formats
        // 0.04 as "nil"; a negative value that prints as zeros also gets "nil".
        if (allZero) return formatSection(secs[2], 0.0);
    }
    if (useMinus) {
        bool anyNonZero = false;
        for (QChar c : r)
            if (c.isDigit() && c != '0') anyNonZero = true;
        // A minus sign is added only when a nonzero digit was printed. Example: -0.004 with "0.00"
        // gives "0.00", not "-0.00".
        if (anyNonZero) r.prepend('-');
    }
    return r;
}

namespace {
// Indexed by month-1, and the day tables by QDate::dayOfWeek()-1, where Monday is 1.
const char* const kMonthShort[] = {"ene", "feb", "mar", "abr", "may", "jun",
                                   "jul", "ago", "sep", "oct", "nov", "dic"};
const char* const kMonthLong[] = {"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                                  "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
const char* const kDayShort[] = {"lun", "mar", "mié", "jue", "vie", "sáb", "dom"};
const char* const kDayLong[] = {"lunes", "martes", "miércoles", "jueves", "viernes", "sábado", "domingo"};

QString pad(int v, int w) { return QString::number(v).rightJustified(w, '0'); }
} // namespace

// A run of 'm' right after an hour, and at most two letters long, means minutes; otherwise it is
// the month. Example: "hh:mm" at 9:05 gives "09:05", while "mm" alone prints the month number. 'n'
// always means minutes.
QString FormatDateTime(const QString& format, const QDateTime& dt) {
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    bool lastWasHour = false;
    const int n = format.size();
    auto countRun = [&](int i, QChar c) {
        int j = i;
        while (j < n && format[j].toLower() == c) ++j;
        return j - i;
    };
    for (int i = 0; i < n;) {
        QChar c = format[i];
        QChar lc = c.toLower();
        if (c == '"' || c == '\'') {
            int j = format.indexOf(c, i + 1);
            if (j < 0) j = n;
            out += format.mid(i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        // "am/pm" prints "am" or "pm", and "ampm" prints "a. m." or "p. m.". Either one anywhere
        // in the pattern switches 'h' to 12-hour time.
        if (lc == 'a' && format.mid(i, 5).compare("am/pm", Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        if (lc == 'a' && format.mid(i, 4).compare("ampm", Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("a. m.") : QStringLiteral("p. m.");
            i += 4;
            continue;
        }
        bool twelve = format.contains("am/pm", Qt::CaseInsensitive) || format.contains("ampm", Qt::CaseInsensitive);
        int run = 0;
        switch (lc.unicode()) {
        case 'y':
            run = countRun(i, 'y');
            // One or two 'y' give a two-digit year; three or more give four digits.
            out += run <= 2 ? pad(d.year() % 100, 2) : pad(d.year(), 4);
            i += run;
            lastWasHour = false;
            continue;
        case 'm':
            run = countRun(i, 'm');
            if (lastWasHour && run <= 2) {
                out += run == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
            } else if (run == 1) {
                out += QString::number(d.month());
            } else if (run == 2) {
                out += pad(d.month(), 2);
            } else if (run == 3) {
                out += QString::fromUtf8(kMonthShort[d.month() - 1]);
            } else {
                out += QString::fromUtf8(kMonthLong[d.month() - 1]);
            }
            i += run;
            lastWasHour = false;
            continue;
        case 'd':
            run = countRun(i, 'd');
            if (run == 1) out += QString::number(d.day());
            else if (run == 2) out += pad(d.day(), 2);
            else if (run == 3) out += QString::fromUtf8(kDayShort[d.dayOfWeek() - 1]);
            else out += QString::fromUtf8(kDayLong[d.dayOfWeek() - 1]);
            i += run;
            lastWasHour = false;
            continue;
        case 'h': {
            run = countRun(i, 'h');
            int h = t.hour();
            if (twelve) {
                h %= 12;
                // In 12-hour time, hour 0 and hour 12 both print as 12.
                if (h == 0) h = 12;
            }
            out += run == 1 ? QString::number(h) : pad(h, 2);
            i += run;
            lastWasHour = true;
            continue;
        }
        case 'n':
            run = countRun(i, 'n');
            out += run == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
            i += run;
            lastWasHour = false;
            continue;
        case 's':
            run = countRun(i, 's');
            out += run == 1 ? QString::number(t.second()) : pad(t.second(), 2);
            i += run;
            lastWasHour = false;
            continue;
        case 'z':
            run = countRun(i, 'z');
            out += run == 1 ? QString::number(t.msec()) : pad(t.msec(), 3);
            // 'z' does not clear the hour context, unlike the other letters.
            i += run;
            continue;
        default:
            out += c;
            ++i;
            // ':' and ' ' keep the hour context, so "hh:mm" and "h mm" read minutes; any other
            // character clears it.
            if (c != ':' && c != ' ') lastWasHour = lastWasHour && false;
            continue;
        }
    }
    return out;
}

QString FormatDateTime(const QString& format, double days) { return FormatDateTime(format, DaysToDateTime(days)); }

namespace {
// Serial days count whole days from this epoch; the fraction is the time of day.
const qint64 kEpochJulian = QDate(1899, 12, 30).toJulianDay();
}

double DateTimeToDays(const QDate& date, const QTime& time) {
    const double day = static_cast<double>(date.toJulianDay() - kEpochJulian);
    const double frac = (time.isValid() ? time.msecsSinceStartOfDay() : 0) / 86400000.0;
    // Days before the epoch keep the time as a positive fraction after the minus sign.
    return day >= 0 ? day + frac : day - frac;
}

double DateTimeToDays(const QDateTime& dt) { return DateTimeToDays(dt.date(), dt.time()); }

QDate DaysToDate(double days) {
    // trunc goes toward zero, so -1.25 maps to the day -1, as in DateTimeToDays.
    return QDate::fromJulianDay(kEpochJulian + static_cast<qint64>(std::trunc(days)));
}

QTime DaysToTime(double days) {
    double frac = std::fabs(days - std::trunc(days));
    qint64 ms = std::llround(frac * 86400000.0);
    // A fraction just under one day can round to 86400000 ms, which is not a valid time, so it is
    // held at the last millisecond.
    if (ms >= 86400000) ms = 86399999;
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

QDateTime DaysToDateTime(double days) {
    // Rounding to the millisecond may carry into the next day.
    double frac = std::fabs(days - std::trunc(days));
    qint64 ms = std::llround(frac * 86400000.0);
    QDate d = DaysToDate(days);
    if (ms >= 86400000) {
        // Here the rounding carries into the next day instead. Example: 0.999999999999 becomes day
        // 1 at 00:00:00.000. For negative days the carry moves one day further back.
        d = d.addDays(days >= 0 ? 1 : -1);
        ms -= 86400000;
    }
    // Labelled UTC so that no time zone or daylight-saving shift applies to the stored wall-clock
    // time.
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)), Qt::UTC);
}

namespace Clock {
namespace {
std::optional<QDateTime> g_fixed;
}
QDateTime now() {
    // A fixed time, when set, always wins; otherwise the local wall-clock time is relabelled as
    // UTC, matching DaysToDateTime.
    if (g_fixed) return *g_fixed;
    QDateTime local = QDateTime::currentDateTime();
    return QDateTime(local.date(), local.time(), Qt::UTC);
}
double nowDays() { return DateTimeToDays(now()); }
QDate today() { return now().date(); }
// Passing std::nullopt goes back to the real clock.
void setFixed(std::optional<QDateTime> fixed) { g_fixed = std::move(fixed); }
} // namespace Clock
