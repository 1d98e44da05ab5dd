#pragma once
// The data module: the database connection, the settings and the language
// dictionary. Created before the main window; lives until the end.
#include "foundation/UTypes.h"
#include "platform/Sqlite.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>

using TLngDictionary = QHash<QString, TLng>;

// The global language dictionary (null before the data module exists).
TLngDictionary* LngDictionary();
// Creates the dictionary when it does not exist yet.
TLngDictionary* EnsureLngDictionary();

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
    QString DatabasePath() const;

    QString FLastError;
    int FCurDB = 0;

    // Exposed for tests of the start-up steps.
    void InitPaths();
    void CreateOrUpgradeSchema();
    void EnsureColumn(const QString& table, const QString& column, const QString& type);
    void LoadSettings();

private:
    SqlDatabase m_db;
};

extern TDM* DM;
