/*
 * Rejoins message lines that were wrapped only for width, so a self-wrapping box shows paragraphs.
 * It runs a single pass with two flags: joinNext says the previous line runs on, and verbatim
 * freezes everything after a line ending in ":".
 */
#include "platform/Dialogs.Flow.h"

#include <QStringList>

QString FlowMessageText(const QString& aText) {
    QString text = aText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList out;
    bool verbatim = false;
    bool joinNext = false;
    for (const QString& line : lines) {
        if (verbatim) {
            out << line;
            continue;
        }
        // An indented line is never appended to the line before it, and it never causes the next
        // line to join.
        const bool indented = !line.isEmpty() && line.at(0).isSpace();
        if (joinNext && !line.trimmed().isEmpty() && !indented)
            out.last() += QLatin1Char(' ') + line.trimmed();
        else
            out << line;
        const QString last = out.last().trimmed();
        const QChar end = last.isEmpty() ? QChar() : last.back();
        if (end == QLatin1Char(':')) {
            verbatim = true;
            continue;
        }
        const bool endsSentence = end == QLatin1Char('.') || end == QLatin1Char('!') || end == QLatin1Char('?');
        // The length test uses the line just read, not the joined result. Example: a 60-character
        // line ending in "and" takes the next line; if that line is only 20 characters, joining
        // stops after it.
        joinNext = !indented && !endsSentence && line.trimmed().size() >= 50;
    }
    return out.join(QLatin1Char('\n'));
}
