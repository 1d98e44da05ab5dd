#pragma once
// The local PlantUML server of tools/, started for one test on 127.0.0.1 at
// a free port and stopped when this object goes.
//
//     PlantUmlServer server;
//     QVERIFY2(server.isRunning(), qPrintable(server.error()));
//     dlg.Iniciar({}, text, title, server.baseUrl());
#include <QProcess>
#include <QString>

class PlantUmlServer {
public:
    PlantUmlServer();
    ~PlantUmlServer();
    PlantUmlServer(const PlantUmlServer&) = delete;
    PlantUmlServer& operator=(const PlantUmlServer&) = delete;

    bool isRunning() const { return !m_baseUrl.isEmpty(); }
    QString error() const { return m_error; }
    // "http://127.0.0.1:<port>/plantuml"
    QString baseUrl() const { return m_baseUrl; }
    void stop();

private:
    QProcess m_process;
    QString m_baseUrl;
    QString m_error;
};
