#include "foundation/UDM.Tables.h"

#include "foundation/UDM.Records.h"
#include "platform/Formats.h"
#include "platform/HtmlDoc.h"
#include "platform/Sqlite.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cmath>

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

struct FieldInfo {
    TemplateField def;
    std::string key;
};

// The text of one cell: the value of field f in rec, by type.
QString CellText(const FieldInfo& f, const JsonValue& rec, const TableRenderContext& ctx) {
    const QVariant v = ReadValue(f.def, rec);
    switch (f.def.ty) {
    case ftInteger:
        return QString::number(v.toLongLong());
    case ftDecimal:
        return f.def.fo.isEmpty() ? FloatText(v.toDouble()) : FormatFloat(f.def.fo, v.toDouble());
    case ftDate:
    case ftDateTime:
    case ftTime: {
        if (!f.def.fo.isEmpty()) return FormatDateTime(f.def.fo, v.toDouble());
        return TemplateRecordSet::DisplayText(f.def.ty, v);
    }
    case ftBoolean:
        return HtmlEscapeText(v.toBool() ? ctx.symTrue : ctx.symFalse);
    case ftImage: {
        const QString file = v.toString();
        if (file.isEmpty() || !QFileInfo(ctx.projectFolder + file).isFile()) return {};
        QString img = QStringLiteral("<img src=\"") + HtmlEscapeAttr(ctx.projectFolder + file) + QLatin1Char('"');
        if (!f.def.fo.isEmpty()) img += QStringLiteral(" style=\"") + HtmlEscapeAttr(f.def.fo) + QLatin1Char('"');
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

struct Column {
    int idx = -1; // field position in "flds"
    bool group = false;
    int footerStyle = 0;
    QString formatFoot;
    QString preFoot;
};

} // namespace

QString GetTableHtml(int idTable, JsonValue& table, const JsonValue& templateDoc, const TableRenderContext& ctx) {
    std::vector<FieldInfo> fields;
    for (const TemplateField& f : ReadFields(templateDoc))
        fields.push_back({f, f.id.toStdString()});
    QHash<QString, int> byId; // exact ids; the first of equal ids counts
    for (int i = 0; i < int(fields.size()); ++i)
        if (!byId.contains(fields[size_t(i)].def.id)) byId.insert(fields[size_t(i)].def.id, i);

    // 1. The field position of every column.
    std::vector<Column> cols;
    JsonValue& jcols = Json::arr(table, "columns");
    for (JsonValue& c : jcols) {
        if (!c.is_object()) c = JsonValue::object();
        Column col;
        col.idx = byId.value(Json::str(c, "id"), -1);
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
    QString html;
    // 2-3. Header: every column but the group column (the last one marked wins).
    html += QStringLiteral("<table id=\"Tbd") + id + QStringLiteral("\" class=\"tb") + num +
            QStringLiteral("\"><thead><tr  class=\"tbTit") + num + QStringLiteral("\">");
    int g = -1;
    for (int p = 0; p < int(cols.size()); ++p)
        if (cols[size_t(p)].group) g = p;
    int visible = 0;
    bool footer = false;
    for (int p = 0; p < int(cols.size()); ++p) {
        if (p == g) continue;
        const Column& c = cols[size_t(p)];
        ++visible;
        if (c.footerStyle > 0) footer = true;
        html += QStringLiteral("<th>") + (c.idx >= 0 ? HtmlEscapeText(fields[size_t(c.idx)].def.ti) : QString()) +
                QStringLiteral("</th>");
    }
    html += QStringLiteral("</tr></thead>");

    // 4. One line per record: the group value, then the cells in column order.
    static const JsonValue kEmptyArray = JsonValue::array();
    const JsonValue* records = &kEmptyArray;
    if (templateDoc.is_object()) {
        const auto it = templateDoc.find("data");
        if (it != templateDoc.end() && it->is_array()) records = &*it;
    }
    std::vector<QStringList> lines;
    lines.reserve(records->size());
    auto cell = [&](int idx, const JsonValue& rec) {
        return idx >= 0 ? CellText(fields[size_t(idx)], rec, ctx) : QString();
    };
    for (const JsonValue& rec : *records) {
        QStringList parts;
        parts.reserve(qsizetype(cols.size()));
        if (g >= 0) parts.append(cell(cols[size_t(g)].idx, rec));
        for (int p = 0; p < int(cols.size()); ++p)
            if (p != g) parts.append(cell(cols[size_t(p)].idx, rec));
        lines.push_back(std::move(parts));
    }
    // 5. Grouped tables are ordered by group value, then by the following cells.
    if (g >= 0) {
        std::stable_sort(lines.begin(), lines.end(), [](const QStringList& a, const QStringList& b) {
            const qsizetype n = qMin(a.size(), b.size());
            for (qsizetype i = 0; i < n; ++i) {
                const int c = a[i].compare(b[i], Qt::CaseInsensitive);
                if (c != 0) return c < 0;
            }
            return a.size() < b.size();
        });
    }

    // 6-7. Rows; a cell's class carries its column's position in "columns".
    std::vector<QString> cellOpen;
    for (int p = 0; p < int(cols.size()); ++p)
        if (p != g) cellOpen.push_back(QStringLiteral("<td class=\"tbCol") + CC(p) + num + QStringLiteral("\">"));
    const QString odd = QStringLiteral("<tr class=\"tbRowOdd") + num + QStringLiteral("\">");
    const QString even = QStringLiteral("<tr class=\"tbRowEven") + num + QStringLiteral("\">");
    const QString groupOpen = QStringLiteral("<tr><td colspan=\"") + QString::number(visible) +
                              QStringLiteral("\" class=\"tbCol") + CC(qMax(g, 0)) + num + QStringLiteral("\">");
    QString previousGroup;
    bool isOdd = true;
    for (const QStringList& parts : lines) {
        int first = 0;
        if (g >= 0) {
            first = 1;
            if (parts[0] != previousGroup)
                html += groupOpen + parts[0] + QStringLiteral("</td></tr>");
            previousGroup = parts[0];
        }
        html += isOdd ? odd : even;
        isOdd = !isOdd;
        for (qsizetype i = first; i < parts.size(); ++i)
            html += cellOpen[size_t(i - first)] + parts[i] + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }

    // 8. Footer statistics over the integer and decimal values of the column.
    if (footer) {
        html += QStringLiteral("<tr>");
        for (int p = 0; p < int(cols.size()); ++p) {
            if (p == g) continue;
            const Column& c = cols[size_t(p)];
            if (c.footerStyle < 1) {
                html += QStringLiteral("<td></td>");
                continue;
            }
            std::vector<double> values;
            values.reserve(records->size());
            const int ty = c.idx >= 0 ? fields[size_t(c.idx)].def.ty : -1;
            for (const JsonValue& rec : *records) {
                if (ty == ftInteger)
                    values.push_back(double(ReadValue(fields[size_t(c.idx)].def, rec).toLongLong()));
                else if (ty == ftDecimal)
                    values.push_back(ReadValue(fields[size_t(c.idx)].def, rec).toDouble());
                else
                    values.push_back(0);
            }
            const double v = Statistic(values, c.footerStyle);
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
    return html;
}

QString ReplaceTables(const QString& sectionHtml, const QList<QPair<int, QString>>& tables, bool* changed) {
    if (changed) *changed = false;
    HtmlDoc doc = HtmlDoc::parseFragment(sectionHtml);
    struct Splice {
        qsizetype start, end;
        QString html;
    };
    std::vector<Splice> splices;
    bool needTree = false; // an element without a source range: write the whole tree
    QList<QPair<HtmlNode*, QString>> found;
    for (const auto& t : tables) {
        HtmlNode* el = doc.firstElementById(QStringLiteral("Tbd") + QString::number(t.first));
        if (!el) continue;
        found.append({el, t.second});
        if (el->sourceStart() < 0 || el->sourceEnd() < el->sourceStart())
            needTree = true;
        else
            splices.push_back({el->sourceStart(), el->sourceEnd(), t.second});
    }
    if (found.isEmpty()) return sectionHtml;
    if (changed) *changed = true;
    std::sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) { return a.start < b.start; });
    for (size_t i = 1; i < splices.size() && !needTree; ++i)
        if (splices[i].start < splices[i - 1].end) needTree = true; // nested tables
    if (needTree) {
        for (const auto& f : found)
            f.first->replaceWith(f.second);
        return doc.toHtml();
    }
    const QByteArray src = sectionHtml.toUtf8();
    QByteArray out;
    out.reserve(src.size());
    qsizetype pos = 0;
    for (const Splice& s : splices) {
        out.append(src.constData() + pos, s.start - pos);
        out += s.html.toUtf8();
        pos = s.end;
    }
    out.append(src.constData() + pos, src.size() - pos);
    return QString::fromUtf8(out);
}

UpdateResult ActualizaTablas(SqlDatabase& db, int idSecData, const JsonValue& templateDoc,
                             const TableRenderContext& ctx) {
    UpdateResult result;
    if (idSecData <= 0) return result;
    struct Pending {
        int section;
        QList<QPair<int, QString>> tables;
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
            bySection.back().tables.append({idTable, GetTableHtml(idTable, view, templateDoc, ctx)});
        }
    }
    SqlTransaction tr(db);
    for (const Pending& p : bySection) {
        const QString html =
            db.scalar(QStringLiteral("SELECT HTML FROM SECTIONS WHERE IDSECTION = ") + QString::number(p.section))
                .toString();
        bool changed = false;
        const QString updated = ReplaceTables(html, p.tables, &changed);
        if (!changed) continue;
        result.tablesRendered += int(p.tables.size());
        SqlStatement u = db.prepare(QStringLiteral("UPDATE SECTIONS SET HTML = ? WHERE IDSECTION = ?"));
        u.bind(1, updated);
        u.bind(2, p.section);
        u.run();
        ++result.sectionsWritten;
    }
    tr.commit();
    return result;
}

} // namespace DataTables
