/*
 * Shows each DialogRequest as a modal Qt dialog over the active window and returns the user's
 * choice as a DialogAnswer holding a number and a text. The message kinds share one QMessageBox
 * path. Questions use the standard Yes/No or Yes/No/Cancel boxes. Input and folder choice return
 * text, and ShellOpen hands a path or address to the desktop. InstallQtDialogs registers this
 * handler with TDialogs.
 */
#include "platform/QtDialogs.h"
#include "platform/Dialogs.h"

#include "platform/Dialogs.Flow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

DialogAnswer QtDialogHandler(const DialogRequest& req) {
    QWidget* parent = QApplication::activeWindow();
    QString text = req.text;
    // Windows line ends are folded to line feeds first, so the text carries one kind of break
    // before it is flowed.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Boxes wrap by themselves: lines broken only for width become paragraphs.
    if (req.kind != DialogKind::Input && req.kind != DialogKind::SelectDirectory && req.kind != DialogKind::ShellOpen)
        text = FlowMessageText(text);
    switch (req.kind) {
    case DialogKind::Info:
    case DialogKind::Warning:
    case DialogKind::Error:
    case DialogKind::Message: {
        QMessageBox::Icon icon = req.kind == DialogKind::Error     ? QMessageBox::Critical
                                 : req.kind == DialogKind::Warning ? QMessageBox::Warning
                                 : req.kind == DialogKind::Info    ? QMessageBox::Question
                                                                   : QMessageBox::Information;
        QMessageBox box(icon, req.caption, text, QMessageBox::Ok, parent);
        if (req.kind == DialogKind::Message) box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
        return {1, {}};
    }
    case DialogKind::Question: {
        auto r = QMessageBox::question(parent, req.caption, text, QMessageBox::Yes | QMessageBox::No,
                                       QMessageBox::Yes);
        // Yes answers 6; anything else, closing the box included, answers 7.
        return {r == QMessageBox::Yes ? 6 : 7, {}};
    }
    case DialogKind::QuestionCancel: {
        auto r = QMessageBox::question(parent, req.caption, text,
                                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        // Yes answers 6, No answers 7, and Cancel or closing the box answers 2.
        return {r == QMessageBox::Yes ? 6 : r == QMessageBox::No ? 7 : 2, {}};
    }
    case DialogKind::Input: {
        bool ok = false;
        QString s = QInputDialog::getText(parent, req.caption, text, QLineEdit::Normal, req.defaultText, &ok);
        // A cancelled input answers 2 with the default text, so a caller that reads the text gets
        // back the value it offered.
        return {ok ? 1 : 2, ok ? s : req.defaultText};
    }
    case DialogKind::SelectDirectory: {
        QString d = QFileDialog::getExistingDirectory(parent, req.caption, FileFolders::Start(req.defaultText));
        // The result is passed on even when it is empty, which is what a cancelled dialog gives;
        // an empty result answers 2.
        FileFolders::Remember(d);
        return {d.isEmpty() ? 2 : 1, d};
    }
    case DialogKind::ShellOpen: {
        // Uses the raw request text, not the flowed one: a relative path resolves against the
        // working directory as a local file. The answer is 1 whatever openUrl reports.
        QUrl u = QUrl::fromUserInput(req.text, QDir::currentPath(), QUrl::AssumeLocalFile);
        QDesktopServices::openUrl(u);
        return {1, {}};
    }
    }
    return {1, {}};
}

void InstallQtDialogs() { TDialogs::SetHandler(QtDialogHandler); }
