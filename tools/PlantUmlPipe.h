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
// at each start: plantuml reads it from an argument file that exists only
// inside the confined view (the process list shows none of it), and an
// answer ends only where plantuml writes it, at the start of a line or right
// after "</svg>", followed by a line end. A text that holds the delimiter is
// drawn by a new process with a new one. Since a text can still print the
// delimiter it builds at drawing time, an answer is not taken from the
// delimiter alone: each diagram is followed by a second, tiny one that
// draws a random word chosen for that request only, after the text was read.
// Everything plantuml writes before that drawing belongs to the request,
// whatever the text printed; nothing is left over for the next.
//
// The process and every program it starts (Graphviz's dot) get an address
// space limit, and Java a heap that fits in it, so that one drawing cannot
// take the machine's memory; a drawing that needs more is answered with
// `Outcome::TooBig`, as is one stopped by StopForMemory. A process that dies
// is started again on the next request; one that takes longer than the
// time-out is killed, and the next request starts a new one.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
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
        int memoryMb = 1024; // address space of plantuml and of each program it starts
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
    // started it (not with the server), so every process is started by one
    // thread of its own that lives as long as the server, whichever thread
    // asks (a connection's thread ends with its connection).
    bool Launch(QString& error);

    // The process id of the running bubblewrap, -1 when none runs.
    pid_t Pid();
    // The same without waiting for a drawing under way (it may end meanwhile).
    pid_t LastPid() const { return m_pid.load(); }

    // While a drawing is under way: the process id of its bubblewrap (whose
    // descendants draw it), -1 otherwise. Any thread, without waiting.
    pid_t DrawingPid() const { return m_drawingPid.load(); }
    // Kills the process of the drawing under way (when it is still
    // `pid`); that drawing is answered with `Outcome::TooBig`. Any thread.
    void StopForMemory(pid_t pid);

    // The first answer in `output` (plantuml's output up to the delimiter
    // line that ends a request's answers): what comes before its delimiter,
    // at the start of a line or right after "</svg>"; all of it when none.
    static QByteArray FirstAnswer(const QByteArray& output, const QByteArray& delimiter);
    // Cuts a request's output off the front of `output` once the answer of
    // its closing diagram (the drawing of `word`) has come, and gives its
    // first answer. `from`: where the word may start at the earliest, kept up
    // to date for the next call on the same output (0 once an answer is cut).
    static std::optional<QByteArray> TakeAnswer(QByteArray& output, const QByteArray& delimiter,
                                                const QByteArray& word, qsizetype& from);
    // The diagram sent after each request: it draws `word`.
    static QByteArray ClosingDiagram(const QByteArray& word);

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
    std::atomic<pid_t> m_pid{-1};
    int m_in = -1;  // plantuml's standard input
    int m_out = -1; // plantuml's standard output
    QByteArray m_delimiter;
    QByteArray m_pending; // output read past the last answer
    std::mutex m_killMutex; // a kill for memory and the end of a drawing, one at a time
    std::atomic<pid_t> m_drawingPid{-1};
    std::atomic<bool> m_stoppedForMemory{false};
};
