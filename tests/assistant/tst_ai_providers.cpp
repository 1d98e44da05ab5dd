// Model-service providers: the fixed table, the settings in the "ai" object
// and the migration of plain-text keys left by older versions.
#include "assistant/AI.Providers.h"
#include "platform/KeyProtection.h"
#include "support/TestEnv.h"

#include <QtTest>

namespace {
QString storedKey(TAIProvider p) {
    return Json::str(Opciones.setOp["ai"]["providers"][TAI::Def(p).Id.toStdString()], "key");
}

struct Columns {
    QVariant op, pro, code;
};
Columns storedColumns() {
    return {DM->Db().scalar("SELECT SETOP FROM SETTING WHERE IDSETTING = 1"),
            DM->Db().scalar("SELECT SETPRO FROM SETTING WHERE IDSETTING = 1"),
            DM->Db().scalar("SELECT SETCODE FROM SETTING WHERE IDSETTING = 1")};
}
} // namespace

class TestAIProviders : public QObject {
    Q_OBJECT
private slots:
    void init() { Opciones = TOpciones(); }

    void table_data() {
        QTest::addColumn<int>("prov");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("images");
        QTest::newRow("openai") << int(aiOpenAI) << "openai"
                                << "OpenAI"
                                << "https://api.openai.com/v1/chat/completions"
                                << "gpt-4o" << true;
        QTest::newRow("anthropic") << int(aiAnthropic) << "anthropic"
                                   << "Anthropic (Claude)"
                                   << "https://api.anthropic.com/v1/messages"
                                   << "claude-opus-5" << false;
        QTest::newRow("gemini") << int(aiGemini) << "gemini"
                                << "Google Gemini"
                                << "https://generativelanguage.googleapis.com/v1beta"
                                << "gemini-2.5-flash" << true;
        QTest::newRow("compatible") << int(aiCompatible) << "compatible"
                                    << "Compatible OpenAI"
                                    << ""
                                    << "" << false;
    }
    void table() {
        QFETCH(int, prov);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, url);
        QFETCH(QString, model);
        QFETCH(bool, images);
        const TAIProviderDef d = TAI::Def(TAIProvider(prov));
        QCOMPARE(d.Id, id);
        QCOMPARE(d.Name, name);
        QCOMPARE(d.Url, url);
        QCOMPARE(d.Model, model);
        QCOMPARE(d.GeneraImagenes, images);
        // with nothing stored the defaults are in force, and the objects are created in memory
        QCOMPARE(TAI::Url(Opciones.setOp, TAIProvider(prov)), url);
        QCOMPARE(TAI::Modelo(Opciones.setOp, TAIProvider(prov)), model);
        QVERIFY(Opciones.setOp["ai"]["providers"].contains(id.toStdString()));
        QCOMPARE(TAI::DesdeId(id), TAIProvider(prov));
    }

    void desdeId_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("prov");
        QTest::newRow("capitals") << "GEMINI" << int(aiGemini);
        QTest::newRow("mixed case") << "OpenAI" << int(aiOpenAI);
        QTest::newRow("compatible") << "Compatible" << int(aiCompatible);
        QTest::newRow("empty") << "" << int(aiAnthropic);
        QTest::newRow("unknown") << "mistral" << int(aiAnthropic);
        QTest::newRow("blank after the id") << "gemini " << int(aiAnthropic);
        QTest::newRow("shown name is not an id") << "Google Gemini" << int(aiAnthropic);
        QTest::newRow("non-ASCII letter") << QString::fromUtf8("gemİni") << int(aiAnthropic);
    }
    void desdeId() {
        QFETCH(QString, id);
        QFETCH(int, prov);
        QCOMPARE(TAI::DesdeId(id), TAIProvider(prov));
    }

    void storedSettings() {
        QCOMPARE(TAI::ProveedorTexto(Opciones.setOp), aiAnthropic);
        QCOMPARE(TAI::ProveedorImagen(Opciones.setOp), aiOpenAI);
        QVERIFY(!TAI::Optimiza(Opciones.setOp));
        TAI::SetUrl(Opciones.setOp, aiCompatible, "http://127.0.0.1:8080/v1");
        TAI::SetModelo(Opciones.setOp, aiCompatible, "local-model");
        TAI::SetModelo(Opciones.setOp, aiOpenAI, "gpt-x");
        TAI::SetProveedorTexto(Opciones.setOp, aiGemini);
        TAI::SetProveedorImagen(Opciones.setOp, aiGemini);
        TAI::SetOptimiza(Opciones.setOp, true);
        QCOMPARE(TAI::Url(Opciones.setOp, aiCompatible), QStringLiteral("http://127.0.0.1:8080/v1"));
        QCOMPARE(TAI::Modelo(Opciones.setOp, aiCompatible), QStringLiteral("local-model"));
        QCOMPARE(TAI::Modelo(Opciones.setOp, aiOpenAI), QStringLiteral("gpt-x"));
        QCOMPARE(Json::str(Opciones.setOp["ai"], "default"), QStringLiteral("gemini"));
        QCOMPARE(Json::str(Opciones.setOp["ai"], "image"), QStringLiteral("gemini"));
        QCOMPARE(TAI::ProveedorTexto(Opciones.setOp), aiGemini);
        QCOMPARE(TAI::ProveedorImagen(Opciones.setOp), aiGemini);
        QVERIFY(TAI::Optimiza(Opciones.setOp));
        // an empty stored value means the default again; the setter keeps the text as given
        TAI::SetUrl(Opciones.setOp, aiOpenAI, "");
        QCOMPARE(TAI::Url(Opciones.setOp, aiOpenAI), TAI::Def(aiOpenAI).Url);
        TAI::SetUrl(Opciones.setOp, aiGemini, " http://x/ ");
        QCOMPARE(Json::str(Opciones.setOp["ai"]["providers"]["gemini"], "url"),
                 QStringLiteral(" http://x/ "));
    }

    void providerChoiceFromStoredText_data() {
        QTest::addColumn<QString>("defaultId");
        QTest::addColumn<QString>("imageId");
        QTest::addColumn<int>("text");
        QTest::addColumn<int>("image");
        QTest::newRow("capitals") << "OPENAI"
                                  << "Gemini" << int(aiOpenAI) << int(aiGemini);
        QTest::newRow("unknown ids") << "nada"
                                     << "nada" << int(aiAnthropic) << int(aiAnthropic);
        QTest::newRow("empty") << ""
                               << "" << int(aiAnthropic) << int(aiOpenAI);
    }
    void providerChoiceFromStoredText() {
        QFETCH(QString, defaultId);
        QFETCH(QString, imageId);
        QFETCH(int, text);
        QFETCH(int, image);
        Opciones.setOp = Json::parse(
            QStringLiteral("{\"ai\":{\"default\":\"%1\",\"image\":\"%2\"}}").arg(defaultId, imageId));
        QCOMPARE(TAI::ProveedorTexto(Opciones.setOp), TAIProvider(text));
        QCOMPARE(TAI::ProveedorImagen(Opciones.setOp), TAIProvider(image));
    }

    void settingsSurviveARestart() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        QVERIFY(TAI::SetClave(Opciones.setOp, aiAnthropic, "sk-ant-1"));
        TAI::SetModelo(Opciones.setOp, aiAnthropic, "claude-x");
        TAI::SetProveedorTexto(Opciones.setOp, aiCompatible);
        TAI::SetOptimiza(Opciones.setOp, true);
        DM->SaveSettings(paHome);
        QVERIFY(env.startDataModule());
        QCOMPARE(TAI::Clave(Opciones.setOp, aiAnthropic), QStringLiteral("sk-ant-1"));
        QCOMPARE(TAI::Modelo(Opciones.setOp, aiAnthropic), QStringLiteral("claude-x"));
        QCOMPARE(TAI::ProveedorTexto(Opciones.setOp), aiCompatible);
        QVERIFY(TAI::Optimiza(Opciones.setOp));
        QVERIFY(!DM->Db().scalar("SELECT SETOP FROM SETTING").toString().contains("sk-ant-1"));
    }

    void migration_data() {
        QTest::addColumn<QString>("setOp");
        QTest::addColumn<QString>("setPro");
        QTest::addColumn<QString>("setCode");
        QTest::addColumn<QString>("openai");    // key read afterwards
        QTest::addColumn<QString>("anthropic"); // key read afterwards
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("codeSaved");
        const QString noOp = "{\"version\":1}";
        const QString noPro = "{\"formatReqF\":\"RF-{00}\"}";
        const QString noCode = "{\"Editor\":{}}";
        QTest::newRow("nothing to migrate") << noOp << noPro << noCode << ""
                                            << "" << false << false;
        QTest::newRow("project-settings key")
            << noOp << "{\"formatReqF\":\"RF-{00}\",\"apiKeyOpenAI\":\"sk-pro\"}" << noCode << "sk-pro"
            << "" << true << false;
        QTest::newRow("options chatGPT key")
            << "{\"chatGPT\":{\"url\":\"u\",\"key\":\"sk-op\"}}" << noPro << noCode << "sk-op"
            << "" << true << false;
        QTest::newRow("code-editor chatGPT key")
            << noOp << noPro << "{\"chatGPT\":{\"url\":\"u\",\"key\":\"sk-code\",\"temp\":0.2}}"
            << "sk-code"
            << "" << true << true;
        QTest::newRow("first legacy key wins") << "{\"chatGPT\":{\"key\":\"sk-op\"}}"
                                               << "{\"apiKeyOpenAI\":\"sk-pro\"}"
                                               << "{\"chatGPT\":{\"key\":\"sk-code\"}}"
                                               << "sk-pro"
                                               << "" << true << true;
        QTest::newRow("plain provider keys protected in place")
            << "{\"ai\":{\"providers\":{\"anthropic\":{\"key\":\"sk-ant\",\"url\":\"\",\"model\":\"\"},"
               "\"openai\":{\"key\":\"sk-oa\"}}}}"
            << noPro << noCode << "sk-oa"
            << "sk-ant" << true << false;
        QTest::newRow("legacy key never overwrites a held key")
            << "{\"ai\":{\"providers\":{\"openai\":{\"key\":\"sk-held\"}}}}"
            << "{\"apiKeyOpenAI\":\"sk-pro\"}" << noCode << "sk-held"
            << "" << true << false;
    }
    void migration() {
        QFETCH(QString, setOp);
        QFETCH(QString, setPro);
        QFETCH(QString, setCode);
        QFETCH(QString, openai);
        QFETCH(QString, anthropic);
        QFETCH(bool, saved);
        QFETCH(bool, codeSaved);
        TestEnv env;
        QVERIFY(env.startDataModule());
        Opciones.setOp = Json::parse(setOp);
        Opciones.setPro = Json::parse(setPro);
        Opciones.setCode = Json::parse(setCode);
        const Columns before = storedColumns();

        TAI::MigrateLegacyKeys(Opciones.setOp, Opciones.setPro, Opciones.setCode,
                               [](TPantalla p) { DM->SaveSettings(p); });

        QCOMPARE(TAI::Clave(Opciones.setOp, aiOpenAI), openai);
        QCOMPARE(TAI::Clave(Opciones.setOp, aiAnthropic), anthropic);
        for (TAIProvider p : TAI::kProviders) {
            const QString stored = storedKey(p);
            QVERIFY2(stored.isEmpty() || stored.startsWith("enc:"), qPrintable(stored));
        }
        // the legacy values are emptied, not removed
        if (setPro.contains("apiKeyOpenAI")) {
            QVERIFY(Opciones.setPro.contains("apiKeyOpenAI"));
            QCOMPARE(Json::str(Opciones.setPro, "apiKeyOpenAI"), QString());
        }
        QCOMPARE(Json::str(Opciones.setOp["chatGPT"], "key"), QString());
        if (setCode.contains("chatGPT")) QCOMPARE(Json::str(Opciones.setCode["chatGPT"], "key"), QString());

        const Columns after = storedColumns();
        if (saved) {
            QCOMPARE(after.op.toString(), Json::dump(Opciones.setOp));
            QCOMPARE(after.pro.toString(), Json::dump(Opciones.setPro));
            for (const QString& plain :
                 {QStringLiteral("sk-pro"), QStringLiteral("sk-op"), QStringLiteral("sk-code"),
                  QStringLiteral("sk-ant"), QStringLiteral("sk-oa")})
                QVERIFY2(!after.op.toString().contains(plain) && !after.pro.toString().contains(plain),
                         qPrintable(plain));
        } else {
            QCOMPARE(after.op, before.op);
            QCOMPARE(after.pro, before.pro);
        }
        if (codeSaved) {
            QCOMPARE(after.code.toString(), Json::dump(Opciones.setCode));
            QVERIFY(!after.code.toString().contains("sk-code"));
        } else {
            QCOMPARE(after.code, before.code);
        }

        // a second run changes and saves nothing
        const QString memOp = Json::dump(Opciones.setOp), memPro = Json::dump(Opciones.setPro),
                      memCode = Json::dump(Opciones.setCode);
        TAI::MigrateLegacyKeys(Opciones.setOp, Opciones.setPro, Opciones.setCode,
                               [](TPantalla p) { DM->SaveSettings(p); });
        const Columns again = storedColumns();
        QCOMPARE(again.op, after.op);
        QCOMPARE(again.pro, after.pro);
        QCOMPARE(again.code, after.code);
        QCOMPARE(Json::dump(Opciones.setOp), memOp);
        QCOMPARE(Json::dump(Opciones.setPro), memPro);
        QCOMPARE(Json::dump(Opciones.setCode), memCode);
    }

    // Keys that cannot be protected stay where they are: nothing is lost and
    // nothing plain is added; a later run migrates them.
    void migrationWhenKeysCannotBeProtected() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        QDir().mkpath(QFileInfo(KeyProtection::KeyFilePath()).absolutePath());
        {
            QFile f(KeyProtection::KeyFilePath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("damaged");
        }
        Opciones.setPro = Json::parse("{\"apiKeyOpenAI\":\"sk-pro\"}");
        Opciones.setOp = Json::parse("{\"ai\":{\"providers\":{\"gemini\":{\"key\":\"sk-gem\"}}}}");
        TAI::MigrateLegacyKeys(Opciones.setOp, Opciones.setPro, Opciones.setCode,
                               [](TPantalla p) { DM->SaveSettings(p); });
        QCOMPARE(Json::str(Opciones.setPro, "apiKeyOpenAI"), QStringLiteral("sk-pro"));
        QCOMPARE(storedKey(aiGemini), QStringLiteral("sk-gem"));
        QVERIFY(DM->Db().scalar("SELECT SETPRO FROM SETTING").isNull());

        QFile::remove(KeyProtection::KeyFilePath());
        TAI::MigrateLegacyKeys(Opciones.setOp, Opciones.setPro, Opciones.setCode,
                               [](TPantalla p) { DM->SaveSettings(p); });
        QCOMPARE(TAI::Clave(Opciones.setOp, aiOpenAI), QStringLiteral("sk-pro"));
        QCOMPARE(TAI::Clave(Opciones.setOp, aiGemini), QStringLiteral("sk-gem"));
        QCOMPARE(Json::str(Opciones.setPro, "apiKeyOpenAI"), QString());
    }
};

QTEST_GUILESS_MAIN(TestAIProviders)
#include "tst_ai_providers.moc"
