#include "foundation/UDM.Tables.h"

#include "foundation/UDM.Records.h"
#include "platform/Formats.h"
#include "platform/HtmlDoc.h"
#include "platform/SafePath.h"
#include "platform/Sqlite.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace DataTables {

using namespace DataTemplate;

TableRenderContext TableRenderContext::FromSettings(const QString& projectFolder, const JsonValue& settings) {
    TableRenderContext ctx;
    ctx.projectFolder = projectFolder;
    if (settings.is_object()) {
        const auto csv = settings.find("csv");
        if (csv != settings.end() && csv->is_object()) {
            if (csv->contains("symTrue")) ctx.symTrue = Json::str(*csv, "symTrue");
            if (csv->contains("symFalse")) ctx.symFalse = Json::str(*csv, "symFalse");
        }
    }
    return ctx;
}

double MedianOf(std::vector<double> values) {
    if (values.empty()) return 0;
    // The middle value(s) without sorting the rest.
    const size_t n = values.size();
    const auto mid = values.begin() + std::ptrdiff_t(n / 2);
    std::nth_element(values.begin(), mid, values.end());
    if (n % 2 == 1) return *mid;
    return (*std::max_element(values.begin(), mid) + *mid) / 2.0;
}

double Statistic(const std::vector<double>& values, int footerStyle) {
    if (values.empty()) return 0;
    const double n = double(values.size());
    auto mean = [&] {
        double s = 0;
        for (double v : values)
            s += v;
        return s / n;
    };
    auto variance = [&] {
        if (values.size() < 2) return 0.0;
        const double m = mean();
        double s = 0;
        for (double v : values)
            s += (v - m) * (v - m);
        return s / (n - 1);
    };
    switch (footerStyle) {
    case 1: {
        double s = 0;
        for (double v : values)
            s += v;
        return s;
    }
    case 2:
        return *std::min_element(values.begin(), values.end());
    case 3:
        return *std::max_element(values.begin(), values.end());
    case 4:
        return mean();
    case 5:
        return MedianOf(values);
    case 6:
        return variance();
    case 7:
        return std::sqrt(variance());
    default:
        return 0;
    }
}

namespace {

QString N5(int id) {
    return QString::number(id).rightJustified(5, QLatin1Char('0'));
}

QString CC(int pos) {
    return QString::number(pos).rightJustified(2, QLatin1Char('0'));
}

QString FloatText(double v) {
    return QString::number(v, 'g', 15);
}

// Cell texts in UTF-8 (as the markup is written and stored), one after another.
struct Utf8Cells {
    QByteArray all;
    std::vector<qsizetype> starts{0}; // one more than there are cells

    QByteArrayView at(size_t i) const { return QByteArrayView(all).sliced(starts[i], starts[i + 1] - starts[i]); }
};

// The cell texts of one field, one after another in one string (read in the
// order of a sort, compact texts stay in the cache), and the same in UTF-8.
struct CellColumn {
    QString all;
    std::vector<qsizetype> starts{0}; // one more than there are records
    Utf8Cells utf8;

    size_t size() const { return starts.size() - 1; }
    QStringView at(size_t r) const { return QStringView(all).mid(starts[r], starts[r + 1] - starts[r]); }
};

// The cell texts and the numbers of the template's fields, each worked out
// once (on first use) and shared by every table rendered from the template.
class TemplateCells {
public:
    TemplateCells(const JsonValue& doc, const TableRenderContext& ctx) : m_ctx(ctx) {
        m_fields = ReadFields(doc);
        for (int i = 0; i < m_fields.size(); ++i)
            if (!m_byId.contains(m_fields[i].id)) m_byId.insert(m_fields[i].id, i);
        static const JsonValue kEmpty = JsonValue::array();
        m_records = &kEmpty;
        if (doc.is_object()) {
            const auto it = doc.find("data");
            if (it != doc.end() && it->is_array()) m_records = &*it;
        }
        m_texts.resize(size_t(m_fields.size()));
        m_numbers.resize(size_t(m_fields.size()));
    }

    int recordCount() const { return int(m_records->size()); }
    // Position in "flds" of the field with exactly this id; -1 when none.
    int fieldIndex(const QString& id) const { return m_byId.value(id, -1); }
    const TemplateField& field(int f) const { return m_fields[f]; }

    // Cell texts of field f (empty texts for -1), one per record.
    const CellColumn& texts(int f) {
        if (f < 0) {
            if (m_blank.size() != m_records->size()) {
                m_blank.starts.assign(m_records->size() + 1, 0);
                m_blank.utf8.starts.assign(m_records->size() + 1, 0);
            }
            return m_blank;
        }
        CellColumn& t = m_texts[size_t(f)];
        if (t.size() != m_records->size()) {
            t.all.clear();
            t.starts.assign(1, 0);
            t.starts.reserve(m_records->size() + 1);
            for (const JsonValue& rec : *m_records) {
                t.all += cellText(m_fields[f], rec);
                t.starts.push_back(t.all.size());
            }
            t.all.squeeze();
            // Cell by cell, so that each cell's bytes are known.
            Utf8Cells& u = t.utf8;
            u.all.resize(t.all.size() * 3);
            u.starts.assign(1, 0);
            u.starts.reserve(t.starts.size());
            char* w = u.all.data();
            QStringEncoder encode(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
            for (size_t r = 0; r < t.size(); ++r) {
                w = encode.appendToBuffer(w, t.at(r));
                u.starts.push_back(w - u.all.constData());
            }
            u.all.truncate(w - u.all.constData());
            u.all.squeeze();
        }
        return t;
    }

    // Values of field f for the footer statistics: integers and decimals as
    // numbers, 0 for every other type (and for a missing field).
    const std::vector<double>& numbers(int f) {
        if (f < 0) {
            if (m_zeros.size() != m_records->size()) m_zeros.assign(m_records->size(), 0.0);
            return m_zeros;
        }
        std::vector<double>& v = m_numbers[size_t(f)];
        if (v.size() != m_records->size()) {
            v.clear();
            v.reserve(m_records->size());
            const TemplateField& fd = m_fields[f];
            for (const JsonValue& rec : *m_records) {
                if (fd.ty == ftInteger)
                    v.push_back(double(ReadValue(fd, rec).toLongLong()));
                else if (fd.ty == ftDecimal)
                    v.push_back(ReadValue(fd, rec).toDouble());
                else
                    v.push_back(0);
            }
        }
        return v;
    }

    // Footer statistic footerStyle of field f (see Statistic), worked out once
    // for every table that shows it.
    double statistic(int f, int footerStyle) {
        const auto key = std::make_pair(f, footerStyle);
        const auto found = m_statistics.find(key);
        if (found != m_statistics.end()) return found->second;
        return m_statistics.emplace(key, Statistic(numbers(f), footerStyle)).first->second;
    }

    // Record order of a grouped table: by the group field's text, then by the
    // cells of the shown fields in turn (letter case ignored, equal records
    // keep their order). Tables of the same template that show the same
    // fields share one sort.
    const std::vector<int>& groupedOrder(int groupField, const std::vector<int>& shownFields) {
        std::vector<int> key{groupField};
        key.insert(key.end(), shownFields.begin(), shownFields.end());
        auto found = m_orders.find(key);
        if (found != m_orders.end()) return found->second;
        const int n = recordCount();
        std::vector<int> order(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            order[size_t(i)] = i;
        std::vector<const CellColumn*> keys;
        for (int f : key) keys.push_back(&texts(f));
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            for (const auto* t : keys) {
                const int c = t->at(size_t(a)).compare(t->at(size_t(b)), Qt::CaseInsensitive);
                if (c != 0) return c < 0;
            }
            return false;
        });
        return m_orders.emplace(std::move(key), std::move(order)).first->second;
    }

private:
    // The text of one cell: the value of field f in rec, by type.
    QString cellText(const TemplateField& f, const JsonValue& rec) const {
        const QVariant v = ReadValue(f, rec);
        switch (f.ty) {
        case ftInteger:
            return QString::number(v.toLongLong());
        case ftDecimal:
            return f.fo.isEmpty() ? FloatText(v.toDouble()) : FormatFloat(f.fo, v.toDouble());
        case ftDate:
        case ftDateTime:
        case ftTime:
            if (!f.fo.isEmpty()) return FormatDateTime(f.fo, v.toDouble());
            // Without a format each kind shows what it holds: a date its day, a
            // date-time day and time, a time its time of day (never a bare
            // time of day for a date).
            return TemplateRecordSet::DisplayText(f.ty, v);
        case ftBoolean:
            return HtmlEscapeText(v.toBool() ? m_ctx.symTrue : m_ctx.symFalse);
        case ftImage: {
            // A stored name that leaves the project folder shows no image.
            const QString file = SafePath::InFolder(m_ctx.projectFolder, v.toString());
            if (file.isEmpty() || !QFileInfo(file).isFile()) return {};
            QString img = QStringLiteral("<img src=\"") + HtmlEscapeAttr(file) + QLatin1Char('"');
            if (!f.fo.isEmpty()) img += QStringLiteral(" style=\"") + HtmlEscapeAttr(f.fo) + QLatin1Char('"');
            return img + QLatin1Char('>');
        }
        case ftTextLine:
        case ftMultiText:
        case ftList:
            return HtmlEscapeText(v.toString());
        default:
            return {};
        }
    }

    const TableRenderContext& m_ctx;
    QList<TemplateField> m_fields;
    QHash<QString, int> m_byId; // exact ids; the first of equal ids counts
    const JsonValue* m_records = nullptr;
    std::vector<CellColumn> m_texts;
    std::vector<std::vector<double>> m_numbers;
    CellColumn m_blank;
    std::vector<double> m_zeros;
    std::map<std::vector<int>, std::vector<int>> m_orders;
    std::map<std::pair<int, int>, double> m_statistics;
};

struct Column {
    int idx = -1; // field position in "flds"
    bool group = false;
    int footerStyle = 0;
    QString formatFoot;
    QString preFoot;
};

// Appends the markup of one table to html, in UTF-8.
void TableHtml(int idTable, JsonValue& table, TemplateCells& cells, QByteArray& html) {
    // 1. The field position of every column.
    std::vector<Column> cols;
    JsonValue& jcols = Json::arr(table, "columns");
    for (JsonValue& c : jcols) {
        if (!c.is_object()) c = JsonValue::object();
        Column col;
        col.idx = cells.fieldIndex(Json::str(c, "id"));
        c["idx"] = col.idx;
        const auto st = c.find("style");
        if (st != c.end() && st->is_object()) {
            col.group = Json::boolean(*st, "group");
            col.footerStyle = static_cast<int>(Json::integer(*st, "footerStyle"));
            col.formatFoot = Json::str(*st, "formatFoot");
            col.preFoot = Json::str(*st, "preFoot");
        }
        cols.push_back(col);
    }

    const QString num = N5(idTable);
    const QString id = QString::number(idTable);
    // 2-3. Header: every column but the group column (the last one marked wins).
    QString head = QStringLiteral("<table id=\"Tbd") + id + QStringLiteral("\" class=\"tb") + num +
                   QStringLiteral("\"><thead><tr  class=\"tbTit") + num + QStringLiteral("\">");
    int g = -1;
    for (int p = 0; p < int(cols.size()); ++p)
        if (cols[size_t(p)].group) g = p;
    int visible = 0;
    bool footer = false;
    std::vector<int> cellFields;      // the visible columns' fields
    std::vector<QByteArray> cellOpen; // their opening tags
    for (int p = 0; p < int(cols.size()); ++p) {
        if (p == g) continue;
        const Column& c = cols[size_t(p)];
        ++visible;
        if (c.footerStyle > 0) footer = true;
        head += QStringLiteral("<th>") + (c.idx >= 0 ? HtmlEscapeText(cells.field(c.idx).ti) : QString()) +
                QStringLiteral("</th>");
        cellFields.push_back(c.idx);
        // A cell's class carries its column's position in "columns".
        cellOpen.push_back((QStringLiteral("<td class=\"tbCol") + CC(p) + num + QStringLiteral("\">")).toUtf8());
    }
    head += QStringLiteral("</tr></thead>");
    html += head.toUtf8();

    // 4-5. One line per record; a grouped table is ordered by group value,
    // then by the following cells (letter case ignored).
    const int n = cells.recordCount();
    const Utf8Cells* groupTexts = g >= 0 ? &cells.texts(cols[size_t(g)].idx).utf8 : nullptr;
    std::vector<const Utf8Cells*> cellTexts;
    for (int f : cellFields)
        cellTexts.push_back(&cells.texts(f).utf8);
    std::vector<int> plain;
    const std::vector<int>* order = &plain;
    if (groupTexts) {
        std::vector<int> shown;
        for (int p = 0; p < int(cols.size()); ++p)
            if (p != g) shown.push_back(cols[size_t(p)].idx);
        order = &cells.groupedOrder(cols[size_t(g)].idx, shown);
    } else {
        plain.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            plain[size_t(i)] = i;
    }

    // 6-7. Rows, odd and even; a group row before each new group value.
    const QByteArray odd = (QStringLiteral("<tr class=\"tbRowOdd") + num + QStringLiteral("\">")).toUtf8();
    const QByteArray even = (QStringLiteral("<tr class=\"tbRowEven") + num + QStringLiteral("\">")).toUtf8();
    const QByteArray groupOpen = (QStringLiteral("<tr><td colspan=\"") + QString::number(visible) +
                                  QStringLiteral("\" class=\"tbCol") + CC(qMax(g, 0)) + num + QStringLiteral("\">"))
                                     .toUtf8();
    const QByteArrayView cellClose("</td>");
    const QByteArrayView rowClose("</tr>");
    const QByteArrayView groupClose("</td></tr>");
    // The rows' size has a known bound: the markup is sized once and written
    // in place rather than copied as it grows.
    qsizetype rowsSize = qsizetype(n) * (qMax(odd.size(), even.size()) + rowClose.size());
    for (size_t i = 0; i < cellTexts.size(); ++i) {
        rowsSize += qsizetype(n) * (cellOpen[i].size() + cellClose.size());
        rowsSize += cellTexts[i]->all.size();
    }
    if (groupTexts) // at most one group row per record
        rowsSize += qsizetype(n) * (groupOpen.size() + groupClose.size()) + groupTexts->all.size();
    const qsizetype before = html.size();
    if (html.capacity() < before + rowsSize + 4096) html.reserve(before + rowsSize + 4096);
    html.resize(before + rowsSize);
    char* w = html.data() + before;
    // (An empty view may have no data at all: nothing is copied from it.)
    auto put = [&w](QByteArrayView b) {
        if (b.isEmpty()) return;
        memcpy(w, b.data(), size_t(b.size()));
        w += b.size();
    };
    QByteArrayView previousGroup;
    bool isOdd = true;
    for (int r : *order) {
        if (groupTexts) {
            const QByteArrayView gv = groupTexts->at(size_t(r));
            if (gv != previousGroup) {
                put(groupOpen);
                put(gv);
                put(groupClose);
            }
            previousGroup = gv;
        }
        put(isOdd ? odd : even);
        isOdd = !isOdd;
        for (size_t i = 0; i < cellTexts.size(); ++i) {
            put(cellOpen[i]);
            put(cellTexts[i]->at(size_t(r)));
            put(cellClose);
        }
        put(rowClose);
    }
    html.truncate(w - html.constData());

    // 8. Footer statistics (0 without records).
    QString tail;
    if (footer) {
        tail += QStringLiteral("<tr>");
        for (int p = 0; p < int(cols.size()); ++p) {
            if (p == g) continue;
            const Column& c = cols[size_t(p)];
            if (c.footerStyle < 1) {
                tail += QStringLiteral("<td></td>");
                continue;
            }
            const double v = cells.statistic(c.idx, c.footerStyle);
            tail += QStringLiteral("<td class=\"tbFoot") + CC(p) + num + QStringLiteral("\">") +
                    HtmlEscapeText(c.preFoot) + (c.formatFoot.isEmpty() ? FloatText(v) : FormatFloat(c.formatFoot, v)) +
                    QStringLiteral("</td>");
        }
        tail += QStringLiteral("</tr>");
    }

    // 9. Caption row; "Table [n]." is numbered when the document is assembled.
    tail += QStringLiteral("<tr class=\"TitleList\"><td colspan=\"") + QString::number(visible) +
            QStringLiteral("\"><span style=\"font-weight:bold;\" id=\"listTb") + id +
            QStringLiteral("\">Table [n].</span><span id=\"titTb") + id + QStringLiteral("\">") +
            HtmlEscapeText(Json::str(table, "title")) + QStringLiteral("</span></td></tr></table>");
    html += tail.toUtf8();
}

} // namespace

QString GetTableHtml(int idTable, JsonValue& table, const JsonValue& templateDoc, const TableRenderContext& ctx) {
    const DataTemplate::SystemZoneScope zone;
    TemplateCells cells(templateDoc, ctx);
    QByteArray html;
    TableHtml(idTable, table, cells, html);
    return QString::fromUtf8(html);
}

namespace {

// The scan below reads either UTF-16 text or UTF-8 bytes: the markup it looks
// for is ASCII, and a UTF-8 byte of a non-ASCII character is never ASCII.
char16_t Unit(QChar c) {
    return c.unicode();
}
char16_t Unit(char c) {
    return char16_t(uchar(c));
}

qsizetype IndexOf(QStringView html, char what, qsizetype from) {
    return html.indexOf(QChar::fromLatin1(what), from);
}
qsizetype IndexOf(QByteArrayView html, char what, qsizetype from) {
    return html.indexOf(what, from);
}
qsizetype IndexOf(QStringView html, QLatin1String what, qsizetype from) {
    return html.indexOf(what, from);
}
qsizetype IndexOf(QByteArrayView html, QLatin1String what, qsizetype from) {
    return html.indexOf(QByteArrayView(what.data(), what.size()), from);
}

template <typename View> bool IsSpace(View html, qsizetype i) {
    const char16_t c = Unit(html[i]);
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Whether text has the lower-case ASCII word at pos, ignoring ASCII case (as tag names do).
template <typename View> bool StartsWithCi(View text, qsizetype pos, QLatin1String word) {
    if (pos < 0 || pos + word.size() > text.size()) return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        char16_t c = Unit(text[pos + i]);
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        if (c != word[i].unicode()) return false;
    }
    return true;
}

// Where "</" + name next starts at or after from, letter case ignored; -1 when nowhere.
qsizetype FindCloseTag(QStringView html, qsizetype from, QLatin1String name) {
    return html.indexOf(QString(QStringLiteral("</") + name), from, Qt::CaseInsensitive);
}
// The same in UTF-8, with the same letters taken as equal: ASCII ones ignoring
// case, and U+017F (long s), whose case folding is 's'.
qsizetype FindCloseTag(QByteArrayView html, qsizetype from, QLatin1String name) {
    for (qsizetype at = html.indexOf("</", from); at >= 0; at = html.indexOf("</", at + 1)) {
        qsizetype i = at + 2;
        bool match = true;
        for (qsizetype k = 0; k < name.size() && match; ++k) {
            if (i >= html.size()) return -1;
            char c = html[i];
            if (c >= 'A' && c <= 'Z') c = char(c + 32);
            if (c == name[k].toLatin1()) {
                ++i;
            } else if (name[k] == u's' && c == '\xC5' && i + 1 < html.size() && html[i + 1] == '\xBF') {
                i += 2;
            } else {
                match = false;
            }
        }
        if (match) return at;
    }
    return -1;
}

// Whether the '<' at lt may open a comment, an element whose content is not
// markup, or a table's start or end tag (the checks below), judged by the
// letters after it alone; most tags (rows and cells) are passed over here.
template <typename View> bool MayMatter(View html, qsizetype lt) {
    auto lower = [&](qsizetype i) -> char16_t {
        if (i >= html.size()) return 0;
        const char16_t c = Unit(html[i]);
        return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    };
    switch (lower(lt + 1)) {
    case u'!': // a comment
    case u's': // script, style
    case u'x': // xmp
        return true;
    case u't': // table, textarea, title
        return lower(lt + 2) == u'a' || lower(lt + 2) == u'e' || lower(lt + 2) == u'i';
    case u'/': // the end of a table
        return lower(lt + 2) == u't' && lower(lt + 3) == u'a';
    default:
        return false;
    }
}

// The end of the tag that opens at `lt` (just past its '>'), quotes respected; -1 when unterminated.
template <typename View> qsizetype TagEnd(View html, qsizetype lt) {
    char16_t quote = 0;
    for (qsizetype i = lt + 1; i < html.size(); ++i) {
        const char16_t c = Unit(html[i]);
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == u'"' || c == u'\'') {
            // Only a quote that opens an attribute value counts.
            qsizetype j = i - 1;
            while (j > lt && IsSpace(html, j))
                --j;
            if (Unit(html[j]) == u'=') quote = c;
        } else if (c == u'>') {
            return i + 1;
        }
    }
    return -1;
}

// The value of attribute `id` in a start tag; empty when there is none.
QString IdOfTag(QStringView tag) {
    static const QRegularExpression re(QStringLiteral("\\s[iI][dD]\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"));
    const auto m = re.match(tag);
    if (!m.hasMatch()) return {};
    for (int i = 1; i <= 3; ++i)
        if (m.capturedLength(i) > 0 || m.capturedStart(i) >= 0) return m.captured(i);
    return {};
}
QString IdOfTag(QByteArrayView tag) {
    return IdOfTag(QString::fromUtf8(tag));
}

// The range of every table element with an id, from its "<table" to just past
// its "</table>", nested tables counted. False when the markup is not plain
// enough to be sure (an unterminated tag or comment, an unclosed table).
template <typename View> bool ScanTables(View html, QHash<QString, QPair<qsizetype, qsizetype>>& ranges) {
    struct Open {
        QString id;
        qsizetype start;
    };
    std::vector<Open> stack;
    qsizetype pos = 0;
    while (true) {
        const qsizetype lt = IndexOf(html, '<', pos);
        if (lt < 0) break;
        if (!MayMatter(html, lt)) {
            pos = lt + 1;
            continue;
        }
        if (StartsWithCi(html, lt, QLatin1String("<!--"))) {
            const qsizetype e = IndexOf(html, QLatin1String("-->"), lt + 4);
            if (e < 0) return false;
            pos = e + 3;
            continue;
        }
        // Elements whose content is not markup.
        static const QLatin1String raw[] = {QLatin1String("script"), QLatin1String("style"),
                                            QLatin1String("textarea"), QLatin1String("title"),
                                            QLatin1String("xmp")};
        bool skipped = false;
        for (const QLatin1String& r : raw) {
            if (StartsWithCi(html, lt + 1, r) && lt + 1 + r.size() < html.size() &&
                (IsSpace(html, lt + 1 + r.size()) || Unit(html[lt + 1 + r.size()]) == u'>')) {
                const qsizetype close = FindCloseTag(html, lt + 1, r);
                if (close < 0) return false;
                pos = close + 2;
                skipped = true;
                break;
            }
        }
        if (skipped) continue;
        const bool closing = lt + 1 < html.size() && Unit(html[lt + 1]) == u'/';
        const qsizetype nameAt = lt + (closing ? 2 : 1);
        const bool isTable = StartsWithCi(html, nameAt, QLatin1String("table")) && nameAt + 5 < html.size() &&
                             (IsSpace(html, nameAt + 5) || Unit(html[nameAt + 5]) == u'>' ||
                              Unit(html[nameAt + 5]) == u'/');
        if (!isTable) {
            pos = lt + 1;
            continue;
        }
        const qsizetype end = TagEnd(html, lt);
        if (end < 0) return false;
        if (!closing) {
            stack.push_back({IdOfTag(html.sliced(lt, end - lt)), lt});
        } else if (!stack.empty()) {
            const Open o = stack.back();
            stack.pop_back();
            if (!o.id.isEmpty() && !ranges.contains(o.id)) ranges.insert(o.id, {o.start, end});
        }
        pos = end;
    }
    return stack.empty();
}

// The same through the HTML document model (any markup).
QString ReplaceTablesInTree(const QString& sectionHtml, const QList<QPair<int, QString>>& tables, bool* changed) {
    HtmlDoc doc = HtmlDoc::parseFragment(sectionHtml);
    bool any = false;
    for (const auto& t : tables) {
        HtmlNode* el = doc.firstElementById(QStringLiteral("Tbd") + QString::number(t.first));
        if (!el) continue;
        any = true;
        el->replaceWith(t.second);
    }
    if (changed) *changed = any;
    return any ? doc.toHtml() : sectionHtml;
}

} // namespace

namespace {
// Where one of the tables to replace is in the text.
template <typename Table> struct Found {
    qsizetype start, end; // from its "<table" to just past its "</table>"
    Table* table;
};

// The tables of `tables` (pairs of table number and anything) found in html by
// the scan, in the order they come. *sure is false (and nothing is found) when
// the scan cannot be sure of the markup or when tables overlap.
template <typename View, typename List>
auto FindTables(View html, List& tables, bool* sure) -> std::vector<Found<std::remove_reference_t<decltype(*tables.begin())>>> {
    std::vector<Found<std::remove_reference_t<decltype(*tables.begin())>>> found;
    QHash<QString, QPair<qsizetype, qsizetype>> ranges;
    *sure = ScanTables(html, ranges);
    if (!*sure) return found;
    for (auto& t : tables) {
        const auto it = ranges.constFind(QStringLiteral("Tbd") + QString::number(t.first));
        if (it != ranges.cend()) found.push_back({it->first, it->second, &t});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    for (size_t i = 1; i < found.size(); ++i)
        if (found[i].start < found[i - 1].end) {
            *sure = false;
            found.clear();
            break;
        }
    return found;
}
} // namespace

QString ReplaceTables(const QString& sectionHtml, const QList<QPair<int, QString>>& tables, bool* changed) {
    if (changed) *changed = false;
    bool sure = false;
    const auto found = FindTables(QStringView(sectionHtml), tables, &sure);
    if (!sure) return ReplaceTablesInTree(sectionHtml, tables, changed);
    if (found.empty()) return sectionHtml;
    if (changed) *changed = true;
    qsizetype size = sectionHtml.size();
    for (const auto& f : found)
        size += f.table->second.size() - (f.end - f.start);
    QString out;
    out.reserve(size);
    qsizetype pos = 0;
    for (const auto& f : found) {
        out += QStringView(sectionHtml).mid(pos, f.start - pos);
        out += f.table->second;
        pos = f.end;
    }
    out += QStringView(sectionHtml).mid(pos);
    return out;
}

UpdateResult ActualizaTablas(SqlDatabase& db, int idSecData, const JsonValue& templateDoc,
                             const TableRenderContext& ctx) {
    UpdateResult result;
    if (idSecData <= 0) return result;
    const DataTemplate::SystemZoneScope zone;
    struct Pending {
        int section;
        QList<QPair<int, JsonValue>> views;
    };
    std::vector<Pending> bySection;
    {
        SqlStatement q = db.prepare(QStringLiteral("SELECT IDTABLEDATA,IDSECTION,VIEWDATA FROM TABLEDATA WHERE "
                                                   "IDSECDATA = ") +
                                    QString::number(idSecData) + QStringLiteral(" ORDER BY IDSECTION,IDTABLEDATA"));
        while (q.next()) {
            const int idTable = int(q.integer(0));
            const int idSection = int(q.integer(1));
            JsonValue view;
            try {
                view = Json::parseObject(q.text(2));
            } catch (const JsonError&) {
                result.unreadableTables.append(idTable);
                continue;
            }
            if (bySection.empty() || bySection.back().section != idSection) bySection.push_back({idSection, {}});
            bySection.back().views.append(qMakePair(idTable, std::move(view)));
        }
    }
    // One section at a time: only its markup is held, however many records there are.
    TemplateCells cells(templateDoc, ctx);
    SqlTransaction tr(db);
    SqlStatement sel = db.prepare(QStringLiteral("SELECT HTML FROM SECTIONS WHERE IDSECTION = ?"));
    SqlStatement u = db.prepare(QStringLiteral("UPDATE SECTIONS SET HTML = ? WHERE IDSECTION = ?"));
    // A section with a table of many records is tens of megabytes: it is read as
    // stored (UTF-8, not copied), the tables are written into the new text in
    // place and the new text is stored without a copy. The buffer is kept from
    // section to section, as fresh memory of that size costs a page fault for
    // every page written.
    QByteArray updated;
    for (Pending& p : bySection) {
        sel.reset();
        sel.bind(1, p.section);
        const QByteArrayView stored = sel.next() ? sel.bytes(0) : QByteArrayView();
        // Text that is not plain UTF-8 (invalid bytes, a leading byte order
        // mark) is read as text, as it always has been: invalid bytes come back
        // as U+FFFD and the mark is dropped.
        const bool plain = stored.isValidUtf8() && !stored.startsWith("\xEF\xBB\xBF");
        bool sure = false;
        std::vector<Found<QPair<int, JsonValue>>> found;
        if (plain) found = FindTables(stored, p.views, &sure);
        if (sure) {
            if (found.empty()) continue;
            updated.resize(0);
            qsizetype pos = 0;
            for (const auto& f : found) {
                updated.append(stored.sliced(pos, f.start - pos));
                TableHtml(f.table->first, f.table->second, cells, updated);
                pos = f.end;
            }
            updated.append(stored.sliced(pos));
        } else {
            // Markup the scan cannot be sure of goes through the document model.
            const QString html = QString::fromUtf8(stored);
            QList<QPair<int, QString>> tables;
            QByteArray one;
            for (auto& v : p.views) {
                one.resize(0);
                TableHtml(v.first, v.second, cells, one);
                tables.append({v.first, QString::fromUtf8(one)});
            }
            bool changed = false;
            const QString replaced = ReplaceTables(html, tables, &changed);
            if (!changed) continue;
            updated = replaced.toUtf8();
        }
        sel.reset();
        result.tablesRendered += int(p.views.size());
        u.reset();
        u.bindUtf8Uncopied(1, updated);
        u.bind(2, p.section);
        u.run();
        ++result.sectionsWritten;
    }
    sel.reset();
    tr.commit();
    return result;
}

} // namespace DataTables
