#pragma once
// Figure and table numbers of a project's printed sections, counted the way
// the project document counts them: in section order, the figures and tables
// of every section but the contents and the lists. The Markdown export writes the
// same numbers into its captions; a caption label that the document does not
// number is left out, so that no "[n]" placeholder is ever written.
#include <QHash>
#include <QString>

namespace ItemNumbers {

// Whether the figures (tables) of a section of this type are numbered.
bool NumbersFigures(int sectionType);
bool NumbersTables(int sectionType);

// The numbers given so far; one per document, advanced section by section.
struct TCounters {
    int figures = 0;
    int tables = 0;
};

// The label texts of one section's numbered figures and tables, by the id of
// the label element ("FgImg4" -> symFigure + number + " ", "lTb7" or
// "listTb7" -> symTable + number + " "), in the section's text order;
// counters are advanced past them.
QHash<QString, QString> Labels(int sectionType, const QString& storedHtml, const QString& symFigure,
                               const QString& symTable, TCounters& counters);

// Whether an element id names the label of a figure or table caption ("Fg" +
// kind + n, "lTb" + n, "listTb" + n), numbered or not.
bool IsLabelId(const QString& id);

} // namespace ItemNumbers
