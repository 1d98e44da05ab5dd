#pragma once
// The format of section content shared by every writer and reader of section
// HTML: element ids, the markup of figures, tables, code
// listings, formulas and links, replacement tags "[#...#]", template field
// tags "[|...|]", and the names of the figure and chart files in the project folder.
#include "foundation/Section.Type.h"

#include <QString>
#include <QStringList>

namespace SectionHtml {

// What an emptied document becomes.
inline const QString kEmptyContent = QStringLiteral("<p>&nbsp;</p>");

// Element id prefixes (compared case-sensitively).
inline const QString kImg = QStringLiteral("Img");
inline const QString kUml = QStringLiteral("Uml");
inline const QString kDrw = QStringLiteral("Drw");
inline const QString kUse = QStringLiteral("Use");
inline const QString kTbn = QStringLiteral("Tbn");
inline const QString kTbd = QStringLiteral("Tbd");
inline const QString kPCO = QStringLiteral("PCO");
inline const QString kBIB = QStringLiteral("BIB");
inline const QString kTIT = QStringLiteral("TIT");
inline const QString kToc = QStringLiteral("toc");

// prefix + n, no padding (a negative n keeps its sign).
QString ElementId(const QString& prefix, qint64 n);
// The number of an id made by ElementId with exactly this prefix; 0 when id is
// not prefix followed by a positive decimal number without leading zeros.
qint64 ElementNumber(const QString& id, const QString& prefix);
// The attribute text a whole-id search looks for: id="Img12".
QString IdAttributeText(const QString& prefix, qint64 n);
// Caption spans of a figure (kind is Img, Uml, Drw or Use).
QString FigureLabelId(const QString& kind, qint64 n); // "Fg" + kind + n
QString FigureTitleId(const QString& kind, qint64 n); // "Ti" + kind + n
// Caption spans of plain tables (lTb, tTb) and data tables (listTb, titTb).
QString TableLabelId(qint64 n);
QString TableTitleId(qint64 n);
QString DataTableLabelId(qint64 n);
QString DataTableTitleId(qint64 n);
// The numbered label of a caption: the caption word as it is stored, its
// number and a blank ("Fig.", 1 gives "Fig.\u00A01 "). The number stands
// apart from the word: a no-break space joins them unless the stored word
// already ends with a blank; an empty word leaves the number alone.
QString CaptionLabel(const QString& word, qint64 number);
// Heading id from the project's heading counter: "toc" + 5 digits.
QString HeadingId(int numHead);

// A figure with a caption. The title is plain text (escaped); the path is
// written as it is, only "&" and '"' escaped.
QString FigureHtml(const QString& kind, qint64 n, const QString& path, const QString& title);
// A figure without a caption: a bare image, no id. align: 0 in line, 1 left, 2 right.
QString BareImageHtml(const QString& path, int align = 0);
// A plain table: R empty rows of C cells and the caption row.
QString PlainTableHtml(qint64 n, int rows, int cols, int widthPercent, const QString& title);
QString PlainTableCaptionRow(qint64 n, int cols, const QString& title);
// The table's CSS from the table dialog's CSS.
QString PlainTableCss(const QString& dialogCss, qint64 n);
// A code listing around the highlighted listing the code dialog returns.
QString CodeListingHtml(qint64 n, const QString& listingHtml);
inline const QString kFormulaHtml = QStringLiteral("<math></math>");
// Internal link targets.
QString LinkTarget(const QString& prefix, qint64 n); // "#" + prefix + n

// Replacement tags "[#name#]" and template field tags "[|id|]", "[|id|text|]".
QString ReplaceTag(const QString& name);
QString FieldTag(const QString& fieldId);
QString BoolFieldTag(const QString& fieldId, const QString& text = QString());
// The distinct names between "[#" and "#]" in order of appearance; names that
// differ only in letter case (accented letters included) count once.
QStringList ReplaceTagNames(const QString& html);

// The files figures point to. The project folder: pathPro + "P" + 4 digits + "/".
QString ProjectFolder(const QString& pathPro, int idProject);
QString ImageFileName(qint64 idFigure, const QString& ext); // ext with its dot
QString PlantUmlFileName(qint64 idCodePro);
QString DiagramFileName(qint64 idDraw);
QString UseCaseDiagramFileName(qint64 idUseCaseDraw);
QString GanttFileName(qint64 idSection);

// Text helpers of the section editor.
// A menu caption without its "&" accelerator marks.
QString CaptionText(const QString& caption);
// A user-style class from a style menu caption.
QString UserStyleClass(const QString& caption);
// CR LF and lone CR become LF.
QString NormalizeLineEnds(const QString& s);

} // namespace SectionHtml
