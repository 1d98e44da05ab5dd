/*
 * Serves the PlantUML figure editor. It turns the editor text into a request to a PlantUML server
 * and fetches the SVG picture back, and it supplies the editor's completion words, abbreviations
 * and line highlighting. The text passes through RequestText, then goes hex-encoded into a GET
 * address or, when that is too long or answered with 414, as a POST body. Transport failures
 * throw, while a refusing server gives an empty picture with any short plain-text reason it sent.
 * TokenizeLine keeps a state of 0 or 1 from line to line, so a block comment can span several
 * lines.
 */
#include "editors/figures/Select.PlantUML.Core.h"

#include "platform/Http.h"

#include <QSet>
#include <stdexcept>

namespace PlantUml {

// Each line, however it ended, gets CR LF, the last one included: "a\nb" gives "a\r\nb\r\n" and
// "a\n" gives "a\r\n"; a CR LF pair counts as one end.
QString RequestText(const QString& editorText) {
    QString out;
    const qsizetype n = editorText.size();
    qsizetype pos = 0;
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && editorText[end] != QLatin1Char('\n') && editorText[end] != QLatin1Char('\r')) ++end;
        out += QStringView(editorText).mid(pos, end - pos);
        out += QLatin1String("\r\n");
        if (end >= n) break;
        pos = end + ((editorText[end] == QLatin1Char('\r') && end + 1 < n && editorText[end + 1] == QLatin1Char('\n'))
                         ? 2
                         : 1);
    }
    return out;
}

QByteArray HexText(const QString& text) {
    // For example "é" is the bytes C3 A9 and gives "C3A9"; an ASCII text doubles in length.
    return text.toUtf8().toHex().toUpper();
}

QString RequestUrl(const QString& base, const QString& text) {
    return base + QStringLiteral("/svg/~h") + QString::fromLatin1(HexText(text));
}

QByteArray FetchSvg(const QString& url) {
    Http::Request req;
    req.url = url;
    const Http::Response res = Http::Send(req);
    // No answer at all throws; any status other than 200 gives an empty body without saying why.
    if (!res.received) throw std::runtime_error(res.error.toStdString());
    if (res.status != 200) return {};
    return res.body;
}

namespace {

// A short plain-text body, shown under the error message; pictures and
// markup are not.
QString Detail(const QByteArray& body) {
    // Empty, long (over 2000 bytes), binary (a NUL) or markup-like bodies give no detail, such as
    // an HTML error page starting with "<".
    if (body.isEmpty() || body.size() > 2000 || body.contains('\0') || body.trimmed().startsWith('<')) return {};
    QString text = QString::fromUtf8(body).trimmed();
    // Bytes that are not valid UTF-8 decode to replacement characters, so such a body is dropped
    // too.
    if (text.contains(QChar::ReplacementCharacter)) return {};
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n')) c = QLatin1Char(' ');
    return text;
}

Http::Response Send(const QByteArray& method, const QString& url, const QByteArray& body) {
    Http::Request req;
    req.method = method;
    req.url = url;
    // Only a POST carries the text, as UTF-8 plain text; a GET has the text in its address.
    if (method == "POST") {
        req.addHeader("Content-Type", "text/plain; charset=utf-8");
        req.body = body;
    }
    const Http::Response res = Http::Send(req);
    if (!res.received) throw std::runtime_error(res.error.toStdString());
    return res;
}

} // namespace

Picture FetchPicture(const QString& base, const QString& text) {
    const QString url = RequestUrl(base, text);
    Http::Response res;
    // An address longer than kMaxGetUrl skips the GET and goes straight to a POST; a 414 answer to
    // the GET is retried as a POST.
    if (url.size() <= kMaxGetUrl) res = Send("GET", url, {});
    if (url.size() > kMaxGetUrl || res.status == 414) res = Send("POST", base + QStringLiteral("/svg"), text.toUtf8());
    // A 200 answer whose body has no "<svg" counts as a failure, and its body is offered as
    // detail.
    if (res.status == 200 && IsSvg(res.body)) return {res.body, {}};
    return {{}, Detail(res.body)};
}

bool IsSvg(const QByteArray& data) {
    // A substring test: any bytes containing "<svg" pass.
    return data.contains("<svg");
}

const QStringList& CompletionWords() {
    static const QStringList words{QStringLiteral("actor"), QStringLiteral("participant"), QStringLiteral("parte")};
    return words;
}

const QStringList& GanttCompletionWords() {
    static const QStringList words =
        QStringLiteral("after,are,completed,closed,days,displays,ends,happens,is,lasts,monthly,on,printscale,"
                       "Project,row,saturday,same,starts,sunday,week,weekly")
            .split(QLatin1Char(','));
    return words;
}

bool IsGanttText(QStringView firstLine) {
    return firstLine.contains(QLatin1String("@startgantt"));
}

QString Replacement(QStringView word) {
    // Only these four exact abbreviations expand; "@S" or "@start" give "".
    if (word == QLatin1String("@s")) return QStringLiteral("@startuml");
    if (word == QLatin1String("@e")) return QStringLiteral("@enduml");
    if (word == QLatin1String("@sg")) return QStringLiteral("@startgantt");
    if (word == QLatin1String("@eg")) return QStringLiteral("@endgantt");
    return {};
}

namespace {

QSet<QString> WordSet(const char* words) {
    QSet<QString> set;
    for (const QString& w : QString::fromLatin1(words).split(QLatin1Char(' '), Qt::SkipEmptyParts)) set.insert(w);
    return set;
}

int WordStyle(const QString& word) {
    static const QSet<QString> keywords = WordSet(
        "@startuml @enduml @startsalt @endsalt actor agent artifact as boundary card circle cloud collections "
        "component control database entity file folder frame hexagon interface label node package participant "
        "person queue rectangle skinparam stack storage usecase");
    static const QSet<QString> direction = WordSet("direction left right to");
    static const QSet<QString> gantt = WordSet(
        "@startgantt after are completed closed days displays happens is lasts monthly on printscale row same "
        "saturday starts sunday week weekly @endgantt");
    static const QSet<QString> colours = WordSet("blue green red salmon");
    // The sets are checked in this order, so a word found in two of them takes the first one's
    // style.
    if (keywords.contains(word)) return stKeyword;
    if (direction.contains(word)) return stDirection;
    if (gantt.contains(word)) return stGantt;
    if (colours.contains(word)) return stColour;
    return stDefault;
}

bool IsSymbol(QChar c) {
    return QStringView(u" \t,;:.(){}[]=-'/^%<>#").contains(c);
}

bool IsWordChar(QChar c) {
    // '@' counts as a word character, so "@startuml" is one word and matches its keyword.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@');
}

} // namespace

int TokenizeLine(QStringView line, int state, std::vector<Highlight::Run>& out) {
    const int n = static_cast<int>(line.size());
    int i = 0;
    while (i < n) {
        // Inside a block comment everything up to and including the closing "'/" is comment; with
        // no closer the rest of the line is, and state 1 passes on to the next line.
        if (state == 1) {
            const int close = static_cast<int>(line.indexOf(QLatin1String("'/"), i));
            const int end = close < 0 ? n : close + 2;
            Highlight::AddRun(out, i, end - i, stComment);
            i = end;
            if (close >= 0) state = 0;
            continue;
        }
        const QChar c = line[i];
        // "/'" opens a block comment and the loop goes on in state 1 right after it, so in "/'x'/
        // y" the comment closes at "'/" and "y" is read normally.
        if (c == QLatin1Char('/') && i + 1 < n && line[i + 1] == QLatin1Char('\'')) {
            Highlight::AddRun(out, i, 2, stComment);
            i += 2;
            state = 1;
        } else if (c == QLatin1Char('\'')) {
            // A quote starts a comment that runs to the end of the line.
            Highlight::AddRun(out, i, n - i, stComment);
            i = n;
        } else if (c == QLatin1Char('"')) {
            // A string without a closing quote runs to the end of the line; strings never carry
            // into the next line.
            const int close = static_cast<int>(line.indexOf(QLatin1Char('"'), i + 1));
            const int end = close < 0 ? n : close + 1;
            Highlight::AddRun(out, i, end - i, stDoubleString);
            i = end;
        } else if (c.isDigit()) {
            // A number takes all following digits and dots, so "1.2.3" is one number run.
            int end = i + 1;
            while (end < n && (line[end].isDigit() || line[end] == QLatin1Char('.'))) ++end;
            Highlight::AddRun(out, i, end - i, stNumber);
            i = end;
        } else if (IsWordChar(c)) {
            int end = i + 1;
            while (end < n && IsWordChar(line[end])) ++end;
            Highlight::AddRun(out, i, end - i, WordStyle(line.mid(i, end - i).toString()));
            i = end;
        } else {
            // Any other character is a run of its own, in the symbol or the default style.
            Highlight::AddRun(out, i, 1, IsSymbol(c) ? stSymbol : stDefault);
            ++i;
        }
    }
    return state;
}

} // namespace PlantUml
