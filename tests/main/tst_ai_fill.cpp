// The AI commands over the database, against the local fake model service:
// the prompts byte for byte, structured generation into a section, the index
// answers, and the fill of a whole project (new, resumed, cancelled, failed).
#include "assistant/AI.Ask.h"
#include "assistant/Code.Index.h"
#include "fakes/FakeModelService.h"
#include "main/document/AI.Answer.h"
#include "main/document/AI.Fill.Core.h"
#include "main/document/Document.Generate.h"
#include "platform/Formats.h"
#include "platform/Sqlite.h"
#include "support/RelatedCodeTree.h"
#include "support/TestEnv.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using Reply = FakeModelService::Reply;
const QString kCrLf = "\r\n";
// The closing instructions that every section-content and unit-doc prompt ends with. Expected
// prompts append it so the comparisons stay byte for byte.
const QString kBodyOnly = "Devuelve unicamente el contenido que iria dentro del <body>, sin las etiquetas\n"
                          "<html> ni <body>, y sin envolverlo en bloques de codigo markdown.\n"
                          "Si incluyes encabezados (h2, h3, h4 o h5), dale a cada uno un id unico con el\n"
                          "formato \"toc\" seguido de un numero de 5 digitos (toc00001, toc00002...).";
// The trailer of the info box after a successful fill. It starts with two CRLFs, so it is appended
// directly to the count sentence.
const QString kClosing = "\r\n\r\nUsa \"Regenerar todo el proyecto\" para recalcular indices y numeros de pagina.";
} // namespace

class TestAIFill : public QObject {
    Q_OBJECT
private:
    // Owns the test environment whose data module serves DM->Db(). It is built fresh in init and
    // dropped in cleanup, so each slot starts from its own database; the tests that count rows
    // across whole tables rely on this.
    std::unique_ptr<TestEnv> m_env;
    // Stands in for the OpenAI endpoint. Replies are queued with enqueue and used in order, one
    // per request, and every request is recorded so that prompts() and requestCount() can inspect
    // it afterwards.
    std::unique_ptr<FakeModelService> m_svc;
    QStringList m_boxes; // "kind: text" of every message the hooks were given
    // -1 means the Step hook never cancels. With N it returns true for the first N calls and false
    // after that. For example, with 2: 0<2 and 1<2 pass, and the third call fails on 2<2.
    int m_stepsBeforeCancel = -1;
    // Counts Step calls across the whole test, not per progress phase. It only matters while
    // m_stepsBeforeCancel is not negative.
    int m_steps = 0;

    SqlDatabase& db() { return DM->Db(); }
    // Returns the first column of every row as text. NULL maps to the literal "<null>", so a
    // section never written can be told apart from one holding an empty string.
    QStringList column(const QString& sql) {
        QStringList out;
        SqlStatement st = db().prepare(sql);
        while (st.next()) out << (st.isNull(0) ? QStringLiteral("<null>") : st.text(0));
        return out;
    }
    // Adds a project with STATE 0 and returns its new id for the section and item inserts that
    // follow.
    int project(const QString& name, const QString& notes) {
        SqlStatement st = db().prepare("INSERT INTO PROJECTS (NAME,COMENT,STATE) VALUES (?,?,0)");
        st.bind(1, name);
        st.bind(2, notes);
        st.run();
        return int(db().lastInsertId());
    }
    // Adds a top-level section (IDPARENT 0). Passing QVariant() for html stores NULL, while ""
    // stores an empty string. state defaults to 1; the hidden glossary in fillResumed passes 0.
    int section(int pro, int posit, const QString& name, int tipo, const QVariant& html, int state = 1) {
        SqlStatement st = db().prepare(
            "INSERT INTO SECTIONS (IDPROJECT,IDPARENT,POSIT,NAME,IDTIPO,STATE,HTML) VALUES (?,0,?,?,?,?,?)");
        st.bind(1, pro);
        st.bind(2, posit);
        st.bind(3, name);
        st.bind(4, tipo);
        st.bind(5, state);
        st.bind(6, html);
        st.run();
        return int(db().lastInsertId());
    }
    // The TAsk every fill and structured call goes through. It sends the prompt to the OpenAI
    // provider configured in init, ignores progress, and records a failed request as one "error:"
    // box carrying the runner's message. It returns the answer text either way.
    AICore::TAsk ask() {
        return [this](const QString& prompt, bool json, QString& answer) {
            const TAIAsk::Result r = TAIAsk::AskAI(Opciones.setOp, aiOpenAI, prompt, json, {}, [](int) {});
            if (!r.Ok) m_boxes << "error: " + r.Mensaje;
            answer = r.Texto;
            return r.Ok;
        };
    }
    // Builds the fill context from the stored project row. It dereferences the read result, so pro
    // must exist. Optimiza keeps its default unless a test sets it.
    AICore::TContext context(int pro) {
        AICore::TContext c;
        c.Project = *AICore::ReadProject(db(), pro);
        c.ProjectFolder = "/tmp/p/";
        c.SetPro = Opciones.setPro;
        c.Texts = LngTexts();
        return c;
    }
    // Routes every fill callback into m_boxes with a fixed prefix, so a test can compare the exact
    // order of questions, progress and messages. confirm is the answer given to the resume
    // question.
    AICore::TFillHooks hooks(bool confirm = true) {
        AICore::TFillHooks h;
        h.Ask = ask();
        h.Confirm = [this, confirm](const QString& title, const QString& q) {
            m_boxes << "question " + title + ": " + q;
            return confirm;
        };
        h.Warn = [this](const QString& t) { m_boxes << "warning: " + t; };
        h.Error = [this](const QString& t) { m_boxes << "error: " + t; };
        h.Info = [this](const QString& t) { m_boxes << "info: " + t; };
        h.ProgressBegin = [this](const QString& t, int n) { m_boxes << QString("progress: %1 (%2)").arg(t).arg(n); };
        // done is the count passed by the fill, which restarts at 0 in each progress phase.
        // Returning false asks the fill to stop before the next item.
        h.Step = [this](const QString& d, int done) {
            m_boxes << QString("step %1: %2").arg(done).arg(d);
            return m_stepsBeforeCancel < 0 || m_steps++ < m_stepsBeforeCancel;
        };
        h.ProgressEnd = [this] { m_boxes << "progress end"; };
        // Reads the stored key at each call, so clearing the key later in a test is seen by the
        // next fill.
        h.HasKey = [] { return TAI::TieneClave(Opciones.setOp, aiOpenAI); };
        h.ProviderName = "OpenAI";
        return h;
    }
    // Extracts the prompt text of each recorded request, in the order the requests were sent.
    QStringList prompts() {
        QStringList out;
        for (const auto& r : m_svc->requests()) out << FakeModelService::promptOf(aiOpenAI, r);
        return out;
    }

private slots:
    // The clock is frozen so that the DATEMOD a section gets can be compared exactly with
    // Clock::nowDays(). The key "sk-1" makes HasKey true for every test that does not clear it.
    void init() {
        m_env = std::make_unique<TestEnv>();
        QVERIFY(m_env->startDataModule());
        m_svc = std::make_unique<FakeModelService>();
        TAI::SetProveedorTexto(Opciones.setOp, aiOpenAI);
        TAI::SetUrl(Opciones.setOp, aiOpenAI, m_svc->url("/v1/chat/completions"));
        QVERIFY(TAI::SetClave(Opciones.setOp, aiOpenAI, "sk-1"));
        Clock::setFixed(QDateTime(QDate(2024, 5, 6), QTime(10, 30), Qt::UTC));
        m_boxes.clear();
        m_stepsBeforeCancel = -1;
        m_steps = 0;
    }
    // Unfreezes the clock, then tears down the service before the environment, the reverse of the
    // order init built them.
    void cleanup() {
        Clock::setFixed(std::nullopt);
        m_svc.reset();
        m_env.reset();
    }

    // With a description and code, each gets its own labelled block before the instruction. The
    // closing lines ask the model to keep existing heading and image ids.
    void promptsOfTheSectionCommands() {
        QCOMPARE(AICore::SectionEditPrompt("Agenda", "Alcance", "Una agenda.", "unit A\n", "Hazlo breve", "<p>x</p>"),
                 QString("Estas editando la documentacion de un proyecto de software.\nDocumento: Agenda\n"
                         "Seccion: Alcance\nDescripcion del proyecto:\nUna agenda.\n\n"
                         "Estructura real del codigo fuente del proyecto. Usala como fuente de\n"
                         "verdad: no te inventes clases, unidades ni metodos que no aparezcan aqui.\nunit A\n\n\n"
                         "Instruccion del usuario:\nHazlo breve\n\nContenido actual de la seccion en HTML:\n<p>x</p>\n\n"
                         "Devuelve SOLO el HTML resultante del cuerpo de la seccion, sin etiquetas <html> ni\n"
                         "<body>, sin explicaciones y sin envolverlo en bloques de codigo markdown.\n"
                         "Conserva los id de los encabezados y de las imagenes que ya existan, porque el\n"
                         "indice y las listas de figuras se apoyan en ellos."));
        // Empty description and code drop their blocks entirely. The current-content block is
        // still written even when the HTML is empty.
        QCOMPARE(AICore::SectionEditPrompt("Agenda", "Alcance", "", "", "Hazlo breve", ""),
                 QString("Estas editando la documentacion de un proyecto de software.\nDocumento: Agenda\n"
                         "Seccion: Alcance\n\nInstruccion del usuario:\nHazlo breve\n\n"
                         "Contenido actual de la seccion en HTML:\n\n\n"
                         "Devuelve SOLO el HTML resultante del cuerpo de la seccion, sin etiquetas <html> ni\n"
                         "<body>, sin explicaciones y sin envolverlo en bloques de codigo markdown.\n"
                         "Conserva los id de los encabezados y de las imagenes que ya existan, porque el\n"
                         "indice y las listas de figuras se apoyan en ellos."));
        // The unit prompt quotes the declarations verbatim between two blank lines and ends with
        // the same body-only instructions as section prompts.
        QCOMPARE(AICore::UnitDocPrompt("src/U.pas", "Agenda", "Archivo: src/U.pas\nunit U\n"),
                 "Documenta la unidad de codigo \"src/U.pas\" del proyecto \"Agenda\", en formato HTML.\n\n"
                 "Estas son sus declaraciones, con el numero de linea de cada una. Es la\n"
                 "fuente de verdad: no inventes tipos, metodos ni parametros que no esten aqui.\n"
                 "Archivo: src/U.pas\nunit U\n\n\n"
                 "Explica para que sirve la unidad, de que se ocupa cada tipo y como se usa.\n"
                 "Describe los metodos publicos por su firma. Lo que no se pueda deducir de\n"
                 "las declaraciones, dilo en lugar de suponerlo.\n\n" +
                     kBodyOnly);
    }

    void promptsOfTheFill() {
        // WrapCode puts the code-as-truth preamble in front of the code and adds a leading
        // newline, so it can be appended directly after the description.
        const QString wrapped = AICore::WrapCode("unit A\n");
        QCOMPARE(wrapped, QString("\nEstructura real del codigo fuente del proyecto. Es la fuente de verdad:\n"
                                  "no inventes unidades, clases ni metodos que no aparezcan aqui.\nunit A\n\n"));
        // No code gives an empty string, so a prompt without indexed code carries no trace of the
        // preamble.
        QCOMPARE(AICore::WrapCode(""), QString());
        QCOMPARE(AICore::IndexPrompt("Agenda", "Una agenda.", wrapped),
                 "Genera el indice de la documentacion de un proyecto de software titulado \"Agenda\".\n"
                 "Responde SOLO con un objeto JSON con esta forma exacta, sin texto alrededor:\n"
                 "{\"secciones\": [\"Titulo de la seccion 1\", \"Titulo de la seccion 2\"]}\n"
                 "Cada elemento del array es una cadena con el titulo de una seccion de primer nivel.\n"
                 "Entre 8 y 15 secciones, en el orden en que deben aparecer en el documento.\n\n"
                 "Descripcion del proyecto, tenla en cuenta para decidir las secciones:\nUna agenda." +
                     wrapped);
        const QString head = "Genera el contenido de la seccion \"Alcance\"\ndel documento \"Agenda\", en formato HTML.\n";
        // Not optimised: the wrapped code follows the head, and the sixth argument ("x") does not
        // appear at all.
        QCOMPARE(AICore::SectionContentPrompt("Alcance", "Agenda", "", wrapped, false, "x"), head + wrapped + "\n" + kBodyOnly);
        // Optimised: the sixth argument replaces the wrapped code under its own "Datos del codigo
        // fuente" preamble, and the wrapped text is left out.
        QCOMPARE(AICore::SectionContentPrompt("Alcance", "Agenda", "D", wrapped, true, "Unidades: A.\n"),
                 head + "Descripcion del proyecto, tenla en cuenta al redactar:\nD\n\n"
                        "Datos del codigo fuente del proyecto. No inventes unidades,\n"
                        "clases ni metodos que no aparezcan aqui.\nUnidades: A.\n\n\n" + kBodyOnly);
        // Without indexed code, nothing of it, optimised or not.
        QCOMPARE(AICore::SectionContentPrompt("Alcance", "Agenda", "", "", true, "Unidades: A.\n"), head + "\n" + kBodyOnly);
    }

    // Accepted shapes: the titles are trimmed (" Alcance " becomes "Alcance"). In a bare array of
    // objects, the second object yields "Dos" from name although its nombre is a number; entries
    // with neither key, numbers and empty strings are skipped. Otherwise the first array member of
    // an object is used ("lista" before "otra"), and markdown fences are stripped. Plain text, an
    // empty list or a non-array value fail.
    void titleLists_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("secciones") << R"({"secciones": ["Introduccion", " Alcance "]})" << true
                                   << QStringList{"Introduccion", "Alcance"};
        QTest::newRow("bare array of objects") << R"([{"title":"Uno"},{"nombre":5,"name":"Dos"},{"x":1},7,""])"
                                               << true << QStringList{"Uno", "Dos"};
        QTest::newRow("first array member") << R"({"n":2,"lista":["A"],"otra":["B"]})" << true << QStringList{"A"};
        QTest::newRow("fenced") << "```json\n{\"titles\":[\"A\"]}\n```" << true << QStringList{"A"};
        QTest::newRow("not json") << "Introduccion, Alcance" << false << QStringList();
        QTest::newRow("empty list") << R"({"secciones":[]})" << false << QStringList();
        QTest::newRow("no array") << R"({"secciones":"A"})" << false << QStringList();
    }
    // got starts non-empty to prove ParseTitleList replaces the list. On failure it must leave it
    // empty, not keep "left over".
    void titleLists() {
        QFETCH(QString, answer);
        QFETCH(bool, ok);
        QFETCH(QStringList, titles);
        QStringList got{"left over"};
        QCOMPARE(AICore::ParseTitleList(answer, got), ok);
        QCOMPARE(got, titles);
    }

    // Twice into one use-case section: codes continue, the actor is one row, the HTML is rebuilt.
    void structuredTwice() {
        const int pro = project("Agenda", "Una agenda.");
        // Type 4 is the use-case kind, used with esCasosUso below. Its HTML starts as NULL.
        const int s = section(pro, 1, "Casos de uso", 4, QVariant());
        const QByteArray cases = R"({"casos":[{"nombre":"Entrar","pasos":[{"actor":"Usuario","accion":"Pide"}]}]})";
        // Two identical answers are queued, one for each GenerateStructured call.
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, QString::fromUtf8(cases)));
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, QString::fromUtf8(cases)));
        const AICore::TContext ctx = context(pro);
        QString error;
        int count = 0;
        // count is the number of items this call stored: the one case in the answer.
        QVERIFY(AICore::GenerateStructured(db(), ask(), ctx, s, esCasosUso, "Una agenda.", "Casos de uso", error, count));
        QCOMPARE(count, 1);
        QCOMPARE(AICore::CountSectionItems(db(), s, esCasosUso), 1);
        QVERIFY(AICore::GenerateStructured(db(), ask(), ctx, s, esCasosUso, "Una agenda.", "Casos de uso", error, count));
        // The second run appends rather than replaces, so its code continues from the first:
        // CU-001, then CU-002.
        QCOMPARE(column("SELECT CODE FROM USECASE ORDER BY POSIT"), (QStringList{"CU-001", "CU-002"}));
        // Both answers name the actor "Usuario", yet the project keeps one ACTORS row, so an
        // existing actor is reused.
        QCOMPARE(column("SELECT COUNT(*) FROM ACTORS WHERE IDPROJECT = " + QString::number(pro)), QStringList{"1"});
        const QString html = AICore::SectionHtml(db(), s);
        // SectionHtml is rebuilt from all stored cases, giving one table per case.
        QCOMPARE(html.count("<table class=\"tbUseCase\">"), 2);
        QVERIFY(html.contains("<b>Usuario.</b>Pide"));
        // The request asked for JSON with the structured prompt.
        const auto req = m_svc->lastRequest();
        QVERIFY(req.bodyText().contains("\"response_format\":{\"type\":\"json_object\"}"));
        // The last argument is empty because this project has no indexed code.
        QCOMPARE(FakeModelService::promptOf(aiOpenAI, req),
                 TAIEstructurada::Prompt(esCasosUso, "Agenda", "Una agenda.", "Casos de uso", ""));
    }

    void structuredFailures() {
        const int pro = project("Agenda", "");
        const int s = section(pro, 1, "Requisitos", 2, QVariant());
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, "No tengo requisitos"));
        QString error;
        int count = 0;
        // An answer that is not JSON fails. The error names the parse problem and quotes the
        // received text after a CRLF-separated header.
        QVERIFY(!AICore::GenerateStructured(db(), ask(), context(pro), s, esReqFuncional, "", "Requisitos", error, count));
        QVERIFY2(error.startsWith("No se ha podido interpretar la respuesta.\r\n\r\nLa respuesta no es un JSON valido: "),
                 qPrintable(error));
        QVERIFY(error.endsWith("\r\n\r\nRespuesta recibida:\r\nNo tengo requisitos"));
        // A storage failure: nothing stored, the database's words shown.
        db().exec("DROP TABLE FUNCREQ");
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, R"({"requisitos":[{"titulo":"A"}]})"));
        QVERIFY(!AICore::GenerateStructured(db(), ask(), context(pro), s, esReqFuncional, "", "Requisitos", error, count));
        QVERIFY2(error.startsWith("No se han podido guardar los datos generados:\r\n\r\n"), qPrintable(error));
        // count is set to 0 on this failure, not left from an earlier call.
        QCOMPARE(count, 0);
        // A failed request: the runner told the user; no text of its own.
        m_svc->enqueue(Reply::json("{}", 401));
        QVERIFY(!AICore::GenerateStructured(db(), ask(), context(pro), s, esReqFuncional, "", "Requisitos", error, count));
        QVERIFY(error.isEmpty());
        QCOMPARE(m_boxes.size(), 1);
    }

    void unitSection() {
        const int pro = project("Agenda", "");
        // An existing section at POSIT 4 places the new unit section next, at POSIT 5.
        section(pro, 4, "Otra", 0, "<p>x</p>");
        // The path is 98 characters ("src/" + 90 + ".pas"), so "Unidad " plus the path (105) must
        // be cut.
        const int id = AICore::InsertUnitSection(db(), pro, "src/" + QString(90, 'u') + ".pas", "<h3 id=\"toc00001\">U</h3>");
        SqlStatement st = db().prepare("SELECT IDPARENT,POSIT,NAME,IDTIPO,DATEMOD,STATE,PAGEBREAK,PRINTTITLE,HEADSTYLE,HTML "
                                       "FROM SECTIONS WHERE IDSECTION = ?");
        st.bind(1, id);
        QVERIFY(st.next());
        QCOMPARE(st.integer(0), 0);
        QCOMPARE(st.integer(1), 5);
        // 11 characters of "Unidad src/" plus 69 'u' make the 80 a section name holds, so the
        // ".pas" and 21 of the 'u' are lost.
        QCOMPARE(st.text(2), "Unidad src/" + QString(69, 'u'));
        QCOMPARE(st.integer(3), 0);
        QCOMPARE(st.real(4), Clock::nowDays());
        QCOMPARE(st.integer(5), 1);
        QCOMPARE(st.integer(6), 1);
        QCOMPARE(st.integer(7), 1);
        QCOMPARE(st.text(8), QString("h3"));
        // Below the section's own h3 title, with an id from the project's counter.
        QCOMPARE(st.text(9), QString("<h4 id=\"toc00001\">U</h4>"));
    }

    // A new project: the index makes two sections, both are written.
    void fillNewProject() {
        const int pro = project("Agenda", "Una agenda.");
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, R"({"secciones": ["Introduccion", "Alcance"]})"));
        // The script tag checks that the answer is not filtered. The apostrophe in the next answer
        // checks that the value goes in through a bound parameter.
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, "<p>Intro</p><script>alert(1)</script>"));
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, "<p>Alcance de O'Brien</p>"));
        const AICore::TFillResult r = AICore::FillProject(db(), context(pro), hooks());
        QVERIFY(r.Changed);
        QCOMPARE(r.Done, 2);
        QVERIFY(!r.Resumed);
        // The index creates free sections (IDTIPO 0) in answer order, visible (STATE 1), with an
        // h3 title style.
        QCOMPARE(column("SELECT POSIT||' '||NAME||' '||IDTIPO||' '||STATE||' '||HEADSTYLE FROM SECTIONS ORDER BY POSIT"),
                 (QStringList{"1 Introduccion 0 1 h3", "2 Alcance 0 1 h3"}));
        // The HTML is stored as it came.
        QCOMPARE(column("SELECT HTML FROM SECTIONS ORDER BY POSIT"),
                 (QStringList{"<p>Intro</p><script>alert(1)</script>", "<p>Alcance de O'Brien</p>"}));
        const QStringList p = prompts();
        QCOMPARE(p.size(), 3);
        // No code is indexed, so the index prompt is built with an empty wrapped block.
        QCOMPARE(p[0], AICore::IndexPrompt("Agenda", "Una agenda.", ""));
        QCOMPARE(p[1], "Genera el contenido de la seccion \"Introduccion\"\ndel documento \"Agenda\", en formato HTML.\n"
                       "Descripcion del proyecto, tenla en cuenta al redactar:\nUna agenda.\n\n" + kBodyOnly);
        // Only the index request asks for JSON mode; the section requests take free text.
        QVERIFY(m_svc->requests()[0].bodyText().contains("json_object"));
        QVERIFY(!m_svc->requests()[1].bodyText().contains("json_object"));
        // There are two progress phases: the index with 1 step, then the sections with 2. Each
        // phase has its own step counter starting at 0, and the final info carries kClosing.
        QCOMPARE(m_boxes, (QStringList{"progress: Generando documentacion con IA (1)",
                                       "step 0: Preparando el indice de secciones", "progress end",
                                       "progress: Generando documentacion con IA (2)", "step 0: Seccion: Introduccion",
                                       "step 1: Seccion: Alcance", "progress end",
                                       "info: Documento generado: 2 secciones." + kClosing}));
    }

    // On an index larger than a prompt, every request of the fill carries the
    // code related to it: the planning request the code of the project's
    // subject, each section's request the unit its title names.
    void fillSendsRelatedCode_data() {
        QTest::addColumn<bool>("optimised");
        QTest::newRow("architecture") << false;
        QTest::newRow("optimised") << true;
    }
    void fillSendsRelatedCode() {
        QFETCH(bool, optimised);
        const int pro = project("Editor de ventanas", "");
        QTemporaryDir src;
        // Writes a small source tree to disk. AnadeCarpeta indexes it for the project and returns
        // how many files it added.
        QVERIFY(RelatedCode::writeTree(src.path()));
        QVERIFY(TIndiceCodigo::AnadeCarpeta(db(), pro, src.path(), nullptr) > 0);
        // Every indexed relative path, used to find which file each prompt quotes first.
        QStringList paths = column("SELECT RELPATH FROM CODEFILE");
        m_svc->enqueue(FakeModelService::answer(
            aiOpenAI, R"({"secciones": ["Clase TVentanaBase", "Unidad gl.pas", "Clase TPaleta"]})"));
        for (int i = 0; i < 3; ++i) m_svc->enqueue(FakeModelService::answer(aiOpenAI, "<p>x</p>"));
        AICore::TContext ctx = context(pro);
        ctx.Optimiza = optimised;
        // Four requests go out: the index plus three sections. The same files are expected whether
        // or not the context is optimised.
        QCOMPARE(AICore::FillProject(db(), ctx, hooks()).Done, 3);
        // The first file each prompt shows.
        auto firstFile = [&paths](const QString& prompt) {
            QString first;
            qsizetype at = -1;
            for (const QString& p : std::as_const(paths)) {
                const qsizetype i = prompt.indexOf(p);
                if (i >= 0 && (at < 0 || i < at)) {
                    at = i;
                    first = p;
                }
            }
            return first;
        };
        const QStringList p = prompts();
        QCOMPARE(p.size(), 4);
        QStringList firsts;
        for (const QString& prompt : p) firsts << firstFile(prompt);
        // The index request leads with the file matching the project name "Editor de ventanas";
        // each section request leads with the file declaring its class or unit.
        QCOMPARE(firsts, (QStringList{"ui/ventanas.pp", "ui/ventanas.pp", "gfx/gl.pas", "ui/colores.pas"}));
        // Beyond the first file, each prompt must carry declarations from inside it, not just its
        // path.
        QVERIFY(p[1].contains("TVentanaDialogo"));
        QVERIFY(p[2].contains("glGetError"));
        QVERIFY(p[3].contains("ColorDeFondo"));
    }

    // 5 sections, 2 of them empty, and structured sections with and without items.
    void fillResumed() {
        const int pro = project("Agenda", "");
        // Eight sections: two free ones are empty, Dos as "" and Cuatro as NULL. There are also a
        // visible and a hidden glossary, and a requirements section that already has one item.
        section(pro, 1, "Uno", 0, "<p>1</p>");
        const int dos = section(pro, 2, "Dos", 0, "");
        section(pro, 3, "Tres", 0, "<p>3</p>");
        const int cuatro = section(pro, 4, "Cuatro", 0, QVariant());
        section(pro, 5, "Cinco", 0, "<p>5</p>");
        const int glo = section(pro, 6, "Glosario", 10, QVariant());
        section(pro, 7, "Glosario oculto", 10, QVariant(), 0);
        const int req = section(pro, 8, "Requisitos", 2, QVariant());
        db().exec("INSERT INTO FUNCREQ (IDSECTION,STYPE,POSIT,CODE,TITLE,DESCRIP) VALUES (" + QString::number(req) +
                  ",1,1,'RF-01','Ya','')");
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, "<p>2</p>"));
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, "<p>4</p>"));
        // Three answers are queued: the two empty free sections in POSIT order, then the visible
        // glossary. The requirements section and the hidden glossary get none.
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, R"({"terminos":[{"palabra":"API","definicion":"Interfaz."}]})"));
        const AICore::TFillResult r = AICore::FillProject(db(), context(pro), hooks());
        QVERIFY(r.Resumed);
        QCOMPARE(r.Done, 2);
        // Done counts free sections written (2); Filled counts structured sections filled (the
        // glossary only).
        QCOMPARE(r.Filled, 1);
        QCOMPARE(m_svc->requestCount(), 3);
        QCOMPARE(AICore::SectionHtml(db(), dos), QString("<p>2</p>"));
        QCOMPARE(AICore::SectionHtml(db(), cuatro), QString("<p>4</p>"));
        QVERIFY(AICore::SectionHtml(db(), glo).contains("<b>API. </b>Interfaz."));
        // The existing requirement is neither replaced nor added to.
        QCOMPARE(column("SELECT COUNT(*) FROM FUNCREQ"), QStringList{"1"});
        // The question counts all 8 sections but only the 2 empty free ones as empty. Structured
        // sections are not part of that figure.
        QCOMPARE(m_boxes.first(), "question Rellenar con IA: Este proyecto ya tiene 8 secciones, y 2 estan vacias.\r\n\r\n"
                                  "Se generara el contenido solo de esas 2, respetando el indice\r\n"
                                  "y lo que ya este escrito.\r\n\r\nQuieres continuar?");
        QVERIFY(m_boxes.contains("progress: Generando requisitos, casos de uso y glosario (2)"));
        QVERIFY(m_boxes.contains("step 0: Seccion: Glosario"));
        QVERIFY(!m_boxes.join("|").contains("Glosario oculto"));
        QCOMPARE(m_boxes.last(), "info: Generacion reanudada: 2 secciones completadas.\r\n"
                                 "Ademas se han rellenado 1 secciones de requisitos, casos de uso o glosario." + kClosing);
    }

    // Cancelled after two sections: they stay; a new run writes the rest.
    void fillCancelledThenResumed() {
        const int pro = project("Agenda", "");
        // Three empty free sections and an empty glossary. With no previous content, this is a
        // resume that needs confirming, not a fresh index.
        for (int i = 1; i <= 3; ++i) section(pro, i, QString("S%1").arg(i), 0, QVariant());
        section(pro, 4, "Glosario", 10, QVariant());
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, "<p>1</p>"));
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, "<p>2</p>"));
        // Steps for S1 and S2 pass (0<2, 1<2); the step for S3 fails on 2<2, so S3's request is
        // never sent.
        m_stepsBeforeCancel = 2;
        AICore::TFillResult r = AICore::FillProject(db(), context(pro), hooks());
        QVERIFY(r.Cancelled);
        QCOMPARE(r.Done, 2);
        // A cancel also skips the structured phase, so the glossary is not asked for.
        QCOMPARE(m_svc->requestCount(), 2); // the structured step does not run
        QCOMPARE(column("SELECT HTML FROM SECTIONS WHERE IDTIPO = 0 ORDER BY POSIT"),
                 (QStringList{"<p>1</p>", "<p>2</p>", "<null>"}));
        QCOMPARE(m_boxes.last(), "warning: Generacion cancelada despues de 2 secciones.\r\n\r\n"
                                 "Lo generado esta guardado. Vuelve a usar \"Rellena desde OpenAI\" para continuar.");
        // The progress dialog is closed even on cancel.
        QVERIFY(m_boxes.contains("progress end"));

        m_boxes.clear();
        // Stops cancelling. m_steps is left as it is, but it is not consulted while the limit is
        // -1.
        m_stepsBeforeCancel = -1;
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, "<p>3</p>"));
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, R"({"terminos":[{"palabra":"A","definicion":"B"}]})"));
        r = AICore::FillProject(db(), context(pro), hooks());
        QCOMPARE(r.Done, 1);
        QCOMPARE(r.Filled, 1);
        // Only S3 is now empty among the free sections. The glossary is not counted, which gives
        // "4 secciones, y 1".
        QVERIFY(m_boxes.first().contains("ya tiene 4 secciones, y 1 estan vacias"));
        // The service keeps its history across both runs, so index 2 is the first request of the
        // second run.
        QCOMPARE(FakeModelService::promptOf(aiOpenAI, m_svc->requests()[2]).left(42),
                 QString("Genera el contenido de la seccion \"S3\"\ndel"));
        QCOMPARE(column("SELECT HTML FROM SECTIONS WHERE IDTIPO = 0 ORDER BY POSIT"),
                 (QStringList{"<p>1</p>", "<p>2</p>", "<p>3</p>"}));
        QVERIFY(m_boxes.last().startsWith("info: Generacion reanudada: 1 secciones completadas.\r\nAdemas se han rellenado 1"));
    }

    void fillStopsAtAFailedRequest() {
        const int pro = project("Agenda", "");
        section(pro, 1, "A", 0, QVariant());
        section(pro, 2, "B", 0, QVariant());
        section(pro, 3, "Glosario", 10, QVariant());
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, "<p>A</p>"));
        // The second section's request gets a 401. The fill stops there, and the glossary is never
        // requested.
        m_svc->enqueue(Reply::json("{}", 401));
        const AICore::TFillResult r = AICore::FillProject(db(), context(pro), hooks());
        // FailedSection names the section whose request failed, for the resume message.
        QCOMPARE(r.FailedSection, QString("B"));
        QCOMPARE(m_svc->requestCount(), 2);
        QVERIFY(m_boxes.join("|").contains("error: La clave de API de OpenAI no es valida"));
        QCOMPARE(m_boxes.last(), "warning: El contenido se ha interrumpido en la seccion \"B\".\r\n\r\n"
                                 "Se han generado 1 secciones y el indice esta completo.\r\n\r\n"
                                 "Vuelve a usar \"Rellena desde OpenAI\" para continuar por donde se ha quedado.");
    }

    void fillRefusals() {
        const int pro = project("Agenda", "");
        // An unusable index: nothing created.
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, "Introduccion y alcance"));
        // A plain-text index answer cannot be parsed as titles.
        AICore::FillProject(db(), context(pro), hooks());
        QCOMPARE(column("SELECT COUNT(*) FROM SECTIONS"), QStringList{"0"});
        QCOMPARE(m_boxes.last(), "error: La respuesta no trae un indice utilizable.\r\n\r\n"
                                 "Respuesta recibida:\r\nIntroduccion y alcance");
        QCOMPARE(m_boxes.size(), 4); // after the progress box of the index request
        // Every section written: no request.
        m_boxes.clear();
        // Now one written free section and one requirements section with no items.
        section(pro, 1, "A", 0, "<p>A</p>");
        section(pro, 2, "Req", 2, QVariant());
        // A structured section without items does not start a fill on its own: with the only free
        // section written, the run ends at this warning without a request.
        AICore::FillProject(db(), context(pro), hooks());
        QCOMPARE(m_boxes, QStringList{"warning: Las 2 secciones de este proyecto ya tienen contenido.\r\n\r\n"
                                      "Para rehacer una concreta usa \"Modificar con IA\" en su menu contextual."});
        // No answered No: nothing.
        m_boxes.clear();
        // An empty free section makes a resume possible again.
        section(pro, 3, "B", 0, QVariant());
        // Answering No to the resume question: its box is the only one, and nothing is asked.
        AICore::FillProject(db(), context(pro), hooks(false));
        QCOMPARE(m_boxes.size(), 1);
        // No key.
        m_boxes.clear();
        // Storing an empty key makes HasKey false, so the fill stops before any request.
        QVERIFY(TAI::SetClave(Opciones.setOp, aiOpenAI, ""));
        AICore::FillProject(db(), context(pro), hooks());
        QCOMPARE(m_boxes.last(), "warning: Falta la clave de API de OpenAI.\r\n\r\n"
                                 "Configurala en Ajustes del programa, apartado Proveedor IA. Ahi tambien se elige\r\n"
                                 "que proveedor se usa por defecto.");
        // The only request of the whole test is the index request from its first part.
        QCOMPARE(m_svc->requestCount(), 1);
    }

    // Code in an answer lands as given: words with digits are never cut,
    // indented and fenced lines keep their blanks; only long prose wraps.
    void answerLines_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("lines");
        QStringList words;
        // Forty-five words with digits wrap at 20 words a line: 20, 20 and 5.
        for (int i = 1; i <= 45; ++i) words << QString("palabra%1").arg(i);
        QTest::newRow("prose of 45 words with digits")
            << words.join(' ')
            << QStringList{words.mid(0, 20).join(' '), words.mid(20, 20).join(' '), words.mid(40).join(' ')};
        QStringList ids;
        // Twenty-four identifiers joined by ", ". The break after the twentieth keeps its comma on
        // the first line.
        for (int i = 0; i < 12; ++i) ids << "Int64" << "UTF8String";
        QTest::newRow("identifiers with digits")
            << ids.join(", ") << QStringList{ids.mid(0, 20).join(", ") + ",", ids.mid(20).join(", ")};
        // An indented code block whose long Writeln line is still kept whole, because it is
        // indented.
        const QString code = "procedure P(const S: UTF8String);\n"
                             "var\n"
                             "  i: Int64;\n"
                             "begin\n"
                             "    for i := 0 to 9 do Writeln(S, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i);\n"
                             "end;";
        QTest::newRow("indented block") << code << code.split('\n');
        // CRLF separates the lines. The long line inside the fence is not wrapped, and the
        // trailing CRLF leaves a final empty line.
        QTest::newRow("fenced block, CRLF") << "Ejemplo:\r\n```pascal\r\n  x := 1;\r\nTodo esto es codigo que no se parte aunque tenga mas de veinte palabras una dos tres cuatro cinco seis siete\r\n```\r\n"
                                            << QStringList{"Ejemplo:", "```pascal", "  x := 1;",
                                                           "Todo esto es codigo que no se parte aunque tenga mas de veinte palabras una dos tres cuatro cinco seis siete",
                                                           "```", ""};
        // Double spaces and tabs between words are kept, not collapsed.
        QTest::newRow("blanks between words kept") << "a  b\tc" << QStringList{"a  b\tc"};
    }
    void answerLines() {
        QFETCH(QString, answer);
        QFETCH(QStringList, lines);
        QCOMPARE(AICore::AnswerLines(answer), lines);
    }

    // Headings of an answer go below the section's title; the ids the model
    // gives are replaced by the project's own, and links follow them.
    void fitAnswer_data() {
        QTest::addColumn<QString>("headStyle");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("stored");
        // Under an h3 title, h2 becomes h4 and h3 becomes h5: the top heading moves one level
        // below the title. The uppercase tag and its class are kept. The single-quoted id comes
        // back double-quoted, and on a fresh project the reassigned ids (toc00001, toc00002) match
        // those the link already points to.
        QTest::newRow("h2 and h3 under an h3 title")
            << "h3" << "<h2 id=\"toc00001\">A</h2><p><a href=\"#toc00002\">ver</a></p><H3 class=\"x\" id='toc00002'>B</H3>"
            << "<h4 id=\"toc00001\">A</h4><p><a href=\"#toc00002\">ver</a></p><H5 class=\"x\" id=\"toc00002\">B</H5>";
        // When the top heading is already below an h2 title, levels are unchanged, and headings
        // without an id get none.
        QTest::newRow("already below") << "h2" << "<h3>A</h3><h4>B</h4>" << "<h3>A</h3><h4>B</h4>";
        // Under an h5 title, h2 would have to move to h6. Any level pushed past 6 is capped there,
        // so all three end as h6.
        QTest::newRow("cut at h6") << "h5" << "<h2>A</h2><h4>B</h4><h5>C</h5>" << "<h6>A</h6><h6>B</h6><h6>C</h6>";
        // Text that only looks like a tag name and non-heading tags such as hr are left alone.
        QTest::newRow("no headings") << "h3" << "<p>h2</p><hr>" << "<p>h2</p><hr>";
    }
    void fitAnswer() {
        QFETCH(QString, headStyle);
        QFETCH(QString, answer);
        QFETCH(QString, stored);
        const int pro = project("Agenda", "");
        // Section id 0 is passed, so there is no former HTML whose ids must be kept.
        QCOMPARE(AICore::FitAnswer(db(), pro, 0, headStyle, answer), stored);
    }

    // A free answer keeps its prose around fenced blocks; the fences themselves
    // never reach the section.
    void answerHtml_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("html");
        QTest::newRow("no fence: unchanged") << "<p>a</p>\nb" << "<p>a</p>\nb";
        // Prose outside the fence becomes paragraphs with & escaped. An html fence is inlined as
        // raw HTML without its fence lines.
        QTest::newRow("prose around html")
            << "Aqui tienes la seccion:\n\n```html\n<h2>Uso</h2>\n<p>Texto</p>\n```\n\nRevisa el tono & el estilo."
            << "<p>Aqui tienes la seccion:</p><h2>Uso</h2>\n<p>Texto</p><p>Revisa el tono &amp; el estilo.</p>";
        // A non-html fence becomes a pre block with < escaped and indentation kept. HTML outside
        // it is left as it came.
        QTest::newRow("code kept as text, indentation too")
            << "<p>Propuesta:</p>\n```pascal\n  if a < b then\n    Abre;\n```\n<p>Fin.</p>"
            << "<p>Propuesta:</p><pre>  if a &lt; b then\n    Abre;</pre><p>Fin.</p>";
        // A blank line separates paragraphs, while a single newline stays inside one. Without a
        // closing fence, the rest is kept as it came and the fence line itself is dropped.
        QTest::newRow("two paragraphs, unclosed fence")
            << "Uno\nsigue\n\nDos\n```\n<p>cola</p>" << "<p>Uno\nsigue</p><p>Dos</p><p>cola</p>";
        // CRLF is read as line breaks. The trailing CRLF after the closing fence adds nothing.
        QTest::newRow("CR LF lines") << "Hola\r\n```js\r\nx = 1;\r\n```\r\n" << "<p>Hola</p><pre>x = 1;</pre>";
    }
    void answerHtml() {
        QFETCH(QString, answer);
        QFETCH(QString, html);
        QCOMPARE(AICore::AnswerHtml(answer), html);
        // FitAnswer applies the same fence handling, so no fence reaches a stored section.
        QVERIFY(!AICore::FitAnswer(db(), project("Agenda", ""), 0, "h3", answer).contains("```"));
    }

    // Ids already used in the project are never given again; ids of the
    // section's former HTML stay (the model was asked to keep them).
    void fitAnswerIds() {
        const int pro = project("Agenda", "");
        // Section Uno already uses toc00001 and toc00002; a paragraph id counts as used too.
        section(pro, 1, "Uno", 0, "<h4 id=\"toc00001\">X</h4><p id=\"toc00002\">p</p>");
        // Dos's current HTML holds toc00009, and the same HTML is passed as the former content
        // below.
        const int dos = section(pro, 2, "Dos", 0, "<h4 id=\"toc00009\">Y</h4>");
        const QString out = AICore::FitAnswer(db(), pro, dos, "h3",
                                              "<h4 id=\"toc00009\">Y</h4><h4 id=\"toc00001\">Z</h4><h4 id=\"toc00009\">W</h4>",
                                              "<h4 id=\"toc00009\">Y</h4>");
        // The first toc00009 is kept because the former HTML had it. toc00001 belongs to Uno, so
        // the counter skips 1 and 2 and gives toc00003. The repeated toc00009 gets the next
        // number, toc00004.
        QCOMPARE(out, QString("<h4 id=\"toc00009\">Y</h4><h4 id=\"toc00003\">Z</h4><h4 id=\"toc00004\">W</h4>"));
        // The project's heading counter is left at the last number given, 4.
        QCOMPARE(column("SELECT NUMHEAD FROM PROJECTS WHERE IDPROJECT = " + QString::number(pro)), QStringList{"4"});
    }

    // A fill of five sections whose answers all number their headings from
    // toc00001: every id of the project is unique, every contents row links
    // to a heading of its own section, and no heading is above its title.
    void fillGivesUniqueHeadingIds() {
        const int pro = project("Agenda", "");
        // The index makes five sections. Every answer then numbers its two headings toc00001 and
        // toc00002, so all five collide before FitAnswer runs.
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, R"({"secciones": ["A", "B", "C", "D", "E"]})"));
        for (int i = 0; i < 5; ++i)
            m_svc->enqueue(FakeModelService::answer(
                aiOpenAI, QString("<h2 id=\"toc00001\">Parte %1</h2><p><a href=\"#toc00002\">abajo</a></p>"
                                  "<h3 id=\"toc00002\">Detalle %1</h3><p>%1</p>").arg(i)));
        const AICore::TFillResult r = AICore::FillProject(db(), context(pro), hooks());
        QCOMPARE(r.Done, 5);
        // A contents section first, as a user would add it.
        section(pro, 0, "Indice", 9, QVariant());
        db().exec("UPDATE SECTIONS SET HEADSTYLE = 'h3' WHERE IDTIPO = 9");

        QMap<QString, int> owner; // heading id -> section
        SqlStatement st = db().prepare("SELECT IDSECTION, HTML FROM SECTIONS WHERE IDTIPO = 0 ORDER BY POSIT");
        // Matches only headings whose id is their first attribute in double quotes, as FitAnswer
        // writes them.
        static const QRegularExpression heading("<h(\\d) id=\"([^\"]+)\">");
        static const QRegularExpression link("href=\"#([^\"]+)\"");
        while (st.next()) {
            const QString html = st.text(1);
            QStringList own;
            for (auto m = heading.globalMatch(html); m.hasNext();) {
                const auto h = m.next();
                // Under the h3 titles of the fill, every stored heading must be h4 or lower.
                QVERIFY2(h.captured(1).toInt() > 3, qPrintable(html)); // below the h3 title
                QVERIFY2(!owner.contains(h.captured(2)), qPrintable(h.captured(2)));
                owner.insert(h.captured(2), int(st.integer(0)));
                own << h.captured(2);
            }
            // Each section keeps both of its headings after renumbering.
            QCOMPARE(own.size(), 2);
            // The answer's own link follows its heading.
            QCOMPARE(link.match(html).captured(1), own[1]);
        }
        // Five sections times two headings, all with distinct ids.
        QCOMPARE(owner.size(), 10);

        const ProjectDoc::TAssembly a = ProjectDoc::Assemble(
            db(), pro, Json::parseObject(R"({"doc":{"autoNumbersSec":true,"autoNumbersHead":true}})"),
            Opciones.setPro);
        // Five section titles plus ten headings. The contents section's own title is not among
        // them.
        QCOMPARE(a.tocIds.size(), 15); // five titles and ten headings
        QCOMPARE(QSet<QString>(a.tocIds.begin(), a.tocIds.end()).size(), 15);
        for (const QString& id : a.tocIds)
            QCOMPARE(a.html.count("id=\"" + id + "\""), 1);
        // Each heading's row comes after its own section's title row.
        for (auto it = owner.cbegin(); it != owner.cend(); ++it)
            QCOMPARE(a.tocIds.indexOf(it.key()) - 1 - a.tocIds.indexOf("TIT" + QString::number(it.value())) <= 1, true);
    }

    // A cancel asked for while the last section was being written is a cancel.
    void cancelDuringTheLastSection() {
        const int pro = project("Agenda", "");
        section(pro, 1, "S1", 0, QVariant());
        section(pro, 2, "Glosario", 10, QVariant());
        bool cancelPending = false;
        AICore::TFillHooks h = hooks();
        const AICore::TAsk ask = h.Ask;
        // Captures by reference; cancelPending and ask outlive FillProject because they are locals
        // of this test.
        h.Ask = [&](const QString& p, bool json, QString& a) {
            // Setting the flag inside the request means Cancelled is first seen true only after
            // S1's answer has arrived.
            cancelPending = true; // clicked while the request was under way
            return ask(p, json, a);
        };
        h.Cancelled = [&] { return cancelPending; };
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, "<p>1</p>"));
        const AICore::TFillResult r = AICore::FillProject(db(), context(pro), h);
        QVERIFY(r.Cancelled);
        QCOMPARE(r.Done, 1);
        QCOMPARE(m_svc->requestCount(), 1); // not the glossary
        // The section whose request was under way is still saved. Id 1 is the first section of
        // this fresh database.
        QCOMPARE(AICore::SectionHtml(db(), 1), QString("<p>1</p>"));
        QCOMPARE(m_boxes.last(), "warning: Generacion cancelada despues de 1 secciones.\r\n\r\n"
                                 "Lo generado esta guardado. Vuelve a usar \"Rellena desde OpenAI\" para continuar.");
    }

    // Cancelled while the index was asked for: the sections are created
    // (the answer is kept) and nothing more is asked.
    void cancelDuringTheIndex() {
        const int pro = project("Agenda", "");
        bool cancelPending = false;
        AICore::TFillHooks h = hooks();
        const AICore::TAsk ask = h.Ask;
        h.Ask = [&](const QString& p, bool json, QString& a) {
            cancelPending = true;
            return ask(p, json, a);
        };
        h.Cancelled = [&] { return cancelPending; };
        // The index answer arrives after the flag is set, yet its titles are still used to create
        // the sections.
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, R"({"secciones": ["A", "B"]})"));
        const AICore::TFillResult r = AICore::FillProject(db(), context(pro), h);
        QVERIFY(r.Cancelled);
        QVERIFY(r.Changed);
        // Only the index request goes out; no section content is asked for.
        QCOMPARE(m_svc->requestCount(), 1);
        QCOMPARE(column("SELECT NAME FROM SECTIONS ORDER BY POSIT"), (QStringList{"A", "B"}));
        QVERIFY(m_boxes.last().startsWith("warning: Generacion cancelada despues de 0 secciones."));
    }

    // Titles of the index are cut to the 80 characters a section name holds.
    void longIndexTitles() {
        const int pro = project("Agenda", "");
        // A bare JSON array of one 100-character title, followed by that section's content answer.
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, "[\"" + QString(100, 't') + "\"]"));
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, "<p>t</p>"));
        AICore::FillProject(db(), context(pro), hooks());
        // The stored name keeps the first 80 characters of the title.
        QCOMPARE(column("SELECT NAME FROM SECTIONS"), QStringList{QString(80, 't')});
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestAIFill)
#include "tst_ai_fill.moc"
