/*
 * Turns the "header" or "footer" object of the project settings into the HTML of a one-row table
 * and the CSS that styles it, and copies a chosen image into the project folder. Each item has a
 * position key and a width key built from its entry in kItems. Html orders the cells by position.
 * Css and WidthSum take every item whose position is zero or more, and ItemRule styles one item.
 * An item's text format lives in a member object named after its key, read through sub so that a
 * missing one reads as empty.
 */
#include "editors/settings/Editors.HeadFoot.Core.h"

#include "foundation/Css.Rules.h"
#include "foundation/Utils.h"
#include "platform/HtmlDoc.h"
#include "platform/SafePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>

namespace HeadFoot {

namespace {
// The order must match TItem, since items are looked up by that enum; "autor" also names the
// author's format object, so stored settings depend on this spelling.
constexpr TItemDef kItems[kItemCount] = {
    {"page", "docPages", "Page"},
    {"title", "docTitle", "Title"},
    {"autor", "docAuthor", "Author"},
    {"image", "fdeImage", "Image"},
    {"text", "docText", "Text"},
};

// For itTitle these give "postitle" and "wdtitle"; a position of -1 marks an item that is not
// placed.
std::string posKey(int item) { return std::string("pos") + kItems[item].key; }
std::string wdKey(int item) { return std::string("wd") + kItems[item].key; }

// A member object of the band, read without creating it.
const JsonValue& sub(const JsonValue& band, const char* key) {
    // One shared empty object, returned by reference, stands in whenever band is not an object or
    // lacks the member or the member is not an object.
    static const JsonValue kEmpty = JsonValue::object();
    if (!band.is_object()) return kEmpty;
    const auto it = band.find(key);
    return it != band.end() && it->is_object() ? *it : kEmpty;
}

QString n(qint64 v) { return QString::number(v); }
} // namespace

const TItemDef& Item(int item) { return kItems[item]; }

int ItemOfKey(const QString& key) {
    for (int i = 0; i < kItemCount; ++i)
        if (key == QLatin1String(kItems[i].key)) return i;
    return -1;
}

// Styles outside 1 to 3 fall back to the bare marker. With symPages "Page" and symSepPages " / ",
// style 3 gives "Page [p] / [pt]"; the bracketed markers stay in the text as they are.
QString PageText(int style, const QString& symPages, const QString& symSepPages) {
    switch (style) {
    case 1:
        return symPages + QStringLiteral(" [p]");
    case 2:
        return QStringLiteral("[p]") + symSepPages + QStringLiteral("[pt]");
    case 3:
        return symPages + QStringLiteral(" [p]") + symSepPages + QStringLiteral("[pt]");
    default:
        return QStringLiteral("[p]");
    }
}

// Cells come out in position order: the outer loop walks positions 0 to 4 and the inner loop picks
// the items stored at each. An item at -1 or at 5 or more gets no cell, and two items sharing a
// position both appear, in enum order.
QString Html(const JsonValue& band, const TBandContext& ctx) {
    if (!Json::boolean(band, "visible")) return {};
    const QString prefix = ctx.isHeader ? QStringLiteral("head") : QStringLiteral("foot");
    const QString tag = ctx.isHeader ? QStringLiteral("header") : QStringLiteral("footer");
    QString html = QLatin1Char('<') + tag + QStringLiteral("><table style=\"width:100%;\"><tr>");
    for (int pos = 0; pos < kItemCount; ++pos) {
        for (int item = 0; item < kItemCount; ++item) {
            if (Json::integer(band, posKey(item)) != pos) continue;
            // The class, for example "headTitle", ties the cell to the rule ItemRule writes for
            // that item.
            html += QStringLiteral("<td class=\"") + prefix + QLatin1String(kItems[item].cssSuffix) +
                    QStringLiteral("\">");
            switch (item) {
            case itPage:
                // The page style is read from the "page" format object, not from the band itself.
                html += HtmlEscapeText(PageText(int(Json::integer(sub(band, "page"), "style")),
                                                ctx.symPages, ctx.symSepPages));
                break;
            case itTitle:
                html += QStringLiteral("[title]");
                break;
            case itAuthor:
                html += QStringLiteral("[author]");
                break;
            case itImage: {
                // A stored name that leaves the project folder shows no image.
                const QString name = Json::str(band, "image");
                // When SafePath gives an empty path the cell stays empty; otherwise the size comes
                // from wimage and himage in millimetres.
                const QString file = name.isEmpty() ? ctx.projectFolder : SafePath::InFolder(ctx.projectFolder, name);
                if (file.isEmpty()) break;
                html += QStringLiteral("<img src=\"") + HtmlEscapeAttr(file) +
                        QStringLiteral("\" style=\"width:") + n(Json::integer(band, "wimage")) +
                        QStringLiteral("mm;height:") + n(Json::integer(band, "himage")) +
                        QStringLiteral("mm;margin-left: auto;margin-right: auto;display: block;\">");
                break;
            }
            case itText:
                html += HtmlEscapeText(Json::str(sub(band, "text"), "text"));
                break;
            }
            html += QStringLiteral("</td>");
        }
    }
    html += QStringLiteral("</tr></table></") + tag + QLatin1Char('>');
    return html;
}

// With final the box becomes a running element for paged output; the preview gets the plain
// selector.
QString BoxRule(const JsonValue& band, bool isHeader, bool includeFirstPage, bool final) {
    QString css;
    if (final)
        css = isHeader ? QStringLiteral("header {position: running(heading);")
                       : QStringLiteral("footer {position: running(footer);");
    else
        css = isHeader ? QStringLiteral("header {") : QStringLiteral("footer {");
    if (Json::boolean(band, "visible")) {
        const qint64 width = Json::integer(band, "width");
        css += QStringLiteral("width:") + n(width) + QStringLiteral("%;height:") +
               n(Json::integer(band, "height")) + QStringLiteral("mm;");
        // A narrower box is centred: width 80 gives "left: 10%", that is (100 - 80) / 2.
        if (width < 100) css += QStringLiteral("left: ") + n((100 - width) / 2) + QStringLiteral("%;");
        const qint64 back = Json::integer(band, "bcolor");
        // Negative values and white (0xFFFFFF) leave the background unset.
        if (back >= 0 && back != 0xFFFFFF)
            css += QStringLiteral("background-color: ") + TUtils::ColorToHtml1(TColor(back)) +
                   QLatin1Char(';');
    }
    // The rule line sits under a header and over a footer, and it is written whether or not the
    // band is visible.
    const qint64 frame = Json::integer(band, "framewidth");
    if (frame > 0)
        css += (isHeader ? QStringLiteral("border-bottom: solid ") : QStringLiteral("border-top: solid ")) +
               TUtils::ColorToHtml1(TColor(Json::integer(band, "framecolor"))) + QLatin1Char(' ') + n(frame) +
               QStringLiteral("px;");
    if (!includeFirstPage) css += QStringLiteral("page: 2+;");
    css += QLatin1Char('}');
    return css;
}

// The image cell takes only its width; every other item also takes font, size, colour, decorations
// and alignment from its format object.
QString ItemRule(const JsonValue& band, bool isHeader, int item) {
    const QString prefix = isHeader ? QStringLiteral(".head") : QStringLiteral(".foot");
    const QString width = n(Json::integer(band, wdKey(item)));
    if (item == itImage) return prefix + QStringLiteral("Image{width:") + width + QStringLiteral("%;}");
    const JsonValue& f = sub(band, kItems[item].key);
    QString css = prefix + QLatin1String(kItems[item].cssSuffix) + QStringLiteral("{width:") + width +
                  QStringLiteral("%;font-family: ") + Json::str(f, "font") + QStringLiteral(";font-size: ") +
                  n(Json::integer(f, "size")) + QStringLiteral("pt;color: ") +
                  TUtils::ColorToHtml1(TColor(Json::integer(f, "color"))) + QLatin1Char(';');
    css += CssRules::FontDecorations(f);
    // Align 1 is right and 2 is centre, the order of the dialog's combo; any other value writes no
    // alignment.
    switch (Json::integer(f, "align")) {
    case 0:
        css += QStringLiteral("text-align: left;");
        break;
    case 1:
        css += QStringLiteral("text-align: right;");
        break;
    case 2:
        css += QStringLiteral("text-align: center;");
        break;
    default:
        break;
    }
    return css + QLatin1Char('}');
}

// Unlike Html, any item with position zero or more gets a rule, even at a position Html never
// reaches.
QString Css(const JsonValue& band, bool isHeader, bool includeFirstPage) {
    if (!Json::boolean(band, "visible")) return {};
    QString css = BoxRule(band, isHeader, includeFirstPage, true);
    for (int item = 0; item < kItemCount; ++item)
        if (Json::integer(band, posKey(item)) >= 0) css += ItemRule(band, isHeader, item);
    return css;
}

// Placed widths of 30, 40 and 30 give 100; the visible flag is not checked.
int WidthSum(const JsonValue& band) {
    int sum = 0;
    for (int item = 0; item < kItemCount; ++item)
        if (Json::integer(band, posKey(item)) >= 0) sum += int(Json::integer(band, wdKey(item)));
    return sum;
}

// Returns true without copying when the target already is the chosen file, compared by canonical
// path.
bool PlaceImage(const QString& chosenFile, const QString& projectFolder, QString& fileName, QString& error) {
    const QFileInfo src(chosenFile);
    fileName = src.fileName();
    const QString target = QDir(projectFolder).filePath(fileName);
    if (QFileInfo(target).exists() && QFileInfo(target).canonicalFilePath() == src.canonicalFilePath())
        return true;
    if (!src.isFile() || !src.isReadable()) {
        error = chosenFile;
        return false;
    }
    if (!QDir().mkpath(projectFolder)) {
        error = projectFolder;
        return false;
    }
    const QString temp = target + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a leftover temporary file from an earlier attempt is
    // removed first.
    QFile::remove(temp);
    if (!QFile::copy(chosenFile, temp)) {
        error = target;
        return false;
    }
    // Replaces an earlier file of that name in one step.
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(temp).toStdString(), QFile::encodeName(target).toStdString(), ec);
    // std::filesystem::rename overwrites an existing target where QFile::rename would refuse; when
    // it fails the temporary copy is removed and any earlier file stays as it was.
    if (ec) {
        QFile::remove(temp);
        error = target + QStringLiteral(": ") + QString::fromStdString(ec.message());
        return false;
    }
    return true;
}

} // namespace HeadFoot
