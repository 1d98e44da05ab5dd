// PlantUML figures: the request sent for a text (exact path, UTF-8), the
// local PlantUML server of tools/, the figure dialog's preview, title and
// results, and the editor's word groups, completion and abbreviations.
#include "editors/figures/Select.PlantUML.Core.h"
#include "editors/figures/Select.PlantUML.Memo.h"
#include "editors/figures/Select.PlantUML.h"
#include "editors/shared/Editors.Unsaved.h"
#include "fakes/FakeModelService.h"
#include "fakes/PlantUmlServer.h"
#include "support/TestEnv.h"

#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {
const QByteArray kTinySvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\"/>";

// Runs PlantUml::TokenizeLine on one line from the given carry-over state and turns each run into
// "group:text", joined with "|", so a whole tokenization becomes one string a test can compare.
// When endState is given, the state left at the line's end is written there, so a test can feed it
// into the next line.
QString DescribeLine(const QString& line, int state = 0, int* endState = nullptr) {
    // r.attr is used directly as an index into this table, so it must lie in 0..8. The expected
    // strings in wordGroups depend on this exact order of the nine names.
    static const char* names[] = {"default", "keyword", "direction", "gantt",  "colour",
                                  "string",  "comment", "number",    "symbol"};
    std::vector<Highlight::Run> runs;
    const int end = PlantUml::TokenizeLine(line, state, runs);
    if (endState) *endState = end;
    QStringList parts;
    // Each run's text is cut from the line by its start and length. Runs that cover the line
    // without gaps give back every character in order, blanks included.
    for (const Highlight::Run& r : runs)
        parts << QString::fromLatin1(names[r.attr]) + QLatin1Char(':') + line.mid(r.start, r.length);
    return parts.join(QLatin1Char('|'));
}

// Pairs the test environment with scripted message boxes. Tests queue each expected box with
// expect before the action that shows it, then check allConsumed, shown and failures. Every test
// here calls start before building a dialog.
struct DialogFixture {
    TestEnv env;
    ScriptedDialogs boxes;
    bool start() { return env.startDataModule(); }
    // Waits for the dialog's request to come back.
    static bool settle(TFSelectPlantUML& dlg) {
        // Polls every 20 ms for up to 60 s. QTest::qWait runs the event loop, which lets the reply
        // be delivered. If the request is still pending at the deadline, the function returns
        // false, so the caller's QVERIFY fails instead of hanging.
        QDeadlineTimer deadline(60000);
        while (dlg.RequestPending() && !deadline.hasExpired()) QTest::qWait(20);
        return !dlg.RequestPending();
    }
};
} // namespace

class TestPlantUml : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the text as typed in the editor, the text actually sent, and the uppercase
    // hex of the sent text's UTF-8 bytes.
    void requestText_data() {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QByteArray>("hex");
        // Empty input stays empty: no line end is added, and the hex and URL suffix are empty too.
        QTest::newRow("empty") << QString() << QString() << QByteArray();
        // A single line gets a CRLF terminator: "abc" becomes "abc\r\n", five bytes 61 62 63 0D 0A
        // written as ten hex digits.
        QTest::newRow("abc") << QStringLiteral("abc") << QStringLiteral("abc\r\n") << QByteArray("6162630D0A");
        // A bare LF becomes CRLF, and the last line gets one as well.
        QTest::newRow("lines") << QStringLiteral("a\nb") << QStringLiteral("a\r\nb\r\n")
                               << QByteArray("610D0A620D0A");
        // Text that already ends in CRLF is sent unchanged. The final line end does not open an
        // empty extra line, and the blank line in the middle is kept.
        QTest::newRow("last line end opens no line")
            << QStringLiteral("a\r\n\r\nb\r\n") << QStringLiteral("a\r\n\r\nb\r\n") << QByteArray("610D0A0D0A620D0A");
        // Non-ASCII letters are sent as UTF-8, each of these two taking two bytes.
        QTest::newRow("accents as UTF-8") << QStringLiteral("Ñú") << QStringLiteral("Ñú\r\n")
                                          << QByteArray("C391C3BA0D0A");
        // One character needs three UTF-8 bytes and the emoji needs four. The emoji is a surrogate
        // pair inside QString, so the encoding has to work on whole code points.
        QTest::newRow("outside any 8-bit code page") << QStringLiteral("€😀") << QStringLiteral("€😀\r\n")
                                                      << QByteArray("E282ACF09F98800D0A");
    }
    void requestText() {
        QFETCH(QString, editor);
        QFETCH(QString, sent);
        QFETCH(QByteArray, hex);
        // The three helpers chain: RequestText normalizes the line ends, HexText encodes the
        // result, and RequestUrl appends "/svg/~h" plus that hex to the base.
        QCOMPARE(PlantUml::RequestText(editor), sent);
        QCOMPARE(PlantUml::HexText(sent), hex);
        QCOMPARE(PlantUml::RequestUrl(QStringLiteral("http://h/plantuml"), sent),
                 QStringLiteral("http://h/plantuml/svg/~h") + QString::fromLatin1(hex));
    }

    // Each row pairs a line with the run string DescribeLine should produce when starting from
    // state 0.
    void wordGroups_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("runs");
        // Each blank between words is its own symbol run. Quoted text, quotes included, is a
        // single string run.
        QTest::newRow("keywords, symbols, strings")
            << QStringLiteral("actor User as \"Usuario\"")
            << QStringLiteral("keyword:actor|symbol: |default:User|symbol: |keyword:as|symbol: |string:\"Usuario\"");
        // The "#" joins the blank before it in one symbol run, and the colour name after it forms
        // its own run. "12" is a number.
        QTest::newRow("direction, colour, number")
            << QStringLiteral("left to right #red 12")
            << QStringLiteral("direction:left|symbol: |direction:to|symbol: |direction:right|symbol: #|colour:red"
                              "|symbol: |number:12");
        // "[" and "]" merge with the blanks next to them into symbol runs, while the bracketed
        // name stays default.
        QTest::newRow("gantt words and markers")
            << QStringLiteral("@startgantt [T] lasts 3 days")
            << QStringLiteral("gantt:@startgantt|symbol: [|default:T|symbol:] |gantt:lasts|symbol: |number:3"
                              "|symbol: |gantt:days");
        // A single quote starts a comment that runs to the end of the line. It takes in the double
        // quotes inside, so no string run appears.
        QTest::newRow("quote comment to the end") << QStringLiteral("A -> B ' note \"x\"")
                                                  << QStringLiteral("default:A|symbol: -> |default:B|symbol: "
                                                                    "|comment:' note \"x\"");
    }
    void wordGroups() {
        QFETCH(QString, line);
        QFETCH(QString, runs);
        QCOMPARE(DescribeLine(line), runs);
    }

    // A block comment opened with /' carries across lines. The first line ends in state 1, and the
    // second line, started from that state, begins inside the comment until '/ closes it. Ordinary
    // words follow, and the end state returns to 0.
    void blockCommentSpansLines() {
        // Starts at -1 so the check shows DescribeLine really wrote the state.
        int state = -1;
        QCOMPARE(DescribeLine(QStringLiteral("A /' one"), 0, &state), QStringLiteral("default:A|symbol: |comment:/' one"));
        QCOMPARE(state, 1);
        QCOMPARE(DescribeLine(QStringLiteral("two '/ actor"), state, &state),
                 QStringLiteral("comment:two '/|symbol: |keyword:actor"));
        QCOMPARE(state, 0);
    }

    // FakeModelService records the last request it received, which lets the test check the HTTP
    // method and the exact target path.
    void sendsExactPath() {
        // The request as it goes on the wire, for plain and accented text.
        FakeModelService svc;
        QVERIFY(svc.isListening());
        // The fallback answers every request with the tiny SVG, which FetchSvg returns unchanged.
        svc.setFallback(FakeModelService::Reply::text(kTinySvg));
        const QString base = svc.url(QStringLiteral("/plantuml"));
        QCOMPARE(PlantUml::FetchSvg(PlantUml::RequestUrl(base, QStringLiteral("abc\r\n"))), kTinySvg);
        QCOMPARE(svc.lastRequest().method, QByteArray("GET"));
        // The path is the base path plus /svg/~h plus the hex, with nothing else added or escaped.
        QCOMPARE(svc.lastRequest().target, QByteArray("/plantuml/svg/~h6162630D0A"));
        PlantUml::FetchSvg(PlantUml::RequestUrl(base, QStringLiteral("Ñú\r\n")));
        QCOMPARE(svc.lastRequest().target, QByteArray("/plantuml/svg/~hC391C3BA0D0A"));
        // Any status but 200 gives nothing; no answer at all throws.
        svc.setFallback(FakeModelService::Reply::text("<svg>error</svg>", 400));
        QCOMPARE(PlantUml::FetchSvg(PlantUml::RequestUrl(base, QStringLiteral("x\r\n"))), QByteArray());
        // ClosedPort supplies a URL where nothing listens. With no answer at all, FetchSvg throws
        // std::runtime_error instead of returning empty, so callers can tell a refusal from a
        // connection failure.
        ClosedPort closed;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 PlantUml::FetchSvg(PlantUml::RequestUrl(closed.url(), QStringLiteral("x\r\n"))));
    }

    // Uses the real local server. The accented names come back in the SVG only if the server reads
    // the hex as UTF-8.
    void localServerRendersUtf8() {
        PlantUmlServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        const QString text = QStringLiteral("@startuml\r\nAna -> Begoña: ¿qué tal?\r\n@enduml\r\n");
        const QByteArray svg = PlantUml::FetchSvg(PlantUml::RequestUrl(server.baseUrl(), text));
        // A drawing is recognised as an XML document that contains an svg element.
        QVERIFY(svg.startsWith("<?xml"));
        QVERIFY(svg.contains("<svg"));
        QVERIFY(svg.contains(QStringLiteral("Begoña").toUtf8()));
        QVERIFY(svg.contains(QStringLiteral("¿qué tal?").toUtf8()));
        // A text PlantUML rejects is not a picture.
        QCOMPARE(PlantUml::FetchSvg(PlantUml::RequestUrl(server.baseUrl(), QStringLiteral("@startuml\r\nesto no es nada\r\n"
                                                                                            "@enduml\r\n"))),
                 QByteArray());
    }

    // Takes a new figure through the steps in order: empty text, nothing typed, drawing the text,
    // the missing-title warning, then acceptance.
    void dialogPreviewAndAccept() {
        DialogFixture fx;
        QVERIFY(fx.start());
        PlantUmlServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        TFSelectPlantUML dlg;
        // The arguments are the stored drawing, the PlantUML text, the title and the server base
        // URL, as the later checks of SvgData, PlantText and edTitle show.
        dlg.Iniciar({}, QString(), QString(), server.baseUrl());
        // An empty text sends nothing.
        dlg.syncData();
        // syncData with empty text starts no request.
        QVERIFY(!dlg.RequestPending());
        // Nothing typed: Guardar closes with 5.
        dlg.butAceptar->click();
        // With nothing typed, Guardar closes the dialog with result 5, not Accepted.
        QCOMPARE(dlg.result(), 5);

        // Guardar draws the typed text first; with no title yet it then
        // warns, and the dialog stays with the drawing.
        dlg.setResult(0);
        dlg.memPlant->setText(QStringLiteral("@startuml\nAna -> Begoña: hola\n@enduml"));
        // Queued before the click: the warning comes only after the drawing arrives, while settle
        // runs the event loop.
        fx.boxes.expect(DialogKind::Warning, DM->Lng("infDiagramNeedTitle"));
        dlg.butAceptar->click();
        // The click starts the fetch asynchronously. butSync stays disabled while the request is
        // pending and is enabled again once it settles.
        QVERIFY(dlg.RequestPending());
        QVERIFY(!dlg.butSync->isEnabled());
        QVERIFY(DialogFixture::settle(dlg));
        QVERIFY(fx.boxes.allConsumed());
        // A result of 0 means the dialog stayed open after the warning.
        QCOMPARE(dlg.result(), 0);
        QVERIFY(dlg.Changed());
        QVERIFY(dlg.butSync->isEnabled());
        // Kept so the test can check that acceptance leaves this same drawing in place.
        const QByteArray svg = dlg.SvgData();
        QVERIFY(svg.contains(QStringLiteral("Begoña").toUtf8()));
        dlg.edTitle->setText(QStringLiteral("Saludo"));
        // With both a drawing and a title, Guardar accepts. Title, text as typed (still LF, not
        // CRLF) and drawing are what the caller reads back.
        dlg.butAceptar->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.Title(), QStringLiteral("Saludo"));
        QCOMPARE(dlg.PlantText(), QStringLiteral("@startuml\nAna -> Begoña: hola\n@enduml"));
        QCOMPARE(dlg.SvgData(), svg);
        QVERIFY2(fx.boxes.failures().isEmpty(), qPrintable(fx.boxes.failures().join('\n')));
    }

    void dialogServerErrors_data() {
        // Kind 0 sends a text the real server rejects; kind 1 points at a closed port.
        QTest::addColumn<int>("kind"); // 0 text PlantUML rejects, 1 server down
        QTest::newRow("rejected text") << 0;
        QTest::newRow("server down") << 1;
    }
    void dialogServerErrors() {
        QFETCH(int, kind);
        DialogFixture fx;
        QVERIFY(fx.start());
        PlantUmlServer server;
        ClosedPort closed;
        // The closed port is the default. The real server is required only when kind 0 uses it.
        QString base = closed.url(QStringLiteral("/plantuml"));
        if (kind == 0) {
            QVERIFY2(server.isRunning(), qPrintable(server.error()));
            base = server.baseUrl();
        }
        TFSelectPlantUML dlg;
        // A stored figure with an existing drawing, a text the server rejects, and a title.
        dlg.Iniciar(kTinySvg, QStringLiteral("@startuml\nesto no es nada\n@enduml"), QStringLiteral("Viejo"), base);
        fx.boxes.expect(DialogKind::Error, DM->Lng("infErrorGetPlantUML"));
        dlg.syncData();
        QVERIFY(DialogFixture::settle(dlg));
        QVERIFY(fx.boxes.allConsumed());
        // A failed fetch leaves Changed false and keeps the earlier drawing.
        QVERIFY(!dlg.Changed());
        QCOMPARE(dlg.SvgData(), kTinySvg); // the previous picture stays
        dlg.butAceptar->click();
        // Because nothing changed, Guardar closes with 5, the same as for an untouched new figure.
        QCOMPARE(dlg.result(), 5);
        QVERIFY2(fx.boxes.failures().isEmpty(), qPrintable(fx.boxes.failures().join('\n')));
    }

    // A new figure whose drawing did not come (server down, text rejected,
    // an answer that is no SVG) cannot be accepted, even with a title:
    // Guardar asks for the drawing again and says why it did not come.
    void noDrawingNoFigure_data() {
        // Kind 0 never reaches the fake service. Kinds 1 and 2 get, respectively, a 400 plain-text
        // reply and a 200 HTML page.
        QTest::addColumn<int>("kind"); // 0 server down, 1 rejected text, 2 status 200 but not an SVG
        QTest::newRow("server down") << 0;
        QTest::newRow("rejected text") << 1;
        QTest::newRow("not an SVG") << 2;
    }
    void noDrawingNoFigure() {
        QFETCH(int, kind);
        DialogFixture fx;
        QVERIFY(fx.start());
        ClosedPort closed;
        FakeModelService svc;
        svc.setFallback(kind == 1 ? FakeModelService::Reply::text("ERROR\n2\nSyntax Error?", 400)
                                  : FakeModelService::Reply{200, "<html><body>Portal</body></html>", "text/html"});
        // Only kind 0 uses the closed port. The other kinds go to the fake service, so the number
        // of requests it received can be counted.
        const QString base = kind == 0 ? closed.url(QStringLiteral("/plantuml")) : svc.url(QStringLiteral("/plantuml"));
        TFSelectPlantUML dlg;
        dlg.Iniciar({}, QStringLiteral("@startuml\nA -> B\n@enduml"), QString(), base);
        fx.boxes.expect(DialogKind::Error, DM->Lng("infErrorGetPlantUML"));
        dlg.syncData();
        QVERIFY(DialogFixture::settle(dlg));
        QVERIFY(fx.boxes.allConsumed());
        dlg.edTitle->setText(QStringLiteral("Con título"));
        // A typed title alone counts as a change, yet acceptance still needs a drawing.
        QVERIFY(dlg.Changed());
        fx.boxes.expect(DialogKind::Error, DM->Lng("infErrorGetPlantUML"));
        // Guardar asks for the drawing again, and the same error is shown again.
        dlg.butAceptar->click();
        QVERIFY(DialogFixture::settle(dlg));
        QVERIFY(fx.boxes.allConsumed());
        QCOMPARE(dlg.result(), 0);
        QVERIFY(dlg.SvgData().isEmpty());
        // The fake saw exactly two requests: one from syncData and one from Guardar.
        if (kind != 0) QCOMPARE(svc.requestCount(), 2);
        QVERIFY2(fx.boxes.failures().isEmpty(), qPrintable(fx.boxes.failures().join('\n')));
    }

    // The server's own plain-text reason follows the error message.
    void serverReasonShown() {
        DialogFixture fx;
        QVERIFY(fx.start());
        FakeModelService svc;
        // The 400 body is UTF-8 plain text; it should reach the message box decoded.
        svc.setFallback(FakeModelService::Reply::text(QStringLiteral("El texto del diagrama usa «!include».").toUtf8(), 400));
        TFSelectPlantUML dlg;
        dlg.Iniciar({}, QStringLiteral("!include x"), QString(), svc.url(QStringLiteral("/plantuml")));
        // The expected box text is the message, a blank line, then the server's body.
        fx.boxes.expect(DialogKind::Error, DM->Lng("infErrorGetPlantUML") + QStringLiteral("\n\nEl texto del diagrama usa «!include»."));
        dlg.syncData();
        QVERIFY(DialogFixture::settle(dlg));
        QVERIFY(fx.boxes.allConsumed());
        QVERIFY2(fx.boxes.failures().isEmpty(), qPrintable(fx.boxes.failures().join('\n')));
    }

    void answerAfterCloseTouchesNothing() {
        DialogFixture fx;
        QVERIFY(fx.start());
        FakeModelService svc;
        svc.setFallback(FakeModelService::Reply{200, kTinySvg, "image/svg+xml", 400});
        {
            // Closed, still alive: the late picture is not taken.
            TFSelectPlantUML dlg;
            dlg.Iniciar({}, QStringLiteral("A -> B"), QString(), svc.url(QStringLiteral("/plantuml")));
            dlg.syncData();
            // Cancel while the request is still pending; the dialog closes as Rejected.
            dlg.butCancelar->click();
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
            // Waits until the request reaches the fake. The extra 800 ms of event processing gives
            // any reply time to be handled before the checks.
            QTRY_COMPARE_WITH_TIMEOUT(svc.requestCount(), 1, 10000);
            QTest::qWait(800);
            QVERIFY(dlg.SvgData().isEmpty());
            QVERIFY(!dlg.Changed());
        }
        {
            // Gone: the answer finds nothing to touch (and nothing crashes).
            auto* dlg = new TFSelectPlantUML;
            dlg->Iniciar({}, QStringLiteral("A -> B"), QString(), svc.url(QStringLiteral("/plantuml")));
            dlg->syncData();
            // The dialog is deleted while its request is still pending. The test passes only if
            // the later reply causes no crash and shows no box.
            delete dlg;
            QTRY_COMPARE_WITH_TIMEOUT(svc.requestCount(), 2, 10000);
            QTest::qWait(800);
        }
        QVERIFY2(fx.boxes.failures().isEmpty(), qPrintable(fx.boxes.failures().join('\n')));
        // No box at all was shown in either case.
        QVERIFY(fx.boxes.shown().isEmpty());
    }

    void titleChangeCounts() {
        DialogFixture fx;
        QVERIFY(fx.start());
        TFSelectPlantUML dlg;
        // Points at port 1 on localhost. No drawing is requested here, so the port is never
        // contacted.
        dlg.Iniciar(kTinySvg, QStringLiteral("A -> B"), QStringLiteral("Uno"), QStringLiteral("http://127.0.0.1:1"));
        QVERIFY(!dlg.Changed());
        QCOMPARE(dlg.edTitle->text(), QStringLiteral("Uno"));
        QCOMPARE(dlg.SvgData(), kTinySvg);
        dlg.edTitle->setText(QStringLiteral("Dos"));
        // Changing only the title counts as a change. With the stored drawing present, Guardar
        // then accepts.
        QVERIFY(dlg.Changed());
        dlg.butAceptar->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    // Escape in the code editor closes the dialog like the other insert
    // dialogs; with a typed change it asks first; an open completion list
    // takes its Escape itself.
    void escapeFromTheCodeEditor() {
        DialogFixture fx;
        QVERIFY(fx.start());
        // Shows the dialog and focuses the code editor. Key clicks need an active window, so the
        // helper returns whether the window became active.
        const auto open = [](TFSelectPlantUML& dlg) {
            dlg.Iniciar(kTinySvg, QStringLiteral("A -> B"), QStringLiteral("Uno"), QStringLiteral("http://127.0.0.1:1"));
            dlg.show();
            dlg.activateWindow();
            dlg.memPlant->setFocus();
            return QTest::qWaitForWindowActive(&dlg);
        };
        {
            TFSelectPlantUML dlg;
            QVERIFY(open(dlg));
            // With the text unchanged, Escape closes the dialog as Rejected without asking
            // anything.
            QTest::keyClick(dlg.memPlant, Qt::Key_Escape);
            QVERIFY(!dlg.isVisible());
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
        }
        {
            TFSelectPlantUML dlg;
            QVERIFY(open(dlg));
            // Moves to row 0, column 6 (the end of "A -> B"), then starts a new line and types
            // "a". Ctrl+Space then opens the completion list.
            dlg.memPlant->setCursorPosition(0, 6);
            QTest::keyClick(dlg.memPlant, Qt::Key_Return);
            QTest::keyClicks(dlg.memPlant, QStringLiteral("a"));
            QTest::keyClick(dlg.memPlant, Qt::Key_Space, Qt::ControlModifier);
            QTRY_VERIFY(dlg.memPlant->isListActive());
            // The first Escape only closes the completion list. The dialog stays open and no box
            // appears.
            QTest::keyClick(dlg.memPlant, Qt::Key_Escape);
            QVERIFY(!dlg.memPlant->isListActive());
            QVERIFY(dlg.isVisible());
            QVERIFY(fx.boxes.shown().isEmpty());
            // With the scripted answer 2, the dialog stays open. With 7, the next Escape closes it
            // as Rejected.
            fx.boxes.expect(DialogKind::QuestionCancel, "¿Desea guardar los cambios?", {2, {}});
            QTest::keyClick(dlg.memPlant, Qt::Key_Escape);
            QVERIFY(dlg.isVisible());
            fx.boxes.expect(DialogKind::QuestionCancel, "¿Desea guardar los cambios?", {7, {}});
            QTest::keyClick(dlg.memPlant, Qt::Key_Escape);
            QVERIFY(!dlg.isVisible());
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
        }
        QVERIFY2(fx.boxes.failures().isEmpty(), qPrintable(fx.boxes.failures().join('\n')));
        QVERIFY(fx.boxes.allConsumed());
    }

    // "Sí" to the question after typing: what was typed is drawn and taken,
    // never dropped because no drawing had been asked for yet.
    void saveAnswerDrawsWhatWasTyped() {
        DialogFixture fx;
        QVERIFY(fx.start());
        PlantUmlServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        const QString typed = QStringLiteral("@startuml\nCliente -> Tienda: pedido\n@enduml");
        {
            // A new figure with its title typed: drawn, then accepted.
            TFSelectPlantUML dlg;
            dlg.Iniciar({}, QString(), QString(), server.baseUrl());
            dlg.show();
            dlg.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&dlg));
            dlg.edTitle->setText(QStringLiteral("Pedido"));
            dlg.memPlant->setText(typed);
            dlg.memPlant->setFocus();
            // The scripted answer 6 makes the dialog draw the typed text and then accept it. Up to
            // 60 s is allowed because the real server does the drawing.
            fx.boxes.expect(DialogKind::QuestionCancel, "¿Desea guardar los cambios?", {6, {}});
            QTest::keyClick(dlg.memPlant, Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), 60000);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QCOMPARE(dlg.PlantText(), typed);
            QVERIFY(dlg.SvgData().contains("Tienda"));
        }
        {
            // A stored figure whose text was changed: the new text is drawn;
            // the old drawing is never taken for it.
            TFSelectPlantUML dlg;
            dlg.Iniciar(kTinySvg, QStringLiteral("A -> B"), QStringLiteral("Uno"), server.baseUrl());
            dlg.show();
            dlg.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&dlg));
            dlg.memPlant->setText(typed);
            fx.boxes.expect(DialogKind::QuestionCancel, "¿Desea guardar los cambios?", {6, {}});
            // MayDiscard returns false: the dialog is not discarded, and the answer starts the
            // drawing.
            QVERIFY(!UnsavedGuard::MayDiscard(&dlg));
            QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), 60000);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QVERIFY(dlg.SvgData().contains("Tienda"));
        }
        {
            // The server cannot draw it: an error, and the dialog keeps the text.
            TFSelectPlantUML dlg;
            // Port 1 gets no answer, so the drawing started by the save answer fails.
            dlg.Iniciar({}, QString(), QStringLiteral("Pedido"), QStringLiteral("http://127.0.0.1:1"));
            dlg.show();
            dlg.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&dlg));
            dlg.memPlant->setText(typed);
            fx.boxes.expect(DialogKind::QuestionCancel, "¿Desea guardar los cambios?", {6, {}});
            // After the question comes an error box. Its text is not checked here.
            fx.boxes.expect(DialogKind::Error, QString(), {});
            QVERIFY(!UnsavedGuard::MayDiscard(&dlg));
            QVERIFY(DialogFixture::settle(dlg));
            // QTRY because the error box appears only once the failed reply has been handled.
            QTRY_VERIFY(fx.boxes.allConsumed());
            QVERIFY(dlg.isVisible());
            QCOMPARE(dlg.PlantText(), typed);
        }
        QVERIFY2(fx.boxes.failures().isEmpty(), qPrintable(fx.boxes.failures().join('\n')));
    }

    // Guardar on a stored figure whose text was changed, without asking for
    // the drawing first: the new text is drawn and taken; a drawing that does
    // not come says why and keeps the dialog with the typed text.
    void editedFigureSaveKeepsTheEdit_data() {
        QTest::addColumn<int>("kind"); // 0 drawn, 1 server down, 2 rejected text
        QTest::newRow("drawn") << 0;
        QTest::newRow("server down") << 1;
        QTest::newRow("rejected text") << 2;
    }
    void editedFigureSaveKeepsTheEdit() {
        QFETCH(int, kind);
        DialogFixture fx;
        QVERIFY(fx.start());
        PlantUmlServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        ClosedPort closed;
        TFSelectPlantUML dlg;
        dlg.Iniciar(kTinySvg, QStringLiteral("@startuml\nA -> B\n@enduml"), QStringLiteral("Uno"),
                    kind == 1 ? closed.url(QStringLiteral("/plantuml")) : server.baseUrl());
        dlg.show();
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        const QString typed = kind == 2 ? QStringLiteral("@startuml\nesto no es nada\n@enduml")
                                        : QStringLiteral("@startuml\nCliente -> Tienda: pedido\n@enduml");
        dlg.memPlant->setText(typed);
        // An error box is expected only when the drawing does not come.
        if (kind != 0) fx.boxes.expect(DialogKind::Error, DM->Lng("infErrorGetPlantUML"));
        // A real mouse click on Guardar, with no syncData before it.
        QTest::mouseClick(dlg.butAceptar, Qt::LeftButton);
        QVERIFY(DialogFixture::settle(dlg));
        QVERIFY(fx.boxes.allConsumed());
        if (kind == 0) {
            QTRY_VERIFY(!dlg.isVisible());
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QCOMPARE(dlg.PlantText(), typed);
            QVERIFY(dlg.SvgData().contains("Tienda"));
            // The stored title is kept unchanged.
            QCOMPARE(dlg.Title(), QStringLiteral("Uno"));
        } else {
            QVERIFY(dlg.isVisible());
            QCOMPARE(dlg.result(), 0);
            // Why it did not come follows the message: the server's own reason, or the connection's.
            const QString said = fx.boxes.shown().last().text;
            // The text must be the message plus a blank line, with at least one more character
            // after that for the reason.
            QVERIFY2(said.startsWith(DM->Lng("infErrorGetPlantUML") + "\n\n") &&
                         said.size() > DM->Lng("infErrorGetPlantUML").size() + 2,
                     qPrintable(said));
            QCOMPARE(dlg.PlantText(), typed);
            // A failure leaves the old drawing in place, while PlantText keeps the edit.
            QCOMPARE(dlg.SvgData(), kTinySvg); // the old drawing stays shown, and is not taken
        }
        QVERIFY2(fx.boxes.failures().isEmpty(), qPrintable(fx.boxes.failures().join('\n')));
    }

    // Guardar with no text to draw says so, and blames no server: nothing
    // was asked of it.
    void saveWithoutText_data() {
        QTest::addColumn<bool>("stored"); // a stored figure whose text was typed away, or a new one
        QTest::newRow("new figure with a title") << false;
        QTest::newRow("stored figure emptied") << true;
    }
    void saveWithoutText() {
        QFETCH(bool, stored);
        DialogFixture fx;
        QVERIFY(fx.start());
        FakeModelService svc;
        svc.setFallback(FakeModelService::Reply{200, kTinySvg, "image/svg+xml"});
        TFSelectPlantUML dlg;
        if (stored) {
            // A stored figure whose text is then cleared.
            dlg.Iniciar(kTinySvg, QStringLiteral("A -> B"), QStringLiteral("Uno"), svc.url(QStringLiteral("/plantuml")));
            dlg.memPlant->setText(QString());
        } else {
            // A new figure with no text but with a title.
            dlg.Iniciar({}, QString(), QString(), svc.url(QStringLiteral("/plantuml")));
            dlg.edTitle->setText(QStringLiteral("Con título"));
        }
        fx.boxes.expect(DialogKind::Error, DM->Lng("infPlantUMLNoText"));
        dlg.butAceptar->click();
        // No request is started, and the fake's count of zero confirms that nothing was sent.
        QVERIFY(!dlg.RequestPending());
        QVERIFY(fx.boxes.allConsumed());
        QCOMPARE(dlg.result(), 0);
        QCOMPARE(svc.requestCount(), 0);
        QVERIFY2(fx.boxes.failures().isEmpty(), qPrintable(fx.boxes.failures().join('\n')));
    }

    void completionAndAbbreviations() {
        DialogFixture fx;
        QVERIFY(fx.start());
        TFSelectPlantUML dlg;
        // The empty server URL is fine here: this test never requests a drawing.
        dlg.Iniciar({}, QString(), QString(), QString());
        QCOMPARE(dlg.CurDraw(), cdNone);
        // A new empty text starts with cdNone and this three-word completion list.
        QCOMPARE(dlg.memPlant->CompletionWords(), QStringList({"actor", "participant", "parte"}));
        // An existing Gantt text switches the list at once, and for good.
        dlg.Iniciar({}, QStringLiteral("@startgantt\n[A] lasts 2 days\n@endgantt"), QString(), QString());
        QCOMPARE(dlg.CurDraw(), cdGantt);
        QCOMPARE(dlg.memPlant->CompletionWords().size(), 21);
        QVERIFY(dlg.memPlant->CompletionWords().contains("printscale"));
        // Typing a non-Gantt start afterwards does not switch back.
        dlg.memPlant->setText(QStringLiteral("@startuml"));
        QCOMPARE(dlg.CurDraw(), cdGantt);

        // Abbreviations expand when a blank or a line end follows them.
        dlg.Iniciar({}, QString(), QString(), QString());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.memPlant->setFocus();
        // "@s" followed by Return expands to "@startuml" with a CRLF line end. "@sx" is not
        // expanded, and "@e " becomes "@enduml " with its blank kept.
        QTest::keyClicks(dlg.memPlant, QStringLiteral("@s"));
        QTest::keyClick(dlg.memPlant, Qt::Key_Return);
        QTest::keyClicks(dlg.memPlant, QStringLiteral("@sx A "));
        QTest::keyClicks(dlg.memPlant, QStringLiteral("@e "));
        QCOMPARE(dlg.memPlant->text(), QStringLiteral("@startuml\r\n@sx A @enduml "));
        // Closes the dialog that was shown for the typing.
        dlg.reject();
    }
};

// QTEST_MAIN builds the application and runs every private slot. Each _data slot supplies the rows
// for the test of the same name.
QTEST_MAIN(TestPlantUml)
#include "tst_plantuml.moc"
