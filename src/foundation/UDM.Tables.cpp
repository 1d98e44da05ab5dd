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
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    if (n % 2 == 1) return values[n / 2];
    return (values[n / 2 - 1] + values[n / 2]) / 2.0;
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

// The cell texts of one field, one after another in one string (read in the
// order of a sort, compact texts stay in the cache).
struct CellColumn {
    QString all;
    std::vector<qsizetype> starts{0}; // one more than there are records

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
            if (m_blank.size() != m_records->size()) m_blank.starts.assign(m_records->size() + 1, 0);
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
};

struct Column {
    int idx = -1; // field position in "flds"
    bool group = false;
    int footerStyle = 0;
    QString formatFoot;
    QString preFoot;
};

// The markup of one table into html (its memory is reused).
void TableHtml(int idTable, JsonValue& table, TemplateCells& cells, QString& html) {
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
    html.resize(0);
    // 2-3. Header: every column but the group column (the last one marked wins).
    html += QStringLiteral("<table id=\"Tbd") + id + QStringLiteral("\" class=\"tb") + num +
            QStringLiteral("\"><thead><tr  class=\"tbTit") + num + QStringLiteral("\">");
    int g = -1;
    for (int p = 0; p < int(cols.size()); ++p)
        if (cols[size_t(p)].group) g = p;
    int visible = 0;
    bool footer = false;
    std::vector<const CellColumn*> cellTexts; // the visible columns' texts
    std::vector<QString> cellOpen;                       // their opening tags
    for (int p = 0; p < int(cols.size()); ++p) {
        if (p == g) continue;
        const Column& c = cols[size_t(p)];
        ++visible;
        if (c.footerStyle > 0) footer = true;
        html += QStringLiteral("<th>") + (c.idx >= 0 ? HtmlEscapeText(cells.field(c.idx).ti) : QString()) +
                QStringLiteral("</th>");
        cellTexts.push_back(&cells.texts(c.idx));
        // A cell's class carries its column's position in "columns".
        cellOpen.push_back(QStringLiteral("<td class=\"tbCol") + CC(p) + num + QStringLiteral("\">"));
    }
    html += QStringLiteral("</tr></thead>");

    // 4-5. One line per record; a grouped table is ordered by group value,
    // then by the following cells (letter case ignored).
    const int n = cells.recordCount();
    const CellColumn* groupTexts = g >= 0 ? &cells.texts(cols[size_t(g)].idx) : nullptr;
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
    const QString odd = QStringLiteral("<tr class=\"tbRowOdd") + num + QStringLiteral("\">");
    const QString even = QStringLiteral("<tr class=\"tbRowEven") + num + QStringLiteral("\">");
    const QString groupOpen = QStringLiteral("<tr><td colspan=\"") + QString::number(visible) +
                              QStringLiteral("\" class=\"tbCol") + CC(qMax(g, 0)) + num + QStringLiteral("\">");
    const QString cellClose = QStringLiteral("</td>");
    const QString rowClose = QStringLiteral("</tr>");
    const QString groupClose = QStringLiteral("</td></tr>");
    // The rows' size is known: the markup grows once instead of being copied as it doubles.
    qsizetype rowsSize = qsizetype(n) * (even.size() + rowClose.size());
    for (size_t i = 0; i < cellTexts.size(); ++i) {
        rowsSize += qsizetype(n) * (cellOpen[i].size() + cellClose.size());
        rowsSize += cellTexts[i]->all.size();
    }
    if (groupTexts) rowsSize += groupTexts->all.size(); // at most one group row per record
    html.reserve(html.size() + rowsSize + 4096);
    QStringView previousGroup;
    bool isOdd = true;
    for (int r : *order) {
        if (groupTexts) {
            const QStringView gv = groupTexts->at(size_t(r));
            if (gv != previousGroup) {
                html += groupOpen;
                html += gv;
                html += groupClose;
            }
            previousGroup = gv;
        }
        html += isOdd ? odd : even;
        isOdd = !isOdd;
        for (size_t i = 0; i < cellTexts.size(); ++i) {
            html += cellOpen[i];
            html += cellTexts[i]->at(size_t(r));
            html += cellClose;
        }
        html += rowClose;
    }

    // 8. Footer statistics (0 without records).
    if (footer) {
        html += QStringLiteral("<tr>");
        for (int p = 0; p < int(cols.size()); ++p) {
            if (p == g) continue;
            const Column& c = cols[size_t(p)];
            if (c.footerStyle < 1) {
                html += QStringLiteral("<td></td>");
                continue;
            }
            const double v = Statistic(cells.numbers(c.idx), c.footerStyle);
            html += QStringLiteral("<td class=\"tbFoot") + CC(p) + num + QStringLiteral("\">") +
                    HtmlEscapeText(c.preFoot) + (c.formatFoot.isEmpty() ? FloatText(v) : FormatFloat(c.formatFoot, v)) +
                    QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
    }

    // 9. Caption row; "Table [n]." is numbered when the document is assembled.
    html += QStringLiteral("<tr class=\"TitleList\"><td colspan=\"") + QString::number(visible) +
            QStringLiteral("\"><span style=\"font-weight:bold;\" id=\"listTb") + id +
            QStringLiteral("\">Table [n].</span><span id=\"titTb") + id + QStringLiteral("\">") +
            HtmlEscapeText(Json::str(table, "title")) + QStringLiteral("</span></td></tr></table>");
}

} // namespace

QString GetTableHtml(int idTable, JsonValue& table, const JsonValue& templateDoc, const TableRenderContext& ctx) {
    const DataTemplate::SystemZoneScope zone;
    TemplateCells cells(templateDoc, ctx);
    QString html;
    TableHtml(idTable, table, cells, html);
    return html;
}

namespace {

bool IsSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Whether text has the lower-case ASCII word at pos, ignoring ASCII case (as tag names do).
bool StartsWithCi(QStringView text, qsizetype pos, QLatin1String word) {
    if (pos < 0 || pos + word.size() > text.size()) return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        char16_t c = text[pos + i].unicode();
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        if (c != word[i].unicode()) return false;
    }
    return true;
}

// The end of the tag that opens at `lt` (just past its '>'), quotes respected; -1 when unterminated.
qsizetype TagEnd(QStringView html, qsizetype lt) {
    QChar quote;
    for (qsizetype i = lt + 1; i < html.size(); ++i) {
        const QChar c = html[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            // Only a quote that opens an attribute value counts.
            qsizetype j = i - 1;
            while (j > lt && IsSpace(html[j]))
                --j;
            if (html[j] == u'=') quote = c;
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

// The range of every table element with an id, from its "<table" to just past
// its "</table>", nested tables counted. False when the markup is not plain
// enough to be sure (an unterminated tag or comment, an unclosed table).
bool ScanTables(QStringView html, QHash<QString, QPair<qsizetype, qsizetype>>& ranges) {
    struct Open {
        QString id;
        qsizetype start;
    };
    std::vector<Open> stack;
    qsizetype pos = 0;
    while (true) {
        const qsizetype lt = html.indexOf(u'<', pos);
        if (lt < 0) break;
        if (StartsWithCi(html, lt, QLatin1String("<!--"))) {
            const qsizetype e = html.indexOf(QLatin1String("-->"), lt + 4);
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
                (IsSpace(html[lt + 1 + r.size()]) || html[lt + 1 + r.size()] == u'>')) {
                const qsizetype close =
                    html.indexOf(QString(QStringLiteral("</") + r), lt + 1, Qt::CaseInsensitive);
                if (close < 0) return false;
                pos = close + 2;
                skipped = true;
                break;
            }
        }
        if (skipped) continue;
        const bool closing = lt + 1 < html.size() && html[lt + 1] == u'/';
        const qsizetype nameAt = lt + (closing ? 2 : 1);
        const bool isTable = StartsWithCi(html, nameAt, QLatin1String("table")) && nameAt + 5 < html.size() &&
                             (IsSpace(html[nameAt + 5]) || html[nameAt + 5] == u'>' || html[nameAt + 5] == u'/');
        if (!isTable) {
            pos = lt + 1;
            continue;
        }
        const qsizetype end = TagEnd(html, lt);
        if (end < 0) return false;
        if (!closing) {
            stack.push_back({IdOfTag(html.mid(lt, end - lt)), lt});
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
// ReplaceTables into out (its memory is reused).
void ReplaceTablesInto(const QString& sectionHtml, const QList<QPair<int, QString>>& tables, bool* changed,
                       QString& out) {
    if (changed) *changed = false;
    QHash<QString, QPair<qsizetype, qsizetype>> ranges;
    if (!ScanTables(sectionHtml, ranges)) {
        out = ReplaceTablesInTree(sectionHtml, tables, changed);
        return;
    }
    struct Splice {
        qsizetype start, end;
        const QString* html;
    };
    std::vector<Splice> splices;
    for (const auto& t : tables) {
        const auto it = ranges.constFind(QStringLiteral("Tbd") + QString::number(t.first));
        if (it != ranges.cend()) splices.push_back({it->first, it->second, &t.second});
    }
    if (splices.empty()) {
        out = sectionHtml;
        return;
    }
    std::sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) { return a.start < b.start; });
    for (size_t i = 1; i < splices.size(); ++i)
        if (splices[i].start < splices[i - 1].end) {
            out = ReplaceTablesInTree(sectionHtml, tables, changed);
            return;
        }
    if (changed) *changed = true;
    out.resize(0);
    qsizetype size = sectionHtml.size();
    for (const Splice& s : splices)
        size += s.html->size() - (s.end - s.start);
    out.reserve(size);
    qsizetype pos = 0;
    for (const Splice& s : splices) {
        out += QStringView(sectionHtml).mid(pos, s.start - pos);
        out += *s.html;
        pos = s.end;
    }
    out += QStringView(sectionHtml).mid(pos);
}
} // namespace

QString ReplaceTables(const QString& sectionHtml, const QList<QPair<int, QString>>& tables, bool* changed) {
    QString out;
    ReplaceTablesInto(sectionHtml, tables, changed, out);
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
    // One section at a time: only its tables' markup is held, however many records there are.
    TemplateCells cells(templateDoc, ctx);
    SqlTransaction tr(db);
    SqlStatement sel = db.prepare(QStringLiteral("SELECT HTML FROM SECTIONS WHERE IDSECTION = ?"));
    SqlStatement u = db.prepare(QStringLiteral("UPDATE SECTIONS SET HTML = ? WHERE IDSECTION = ?"));
    // The large texts of one section are made in buffers kept from section to section: a
    // table of many records is tens of megabytes, and fresh memory of that size costs a
    // page fault for every page written.
    std::vector<QString> rendered;
    QString html, updated;
    QByteArray utf8;
    for (Pending& p : bySection) {
        if (rendered.size() < size_t(p.views.size())) rendered.resize(size_t(p.views.size()));
        QList<QPair<int, QString>> tables;
        for (int i = 0; i < p.views.size(); ++i) {
            TableHtml(p.views[i].first, p.views[i].second, cells, rendered[size_t(i)]);
            tables.append({p.views[i].first, rendered[size_t(i)]});
        }
        sel.reset();
        sel.bind(1, p.section);
        html.resize(0);
        if (sel.next()) {
            const QByteArray stored = sel.blob(0);
            html.resize(stored.size());
            QStringDecoder decode(QStringDecoder::Utf8);
            QChar* end = decode.appendToBuffer(html.data(), stored);
            html.resize(end - html.constData());
        }
        sel.reset();
        bool changed = false;
        ReplaceTablesInto(html, tables, &changed, updated);
        tables.clear();
        if (!changed) continue;
        result.tablesRendered += int(p.views.size());
        utf8.resize(updated.size() * 3);
        QStringEncoder encode(QStringEncoder::Utf8);
        char* end = encode.appendToBuffer(utf8.data(), updated);
        utf8.resize(end - utf8.constData());
        u.reset();
        u.bindUtf8(1, utf8);
        u.bind(2, p.section);
        u.run();
        ++result.sectionsWritten;
    }
    tr.commit();
    return result;
}

} // namespace DataTables
