#pragma once
// One plantuml process kept running in `-pipe` mode and fed diagram after
// diagram, so that only the first drawing pays for starting Java.
//
// The process runs confined by bubblewrap: no network, no other process,
// an empty /tmp, no environment besides PATH, LANG and HOME, and a file view
// holding only what Java, plantuml, Graphviz's dot and the fonts need (no
// home folders, no /etc besides Java's and the fonts' settings). Whatever a
// diagram text asks for, plantuml cannot read the user's files or reach a
// server.
//
// Each output of plantuml ends with a delimiter line made of random bytes
// chosen at each start, which a diagram text cannot know. A process that
// dies is started again on the next request; one that takes longer than the
// time-out is killed, and the next request starts a new one.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <mutex>
#include <sys/types.h>

class PlantUmlPipe {
public:
    struct Options {
        QString bwrap = QStringLiteral("bwrap"); // found on the PATH when not absolute
        QString java = QStringLiteral("/usr/bin/java");
        QString jar = QStringLiteral("/usr/share/plantuml/plantuml.jar");
        int timeoutMs = 60000;
    };
    enum class Outcome { Svg, Rejected, TimedOut, Failed };
    struct Result {
        Outcome outcome = Outcome::Failed;
        QByteArray body; // the SVG, plantuml's error lines, or why it failed
    };

    explicit PlantUmlPipe(Options options);
    ~PlantUmlPipe();
    PlantUmlPipe(const PlantUmlPipe&) = delete;
    PlantUmlPipe& operator=(const PlantUmlPipe&) = delete;

    // Draws one diagram (the text as PlantUmlText::OneDiagram gives it).
    // Callers on several threads are served one after the other.
    Result Render(const QByteArray& diagram);

    // The process id of the running bubblewrap, -1 when none runs.
    pid_t Pid();

private:
    bool Start(QString& error);
    void Stop();
    // Sends the diagram and reads up to the delimiter. `died` tells that the
    // process ended (or stopped reading) before a whole answer came.
    Result Exchange(const QByteArray& diagram, bool& died, bool& answered);
    QStringList Arguments() const;

    Options m_options;
    std::mutex m_mutex;
    pid_t m_pid = -1;
    int m_in = -1;  // plantuml's standard input
    int m_out = -1; // plantuml's standard output
    QByteArray m_delimiter;
    QByteArray m_pending; // output read past the last answer
};
