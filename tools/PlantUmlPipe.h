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
// Each output of plantuml ends with a delimiter made of random bytes chosen
// at each start, which a diagram text cannot know: plantuml reads it from an
// argument file that exists only inside the confined view (the process list
// shows none of it), and an answer ends only where plantuml writes it, at
// the start of a line or right after "</svg>", followed by a line end. A
// text that holds the delimiter all the same is drawn by a new process with
// a new one.
//
// The process and every program it starts (Graphviz's dot) get an address
// space limit, and Java a heap that fits in it, so that one drawing cannot
// take the machine's memory; a drawing that needs more is answered with
// `Outcome::TooBig`. A process that dies is started again on the next
// request; one that takes longer than the time-out is killed, and the next
// request starts a new one.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>
#include <sys/types.h>

class PlantUmlPipe {
public:
    struct Options {
        QString bwrap = QStringLiteral("bwrap"); // found on the PATH when not absolute
        QString java = QStringLiteral("/usr/bin/java");
        QString jar = QStringLiteral("/usr/share/plantuml/plantuml.jar");
        int timeoutMs = 60000;
        int memoryMb = 2048; // address space of plantuml and of each program it starts
    };
    enum class Outcome { Svg, Rejected, TooBig, TimedOut, Failed };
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

    // Starts the process when none runs. Bubblewrap ends with the thread that
    // started it (not with the server), so a process is started on a thread
    // that lives as long as the server: this one, or one that draws.
    bool Launch(QString& error);

    // The process id of the running bubblewrap, -1 when none runs.
    pid_t Pid();

    // Cuts the first answer off the front of `output` (plantuml's output so
    // far) when its delimiter line has come; `from`: where the delimiter may
    // start at the earliest (the output before it was searched already).
    static std::optional<QByteArray> TakeAnswer(QByteArray& output, const QByteArray& delimiter, qsizetype from = 0);

private:
    bool Start(QString& error);
    // Ends the process; returns its wait status (-1 when none ran).
    int Stop();
    // Whether the process still runs (one that ended is reaped).
    bool Running();
    // Sends the diagram and reads up to the delimiter. `died` tells that the
    // process ended (or stopped reading) before a whole answer came.
    Result Exchange(const QByteArray& diagram, bool& died, bool& answered);
    QStringList Arguments() const;
    // plantuml's own arguments, as Java reads them from the argument file
    QByteArray ArgumentFile() const;

    Options m_options;
    std::mutex m_mutex;
    pid_t m_pid = -1;
    int m_in = -1;  // plantuml's standard input
    int m_out = -1; // plantuml's standard output
    QByteArray m_delimiter;
    QByteArray m_pending; // output read past the last answer
};
