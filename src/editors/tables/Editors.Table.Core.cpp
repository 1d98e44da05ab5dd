/*
 * Turns a data table's settings document into the CSS rules stored with it, and saves the table
 * row. Each rule builder reads one object of the document, either the table-wide "data" or one
 * column's "style", through the Json accessors. It returns a single class rule named by a prefix,
 * an optional two-digit column position and the five-digit table number, and BuildTableCss joins
 * these in a fixed order. The remaining functions read data-template sections from SECTIONS and
 * write TABLEDATA inside one transaction.
 */
#include "editors/tables/Editors.Table.Core.h"

#include "foundation/Section.Type.h"
#include "foundation/UDM.Records.h"
#include "foundation/Utils.h"
#include "platform/Sqlite.h"

namespace DataTableSettings {

namespace {

// Equal to the color1, color2 and titBackColor values of NewTable. A color with this value writes
// no background, so default rows and the default header carry no background-color.
constexpr qint64 kWhite = 16777215;

QString Html(qint64 color) {
    return TUtils::ColorToHtml1(static_cast<TColor>(color));
}

QString I(const JsonValue& o, const char* key) {
    return QString::number(Json::integer(o, key));
}

QString TypeStyle(bool bold, bool italic, bool underline) {
    QString s;
    if (bold) s += QStringLiteral("font-weight: bold;");
    if (italic) s += QStringLiteral("font-style: italic;");
    if (underline) s += QStringLiteral("text-decoration: underline;");
    return s;
}

// The closing alignment of a rule; justify only where allowed, anything else left.
QString Align(qint64 align, bool justify) {
    // The codes follow the order of the alignment combos (0 left, 1 right, 2 center, 3 justify),
    // and the returned text also closes the rule's brace.
    switch (align) {
    case 1:
        return QStringLiteral("text-align: right;}");
    case 2:
        return QStringLiteral("text-align: center;}");
    case 3:
        if (justify) return QStringLiteral("text-align: justify;}");
        break;
    default:
        break;
    }
    return QStringLiteral("text-align: left;}");
}

QString Pos(int pos) {
    // -1 gives no position at all; 3 gives "03". Positions above 99 keep all their digits because
    // rightJustified does not truncate here.
    return pos < 0 ? QString() : QString::number(pos).rightJustified(2, QLatin1Char('0'));
}

const JsonValue& Member(const JsonValue& o, const char* key) {
    static const JsonValue kEmpty = JsonValue::object();
    // A missing member, or one that is not an object, yields a static empty object, so the
    // builders can read a broken document without touching a non-object.
    if (!o.is_object()) return kEmpty;
    const auto it = o.find(key);
    return it != o.end() && it->is_object() ? *it : kEmpty;
}

} // namespace

JsonValue NewTable() {
    // Width 100 and align 2 make TableRule give a full-width table, and the white colors give no
    // row or header background.
    return Json::parse(
        R"({"ver":1,"title":"","showtitle":true,"columns": [],"data": {"width":100,"align":2,"color1":16777215,"color2":16777215,"titFont":"Verdana","titSize":10,"titAlign":2,"titBold":true,"titItalic":false,"titUnderline":false,"titColor":0,"titBackColor":16777215,"titBorderColor":0,"titBorderWidth":0,"titBorderStyle":0,"gridWidth":0,"gridColor":0}})");
}

JsonValue NewColumnStyle() {
    return Json::parse(
        R"({"group":false,"width":20,"align":2,"font":"Verdana","size":10,"bold":false,"italic":false,"underline":false,"color":0,"colColor":false,"backColor":16777215,"footerStyle":0,"alignFoot":2,"fontFoot":"Verdana","sizeFoot":10,"boldFoot":true,"italicFoot":false,"underlineFoot":false,"colorFoot":0,"footColor":false,"backColorFoot":16777215,"formatFoot":"","preFoot":""})");
}

QString Num(int idTable) {
    // 12 gives "00012". The number is part of every class name, so the rules of different tables
    // carry different classes.
    return QString::number(idTable).rightJustified(5, QLatin1Char('0'));
}

QString TableRule(const JsonValue& data, const QString& num) {
    // For example, width 100 with gridWidth 1 gives ".tb00012{width: 100%;border-collapse:
    // collapse;}". Width 80 with align 2 and no grid gives ".tb00012{width:
    // 80%;margin-left:auto;margin-right:auto}". Alignment applies only below 100%.
    const QString grid =
        Json::integer(data, "gridWidth") > 0 ? QStringLiteral(";border-collapse: collapse;") : QString();
    const qint64 width = Json::integer(data, "width");
    QString rule = QStringLiteral(".tb") + num + QStringLiteral("{width: ");
    if (width == 100) return rule + QStringLiteral("100%") + grid + QLatin1Char('}');
    rule += QString::number(width) + QLatin1Char('%');
    switch (Json::integer(data, "align")) {
    case 1:
        rule += QStringLiteral(";float: right");
        break;
    case 2:
        rule += QStringLiteral(";margin-left:auto;margin-right:auto");
        break;
    default:
        break;
    }
    return rule + grid + QLatin1Char('}');
}

QString HeaderRule(const JsonValue& data, const QString& num) {
    QString rule = QStringLiteral(".tbTit") + num + QStringLiteral("{font-family: ") + Json::str(data, "titFont") +
                   QStringLiteral(";font-size: ") + I(data, "titSize") + QStringLiteral("pt;color: ") +
                   Html(Json::integer(data, "titColor")) + QLatin1Char(';');
    if (Json::integer(data, "titBackColor") != kWhite)
        rule += QStringLiteral("background-color: ") + Html(Json::integer(data, "titBackColor")) + QLatin1Char(';');
    rule += TypeStyle(Json::boolean(data, "titBold"), Json::boolean(data, "titItalic"),
                      Json::boolean(data, "titUnderline"));
    const qint64 w = Json::integer(data, "titBorderWidth");
    // The border, with a margin of the same width, is written only for a positive width. The
    // rounded style (1) is added only together with a border.
    if (w > 0) {
        rule += QStringLiteral("border: solid ") + Html(Json::integer(data, "titBorderColor")) + QLatin1Char(' ') +
                QString::number(w) + QStringLiteral("pt;margin:") + QString::number(w) + QStringLiteral("pt;");
        if (Json::integer(data, "titBorderStyle") == 1) rule += QStringLiteral("border-radius:50%;");
    }
    return rule + Align(Json::integer(data, "titAlign"), false);
}

QString RowRule(bool odd, const JsonValue& data, const QString& num) {
    const QString sel = (odd ? QStringLiteral(".tbRowOdd") : QStringLiteral(".tbRowEven")) + num;
    // Odd rows take color1 and even rows color2. A white color still writes an empty rule, so the
    // class is always defined.
    const qint64 c = Json::integer(data, odd ? "color1" : "color2");
    if (c == kWhite) return sel + QStringLiteral("{}");
    return sel + QStringLiteral("{background-color: ") + Html(c) + QLatin1Char('}');
}

QString ColumnRule(const JsonValue& style, const JsonValue& data, const QString& num, int pos) {
    QString rule = QStringLiteral(".tbCol") + Pos(pos) + num + QStringLiteral("{width: ") + I(style, "width") +
                   QStringLiteral("%;font-family: ") + Json::str(style, "font") + QStringLiteral(";font-size: ") +
                   I(style, "size") + QStringLiteral("pt;color: ") + Html(Json::integer(style, "color")) +
                   QLatin1Char(';');
    // The table's grid width draws the border of every column cell, which is why ColumnRule needs
    // the table's data as well as the column style.
    const qint64 grid = Json::integer(data, "gridWidth");
    if (grid > 0)
        rule += QStringLiteral("border: solid ") + Html(Json::integer(data, "gridColor")) + QLatin1Char(' ') +
                QString::number(grid) + QStringLiteral("pt;");
    // colColor switches the column's backColor on; without it, backColor is not written.
    if (Json::boolean(style, "colColor"))
        rule += QStringLiteral("background-color: ") + Html(Json::integer(style, "backColor")) + QLatin1Char(';');
    rule += TypeStyle(Json::boolean(style, "bold"), Json::boolean(style, "italic"), Json::boolean(style, "underline"));
    return rule + Align(Json::integer(style, "align"), true);
}

QString FooterRule(const JsonValue& style, const QString& num, int pos) {
    const QString sel = QStringLiteral(".tbFoot") + Pos(pos) + num;
    // Footer style 0 means no statistic: the footer cell is hidden and none of its other settings
    // are written.
    if (Json::integer(style, "footerStyle") == 0) return sel + QStringLiteral("{display: none;}");
    QString rule = sel + QStringLiteral("{font-family: ") + Json::str(style, "fontFoot") +
                   QStringLiteral(";font-size: ") + I(style, "sizeFoot") + QStringLiteral("pt;color: ") +
                   Html(Json::integer(style, "colorFoot")) + QLatin1Char(';');
    if (Json::boolean(style, "footColor"))
        rule += QStringLiteral("background-color: ") + Html(Json::integer(style, "backColorFoot")) + QLatin1Char(';');
    rule += TypeStyle(Json::boolean(style, "boldFoot"), Json::boolean(style, "italicFoot"),
                      Json::boolean(style, "underlineFoot"));
    return rule + Align(Json::integer(style, "alignFoot"), false);
}

QString BuildTableCss(const JsonValue& table, int idTable) {
    const QString num = Num(idTable);
    const JsonValue& data = Member(table, "data");
    QString css = TableRule(data, num) + QLatin1Char('\r') + HeaderRule(data, num) + QLatin1Char('\r') +
                  RowRule(true, data, num) + QLatin1Char('\r') + RowRule(false, data, num);
    // A missing or non-array "columns" gives only the four table-wide rules.
    if (table.is_object() && table.contains("columns") && table["columns"].is_array()) {
        int pos = 0;
        for (const JsonValue& c : table["columns"]) {
            const JsonValue& style = Member(c, "style");
            // pos counts every entry of "columns", including the group column, so each class
            // position matches the array index.
            css += QLatin1Char('\r') + ColumnRule(style, data, num, pos) + QLatin1Char('\r') +
                   FooterRule(style, num, pos);
            ++pos;
        }
    }
    return css;
}

int WidthSum(const JsonValue& table) {
    int sum = 0;
    // The group column is left out. For example, columns of width 30 and 70 plus a group column of
    // width 20 give 100.
    if (!table.is_object() || !table.contains("columns") || !table["columns"].is_array()) return 0;
    for (const JsonValue& c : table["columns"]) {
        const JsonValue& style = Member(c, "style");
        if (!Json::boolean(style, "group")) sum += int(Json::integer(style, "width"));
    }
    return sum;
}

bool AcceptsStatistic(const JsonValue& templateDoc, const QString& id) {
    // Only the first field with this id decides. An id that is not among the template's fields
    // gives false.
    for (const DataTemplate::TemplateField& f : DataTemplate::ReadFields(templateDoc))
        if (f.id == id) return f.ty == DataTemplate::ftInteger || f.ty == DataTemplate::ftDecimal;
    return false;
}

QList<QPair<int, QString>> TemplateSections(SqlDatabase& db, int idProject) {
    QList<QPair<int, QString>> out;
    // Rows arrive in POSIT order, and the table editor lists the templates in that order.
    SqlStatement q = db.prepare(QStringLiteral("SELECT IDSECTION,NAME FROM SECTIONS WHERE IDPROJECT = ") +
                                QString::number(idProject) + QStringLiteral(" AND IDTIPO = ") +
                                TypeSql(SectionType::DataTemplate) + QStringLiteral(" ORDER BY POSIT"));
    while (q.next())
        out.append({int(q.integer(0)), q.text(1)});
    return out;
}

JsonValue TemplateOf(SqlDatabase& db, int idSection) {
    const QString data =
        db.scalar(QStringLiteral("SELECT DATA FROM SECTIONS WHERE IDSECTION = ") + QString::number(idSection))
            .toString();
    // A parse error is not caught here; callers catch JsonError.
    return DataTemplate::ParseDocument(data);
}

int SaveTable(SqlDatabase& db, int idTable, int idProject, int idSection, int idSecData, const JsonValue& table) {
    // The commit is reached only after every statement has run, including the second TBSTYLE
    // update for a new row.
    SqlTransaction tr(db);
    // An idTable of 0 or below, or a number with no row, takes the insert branch.
    const bool exists =
        idTable > 0 &&
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM TABLEDATA WHERE IDTABLEDATA = ") + QString::number(idTable))
                .toInt() > 0;
    if (exists) {
        SqlStatement u =
            db.prepare(QStringLiteral("UPDATE TABLEDATA SET IDSECDATA = ?, VIEWDATA = ?, TBSTYLE = ? WHERE IDTABLEDATA = ?"));
        u.bind(1, idSecData);
        u.bind(2, Json::dump(table));
        u.bind(3, BuildTableCss(table, idTable));
        u.bind(4, idTable);
        u.run();
    } else {
        // A table whose row is gone keeps its number, so that its element still finds it.
        SqlStatement ins = db.prepare(QStringLiteral(
            "INSERT INTO TABLEDATA (IDTABLEDATA,IDPROJECT,IDSECTION,IDSECDATA,VIEWDATA) VALUES (?,?,?,?,?)"));
        // A positive number with no row is inserted under that same number. Otherwise NULL leaves
        // the choice of number to the database, and the number is read back through lastInsertId.
        if (idTable > 0)
            ins.bind(1, idTable);
        else
            ins.bindNull(1);
        ins.bind(2, idProject);
        ins.bind(3, idSection);
        ins.bind(4, idSecData);
        ins.bind(5, Json::dump(table));
        ins.run();
        idTable = int(db.lastInsertId());
        // TBSTYLE is written in a second step because its class names carry the table number,
        // which a new row only has after the insert.
        SqlStatement u = db.prepare(QStringLiteral("UPDATE TABLEDATA SET TBSTYLE = ? WHERE IDTABLEDATA = ?"));
        u.bind(1, BuildTableCss(table, idTable));
        u.bind(2, idTable);
        u.run();
    }
    tr.commit();
    return idTable;
}

} // namespace DataTableSettings
