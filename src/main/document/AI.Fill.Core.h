#pragma once
// The AI commands of the main window as functions over the database: their
// prompts, the structured generation of one section with its rebuilt HTML, the
// section that documents a code unit, and the fill of a whole project (index,
// then every empty section, then the structured sections without items).
//
// The request itself is passed in (TAsk): the window's runner retries and
// explains failures, tests pass one bound to a fake service. Values from a
// model go to SQL as bound parameters; HTML from a model is stored as it
// arrives (it is content, never run by the program).
#include "assistant/AI.Structured.h"
#include "foundation/UTypes.h"
#include "platform/Json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class SqlDatabase;

namespace AICore {

// Sends a prompt; true with the answer text, false after the runner has told
// the user why.
using TAsk = std::function<bool(const QString& aPrompt, bool aJson, QString& aAnswer)>;

struct TProject {
    int Id = 0;
    QString Name;
    QString Notes; // the description (COMENT), trimmed
};
std::optional<TProject> ReadProject(SqlDatabase& db, int idProject);

// What the structured generation and the fill need besides the database.
struct TContext {
    TProject Project;
    QString ProjectFolder;   // for the use-case figures
    JsonValue SetPro = JsonValue::object(); // the application's project defaults (code formats)
    TLngDictionary Texts;                   // the language texts (captions of the use-case tables)
    bool Optimiza = false;   // prompts carry the code related to the section
    int CurrentSectionId = 0; // the section open in the editor (its date is stamped when rebuilt)
};

// The code summary of a prompt about a section: the declarations related to
// its title (then to the user's instruction, when there is one) within 3,500
// characters when aOptimiza, else the project's architecture within 12,000
// (when it does not fit, the files related to the section come first).
QString CodeSummary(SqlDatabase& db, int idProject, const QString& aTitle, bool aOptimiza);
QString CodeSummary(SqlDatabase& db, int idProject, const QString& aTitle, const QString& aInstruction,
                    bool aOptimiza);

// ---- prompts ----
QString SectionEditPrompt(const QString& aProject, const QString& aSection, const QString& aNotes,
                          const QString& aSummary, const QString& aInstruction, const QString& aHtml);
QString UnitDocPrompt(const QString& aRelPath, const QString& aProject, const QString& aDeclarations);
// The project's code wrapped for the fill's prompts ("" for no code).
QString WrapCode(const QString& aCode);
QString IndexPrompt(const QString& aProject, const QString& aNotes, const QString& aWrappedCode);
// aSectionSummary is used instead of the wrapped code when aOptimiza.
QString SectionContentPrompt(const QString& aTitle, const QString& aProject, const QString& aNotes,
                             const QString& aWrappedCode, bool aOptimiza, const QString& aSectionSummary);

// The lines an answer adds to the code editor. Prose lines of more than 20
// words are cut at the blanks after every 20th word (a word is a run of
// non-blank characters, so identifiers such as Int64 stay whole); indented
// lines and fenced code blocks are kept exactly, leading blanks included.
QStringList AnswerLines(const QString& aText);

// ---- one section ----
QString SectionName(SqlDatabase& db, int idSection);
QString SectionHtml(SqlDatabase& db, int idSection);
int SectionType(SqlDatabase& db, int idSection);
// Stores a model's answer as a section's HTML, with its modification date when aStampDate.
void StoreSectionHtml(SqlDatabase& db, int idSection, const QString& aHtml, bool aStampDate);

// Items already in a structured section of the kind.
int CountSectionItems(SqlDatabase& db, int idSection, TTipoEstructurada aKind);

// Asks for the items of section s, stores them after the existing ones and
// rebuilds the section's HTML. False with aError empty when the request failed
// (the runner told the user), with aError set when the answer could not be
// read or stored (nothing of it is stored then).
bool GenerateStructured(SqlDatabase& db, const TAsk& aAsk, const TContext& aCtx, int idSection,
                        TTipoEstructurada aKind, const QString& aNotes, const QString& aTitle, QString& aError,
                        int& aCount);

// A new normal section at the end of the project, "Unidad " + the file's path
// (cut to 80 characters) with the answer as its HTML; returns its id.
int InsertUnitSection(SqlDatabase& db, int idProject, const QString& aRelPath, const QString& aHtml);

// ---- the whole project ----
// The titles of an index answer: an array, or the array under "secciones",
// "sections", "titulos", "titles", "items", or the first array member; items
// are strings or objects with a title. False when no title is found.
bool ParseTitleList(const QString& aAnswer, QStringList& aTitles);

struct TFillHooks {
    TAsk Ask;
    std::function<bool(const QString& aTitle, const QString& aQuestion)> Confirm;
    std::function<void(const QString&)> Warn;
    std::function<void(const QString&)> Error;
    std::function<void(const QString&)> Info;
    // The progress box: shown (the window disabled), a step (false: the user
    // asked to stop), closed (the window enabled again).
    std::function<void(const QString& aTitle, int aTotal)> ProgressBegin;
    std::function<bool(const QString& aDetail, int aDone)> Step;
    std::function<void()> ProgressEnd;
    // Whether the user has asked to stop (a cancel pending in the progress box).
    std::function<bool()> Cancelled;
    std::function<void(bool)> Busy; // the busy cursor on or off
    std::function<bool()> HasKey;   // the text provider has a key
    QString ProviderName;           // the text provider's name
};

struct TFillResult {
    bool Changed = false; // sections were created or written
    int Done = 0;         // sections written
    int Filled = 0;       // structured sections generated
    bool Cancelled = false;
    bool Resumed = false;
    QString FailedSection;
};

// Fills the project of aCtx. Every section written is stored at once, so an
// interrupted run keeps its work and the next run goes on with the sections
// still empty.
TFillResult FillProject(SqlDatabase& db, const TContext& aCtx, const TFillHooks& aHooks);

} // namespace AICore
