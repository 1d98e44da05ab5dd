/*
 * Turns a model's free-form answer into section HTML and fits it into a project. AnswerHtml splits
 * the text at Markdown fence lines: fenced blocks become raw markup or <pre>, and the prose around
 * them becomes markup or paragraphs. FitAnswer then makes three passes over that HTML. It rebuilds
 * every opening heading tag with a shifted level and a replaced id, rewrites closing heading tags
 * with the same shift, and finally points in-page href fragments at the renamed ids. The regex
 * helpers return function-local statics, so each pattern is built once and shared by all passes.
 */
#include "main/document/AI.Answer.h"

#include "main/document/Section.Edit.h"
#include "platform/Sqlite.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace AICore {

namespace {

const QRegularExpression& openingHeading() {
    // Group 1 is the level digit and group 2 the attribute text. The lookahead requires
    // whitespace, '>' or '/' after the digit, so text such as "<h1x" is not taken as a heading.
    static const QRegularExpression re(QStringLiteral("<h([1-6])(?=[\\s>/])([^>]*)>"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& closingHeading() {
    static const QRegularExpression re(QStringLiteral("</h([1-6])\\s*>"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

// An id attribute inside a tag's attribute text (quoted either way or bare).
const QRegularExpression& idAttribute() {
    // Group 1 keeps the start or whitespace before "id", which stops attributes such as data-id
    // from matching and lets FitAnswer put that whitespace back. Groups 2 to 4 hold a
    // double-quoted, single-quoted or bare value.
    static const QRegularExpression re(
        QStringLiteral("(^|\\s)id\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString idOf(const QRegularExpressionMatch& m) {
    // Takes the first value group that took part in the match, so an empty quoted value yields an
    // empty id, which callers skip.
    for (int g = 2; g <= 4; ++g)
        if (m.capturedStart(g) >= 0) return m.captured(g);
    return {};
}

// Every element id of a piece of HTML.
void collectIds(const QString& html, QSet<QString>& ids) {
    // Scans opening tags only, so id-like text in content or in closing tags is not collected.
    static const QRegularExpression tag(QStringLiteral("<[A-Za-z][^>]*>"));
    for (auto t = tag.globalMatch(html); t.hasNext();) {
        const QString text = t.next().captured(0);
        for (auto a = idAttribute().globalMatch(text); a.hasNext();) {
            const QString id = idOf(a.next());
            if (!id.isEmpty()) ids.insert(id);
        }
    }
}

// The heading ids of a piece of HTML.
QSet<QString> headingIds(const QString& html) {
    QSet<QString> ids;
    for (auto h = openingHeading().globalMatch(html); h.hasNext();) {
        // Only the first id attribute of each heading counts.
        const QRegularExpressionMatch a = idAttribute().match(h.next().captured(2));
        if (a.hasMatch() && !idOf(a).isEmpty()) ids.insert(idOf(a));
    }
    return ids;
}

bool isFence(QStringView line) { return line.trimmed().startsWith(QStringLiteral("```")); }

// Prose between fences: markup passes through; plain text becomes escaped paragraphs.
void appendProse(const QStringList& lines, QString& out) {
    // A run whose trimmed text starts with '<' is passed through whole, even if plain text
    // follows. Otherwise lines holding only spaces or tabs also separate paragraphs, and each
    // paragraph is HTML-escaped.
    const QString text = lines.join(QLatin1Char('\n')).trimmed();
    if (text.isEmpty()) return;
    if (text.startsWith(QLatin1Char('<'))) {
        out += text;
        return;
    }
    static const QRegularExpression blank(QStringLiteral("\n[ \t]*\n"));
    for (const QString& para : text.split(blank, Qt::SkipEmptyParts)) {
        const QString t = para.trimmed();
        if (!t.isEmpty()) out += QStringLiteral("<p>") + t.toHtmlEscaped() + QStringLiteral("</p>");
    }
}

void appendBlock(const QString& language, const QStringList& lines, QString& out) {
    const QString code = lines.join(QLatin1Char('\n'));
    // The language is the first word after the fence, already lowercased. A markup block is kept
    // raw only when its text starts with '<', so a plain-text block with no language still becomes
    // <pre>. A blank block adds nothing.
    const bool markupLanguage = language.isEmpty() || language == QLatin1String("html") ||
                                language == QLatin1String("xml") || language == QLatin1String("xhtml");
    if (markupLanguage && code.trimmed().startsWith(QLatin1Char('<'))) {
        out += code.trimmed();
        return;
    }
    if (code.trimmed().isEmpty()) return;
    out += QStringLiteral("<pre>") + code.toHtmlEscaped() + QStringLiteral("</pre>");
}

} // namespace

QString AnswerHtml(const QString& aAnswer) {
    // Text without a fence is returned as is, even plain text with no markup.
    if (!aAnswer.contains(QStringLiteral("```"))) return aAnswer;
    QString text = aAnswer;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QString out;
    QStringList pending;
    QString language;
    bool inBlock = false;
    // Each fence line flushes the lines gathered before it, as prose or as a block, and flips the
    // mode. Example: "Intro", "```html", "<p>x</p>", "```" gives <p>Intro</p><p>x</p>.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!isFence(line)) {
            pending << line;
            continue;
        }
        if (inBlock) {
            appendBlock(language, pending, out);
        } else {
            appendProse(pending, out);
            // For the line "```C++ main" the language becomes "c++".
            language = line.trimmed().mid(3).trimmed().section(QLatin1Char(' '), 0, 0).toLower();
        }
        pending.clear();
        inBlock = !inBlock;
    }
    // An unclosed fence still keeps what follows it.
    if (inBlock) appendBlock(language, pending, out);
    else appendProse(pending, out);
    return out;
}

int HeadingLevel(const QString& aHeadStyle) {
    const QString h = aHeadStyle.trimmed().toLower();
    // Only h2 to h6 are accepted, so "h1", "h7" or an empty style fall back to 3.
    if (h.size() == 2 && h.at(0) == QLatin1Char('h') && h.at(1) >= QLatin1Char('2') && h.at(1) <= QLatin1Char('6'))
        return h.at(1).digitValue();
    return 3;
}

QString FitAnswer(SqlDatabase& db, int idProject, int idSection, const QString& aHeadStyle, const QString& aAnswer,
                  const QString& aKeepIdsOf) {
    const QString html = AnswerHtml(aAnswer);
    // Headings: the highest one goes just below the section's title.
    int highest = 7;
    // highest stays 7 when the answer has no heading, which makes the shift 0.
    for (auto h = openingHeading().globalMatch(html); h.hasNext();)
        highest = qMin(highest, h.next().captured(1).toInt());
    const int title = HeadingLevel(aHeadStyle);
    // Example: with an h3 title and h2 as the highest heading, the shift is 2, so h2 becomes h4
    // and h4 becomes h6. With h4 as the highest heading nothing moves.
    const int shift = highest <= title ? title + 1 - highest : 0;

    // Ids in use elsewhere in the project.
    QSet<QString> used;
    {
        // Ids used by the project's other sections are reserved, so the answer cannot duplicate
        // them.
        SqlStatement st =
            db.prepare(QStringLiteral("SELECT HTML FROM SECTIONS WHERE IDPROJECT = ? AND IDSECTION <> ?"));
        st.bind(1, idProject);
        st.bind(2, idSection);
        while (st.next()) collectIds(st.text(0), used);
    }
    const QSet<QString> keep = headingIds(aKeepIdsOf);
    QSet<QString> inAnswer; // ids of the answer outside its headings
    collectIds(html, inAnswer);
    // Ids the answer gives to non-heading elements are reserved, so a fresh heading id cannot
    // clash with them. Heading ids are removed from that set because they are about to be
    // replaced.
    for (const QString& id : headingIds(html)) inAnswer.remove(id);

    QHash<QString, QString> renamed; // first occurrence of a model's id -> the id given
    QSet<QString> given;             // heading ids of the result
    // Draws from the project's heading counter until an id is free in every reserved set. An empty
    // id ends the search at once, and the guard caps it at 100000 draws.
    auto nextId = [&]() {
        for (int guard = 0; guard < 100000; ++guard) {
            const QString id = SectionEdit::NextHeadingId(db, idProject);
            if (id.isEmpty()) return id;
            if (!used.contains(id) && !given.contains(id) && !inAnswer.contains(id)) return id;
        }
        return QString();
    };

    QString out;
    out.reserve(html.size() + 64);
    qsizetype from = 0;
    // Text between headings is copied unchanged, and each opening tag is rebuilt with its new
    // level and id.
    for (auto h = openingHeading().globalMatch(html); h.hasNext();) {
        const QRegularExpressionMatch m = h.next();
        out += QStringView(html).mid(from, m.capturedStart(0) - from);
        from = m.capturedEnd(0);
        // Levels are capped at 6, so headings that were at different levels can end up equal.
        const int level = qMin(6, m.captured(1).toInt() + shift);
        QString attrs = m.captured(2);
        const QRegularExpressionMatch a = idAttribute().match(attrs);
        const QString id = a.hasMatch() ? idOf(a) : QString();
        if (!id.isEmpty()) {
            QString newId = id;
            // An id is kept only if the section had it before, no other section uses it, and this
            // answer has not already given it. A heading id repeated in the answer therefore stays
            // only on its first heading.
            const bool kept = keep.contains(id) && !used.contains(id) && !given.contains(id);
            if (!kept) {
                newId = nextId();
                if (newId.isEmpty()) newId = id; // the project is gone: leave it
                // Only the first rename of an id is recorded, so links follow the first heading
                // that carried it.
                if (!renamed.contains(id)) renamed.insert(id, newId);
            }
            given.insert(newId);
            // Replaces the whole matched attribute, keeping its leading whitespace, and writes the
            // new id double-quoted.
            attrs.replace(a.capturedStart(0), a.capturedLength(0),
                          a.captured(1) + QStringLiteral("id=\"") + newId + QLatin1Char('"'));
        }
        // The tag name keeps the letter case the model wrote.
        out += QLatin1Char('<') + m.captured(0).at(1) + QString::number(level) + attrs + QLatin1Char('>');
    }
    out += QStringView(html).mid(from);

    // Closing tags get the same shift and cap as the opening tags, so each pair still matches.
    if (shift > 0) {
        QString closed;
        qsizetype at = 0;
        for (auto c = closingHeading().globalMatch(out); c.hasNext();) {
            const QRegularExpressionMatch m = c.next();
            closed += QStringView(out).mid(at, m.capturedStart(0) - at);
            closed += QStringLiteral("</") + m.captured(0).at(2) +
                      QString::number(qMin(6, m.captured(1).toInt() + shift)) + QLatin1Char('>');
            at = m.capturedEnd(0);
        }
        closed += QStringView(out).mid(at);
        out = closed;
    }

    // Links of the answer to its own headings follow their new ids.
    if (!renamed.isEmpty()) {
        // Group 1 keeps "href=", any quote and the '#'. Only the fragment in group 2 is swapped,
        // and links to ids that were not renamed are left as they are.
        static const QRegularExpression href(QStringLiteral("(href\\s*=\\s*[\"']?#)([^\"'\\s>]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
        QString linked;
        qsizetype at = 0;
        for (auto l = href.globalMatch(out); l.hasNext();) {
            const QRegularExpressionMatch m = l.next();
            const auto it = renamed.constFind(m.captured(2));
            if (it == renamed.constEnd()) continue;
            linked += QStringView(out).mid(at, m.capturedStart(2) - at);
            linked += *it;
            at = m.capturedEnd(2);
        }
        linked += QStringView(out).mid(at);
        out = linked;
    }
    return out;
}

} // namespace AICore
