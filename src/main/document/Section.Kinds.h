#pragma once
// One row per kind of section: everything the program needs to know about a
// kind that is not its editor (the editors are mapped in
// main/special/Special.Editors.h). Code asks this table instead of testing
// type numbers. A new kind is one row here, one editor entry and its folder.
#include "assistant/AI.Structured.h"
#include "foundation/Section.Type.h"

#include <QString>
#include <optional>

class SqlDatabase;
namespace DocBuild {
struct Context;
}

namespace SectionKinds {

// Which settings dialog the settings command opens on a section of the kind.
enum class SettingsRoute { None, Project, Bibliography };

// The HTML of a section built from its own rows or data; context: the
// project's folder, the requirement formats and the language texts.
using RebuildFn = QString (*)(SqlDatabase& db, int idSection, const DocBuild::Context& context);

struct Kind {
    SectionType type;
    const char* caption;                          // language id of the kind's name
    bool oncePerProject;                          // at most one section of the kind per project
    const char* contentColumn;                    // the column the editor shows and saves
    bool recordsReplaceTags;                      // its text is scanned for replacement tags when saved
    bool isList;                                  // contents or a list, laid out when the document is built
    std::optional<TTipoEstructurada> structured;  // the items a model can generate for it
    SettingsRoute settings;
    RebuildFn rebuild;                            // null: its HTML is typed, not built
    bool editedInPlace;                           // its text is edited in the section editor
    int icon;                                     // index in the 16-pixel image list
};

// The row of a kind.
const Kind& Of(SectionType type);
// The row of a stored number; null for a number that names no kind.
const Kind* Find(int typeId);

// The language ids of the captions, indexed by type.
const QStringList& CaptionKeys();
// Shortcuts over the rows of stored numbers (a number that names no kind has
// no caption, is not once-per-project, records no tags and so on).
bool IsOnce(int typeId);
bool IsList(int typeId);
QString ContentColumn(int typeId);
bool RecordsReplaceTags(int typeId);
SettingsRoute Settings(int typeId);
// The icon index of the type (-1 for a number that names no kind).
int Icon(int typeId);
// Whether a model can fill sections of the type, and with what; kind is
// esReqFuncional when it cannot.
bool Structured(int typeId, TTipoEstructurada& kind);
// The numbers of the kinds a model can fill, as an SQL list: "2,3,4,10".
QString StructuredTypesSql();

} // namespace SectionKinds
