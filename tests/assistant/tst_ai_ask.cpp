// The request runner of the AI commands against the local fake model
// service: attempts, waits between them (on a fake clock and once on the real
// one) and the explanation shown for each kind of failure.
#include "assistant/AI.Ask.h"
#include "fakes/FakeModelService.h"
#include "support/TestEnv.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <QtTest>

namespace {
using Reply = FakeModelService::Reply;
using Replies = QList<Reply>;
} // namespace
// Registers the reply list with the meta-type system so that addColumn<Replies> and QFETCH can
// carry it.
Q_DECLARE_METATYPE(Replies)

class TestAIAsk : public QObject {
    Q_OBJECT
private:
    // Recreated in init and destroyed in cleanup, so each test function starts from a fresh
    // environment.
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FakeModelService> m_svc;

private slots:
    // Runs before each test. Options and time-outs are reset, and the fake service must be
    // listening before its URL is stored. The provider is OpenAI with model gpt-test, the name the
    // 404 and 400 messages quote back. SetClave reports failure through its return value.
    void init() {
        m_env = std::make_unique<TestEnv>();
        Opciones = TOpciones();
        TAIClient::Timeouts() = TAITimeouts();
        m_svc = std::make_unique<FakeModelService>();
        QVERIFY(m_svc->isListening());
        TAI::SetProveedorTexto(Opciones.setOp, aiOpenAI);
        TAI::SetUrl(Opciones.setOp, aiOpenAI, m_svc->url("/v1/chat/completions"));
        TAI::SetModelo(Opciones.setOp, aiOpenAI, "gpt-test");
        QVERIFY(TAI::SetClave(Opciones.setOp, aiOpenAI, "sk-1"));
    }
    // The service is destroyed before the environment, and the time-outs are reset so that a
    // shortened Preguntar does not carry into the next test.
    void cleanup() {
        m_svc.reset();
        TAIClient::Timeouts() = TAITimeouts();
        m_env.reset();
    }

    // waits lists the seconds handed to the waiter between attempts, with none after the last
    // attempt. Example: 503 then 200 makes 2 attempts and one wait of 3. Three 429 replies make 3
    // attempts with waits 3 and 8, and then the request fails.
    void retriesAndMessages_data() {
        QTest::addColumn<Replies>("replies");
        QTest::addColumn<int>("timeoutMs"); // 0: the default time-out
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QList<int>>("waits");
        QTest::addColumn<QString>("message"); // the whole text, or its start when it ends with "..."
        // The detail line joins message and code as 'Rate limit reached (rate_limit_exceeded)'.
        const QByteArray rate = R"({"error":{"message":"Rate limit reached","code":"rate_limit_exceeded"}})";
        // Every expected message uses CRLF line breaks.
        const QString crlf = "\r\n";

        QTest::newRow("503 then 200") << Replies{Reply::json(R"({"error":"busy"})", 503),
                                                 FakeModelService::answer(aiOpenAI, "Hola")}
                                      << 0 << true << 2 << QList<int>{3} << "";
        QTest::newRow("500, 502, then 200")
            << Replies{Reply::text("oops", 500), Reply::text("bad gateway", 502), FakeModelService::answer(aiOpenAI, "Hola")}
            << 0 << true << 3 << QList<int>{3, 8} << "";
        QTest::newRow("three 429")
            << Replies{Reply::json(rate, 429), Reply::json(rate, 429), Reply::json(rate, 429)} << 0 << false << 3
            << QList<int>{3, 8}
            << "Se han hecho demasiadas peticiones a OpenAI en poco tiempo," + crlf +
                   "o se ha agotado la cuota del periodo." + crlf + crlf + "Espera un momento y vuelve a intentarlo." +
                   crlf + crlf + "Detalle del servidor (429 Too Many Requests):" + crlf +
                   "Rate limit reached (rate_limit_exceeded)";
        // A 429 whose body carries insufficient_quota is not retried: one attempt, no waits, and a
        // different explanation from a plain rate limit.
        QTest::newRow("quota exhausted")
            << Replies{Reply::json(R"({"error":{"message":"No credit","type":"insufficient_quota"}})", 429)} << 0
            << false << 1 << QList<int>{}
            << "La cuenta de OpenAI se ha quedado sin saldo." + crlf + crlf +
                   "La clave es correcta, pero la cuenta no tiene credito, y sin credito el" + crlf +
                   "proveedor rechaza todas las peticiones. Anade saldo en el panel de OpenAI." + crlf + crlf +
                   "Despues de recargar puede tardar unos minutos en quedar disponible." + crlf + crlf +
                   "Detalle del servidor (429 Too Many Requests):" + crlf + "No credit";
        // credit_balance_exhausted on a 503 stops retrying. The message is still the one for a
        // 503, with the raw body as detail.
        QTest::newRow("credit exhausted on a 503")
            << Replies{Reply::json(R"({"type":"credit_balance_exhausted"})", 503)} << 0 << false << 1 << QList<int>{}
            << "El servicio de OpenAI esta teniendo problemas en este momento." + crlf + crlf +
                   "No es un fallo de Murelo ni de tu clave: vuelve a intentarlo dentro de un rato." + crlf + crlf +
                   "Detalle del servidor (503 Service Unavailable):" + crlf + R"({"type":"credit_balance_exhausted"})";
        QTest::newRow("401")
            << Replies{Reply::json(R"({"error":{"message":"Incorrect API key","code":"invalid_api_key"}})", 401)} << 0
            << false << 1 << QList<int>{}
            << "La clave de API de OpenAI no es valida, ha sido revocada o no tiene" + crlf +
                   "permiso para usar este modelo." + crlf + crlf +
                   "Revisala en Ajustes del programa, apartado Proveedor IA." + crlf + crlf +
                   "Detalle del servidor (401 Unauthorized):" + crlf + "Incorrect API key (invalid_api_key)";
        // An empty body yields no server detail section.
        QTest::newRow("404 names the model")
            << Replies{Reply::text("", 404)} << 0 << false << 1 << QList<int>{}
            << "El modelo \"gpt-test\" no existe o no esta disponible para tu clave" + crlf + "de OpenAI." + crlf +
                   crlf + "Cambialo en Ajustes del programa, apartado Proveedor IA, campo Modelo.";
        QTest::newRow("400") << Replies{Reply::json(R"({"error":"bad field"})", 400)} << 0 << false << 1
                             << QList<int>{}
                             << "OpenAI ha rechazado la peticion por un problema en los datos enviados." + crlf + crlf +
                                    "Lo mas habitual es que el modelo \"gpt-test\" no admita alguna" + crlf +
                                    "de las opciones usadas. Prueba con otro modelo en Ajustes del programa." + crlf +
                                    crlf + "Detalle del servidor (400 Bad Request):" + crlf + "bad field";
        // The body is trimmed before it is shown, so '  teapot  ' appears as 'teapot'.
        QTest::newRow("418 other") << Replies{Reply::text("  teapot  ", 418)} << 0 << false << 1 << QList<int>{}
                                   << "OpenAI ha rechazado la peticion." + crlf + crlf +
                                          "Detalle del servidor (418 I'm a teapot):" + crlf + "teapot";
        // Content made only of spaces counts as no text. The raw body is shown in full.
        const QByteArray noText = R"({"choices":[{"message":{"content":"   "}}]})";
        QTest::newRow("200 without text") << Replies{Reply::json(noText)} << 0 << false << 1 << QList<int>{}
                                          << "La respuesta de OpenAI no trae ningun texto." + crlf + crlf +
                                                 "Respuesta recibida:" + crlf + QString::fromUtf8(noText);
        // Each reply is delayed 3000 ms against a 300 ms time-out, so all three attempts fail. The
        // system's reason text varies, so only the fixed start of the message is checked.
        QTest::newRow("time-out") << Replies{Reply::delayed(3000), Reply::delayed(3000), Reply::delayed(3000)} << 300
                                  << false << 3 << QList<int>{3, 8}
                                  << "No se ha podido conectar con OpenAI." + crlf + crlf +
                                         "Comprueba la conexion a internet y que la URL del proveedor sea correcta en" +
                                         crlf + "Ajustes del programa, apartado Proveedor IA." + crlf + crlf +
                                         "El sistema ha dado este motivo para el fallo de la conexion:" + crlf +
                                         "...";
    }
    // requestCount equal to attempts shows that each counted attempt reached the service. The
    // waits are checked twice: once as seen by the waiter and once as reported in Esperas.
    void retriesAndMessages() {
        QFETCH(Replies, replies);
        QFETCH(int, timeoutMs);
        QFETCH(bool, ok);
        QFETCH(int, attempts);
        QFETCH(QList<int>, waits);
        QFETCH(QString, message);
        for (const Reply& r : replies) m_svc->enqueue(r);
        // Preguntar is changed only for rows that give a time-out. Zero keeps the default.
        if (timeoutMs > 0) TAIClient::Timeouts().Preguntar = timeoutMs;
        // A fake clock: the waits are recorded and take no time.
        QList<int> waited;
        const TAIAsk::Result r = TAIAsk::AskAI(Opciones.setOp, TAI::ProveedorTexto(Opciones.setOp), "Di hola",
                                               false, {}, [&](int s) { waited << s; });
        QCOMPARE(r.Ok, ok);
        QCOMPARE(r.Intentos, attempts);
        QCOMPARE(m_svc->requestCount(), attempts);
        QCOMPARE(waited, waits);
        QCOMPARE(r.Esperas, waits);
        if (ok) {
            QCOMPARE(r.Texto, QString("Hola"));
            QVERIFY(r.Mensaje.isEmpty());
        } else if (message.endsWith("...")) {
            // chopped(3) removes the trailing '...' from the expected prefix.
            QVERIFY2(r.Mensaje.startsWith(message.chopped(3)), qPrintable(r.Mensaje));
            // The message must be strictly longer, meaning some reason text follows the fixed
            // part.
            QVERIFY(r.Mensaje.size() > message.size()); // the transport failure follows
        } else {
            QCOMPARE(r.Mensaje, message);
        }
        // Every attempt carries the same request.
        for (const auto& req : m_svc->requests())
            QCOMPARE(FakeModelService::promptOf(aiOpenAI, req), QString("Di hola"));
    }

    // Status 0 is retried, and so are 429 and statuses from 500 through 599. 600 and 401 are not.
    // The quota and credit markers stop a retry, and the quota match is case-sensitive:
    // INSUFFICIENT_QUOTA is still retried.
    void retryable_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("retry");
        QTest::newRow("0") << 0 << "" << true;
        QTest::newRow("429") << 429 << "{}" << true;
        QTest::newRow("500") << 500 << "" << true;
        QTest::newRow("599") << 599 << "" << true;
        QTest::newRow("600") << 600 << "" << false;
        QTest::newRow("401") << 401 << "" << false;
        QTest::newRow("429 quota") << 429 << "x insufficient_quota x" << false;
        QTest::newRow("429 quota other case") << 429 << "INSUFFICIENT_QUOTA" << true;
        QTest::newRow("0 credit") << 0 << "credit_balance_exhausted" << false;
    }
    void retryable() {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(bool, retry);
        TAIRespuesta r;
        r.Status = status;
        r.Cuerpo = body;
        QCOMPARE(TAIAsk::IsRetryableAIError(r), retry);
    }

    // The extra text sits between the explanation and the server detail, with blank lines on both
    // sides. The 400-character body is cut to its first 300 characters.
    void extraTextBeforeDetail() {
        TAIRespuesta r;
        r.Status = 500;
        r.StatusText = "Internal Server Error";
        r.Cuerpo = QString(400, 'x');
        const QString m = TAIAsk::ErrorText(Opciones.setOp, aiAnthropic, r, "Seccion: Alcance");
        QVERIFY(m.startsWith("El servicio de Anthropic (Claude) esta teniendo problemas"));
        QVERIFY(m.endsWith("\r\n\r\nSeccion: Alcance\r\n\r\nDetalle del servidor (500 Internal Server Error):\r\n" +
                           QString(300, 'x')));
    }

    // The real wait: the clock runs its seconds while timers and other events
    // go on. It never ends early (a busy machine can only make it later), and
    // it ends once its time is up: it looks at the clock and at the cancel
    // at least every tenth of a second, and no more often than that while
    // time is left, so a wait that overran would be asked many more times.
    void realWaitKeepsEventsGoing() {
        bool fired = false;
        // A timer due at 200 ms must fire during a wait of one second, which shows that events
        // keep running.
        QTimer::singleShot(200, [&] { fired = true; });
        // Once this 1000 ms deadline has expired, the wait is shown to have lasted at least one
        // second.
        const QDeadlineTimer whole(1000);
        int looks = 0;
        TAIAsk::WaitSeconds(1, false, [&looks] {
            ++looks;
            return false;
        });
        QVERIFY(whole.hasExpired());
        QVERIFY(fired);
        // Looking about every 100 ms over one second gives roughly 10 looks. The upper limit of 15
        // leaves room for a slow machine.
        QVERIFY2(looks >= 1 && looks <= 15, qPrintable(QString::number(looks)));
        // A cancel ends the wait at the first look.
        looks = 0;
        // A cancel returning true on the first look must end even a five-second wait right away.
        TAIAsk::WaitSeconds(5, true, [&looks] {
            ++looks;
            return true;
        });
        QCOMPARE(looks, 1);
    }

    // 503 then 200 with the real waiter: one pause, of three seconds.
    void realRetryTiming() {
        // Uses the real waiter, so the single retry pause of 3 seconds actually passes, and the
        // 3000 ms deadline must have expired when AskAI returns.
        m_svc->enqueue(Reply::json("{}", 503));
        m_svc->enqueue(FakeModelService::answer(aiOpenAI, "Listo"));
        QList<int> pauses;
        const QDeadlineTimer three(3000);
        const TAIAsk::Result r = TAIAsk::AskAI(Opciones.setOp, aiOpenAI, "p", true, {}, [&pauses](int s) {
            pauses << s;
            TAIAsk::WaitSeconds(s);
        });
        QVERIFY(r.Ok);
        QCOMPARE(r.Texto, QString("Listo"));
        QCOMPARE(pauses, QList<int>{3});
        QVERIFY(three.hasExpired());
    }
};

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is defined in
// this .cpp file.
QTEST_MAIN(TestAIAsk)
#include "tst_ai_ask.moc"
