#pragma once
// The HTML of the sections that are built from rows (requirements, use cases,
// Gantt plan, data templates, glossary) and how a built section is stored.
// Texts typed into the editors' plain fields are escaped; CR LF becomes "<br/>".
#include "foundation/UTypes.h"
#include "platform/Json.h"

#include <QString>

class SqlDatabase;

namespace DocBuild {

// What building a section takes besides its rows, copied when the work starts
// (the work may run off the user-interface thread).
struct Context {
    QString projectFolder;                  // the project's folder, ending with "/"
    JsonValue setPro = JsonValue::object(); // the application's project defaults (requirement codes)
    TLngDictionary texts;                   // the language texts (captions of the use-case tables)
};

// Requirements of kind 1 (functional) or 2 (non-functional); codes from the
// requirement formats of setPro, the application's project defaults.
QString ReqHtml(SqlDatabase& db, int kind, int idSection, const JsonValue& setPro);
QString GlossaryHtml(SqlDatabase& db, int idSection);
// Use cases with their actors, links and steps, captioned with texts, then the
// use-case diagrams as figures whose files lie in projectFolder (ending with "/").
QString UseCaseHtml(SqlDatabase& db, int idSection, const QString& projectFolder,
                    const TLngDictionary& texts);
QString GanttHtml(int widthPercent, int idSection, const QString& projectFolder);
// The width of a Gantt section's JSON ("width" above 0), else 100.
int GanttWidth(const QString& sectionData);

// One copy of the template per record of data ("flds" and "data" arrays), the
// field tags replaced by the record's values.
QString RenderDataTemplate(const QString& templateHtml, const JsonValue& data, const QString& projectFolder);
// The rendering of a data-template section from its stored DATA and TEMPLATE
// ("<p>&nbsp;</p>" when DATA is empty). Throws JsonError when DATA is not an object.
QString TemplateSectionHtml(SqlDatabase& db, int idSection, const QString& projectFolder);
// Stores the rendering of every data-template section of the project. A section
// whose DATA cannot be read keeps its text and is skipped; the return names each
// one skipped with the reason ("«name»: sentence"), so that one broken template
// never stops the others.
QStringList RebuildTemplateSections(SqlDatabase& db, int idProject, const QString& projectFolder);

// The text of a date, date-time or time field without a format.
QString TemplateDateText(double days);

// "UPDATE SECTIONS SET HTML = ... WHERE IDSECTION = id".
void StoreSectionHtml(SqlDatabase& db, int idSection, const QString& html);

// Builds the section of the given type with its kind's builder and stores it;
// false for a kind that is not built from rows, or an id below 1.
bool RebuildSection(SqlDatabase& db, int idSection, int type, const Context& context);

} // namespace DocBuild
