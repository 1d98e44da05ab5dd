/*
 * Carries the window's AI commands: editing a section, generating structured items, documenting a
 * code unit, filling a project, and the free question of the code page. Each menu command holds a
 * RunningScope on m_running, so a second command started meanwhile returns at once. Each checks
 * the key and the input, builds its prompt through AICore and sends it through AskAI, which adds
 * retries, waiting and error display. setBusy keeps a counted wait cursor around the sending.
 * Results are stored in the database; the commands set needMakePro and emit sectionRewritten or
 * sectionsChanged. While the fill command's window-modal progress box exists, AskAI sends on a
 * worker thread so that box's Cancel stays live.
 */
#include "main/pages/AI.Commands.h"

#include "assistant/Code.Context.h"
#include "assistant/Editors.ChatGPT.h"
#include "assistant/Select.CodeFile.h"
#include "foundation/Shared.AsyncTask.h"
#include "foundation/Shared.Progress.h"
#include "foundation/UDM.h"
#include "main/document/AI.Answer.h"
#include "main/document/AI.Fill.Core.h"
#include "main/document/Section.Edit.h"
#include "main/document/Section.Kinds.h"
#include "platform/Dialogs.h"
#include "platform/Sqlite.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>
#include <Qsci/qsciscintilla.h>

#include <exception>
#include <memory>
#include <thread>

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// Marks a command as running for a scope; a second command meanwhile does nothing.
class RunningScope {
public:
    // m_entered records whether the flag was clear on entry. Only the scope that set the flag
    // clears it, so a rejected second command leaves the running command's flag on. The destructor
    // also clears it on every early return.
    explicit RunningScope(bool& flag) : m_flag(flag), m_entered(!flag) { m_flag = true; }
    ~RunningScope() {
        if (m_entered) m_flag = false;
    }
    bool entered() const { return m_entered; }

private:
    bool& m_flag;
    bool m_entered;
};

// Sends on a worker thread while every event of the program goes on; used
// while the window-modal progress box keeps the user's input to itself, so
// its Cancel button answers at once.
TAIRespuesta sendAllowingInput(TAIProvider aProv, const QString& aPrompt, bool aJson) {
    // The request is prepared on the calling thread, where a settings failure becomes an error
    // response. Only the sending runs on the worker, which writes r; r is read only after join.
    TAIRespuesta r;
    Http::Request req;
    try {
        req = TAIClient::PreparaPregunta(Opciones.setOp, aProv, aPrompt, aJson);
    } catch (const std::exception& e) { // a key that cannot be read: nothing is sent
        r.Error = QString::fromUtf8(e.what());
        return r;
    }
    QEventLoop loop;
    std::thread worker([&] {
        r = TAIClient::EnviaPregunta(aProv, req, aJson);
        // The quit is posted rather than called, so a reply arriving before exec starts waits in
        // the queue and is not lost.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    return r;
}

// The code summary of a section, read on a pool thread through a connection
// of its own while the window keeps painting (user input waits, as during the
// request). Without a database file it is read here.
QString codeSummaryOffThread(SqlDatabase& db, int idProject, const QString& title, const QString& instruction,
                             bool optimiza) {
    // Without a database file or a QApplication, the summary is read on this thread and
    // connection. Otherwise the pool thread opens its own connection to the same file.
    const QString path = db.path();
    if (path.isEmpty() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return AICore::CodeSummary(db, idProject, title, instruction, optimiza);
    QString summary;
    std::exception_ptr failure;
    QEventLoop loop;
    // The loop is the context: a result arriving after it is gone is dropped.
    Async::Run<QString>(
        &loop,
        [path, idProject, title, instruction, optimiza] {
            SqlDatabase own;
            own.open(path);
            return AICore::CodeSummary(own, idProject, title, instruction, optimiza);
        },
        [&summary, &loop](QString s) {
            summary = std::move(s);
            loop.quit();
        },
        [&failure, &loop](std::exception_ptr e, const QString&) {
            failure = e;
            loop.quit();
        });
    // Painting goes on while input waits. An exception on the pool thread is carried back and
    // rethrown here, on the caller's thread.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (failure) std::rethrow_exception(failure);
    return summary;
}

// Options and state are copied when it is called, so later changes do not reach a running
// generation.
AICore::TContext contextFor(const AICore::TProject& project, const TState& state) {
    AICore::TContext c;
    c.Project = project;
    c.ProjectFolder = state.pathCurPro;
    c.SetPro = Opciones.setPro;
    c.Texts = LngTexts();
    c.Optimiza = TAI::Optimiza(Opciones.setOp);
    c.CurrentSectionId = state.CurSectionId;
    return c;
}
} // namespace

TAICommands::TAICommands(TState& state, QWidget* window, TAIContext* context)
    : QObject(window), m_state(state), m_window(window), m_context(context ? context : &m_noContext) {
    setObjectName(QStringLiteral("AICommands"));
}

TAICommands::~TAICommands() {
    while (m_busy > 0) setBusy(false);
    delete m_progress;
}

// When the RunDialog function is set, it replaces exec.
int TAICommands::runDialog(QDialog* dlg) { return RunDialog ? RunDialog(dlg) : dlg->exec(); }

// Calls must come in pairs. The cursor is pushed and popped only when a QApplication exists, but
// the counter is kept either way, so the destructor and AskAI can unwind it.
void TAICommands::setBusy(bool on) {
    if (on) {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::setOverrideCursor(Qt::WaitCursor);
        ++m_busy;
    } else if (m_busy > 0) {
        --m_busy;
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::restoreOverrideCursor();
    }
}

// Only actions that were enabled are recorded, so enableWindowActions turns back on exactly those
// and leaves already disabled ones off. QPointer skips actions deleted in the meantime.
void TAICommands::disableWindowActions() {
    if (!m_window) return;
    // Every command of the main window (the helper may belong to one of its pages).
    for (QAction* a : m_window->window()->findChildren<QAction*>())
        if (a->isEnabled()) {
            a->setEnabled(false);
            m_disabled << a;
        }
}

void TAICommands::enableWindowActions() {
    for (const QPointer<QObject>& o : m_disabled)
        if (auto* a = qobject_cast<QAction*>(o.data())) a->setEnabled(true);
    m_disabled.clear();
}

QString TAICommands::SectionMenuText(int aSectionType) {
    TTipoEstructurada kind;
    if (SectionKinds::Structured(aSectionType, kind))
        return QStringLiteral("Generar ") + TAIEstructurada::NombreTipo(kind) + QStringLiteral(" con IA...");
    return QStringLiteral("Modificar con IA...");
}

// Returns true after telling the user, and the caller then stops.
bool TAICommands::missingKey() {
    const TAIProvider p = TAI::ProveedorTexto(Opciones.setOp);
    if (TAI::TieneClave(Opciones.setOp, p)) return false;
    TDialogs::ShowInfo(QStringLiteral("Falta la clave de API de ") + TAI::Def(p).Name + QStringLiteral(".") + kCrLf +
                           kCrLf + QStringLiteral("Configurala en Ajustes del programa, apartado Proveedor IA."),
                       true);
    return true;
}

void TAICommands::ShowAIError(TAIProvider aProv, const TAIRespuesta& r, const QString& aExtra) {
    TDialogs::ShowError(TAIAsk::ErrorText(Opciones.setOp, aProv, r, aExtra));
}

bool TAICommands::AskAI(const QString& aPrompt, bool aJson, QString& aText) {
    aText.clear();
    // Input is allowed only while a progress box exists. A set Send function takes precedence over
    // the worker-thread sender.
    const bool allowInput = m_progress != nullptr;
    TAIAsk::Sender send = Send;
    if (!send && allowInput) send = &sendAllowingInput;
    const TAIProvider prov = TAI::ProveedorTexto(Opciones.setOp);
    // The box is held by QPointer, so a box deleted during a retry reads as not cancelled instead
    // of dangling.
    QPointer<TFProgreso> box = m_progress;
    auto cancelled = [box] { return box && box->Cancelado(); };
    const TAIAsk::Result r = TAIAsk::AskAI(
        Opciones.setOp, prov, aPrompt, aJson, send,
        [this, allowInput, cancelled](int s) {
            if (Wait)
                Wait(s, allowInput);
            else
                TAIAsk::WaitSeconds(s, allowInput, cancelled);
        },
        [box, prov](int attempt, int seconds, const TAIRespuesta& last) {
            // The box says that the request is tried again (unless a cancel is pending).
            if (box && !box->Cancelado())
                box->labDetalle->setText(TAIAsk::RetryText(prov, attempt, seconds, last));
        },
        cancelled);
    if (r.Detenido) return false; // the user cancelled while a retry waited
    // Every busy level is popped so the error box shows a normal cursor, then the same count is
    // pushed again. With m_busy 2: pop twice, show, push twice.
    if (!r.Ok) {
        // The box is not hidden behind the busy cursor.
        const int busy = m_busy;
        while (m_busy > 0) setBusy(false);
        TDialogs::ShowError(r.Mensaje);
        for (int i = 0; i < busy; ++i) setBusy(true);
        return false;
    }
    aText = r.Texto;
    return true;
}

// ---- the free question of the code page ----

void TAICommands::addChatGPTExecute() {
    // The command works only on the code page and with a key for the text provider.
    if (!m_context->CodePageActive()) return;
    if (!TAI::TieneClave(Opciones.setOp, TAI::ProveedorTexto(Opciones.setOp))) {
        TDialogs::ShowInfo(DM->Lng(QStringLiteral("infErrorNeedKeyChatGPT")), true);
        return;
    }
    TedChatGPT dlg(m_window);
    if (runDialog(&dlg) != QDialog::Accepted) return;
    QuestionToChatGPT(dlg.Question());
}

// The request is prepared on this thread; the pool thread only sends. The shared response lets the
// finishing lambda show the error details. questionFinished is emitted on success and on
// exception, unless the object is gone.
void TAICommands::QuestionToChatGPT(const QString& aQuestion) {
    const TAIProvider p = TAI::ProveedorTexto(Opciones.setOp);
    // The settings are read here, on this thread; the pool thread only sends.
    const Http::Request req = TAIClient::PreparaPregunta(Opciones.setOp, p, aQuestion, false);
    auto response = std::make_shared<TAIRespuesta>();
    QPointer<TAICommands> self(this);
    Async::Run<QString>(
        this,
        [p, req, response] {
            *response = TAIClient::EnviaPregunta(p, req, false);
            return response->Ok ? response->Texto : QString();
        },
        [self, p, response](QString answer) {
            if (!self) return;
            // Leading line breaks are stripped, so an answer of only line breaks becomes empty and
            // is reported as an error.
            while (answer.startsWith(QLatin1Char('\n')) || answer.startsWith(QLatin1Char('\r')))
                answer.remove(0, 1);
            if (!answer.isEmpty())
                self->InsertAnswerLines(answer);
            else
                ShowAIError(p, *response, QString());
            emit self->questionFinished();
        },
        [self](std::exception_ptr, const QString& message) {
            TDialogs::ShowError(DM->Lng(QStringLiteral("infErrorGetChatGPT")) + kCrLf + kCrLf + message);
            if (self) emit self->questionFinished();
        });
}

void TAICommands::InsertAnswerLines(const QString& aText) {
    QsciScintilla* ed = m_context->CodeEditor();
    if (!ed) return;
    int line = 0, index = 0;
    ed->getCursorPosition(&line, &index);
    ed->setUpdatesEnabled(false);
    const QStringList lines = AICore::AnswerLines(aText);
    for (const QString& l : lines) {
        const QString text = ed->text();
        ed->append(text.isEmpty() || text.endsWith(QLatin1Char('\n')) ? l : QStringLiteral("\n") + l);
    }
    ed->setUpdatesEnabled(true);
    const int target = qMin(line + int(lines.size()), ed->lines() - 1);
    ed->setCursorPosition(target, 0);
    ed->ensureLineVisible(target);
}

// ---- "Modificar con IA..." ----

void TAICommands::menuIASeccionClick() {
    RunningScope running(m_running);
    if (!running.entered()) return;
    const int s = m_context->FocusedSectionId();
    if (s <= 0) return;
    if (missingKey()) return;
    TedChatGPT dlg(m_window);
    dlg.setWindowTitle(QStringLiteral("Modificar la seccion con IA"));
    dlg.labQuestionChat->setText(QStringLiteral("Que quieres cambiar en esta seccion?"));
    if (runDialog(&dlg) != QDialog::Accepted) return;
    const QString instruction = dlg.Question().trimmed();
    if (instruction.isEmpty()) return;
    // For the section open in the editor, the user is offered a save first, and declining ends the
    // command. This way the HTML read next holds the editor's text.
    if (s == m_state.CurSectionId && !m_context->OfferSectionSave()) return;

    SqlDatabase& db = DM->Db();
    const QString html = AICore::SectionHtml(db, s);
    const QString name = AICore::SectionName(db, s);
    const auto project = AICore::ReadProject(db, m_state.CurProjectId);
    const QString notes = project ? project->Notes : QString();
    const QString projectName = project ? project->Name : QString();
    const bool optimiza = TAI::Optimiza(Opciones.setOp);
    // The code context is read behind the busy cursor, off the window's thread.
    setBusy(true);
    QString answer;
    bool ok = false;
    try {
        const QString summary = codeSummaryOffThread(db, m_state.CurProjectId, name, instruction, optimiza);
        const QString prompt = AICore::SectionEditPrompt(projectName, name, notes, summary, instruction, html);
        ok = AskAI(prompt, false, answer);
    } catch (...) {
        setBusy(false);
        throw;
    }
    setBusy(false);
    if (!ok) return;
    const QString headStyle =
        db.scalar(QStringLiteral("SELECT HEADSTYLE FROM SECTIONS WHERE IDSECTION = ") + QString::number(s)).toString();
    answer = AICore::FitAnswer(db, m_state.CurProjectId, s, headStyle, answer, html);
    // The open section is saved as the save command does. SectionChanged is cleared and
    // sectionRewritten is emitted so the editor reloads. Any other section is stored directly.
    if (s == m_state.CurSectionId && m_state.CurProjectId > 0) {
        // Stored as the save command stores the editor's text, then shown again.
        SectionEdit::SaveSection(db, m_state.CurProjectId, s, answer);
        m_state.SectionChanged = false;
        emit sectionRewritten(s);
    } else {
        AICore::StoreSectionHtml(db, s, answer, false);
    }
    m_state.needMakePro = true;
    TDialogs::ShowInfo(QStringLiteral("Seccion actualizada."));
}

// ---- "Generar ... con IA..." ----

void TAICommands::menuIAEstructuradaClick() {
    RunningScope running(m_running);
    if (!running.entered()) return;
    const int s = m_context->FocusedSectionId();
    if (s <= 0 || m_state.CurProjectId <= 0) return;
    SqlDatabase& db = DM->Db();
    TTipoEstructurada kind;
    // The command runs only for a kind a model can fill; the menu text comes from the same
    // SectionKinds table.
    if (!SectionKinds::Structured(AICore::SectionType(db, s), kind)) return;
    if (missingKey()) return;
    const QString name = AICore::SectionName(db, s);
    const int n = AICore::CountSectionItems(db, s, kind);
    // Existing items are kept, so the user confirms before new ones are added after them.
    if (n > 0 &&
        !TDialogs::ShowQuestion(QStringLiteral("Generar con IA"),
                                QStringLiteral("Esta seccion ya tiene ") + QString::number(n) +
                                    QStringLiteral(" elementos.") + kCrLf + kCrLf +
                                    QStringLiteral("Los generados se añadiran detras, sin borrar ni modificar los "
                                                   "actuales.") +
                                    kCrLf + kCrLf + QStringLiteral("Quieres continuar?")))
        return;
    const auto project = AICore::ReadProject(db, m_state.CurProjectId);
    if (!project) return;
    setBusy(true);
    QString error;
    int count = 0;
    // AICore sends through AskAI and reports failure in error. An empty error means nothing needs
    // showing, as when a cancel happened.
    const bool ok = AICore::GenerateStructured(
        db, [this](const QString& p, bool json, QString& a) { return AskAI(p, json, a); },
        contextFor(*project, m_state), s, kind, project->Notes, name, error, count);
    setBusy(false);
    if (!ok) {
        if (!error.isEmpty()) TDialogs::ShowError(error);
        return;
    }
    m_state.needMakePro = true;
    if (s == m_state.CurSectionId) emit sectionRewritten(s);
    emit sectionsChanged();
    TDialogs::ShowInfo(QStringLiteral("Se han generado ") + QString::number(count) + QLatin1Char(' ') +
                       TAIEstructurada::NombreTipo(kind) + QStringLiteral(".") + kCrLf + kCrLf +
                       QStringLiteral("Reviselos y ajustelos con el editor de la seccion."));
}

// ---- "Documentar una unidad con IA..." ----

void TAICommands::menuDocUnidadClick() {
    RunningScope running(m_running);
    if (!running.entered()) return;
    SqlDatabase& db = DM->Db();
    const auto project = AICore::ReadProject(db, m_state.CurProjectId);
    if (!project) {
        TDialogs::ShowInfo(QStringLiteral("Selecciona primero un proyecto."), true);
        return;
    }
    if (missingKey()) return;
    TFSelectCodeFile dlg(m_window);
    // Iniciar returns false when the project has no indexed code. A dialog without a chosen file
    // also ends the command.
    if (!dlg.Iniciar(project->Id)) {
        TDialogs::ShowInfo(QStringLiteral("Este proyecto no tiene codigo indexado.") + kCrLf + kCrLf +
                               QStringLiteral("Asocia antes una carpeta con \"Fuentes de codigo...\"."),
                           true);
        return;
    }
    if (runDialog(&dlg) != QDialog::Accepted || dlg.IdArchivo() <= 0) return;
    const QString rel = dlg.RelPath();
    const QString decl = TContextoCodigo::Archivo(db, dlg.IdArchivo(), 12000);
    if (decl.isEmpty()) {
        TDialogs::ShowError(QStringLiteral("No hay declaraciones indexadas de ese archivo."));
        return;
    }
    setBusy(true);
    QString answer;
    const bool ok = AskAI(AICore::UnitDocPrompt(rel, project->Name, decl), false, answer);
    setBusy(false);
    if (!ok) return;
    // The answer becomes a new section, at the end of the project, named after the chosen file.
    AICore::InsertUnitSection(db, project->Id, rel, answer);
    m_state.needMakePro = true;
    emit sectionsChanged();
    TDialogs::ShowInfo(QStringLiteral("Se ha creado la seccion \"Unidad ") + rel +
                       QStringLiteral("\" al final del proyecto."));
}

// ---- "Rellena desde OpenAI" ----

void TAICommands::menuFillFromOpenAIClick() {
    RunningScope running(m_running);
    if (!running.entered()) return;
    if (!m_context->HasFocusedProject()) return;
    SqlDatabase& db = DM->Db();
    const auto project = AICore::ReadProject(db, m_state.CurProjectId);
    if (!project) {
        TDialogs::ShowInfo(QStringLiteral("Selecciona primero un proyecto."), true);
        return;
    }
    const TAIProvider p = TAI::ProveedorTexto(Opciones.setOp);
    AICore::TFillHooks h;
    h.Ask = [this](const QString& prompt, bool json, QString& a) { return AskAI(prompt, json, a); };
    h.Confirm = [](const QString& title, const QString& q) { return TDialogs::ShowQuestion(title, q); };
    h.Warn = [](const QString& t) { TDialogs::ShowInfo(t, true); };
    h.Error = [](const QString& t) { TDialogs::ShowError(t); };
    h.Info = [](const QString& t) { TDialogs::ShowInfo(t); };
    h.Busy = [this](bool on) { setBusy(on); };
    h.HasKey = [p] { return TAI::TieneClave(Opciones.setOp, p); };
    h.ProviderName = TAI::Def(p).Name;
    // Any earlier box is deleted before a new window-modal one is made. From that point AskAI
    // sends with input allowed, and the window's actions stay disabled until ProgressEnd.
    h.ProgressBegin = [this](const QString& title, int total) {
        delete m_progress;
        m_progress = new TFProgreso(m_window);
        m_progress->setWindowModality(Qt::WindowModal);
        m_progress->Inicia(title, total);
        disableWindowActions();
        m_progress->show();
    };
    // Without a box, each step reports that it may go on.
    h.Step = [this](const QString& detail, int done) { return !m_progress || m_progress->Paso(detail, done); };
    h.Cancelled = [this] { return m_progress && m_progress->Cancelado(); };
    // The box is deleted later, not at once, because this can run from inside one of its events.
    // Nulling m_progress returns AskAI to blocking sends.
    h.ProgressEnd = [this] {
        enableWindowActions();
        if (m_progress) {
            m_progress->hide();
            m_progress->deleteLater();
            m_progress = nullptr;
        }
    };
    const AICore::TFillResult r = AICore::FillProject(db, contextFor(*project, m_state), h);
    // Only a fill that changed something sets needMakePro and emits sectionsChanged.
    if (r.Changed) {
        m_state.needMakePro = true;
        emit sectionsChanged();
    }
}
