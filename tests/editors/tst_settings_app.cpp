// The application settings dialog: which settings objects an accept writes
// for which change, Cancel giving back provider edits, and the model list
// fetched from a fake model service.
#include "editors/settings/Settings.App.Core.h"
#include "editors/settings/Settings.App.h"
#include "editors/settings/Settings.Common.h"
#include "fakes/FakeModelService.h"
#include "foundation/SettingsDefaults.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

namespace {
using Reply = FakeModelService::Reply;

// SETOP and SETPRO as stored ("" while never written).
QString stored(const char* column) {
    return DM->Db().scalar(QStringLiteral("SELECT ") + column + " FROM SETTING WHERE IDSETTING = 1").toString();
}
} // namespace

// init() builds a new TestEnv and starts its data module before every slot, and cleanup() destroys
// it afterwards. Checks such as stored("SETOP").isEmpty() therefore depend on each slot starting
// from that fresh environment.
class TestSettingsApp : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> env;

private slots:
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
        // The client timeouts are shared static state. Assigning a default-constructed TAITimeouts
        // before each slot keeps a value set by one test from carrying into the next.
        TAIClient::Timeouts() = TAITimeouts();
    }
    void cleanup() { env.reset(); }

    // The accept sequence: which objects are written for which change.
    void acceptWrites_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("setOpWritten");
        QTest::addColumn<bool>("setProWritten");
        // An empty control name makes acceptWrites touch nothing. Accepting an untouched dialog
        // reports mrIgnore and writes neither column.
        QTest::newRow("nothing") << "" << "" << int(mrIgnore) << false << false;
        // The PlantUML address belongs to SETOP only, while the format and symbol rows below write
        // SETPRO only.
        QTest::newRow("plantuml address") << "edPlantUMLUrl" << "http://127.0.0.1:9/plantuml" << int(mrOk) << true
                                          << false;
        QTest::newRow("non-functional format") << "edFormatNFR" << "NF-{000}" << int(mrOk) << false << true;
        QTest::newRow("figure word") << "edSymbolFigure" << "Figura" << int(mrOk) << false << true;
        // "TABLE" differs from the stored word only in letter case. A case-only edit still counts
        // as a change and is written.
        QTest::newRow("only letter case") << "edSymbolTables" << "TABLE" << int(mrOk) << false << true;
        QTest::newRow("page separator") << "edPageSeparation" << "/" << int(mrOk) << false << true;
        // Provider key, model and optimisation edits write both objects, so these three rows
        // expect SETOP and SETPRO alike.
        QTest::newRow("provider key") << "edAiKey" << "sk-new" << int(mrOk) << true << true;
        QTest::newRow("provider model") << "cbAiModel" << "claude-x" << int(mrOk) << true << true;
        QTest::newRow("optimisation") << "ckAiOptimiza" << "1" << int(mrOk) << true << true;
    }
    // The control is looked up by object name in a fixed order: line edit (setText), combo box
    // (setEditText), then check box, where the value "1" checks it. A name matching none of them
    // fails the row instead of silently accepting an unchanged dialog.
    void acceptWrites() {
        QFETCH(QString, control);
        QFETCH(QString, value);
        QFETCH(int, result);
        QFETCH(bool, setOpWritten);
        QFETCH(bool, setProWritten);
        TFSettingsApp dlg;
        dlg.Iniciar();
        if (control.isEmpty()) {
        } else if (auto* e = dlg.findChild<QLineEdit*>(control)) e->setText(value);
        else if (auto* c = dlg.findChild<QComboBox*>(control)) c->setEditText(value);
        else if (auto* k = dlg.findChild<QCheckBox*>(control)) k->setChecked(value == "1");
        else QFAIL("no such control");
        // accept() performs the save before returning, so the columns can be read straight away.
        dlg.accept();
        QCOMPARE(dlg.result(), result);
        // Only whether each column is non-empty is compared, not its contents.
        QCOMPARE(!stored("SETOP").isEmpty(), setOpWritten);
        QCOMPARE(!stored("SETPRO").isEmpty(), setProWritten);
    }

    // Setting the non-functional format to "RNF-{000}" and accepting splits it into a digit mask:
    // formatNumReqNF becomes "000". The functional format keeps "RF-{00}". ReqFunc(2, 7) then
    // gives "RNF-007", so the global Opciones are refreshed: 7 is padded to the three-digit mask.
    void formatsRecomputed() {
        TFSettingsApp dlg;
        dlg.Iniciar();
        dlg.edFormatNFR->setText("RNF-{000}");
        dlg.accept();
        const JsonValue pro = Json::parseObject(stored("SETPRO"));
        QCOMPARE(Json::str(pro, "formatReqF"), QStringLiteral("RF-{00}"));
        QCOMPARE(Json::str(pro, "formatNumReqNF"), QStringLiteral("000"));
        QCOMPARE(Opciones.ReqFunc(2, 7), QStringLiteral("RNF-007"));
    }

    // The order of the writes: SETPRO before SETOP.
    void saveOrder() {
        // The globals are reset to defaults so that Read starts from known objects.
        Opciones.setOp = SettingsDefaults::SetOp();
        Opciones.setPro = SettingsDefaults::SetPro();
        AppSettings::TOptions e = AppSettings::Read(Opciones.setOp, Opciones.setPro);
        e.symPages = "Pág.";
        e.plantUmlUrl = "http://x/plantuml";
        QList<TPantalla> saved;
        // Accept hands each saved screen to the callback. One SETPRO change (symPages) and one
        // SETOP change (plantUmlUrl) must produce exactly paProjects then paHome. An extra,
        // missing or repeated save makes the list comparison fail.
        const int r = AppSettings::Accept(Opciones.setOp, Opciones.setPro, e, aiOpenAI,
                                          AppSettings::ReadProvider(Opciones.setOp, aiOpenAI), false,
                                          [&saved](TPantalla t) { saved << t; });
        QCOMPARE(r, int(mrOk));
        QCOMPARE(saved, (QList<TPantalla>{paProjects, paHome}));
    }

    // An accept writes the options objects it is handed and no others.
    void acceptWritesTheObjectsItIsGiven() {
        // The globals and the local setOp/setPro start as separate default objects. Only the
        // locals are passed to Accept.
        Opciones.setOp = SettingsDefaults::SetOp();
        Opciones.setPro = SettingsDefaults::SetPro();
        // Snapshots of the globals, compared at the end, prove that Accept writes only the objects
        // it was handed.
        const JsonValue programOp = Opciones.setOp, programPro = Opciones.setPro;
        JsonValue setOp = SettingsDefaults::SetOp(), setPro = SettingsDefaults::SetPro();
        AppSettings::TOptions e = AppSettings::Read(setOp, setPro);
        e.formatReqF = "F{000}";
        e.symTable = "Tab.";
        e.plantUmlUrl = "http://y/plantuml";
        // Flipping optimiza guarantees a change whatever the default is.
        e.optimiza = !e.optimiza;
        AppSettings::TProviderEdits p = AppSettings::ReadProvider(setOp, aiGemini);
        p.url = "http://y/gemini";
        const int r = AppSettings::Accept(setOp, setPro, e, aiGemini, p, false, [](TPantalla) {});
        QCOMPARE(r, int(mrOk));
        QCOMPARE(Json::str(setPro, "formatReqF"), QStringLiteral("F{000}"));
        // formatNumReqF is derived from formatReqF on accept: "F{000}" yields the mask "000".
        QCOMPARE(Json::str(setPro, "formatNumReqF"), QStringLiteral("000"));
        QCOMPARE(Json::str(setPro, "symTable"), QStringLiteral("Tab."));
        QCOMPARE(Json::str(setOp["plantuml"], "url"), QStringLiteral("http://y/plantuml"));
        QCOMPARE(TAI::Optimiza(setOp), e.optimiza);
        QCOMPARE(TAI::Url(setOp, aiGemini), QStringLiteral("http://y/gemini"));
        QCOMPARE(Opciones.setOp, programOp);
        QCOMPARE(Opciones.setPro, programPro);
    }

    // Four providers are listed, and Anthropic starts selected and marked default. Typing a key
    // and switching to Gemini writes the key into Opciones.setOp for Anthropic at once. The key
    // box is then reloaded with Gemini's empty key. Checking "default" on Gemini and switching
    // back shows Anthropic as not default. Accept makes Gemini the text provider.
    void providersSwitchAndDefault() {
        TFSettingsApp dlg;
        dlg.Iniciar();
        QCOMPARE(dlg.cbAiProvider->count(), 4);
        QCOMPARE(dlg.cbAiProvider->currentText(), TAI::Def(aiAnthropic).Name);
        QVERIFY(dlg.ckAiDefault->isChecked());
        dlg.edAiKey->setText("ka");
        dlg.cbAiProvider->setCurrentIndex(dlg.cbAiProvider->findData(int(aiGemini)));
        QCOMPARE(dlg.edAiKey->text(), QString());
        QVERIFY(!dlg.ckAiDefault->isChecked());
        // The edit reached the global options on the switch, before any accept.
        QCOMPARE(TAI::Clave(Opciones.setOp, aiAnthropic), QStringLiteral("ka"));
        dlg.ckAiDefault->setChecked(true);
        dlg.cbAiProvider->setCurrentIndex(dlg.cbAiProvider->findData(int(aiAnthropic)));
        QCOMPARE(dlg.edAiKey->text(), QStringLiteral("ka"));
        // Unchecking the default box on the default provider leaves it so.
        QVERIFY(!dlg.ckAiDefault->isChecked());
        dlg.accept();
        QCOMPARE(dlg.result(), int(mrOk));
        QCOMPARE(TAI::ProveedorTexto(Opciones.setOp), aiGemini);
        const JsonValue op = Json::parseObject(stored("SETOP"));
        // The Anthropic key stored in the SETOP column starts with "enc:" rather than being the
        // typed text.
        QVERIFY(Json::str(op["ai"]["providers"]["anthropic"], "key").startsWith("enc:"));
    }

    // Looking through the providers asks nothing; a key typed or an option
    // changed is asked about on Escape and close.
    void asksOnlyAboutChanges() {
        // Each expect() queues one box with its kind, text and scripted answer. One
        // ScriptedDialogs spans all three blocks, so the final checks cover every block: no
        // unexpected box and no unused expectation.
        ScriptedDialogs boxes;
        const auto providerIndex = [](TFSettingsApp& d, TAIProvider p) { return d.cbAiProvider->findData(int(p)); };
        {
            TFSettingsApp dlg;
            dlg.Iniciar();
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            // Only switching providers counts as no change. Escape closes the dialog, and any
            // question box shown would land in failures().
            dlg.cbAiProvider->setCurrentIndex(providerIndex(dlg, aiGemini));
            dlg.cbAiProvider->setCurrentIndex(providerIndex(dlg, aiOpenAI));
            QTest::keyClick(dlg.cbAiProvider, Qt::Key_Escape);
            QVERIFY(!dlg.isVisible());
        }
        {
            TFSettingsApp dlg;
            dlg.Iniciar();
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            dlg.cbAiProvider->setCurrentIndex(providerIndex(dlg, aiGemini));
            QTest::keyClicks(dlg.edAiKey, "clave");
            // With answer 7 to the save question, the dialog closes and Gemini's key stays empty,
            // so the typed key is discarded.
            boxes.expect(DialogKind::QuestionCancel, "¿Desea guardar los cambios?", {7, {}});
            QTest::keyClick(dlg.edAiKey, Qt::Key_Escape);
            QVERIFY(!dlg.isVisible());
            QCOMPARE(TAI::Clave(Opciones.setOp, aiGemini), QString());
        }
        {
            TFSettingsApp dlg;
            dlg.Iniciar();
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            QTest::keyClicks(dlg.edSymbolFigure, "x");
            // With answer 2, the close is refused and the dialog stays visible.
            boxes.expect(DialogKind::QuestionCancel, "¿Desea guardar los cambios?", {2, {}});
            dlg.close();
            QVERIFY(dlg.isVisible());
        }
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY(boxes.allConsumed());
        // None of the three blocks wrote SETOP to the database.
        QVERIFY(stored("SETOP").isEmpty());
    }

    // Provider edits taken while switching are given back by Cancel.
    void cancelRestoresProviders() {
        TAI::SetClave(Opciones.setOp, aiOpenAI, "old");
        TFSettingsApp dlg;
        dlg.Iniciar();
        dlg.cbAiProvider->setCurrentIndex(dlg.cbAiProvider->findData(int(aiOpenAI)));
        dlg.edAiKey->setText("typed");
        dlg.ckAiDefault->setChecked(true);
        dlg.cbAiProvider->setCurrentIndex(dlg.cbAiProvider->findData(int(aiGemini)));
        // Switching already wrote "typed" into the global options. reject() must put back "old"
        // and the default provider, which was Anthropic before "default" was checked on OpenAI.
        QCOMPARE(TAI::Clave(Opciones.setOp, aiOpenAI), QStringLiteral("typed"));
        dlg.reject();
        QCOMPARE(TAI::Clave(Opciones.setOp, aiOpenAI), QStringLiteral("old"));
        QCOMPARE(TAI::ProveedorTexto(Opciones.setOp), aiAnthropic);
        QVERIFY(stored("SETOP").isEmpty());
    }

    void modelListSortedFromTheService() {
        FakeModelService svc;
        QVERIFY(svc.isListening());
        // The ids arrive unsorted and include one made only of a space.
        svc.enqueue(Reply::json(R"({"data":[{"id":"b-model"},{"id":"A-model"},{"id":"c"},{"id":" "}]})"));
        TFSettingsApp dlg;
        dlg.Iniciar();
        dlg.cbAiProvider->setCurrentIndex(dlg.cbAiProvider->findData(int(aiCompatible)));
        dlg.edAiKey->setText("sk-9");
        // The URL is given with the chat path, yet the request goes to /v1/models. The key is sent
        // as a Bearer token.
        dlg.edAiUrl->setText(svc.url("/v1/chat/completions"));
        dlg.cbAiModel->setEditText("my-own");
        dlg.ListModels();
        QCOMPARE(svc.lastRequest().path, QByteArray("/v1/models"));
        QCOMPARE(svc.lastRequest().header("Authorization"), QByteArray("Bearer sk-9"));
        QStringList items;
        for (int i = 0; i < dlg.cbAiModel->count(); ++i)
            items << dlg.cbAiModel->itemText(i);
        // Sorting ignores letter case ("A-model" before "b-model"), and the blank id is dropped.
        QCOMPARE(items, (QStringList{"A-model", "b-model", "c"}));
        // A typed name the service does not list stays.
        QCOMPARE(dlg.cbAiModel->currentText(), QStringLiteral("my-own"));

        // This time the service lists "my-own". After sorting it is item 0, ahead of "zz", and it
        // becomes the selected item rather than free text.
        svc.enqueue(Reply::json(R"({"data":[{"id":"zz"},{"id":"my-own"}]})"));
        dlg.ListModels();
        QCOMPARE(dlg.cbAiModel->currentIndex(), 0);
        QCOMPARE(dlg.cbAiModel->currentText(), QStringLiteral("my-own"));
    }

    // The dialog takes no input while the request runs.
    void disabledWhileFetching() {
        FakeModelService svc;
        // The reply is held for 600 ms.
        svc.enqueue(Reply::delayed(600, R"({"data":[{"id":"m"}]})"));
        TFSettingsApp dlg;
        dlg.Iniciar();
        dlg.edAiKey->setText("k");
        dlg.edAiUrl->setText(svc.url("/v1/messages"));
        int seenEnabled = -1;
        // The 200 ms timer fires while ListModels is still waiting for the delayed reply.
        // seenEnabled stays -1 if the timer never ran, so comparing with 0 proves the dialog was
        // sampled while disabled.
        QTimer::singleShot(200, &dlg, [&] { seenEnabled = dlg.isEnabled() ? 1 : 0; });
        dlg.ListModels();
        QCOMPARE(seenEnabled, 0);
        // Once the reply arrives, input is enabled again and the single model is listed.
        QVERIFY(dlg.isEnabled());
        QCOMPARE(dlg.cbAiModel->count(), 1);
    }

    void modelListFailures_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        // The body is 2 spaces, 350 'x' and 2 spaces (354 bytes). The expected detail is 300 'x',
        // so the body is trimmed and then cut to 300 characters.
        const QByteArray longBody = "  " + QByteArray(350, 'x') + "  ";
        QTest::newRow("error text of the service")
            << QByteArray(R"({"error":{"message":"bad key","code":401}})") << 401 << "bad key (401)";
        QTest::newRow("long plain body cut") << longBody << 502 << QString(300, 'x');
        // A successful status with an empty data list is still reported as a failure, and the raw
        // body is shown as the detail.
        QTest::newRow("no models") << QByteArray(R"({"data":[]})") << 200 << R"({"data":[]})";
    }
    void modelListFailures() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, detail);
        FakeModelService svc;
        svc.enqueue(Reply::text(body, status));
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Error, "No se ha podido obtener la lista de modelos de OpenAI.");
        TFSettingsApp dlg;
        dlg.Iniciar();
        dlg.cbAiProvider->setCurrentIndex(dlg.cbAiProvider->findData(int(aiOpenAI)));
        dlg.edAiKey->setText("k");
        dlg.edAiUrl->setText(svc.url("/v1/chat/completions"));
        dlg.cbAiModel->addItem("kept");
        dlg.ListModels();
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY(boxes.allConsumed());
        const QString text = boxes.shown().last().text;
        // The box text is the message, a blank line (\r\n\r\n), then "Detalle (" with the status
        // and a space. Only this prefix and the "):\r\n" + detail suffix are pinned; the text
        // between the status and "):" is not checked.
        QVERIFY(text.startsWith("No se ha podido obtener la lista de modelos de OpenAI.\r\n\r\nDetalle (" +
                                QString::number(status) + " "));
        QVERIFY2(text.endsWith("):\r\n" + detail), qPrintable(text));
        // A failed fetch leaves the existing list untouched.
        QCOMPARE(dlg.cbAiModel->count(), 1);
        QCOMPARE(dlg.cbAiModel->itemText(0), QStringLiteral("kept"));
    }

    void modelListNeedsAKey() {
        FakeModelService svc;
        ScriptedDialogs boxes;
        // The Gemini key box is left empty, so a warning is expected.
        boxes.expect(DialogKind::Warning, "Escribe primero la clave de Google Gemini.");
        TFSettingsApp dlg;
        dlg.Iniciar();
        dlg.cbAiProvider->setCurrentIndex(dlg.cbAiProvider->findData(int(aiGemini)));
        dlg.edAiUrl->setText(svc.url("/v1beta"));
        dlg.ListModels();
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        // A request count of zero shows that the key is checked before any request is made.
        QCOMPARE(svc.requestCount(), 0);
    }
};

QTEST_MAIN(TestSettingsApp)
#include "tst_settings_app.moc"
