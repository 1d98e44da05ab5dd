#include "PlantUmlPipe.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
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
                  QStringLiteral("--setenv"),      QStringLiteral("HOME"),             QStringLiteral("/tmp")};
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
    a << QStringLiteral("--") << java << QStringLiteral("-Djava.awt.headless=true")
      << QStringLiteral("-DPLANTUML_SECURITY_PROFILE=SANDBOX") << QStringLiteral("-jar") << jar
      << QStringLiteral("-pipe") << QStringLiteral("-tsvg") << QStringLiteral("-charset") << QStringLiteral("UTF-8")
      << QStringLiteral("-pipenostderr") << QStringLiteral("-pipedelimitor") << QString::fromLatin1(m_delimiter);
    return a;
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

    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) {
        error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        error = QString::fromLocal8Bit(strerror(errno));
        ::close(in[0]);
        ::close(in[1]);
        return false;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls until exec; no other descriptor of the
        // server (its listening socket) goes along.
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::syscall(SYS_close_range, 3U, ~0U, 0U);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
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

void PlantUmlPipe::Stop() {
    CloseFd(m_in);
    CloseFd(m_out);
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    m_pid = -1;
    m_pending.clear();
}

PlantUmlPipe::Result PlantUmlPipe::Exchange(const QByteArray& diagram, bool& died, bool& answered) {
    died = false;
    answered = false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_options.timeoutMs);
    qsizetype written = 0;
    const QByteArray end = m_delimiter + '\n';
    QByteArray& buf = m_pending;
    for (;;) {
        const qsizetype at = buf.indexOf(end);
        if (at >= 0) {
            Result r;
            r.body = buf.left(at);
            buf.remove(0, at + end.size());
            answered = true;
            if (r.body.startsWith("ERROR\n") || !r.body.contains("<svg")) r.outcome = Outcome::Rejected;
            else r.outcome = Outcome::Svg;
            return r;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return {Outcome::TimedOut, QByteArrayLiteral("plantuml took too long")};
        pollfd fds[2] = {{m_out, POLLIN, 0}, {written < diagram.size() ? m_in : -1, POLLOUT, 0}};
        const int n = ::poll(fds, 2, static_cast<int>(qMin<qint64>(left, 1000)));
        if (n < 0 && errno != EINTR) {
            died = true;
            return {Outcome::Failed, QByteArray("poll: ") + strerror(errno)};
        }
        if (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) {
            const ssize_t w = ::write(m_in, diagram.constData() + written, size_t(diagram.size() - written));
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

PlantUmlPipe::Result PlantUmlPipe::Render(const QByteArray& diagram) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int attempt = 0;; ++attempt) {
        const bool wasRunning = m_pid > 0;
        if (!wasRunning) {
            QString error;
            if (!Start(error)) return {Outcome::Failed, error.toUtf8()};
        }
        bool died = false, answered = false;
        Result r = Exchange(diagram, died, answered);
        if (r.outcome == Outcome::TimedOut || died) Stop();
        // A process that had ended while it waited for work is started again once.
        if (died && wasRunning && attempt == 0) continue;
        return r;
    }
}
