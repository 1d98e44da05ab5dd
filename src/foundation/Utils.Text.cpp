/*
 * Scans and rewrites text for the rest of the program: it finds id tags and h2–h5 headings in
 * section HTML, pulls out delimited pieces, strips tags, expands or deletes flag tags, counts and
 * cuts words, and converts hex and MD5 digests. The HTML scanners take and hand back 1-based
 * positions but use Qt's 0-based indexes inside, so the position a call returns can go straight
 * into the next call. GetDataTag is FindHeadings limited to one heading. FindHeadings remembers,
 * for each tag kind, the last place it found, so it never searches the same stretch of text twice.
 */
#include "foundation/Utils.h"

#include "Version.h"

#include <QCryptographicHash>
#include <QFile>

namespace {
// Index (0-based) of the first occurrence of `what` at or after `from`, -1 when none.
int find(const QString& text, const QString& what, int from, Qt::CaseSensitivity cs = Qt::CaseSensitive) {
    // QString::indexOf would match an empty text at `from` itself, so an empty search text counts
    // as no hit instead.
    if (what.isEmpty() || from < 0) return -1;
    return text.indexOf(what, from, cs);
}

bool isLetterAt(const QString& s, int i, int* width) {
    const QChar c = s.at(i);
    // A surrogate pair is tested as one code point and reports width 2, so the caller steps over
    // both units. A lone surrogate has width 1 and is not a letter.
    if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
        *width = 2;
        return QChar::isLetter(QChar::surrogateToUcs4(c, s.at(i + 1)));
    }
    *width = 1;
    return c.isLetter();
}
} // namespace

QString TConfig::GetVersionInfo() {
    // Trimmed so that blanks or a line break around the configured version text do not reach the
    // caller.
    return QStringLiteral(MURELO_VERSION_TEXT).trimmed();
}

TIdTag TUtils::GetIdTag(const QString& aText, const QStringList& tags, int& aPos) {
    TIdTag result;
    // Turns the 1-based aPos into a 0-based index; an aPos of 0 or below starts at the beginning.
    const int from = qMax(aPos, 1) - 1;
    int best = -1;
    QString tag;
    for (const QString& t : tags) {
        const int p = find(aText, t, from);
        // The strict `<` means that when two tags hit at the same index, the one listed first in
        // `tags` wins.
        if (p >= 0 && (best < 0 || p < best)) {
            best = p;
            tag = t;
        }
    }
    // With no tag or no closing quote, the result keeps its defaults and aPos is left unchanged.
    if (best < 0) return result;
    const int numStart = best + int(tag.size());
    const int quote = aText.indexOf(QLatin1Char('"'), numStart);
    if (quote < 0) return result;
    // Keeps the tag without its first four characters.
    result.aTag = tag.mid(4);
    // quote + 1 is the 1-based position of the closing quote, and aPos goes 8 past it: a quote at
    // index 30 gives aPos 39.
    aPos = quote + 1 + 8;
    bool ok = false;
    const int id = aText.mid(numStart, quote - numStart).toInt(&ok);
    // Text between the tag and the quote that is not a number gives id 0, which ends a caller's
    // loop that runs while aID > 0.
    result.aID = ok ? id : 0;
    return result;
}

TDataTOC TUtils::GetDataTag(const QString& aText, int& aPos) {
    // Any position below 1 is treated as the start of the text. After the call, aPos holds the
    // place where FindHeadings stopped, whether or not it found a heading.
    if (aPos <= 0) aPos = 1;
    const std::vector<THeadingAt> found = FindHeadings(aText, aPos, 1, &aPos);
    return found.empty() ? TDataTOC() : found.front().heading;
}

namespace {
// True when text at i, each unit lowered on its own, starts with the lower-case word w.
bool lowerAt(QStringView text, qsizetype i, QLatin1String w) {
    // Checking the bounds first means a word that would run past the end never matches, so callers
    // may test any index.
    if (i < 0 || i + w.size() > text.size()) return false;
    for (qsizetype k = 0; k < w.size(); ++k) {
        const QChar c = text[i + k];
        // The raw unit is compared as well as its lower case, so both "<h2" and "<H2" match the
        // pattern "<h2".
        if (c.unicode() != static_cast<char16_t>(w[k].unicode()) && c.toLower().unicode() != w[k].unicode())
            return false;
    }
    return true;
}

// The next place from `from` of a tag that starts with '<', matched as by
// lowerAt (only the '<' of the text are looked at); cache keeps the last
// answer (-2: none yet, -1: no more).
int nextTagOf(QStringView text, QLatin1String tag, int from, int& cache) {
    // Callers only ever move `from` forward, so once no tag is found from some point, none will be
    // found later, and the search is skipped.
    if (cache == -1) return -1;
    // A tag found earlier that is not behind `from` is still the next one, so it is reused without
    // searching again.
    if (cache != -2 && cache >= from) return cache;
    for (qsizetype i = text.indexOf(QLatin1Char('<'), from); i >= 0; i = text.indexOf(QLatin1Char('<'), i + 1))
        if (lowerAt(text, i, tag)) return cache = static_cast<int>(i);
    return cache = -1;
}
} // namespace

std::vector<THeadingAt> TUtils::FindHeadings(const QString& html, int from, int most, int* end) {
    std::vector<THeadingAt> out;
    // The tags are matched with each UTF-16 unit lowered on its own (as if the
    // text were lowered first, so positions match the text), without a lowered copy.
    const QStringView text(html);
    const int len = static_cast<int>(html.size());
    static const QLatin1String opens[4] = {QLatin1String("<h2"), QLatin1String("<h3"), QLatin1String("<h4"),
                                           QLatin1String("<h5")};
    static const QLatin1String closes[4] = {QLatin1String("</h2>"), QLatin1String("</h3>"),
                                            QLatin1String("</h4>"), QLatin1String("</h5>")};
    int openAt[4] = {-2, -2, -2, -2};
    int closeAt[4] = {-2, -2, -2, -2};
    // `pos` is 1-based throughout; each call to nextTagOf gets pos - 1.
    int pos = from > 0 ? from : 1;
    // A `most` of 0 or below places no limit on the number of headings.
    while (pos <= len && (most <= 0 || static_cast<int>(out.size()) < most)) {
        // The earliest "<h2".."<h5" from pos.
        int open = -1, level = 0;
        for (int i = 0; i < 4; ++i) {
            const int p = nextTagOf(text, opens[i], pos - 1, openAt[i]);
            if (p >= 0 && (open < 0 || p < open)) {
                open = p;
                level = i;
            }
        }
        // No opening tag is left: `pos` stays where it was and becomes *end.
        if (open < 0) break;
        // The search for '>' starts after "<hN", which is three units long.
        const int gt = static_cast<int>(text.indexOf(QLatin1Char('>'), open + 3));
        if (gt < 0) {
            // With no '>' left, no heading can close later, so the scan stops at the end of the
            // text.
            pos = len + 1;
            break;
        }
        const int close = nextTagOf(text, closes[level], gt + 1, closeAt[level]);
        if (close < 0) {
            // An opening tag with no matching closing tag is skipped. The scan resumes at the
            // 1-based position just after its '>', which is gt + 2.
            pos = gt + 2;
            continue;
        }
        // Moves to the 1-based position after "</hN>", which is five units long: a closing tag at
        // index 20 fills 20..24, so pos becomes 26.
        pos = close + 1 + 2 + 3;
        // The id attribute of the opening tag.
        const QStringView openTag = text.mid(open, gt - open + 1);
        int idAt = -1;
        // Takes the first "id=" in the opening tag, in any case; only spaces may come between '='
        // and the quote.
        for (int k = 0; k + 3 <= openTag.size(); ++k)
            if (lowerAt(openTag, k, QLatin1String("id="))) {
                idAt = k;
                break;
            }
        if (idAt < 0) continue;
        int q = idAt + 3;
        while (q < openTag.size() && openTag.at(q) == QLatin1Char(' '))
            ++q;
        if (q >= openTag.size()) continue;
        const QChar quote = openTag.at(q);
        if (quote != QLatin1Char('"') && quote != QLatin1Char('\'')) continue;
        const int endQuote = static_cast<int>(openTag.indexOf(quote, q + 1));
        // A tag with no closing quote or an empty id gives no heading, but pos has already moved
        // past this heading.
        if (endQuote < 0 || endQuote == q + 1) continue;
        THeadingAt h;
        h.heading.aID = html.mid(open + q + 1, endQuote - q - 1);
        h.heading.aTitle = html.mid(gt + 1, close - gt - 1);
        // Level 0..3 maps to "h2".."h5".
        h.heading.aType = QStringLiteral("h") + QChar(u'2' + level);
        h.heading.aFind = true;
        h.next = pos;
        out.push_back(std::move(h));
    }
    if (end) *end = pos;
    return out;
}

void TUtils::ExtractText(const QString& str, const QString& delim1, const QString& delim2,
                         QStringList& lista) {
    lista.clear();
    if (delim1.isEmpty() || delim2.isEmpty()) return;
    int from = 0;
    while (true) {
        const int a = str.indexOf(delim1, from);
        if (a < 0) break;
        // The next search starts one unit after the opening delimiter, not after the piece, so
        // pieces may overlap. An opening delimiter with no closing one after it is skipped, and
        // any later ones are skipped too.
        from = a + 1;
        const int start = a + int(delim1.size());
        const int b = str.indexOf(delim2, start);
        if (b < 0) continue;
        const QString item = str.mid(start, b - start);
        // Duplicates are compared ignoring case and the first spelling is kept: "[a][A]" with "["
        // and "]" gives only "a".
        if (!lista.contains(item, Qt::CaseInsensitive)) lista << item;
    }
}

QStringList TUtils::ExtractText(const QString& str, const QString& delim1, const QString& delim2) {
    QStringList l;
    ExtractText(str, delim1, delim2, l);
    return l;
}

QString TUtils::StripHTML(const QString& s) {
    QString r = s;
    while (true) {
        // Each pass removes the first '<' through the next '>'. A '<' with no later '>' stops the
        // loop and stays, along with everything after it: "a<b>c<d" gives "ac<d".
        const int lt = r.indexOf(QLatin1Char('<'));
        if (lt < 0) break;
        const int gt = r.indexOf(QLatin1Char('>'), lt);
        if (gt < 0) break;
        r.remove(lt, gt - lt + 1);
    }
    return r;
}

int TUtils::GetWidthStyle(const QString& aStyle) {
    QString s = aStyle;
    // Spaces are removed first, so "width : 75 %" reads as 75.
    s.remove(QLatin1Char(' '));
    const int w = s.indexOf(QLatin1String("width:"));
    if (w < 0) return 0;
    const int pct = s.indexOf(QLatin1Char('%'), w);
    if (pct < 0) return 0;
    bool ok = false;
    // Anything between "width:" and the next '%' that is not a whole number gives 0. For example,
    // "width:10px;height:50%" reads "10px;height:50".
    const int v = s.mid(w + 6, pct - w - 6).toInt(&ok);
    return ok ? v : 0;
}

QString TUtils::ReplaceBoolTag(const QString& aTag, const QString& aData, bool aBool) {
    QString result = aData;
    if (aTag.isEmpty()) return result;
    int from = 0;
    while (true) {
        // The tag itself is searched for case-sensitively; only the whole match that follows
        // ignores case.
        const int pos = result.indexOf(aTag, from);
        if (pos < 0) break;
        const int start = pos + int(aTag.size());
        const int bar = result.indexOf(QLatin1Char('|'), start);
        if (bar < 0) break; // content not closed: nothing more to replace
        const QString content = result.mid(start, bar - start);
        const QString whole = aTag + content + QLatin1String("|]");
        // The content runs to the first '|' after the tag. If that bar is not followed by ']', the
        // text at pos does not equal `whole`.
        if (result.mid(pos, whole.size()).compare(whole, Qt::CaseInsensitive) != 0) {
            // "|" not followed by "]": this occurrence stays; go on after it.
            from = pos + 1;
            continue;
        }
        // Each replacement shortens the text, so the loop ends.
        result.replace(whole, aBool ? content : QString(), Qt::CaseInsensitive);
        from = 0;
    }
    return result;
}

void TUtils::RemoveBoolTag(const QString& aTag, QString& data) {
    if (aTag.isEmpty()) return;
    while (true) {
        const int pos = data.indexOf(aTag);
        if (pos < 0) break;
        // The word runs back to the last blank before the tag, or to the start of the text. With
        // tag "#x", "foo bar#x baz" becomes "foo  baz"; a tag at index 0 removes only the tag.
        const int blank = pos > 0 ? data.lastIndexOf(QLatin1Char(' '), pos - 1) : -1;
        const int from = blank + 1;
        data.remove(from, pos + int(aTag.size()) - from);
    }
}

// A word is a run of letters; digits, apostrophes and other signs end it, so "it's 2 me" counts 3.
int TUtils::CountWords(const QString& aValue) {
    int words = 0;
    bool inWord = false;
    for (int i = 0; i < aValue.size();) {
        int w = 1;
        const bool letter = isLetterAt(aValue, i, &w);
        if (letter && !inWord) ++words;
        inWord = letter;
        i += w;
    }
    return words;
}

int TUtils::CutString(const QString& aValue, int numWords) {
    int words = 0;
    bool inWord = false;
    for (int i = 0; i < aValue.size();) {
        int w = 1;
        const bool letter = isLetterAt(aValue, i, &w);
        if (letter) {
            if (!inWord) ++words;
            inWord = true;
        } else {
            inWord = false;
            // i is the 0-based index of the non-letter, so i + 1 is its 1-based position: "ab cd
            // ef" with numWords 2 gives 6. With numWords 0 or below, the first non-letter after
            // any letters is returned.
            if (words >= numWords) return i + 1;
        }
        i += w;
    }
    return int(aValue.size());
}

QString TUtils::StripCodeFence(const QString& aText) {
    static const QString fence = QStringLiteral("```");
    const QString t = aText.trimmed();
    const int first = t.indexOf(fence);
    if (first < 0) return t;
    const int afterFence = first + 3;
    // The rest of the fence line, such as a language name, is skipped when a line break follows;
    // otherwise the content starts right after the fence. Example: "```cpp\nint x;\n```" gives
    // "int x;". With no closing fence, everything to the end is kept.
    const int lf = t.indexOf(QLatin1Char('\n'), afterFence);
    int start = afterFence;
    if (lf >= 0) start = lf + 1;
    const int next = t.indexOf(fence, start);
    return (next < 0 ? t.mid(start) : t.mid(start, next - start)).trimmed();
}

QString TUtils::OnlyAlpha(const QString& s) {
    QString r;
    for (QChar c : s) {
        const ushort u = c.unicode();
        // ASCII only: accented and other non-ASCII letters are dropped.
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) r += c;
    }
    return r;
}

QString TUtils::String2Hex(const QByteArray& buffer) {
    return QString::fromLatin1(buffer.toHex()).toUpper();
}

QByteArray TUtils::Hex2String(const QString& buffer) {
    QByteArray out;
    out.reserve(buffer.size() / 2);
    // A trailing odd digit is ignored. Every pair that is not hex still adds a byte, 0, so "4G41"
    // gives the bytes 0x00 and 0x41.
    for (int i = 0; i + 1 < buffer.size(); i += 2) {
        bool ok = false;
        const uint v = buffer.mid(i, 2).toUInt(&ok, 16);
        out.append(char(ok ? v : 0));
    }
    return out;
}

QString TUtils::getMd5HashString(const QString& value) {
    // toHex writes lower-case digits, unlike String2Hex.
    return QString::fromLatin1(QCryptographicHash::hash(value.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString TUtils::getFileMd5HashString(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(("Cannot open file \"" + fileName + "\": " + f.errorString()).toStdString());
    QCryptographicHash h(QCryptographicHash::Md5);
    // The file is hashed as it is read from the device; a failed read throws rather than returning
    // a partial digest.
    if (!h.addData(&f)) throw FileError(("Cannot read file \"" + fileName + "\"").toStdString());
    return QString::fromLatin1(h.result().toHex());
}

QString TUtils::StyleBorder(int idx) {
    switch (idx) {
    case 1:
        return QStringLiteral("dotted");
    case 2:
        return QStringLiteral("dashed");
    case 3:
        return QStringLiteral("solid");
    case 4:
        return QStringLiteral("double");
    default:
        // Any index other than 1..4, 0 and negatives included, gives "none".
        return QStringLiteral("none");
    }
}

QString TUtils::ChatGPTModel(int id) {
    switch (id) {
    case 1:
        return QStringLiteral("gpt-4o");
    case 2:
        return QStringLiteral("gpt-4-turbo");
    default:
        // Any id other than 1 or 2 gets this default model name.
        return QStringLiteral("gpt-4o-mini");
    }
}
