// Project settings, paragraph styles, the project style sheet and the CSS of
// code listings.
#include "foundation/CodeLanguages.h"
#include "foundation/SharedTexts.h"
#include "support/TestEnv.h"

#include <QtTest>

namespace {
// These fixed rules follow the @page rule in both full-sheet expectations below and are compared
// character by character, so any change to them must be matched here.
const QString kFixed = QStringLiteral(
    ".page, .pagecount {display: inline;} .page:before {content: counter(page)} .pagecount:before {content: "
    "counter(pagecount)}pagebreak {display: block; page-break-after: always}hr {height:8pt;border: none;}a "
    "{text-decoration: none}.tbImg{max-width: 100%;margin-left: auto;margin-right: auto;justify-content: "
    "center;break-inside: avoid;display: block;}.tbToc{width: 90%;margin-left: auto;margin-right: "
    "auto;}.tbTocTitle{width: 90%;}.tbTocPage{width: 10%;text-align: right;}.tbUseCase{width: "
    "94%;margin-left: "
    "auto;margin-right: auto;}.respImg {display: block;max-width: 100%;margin-left: auto;margin-right: "
    "auto;break-inside: avoid;height: auto;}.centImg {margin-left: auto;margin-right: auto;display: "
    "block;}.divImg {page-break-before: auto;page-break-after: auto;page-break-inside: avoid;display: "
    "block;}.footImg{display: block;text-align:center;}@media print {table {page-break-inside: "
    "auto;margin-bottom: "
    "24px; /* Margen al final de la tabla en cada hoja */}tr {page-break-inside: avoid; /* Evita que una "
    "fila se "
    "corte por la mitad */page-break-after: auto;}img, figure, .no-split {break-inside: "
    "avoid;page-break-inside: "
    "avoid; /* legacy */}}");
// These rules follow the project styles. The sheet built without styles leaves them out, and with
// default styles and nothing else stored they end the sheet.
const QString kBiblioFixed = QStringLiteral(
    ".bibliow {margin: 2px;white-space: pre-wrap;}.olBiblio{margin: 4px;list-style-type: decimal;}.tbUseCase "
    "{border: 1px solid black;border-collapse: collapse;}");

// Keys are collected in iteration order, so joined lists check the order in which defaults are
// built as well as their names.
QStringList keys(const JsonValue& o) {
    QStringList k;
    for (auto it = o.begin(); it != o.end(); ++it)
        k << QString::fromStdString(it.key());
    return k;
}
} // namespace

// init and cleanup give each slot a new TestEnv with no current project. openProject inserts a row
// and makes it current, so every test that needs a project calls it first.
class TestStyles : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> env;

    // Inserts a project with the given columns and makes it the current one.
    int openProject(const QString& columns = {}, const QString& values = {}) {
        // Columns and values are pasted into the SQL as given, so callers pass text already quoted
        // with sqlQuote and the same number of items in both lists; NAME is always 'P'.
        DM->Db().exec("INSERT INTO PROJECTS (NAME" + (columns.isEmpty() ? "" : "," + columns) +
                      ") VALUES ('P'" + (values.isEmpty() ? "" : "," + values) + ")");
        // The new IDPROJECT comes from the insert and becomes the current project, which is the id
        // cur() passes to the TDM calls.
        const int id = int(DM->Db().lastInsertId());
        DM->State().CurProjectId = id;
        return id;
    }
    static int cur() { return DM->State().CurProjectId; }

private slots:
    // Runs before every slot. CurProjectId and setCurPro live in DM's state, so they are reset
    // here and each slot then sets its own project.
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
        DM->State().CurProjectId = 0;
        DM->State().setCurPro = JsonValue::object();
    }
    void cleanup() { env.reset(); }

    // A project with no SETTINGS gets the full default object. Because dumps are compared as
    // strings, these expectations fix key order, nesting and number forms such as 8.0.
    void defaultSettings() {
        openProject();
        const JsonValue j = TDM::GetJsonSettings(DM->Db(), cur());
        QCOMPARE(keys(j), QStringList({"ver", "page", "Gantt", "footer", "header", "csv", "doc"}));
        QCOMPARE(Json::dump(j["page"]),
                 QStringLiteral("{\"size\":\"A4\",\"orientation\":0,\"margin-top\":30,\"margin-bottom\":3,"
                                "\"margin-left\":10,\"margin-right\":3}"));
        QCOMPARE(
            Json::dump(j["Gantt"]),
            QStringLiteral("{\"workingDays\":true,\"hourDay\":8.0,\"showHours\":true,\"showWorkers\":true,"
                           "\"showDays\":true,\"symHour\":\"h\",\"symWorker\":\"p\",\"symDay\":\"d\"}"));
        QCOMPARE(Json::dump(j["header"]["page"]),
                 QStringLiteral("{\"style\":0,\"sep\":\"-\",\"align\":0,\"font\":\"Tahoma\",\"size\":9,"
                                "\"color\":0,\"bold\":false,\"cursive\":false,\"underline\":false}"));
        // Unlike the header, the footer's page entry has no "sep" key.
        QVERIFY(!j["footer"]["page"].contains("sep"));
        QCOMPARE(
            keys(j["footer"]).join(','),
            QStringLiteral("visible,bcolor,height,width,pospage,postitle,posautor,posimage,postext,wdpage,"
                           "wdtitle,wdautor,wdimage,wdtext,wimage,himage,image,frame,framewidth,framecolor,"
                           "page,title,autor,text"));
        QCOMPARE(Json::dump(j["footer"]["text"]),
                 QStringLiteral("{\"align\":0,\"font\":\"Tahoma\",\"size\":9,\"color\":0,\"bold\":false,"
                                "\"cursive\":false,\"underline\":false,\"text\":\"\"}"));
        QCOMPARE(Json::dump(j["csv"]), QStringLiteral("{\"symTrue\":\"True\",\"symFalse\":\"False\"}"));
        QCOMPARE(Json::dump(j["doc"]),
                 QStringLiteral("{\"autoNumbersSec\":true,\"autoNumbersHead\":true,\"incHeadFirstPage\":"
                                "false,\"incFootFirstPage\":false}"));
    }

    // A stored header without a footer keeps the header; the footer is added.
    void missingBandOnly() {
        // The stored header has only a height and a page entry with sep, and there is no footer at
        // all.
        openProject("SETTINGS", sqlQuote("{\"ver\":1,\"header\":{\"height\":25,\"page\":{\"sep\":\"/\"}}}"));
        const JsonValue j = TDM::GetJsonSettings(DM->Db(), cur());
        QCOMPARE(Json::integer(j["header"], "height"), 25);
        QCOMPARE(Json::str(j["header"]["page"], "sep"), QStringLiteral("/"));
        QCOMPARE(Json::integer(j["footer"], "height"), 10);
        // The missing footer is filled with DefaultHeadFoot(false) exactly, including the default
        // height 10 checked above.
        QCOMPARE(Json::dump(j["footer"]), Json::dump(TDM::DefaultHeadFoot(false)));
        // A complete stored object comes back unchanged.
        JsonValue full = j;
        DM->Db().exec("UPDATE PROJECTS SET SETTINGS = " + sqlQuote(Json::dump(full)));
        QCOMPARE(Json::dump(TDM::GetJsonSettings(DM->Db(), cur())), Json::dump(full));
    }

    void brokenSettingsRaise() {
        // SETTINGS holds an array and STYLES is not valid JSON; both readers raise JsonError
        // instead of falling back to defaults.
        openProject("SETTINGS,STYLES", "'[1,2]','{nope'");
        QVERIFY_THROWS_EXCEPTION(JsonError, TDM::GetJsonSettings(DM->Db(), cur()));
        QVERIFY_THROWS_EXCEPTION(JsonError, TDM::GetJsonStyles(DM->Db(), cur(), false));
    }

    void saveProjectSettings() {
        const int id = openProject();
        DM->State().setCurPro = TDM::GetJsonSettings(DM->Db(), cur());
        // The accented text and the apostrophe check that the saved JSON reaches the row intact
        // through the SQL write.
        Json::set(DM->State().setCurPro["csv"], "symTrue", QStringLiteral("Sí, d'acuerdo"));
        DM->SaveProjectSettings();
        const QString stored =
            DM->Db()
                .scalar("SELECT SETTINGS FROM PROJECTS WHERE IDPROJECT = " + QString::number(id))
                .toString();
        QCOMPARE(stored, Json::dump(DM->State().setCurPro));
        QVERIFY(stored.contains("Sí, d'acuerdo"));
        // With CurProjectId 0 the save writes nothing, so the row keeps the earlier text even
        // though "ver" changed.
        DM->State().CurProjectId = 0;
        DM->State().setCurPro["ver"] = 2;
        DM->SaveProjectSettings();
        QCOMPARE(DM->Db().scalar("SELECT SETTINGS FROM PROJECTS").toString(), stored);
    }

    void defaultStylesAssigned() {
        openProject();
        // Passing true for a project without styles builds the 26 defaults and also stores them in
        // the row, as the last check shows.
        const JsonValue j = TDM::GetJsonStyles(DM->Db(), cur(), true);
        const JsonValue& arr = j["styles"];
        QCOMPARE(int(arr.size()), 26);
        QStringList types;
        for (const JsonValue& s : arr)
            types << Json::str(s, "type");
        QCOMPARE(types.mid(0, 12), QStringList({"h1", "h2", "h3", "h4", "h5", "h6", "body", "p", "li", "Code",
                                                "Biblio", "TitleList"}));
        QCOMPARE(types.last(), QStringLiteral("Glossary"));
        QCOMPARE(
            keys(arr[0]).join(','),
            QStringLiteral("kind,type,font,size,color,bcolor,align,bold,cursive,underline,text-indent,"
                           "line-height,pre,post,margt,margb,margl,margr,padt,padb,padl,padr,bort,borb,borl,"
                           "borr,borderl,bordcol,bordstyl,bordert,bordcot,bordstyt,borderr,bordcor,bordstyr,"
                           "borderb,bordcob,bordstyb"));
        // GetStyleObject returns a pointer into the array, dereferenced here. The lookup is case
        // sensitive, so "toch4" gives null.
        QCOMPARE(Json::integer(*TDM::GetStyleObject("TitleList", arr), "size"), 9);
        QCOMPARE(Json::integer(*TDM::GetStyleObject("TOCh4", arr), "text-indent"), 20);
        QVERIFY(!TDM::GetStyleObject("toch4", arr));
        QCOMPARE(DM->Db().scalar("SELECT STYLES FROM PROJECTS").toString(), Json::dump(j));
    }

    void storedStylesCompleted() {
        // Only "p" is stored. Reading adds TitleList at index 1 and TOCTables at index 3, each
        // with its own size, alignment or indent, for four entries in all.
        openProject("STYLES", sqlQuote("{\"ver\":1,\"styles\":[{\"kind\":0,\"type\":\"p\",\"size\":11}]}"));
        const JsonValue j = TDM::GetJsonStyles(DM->Db(), cur(), true);
        const JsonValue& arr = j["styles"];
        QCOMPARE(int(arr.size()), 4);
        QCOMPARE(Json::str(arr[1], "type"), QStringLiteral("TitleList"));
        QCOMPARE(Json::integer(arr[1], "size"), 8);
        QCOMPARE(Json::integer(arr[1], "align"), 2);
        QCOMPARE(Json::str(arr[3], "type"), QStringLiteral("TOCTables"));
        QCOMPARE(Json::integer(arr[3], "text-indent"), 30);
        // Nothing is written to the row.
        QVERIFY(!DM->Db().scalar("SELECT STYLES FROM PROJECTS").toString().contains("TitleList"));
    }

    void customStyles() {
        openProject();
        // The list starts non-empty to show that it is cleared even when the project has no
        // styles.
        QStringList l{"stale"};
        TDM::GetCustomStyles(DM->Db(), cur(), l);
        QVERIFY(l.isEmpty());
        DM->Db().exec("UPDATE PROJECTS SET STYLES = "
                      "'{\"styles\":[{\"type\":\"p\",\"system\":true},{\"type\":\"Mío\"},{\"type\":\"Otro\","
                      "\"system\":false}]}'");
        // Styles with "system" true are left out, and a style without "system" counts as custom;
        // the rest keep their stored order.
        TDM::GetCustomStyles(DM->Db(), cur(), l);
        QCOMPARE(l, QStringList({"Mío", "Otro"}));
    }

    // Without styles: page rule, fixed rules and the bibliography rules only.
    void sheetWithoutStyles() {
        // Each SETBIBLIO type and info entry becomes a ".type .data" rule ending in CRLF. Absent
        // keys, such as bold for "year", give no property, and cursive becomes font-style italic.
        openProject("SETBIBLIO",
                    sqlQuote("[{\"type\":\"book\",\"info\":[{\"data\":\"title\",\"font\":\"Arial\",\"size\":"
                             "12,\"bold\":true,\"cursive\":true,\"underline\":false},{\"data\":\"year\","
                             "\"font\":\"Tahoma\",\"size\":10}]}]"));
        // A code language is linked to the project, yet the expected sheet has no code rules for
        // it because the project has no styles.
        DM->Db().exec("INSERT INTO CODEPRO (IDPROJECT,IDLNG) VALUES (" + QString::number(DM->State().CurProjectId) +
                      ",12)");
        DM->State().setCurPro = TDM::GetJsonSettings(DM->Db(), cur());
        // Orientation 1 adds "landscape" after the size. Margins are written top, right, bottom,
        // left, so 30, 3, 3, 10 become "30mm 3mm 3mm 10mm".
        DM->State().setCurPro["page"]["orientation"] = 1;
        DM->State().setCurPro["page"]["size"] = "Letter";
        const QString expected =
            "body {background: white;margin: 0px} @page {size: Letter landscape; margin: 30mm 3mm 3mm 10mm "
            ";}" +
            kFixed +
            ".book .title{font-family: Arial;font-size: 12pt;font-weight: bold;font-style: italic;}\r\n"
            ".book .year{font-family: Tahoma;font-size: 10pt;}\r\n";
        QCOMPARE(TDM::GetEstiloProject(DM->Db(), cur(), DM->State().setCurPro, Opciones.setCode), expected);
    }

    void sheetFromStoredStyles() {
        // Worked values for the expected rules: color 255 becomes #FF0000 and 65280 becomes
        // #00FF00, and bcolor -1 gives no background. Align 3, 2 and 1 give justify, center and
        // right. Line-height 1.25 is written with one decimal as 1.3, and a missing font leaves
        // "font-family: ;".
        const QString styles =
            "{\"ver\":1,\"styles\":["
            "{\"kind\":0,\"type\":\"p\",\"font\":\"Georgia\",\"size\":11,\"color\":255,\"bcolor\":-1,"
            "\"align\":3,\"bold\":false,\"cursive\":true,\"underline\":true,\"text-indent\":0,\"line-"
            "height\":1.25,\"pre\":\"\",\"post\":\"\"},"
            "{\"kind\":4,\"type\":\"Nota al "
            "margen\",\"font\":\"Arial\",\"size\":9,\"color\":0,\"bcolor\":16777215,\"align\":2,\"bold\":"
            "true,\"text-indent\":5,\"line-height\":1,\"margt\":2,\"margl\":4,\"padb\":1,\"bordstyt\":3,"
            "\"bordstyb\":1,\"bordert\":2,\"borderb\":1,\"bordcot\":255,\"bordcob\":65280,\"pre\":\"Nota "
            "\\\"a\\\": \",\"post\":\"\\\\fin\"},"
            "{\"kind\":1,\"type\":\"TitleUseCase\",\"bcolor\":-1,\"size\":10,\"bold\":true,\"align\":1,"
            "\"line-height\":1.2}"
            ","
            "{\"kind\":1,\"type\":\"TextUseCase\",\"bcolor\":-1,\"size\":10,\"align\":7,\"line-height\":1.2}]"
            "}";
        // STYLEHEAD and STYLEFOOT end the sheet, in that order.
        const int id =
            openProject("STYLES,STYLEHEAD,STYLEFOOT", sqlQuote(styles) + ",'.head{color:red}','.foot{}'");
        DM->Db().exec("INSERT INTO CODEPRO (IDPROJECT,IDLNG) VALUES (" + QString::number(id) + ",12)");
        // The same language linked twice still yields one block of code rules, and the row for
        // project 99 adds nothing.
        DM->Db().exec("INSERT INTO CODEPRO (IDPROJECT,IDLNG) VALUES (" + QString::number(id) + ",12)");
        DM->Db().exec("INSERT INTO CODEPRO (IDPROJECT,IDLNG) VALUES (99,0)");
        // This project's table styles are appended one per row. The empty one is skipped, and
        // project 99's ".other{}" is left out.
        DM->Db().exec("INSERT INTO TABLEDATA (IDPROJECT,TBSTYLE) VALUES (" + QString::number(id) +
                      ",'.tb1{}'),(" + QString::number(id) + ",''),(99,'.other{}')");
        // setCode is cut down to one "attribute" entry, so only .json1-attribute gets properties
        // and the other token classes of language 12 come out empty.
        Opciones.setCode = JsonValue::object();
        Opciones.setCode["attribute"] =
            JsonValue::parse("{\"bcolor\":536870911,\"fcolor\":255,\"bold\":true}");
        DM->State().setCurPro = TDM::GetJsonSettings(DM->Db(), cur());
        // Kind 0 uses the bare type as its selector, while kinds 4 and 1 use a class with the
        // spaces of the type removed. TitleUseCase also gets width 35% and TextUseCase gets
        // vertical-align top.
        const QString expected =
            "body {background: white;margin: 0px} @page {size: A4 ; margin: 30mm 3mm 3mm 10mm ;}" + kFixed +
            "p{color: #FF0000;font-family: Georgia;font-size: 11pt;font-style: italic;text-decoration: "
            "underline;text-align: justify;line-height: 1.3;}"
            ".Notaalmargen{color: #000000;background-color: #FFFFFF;font-family: Arial;font-size: "
            "9pt;font-weight: bold;text-align: center;line-height: 1.0;text-indent: 5pt;margin-left: "
            "4pt;margin-top: 2pt;padding-bottom: 1pt;border-style: solid none dotted none;border-color: "
            "#FF0000 "
            "#000000 #00FF00 #000000;border-width: 2pt 0pt 1pt 0pt;}"
            "\r\nNota al margen:before {content: \"Nota \\\"a\\\": \";}"
            "\r\nNota al margen:after {content: \"\\\\fin\";}"
            ".TitleUseCase{color: #000000;font-family: ;font-size: 10pt;font-weight: bold;text-align: "
            "right;line-height: 1.2;width: 35%;}"
            ".TextUseCase{color: #000000;font-family: ;font-size: 10pt;line-height: 1.2;vertical-align: "
            "top;}" +
            kBiblioFixed +
            "\r\n.json1-attribute { color: #FF0000; font-weight: bold; }\r\n.json1-number { "
            "}\r\n.json1-reservedword "
            "{ }\r\n.json1-space { }\r\n.json1-symbol { }\r\n.json1-value { }"
            "\r\n.tb1{}\r\n.head{color:red}\r\n.foot{}";
        const QString got = TDM::GetEstiloProject(DM->Db(), cur(), DM->State().setCurPro, Opciones.setCode);
        // On a mismatch, the first differing index is found and 120 characters around it are
        // logged from both strings before QCOMPARE fails.
        if (got != expected) {
            int i = 0;
            while (i < got.size() && i < expected.size() && got[i] == expected[i])
                ++i;
            qWarning().noquote() << "differs at" << i << "\n got:" << got.mid(i - 20, 120)
                                 << "\n exp:" << expected.mid(i - 20, 120);
        }
        QCOMPARE(got, expected);
    }

    // Texts shown before and after an element become CSS strings: they cannot
    // end the string, the rule or the style element of the document.
    void preAndPostEscaped_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("content");
        QTest::newRow("plain") << "Nota: "
                               << "\"Nota: \"";
        QTest::newRow("quote") << "di \"x\";}"
                               << "\"di \\\"x\\\";}\"";
        QTest::newRow("backslash") << "a\\b"
                                   << "\"a\\\\b\"";
        // A CR LF pair becomes a single "\A " escape.
        QTest::newRow("line break") << "a\r\nb"
                                    << "\"a\\A b\"";
        // Each "<" becomes "\3C ", so the text cannot close the style element; the last check
        // asserts that no "</" remains anywhere in the sheet.
        QTest::newRow("end of the style element") << "</style><b>x"
                                                  << "\"\\3C /style>\\3C b>x\"";
    }
    void preAndPostEscaped() {
        QFETCH(QString, text);
        QFETCH(QString, content);
        JsonValue styles = JsonValue::object();
        styles["ver"] = 1;
        JsonValue p;
        // A base "p" style of size 11 is built, and pre and post get the same text, so both rules
        // must show the same escaped string.
        TDM::SeetingsStyle(p, "p", 11, psBase, false);
        Json::set(p, "pre", text);
        Json::set(p, "post", text);
        styles["styles"].push_back(p);
        openProject("STYLES", sqlQuote(Json::dump(styles)));
        DM->State().setCurPro = TDM::GetJsonSettings(DM->Db(), cur());
        const QString css = TDM::GetEstiloProject(DM->Db(), cur(), DM->State().setCurPro, Opciones.setCode);
        QVERIFY2(css.contains("\r\np:before {content: " + content + ";}"), qPrintable(css));
        QVERIFY2(css.contains("\r\np:after {content: " + content + ";}"), qPrintable(css));
        QVERIFY(!css.contains("</", Qt::CaseInsensitive));
    }

    // h1 is written as an element selector, while TOCh3, TitleList and HeadFR become class
    // selectors, each with Tahoma and line-height 1.2 from the defaults.
    void defaultStyleRules_data() {
        QTest::addColumn<QString>("rule");
        QTest::newRow("h1")
            << "h1{color: #000000;font-family: Tahoma;font-size: 20pt;font-weight: bold;text-align: "
               "left;line-height: 1.2;}";
        QTest::newRow("toc h3") << ".TOCh3{color: #000000;font-family: Tahoma;font-size: 10pt;text-align: "
                                   "left;line-height: 1.2;text-indent: 10pt;}";
        QTest::newRow("title list")
            << ".TitleList{color: #000000;font-family: Tahoma;font-size: 9pt;text-align: "
               "center;line-height: 1.2;}";
        QTest::newRow("head FR") << ".HeadFR{color: #000000;font-family: Tahoma;font-size: 10pt;font-weight: "
                                    "bold;text-align: left;line-height: 1.2;}";
    }
    void defaultStyleRules() {
        QFETCH(QString, rule);
        openProject();
        // The call with true stores the default styles in the row, and GetEstiloProject then reads
        // them from there.
        TDM::GetJsonStyles(DM->Db(), cur(), true);
        DM->State().setCurPro = TDM::GetJsonSettings(DM->Db(), cur());
        const QString css = TDM::GetEstiloProject(DM->Db(), cur(), DM->State().setCurPro, Opciones.setCode);
        QVERIFY2(css.contains(rule), qPrintable(css));
        // Nothing is stored for code languages or tables in this project, so nothing follows the
        // fixed bibliography rules.
        QVERIFY(css.endsWith(kBiblioFixed));
    }
};

QTEST_GUILESS_MAIN(TestStyles)
#include "tst_styles.moc"
