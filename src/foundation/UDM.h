#pragma once
// The data module: the database connection, the settings and the language
// dictionary. Created before the main window; lives until the end.
#include "foundation/UState.h"
#include "foundation/UTypes.h"
#include "platform/Json.h"
#include "platform/Sqlite.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>

// The global language dictionary (null before the data module exists).
TLngDictionary* LngDictionary();
// The texts of the global dictionary as they are now (none before the data
// module exists), to hand to work that runs off the user-interface thread.
TLngDictionary LngTexts();
// Creates the dictionary when it does not exist yet.
TLngDictionary* EnsureLngDictionary();

// A language file that cannot be read; what() says so in Spanish, with the file
// and the place of the fault.
class LanguageFileError : public JsonError {
public:
    using JsonError::JsonError;
};

class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject* parent = nullptr);
    ~TDM() override;

    // Start-up: dictionary, paths and folders, database, schema, settings and
    // language. False with FLastError set when the database cannot be used.
    bool DataModuleCreate();
    void DataModuleDestroy();

    bool IniciaDB();

    void LoadLanguage();
    QString Lng(const QString& aId) const;
    QString LngHint(const QString& aId) const;

    void SaveSettings(TPantalla tipo);
    void SaveCustomColor(const QString& aList);

    SqlDatabase& Db() { return m_db; }
    // The working state of the main window (current items, the current project's
    // folder and settings, change flags); handed to the window and its pages.
    TState& State() { return m_state; }
    QString DatabasePath() const;

    QString FLastError;
    int FCurDB = 0;

    // Exposed for tests of the start-up steps.
    void InitPaths();
    void CreateOrUpgradeSchema();
    // False with FLastError set when the open file is read-only, or damaged in
    // what start-up and the first window read.
    bool CheckWritableAndSound(const QString& path);
    void EnsureColumn(const QString& table, const QString& column, const QString& type);
    void LoadSettings();

    // --- project settings and paragraph styles, read from the project's row ---
    // The settings object of project idProject (defaults when it has none).
    static JsonValue GetJsonSettings(SqlDatabase& db, int idProject);
    // Adds the default "footer" and "header" bands that `json` lacks.
    static void AddHeadFootSettings(JsonValue& json);
    // The default object of one band (the header's page cell has "sep").
    static JsonValue DefaultHeadFoot(bool header);
    // Writes the current project's settings into its SETTINGS.
    void SaveProjectSettings();
    // The styles object of project idProject; the defaults when it has none,
    // which Asign also stores in the row's STYLES field.
    static JsonValue GetJsonStyles(SqlDatabase& db, int idProject, bool Asign);
    // The styles object of a STYLES text (completed), or the defaults for "".
    static JsonValue StylesFromText(const QString& stored);
    static void SeetingsStyle(JsonValue& aObject, const QString& aType, int fSize, TPrStyles fTipo,
                              bool fBold);
    static JsonValue DefaultStyles();
    static bool HasStyleType(const JsonValue& array, const QString& aType);
    // The first style of the array with that type; null when none.
    static const JsonValue* GetStyleObject(const QString& aType, const JsonValue& biblioStyle);
    // Types of the styles of project idProject that are not system styles, in order.
    static void GetCustomStyles(SqlDatabase& db, int idProject, QStringList& aStrings);
    // The style sheet of project idProject, whose settings are `settings`
    // (their page size, orientation and margins); setCode: the code editor's
    // settings (the colours of the code listings).
    static QString GetEstiloProject(SqlDatabase& db, int idProject, const JsonValue& settings,
                                    const JsonValue& setCode);

private:
    SqlDatabase m_db;
    TState m_state;
};

extern TDM* DM;
