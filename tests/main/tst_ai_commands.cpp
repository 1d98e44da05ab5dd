// The AI commands of the main window against the local fake model service:
// the free question into the code editor, the section and unit commands with
// their prompts, rows and boxes, and the fill behind its progress box
// (cancelled from the box while a request is under way).
#include "assistant/Code.Index.h"
#include "assistant/Editors.ChatGPT.h"
#include "assistant/Select.CodeFile.h"
#include "fakes/FakeModelService.h"
#include "foundation/Shared.Progress.h"
#include "main/document/AI.Fill.Core.h"
#include "main/pages/AI.Commands.h"
#include "platform/Sqlite.h"
#include "support/AssistLargeIndex.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <Qsci/qsciscintilla.h>

namespace {
using Reply = FakeModelService::Reply;

// The page's answers, as each test sets them.
struct TestContext : TAIContext {
    // Each hook left empty falls back to a default answer: section 0, a focused project, the save
    // offer accepted, the code page active, and no editor. init() rebuilds the whole context, so
    // one test's hooks never reach the next test.
    std::function<int()> focusedSection;
    std::function<bool()> focusedProject, offerSave, codePageActive;
    std::function<QsciScintilla*()> codeEditor;
    int FocusedSectionId() override { return focusedSection ? focusedSection() : 0; }
    bool HasFocusedProject() override { return focusedProject ? focusedProject() : true; }
    bool OfferSectionSave() override { return offerSave ? offerSave() : true; }
    bool CodePageActive() override { return codePageActive ? codePageActive() : true; }
    QsciScintilla* CodeEditor() override { return codeEditor ? codeEditor() : nullptr; }
};
} // namespace

// Each slot runs against a fresh data module, fake model service, window and command object that
// init() builds and cleanup() destroys. Every model request goes to FakeModelService, which
// answers from the replies a test enqueues, in order.
class TestAICommands : public QObject {
    Q_OBJECT
private:
    // cleanup() releases these in reverse order: commands, window, service, then environment. The
    // commands object is the last user of the window and of the database.
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FakeModelService> m_svc;
    std::unique_ptr<QWidget> m_window;
    TestContext m_context;
    std::unique_ptr<TAICommands> m_ai;
    TState m_state;
    // RunDialog writes this into the question box, so a test changes the instruction simply by
    // assigning here before it calls a command.
    QString m_instruction; // typed into the question box
    // Counts every dialog passed to the RunDialog hook. A test that expects no dialog compares it
    // before and after the call.
    int m_dialogs = 0;
    // Collects the ids sent with sectionRewritten, in order of emission. It stays empty when the
    // rewritten section is not the open one.
    QList<int> m_reloaded;
    int m_treeReloads = 0;

    // The database that every helper and every assertion reads and writes.
    SqlDatabase& db() { return DM->Db(); }
    // Runs the query and returns its first column as text, one entry per row. A NULL comes back as
    // "<null>", so an untouched section (HTML never set) can be told apart from one holding an
    // empty string.
    QStringList column(const QString& sql) {
        QStringList out;
        SqlStatement st = db().prepare(sql);
        while (st.next()) out << (st.isNull(0) ? QStringLiteral("<null>") : st.text(0));
        return out;
    }
    // Inserts a project with state 0 and returns its new id from lastInsertId. The notes are
    // stored as given; modifySection passes padded notes to check that the prompt carries them
    // trimmed.
    int project(const QString& name, const QString& notes) {
        SqlStatement st = db().prepare("INSERT INTO PROJECTS (NAME,COMENT,STATE) VALUES (?,?,0)");
        st.bind(1, name);
        st.bind(2, notes);
        st.run();
        return int(db().lastInsertId());
    }
    // Inserts a top-level section (IDPARENT 0) with state 1 and returns its id. The tests pass
    // QVariant() for sections without text, and fillCancelledFromTheBox later reads those back as
    // "<null>".
    int section(int pro, int posit, const QString& name, int tipo, const QVariant& html) {
        SqlStatement st = db().prepare(
            "INSERT INTO SECTIONS (IDPROJECT,IDPARENT,POSIT,NAME,IDTIPO,STATE,HTML) VALUES (?,0,?,?,?,1,?)");
        st.bind(1, pro);
        st.bind(2, posit);
        st.bind(3, name);
        st.bind(4, tipo);
        st.bind(5, html);
        st.run();
        return int(db().lastInsertId());
    }

private slots:
    // The data module has to be running before the provider, URL and key are written. The URL
    // points the OpenAI provider at the fake service, so no request leaves the process.
    void init() {
        m_env = std::make_unique<TestEnv>();
        QVERIFY(m_env->startDataModule());
        m_svc = std::make_unique<FakeModelService>();
        TAI::SetProveedorTexto(Opciones.setOp, aiOpenAI);
        TAI::SetUrl(Opciones.setOp, aiOpenAI, m_svc->url("/v1/chat/completions"));
        QVERIFY(TAI::SetClave(Opciones.setOp, aiOpenAI, "sk-1"));
        m_state = TState();
        m_window = std::make_unique<QWidget>();
        m_window->resize(600, 400);
        m_window->show();
        m_context = TestContext();
        m_ai = std::make_unique<TAICommands>(m_state, m_window.get(), &m_context);
        // Clears any Qt parent, so that only m_ai owns the commands object and resetting the
        // window cannot delete it a second time.
        m_ai->setParent(nullptr);
        m_instruction = "Hazlo breve";
        m_dialogs = 0;
        m_reloaded.clear();
        m_treeReloads = 0;
        // Stands in for running each dialog modally. The question box gets m_instruction and is
        // accepted. The code-file picker takes its first row and is accepted. Any other dialog is
        // rejected. The value returned is whatever result() holds after the click.
        m_ai->RunDialog = [this](QDialog* d) {
            ++m_dialogs;
            if (auto* q = qobject_cast<TedChatGPT*>(d)) {
                q->MemDescrip->setPlainText(m_instruction);
                q->butAceptar->click();
                return q->result();
            }
            if (auto* f = qobject_cast<TFSelectCodeFile*>(d)) {
                f->lbArchivos->setCurrentRow(0);
                f->butAceptar->click();
                return f->result();
            }
            return int(QDialog::Rejected);
        };
        m_ai->Wait = [](int, bool) {}; // the pauses take no time here
        // Records the signals the page would use to reload the open section and the tree, so tests
        // can count them.
        connect(m_ai.get(), &TAICommands::sectionRewritten, this, [this](int id) { m_reloaded << id; });
        connect(m_ai.get(), &TAICommands::sectionsChanged, this, [this] { ++m_treeReloads; });
    }
    void cleanup() {
        m_ai.reset();
        m_window.reset();
        m_svc.reset();
        m_env.reset();
    }

    // 45 words on one line become three editor lines of 20, 20 and 5 words,
    // while the window goes on answering events.
    void freeQuestion() {
        QsciScintilla ed;
        ed.setText("begin");
        m_context.codeEditor = [&ed] { return &ed; };
        m_context.codePageActive = [] { return true; };
        QStringList words;
        for (int i = 1; i <= 45; ++i) words << "palabra";
        // The 300 ms delay makes the reply arrive only after addChatGPTExecute has returned.
        // Leading newlines are part of the answer: 45 words wrap as 20, 20 and 5, which with
        // "begin" gives four editor lines.
        m_svc->enqueue(Reply{200, FakeModelService::answer(aiOpenAI, "\n\n" + words.join(' ')).body,
                             "application/json", 300});
        ScriptedDialogs boxes;
        QSignalSpy done(m_ai.get(), &TAICommands::questionFinished);
        m_instruction = "Escribe algo";
        m_ai->addChatGPTExecute();
        // Nothing has arrived yet: the command returns before the 300 ms reply.
        QCOMPARE(done.count(), 0); // the question runs in the background
        QVERIFY(done.wait(5000));
        QCOMPARE(ed.lines(), 4);
        QCOMPARE(ed.text(0).trimmed(), QString("begin"));
        QCOMPARE(ed.text(1).trimmed().split(' ', Qt::SkipEmptyParts).size(), 20);
        QCOMPARE(ed.text(2).trimmed().split(' ', Qt::SkipEmptyParts).size(), 20);
        QCOMPARE(ed.text(3).trimmed().split(' ', Qt::SkipEmptyParts).size(), 5);
        // A wrapped line begins with its word and carries no leading blank from the split.
        QVERIFY(!ed.text(2).startsWith(' '));
        int line = -1, index = -1;
        ed.getCursorPosition(&line, &index);
        // The cursor is left on the last inserted line, index 3.
        QCOMPARE(line, 3);
        QCOMPARE(FakeModelService::promptOf(aiOpenAI, m_svc->lastRequest()), QString("Escribe algo"));
        // The free question is sent as plain text, with no json_object response format.
        QVERIFY(!m_svc->lastRequest().bodyText().contains("json_object"));
        QVERIFY(boxes.shown().isEmpty());

        // A failure is explained; nothing is added.
        m_svc->enqueue(Reply::json(R"({"error":{"message":"bad key"}})", 401));
        boxes.expect(DialogKind::Error, "La clave de API de OpenAI no es valida");
        m_ai->addChatGPTExecute();
        QVERIFY(done.wait(5000));
        QCOMPARE(ed.lines(), 4);
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY(boxes.allConsumed());
        // Not on the code page: nothing at all.
        m_context.codePageActive = [] { return false; };
        const int dialogs = m_dialogs;
        m_ai->addChatGPTExecute();
        QCOMPARE(m_dialogs, dialogs);
    }

    // An answer holding code: identifiers with digits stay whole and the
    // indented block keeps its blanks, line for line.
    void freeQuestionKeepsCode() {
        QsciScintilla ed;
        ed.setText("begin");
        m_context.codeEditor = [&ed] { return &ed; };
        m_context.codePageActive = [] { return true; };
        QStringList prose;
        // Ten pairs give 20 words, and "palabra19" makes 21. That wraps as 20 words and then 1.
        // Identifiers holding digits must not be split at those digits.
        for (int i = 0; i < 10; ++i) prose << "Int64" << "UTF8String";
        prose << "palabra19";
        const QStringList code = {"procedure Suma(const A: Int64; const S: UTF8String);", "var",
                                  "  palabra19: Int64;", "begin",
                                  "    palabra19 := A + Length(S) + Int64(1) + Int64(2) + Int64(3) + Int64(4) + "
                                  "Int64(5) + Int64(6) + Int64(7) + Int64(8) + Int64(9);",
                                  "end;"};
        // Sent with no delay; the code lines follow the prose after a newline, and the long
        // assignment line is longer than 20 words but must stay whole.
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, prose.join(' ') + "\n" + code.join("\n")));
        ScriptedDialogs boxes;
        QSignalSpy done(m_ai.get(), &TAICommands::questionFinished);
        m_ai->addChatGPTExecute();
        QVERIFY(done.wait(5000));
        QStringList lines;
        // text(l) includes the line ending, so it is stripped before comparing with the expected
        // lines.
        for (int l = 1; l < ed.lines(); ++l) lines << ed.text(l).remove('\n').remove('\r');
        // Expected: the first 20 prose words, then "palabra19" alone, then each code line exactly
        // as sent, indentation included.
        QCOMPARE(lines, (QStringList{prose.mid(0, 20).join(QLatin1Char(' ')), "palabra19"} + code));
        QVERIFY(boxes.shown().isEmpty());
    }

    // "Modificar" on a section about one unit of an index larger than the
    // budget: the prompt carries that unit's declarations.
    void modifyPromptOfALargeIndex() {
        const int pro = project("FPC", "");
        QTemporaryDir src;
        QVERIFY(AssistFixture::writeLargeTree(src.path()));
        // The index schema must exist before a folder is added. The add must report a positive
        // result for the index to be usable by the command.
        TIndiceCodigo::AseguraEsquema(db());
        QVERIFY(TIndiceCodigo::AnadeCarpeta(db(), pro, src.path(), nullptr) > 0);
        // The section's name ties it to inifiles.pp, and the prompt is expected to carry that
        // unit's path and class declarations.
        const int s = section(pro, 1, "Unidad inifiles.pp", 0, "<p>Viejo</p>");
        m_state.CurProjectId = pro;
        m_context.focusedSection = [s] { return s; };
        m_instruction = "Describe sus clases";
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, "<p>Nuevo</p>"));
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Info, "Seccion actualizada.");
        m_ai->menuIASeccionClick();
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        const QString prompt = FakeModelService::promptOf(aiOpenAI, m_svc->lastRequest());
        for (const char* expected : {"\nfcl/inifiles.pp\n", "  class TCustomIniFile(TObject)\n",
                                     "    function ReadString(const Section, Ident, Default: string): string\n",
                                     "  class TIniFile(TCustomIniFile)\n"})
            QVERIFY2(prompt.contains(expected), expected);
    }

    // A click on Cancel shows at once (within one turn of the event loop)
    // that the cancel is pending, while the request is still under way: in
    // the request that plans the sections and in a section's request.
    void cancelShownAtOnce_data() {
        // Row one has no sections, so the cancel lands in the planning request and the warning
        // reports 0 sections. Row two has two empty sections, so it lands in the first section's
        // request and reports 1.
        QTest::addColumn<int>("sections");
        QTest::addColumn<QString>("finalWarning");
        QTest::newRow("planning request") << 0 << "Generacion cancelada despues de 0 secciones.";
        QTest::newRow("section request") << 2 << "Generacion cancelada despues de 1 secciones.";
    }
    void cancelShownAtOnce() {
        QFETCH(int, sections);
        QFETCH(QString, finalWarning);
        const int pro = project("Agenda", "");
        for (int i = 1; i <= sections; ++i) section(pro, i, QString("S%1").arg(i), 0, QVariant());
        m_state.CurProjectId = pro;
        m_context.focusedProject = [] { return true; };
        // The planning reply proposes two sections, A and B. A section reply is a single
        // paragraph.
        const QByteArray body = sections == 0 ? FakeModelService::answer(aiOpenAI, R"({"secciones": ["A", "B"]})").body
                                              : FakeModelService::answer(aiOpenAI, "<p>1</p>").body;
        // The reply takes 1500 ms, so the click at 300 ms falls while the request is still
        // pending.
        m_svc->enqueue(Reply{200, body, "application/json", 1500});
        bool checked = false, shownAtOnce = false, buttonOff = false, stillWaiting = false;
        QElapsedTimer sinceStart;
        sinceStart.start();
        // This fires inside the event loop that menuFillFromOpenAIClick runs while waiting. Press
        // and release are posted rather than clicked, so the click goes through the queue. After a
        // single processEvents turn, the label text and the disabled button show whether the
        // cancel was displayed at once. The elapsed check confirms the reply had not yet arrived.
        QTimer::singleShot(300, [&] {
            auto* box = m_window->findChild<TFProgreso*>();
            QVERIFY(box && box->isVisible());
            QPushButton* b = box->butCancelar;
            const QPoint c = b->rect().center();
            QCoreApplication::postEvent(b, new QMouseEvent(QEvent::MouseButtonPress, c, b->mapToGlobal(c),
                                                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(b, new QMouseEvent(QEvent::MouseButtonRelease, c, b->mapToGlobal(c),
                                                           Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
            QCoreApplication::processEvents(); // one turn
            shownAtOnce = box->labDetalle->text() == "Cancelando al terminar el paso en curso...";
            buttonOff = !b->isEnabled();
            stillWaiting = sinceStart.elapsed() < 1500;
            checked = true;
        });
        ScriptedDialogs boxes;
        if (sections > 0)
            boxes.expect(DialogKind::Question, "Este proyecto ya tiene 2 secciones, y 2 estan vacias.", {6, {}});
        boxes.expect(DialogKind::Warning, finalWarning);
        m_ai->menuFillFromOpenAIClick();
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY(checked);
        QVERIFY(shownAtOnce);
        QVERIFY(buttonOff);
        QVERIFY(stillWaiting);
        // Only the cancelled request was sent. In the planning row the two planned sections still
        // exist after the cancel, giving 2. In the section row no section is added.
        QCOMPARE(m_svc->requestCount(), 1);
        QCOMPARE(column("SELECT COUNT(*) FROM SECTIONS"), QStringList{"2"});
        QVERIFY(!m_ai->Running());
    }

    // Between two attempts the progress box says that the request is retried.
    void retriesAreShown() {
        const int pro = project("Agenda", "");
        section(pro, 1, "S1", 0, QVariant());
        m_state.CurProjectId = pro;
        m_context.focusedProject = [] { return true; };
        // The first attempt fails with 503 and the second succeeds, so there is exactly one pause
        // between attempts.
        m_svc->enqueue(Reply::json("{}", 503));
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, "<p>1</p>"));
        QStringList shown;
        // The pause takes no time, but records what the progress box says at that moment.
        m_ai->Wait = [&](int, bool) {
            if (auto* box = m_window->findChild<TFProgreso*>()) shown << box->labDetalle->text();
        };
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Question, "Este proyecto ya tiene 1 secciones", {6, {}});
        boxes.expect(DialogKind::Info, "Generacion reanudada: 1 secciones completadas.");
        m_ai->menuFillFromOpenAIClick();
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        // The one pause shows the 503, a 3 s wait and attempt 2 of 3.
        QCOMPARE(shown, QStringList{"OpenAI ha respondido con el error 503. Reintentando dentro de 3 s (intento 2 de 3)..."});
    }

    // A free answer keeps its words around the code it holds: the section
    // gets the whole answer, not only its fenced block.
    void modifyKeepsTheWholeAnswer() {
        const int pro = project("Agenda", "");
        const int s = section(pro, 1, "Alcance", 0, "<p>Viejo</p>");
        m_state.CurProjectId = pro;
        m_context.focusedSection = [s] { return s; };
        // Prose, a fenced pascal block and more prose. The stored HTML keeps all three parts,
        // turns the fence into <pre> with its indentation, and drops the newlines between parts
        // and around the answer.
        const QString answer = "<p>Propuesta:</p>\n```pascal\n  Agenda.Abre;\n```\n<p>Revisa el tono.</p>";
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, "\n" + answer + "\n"));
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Info, "Seccion actualizada.");
        m_ai->menuIASeccionClick();
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QCOMPARE(AICore::SectionHtml(db(), s),
                 QString("<p>Propuesta:</p><pre>  Agenda.Abre;</pre><p>Revisa el tono.</p>"));
    }

    void modifySection() {
        // The notes are padded with blanks; the prompt must carry them as "Una agenda.".
        const int pro = project("Agenda", " Una agenda. ");
        const int s = section(pro, 1, "Alcance", 0, "<p>Viejo</p>");
        m_state.CurProjectId = pro;
        m_context.focusedSection = [s] { return s; };
        // The apostrophe must be stored intact in the section.
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, "<p>Nuevo de O'Brien</p>"));
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Info, "Seccion actualizada.");
        m_ai->menuIASeccionClick();
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QCOMPARE(AICore::SectionHtml(db(), s), QString("<p>Nuevo de O'Brien</p>"));
        QCOMPARE(FakeModelService::promptOf(aiOpenAI, m_svc->lastRequest()),
                 AICore::SectionEditPrompt("Agenda", "Alcance", "Una agenda.", "", "Hazlo breve", "<p>Viejo</p>"));
        // A rewrite marks the project as needing to be rebuilt. No reload is signalled, because
        // CurSectionId is not s.
        QVERIFY(m_state.needMakePro);
        QVERIFY(m_reloaded.isEmpty()); // not the open section

        // The open section: saved with its date, and shown again.
        m_state.CurSectionId = s;
        m_context.offerSave = [] { return true; };
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, "<p>Otra vez</p>"));
        boxes.expect(DialogKind::Info, "Seccion actualizada.");
        m_ai->menuIASeccionClick();
        QCOMPARE(AICore::SectionHtml(db(), s), QString("<p>Otra vez</p>"));
        QCOMPARE(m_reloaded, QList<int>{s});
        // Pending edits kept (the question cancelled): nothing is sent.
        m_context.offerSave = [] { return false; };
        m_ai->menuIASeccionClick();
        // An empty instruction: nothing either.
        m_context.offerSave = [] { return true; };
        m_instruction = "   ";
        m_ai->menuIASeccionClick();
        QCOMPARE(m_svc->requestCount(), 2);
        // A failed request: the runner's box only; the section is untouched.
        m_instruction = "Mas";
        // Three 503 replies use up the three attempts, so the count goes from 2 to 5. Only the
        // error box is shown, and the section keeps "<p>Otra vez</p>".
        m_svc->enqueue(Reply::json("{}", 503));
        m_svc->enqueue(Reply::json("{}", 503));
        m_svc->enqueue(Reply::json("{}", 503));
        boxes.expect(DialogKind::Error, "El servicio de OpenAI esta teniendo problemas");
        m_ai->menuIASeccionClick();
        QCOMPARE(m_svc->requestCount(), 5);
        QCOMPARE(AICore::SectionHtml(db(), s), QString("<p>Otra vez</p>"));
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY(boxes.allConsumed());
    }

    void missingKey() {
        const int pro = project("Agenda", "");
        const int s = section(pro, 1, "Alcance", 0, "<p>x</p>");
        m_state.CurProjectId = pro;
        m_context.focusedSection = [s] { return s; };
        // With an empty key the command warns before any dialog: m_dialogs stays 0 and nothing is
        // sent.
        QVERIFY(TAI::SetClave(Opciones.setOp, aiOpenAI, ""));
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Warning, "Falta la clave de API de OpenAI.\r\n\r\n"
                                          "Configurala en Ajustes del programa, apartado Proveedor IA.");
        m_ai->menuIASeccionClick();
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QCOMPARE(m_dialogs, 0);
        QCOMPARE(m_svc->requestCount(), 0);
    }

    // A glossary with 12 terms asks first; No changes nothing, Yes appends.
    void generateIntoFilledSection() {
        const int pro = project("Agenda", "");
        // Type 10, whose menu text (checked at the end) is the glossary one, with an empty HTML.
        const int s = section(pro, 1, "Glosario", 10, "");
        // Twelve terms, T00 to T11; the arg pads the number to two digits with zeros.
        for (int i = 0; i < 12; ++i)
            db().exec(QString("INSERT INTO GLOSSARY (IDPROJECT,IDSECTION,WORD,DESCRIP) VALUES (%1,%2,'T%3','d')")
                          .arg(pro).arg(s).arg(i, 2, 10, QChar('0')));
        m_state.CurProjectId = pro;
        m_context.focusedSection = [s] { return s; };
        ScriptedDialogs boxes;
        // Answering 7 sends nothing and leaves the 12 terms in place.
        boxes.expect(DialogKind::Question, "Esta seccion ya tiene 12 elementos.", {7, {}});
        m_ai->menuIAEstructuradaClick();
        QCOMPARE(m_svc->requestCount(), 0);
        QCOMPARE(column("SELECT COUNT(*) FROM GLOSSARY"), QStringList{"12"});

        m_svc->enqueue(FakeModelService::answer(aiOpenAI, R"({"terminos":[{"palabra":"API","definicion":"Interfaz."}]})"));
        boxes.expect(DialogKind::Question, "Esta seccion ya tiene 12 elementos.", {6, {}});
        boxes.expect(DialogKind::Info, "Se han generado 1 terminos del glosario.\r\n\r\n"
                                       "Reviselos y ajustelos con el editor de la seccion.");
        m_ai->menuIAEstructuradaClick();
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QCOMPARE(column("SELECT COUNT(*) FROM GLOSSARY"), QStringList{"13"});
        // The new term becomes the 13th, GLO13, and its paragraph is placed at the start of the
        // section's HTML.
        QVERIFY(AICore::SectionHtml(db(), s).startsWith("<p class=\"Glossary\" id=\"GLO13\"><b>API. </b>Interfaz.</p>"));
        // Only the successful generation signals a tree reload.
        QCOMPARE(m_treeReloads, 1);
        // An answer that cannot be read: its start is shown.
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, "nada"));
        boxes.expect(DialogKind::Question, "13 elementos", {6, {}});
        boxes.expect(DialogKind::Error, "No se ha podido interpretar la respuesta.");
        m_ai->menuIAEstructuradaClick();
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY(boxes.allConsumed());
        // A normal section is not generated.
        const int normal = section(pro, 2, "Texto", 0, "");
        m_context.focusedSection = [normal] { return normal; };
        m_ai->menuIAEstructuradaClick();
        QCOMPARE(m_svc->requestCount(), 2);
        QCOMPARE(TAICommands::SectionMenuText(10), QString("Generar terminos del glosario con IA..."));
        QCOMPARE(TAICommands::SectionMenuText(3), QString("Generar requisitos no funcionales con IA..."));
        QCOMPARE(TAICommands::SectionMenuText(0), QString("Modificar con IA..."));
    }

    void documentUnit() {
        const int pro = project("Agenda", "");
        m_state.CurProjectId = pro;
        ScriptedDialogs boxes;
        // No indexed code: told, nothing sent.
        boxes.expect(DialogKind::Warning, "Este proyecto no tiene codigo indexado.\r\n\r\n"
                                          "Asocia antes una carpeta con \"Fuentes de codigo...\".");
        // Without indexed code the warning comes first and no request is made.
        m_ai->menuDocUnidadClick();
        QCOMPARE(m_svc->requestCount(), 0);

        QTemporaryDir src;
        // MURELO_FIXTURES is the fixtures folder given at build time; the file is copied under the
        // unit name U.pas.
        QFile example(QStringLiteral(MURELO_FIXTURES "/pascal/example.pas"));
        QVERIFY(example.copy(src.path() + "/U.pas"));
        TIndiceCodigo::AseguraEsquema(db());
        QVERIFY(TIndiceCodigo::AnadeCarpeta(db(), pro, src.path(), nullptr) > 0);
        // The existing section sits at POSIT 3, so the new unit section should be appended at 4.
        section(pro, 3, "Intro", 0, "<p>x</p>");
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, "<h3 id=\"toc00001\">U</h3><p>Unidad.</p>"));
        boxes.expect(DialogKind::Info, "Se ha creado la seccion \"Unidad U.pas\" al final del proyecto.");
        m_ai->menuDocUnidadClick();
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        const QString prompt = FakeModelService::promptOf(aiOpenAI, m_svc->lastRequest());
        QVERIFY(prompt.startsWith("Documenta la unidad de codigo \"U.pas\" del proyecto \"Agenda\", en formato HTML.\n\n"
                                  "Estas son sus declaraciones, con el numero de linea de cada una. Es la\n"
                                  "fuente de verdad: no inventes tipos, metodos ni parametros que no esten aqui.\n"
                                  "Archivo: U.pas\nunit U\n"));
        // The answer's h3 heading is stored as h4, keeping its id, and the section is named after
        // the file.
        QCOMPARE(column("SELECT POSIT||' '||NAME||' '||HTML FROM SECTIONS WHERE NAME LIKE 'Unidad%'"),
                 QStringList{"4 Unidad U.pas <h4 id=\"toc00001\">U</h4><p>Unidad.</p>"});
        QCOMPARE(m_treeReloads, 1);
        QVERIFY(m_state.needMakePro);
        // Without a current project.
        m_state.CurProjectId = 0;
        // With no current project the command warns before anything else.
        boxes.expect(DialogKind::Warning, "Selecciona primero un proyecto.");
        m_ai->menuDocUnidadClick();
        QVERIFY(boxes.allConsumed());
    }

    // Cancel pressed in the progress box while a section is being written:
    // that section is stored, the next one is not asked for.
    void fillCancelledFromTheBox() {
        // Three empty sections. The first reply takes 800 ms and the cancel arrives at 300 ms, so
        // the second reply is queued but never asked for.
        const int pro = project("Agenda", "");
        for (int i = 1; i <= 3; ++i) section(pro, i, QString("S%1").arg(i), 0, QVariant());
        m_state.CurProjectId = pro;
        m_context.focusedProject = [] { return true; };
        m_svc->enqueue(Reply{200, FakeModelService::answer(aiOpenAI, "<p>1</p>").body, "application/json", 800});
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, "<p>2</p>"));
        bool boxWasModal = false, windowPainted = false;
        // The click comes from inside the fill's wait, which shows that the window still processes
        // events while the request runs.
        QTimer::singleShot(300, [&] {
            // The request is under way: the box shows and takes the click.
            auto* box = m_window->findChild<TFProgreso*>();
            QVERIFY(box);
            // The box must be visible and window-modal, so the click reaches it and not the window
            // behind.
            boxWasModal = box->isVisible() && box->windowModality() == Qt::WindowModal;
            box->butCancelar->click();
            windowPainted = true;
        });
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Question, "Este proyecto ya tiene 3 secciones, y 3 estan vacias.", {6, {}});
        boxes.expect(DialogKind::Warning, "Generacion cancelada despues de 1 secciones.\r\n\r\n"
                                          "Lo generado esta guardado. Vuelve a usar \"Rellena desde OpenAI\" para "
                                          "continuar.");
        m_ai->menuFillFromOpenAIClick();
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY(boxWasModal);
        QVERIFY(windowPainted);
        QCOMPARE(m_svc->requestCount(), 1);
        // The section in progress when the cancel came is stored. The other two keep their NULL
        // HTML.
        QCOMPARE(column("SELECT HTML FROM SECTIONS ORDER BY POSIT"), (QStringList{"<p>1</p>", "<null>", "<null>"}));
        QVERIFY(m_state.needMakePro);
        QCOMPARE(m_treeReloads, 1);
        QVERIFY(!m_ai->Running());
    }
};

// QTEST_MAIN supplies main() and the application object; the moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestAICommands)
#include "tst_ai_commands.moc"
