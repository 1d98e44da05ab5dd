/*
 * Sends every message box through Ask, which picks the output. Standard-error mode set by
 * MURELO_DIALOGS wins; otherwise the installed handler is used, and with no handler the box also
 * goes to standard error. The Show* wrappers build a DialogRequest and reduce the answer's button
 * code to their own return value. FileFolders keeps one process-wide last-chosen folder. Guarded
 * turns a std::exception from a command into an error box.
 */
#include "platform/Dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <cstdio>
#include <exception>

namespace {
DialogHandler& handler() {
    // One handler for the whole process; it stays empty until SetHandler gives it a function.
    static DialogHandler h;
    return h;
}

// Read on every call, so the variable can be changed while the program runs.
bool stderrMode() { return qEnvironmentVariable("MURELO_DIALOGS") == QLatin1String("stderr"); }

DialogAnswer toStderr(const DialogRequest& req) {
    QString text = req.text;
    // Line breaks are written as the two characters backslash and n, so each box takes exactly one
    // line on standard error.
    text.replace(QLatin1String("\r\n"), QLatin1String("\\n")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    const QByteArray line =
        (TDialogs::KindName(req.kind) + '|' + req.caption + '|' + text + '\n').toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
    // The box is answered as if nobody pressed anything.
    return TDialogs::DefaultAnswer(req);
}
} // namespace

void TDialogs::SetHandler(DialogHandler h) { handler() = std::move(h); }

bool TDialogs::HasHandler() { return static_cast<bool>(handler()); }

QString TDialogs::KindName(DialogKind kind) {
    switch (kind) {
    case DialogKind::Info: return QStringLiteral("info");
    case DialogKind::Warning: return QStringLiteral("warning");
    case DialogKind::Error: return QStringLiteral("error");
    case DialogKind::Question: return QStringLiteral("question");
    case DialogKind::QuestionCancel: return QStringLiteral("questioncancel");
    case DialogKind::Input: return QStringLiteral("input");
    case DialogKind::SelectDirectory: return QStringLiteral("folder");
    case DialogKind::ShellOpen: return QStringLiteral("open");
    case DialogKind::Message: return QStringLiteral("message");
    }
    return {};
}

DialogAnswer TDialogs::DefaultAnswer(const DialogRequest& req) {
    switch (req.kind) {
    case DialogKind::Question:
    // 6 is Yes, so unattended questions are answered Yes.
    case DialogKind::QuestionCancel: return {6, {}};
    case DialogKind::Input: return {1, req.defaultText};
    // Button 2 is Cancel, so under standard-error mode SelectDirectory returns false and leaves
    // dir unchanged.
    case DialogKind::SelectDirectory: return {2, req.defaultText};
    default: return {1, {}};
    }
}

DialogAnswer TDialogs::Ask(const DialogRequest& req) {
    if (stderrMode()) return toStderr(req);
    if (handler()) return handler()(req);
    // With no handler installed the box is not lost: it is reported on standard error and answered
    // by default.
    return toStderr(req);
}

void TDialogs::ShowInfo(const QString& info, bool warn) {
    Ask({warn ? DialogKind::Warning : DialogKind::Info, kMsgCaption, info, {}});
}

void TDialogs::ShowError(const QString& info) { Ask({DialogKind::Error, kMsgCaption, info, {}}); }

bool TDialogs::ShowQuestion(const QString& title, const QString& question) {
    // Only Yes counts as true; No, Cancel or OK all give false.
    return Ask({DialogKind::Question, title, question, {}}).button == 6;
}

int TDialogs::ShowQuestionCancel(const QString& title, const QString& question) {
    const int b = Ask({DialogKind::QuestionCancel, title, question, {}}).button;
    // Any answer other than Yes or No, for example a handler returning OK (1), is treated as
    // Cancel (2).
    return (b == 6 || b == 7) ? b : 2;
}

QString TDialogs::ShowInput(const QString& title, const QString& question, const QString& def) {
    const DialogAnswer a = Ask({DialogKind::Input, title, question, def});
    // Any button but OK returns the caller's default, not whatever text the handler put in the
    // answer.
    return a.button == 1 ? a.text : def;
}

bool TDialogs::SelectDirectory(QString& dir) {
    QString start = dir;
    while (start.size() > 1 && (start.endsWith('/') || start.endsWith('\\'))) start.chop(1);
    const QString cwd = QDir::currentPath();
    const DialogAnswer a = Ask({DialogKind::SelectDirectory, kMsgCaption, {}, start});
    // The working folder is saved before the ask and restored after it, whatever the handler did
    // to it.
    QDir::setCurrent(cwd);
    if (a.button != 1 || a.text.isEmpty()) return false;
    dir = a.text;
    return true;
}

void TDialogs::ShellOpen(const QString& url, const QString& params) {
    // With a handler or under standard-error mode, the URL is only reported through Ask and never
    // opened.
    if (stderrMode() || handler()) {
        Ask({DialogKind::ShellOpen, {}, url, params});
        return;
    }
    // A relative path is resolved against the current folder and taken as a local file.
    QUrl u = QUrl::fromUserInput(url, QDir::currentPath(), QUrl::AssumeLocalFile);
    QDesktopServices::openUrl(u);
}

void TDialogs::ShowMessage(const QString& caption, const QString& text) {
    Ask({DialogKind::Message, caption, text, {}});
}

namespace FileFolders {
namespace {
QString& Last() {
    static QString folder;
    return folder;
}
} // namespace

QString Start(const QString& preferred) {
    if (!preferred.isEmpty()) {
        const QFileInfo fi(preferred);
        if (fi.exists()) return preferred;
        // An absolute path to a file that does not exist yet, inside an existing folder, is also
        // accepted as a start.
        if (fi.absoluteDir().exists() && !fi.fileName().isEmpty() && fi.isAbsolute()) return preferred;
    }
    if (!Last().isEmpty() && QFileInfo(Last()).isDir()) return Last();
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!docs.isEmpty() && QFileInfo(docs).isDir()) return docs;
    return QDir::homePath();
}

void Remember(const QString& chosen) {
    if (chosen.isEmpty()) return;
    const QFileInfo fi(chosen);
    // For a file the containing folder is stored; for a folder, the folder itself.
    Last() = fi.isDir() ? fi.absoluteFilePath() : fi.absolutePath();
}
} // namespace FileFolders

bool Guarded(const std::function<void()>& fn) {
    return Guarded(QString(), fn);
}

bool Guarded(const QString& context, const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        const QString what = QString::fromUtf8(e.what());
        TDialogs::ShowError(context.isEmpty() ? what : context + QStringLiteral("\n") + what);
    }
    return false;
}
