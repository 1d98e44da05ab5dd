#pragma once
// Test support: a private set of folders for one test (XDG config, data and
// runtime folders), a data module started on them, and scripted boxes.
#include "platform/Dialogs.h"
#include "foundation/UDM.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class TestEnv {
public:
    TestEnv();
    ~TestEnv();
    QString root() const { return m_dir.path(); }
    QString configHome() const { return m_dir.path() + "/config"; }
    QString dataHome() const { return m_dir.path() + "/data"; }
    QString runtimeDir() const { return m_dir.path() + "/run"; }
    // The data folder used when PathData is not set.
    QString defaultDataFolder() const { return dataHome() + "/Murelo"; }

    // Creates the data module on these folders (DM points to it); false when it failed.
    bool startDataModule();
    TDM* dm() const { return m_dm.get(); }
    void stopDataModule();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TDM> m_dm;
    QByteArray m_oldConfig, m_oldData, m_oldRuntime;
};

// Boxes answered from a script: each expected box is matched by kind and a
// part of its text; an unexpected box fails the test (recorded in failures()).
class ScriptedDialogs {
public:
    struct Step {
        DialogKind kind;
        QString textContains;
        DialogAnswer answer;
    };
    ScriptedDialogs();
    ~ScriptedDialogs();
    void expect(DialogKind kind, const QString& textContains, DialogAnswer answer = {1, {}});
    const QList<DialogRequest>& shown() const { return m_shown; }
    const QStringList& failures() const { return m_failures; }
    bool allConsumed() const { return m_steps.isEmpty(); }

private:
    QList<Step> m_steps;
    QList<DialogRequest> m_shown;
    QStringList m_failures;
};
