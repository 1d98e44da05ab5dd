#pragma once
// A model's HTML answer made to fit the section it is stored in: its headings
// are drawn below the section's own title, and the heading ids it brings are
// replaced by ids from the project's heading counter, so that no two elements
// of the project share an id and every contents link finds its own heading.
#include <QString>

class SqlDatabase;

namespace AICore {

// The level of a heading style ("h2".."h6"); 3 for anything else.
int HeadingLevel(const QString& aHeadStyle);

// A free answer made into section HTML: a model may put part of its answer in
// Markdown code fences with prose around them. A fenced block of markup (no
// language, or html/xml) is kept as markup, any other fenced block becomes a
// preformatted block of its escaped text, and prose outside the fences that
// is not markup becomes paragraphs (one per run of lines between blank lines).
// An answer without a fence comes back unchanged.
QString AnswerHtml(const QString& aAnswer);

// The answer (made by AnswerHtml) with every heading moved down as a block when its highest
// heading is not below the section title's level (cut at h6). Heading ids of
// aKeepIdsOf (the section's HTML before the change) stay when no other section
// uses them; every other heading id gets the project's next heading id, and
// links inside the answer to a changed id follow it. idSection is 0 for a
// section not stored yet. Throws SqlError.
QString FitAnswer(SqlDatabase& db, int idProject, int idSection, const QString& aHeadStyle, const QString& aHtml,
                  const QString& aKeepIdsOf = QString());

} // namespace AICore
