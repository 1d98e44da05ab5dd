// Application settings: defaults, saving and reloading, requirement codes.
#include "foundation/SettingsDefaults.h"
#include "support/TestEnv.h"

#include <QtTest>

// Every slot that touches the database builds its own TestEnv and starts the data module on it.
// codeDefaults, reqFunc and formatWithoutBracesKeepsPattern start nothing: they work on
// SettingsDefaults or on a standalone TOpciones.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    // JSON objects are compared as whole strings through Json::dump, so these expectations fix
    // both the default values and their key order.
    void defaultsOfANewDatabase() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        QCOMPARE(Opciones.lngFile, QStringLiteral("murelo_es.json"));
        QVERIFY(Opciones.custColors.isEmpty());
        QCOMPARE(Json::dump(Opciones.setOp),
                 QStringLiteral("{\"version\":1,\"width\":1024,\"height\":768,\"lngCode\":0,"
                                "\"plantuml\":{\"url\":\"https://www.plantuml.com/plantuml\"}}"));
        QCOMPARE(Json::dump(Opciones.setPro),
                 QStringLiteral("{\"formatReqF\":\"RF-{00}\",\"formatReqNF\":\"RNF-{00}\",\"formatNumReqF\":\"00\","
                                "\"formatNumReqNF\":\"00\",\"symFigure\":\"Fig.\",\"symTable\":\"Table\","
                                "\"symPages\":\"Page\",\"symSepPages\":\"-\"}"));
        // defaults are not written back
        QVERIFY(DM->Db().scalar("SELECT SETOP FROM SETTING").isNull());
        QVERIFY(DM->State().setCurPro.is_object() && DM->State().setCurPro.empty());
    }

    // SetCode puts "Editor" and "chatGPT" first and then one entry per highlighter attribute. That
    // is why its size is 2 + 75 and the third key is the first attribute; the key checks rely on
    // the object iterating in insertion order.
    void codeDefaults() {
        const JsonValue code = SettingsDefaults::SetCode();
        QCOMPARE(code.size(), size_t(2 + 75));
        QCOMPARE(SettingsDefaults::HighlighterAttributes().size(), 75);
        auto it = code.begin();
        QCOMPARE(QString::fromStdString(it.key()), QStringLiteral("Editor"));
        ++it;
        QCOMPARE(QString::fromStdString(it.key()), QStringLiteral("chatGPT"));
        ++it;
        QCOMPARE(QString::fromStdString(it.key()), QStringLiteral("And"));
        QCOMPARE(Json::dump(code["string"]),
                 QStringLiteral("{\"fcolor\":8421504,\"bcolor\":536870911,\"bold\":false,\"italic\":true,"
                                "\"underline\":false,\"strikeout\":false}"));
        QCOMPARE(Json::integer(code["ProcessingInstruction"], "bcolor"), 16711680);
        QCOMPARE(Json::boolean(code["Brace"], "bold"), true);
        QCOMPARE(Json::integer(code["Brace"], "fcolor"), 255);
        QCOMPARE(Json::integer(code["Editor"], "color"), -16777211);
        QCOMPARE(Json::str(code["Editor"]["Font"], "name"), QStringLiteral("Consolas"));
        QCOMPARE(Json::number(code["chatGPT"], "temp"), 0.2);
        const JsonValue draw = SettingsDefaults::SetDraw();
        QCOMPARE(Json::integer(draw["TopRuler"], "color"), 16777215);
        QCOMPARE(Json::number(draw["SnapGrid"], "sizex"), 8.0);
    }

    void saveAndReload() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        // One value changes in each of the four groups, so every SaveSettings call below has
        // something of its own to write.
        Json::set(Opciones.setOp, "width", 1300);
        // Json::obj hands back the nested "plantuml" object itself, so the URL changes inside
        // Opciones.setOp; the apostrophe checks that the value survives the SQL write.
        Json::set(Json::obj(Opciones.setOp, "plantuml"), "url", "http://127.0.0.1:1/it's");
        Json::set(Opciones.setPro, "formatReqF", "REQ-{000}");
        Json::set(Opciones.setDraw, "HandlesStyle", 2);
        Json::set(Opciones.setCode, "extra", true);
        // Each area is saved by its own call; the restart below reads everything back from the
        // database, not from memory.
        DM->SaveSettings(paHome);
        DM->SaveSettings(paProjects);
        DM->SaveSettings(paDiagram);
        DM->SaveSettings(paCode);
        DM->SaveCustomColor("ColorA=FFFFFF\nColorB=00FF00");
        env.stopDataModule();
        QVERIFY(env.startDataModule());
        QCOMPARE(Json::integer(Opciones.setOp, "width"), 1300);
        QCOMPARE(Json::str(Opciones.setOp["plantuml"], "url"), QStringLiteral("http://127.0.0.1:1/it's"));
        QCOMPARE(Json::integer(Opciones.setDraw, "HandlesStyle"), 2);
        QVERIFY(Json::boolean(Opciones.setCode, "extra"));
        QCOMPARE(Opciones.custColors, QStringLiteral("ColorA=FFFFFF\nColorB=00FF00"));
        // the stored format was "REQ-{000}" with an old number pattern: it is derived again
        QCOMPARE(Json::str(Opciones.setPro, "formatNumReqF"), QStringLiteral("000"));
        // Type 1 takes formatReqF, whose derived pattern "000" pads 7 to three digits in place of
        // "{000}", giving "REQ-007".
        QCOMPARE(Opciones.ReqFunc(1, 7), QStringLiteral("REQ-007"));
    }

    // The width changes and paAll is saved, yet the single SETTING row must keep all four columns
    // NULL, so this area writes none of them.
    void saveAllWritesNothing() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        Json::set(Opciones.setOp, "width", 5);
        DM->SaveSettings(paAll);
        QCOMPARE(DM->Db().scalar("SELECT COUNT(*) FROM SETTING WHERE SETOP IS NULL AND SETPRO IS NULL AND SETCODE IS "
                                 "NULL AND SETDRAW IS NULL")
                     .toInt(),
                 1);
    }

    void malformedSettingsFailStartup() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        // An array where an object is expected is enough to make the next start fail, leaving a
        // Spanish message prefix in FLastError.
        DM->Db().exec("UPDATE SETTING SET SETPRO = '[1,2]' WHERE IDSETTING = 1");
        env.stopDataModule();
        QVERIFY(!env.startDataModule());
        QVERIFY(DM->FLastError.startsWith("La base de datos no se ha podido preparar:"));
    }

    // Type 1 picks formatReqF while types 2 and 0 both pick formatReqNF. The digits in braces give
    // a minimum width, so 123 is not cut to two digits; both braced patterns are replaced; and
    // "{#0}" prints 4 without padding.
    void reqFunc_data() {
        QTest::addColumn<QString>("formatF");
        QTest::addColumn<QString>("formatNF");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<int>("num");
        QTest::addColumn<QString>("code");
        QTest::newRow("functional") << "RF-{00}" << "RNF-{00}" << 1 << 5 << "RF-05";
        QTest::newRow("wide number") << "RF-{00}" << "RNF-{00}" << 1 << 123 << "RF-123";
        QTest::newRow("non-functional") << "RF-{00}" << "RNF-{000}" << 2 << 5 << "RNF-005";
        QTest::newRow("any other kind") << "RF-{00}" << "N{0}" << 0 << 42 << "N42";
        QTest::newRow("pattern twice") << "{00}/{00}" << "x" << 1 << 3 << "03/03";
        QTest::newRow("hash pattern") << "R{#0}" << "x" << 1 << 4 << "R4";
    }
    // AdjustFormatReq must run after the formats are set, because it derives the number patterns
    // that ReqFunc pads with.
    void reqFunc() {
        QFETCH(QString, formatF);
        QFETCH(QString, formatNF);
        QFETCH(int, tipo);
        QFETCH(int, num);
        QFETCH(QString, code);
        TOpciones o;
        o.setPro = SettingsDefaults::SetPro();
        Json::set(o.setPro, "formatReqF", formatF);
        Json::set(o.setPro, "formatReqNF", formatNF);
        o.AdjustFormatReq();
        QCOMPARE(o.ReqFunc(tipo, num), code);
    }

    // A format with no braces keeps the old number pattern, and ReqFunc returns the text as it is.
    // "A}{", whose braces are in the wrong order, clears the pattern to empty.
    void formatWithoutBracesKeepsPattern() {
        TOpciones o;
        o.setPro = SettingsDefaults::SetPro();
        Json::set(o.setPro, "formatReqNF", "SIN-NUMERO");
        Json::set(o.setPro, "formatNumReqNF", "000");
        o.AdjustFormatReq();
        QCOMPARE(Json::str(o.setPro, "formatNumReqNF"), QStringLiteral("000"));
        QCOMPARE(o.ReqFunc(2, 9), QStringLiteral("SIN-NUMERO"));
        Json::set(o.setPro, "formatReqF", "A}{");
        o.AdjustFormatReq();
        QCOMPARE(Json::str(o.setPro, "formatNumReqF"), QString());
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
