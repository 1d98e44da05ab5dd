/*
 * Turns a code listing into highlighted HTML and reads the stored listing row. HTMLCode splits the
 * text into lines and feeds each to the language's tokenizer, carrying the tokenizer state from
 * one line to the next. It wraps runs in spans whose classes join the language's CSS prefix and
 * the attribute name. Successive runs with the same look from the code settings share one span, so
 * a merged stretch shows the class of its first run. Read fetches one CODEPRO row by its id.
 */
#include "editors/figures/Select.Code.Core.h"

#include "foundation/Code.Style.h"
#include "foundation/CodeLanguages.h"
#include "platform/highlight/Highlight.h"

namespace CodeListing {

namespace {

// What decides whether a token needs a span of its own.
bool SameSpanLook(const TAttrLook& a, const TAttrLook& b) {
    // Runs whose looks agree on these five fields share a span even when their attributes differ.
    return a.fore == b.fore && a.bold == b.bold && a.italic == b.italic && a.underline == b.underline &&
           a.strikeout == b.strikeout;
}

void AppendEscaped(QString& out, QStringView text) {
    for (const QChar c : text) {
        switch (c.unicode()) {
        // Each blank becomes its own entity, so two spaces give "&nbsp;&nbsp;".
        case ' ': out += QLatin1String("&nbsp;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        default: out += c;
        }
    }
}

// The lines of a text as an editor holds them: "\r\n", "\n" or "\r" end a
// line, and a line end at the very end opens no further line.
QList<QStringView> SplitLines(QStringView text) {
    QList<QStringView> lines;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    // An empty text gives no lines, and "a\n" gives only "a".
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r')) ++end;
        lines.append(text.mid(pos, end - pos));
        if (end >= n) break;
        // A CR LF pair is one line end, so "a\r\nb" gives "a", "b" while "a\r\rb" gives "a", "",
        // "b".
        pos = end + ((text[end] == QLatin1Char('\r') && end + 1 < n && text[end + 1] == QLatin1Char('\n')) ? 2 : 1);
    }
    return lines;
}

} // namespace

QString HTMLCode(int lng, const QString& text, const JsonValue& setCode) {
    const Highlight::Tokenizer* tk = Highlight::TokenizerFor(lng);
    // Without a tokenizer or for an unknown language the result is "", as it is below for a text
    // of nothing but line ends.
    if (!tk || !IsCodeLanguage(lng)) return {};
    bool anyCharacter = false;
    for (const QChar c : text)
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r')) {
            anyCharacter = true;
            break;
        }
    if (!anyCharacter) return {};

    const auto& attrs = Highlight::Attributes(lng);
    const QString prefix = CodeLanguageCssPrefixes().at(lng) + QLatin1Char('-');
    std::vector<TAttrLook> looks;
    looks.reserve(attrs.size());
    // One look per attribute index, worked out once, so each run's look is a lookup by r.attr.
    for (int i = 0; i < static_cast<int>(attrs.size()); ++i) looks.push_back(AttributeLook(setCode, lng, i));

    QString out = QStringLiteral("<pre>\r\n<code><span style=\"font: 10pt Consolas;\">");
    bool spanOpen = false;
    TAttrLook current;
    // The tokenizer state carries across lines, so a construct left open on one line colours the
    // next.
    int state = 0;
    std::vector<Highlight::Run> runs;
    for (const QStringView line : SplitLines(text)) {
        runs.clear();
        state = tk->Line(line, state, runs);
        for (const Highlight::Run& r : runs) {
            // Empty runs are skipped, so they neither open a span nor change the current look.
            if (r.length <= 0) continue;
            const TAttrLook& look = looks.at(r.attr);
            // For example, a keyword run followed by a run of another attribute with the same look
            // stays inside the keyword's span.
            if (!spanOpen || !SameSpanLook(look, current)) {
                if (spanOpen) out += QLatin1String("</span>");
                out += QStringLiteral("<span class=\"") + prefix + QLatin1String(attrs.at(r.attr).name) +
                       QStringLiteral("\">");
                spanOpen = true;
                current = look;
            }
            AppendEscaped(out, line.mid(r.start, r.length));
        }
        // The line break is written inside whatever span is open, so a span can cross lines.
        out += QLatin1String("<br>");
    }
    if (spanOpen) out += QLatin1String("</span>");
    // Closes the font span opened at the start.
    out += QStringLiteral("</span>\r\n</code></pre>\r\n");
    return out;
}

Row Read(SqlDatabase& db, int idCodePro) {
    Row row;
    SqlStatement st = db.prepare(QStringLiteral("SELECT IDLNG, CODE FROM CODEPRO WHERE IDCODEPRO = ?"));
    st.bind(1, idCodePro);
    // With no such row, found stays false and the other fields keep their defaults.
    if (!st.next()) return row;
    row.found = true;
    row.lng = static_cast<int>(st.integer(0));
    // hasCode tells a NULL CODE apart from an empty one.
    row.hasCode = !st.isNull(1);
    row.code = st.text(1);
    return row;
}

} // namespace CodeListing
