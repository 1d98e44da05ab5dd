#pragma once
// The logic of the project settings dialog: the style groups, the preview
// style sheet of one style, new and deleted styles, the document options and
// the reads and writes of the project row (by project id).
#include "foundation/UTypes.h"
#include "platform/Json.h"

#include <QList>
#include <QPair>
#include <QString>

class SqlDatabase;

namespace ProSettings {

// --- paragraph styles -----------------------------------------------------
// Tree groups: state numbers -1 to -5 in this order.
enum TGroup { grBase, grTOC, grFR, grGlossary, grUser };
constexpr int kGroupCount = 5;
const char* GroupCaptionId(int group);
// The group of a style kind; -1 for a kind of no group.
int GroupOfKind(int kind);
// Child state numbers: the style's index, plus 1000 for user styles.
constexpr int kUserStateBase = 1000;
int StateOfStyle(int index, int kind);
int IndexOfState(int state);

// The numbers of sections that decide which optional groups are shown.
struct TSectionCounts {
    int toc = 0; // contents, list of figures, list of tables
    int fr = 0;  // requirements
    int glo = 0; // glossary
};
TSectionCounts CountSections(SqlDatabase& db, int idProject);
bool GroupShown(int group, const TSectionCounts& counts);

// The style sheet of the preview of one style (class "estilo").
QString PreviewCss(const JsonValue& style);
// A style name as typed, without its blanks.
QString StyleName(const QString& typed);
// Appends a user style of that name to the styles object; its index, or -1
// when the name is empty (nothing added).
int AddUserStyle(JsonValue& styles, const QString& name);
// False for the styles the program's own sections use (base, contents,
// requirements, glossary).
bool CanDeleteStyle(int kind);
// Copies the top border's style, colour and width to the other three sides.
void SameBorders(JsonValue& style);

// --- document options -------------------------------------------------------
struct TDocOptions {
    QString pageSize;
    int orientation = 0;
    int marginTop = 0, marginLeft = 0, marginRight = 0, marginBottom = 0;
    QString symWorker, symHour, symDay;
    bool showWorkers = false, showHours = false, showDays = false;
    double hourDay = 0;
    bool workingDays = false;
    QString csvTrue, csvFalse;
    bool autoNumbersSec = false, autoNumbersHead = false;
};
TDocOptions ReadOptions(const JsonValue& setCurPro);
struct TOptionsChange {
    bool changed = false;   // the settings object must be stored
    bool numbering = false; // the automatic numbering changed
};
// Writes the groups (CSV, numbering, page, Gantt) whose values differ.
TOptionsChange WriteOptions(const TDocOptions& edits, JsonValue& setCurPro);

// --- the project row ----------------------------------------------------------
struct TProjectRow {
    bool found = false;
    int state = 0;
    QString styles, settings;
};
TProjectRow ReadProject(SqlDatabase& db, int idProject);
// The styles object of a STYLES text: the stored one completed with the
// styles added since, or the default set when the text is empty.
JsonValue StylesOf(const QString& stored);
void SaveStyles(SqlDatabase& db, int idProject, const QString& stylesJson);
void SaveSettings(SqlDatabase& db, int idProject, const JsonValue& setCurPro);
// The HTML and CSS of the header (or footer) into their two columns.
void SaveBand(SqlDatabase& db, int idProject, bool header, const QString& html, const QString& css);

// Replacement tags of the project: (id, tag, value), ordered by tag.
struct TRepTag {
    int id = 0;
    QString tag, value;
};
QList<TRepTag> ReadRepTags(SqlDatabase& db, int idProject);
// Stores the values that differ from `before` (one transaction); true when any.
bool SaveRepTags(SqlDatabase& db, const QList<TRepTag>& before, const QList<TRepTag>& after);

} // namespace ProSettings
