/*
 * Builds the CSS of a plain table and moves its frame and stripe settings to and from a JSON view
 * object. CssTable writes rules under the placeholder names tb1 and tbRow, and StoredCss swaps
 * those for the table's id. ReadSettings and WriteSettings use the same four keys.
 */
#include "editors/tables/Editors.TableND.Core.h"

#include "foundation/Utils.h"

namespace PlainTable {

QString CssTable(const Settings& s) {
    QString line1 = QStringLiteral(".tb1{width: ") + QString::number(s.width) + QLatin1Char('%');
    // The border rule is added only for a frame width above 0, so width 80 with no frame gives
    // ".tb1{width: 80%;margin-left: auto;margin-right: auto;}".
    if (s.frameWidth > 0)
        line1 += QStringLiteral(";border-collapse: collapse;;border: solid ") + TUtils::ColorToHtml1(s.frameColor);
    line1 += QStringLiteral(";margin-left: auto;margin-right: auto;}");
    return line1 + QStringLiteral("\r\ntbRow tr:nth-child(odd) {background-color: ") + TUtils::ColorToHtml1(s.color1) +
           QStringLiteral(";}\r\ntbRow tr:nth-child(even) {background-color: ") + TUtils::ColorToHtml1(s.color2) +
           QStringLiteral(";}\r\ntbRow tr:last-child {background-color: white;}");
}

QString StoredCss(const QString& css, int idTable) {
    const QString id = TUtils::IdTable(idTable);
    QString out = css;
    // tb1 becomes the bare id and tbRow becomes "#" plus the id.
    out.replace(QStringLiteral("tb1"), id);
    out.replace(QStringLiteral("tbRow"), QLatin1Char('#') + id);
    return out;
}

void ReadSettings(const JsonValue& view, Settings& s) {
    // A non-object view or a missing key leaves that field of s as the caller set it.
    if (!view.is_object()) return;
    if (view.contains("fwidth")) s.frameWidth = int(Json::integer(view, "fwidth"));
    if (view.contains("fcolor")) s.frameColor = qint32(Json::integer(view, "fcolor"));
    if (view.contains("color1")) s.color1 = qint32(Json::integer(view, "color1"));
    if (view.contains("color2")) s.color2 = qint32(Json::integer(view, "color2"));
}

void WriteSettings(JsonValue& view, const Settings& s) {
    // All four keys are always written, so ReadSettings on this view restores every field.
    Json::set(view, "fwidth", s.frameWidth);
    Json::set(view, "fcolor", s.frameColor);
    Json::set(view, "color1", s.color1);
    Json::set(view, "color2", s.color2);
}

} // namespace PlainTable
