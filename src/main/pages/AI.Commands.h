#pragma once
// The AI commands of the main window: the free question of the code page,
// "Modificar con IA...", "Generar ... con IA..." and "Documentar una unidad
// con IA..." of the popups, and "Rellena desde OpenAI" for a whole project.
// The window makes one, gives it the state and sets the hooks that reach its
// pages; the work over the database lives in AICore.
//
// While a command waits for the model (a request or the pause between two
// attempts) the window keeps painting; user input waits, so nothing can close
// the window or start another command. The fill shows a window-modal progress
// box whose Cancel stops it before the next section.
#include "assistant/AI.Ask.h"
#include "foundation/UState.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QDialog;
class QWidget;
class QsciScintilla;
class TFProgreso;

class TAICommands : public QObject {
    Q_OBJECT
public:
    TAICommands(TState& state, QWidget* window);
    ~TAICommands() override;

    // ---- hooks set by the window ----
    // The section id of the focused node of the section tree (0: none).
    std::function<int()> FocusedSectionId;
    // Whether a node of the project list is focused.
    std::function<bool()> HasFocusedProject;
    // Offers the open section's edits for saving; false when the user cancelled.
    std::function<bool()> CheckChangesSection;
    // The code page is the active page, and its editor.
    std::function<bool()> CodePageActive;
    std::function<QsciScintilla*()> CodeEditor;
    // Runs a modal dialog (tests answer it); exec() by default.
    std::function<int(QDialog*)> RunDialog;
    // The request of AskAI (TAIClient::Preguntar by default; tests may count or fake it).
    TAIAsk::Sender Send;
    // The pause between attempts (TAIAsk::WaitSeconds by default).
    std::function<void(int aSegundos, bool aAllowInput)> Wait;

    // ---- the commands ----
    void addChatGPTExecute();
    void QuestionToChatGPT(const QString& aQuestion);
    void InsertAnswerLines(const QString& aText);
    void menuIASeccionClick();
    void menuIAEstructuradaClick();
    void menuDocUnidadClick();
    void menuFillFromOpenAIClick();

    // Sends a prompt to the text provider with retries; false after telling the user why.
    bool AskAI(const QString& aPrompt, bool aJson, QString& aText);
    static void ShowAIError(TAIProvider aProv, const TAIRespuesta& r, const QString& aExtra);

    // The caption of the section popup's AI item for a section type:
    // "Generar <kind> con IA..." for the structured types, else "Modificar con IA...".
    static QString SectionMenuText(int aSectionType);
    // A command is running.
    bool Running() const { return m_running; }

signals:
    // The free question's answer was handled (inserted or explained).
    void questionFinished();
    // The open section was rewritten in the database: the editor shows it again.
    void sectionRewritten(int idSection);
    // Sections were added or filled: the tree is read again.
    void sectionsChanged();

private:
    bool missingKey();
    int runDialog(QDialog* dlg);
    void setBusy(bool on);
    void disableWindowActions();
    void enableWindowActions();

    TState& m_state;
    QPointer<QWidget> m_window;
    bool m_running = false;
    int m_busy = 0;
    TFProgreso* m_progress = nullptr; // the fill's progress box while it shows
    QList<QPointer<QObject>> m_disabled;
};
