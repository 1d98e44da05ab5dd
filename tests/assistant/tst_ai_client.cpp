// The model-service client against a local fake service: requests byte for
// byte, answer parsing, error bodies and statuses, transport failures and the
// model lists.
#include "assistant/AI.Ask.h"
#include "assistant/AI.Client.h"
#include "fakes/FakeModelService.h"
#include "platform/KeyProtection.h"
#include "fakes/RawHttpCapture.h"
#include "support/TestEnv.h"

#include <QTimer>
#include <QtTest>

#include <thread>

// Exercises the model-service client through in-process fake servers, covering the OpenAI,
// compatible, Anthropic and Gemini providers. Each test follows the same order: store provider
// settings in the global Opciones with configure, queue the canned replies the calls will consume,
// call Preguntar or ListarModelos, then check the TAIRespuesta fields or the captured request.
// FakeModelService records requests as parsed header pairs and bodies, while RawHttpCapture
// exposes the exact bytes of the request head. init and cleanup reset Opciones and the static
// TAIClient::Timeouts so that a row's settings never reach the next row. The metatype declaration
// lets TAIProvider serve as a QTest data column.
Q_DECLARE_METATYPE(TAIProvider)

namespace {
using Reply = FakeModelService::Reply;

// Stores URL, model and key for one provider in Opciones.setOp, which every TAIClient call below
// reads.
void configure(TAIProvider p, const QString& url, const QString& model, const QString& key) {
    TAI::SetUrl(Opciones.setOp, p, url);
    TAI::SetModelo(Opciones.setOp, p, model);
    // QVERIFY returns only from this helper when SetClave fails, so the calling test keeps
    // running; the failure is still recorded.
    QVERIFY(TAI::SetClave(Opciones.setOp, p, key));
}

// "name: value" lines of the headers, sorted; names in lower case.
QStringList headerLines(const FakeModelService::Request& r) {
    QStringList out;
    for (const auto& h : r.headers)
        out << QString::fromUtf8(h.first.toLower()) + QStringLiteral(": ") + QString::fromUtf8(h.second);
    // Sorting makes the comparison independent of the order headers were sent in. Only names are
    // lower-cased; values keep their case, so "Bearer sk-1" must match exactly.
    out.sort();
    return out;
}
// The prompt of the request tests as written inside the JSON body.
const QByteArray kPromptInJson = "Di \\\"hola\\\"\\ny \xc3\xb1";
} // namespace

class TestAIClient : public QObject {
    Q_OBJECT
private:
    // Rebuilt for every test function and data row by init.
    std::unique_ptr<TestEnv> m_env;

private slots:
    // Opciones and Timeouts() are process-wide, so each row starts from default options and
    // default time-outs.
    void init() {
        m_env = std::make_unique<TestEnv>();
        Opciones = TOpciones();
        TAIClient::Timeouts() = TAITimeouts();
    }
    // Time-outs are restored before the environment is torn down, so a shortened limit from a
    // transport test never reaches the next test.
    void cleanup() {
        TAIClient::Timeouts() = TAITimeouts();
        m_env.reset();
    }

    // These defaults share the unit that the time-out tests lower to 300 against 1200-step delays.
    void timeoutsOfTheCalls() {
        const TAITimeouts t;
        QCOMPARE(t.Connect, 15000);
        QCOMPARE(t.Preguntar, 180000);
        QCOMPARE(t.ListarModelos, 60000);
    }

    // Each row pairs a configured address with the target the client must send. OpenAI and
    // compatible keep the address as entered, and Gemini builds "models/<model>:generateContent"
    // onto the base. The json flag is expressed differently per provider, or not at all.
    void requestBytes_data() {
        QTest::addColumn<TAIProvider>("prov");
        QTest::addColumn<QString>("path"); // address entered, after the service's base
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("json");
        QTest::addColumn<QString>("expectedPath");
        QTest::addColumn<QStringList>("headers"); // besides host, accept and content-length
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("openai")
            << aiOpenAI << "/v1/chat/completions"
            << "gpt-4o"
            << "sk-1" << false << "/v1/chat/completions"
            << QStringList{"authorization: Bearer sk-1", "content-type: application/json"}
            << QByteArray(R"({"model":"gpt-4o","messages":[{"role":"user","content":"PROMPT"}]})");
        QTest::newRow("openai json") << aiOpenAI << "/v1/chat/completions"
                                     << "gpt-4o"
                                     << "sk-1" << true << "/v1/chat/completions"
                                     << QStringList{"authorization: Bearer sk-1",
                                                    "content-type: application/json"}
                                     << QByteArray(
                                            R"({"model":"gpt-4o","response_format":{"type":"json_object"},)"
                                            R"("messages":[{"role":"user","content":"PROMPT"}]})");
        // The fake service records the empty-key header as "Bearer" with no trailing blank,
        // although requestHeadOnTheWire shows "Bearer " on the wire; a trailing slash in the
        // address is not trimmed.
        QTest::newRow("compatible, empty key, address kept as entered")
            << aiCompatible << "/v1/chat/completions/"
            << "llama"
            << "" << true << "/v1/chat/completions/"
            << QStringList{"authorization: Bearer", "content-type: application/json"}
            << QByteArray(R"({"model":"llama","response_format":{"type":"json_object"},)"
                          R"("messages":[{"role":"user","content":"PROMPT"}]})");
        // Anthropic gets no JSON request field even with json true, and it always carries
        // max_tokens 16000 and the anthropic-version header.
        QTest::newRow("anthropic, json not expressed")
            << aiAnthropic << "/v1/messages"
            << "claude-opus-5"
            << "sk-ant" << true << "/v1/messages"
            << QStringList{"anthropic-version: 2023-06-01", "content-type: application/json",
                           "x-api-key: sk-ant"}
            << QByteArray(R"({"model":"claude-opus-5","max_tokens":16000,)"
                          R"("messages":[{"role":"user","content":"PROMPT"}]})");
        // "/v1beta//" loses both trailing slashes before
        // "/models/gemini-2.5-flash:generateContent" is added; json adds generationConfig after
        // contents.
        QTest::newRow("gemini, trailing slashes")
            << aiGemini << "/v1beta//"
            << "gemini-2.5-flash"
            << "g-key" << true << "/v1beta/models/gemini-2.5-flash:generateContent"
            << QStringList{"content-type: application/json", "x-goog-api-key: g-key"}
            << QByteArray(R"({"contents":[{"parts":[{"text":"PROMPT"}]}],)"
                          R"("generationConfig":{"responseMimeType":"application/json"}})");
        QTest::newRow("gemini, no json") << aiGemini << "/v1beta"
                                         << "gemini-pro"
                                         << "g" << false << "/v1beta/models/gemini-pro:generateContent"
                                         << QStringList{"content-type: application/json", "x-goog-api-key: g"}
                                         << QByteArray(R"({"contents":[{"parts":[{"text":"PROMPT"}]}]})");
    }
    void requestBytes() {
        QFETCH(TAIProvider, prov);
        QFETCH(QString, path);
        QFETCH(QString, model);
        QFETCH(QString, key);
        QFETCH(bool, json);
        QFETCH(QString, expectedPath);
        QFETCH(QStringList, headers);
        QFETCH(QByteArray, body);
        // The expected body gets the prompt as JSON text: the quotes and newline become \" and \n,
        // and other characters go through unescaped.
        body.replace("PROMPT", kPromptInJson);
        FakeModelService svc;
        QVERIFY(svc.isListening());
        configure(prov, svc.url(path), model, key);
        // A reply must be queued even though the answer is ignored, because only the request is
        // checked here.
        svc.enqueue(Reply::json("{}"));
        TAIClient::Preguntar(Opciones.setOp, prov, QString::fromUtf8("Di \"hola\"\ny ñ"), json);
        QCOMPARE(svc.requestCount(), 1);
        const auto r = svc.lastRequest();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(QString::fromUtf8(r.target), expectedPath);
        QCOMPARE(r.body, body);
        QStringList expected = headers;
        // Content-length is taken from the expected body after PROMPT was replaced, so it counts
        // the bytes actually sent.
        expected << "accept: */*" << QStringLiteral("content-length: %1").arg(body.size())
                 << QStringLiteral("host: 127.0.0.1:%1").arg(svc.port());
        expected.sort();
        QCOMPARE(headerLines(r), expected);
    }

    // The request head as sent, for an empty key (sent as an empty value) and a set one.
    void requestHeadOnTheWire_data() {
        QTest::addColumn<TAIProvider>("prov");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("auth");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("anthropic, empty key")
            << aiAnthropic << "" << QByteArray("x-api-key:\r\nanthropic-version: 2023-06-01\r\n") << "p";
        QTest::newRow("gemini, empty key") << aiGemini << "" << QByteArray("x-goog-api-key:\r\n") << "p";
        // For OpenAI the empty key still sends "Bearer " followed by a space, unlike the Anthropic
        // and Gemini rows, which send an empty value.
        QTest::newRow("openai, empty key")
            << aiOpenAI << "" << QByteArray("Authorization: Bearer \r\n") << "p";
        // a body over a megabyte goes at once, without a 100-continue exchange
        QTest::newRow("compatible, long prompt")
            << aiCompatible << "sk-9" << QByteArray("Authorization: Bearer sk-9\r\n")
            << QString(1100000, 'x');
    }
    void requestHeadOnTheWire() {
        QFETCH(TAIProvider, prov);
        QFETCH(QString, key);
        QFETCH(QByteArray, auth);
        QFETCH(QString, prompt);
        RawHttpCapture raw;
        QVERIFY(raw.port() > 0);
        configure(prov, raw.url("/v1"), "m", key);
        // RawHttpCapture, built without a scripted reply, answers with status 200, which proves
        // the whole request was accepted.
        const TAIRespuesta r = TAIClient::Preguntar(Opciones.setOp, prov, prompt, false);
        QCOMPARE(r.Status, 200);
        // The expected body comes from the same builder the client uses, so this test checks the
        // head and framing, not the JSON.
        const QByteArray body = TAIClient::BuildRequestBody(Opciones.setOp, prov, prompt, false);
        // The base "/v1" is sent unchanged except for Gemini, which appends the model path.
        const QByteArray path = prov == aiGemini ? "/v1/models/m:generateContent" : "/v1";
        // The exact comparison fixes the header order and casing: Host, Accept, Content-Type, the
        // provider's key lines, then Content-Length last. Any extra header, such as an Expect for
        // the long prompt row, makes the comparison fail.
        QCOMPARE(raw.head(), "POST " + path +
                                 " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(raw.port()) +
                                 "\r\nAccept: */*\r\nContent-Type: application/json\r\n" + auth +
                                 "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
        QCOMPARE(raw.body(), body);
    }

    void answers_data() {
        QTest::addColumn<TAIProvider>("prov");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        // Blanks around the content are trimmed, so " Hola " becomes "Hola".
        QTest::newRow("openai") << aiOpenAI
                                << QByteArray(
                                       R"({"choices":[{"message":{"role":"assistant","content":" Hola "}}]})")
                                << "Hola"
                                << "";
        // A json-tagged code fence around the content is removed, leaving only the object inside
        // it.
        QTest::newRow("openai fenced json")
            << aiOpenAI
            << QByteArray("{\"choices\":[{\"message\":{\"content\":\"```json\\n{\\\"a\\\":1}\\n```\"}}]}")
            << "{\"a\":1}"
            << "";
        // Only the first choice is read; "dos" is dropped.
        QTest::newRow("openai second choice ignored")
            << aiCompatible
            << QByteArray(R"({"choices":[{"message":{"content":"uno"}},{"message":{"content":"dos"}}]})")
            << "uno"
            << "";
        // A null content, like an empty choices list, gives empty text with no error, so Ok is
        // false without a message.
        QTest::newRow("openai null content")
            << aiOpenAI << QByteArray(R"({"choices":[{"message":{"content":null}}]})") << ""
            << "";
        QTest::newRow("openai no choices") << aiOpenAI << QByteArray(R"({"choices":[]})") << ""
                                           << "";
        // Blocks whose type is not "text" are skipped even if they carry a text member, and only
        // the first text block is used; "otra" is not joined on.
        QTest::newRow("anthropic thinking block first")
            << aiAnthropic
            << QByteArray(R"({"content":[{"type":"thinking","thinking":"hmm","text":"no"},)"
                          R"({"type":"text","text":"Respuesta"},{"type":"text","text":"otra"}]})")
            << "Respuesta"
            << "";
        QTest::newRow("anthropic without text block")
            << aiAnthropic << QByteArray(R"({"content":[{"type":"tool_use","text":"x"}]})") << ""
            << "";
        QTest::newRow("anthropic content not an array")
            << aiAnthropic << QByteArray(R"({"content":"texto"})") << ""
            << "";
        // Unlike Anthropic, Gemini joins the text parts of the first candidate, skipping parts
        // without text: "Uno, " + "dos" gives "Uno, dos".
        QTest::newRow("gemini parts joined")
            << aiGemini
            << QByteArray(
                   R"({"candidates":[{"content":{"parts":[{"text":"Uno, "},{"inlineData":{}},{"text":"dos"}]}},)"
                   R"({"content":{"parts":[{"text":"otro"}]}}]})")
            << "Uno, dos"
            << "";
        // The fence is removed only after the parts are joined, because the opening and closing
        // fences arrive in different parts.
        QTest::newRow("gemini fenced")
            << aiGemini
            << QByteArray(R"({"candidates":[{"content":{"parts":[{"text":"```\n[1,2]\n"},)"
                          R"({"text":"```"}]}}]})")
            << "[1,2]"
            << "";
        QTest::newRow("gemini no candidates") << aiGemini << QByteArray(R"({"candidates":[]})") << ""
                                              << "";
        // A body that is not JSON, or JSON that is not an object, gives empty text and an empty
        // error rather than a parse message.
        QTest::newRow("not json") << aiOpenAI << QByteArray("<html>hola</html>") << ""
                                  << "";
        QTest::newRow("json array") << aiOpenAI << QByteArray(R"([{"choices":[]}])") << ""
                                    << "";
        QTest::newRow("blank answer")
            << aiOpenAI << QByteArray(R"({"choices":[{"message":{"content":"  \n "}}]})") << ""
            << "";
        // An error object is reported even under status 200, as "message (code)".
        QTest::newRow("error body with status 200")
            << aiOpenAI << QByteArray(R"({"error":{"message":"cuota","code":"insufficient_quota"}})") << ""
            << "cuota (insufficient_quota)";
    }
    void answers() {
        QFETCH(TAIProvider, prov);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QFETCH(QString, error);
        FakeModelService svc;
        configure(prov, svc.url("/api"), "m", "k");
        svc.enqueue(Reply::json(body));
        const TAIRespuesta r = TAIClient::Preguntar(Opciones.setOp, prov, "p", false);
        // Status and reason come from the fake reply in every row, whether or not any text was
        // found.
        QCOMPARE(r.Status, 200);
        QCOMPARE(r.StatusText, QStringLiteral("OK"));
        QCOMPARE(r.Cuerpo, QString::fromUtf8(body));
        QCOMPARE(r.Texto, text);
        // Ok holds exactly when the extracted text is not empty.
        QCOMPARE(r.Ok, !text.isEmpty());
        QCOMPARE(r.Error, error);
    }

    // A request that expects JSON takes the fenced block out of the words
    // around it; a free answer keeps its prose around its code blocks, and
    // loses the fence only when it is nothing but one block.
    void answerTextByRequest_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("json");
        QTest::addColumn<QString>("text");
        const QString prose = "Cambia el bucle:\n```pascal\n  for I := 0 to N do\n    Inc(X);\n```\nY prueba de nuevo.";
        // With json true the fenced block is cut out even when it sits in the middle of a line of
        // words.
        QTest::newRow("json: block inside words") << "Mira: ```x = 1``` fin" << true << "x = 1";
        QTest::newRow("json: block after prose")
            << "Aqui tienes:\n```json\n{\"a\":1}\n```\nSuerte." << true << "{\"a\":1}";
        QTest::newRow("free: prose around a block") << prose << false << prose;
        // A free answer is only trimmed at its ends; an inline block inside words keeps its
        // fences.
        QTest::newRow("free: inline block") << " Mira: ```x = 1``` fin " << false << "Mira: ```x = 1``` fin";
        QTest::newRow("free: two blocks") << "```\nA\n```\ny\n```\nB\n```" << false << "```\nA\n```\ny\n```\nB\n```";
        // A lone block loses its fences and its language tag, leaving "<p>Hola</p>".
        QTest::newRow("free: one block alone") << "\n```html\n<p>Hola</p>\n```\n" << false << "<p>Hola</p>";
    }
    void answerTextByRequest() {
        QFETCH(QString, answer);
        QFETCH(bool, json);
        QFETCH(QString, text);
        FakeModelService svc;
        configure(aiOpenAI, svc.url("/v1/chat/completions"), "m", "k");
        svc.enqueue(FakeModelService::answer(aiOpenAI, answer));
        const TAIRespuesta r = TAIClient::Preguntar(Opciones.setOp, aiOpenAI, "p", json);
        QVERIFY(r.Ok);
        QCOMPARE(r.Texto, text);
        // The two halves used by the window give the same.
        svc.enqueue(FakeModelService::answer(aiOpenAI, answer));
        const Http::Request req = TAIClient::PreparaPregunta(Opciones.setOp, aiOpenAI, "p", json);
        QCOMPARE(TAIClient::EnviaPregunta(aiOpenAI, req, json).Texto, text);
    }

    // An answer over the size limit is refused with a message instead of filling memory.
    void hugeAnswerIsRefused() {
        FakeModelService svc;
        configure(aiOpenAI, svc.url("/api"), "m", "k");
        // The leading spaces keep the body valid JSON, so only its size can cause the refusal.
        svc.enqueue(Reply::json(QByteArray(33 * 1024 * 1024, ' ') + "{}"));
        const TAIRespuesta r = TAIClient::Preguntar(Opciones.setOp, aiOpenAI, "p", false);
        QVERIFY(!r.Ok);
        QVERIFY2(r.Error.contains("demasiado grande"), qPrintable(r.Error));
        // The refused body is not kept in Cuerpo either.
        QVERIFY(r.Cuerpo.isEmpty());
    }

    // An answer that breaks off, or one over the size limit, reached the
    // service: it is never reported as a failed connection.
    void cutOrHugeAnswerIsNotAConnectionFailure_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("error");
        // Content-Length promises 5000 bytes, but the server sends fewer and closes the
        // connection, so the body arrives short.
        QTest::newRow("cut short") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n"
                                                 "{\"choices\":[{\"message\":")
                                   << "llegado incompleta";
        // With no Content-Length the body runs until the close, and it is larger than the size
        // limit.
        QTest::newRow("too large") << "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(33 * 1024 * 1024, ' ')
                                   << "demasiado grande";
    }
    void cutOrHugeAnswerIsNotAConnectionFailure() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, error);
        RawHttpCapture server(reply);
        QVERIFY(server.port() > 0);
        configure(aiCompatible, server.url("/v1/chat/completions"), "m", "k");
        const TAIRespuesta r = TAIClient::Preguntar(Opciones.setOp, aiCompatible, "p", false);
        QVERIFY(!r.Ok);
        // Both cases set Incompleta, which is what ErrorText uses to tell a partial answer from a
        // failed connection.
        QVERIFY(r.Incompleta);
        QVERIFY2(r.Error.contains(error), qPrintable(r.Error));
        const QString shown = TAIAsk::ErrorText(Opciones.setOp, aiCompatible, r);
        // The shown text must name the partial reception and include the client's own error, never
        // the connection message.
        QVERIFY2(!shown.contains("No se ha podido conectar"), qPrintable(shown));
        QVERIFY2(shown.contains("no se ha podido recibir entera"), qPrintable(shown));
        QVERIFY2(shown.contains(error), qPrintable(shown));
    }

    // A binary answer is shown without its control characters.
    void binaryAnswerShownLegibly() {
        TAIRespuesta r;
        r.Status = 500;
        const char binary[] = "\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x07\x1b[31m";
        // Using sizeof minus one keeps the embedded zero bytes that a C-string conversion would
        // cut off, and fromLatin1 turns each byte into one character.
        r.Cuerpo = QString::fromLatin1(QByteArray(binary, sizeof binary - 1));
        TAIRespuesta ok = r;
        ok.Status = 200;
        for (const QString& shown :
             {TAIAsk::ErrorText(Opciones.setOp, aiCompatible, r), TAIAsk::NoTextText(aiCompatible, ok)}) {
            QVERIFY(shown.contains("IHDR"));
            // Allowed characters are printable ones outside 0x7F–0x9F, plus CR, LF and tab; the
            // IHDR check shows the printable run survives the filtering.
            for (const QChar c : shown)
                QVERIFY2(c >= QChar(0x20) ? (c.unicode() < 0x7F || c.unicode() > 0x9F) : (c == '\r' || c == '\n' || c == '\t'),
                         qPrintable(QString::number(c.unicode(), 16)));
        }
    }

    // A stored key that the key file cannot open is not sent; the message names the file.
    void unreadableKeyIsNotSent() {
        FakeModelService svc;
        configure(aiOpenAI, svc.url("/api"), "m", "k");
        {
            // The key file is overwritten only after configure has stored the key, so the stored
            // key no longer matches the file that should open it.
            QFile f(KeyProtection::KeyFilePath());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(32, 'r'));
        }
        // A reply is queued so that a request, had one been sent, would succeed; the zero count
        // below is the real check.
        svc.enqueue(Reply::json("{}"));
        const TAIRespuesta r = TAIClient::Preguntar(Opciones.setOp, aiOpenAI, "p", false);
        QVERIFY(!r.Ok);
        QVERIFY2(r.Error.contains(KeyProtection::KeyFilePath()), qPrintable(r.Error));
        // A zero count shows the request was never sent, rather than sent without a key.
        QCOMPARE(svc.requests().size(), 0);
    }

    void errorStatuses_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("401 message and text code")
            << 401 << "Unauthorized"
            << QByteArray(R"({"error":{"message":"Incorrect API key","type":"x","code":"invalid_api_key"}})")
            << "Incorrect API key (invalid_api_key)";
        QTest::newRow("429 numeric code")
            << 429 << "Too Many Requests" << QByteArray(R"({"error":{"message":"Despacio","code":429}})")
            << "Despacio (429)";
        // An empty code string counts as missing, so the status member is used instead.
        QTest::newRow("500 status when code empty")
            << 500 << "Internal Server Error"
            << QByteArray(R"({"error":{"code":"","message":"Fallo","status":"INTERNAL"}})")
            << "Fallo (INTERNAL)";
        QTest::newRow("401 plain-text error")
            << 401 << "Unauthorized" << QByteArray(R"({"error":"bad key"})") << "bad key";
        QTest::newRow("500 not json") << 500 << "Internal Server Error" << QByteArray("Internal error") << "";
        // A non-2xx status makes the call fail even when the body holds a valid answer; neither
        // text nor error is produced.
        QTest::newRow("429 with an answer body")
            << 429 << "Too Many Requests" << QByteArray(R"({"choices":[{"message":{"content":"x"}}]})") << "";
    }
    void errorStatuses() {
        QFETCH(int, status);
        QFETCH(QString, reason);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        FakeModelService svc;
        configure(aiOpenAI, svc.url("/v1/chat/completions"), "m", "k");
        svc.enqueue(Reply::json(body, status));
        // json is true here, and the error handling is the same as without it.
        const TAIRespuesta r = TAIClient::Preguntar(Opciones.setOp, aiOpenAI, "p", true);
        QVERIFY(!r.Ok);
        QCOMPARE(r.Status, status);
        QCOMPARE(r.StatusText, reason);
        QCOMPARE(r.Cuerpo, QString::fromUtf8(body));
        QCOMPARE(r.Error, error);
        QCOMPARE(r.Texto, QString());
        // the model list reports the same way
        svc.enqueue(Reply::json(body, status));
        // The pre-filled entry shows that a failed listing clears the caller's list instead of
        // leaving stale names.
        QStringList models{"viejo"};
        const TAIRespuesta l = TAIClient::ListarModelos(Opciones.setOp, aiOpenAI, models);
        QVERIFY(!l.Ok);
        QCOMPARE(l.Status, status);
        QCOMPARE(l.Error, error);
        QVERIFY(models.isEmpty());
    }

    void mensajeError_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blanks") << " \n "
                                << "";
        QTest::newRow("not json") << "Bad Gateway"
                                  << "";
        QTest::newRow("array") << R"([{"error":"x"}])"
                               << "";
        QTest::newRow("no error member") << R"({"message":"x"})"
                                         << "";
        QTest::newRow("message and numeric code") << R"({"error":{"message":"m","code":429}})"
                                                  << "m (429)";
        QTest::newRow("status used when no code")
            << R"({"error":{"message":"m","status":"PERMISSION_DENIED"}})"
            << "m (PERMISSION_DENIED)";
        QTest::newRow("code wins over status") << R"({"error":{"message":"m","code":"c","status":"s"}})"
                                               << "m (c)";
        QTest::newRow("message alone") << R"({"error":{"message":"solo"}})"
                                       << "solo";
        // With no message the result still starts with the space before the parentheses.
        QTest::newRow("code alone") << R"({"error":{"code":401}})"
                                    << " (401)";
        QTest::newRow("plain text") << R"({"error":"bad key"})"
                                    << "bad key";
        QTest::newRow("null error") << R"({"error":null})"
                                    << "";
        // Blanks around the body are ignored before it is parsed.
        QTest::newRow("surrounding blanks") << "  {\"error\":\"x\"}  "
                                            << "x";
    }
    void mensajeError() {
        QFETCH(QString, body);
        QFETCH(QString, message);
        QCOMPARE(TAIClient::MensajeError(body), message);
    }

    void transportFailures_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("refused connection") << 0;
        QTest::newRow("answer too slow") << 1;
        QTest::newRow("no address entered") << 2;
        QTest::newRow("line break in the key") << 3;
    }
    void transportFailures() {
        QFETCH(int, kind);
        FakeModelService svc;
        // The closed port is made for every row but used only by kind 0.
        ClosedPort closed;
        QVERIFY(closed.port() > 0);
        switch (kind) {
        case 0:
            configure(aiCompatible, closed.url("/v1/chat/completions"), "m", "k");
            break;
        case 1:
            configure(aiCompatible, svc.url("/v1/chat/completions"), "m", "k");
            // Both limits are shortened because both calls below go to the same slow service.
            TAIClient::Timeouts().Preguntar = 300;
            TAIClient::Timeouts().ListarModelos = 300;
            // One delayed reply is queued for each call; requestCount 2 later shows that both
            // requests were sent and then timed out.
            svc.enqueue(Reply::delayed(20000, R"({"choices":[{"message":{"content":"tarde"}}]})"));
            svc.enqueue(Reply::delayed(20000, R"({"data":[{"id":"tarde"}]})"));
            break;
        case 2:
            configure(aiCompatible, "", "m", "k");
            break;
        case 3:
            // The CR LF inside the key would start a new header line, so the request is refused
            // before sending, and the count stays at zero.
            configure(aiCompatible, svc.url("/v1/chat/completions"), "m", "k\r\nX-Other: 1");
            break;
        }
        const TAIRespuesta r = TAIClient::Preguntar(Opciones.setOp, aiCompatible, "p", false);
        QVERIFY(!r.Ok);
        QCOMPARE(r.Status, 0);
        QVERIFY2(!r.Error.isEmpty(), "the failure is described");
        // Transport failures leave every reply field empty and report only through Error and a
        // zero status.
        QVERIFY(r.Texto.isEmpty() && r.Cuerpo.isEmpty() && r.StatusText.isEmpty());
        QStringList models{"viejo"};
        const TAIRespuesta l = TAIClient::ListarModelos(Opciones.setOp, aiCompatible, models);
        QVERIFY(!l.Ok);
        QCOMPARE(l.Status, 0);
        QVERIFY(!l.Error.isEmpty());
        QVERIFY(models.isEmpty());
        if (kind == 1) {
            QVERIFY2(r.Error.contains("timed out", Qt::CaseInsensitive), qPrintable(r.Error));
            // The listing also reaches the service, so its request adds to the count.
            QCOMPARE(svc.requestCount(), 2);
        }
        // Neither the question nor the listing is sent with the broken key.
        if (kind == 3) QCOMPARE(svc.requestCount(), 0);
    }

    // The question and the model list each wait for their own time-out: an
    // answer slower than one call's limit and quicker than the other's.
    void eachCallHasItsOwnTimeout_data() {
        QTest::addColumn<int>("askMs");
        QTest::addColumn<int>("listMs");
        QTest::newRow("question cut short") << 300 << 8000;
        QTest::newRow("model list cut short") << 8000 << 300;
    }
    void eachCallHasItsOwnTimeout() {
        QFETCH(int, askMs);
        QFETCH(int, listMs);
        FakeModelService svc;
        configure(aiOpenAI, svc.url("/v1/chat/completions"), "m", "k");
        TAIClient::Timeouts().Preguntar = askMs;
        TAIClient::Timeouts().ListarModelos = listMs;
        // A 1200 delay sits between 300 and 8000, so only the call whose limit is 8000 waits long
        // enough. For the first row the question fails with status 0, while the listing returns
        // {"m1"}.
        svc.enqueue(Reply::delayed(1200, R"({"choices":[{"message":{"content":"hola"}}]})"));
        const TAIRespuesta r = TAIClient::Preguntar(Opciones.setOp, aiOpenAI, "p", false);
        // A timed-out question reports status 0, not the status the late reply would have had.
        QCOMPARE(r.Ok, askMs > 1200);
        QCOMPARE(r.Status, askMs > 1200 ? 200 : 0);
        svc.enqueue(Reply::delayed(1200, R"({"data":[{"id":"m1"}]})"));
        QStringList models;
        const TAIRespuesta l = TAIClient::ListarModelos(Opciones.setOp, aiOpenAI, models);
        QCOMPARE(l.Ok, listMs > 1200);
        QCOMPARE(models, listMs > 1200 ? QStringList{"m1"} : QStringList());
    }

    void modelLists_data() {
        QTest::addColumn<TAIProvider>("prov");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expectedPath");
        QTest::addColumn<QStringList>("authHeaders");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("models");
        // The entries mix usable ids with a blank id, a bare number and an object without id; only
        // "gpt-b" and "gpt-a" survive, in the order they were sent and unsorted.
        const QByteArray data =
            R"({"object":"list","data":[{"id":"gpt-b"},{"id":" "},7,{"name":"x"},{"id":"gpt-a"}]})";
        QTest::newRow("openai chat address") << aiOpenAI << "/v1/chat/completions"
                                             << "/v1/models" << QStringList{"authorization: Bearer k"} << data
                                             << QStringList{"gpt-b", "gpt-a"};
        QTest::newRow("compatible base address") << aiCompatible << "/v1"
                                                 << "/v1/models" << QStringList{"authorization: Bearer k"}
                                                 << data << QStringList{"gpt-b", "gpt-a"};
        QTest::newRow("compatible trailing slash") << aiCompatible << "/v1/chat/completions/"
                                                   << "/v1/models" << QStringList{"authorization: Bearer k"}
                                                   << data << QStringList{"gpt-b", "gpt-a"};
        QTest::newRow("anthropic")
            << aiAnthropic << "/v1/messages"
            << "/v1/models" << QStringList{"anthropic-version: 2023-06-01", "x-api-key: k"}
            << QByteArray(
                   R"({"data":[{"type":"model","id":"claude-x","display_name":"X"}],"has_more":false})")
            << QStringList{"claude-x"};
        // The "models/" prefix is stripped, and entries without supportedGenerationMethods are
        // kept. An entry is dropped when its list lacks an exact, case-sensitive
        // "generateContent": "GenerateContent" fails. A name without the prefix is kept unchanged.
        QTest::newRow("gemini filtered by generation method")
            << aiGemini << "/v1beta/"
            << "/v1beta/models" << QStringList{"x-goog-api-key: k"}
            << QByteArray(
                   R"({"models":[{"name":"models/gemini-a","supportedGenerationMethods":["generateContent","countTokens"]},)"
                   R"({"name":"models/embedding","supportedGenerationMethods":["embedContent"]},)"
                   R"({"name":"models/gemini-b"},)"
                   R"({"name":"models/gemini-c","supportedGenerationMethods":["GenerateContent"]},)"
                   R"({"name":"tuned/x","supportedGenerationMethods":["generateContent"]}]})")
            << QStringList{"gemini-a", "gemini-b", "tuned/x"};
        // When both arrays are present, "models" is read and "data" ignored.
        QTest::newRow("models preferred to data")
            << aiOpenAI << "/v1"
            << "/v1/models" << QStringList{"authorization: Bearer k"}
            << QByteArray(R"({"data":[{"id":"d"}],"models":[{"id":"m"}]})") << QStringList{"m"};
        // An answer with no list, or one that is not JSON, still reports status 200 but leaves Ok
        // false with an empty list.
        QTest::newRow("no list") << aiOpenAI << "/v1"
                                 << "/v1/models" << QStringList{"authorization: Bearer k"}
                                 << QByteArray(R"({"object":"list"})") << QStringList{};
        QTest::newRow("not json") << aiOpenAI << "/v1"
                                  << "/v1/models" << QStringList{"authorization: Bearer k"}
                                  << QByteArray("ok") << QStringList{};
    }
    void modelLists() {
        QFETCH(TAIProvider, prov);
        QFETCH(QString, path);
        QFETCH(QString, expectedPath);
        QFETCH(QStringList, authHeaders);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, models);
        FakeModelService svc;
        configure(prov, svc.url(path), "m", "k");
        svc.enqueue(Reply::json(body));
        QStringList got{"viejo"};
        const TAIRespuesta r = TAIClient::ListarModelos(Opciones.setOp, prov, got);
        QCOMPARE(got, models);
        // A listing counts as Ok only when at least one model was found.
        QCOMPARE(r.Ok, !models.isEmpty());
        QCOMPARE(r.Status, 200);
        QCOMPARE(r.Cuerpo, QString::fromUtf8(body));
        QVERIFY(r.Texto.isEmpty());
        const auto req = svc.lastRequest();
        QCOMPARE(req.method, QByteArray("GET"));
        QCOMPARE(QString::fromUtf8(req.target), expectedPath);
        QVERIFY(req.body.isEmpty());
        QStringList expected = authHeaders;
        // A GET carries no content-type or content-length, only the provider's key headers, accept
        // and host.
        expected << "accept: */*" << QStringLiteral("host: 127.0.0.1:%1").arg(svc.port());
        expected.sort();
        QCOMPARE(headerLines(req), expected);
    }

    // On the thread of the application object the call keeps the event loop
    // running (timers fire, windows repaint) until the answer arrives.
    void eventsRunWhileWaiting() {
        FakeModelService svc;
        configure(aiOpenAI, svc.url("/v1/chat/completions"), "m", "k");
        svc.enqueue(Reply::delayed(600, R"({"choices":[{"message":{"content":"listo"}}]})"));
        int ticks = 0;
        // The 20 step timer runs many times during the 600 step delay, but only if the call lets
        // the event loop run while it waits.
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
        timer.start(20);
        const TAIRespuesta r = TAIClient::Preguntar(Opciones.setOp, aiOpenAI, "p", false);
        QCOMPARE(r.Texto, QStringLiteral("listo"));
        // QTEST_GUILESS_MAIN runs these tests on the application object's thread, which is the
        // case this test covers.
        QVERIFY2(ticks > 0, "the event loop ran during the request");
    }

    void callFromAWorkerThread() {
        FakeModelService svc;
        configure(aiOpenAI, svc.url("/v1/chat/completions"), "m", "k");
        svc.enqueue(Reply::json(R"({"choices":[{"message":{"content":"desde hilo"}}]})"));
        TAIRespuesta r;
        // A plain std::thread has no Qt event loop of its own, yet the call must still finish; r
        // is read only after join.
        std::thread worker([&] { r = TAIClient::Preguntar(Opciones.setOp, aiOpenAI, "p", false); });
        worker.join();
        QVERIFY(r.Ok);
        QCOMPARE(r.Texto, QStringLiteral("desde hilo"));
    }
};

// The application object is created without a GUI, so the client is tested without windows.
QTEST_GUILESS_MAIN(TestAIClient)
#include "tst_ai_client.moc"
