#pragma once
// The AI commands of the main window: the free question of the code page,
// "Modificar con IA...", "Generar ... con IA..." and "Documentar una unidad
// con IA..." of the popups, and "Rellena desde OpenAI" for a whole project.
// A page makes one, gives it the state and answers its questions about the
// page (TAIContext); the work over the database lives in AICore.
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

// What the commands ask of the page that runs them. A page answers what
// concerns it; the defaults: no focused section, go on, no code editor.
class TAIContext {
public:
    virtual ~TAIContext() = default;
    // The section id of the focused node of the section tree (0: none).
    virtual int FocusedSectionId() { return 0; }
    // Whether a node of the project list is focused.
    virtual bool HasFocusedProject() { return true; }
    // Offers the open section's edits for saving; false when the user cancelled.
    virtual bool OfferSectionSave() { return true; }
    // Whether the code page is the active page, and its editor (null: none).
    virtual bool CodePageActive() { return true; }
    virtual QsciScintilla* CodeEditor() { return nullptr; }
};

class TAICommands : public QObject {
    Q_OBJECT
public:
    // context: the page's answers (null: the defaults); it outlives the commands.
    TAICommands(TState& state, QWidget* window, TAIContext* context = nullptr);
    ~TAICommands() override;

    // ---- test seams ----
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
    TAIContext m_noContext;
    TAIContext* m_context;
    bool m_running = false;
    int m_busy = 0;
    TFProgreso* m_progress = nullptr; // the fill's progress box while it shows
    QList<QPointer<QObject>> m_disabled;
};
