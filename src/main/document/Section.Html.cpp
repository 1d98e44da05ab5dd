/*
 * Builds and parses the strings that section HTML is made of: element ids, figure, table and
 * listing markup, tag texts and the names of figure files, each as a stateless string function.
 * Ids are a prefix followed by a number, and ElementNumber turns back only the canonical form that
 * ElementId writes. The figure and table builders join these ids with the user's escaped text, and
 * the file names zero-pad their ids to fixed widths.
 */
#include "main/document/Section.Html.h"

#include "foundation/Utils.h"
#include "platform/HtmlDoc.h"

namespace SectionHtml {

namespace {
// Zero-pads to at least width digits; a wider number keeps all its digits, so pad(123456, 5) gives
// "123456".
QString pad(qint64 n, int width) {
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}
} // namespace

QString ElementId(const QString& prefix, qint64 n) {
    return prefix + QString::number(n);
}

// For example, "Img12" with prefix "Img" gives 12, while "Img012", "Img" and "Img1a" give 0; the
// prefix match is case-sensitive.
qint64 ElementNumber(const QString& id, const QString& prefix) {
    if (!id.startsWith(prefix)) return 0;
    const QString digits = id.mid(prefix.size());
    if (digits.isEmpty() || digits.startsWith(QLatin1Char('0'))) return 0;
    // Only digits get through this loop, so toLongLong fails only for a number beyond qint64,
    // which also gives 0.
    for (QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
    bool ok = false;
    const qint64 n = digits.toLongLong(&ok);
    return ok ? n : 0;
}

QString IdAttributeText(const QString& prefix, qint64 n) {
    return QStringLiteral("id=\"") + ElementId(prefix, n) + QLatin1Char('"');
}

QString FigureLabelId(const QString& kind, qint64 n) {
    return QStringLiteral("Fg") + kind + QString::number(n);
}
QString FigureTitleId(const QString& kind, qint64 n) {
    return QStringLiteral("Ti") + kind + QString::number(n);
}
QString CaptionLabel(const QString& word, qint64 number) {
    // "Figure " with 3 gives "Figure 3 ", and an empty word with 3 gives "3 ".
    const bool joined = word.isEmpty() || word.back().isSpace();
    return word + (joined ? QString() : QString(QChar(0x00A0))) + QString::number(number) + QLatin1Char(' ');
}

QString TableLabelId(qint64 n) {
    return ElementId(QStringLiteral("lTb"), n);
}
QString TableTitleId(qint64 n) {
    return ElementId(QStringLiteral("tTb"), n);
}
QString DataTableLabelId(qint64 n) {
    return ElementId(QStringLiteral("listTb"), n);
}
QString DataTableTitleId(qint64 n) {
    return ElementId(QStringLiteral("titTb"), n);
}
// For example, 42 gives "toc00042".
QString HeadingId(int numHead) {
    return kToc + pad(numHead, 5);
}

QString FigureHtml(const QString& kind, qint64 n, const QString& path, const QString& title) {
    // Each placeholder of the figure template is filled in one pass, so a
    // title that itself reads like a placeholder stays as typed.
    const QString attrTitle = HtmlEscapeAttr(title);
    // The image id and the two caption span ids share kind and n: kind "Img" with n 3 gives Img3,
    // FgImg3 and TiImg3.
    return QStringLiteral("<div class=\"divImg\"><img alt=\"") + attrTitle +
           QStringLiteral("\" class=\"respImg\" id=\"") + ElementId(kind, n) + QStringLiteral("\" src=\"") +
           HtmlEscapeAttr(path) + QStringLiteral("\"/><div class=\"footImg\"><span id=\"") +
           FigureLabelId(kind, n) +
           QStringLiteral("\" style=\"font-weight:bold;\">Fig [n].</span><span id=\"") +
           FigureTitleId(kind, n) + QStringLiteral("\">") + HtmlEscapeText(title) +
           QStringLiteral("</span></div></div>");
}

QString BareImageHtml(const QString& path, int align) {
    QString html = QStringLiteral("<img class=\"respImg\" src=\"") + HtmlEscapeAttr(path) + QLatin1Char('"');
    // Any align other than 1 or 2 adds no align attribute.
    if (align == 1) html += QStringLiteral(" align=\"left\"");
    if (align == 2) html += QStringLiteral(" align=\"right\"");
    return html + QStringLiteral("/>");
}

QString PlainTableCaptionRow(qint64 n, int cols, const QString& title) {
    // colspan is cols, so the caption row spans the whole table.
    return QStringLiteral("<tr class=\"TitleList\"><td colspan=\"") + QString::number(cols) +
           QStringLiteral("\"><span style=\"font-weight:bold;\"id=\"") + TableLabelId(n) +
           QStringLiteral("\">Table [n].</span><span id=\"") + TableTitleId(n) + QStringLiteral("\">") +
           HtmlEscapeText(title) + QStringLiteral("</span></td></tr>");
}

QString PlainTableHtml(qint64 n, int rows, int cols, int widthPercent, const QString& title) {
    // The id serves as both id and class: n 4 gives "Tbn4" for each.
    const QString id = ElementId(kTbn, n);
    QString html = QStringLiteral("<table id=\"") + id + QStringLiteral("\" class=\"") + id +
                   QStringLiteral("\" style=\"width: ") + QString::number(widthPercent) +
                   QStringLiteral("%\">");
    QString row = QStringLiteral("<tr>");
    // The row is built once and repeated; rows of 0 give a table holding only its caption row.
    for (int c = 0; c < cols; ++c)
        row += QStringLiteral("<td>&nbsp;</td>");
    row += QStringLiteral("</tr>");
    for (int r = 0; r < rows; ++r)
        html += row;
    return html + PlainTableCaptionRow(n, cols, title) + QStringLiteral("</table>");
}

QString PlainTableCss(const QString& dialogCss, qint64 n) {
    const QString id = ElementId(kTbn, n);
    QString css = dialogCss;
    // With n 4, each "tb1" becomes "Tbn4" and each "tbRow" becomes "#Tbn4".
    css.replace(QStringLiteral("tb1"), id);
    css.replace(QStringLiteral("tbRow"), QLatin1Char('#') + id);
    return css;
}

QString CodeListingHtml(qint64 n, const QString& listingHtml) {
    // listingHtml goes in unescaped, as the markup the code dialog returns.
    return QStringLiteral("<pre class=\"Code\" id=\"") + ElementId(kPCO, n) + QStringLiteral("\">") +
           listingHtml + QStringLiteral("</pre>");
}

QString LinkTarget(const QString& prefix, qint64 n) {
    return QLatin1Char('#') + ElementId(prefix, n);
}

QString ReplaceTag(const QString& name) {
    return QStringLiteral("[#") + name + QStringLiteral("#]");
}
QString FieldTag(const QString& fieldId) {
    return QStringLiteral("[|") + fieldId + QStringLiteral("|]");
}
QString BoolFieldTag(const QString& fieldId, const QString& text) {
    return QStringLiteral("[|") + fieldId + QLatin1Char('|') + text + QStringLiteral("|]");
}

QStringList ReplaceTagNames(const QString& html) {
    return TUtils::ExtractText(html, QStringLiteral("[#"), QStringLiteral("#]"));
}

QString ProjectFolder(const QString& pathPro, int idProject) {
    // pathPro is joined as it is, so it must end with its own separator: "/p/" with 7 gives
    // "/p/P0007/".
    return pathPro + QLatin1Char('P') + pad(idProject, 4) + QLatin1Char('/');
}
// For example, 12 with ".png" gives "I00012.png".
QString ImageFileName(qint64 idFigure, const QString& ext) {
    return QLatin1Char('I') + pad(idFigure, 5) + ext;
}
QString PlantUmlFileName(qint64 id) {
    return QLatin1Char('U') + pad(id, 5) + QStringLiteral(".svg");
}
QString DiagramFileName(qint64 id) {
    return QLatin1Char('D') + pad(id, 5) + QStringLiteral(".png");
}
QString UseCaseDiagramFileName(qint64 id) {
    // Unlike the other file names the id is not padded: 12 gives "USC12.png".
    return QStringLiteral("USC") + QString::number(id) + QStringLiteral(".png");
}
QString GanttFileName(qint64 id) {
    return QStringLiteral("gantt_") + pad(id, 5) + QStringLiteral(".svg");
}

QString CaptionText(const QString& caption) {
    QString t = caption;
    // Every "&" is removed, a doubled "&&" included: "&Save" gives "Save".
    return t.remove(QLatin1Char('&'));
}

QString UserStyleClass(const QString& caption) {
    return TUtils::OnlyAlpha(CaptionText(caption));
}

QString NormalizeLineEnds(const QString& s) {
    QString out = s;
    // CR LF is replaced first; replacing lone CR first would turn each CR LF into two LF.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

} // namespace SectionHtml
