#include "fakes/PlantUmlServer.h"

#include <QByteArray>
#include <QDeadlineTimer>

PlantUmlServer::PlantUmlServer(const QStringList& extraArgs) {
    // Keep the test traffic away from any proxy of the environment.
    QByteArray noProxy = qgetenv("no_proxy");
    if (!noProxy.split(',').contains("127.0.0.1"))
        qputenv("no_proxy", noProxy.isEmpty() ? QByteArray("127.0.0.1") : noProxy + ",127.0.0.1");
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral(MURELO_PLANTUML_SERVER),
                    QStringList{QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                                QStringLiteral("0")} +
                        extraArgs);
    if (!m_process.waitForStarted(10000)) {
        m_error = m_process.errorString();
        return;
    }
    // The server draws a first diagram (Java starts) before it gives its address.
    QDeadlineTimer deadline(60000);
    // Each wait takes the time left but at least 1 ms, because 0 would return at once; a failed
    // wait (process gone or time up) ends the loop.
    while (!m_process.canReadLine() && !deadline.hasExpired())
        if (!m_process.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) break;
    const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
    const qsizetype at = line.indexOf(QLatin1String("http://"));
    if (at < 0) {
        m_error = QStringLiteral("no address from the server: ") + line +
                  QString::fromUtf8(m_process.readAllStandardError());
        stop();
        return;
    }
    m_baseUrl = line.mid(at);
}

QString PlantUmlServer::errorOutput() {
    return QString::fromUtf8(m_process.readAllStandardError());
}

PlantUmlServer::~PlantUmlServer() {
    stop();
}

void PlantUmlServer::stop() {
    m_baseUrl.clear();
    // Clearing the address first makes isRunning() false even when the process has already ended.
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}
