#pragma once
// The message boxes of the program. Every box goes through one handler: the
// program installs one that shows real Qt boxes, tests install a scripted one,
// and with MURELO_DIALOGS=stderr each box is written to standard error as
// "kind|caption|text" and answered with its default button.
#include <QString>
#include <functional>

enum class DialogKind { Info, Warning, Error, Question, QuestionCancel, Input, SelectDirectory, ShellOpen, Message };

struct DialogRequest {
    DialogKind kind = DialogKind::Info;
    QString caption;
    QString text;
    QString defaultText; // input box: initial text; folder box: start folder; shell: parameters
};

struct DialogAnswer {
    int button = 1;   // 1 OK, 2 Cancel, 6 Yes, 7 No
    QString text;     // input text or chosen folder
};

using DialogHandler = std::function<DialogAnswer(const DialogRequest&)>;

// Message box caption: nine blanks, then the spaced product name.
inline const QString kMsgCaption = QStringLiteral("         M u r e l o");

class TDialogs {
public:
    static void SetHandler(DialogHandler handler);
    static bool HasHandler();
    static QString KindName(DialogKind kind);
    // The answer a box gets when nobody presses anything (its default button).
    static DialogAnswer DefaultAnswer(const DialogRequest& req);

    static void ShowInfo(const QString& info, bool warn = false);
    static void ShowError(const QString& info);
    static bool ShowQuestion(const QString& title, const QString& question);
    static int ShowQuestionCancel(const QString& title, const QString& question);
    static QString ShowInput(const QString& title, const QString& question, const QString& def);
    static bool SelectDirectory(QString& dir);
    static void ShellOpen(const QString& url, const QString& params = {});
    // A plain information box with a caption of its own (the running-copy notice).
    static void ShowMessage(const QString& caption, const QString& text);

    static DialogAnswer Ask(const DialogRequest& req);
};

// Where the file and folder dialogs open: the folder asked for when it exists,
// else the last folder the user chose in one, else the documents folder (the
// home folder when there is none), never the program's working folder.
namespace FileFolders {
QString Start(const QString& preferred = {});
// Remembers the folder of a chosen file or folder (nothing for an empty answer).
void Remember(const QString& chosen);
} // namespace FileFolders

// The exception barrier of the commands of windows and dialogs: runs fn, and
// what an exception it throws says is shown in an error box (after context
// and a line break, when given) instead of leaving the event loop. Returns
// whether fn ran to its end.
bool Guarded(const std::function<void()>& fn);
bool Guarded(const QString& context, const std::function<void()>& fn);
