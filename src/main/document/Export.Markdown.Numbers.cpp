/*
 * Builds the caption labels that a section's Markdown writes in place of the document's label
 * elements. Labels scans the stored HTML for figure and table id tags and maps each label id to
 * its caption text, numbering from counters the caller passes in, so the numbers keep counting
 * across calls. IsLabelId tells the converter which element ids are such labels.
 */
#include "main/document/Export.Markdown.Numbers.h"

#include "main/document/Document.Generate.h"
#include "main/document/Section.Html.h"
#include "main/document/Section.Kinds.h"

namespace ItemNumbers {

using namespace SectionHtml;

// The document numbers the figures and tables of every section but the
// contents and the lists.
bool NumbersFigures(int sectionType) {
    return !SectionKinds::IsList(sectionType);
}

bool NumbersTables(int sectionType) { return NumbersFigures(sectionType); }

QHash<QString, QString> Labels(int sectionType, const QString& storedHtml, const QString& symFigure,
                               const QString& symTable, TCounters& counters) {
    // The id attributes the document's scan looks for, as `id="Img`.
    const QString id = QStringLiteral("id=\"");
    static const QStringList figureTags = {id + kImg, id + kUml, id + kDrw, id + kUse};
    static const QStringList tableTags = {id + kTbd, id + kTbn};
    QHash<QString, QString> labels;
    if (NumbersFigures(sectionType)) {
        // counters.figures is raised before use, so a counter starting at 0 gives the first figure
        // found the number 1.
        for (const TIdTag& t : ProjectDoc::FindIdTags(storedHtml, figureTags))
            labels.insert(FigureLabelId(t.aTag, t.aID),
                          CaptionLabel(symFigure, ++counters.figures));
    }
    if (NumbersTables(sectionType)) {
        for (const TIdTag& t : ProjectDoc::FindIdTags(storedHtml, tableTags)) {
            // Data tables and other tables get label ids of different forms but share one table
            // count.
            const QString label = t.aTag == kTbd ? DataTableLabelId(t.aID) : TableLabelId(t.aID);
            labels.insert(label, CaptionLabel(symTable, ++counters.tables));
        }
    }
    return labels;
}

bool IsLabelId(const QString& id) {
    for (const QString& kind : {kImg, kUml, kDrw, kUse})
        if (ElementNumber(id, QStringLiteral("Fg") + kind) > 0) return true;
    // An id is a label when ElementNumber gives a positive number for one of the figure prefixes
    // ("Fg" plus a kind) or for a table prefix.
    return ElementNumber(id, QStringLiteral("lTb")) > 0 || ElementNumber(id, QStringLiteral("listTb")) > 0;
}

} // namespace ItemNumbers
