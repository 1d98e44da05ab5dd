/*
 * Two start-up checks for the web engine: PrepareEnvironment mutes the engine's start-up log and
 * sets the sandbox switch in the environment before the application exists, and CheckCanStart then
 * looks for the engine's helper program.
 */
#include "platform/WebEngineStart.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace WebEngineStart {

namespace {

// A plain substring test, so --no-sandbox counts wherever it sits among the flags.
bool FlagsDisableSandbox() {
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    return flags.contains("--no-sandbox");
}

} // namespace

bool PrepareEnvironment() {
    // The engine prints its whole configuration on the "qt.webenginecontext"
    // category at start; keep it out unless the user asked for logging rules.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));

    // Only root gets the switch; if either variable already turns the sandbox off, nothing is set
    // or printed and false is returned.
    if (::geteuid() != 0) return false;
    if (qEnvironmentVariableIntValue("QTWEBENGINE_DISABLE_SANDBOX") == 1 || FlagsDisableSandbox()) return false;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    std::fputs("Murelo: se ejecuta como root; el aislamiento (sandbox) del motor web queda desactivado.\n", stderr);
    return true;
}

QString CheckCanStart() {
    QString process = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    // Without an explicit path, the helper is looked for in Qt's library executables folder.
    if (process.isEmpty())
        process = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess");
    const QFileInfo info(process);
    // A helper that exists but cannot be executed is reported just as a missing one.
    if (!info.exists() || !info.isExecutable())
        return QStringLiteral("No se puede iniciar el motor web: falta el programa \"%1\" "
                              "(paquete de Debian libqt6webenginecore6-bin).")
            .arg(process);
    return QString();
}

} // namespace WebEngineStart
