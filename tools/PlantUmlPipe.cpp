#include "PlantUmlPipe.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <thread>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Read-only folders and files of the confined view, each bound where it is
// when it exists.
const char* const kViewTry[] = {
    "/usr/lib64",          "/usr/share/java",          "/usr/share/fonts",   "/usr/share/fontconfig",
    "/var/cache/fontconfig", "/etc/fonts",             "/etc/localtime",     "/usr/share/zoneinfo",
    "/usr/bin/dot",        "/usr/share/graphviz",
};

// Where plantuml's arguments are, inside the confined view.
const char* const kArgumentFile = "/tmp/plantuml.args";

// Exit status of Java when its heap ran out (-XX:+ExitOnOutOfMemoryError).
const int kJavaOutOfMemory = 3;

// What plantuml draws in place of a picture when dot ended without one.
const char* const kGraphvizCrashed = ">GraphViz has crashed<";

// The one thread that starts the plantuml processes: it lives as long as the
// server, so that bubblewrap (which ends with the thread that started it)
// does not end with the connection that asked for a drawing.
class Launcher {
public:
    static Launcher& Instance() {
        static Launcher* launcher = new Launcher; // never ends before the process
        return *launcher;
    }
    // Forks on the launcher's thread; the child runs `child`, which must not return.
    pid_t Fork(const std::function<void()>& child) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_free.wait(lock, [this] { return !m_child; });
        m_child = &child;
        m_done = false;
        m_asked.notify_one();
        m_finished.wait(lock, [this] { return m_done; });
        m_child = nullptr;
        m_free.notify_one();
        if (m_pid < 0) errno = m_errno; // the caller's, for its message
        return m_pid;
    }

private:
    Launcher() {
        std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            for (;;) {
                m_asked.wait(lock, [this] { return m_child && !m_done; });
                const pid_t pid = ::fork();
                if (pid == 0) {
                    (*m_child)();
                    ::_exit(127);
                }
                m_pid = pid;
                m_errno = errno;
                m_done = true;
                m_finished.notify_one();
            }
        }).detach();
    }
    std::mutex m_mutex;
    std::condition_variable m_asked, m_finished, m_free;
    const std::function<void()>* m_child = nullptr;
    bool m_done = false;
    pid_t m_pid = -1;
    int m_errno = 0;
};

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

} // namespace

PlantUmlPipe::PlantUmlPipe(Options options) : m_options(std::move(options)) {
    std::signal(SIGPIPE, SIG_IGN);
}

PlantUmlPipe::~PlantUmlPipe() {
    std::lock_guard<std::mutex> lock(m_mutex);
    Stop();
}

bool PlantUmlPipe::Launch(QString& error) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return Running() || Start(error);
}

pid_t PlantUmlPipe::Pid() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pid;
}

QStringList PlantUmlPipe::Arguments() const {
    const QString java = QFileInfo(m_options.java).canonicalFilePath();
    const QString jar = QFileInfo(m_options.jar).canonicalFilePath();
    QStringList a{QStringLiteral("--unshare-all"), QStringLiteral("--die-with-parent"), QStringLiteral("--new-session"),
                  QStringLiteral("--cap-drop"),    QStringLiteral("ALL"),              QStringLiteral("--clearenv"),
                  QStringLiteral("--setenv"),      QStringLiteral("PATH"),             QStringLiteral("/usr/bin"),
                  QStringLiteral("--setenv"),      QStringLiteral("LANG"),             QStringLiteral("C.UTF-8"),
                  QStringLiteral("--setenv"),      QStringLiteral("HOME"),             QStringLiteral("/tmp"),
                  // each thread's own malloc arena would reserve 64 MB of the address space
                  QStringLiteral("--setenv"),      QStringLiteral("MALLOC_ARENA_MAX"), QStringLiteral("2")};
    auto bind = [&a](const QString& path, bool optional) {
        a << (optional ? QStringLiteral("--ro-bind-try") : QStringLiteral("--ro-bind")) << path << path;
    };
    bind(QStringLiteral("/usr/lib"), false);
    a << QStringLiteral("--symlink") << QStringLiteral("usr/lib") << QStringLiteral("/lib");
    a << QStringLiteral("--symlink") << QStringLiteral("usr/lib64") << QStringLiteral("/lib64");
    for (const char* p : kViewTry) bind(QString::fromLatin1(p), true);
    // Java's own settings (its conf folder links there)
    for (const QString& e : QDir(QStringLiteral("/etc")).entryList({QStringLiteral("java-*")}, QDir::Dirs))
        bind(QStringLiteral("/etc/") + e, true);
    // Java and plantuml where they are, when outside /usr/lib
    const QString javaHome = QFileInfo(QFileInfo(java).path()).path();
    if (!javaHome.startsWith(QLatin1String("/usr/lib/"))) bind(javaHome, false);
    bind(QFileInfo(jar).path(), false);
    a << QStringLiteral("--proc") << QStringLiteral("/proc") << QStringLiteral("--dev") << QStringLiteral("/dev")
      << QStringLiteral("--tmpfs") << QStringLiteral("/tmp") << QStringLiteral("--chdir") << QStringLiteral("/tmp");
    // plantuml's arguments (the delimiter among them) come in on descriptor 3
    // and are written to a file of the confined /tmp only
    a << QStringLiteral("--perms") << QStringLiteral("0400") << QStringLiteral("--file") << QStringLiteral("3")
      << QString::fromLatin1(kArgumentFile);
    // A heap, code cache and class space that fit in the address space limit
    // (Java reserves its whole heap up front); the heap running out ends Java
    // with status 3 instead of leaving a process that no longer answers.
    const int heapMb = m_options.memoryMb / 2;
    a << QStringLiteral("--") << java << QStringLiteral("-Xmx%1m").arg(heapMb)
      << QStringLiteral("-XX:+UseSerialGC") << QStringLiteral("-XX:ReservedCodeCacheSize=64m")
      << QStringLiteral("-XX:CompressedClassSpaceSize=64m") << QStringLiteral("-XX:MaxMetaspaceSize=160m")
      << QStringLiteral("-XX:+ExitOnOutOfMemoryError") << QStringLiteral("-XX:-UsePerfData")
      << QStringLiteral("-Djava.awt.headless=true") << QStringLiteral("-DPLANTUML_SECURITY_PROFILE=SANDBOX")
      << QStringLiteral("@") + QString::fromLatin1(kArgumentFile);
    return a;
}

QByteArray PlantUmlPipe::ArgumentFile() const {
    const QStringList args{QStringLiteral("-jar"),           QFileInfo(m_options.jar).canonicalFilePath(),
                           QStringLiteral("-pipe"),          QStringLiteral("-tsvg"),
                           QStringLiteral("-charset"),       QStringLiteral("UTF-8"),
                           QStringLiteral("-pipenostderr"),  QStringLiteral("-pipedelimitor"),
                           QString::fromLatin1(m_delimiter)};
    QByteArray out;
    for (const QString& arg : args) {
        QByteArray quoted = arg.toUtf8();
        quoted.replace('\\', "\\\\").replace('"', "\\\"");
        out += '"' + quoted + "\"\n";
    }
    return out;
}

bool PlantUmlPipe::Start(QString& error) {
    const QString bwrap = QFileInfo(m_options.bwrap).isAbsolute()
                              ? m_options.bwrap
                              : QStandardPaths::findExecutable(m_options.bwrap);
    if (bwrap.isEmpty()) {
        error = QStringLiteral("bubblewrap (bwrap) is not installed: plantuml is not run unconfined");
        return false;
    }
    if (!QFileInfo(m_options.java).exists() || !QFileInfo(m_options.jar).exists()) {
        error = QStringLiteral("Java or plantuml is missing: ") + m_options.java + QStringLiteral(", ") + m_options.jar;
        return false;
    }
    quint32 random[4];
    QRandomGenerator::system()->fillRange(random);
    m_delimiter = "--murelo-" + QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex() + "--";
    m_pending.clear();

    const QStringList args = QStringList{bwrap} + Arguments();
    std::vector<QByteArray> store;
    for (const QString& s : args) store.push_back(s.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& s : store) argv.push_back(s.data());
    argv.push_back(nullptr);

    // plantuml's arguments, read by bubblewrap into the confined /tmp (they
    // fit in the pipe's buffer, so they are written before the process starts)
    int argsPipe[2];
    if (::pipe2(argsPipe, O_CLOEXEC) != 0) {
        error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    const QByteArray argumentFile = ArgumentFile();
    const bool argsWritten = ::write(argsPipe[1], argumentFile.constData(), size_t(argumentFile.size())) ==
                             ssize_t(argumentFile.size());
    ::close(argsPipe[1]);
    if (!argsWritten) {
        error = QString::fromLocal8Bit(strerror(errno));
        ::close(argsPipe[0]);
        return false;
    }
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) {
        error = QString::fromLocal8Bit(strerror(errno));
        ::close(argsPipe[0]);
        return false;
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        error = QString::fromLocal8Bit(strerror(errno));
        ::close(argsPipe[0]);
        ::close(in[0]);
        ::close(in[1]);
        return false;
    }
    rlim_t memory = rlim_t(m_options.memoryMb) * 1024 * 1024;
    // never above the server's own limit, which a child cannot raise
    rlimit own{};
    if (::getrlimit(RLIMIT_AS, &own) == 0 && own.rlim_max != RLIM_INFINITY) memory = qMin(memory, own.rlim_max);
    const pid_t pid = Launcher::Instance().Fork([&] {
        // Only async-signal-safe calls until exec; no other descriptor of the
        // server (its listening socket) goes along. The address space limit
        // holds for bubblewrap, plantuml and whatever plantuml starts.
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(argsPipe[0], 3);
        ::fcntl(3, F_SETFD, 0);
        ::syscall(SYS_close_range, 4U, ~0U, 0U);
        const rlimit limit{memory, memory};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    });
    ::close(argsPipe[0]);
    ::close(in[0]);
    ::close(out[1]);
    if (pid < 0) {
        error = QString::fromLocal8Bit(strerror(errno));
        ::close(in[1]);
        ::close(out[0]);
        return false;
    }
    m_pid = pid;
    m_in = in[1];
    m_out = out[0];
    ::fcntl(m_in, F_SETFL, ::fcntl(m_in, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_out, F_SETFL, ::fcntl(m_out, F_GETFL) | O_NONBLOCK);
    return true;
}

int PlantUmlPipe::Stop() {
    CloseFd(m_in);
    CloseFd(m_out);
    int status = -1;
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL); // nothing happens to one that has ended already
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    m_pid = -1;
    m_pending.clear();
    return status;
}

QByteArray PlantUmlPipe::FirstAnswer(const QByteArray& output, const QByteArray& delimiter) {
    // plantuml writes the delimiter and a line end either on a line of its
    // own (after its error lines, after Graphviz's own SVG) or right after
    // the "</svg>" that ends its SVG; anywhere else it is part of a drawing.
    static const QByteArray svgEnd = "</svg>";
    const QByteArray line = delimiter + '\n';
    for (qsizetype at = output.indexOf(line); at >= 0; at = output.indexOf(line, at + 1)) {
        const bool lineStart = at == 0 || output.at(at - 1) == '\n';
        if (lineStart || QByteArrayView(output).first(at).endsWith(svgEnd)) return output.left(at);
    }
    return output;
}

QByteArray PlantUmlPipe::ClosingDiagram(const QByteArray& word) {
    // the quickest drawing plantuml makes (no layout engine, no error path): a
    // few milliseconds
    return "@startsalt\n{" + word + "}\n@endsalt\n";
}

std::optional<QByteArray> PlantUmlPipe::TakeAnswer(QByteArray& output, const QByteArray& delimiter,
                                                   const QByteArray& word, qsizetype& from) {
    const QByteArray line = delimiter + '\n';
    // The closing diagram's answer: an SVG that holds the word, then the delimiter.
    const qsizetype at = output.indexOf(word, from);
    if (at < 0) {
        from = qMax<qsizetype>(0, output.size() - word.size() + 1);
        return std::nullopt;
    }
    from = at;
    const qsizetype end = output.indexOf("</svg>" + line, at);
    if (end < 0) return std::nullopt;
    // It starts after the delimiter line that ends the request's own output.
    const qsizetype requestEnd = output.lastIndexOf(line, at);
    QByteArray answer = FirstAnswer(output.left(qMax<qsizetype>(requestEnd, 0)), delimiter);
    output.remove(0, end + 6 + line.size());
    from = 0;
    return answer;
}

void PlantUmlPipe::StopForMemory(pid_t pid) {
    std::lock_guard<std::mutex> lock(m_killMutex);
    if (pid <= 0 || m_drawingPid.load() != pid) return;
    m_stoppedForMemory = true;
    ::kill(pid, SIGKILL); // not reaped before the drawing is over: still this process
}

PlantUmlPipe::Result PlantUmlPipe::Exchange(const QByteArray& diagram, bool& died, bool& answered) {
    died = false;
    answered = false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_options.timeoutMs);
    // A word the text cannot know (chosen after it was read) closes its answers.
    quint32 random[4];
    QRandomGenerator::system()->fillRange(random);
    const QByteArray word = "murelo-end-" + QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex();
    const QByteArray input = diagram + ClosingDiagram(word);
    qsizetype written = 0;
    qsizetype searched = 0; // the word is not in the output before this point
    QByteArray& buf = m_pending;
    buf.clear(); // belongs to no request: plantuml writes only what a request asked for
    for (;;) {
        if (std::optional<QByteArray> answer = TakeAnswer(buf, m_delimiter, word, searched)) {
            Result r;
            r.body = std::move(*answer);
            answered = true;
            if (r.body.startsWith("ERROR\n") || !r.body.contains("<svg")) r.outcome = Outcome::Rejected;
            else if (r.body.contains(kGraphvizCrashed) && !r.body.contains("<!--MD5")) r.outcome = Outcome::TooBig;
            else r.outcome = Outcome::Svg;
            return r;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return {Outcome::TimedOut, QByteArrayLiteral("plantuml took too long")};
        pollfd fds[2] = {{m_out, POLLIN, 0}, {written < input.size() ? m_in : -1, POLLOUT, 0}};
        const int n = ::poll(fds, 2, static_cast<int>(qMin<qint64>(left, 1000)));
        if (n < 0 && errno != EINTR) {
            died = true;
            return {Outcome::Failed, QByteArray("poll: ") + strerror(errno)};
        }
        if (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) {
            const ssize_t w = ::write(m_in, input.constData() + written, size_t(input.size() - written));
            if (w > 0) written += w;
            else if (w < 0 && errno != EAGAIN && errno != EINTR) {
                died = true;
                return {Outcome::Failed, QByteArrayLiteral("plantuml stopped reading")};
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char chunk[65536];
            const ssize_t r = ::read(m_out, chunk, sizeof chunk);
            if (r > 0) buf.append(chunk, r);
            else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
                died = true;
                return {Outcome::Failed, QByteArrayLiteral("plantuml ended")};
            }
        }
    }
}

bool PlantUmlPipe::Running() {
    if (m_pid <= 0) return false;
    if (::waitpid(m_pid, nullptr, WNOHANG) == 0) return true;
    m_pid = -1; // ended and reaped
    Stop();
    return false;
}

PlantUmlPipe::Result PlantUmlPipe::Render(const QByteArray& diagram) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A text that holds the delimiter of the running process goes to a new
    // process (with a new delimiter), so that it cannot end an answer early.
    if (m_pid > 0 && diagram.contains(m_delimiter)) Stop();
    for (int attempt = 0;; ++attempt) {
        const bool wasRunning = Running();
        if (!wasRunning) {
            QString error;
            if (!Start(error)) return {Outcome::Failed, error.toUtf8()};
        }
        bool died = false, answered = false;
        m_drawingPid = m_pid.load();
        Result r = Exchange(diagram, died, answered);
        {
            std::lock_guard<std::mutex> killLock(m_killMutex);
            m_drawingPid = -1;
        }
        if (m_stoppedForMemory.exchange(false)) {
            Stop();
            return {Outcome::TooBig, QByteArrayLiteral("the server's memory limit was reached")};
        }
        if (r.outcome == Outcome::TimedOut || died) {
            const int status = Stop();
            if (died && WIFEXITED(status) && WEXITSTATUS(status) == kJavaOutOfMemory)
                return {Outcome::TooBig, QByteArrayLiteral("Java ran out of memory")};
        }
        // A process that had ended while it waited for work is started again once.
        if (died && wasRunning && attempt == 0) continue;
        return r;
    }
}
