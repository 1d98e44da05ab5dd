/*
 * Runs a test program a second time under a private Xvfb server with an openbox window manager,
 * and drives real input there through xdotool. RunInside starts Xvfb, reads its display number
 * from a pipe, waits until openbox answers, then starts the same program again with DISPLAY, the
 * xcb platform and the marker variable set; Inside detects that marker in the second run. Key,
 * Click and Type each run one xdotool command and report true only when it exits normally with
 * code 0 within 15 seconds.
 */
#include "support/XSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
const char* const kInside = "MURELO_XSESSION";

bool runXdotool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    // On a timeout the child is killed and then waited for, so the QProcess is not destroyed while
    // it still runs.
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Reads the display number Xvfb writes to the pipe once it accepts clients.
QString readDisplay(int fd, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    QByteArray got;
    // Non-blocking reads let the loop check its deadline instead of hanging in read; a read with
    // no data sleeps 20 ms and tries again. Given "3\n" the loop stops at the newline and returns
    // "3".
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    while (clock.elapsed() < timeoutMs) {
        char buf[32];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            got.append(buf, int(n));
            if (got.contains('\n')) break;
        } else if (n == 0) {
            break; // the server closed it without a number
        } else {
            QThread::msleep(20);
        }
    }
    return QString::fromLatin1(got).trimmed();
}
} // namespace

bool XSession::Inside() { return qEnvironmentVariableIsSet(kInside); }

int XSession::RunInside(int argc, char** argv) {
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return -1;
    // Xvfb picks a free display itself and says which on the pipe.
    QProcess xvfb;
    xvfb.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs in the child before Xvfb starts: -displayfd 3 names descriptor 3, so the write end is
    // moved there; when it is already 3, dup2 followed by close would close it.
    xvfb.setChildProcessModifier([w = pipeFd[1], r = pipeFd[0]] {
        close(r);
        if (w != 3) {
            dup2(w, 3);
            close(w);
        }
    });
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("3"), QStringLiteral("-screen"),
                                        QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp")});
    // With the parent's copy of the write end closed, read returns 0 once Xvfb exits or closes its
    // end.
    close(pipeFd[1]);
    if (!xvfb.waitForStarted(10000)) {
        close(pipeFd[0]);
        std::fprintf(stderr, "XSession: Xvfb did not start\n");
        return -1;
    }
    const QString number = readDisplay(pipeFd[0], 20000);
    close(pipeFd[0]);
    if (number.isEmpty()) {
        std::fprintf(stderr, "XSession: Xvfb gave no display\n");
        xvfb.kill();
        xvfb.waitForFinished();
        return -1;
    }
    // A number "3" gives the display ":3".
    const QString display = QLatin1Char(':') + number;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));

    QProcess wm;
    wm.setProcessEnvironment(env);
    wm.setStandardOutputFile(QProcess::nullDevice());
    wm.setStandardErrorFile(QProcess::nullDevice());
    wm.start(QStringLiteral("openbox"), {});
    if (!wm.waitForStarted(10000)) std::fprintf(stderr, "XSession: openbox did not start\n");
    // The window manager owns the screen before the first window maps (it
    // answers for the current desktop once it runs).
    QProcess probe;
    probe.setProcessEnvironment(env);
    // Up to 200 tries of get_desktop, 50 ms apart; the wait ends early if openbox stops running.
    for (int i = 0; i < 200 && wm.state() == QProcess::Running; ++i) {
        probe.start(QStringLiteral("xdotool"), {QStringLiteral("get_desktop")});
        probe.waitForFinished(5000);
        if (probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0) break;
        QThread::msleep(50);
    }

    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QLatin1String(kInside), QStringLiteral("1"));
    QProcess test;
    test.setProcessEnvironment(env);
    test.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList args;
    // The program named by argv[0] is started with the same arguments.
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    test.start(QString::fromLocal8Bit(argv[0]), args);
    test.waitForFinished(-1);
    // A crash of the second run counts as exit code 1. Openbox is stopped before the X server it
    // is connected to.
    const int code = test.exitStatus() == QProcess::NormalExit ? test.exitCode() : 1;
    wm.terminate();
    wm.waitForFinished(5000);
    xvfb.terminate();
    if (!xvfb.waitForFinished(5000)) xvfb.kill();
    return code;
}

bool XSession::Key(const QString& keys) {
    return runXdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

bool XSession::Click(const QPoint& global, const QString& held) {
    QStringList args{QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())};
    // With held "ctrl" the command is: mousemove x y keydown ctrl click 1 keyup ctrl.
    if (!held.isEmpty()) args << QStringLiteral("keydown") << held;
    args << QStringLiteral("click") << QStringLiteral("1");
    if (!held.isEmpty()) args << QStringLiteral("keyup") << held;
    return runXdotool(args);
}

bool XSession::Type(const QString& text) {
    // Characters are typed 30 ms apart.
    return runXdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}
