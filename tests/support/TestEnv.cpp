/*
 * Points the XDG config, data and runtime folders at a private temporary folder while a TestEnv
 * lives, restores the earlier values when it goes, and can create the global data module on those
 * folders. ScriptedDialogs installs a TDialogs handler that answers each box from a queue of
 * expected steps, logging every request and any mismatch for the test to check.
 */
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

TestEnv::TestEnv() {
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    m_oldData = qgetenv("XDG_DATA_HOME");
    m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    QDir().mkpath(configHome());
    QDir().mkpath(dataHome());
    QDir().mkpath(runtimeDir());
    // QStandardPaths expects the runtime folder to be readable, writable and searchable by its
    // owner alone.
    QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_CONFIG_HOME", configHome().toUtf8());
    qputenv("XDG_DATA_HOME", dataHome().toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtimeDir().toUtf8());
    // QStandardPaths then follows the XDG variables set above instead of its own test locations.
    QStandardPaths::setTestModeEnabled(false);
}

TestEnv::~TestEnv() {
    // The module goes before the variables are restored and before m_dir removes the folders it
    // uses.
    stopDataModule();
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
    qputenv("XDG_DATA_HOME", m_oldData);
    qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
}

bool TestEnv::startDataModule() {
    stopDataModule();
    // Each start begins from default options, not those left by an earlier module.
    Opciones = TOpciones();
    m_dm = std::make_unique<TDM>();
    DM = m_dm.get();
    return m_dm->DataModuleCreate();
}

void TestEnv::stopDataModule() {
    if (m_dm) {
        m_dm.reset();
        DM = nullptr;
    }
}

ScriptedDialogs::ScriptedDialogs() {
    TDialogs::SetHandler([this](const DialogRequest& req) -> DialogAnswer {
        m_shown.append(req);
        if (m_steps.isEmpty()) {
            m_failures << QStringLiteral("unexpected box %1: %2").arg(TDialogs::KindName(req.kind), req.text);
            return TDialogs::DefaultAnswer(req);
        }
        Step s = m_steps.takeFirst();
        // On a mismatch the step is still consumed and its answer returned, so later steps keep
        // their order.
        if (s.kind != req.kind || !req.text.contains(s.textContains))
            m_failures << QStringLiteral("expected %1 \"%2\", got %3 \"%4\"")
                              .arg(TDialogs::KindName(s.kind), s.textContains, TDialogs::KindName(req.kind), req.text);
        return s.answer;
    });
}

ScriptedDialogs::~ScriptedDialogs() { TDialogs::SetHandler({}); }

void ScriptedDialogs::expect(DialogKind kind, const QString& textContains, DialogAnswer answer) {
    m_steps.append({kind, textContains, answer});
}
