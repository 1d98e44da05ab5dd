#pragma once
// The local PlantUML server of tools/, started for one test on 127.0.0.1 at
// a free port and stopped when this object goes.
//
//     PlantUmlServer server;
//     QVERIFY2(server.isRunning(), qPrintable(server.error()));
//     dlg.Iniciar({}, text, title, server.baseUrl());
#include <QProcess>
#include <QString>
#include <QStringList>

class PlantUmlServer {
public:
    // extraArgs: more options for the server, e.g. {"--timeout", "3"}.
    explicit PlantUmlServer(const QStringList& extraArgs = {});
    ~PlantUmlServer();
    PlantUmlServer(const PlantUmlServer&) = delete;
    PlantUmlServer& operator=(const PlantUmlServer&) = delete;

    bool isRunning() const { return !m_baseUrl.isEmpty(); }
    QString error() const { return m_error; }
    // "http://127.0.0.1:<port>/plantuml"
    QString baseUrl() const { return m_baseUrl; }
    void stop();
    // The server's process id (0 when it is not running).
    qint64 pid() const { return m_process.processId(); }
    // What the server wrote on standard error so far.
    QString errorOutput();

private:
    QProcess m_process;
    QString m_baseUrl;
    QString m_error;
};
