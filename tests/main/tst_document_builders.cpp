// Sections built from rows: requirements, glossary, use cases, Gantt image and
// data templates, and how the built HTML is stored.
#include "foundation/UDM.Records.h"
#include "main/document/Document.Builders.h"
#include "platform/Formats.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// Runs one SQL statement on the database the builders read. The result is dropped, so the seeding
// inserts below show they took effect only through the comparisons that follow.
void Exec(const QString& sql) {
    DM->Db().exec(sql);
}

// Reads back the HTML column that a rebuild stored for one section. The id is a plain number, so
// it is appended to the query text directly.
QString SectionHtml(int id) {
    return DM->Db().scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = " + QString::number(id)).toString();
}

} // namespace

// Tests the builders that turn the rows of one section into HTML, and the rebuilds that write that
// HTML into SECTIONS. Between them, init and cleanup give each test function its own environment.
class TstDocumentBuilders : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void requirements_data();
    void requirements();
    void glossary();
    void useCases();
    void gantt_data();
    void gantt();
    void dataTemplate_data();
    void dataTemplate();
    void templateDatesAgreeWithTheDataTable();
    void templateSectionFromStoredData();
    void rebuildStoresOnlyItsSection();
    void brokenTemplateIsSkippedAndNamed();

private:
    // Created in init and released in cleanup, so no environment outlives the test function that
    // made it.
    std::unique_ptr<TestEnv> env;
};

// If the data module does not start, QVERIFY fails here and QtTest skips the test function itself.
void TstDocumentBuilders::init() {
    env = std::make_unique<TestEnv>();
    QVERIFY(env->startDataModule());
}

// Destroys the environment before the next init builds a new one.
void TstDocumentBuilders::cleanup() {
    env.reset();
}

// Rows come out in POSIT order, not id order: row 2 (POSIT 1) gives RF-01 before row 1 (POSIT 3)
// gives RF-03. So the number follows POSIT, not the CODE column. Text is HTML-escaped and a CR LF
// pair becomes <br/>. Paragraph ids join a prefix to IDFUNCREQ, as in FUN2 and NFU3.
void TstDocumentBuilders::requirements_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("functional")
        << 1
        << "<p class=\"HeadFR\" id=\"FUN2\">RF-01. Alta &amp; baja</p><p class=\"TextFR\">Línea "
           "1<br/>Línea 2 &lt;b&gt;</p><p class=\"HeadFR\" id=\"FUN1\">RF-03. Listado</p><p "
           "class=\"TextFR\"></p>";
    // Row 3 is the only STYPE 2 row in section 5, so it alone appears here, with the RNF prefix
    // and POSIT 2 giving RNF-02.
    QTest::newRow("non-functional") << 2
                                    << "<p class=\"HeadFR\" id=\"NFU3\">RNF-02. Rapidez</p><p "
                                       "class=\"TextFR\">Menos de 1 s</p>";
}

void TstDocumentBuilders::requirements() {
    QFETCH(int, kind);
    QFETCH(QString, expected);
    // Row 4 is STYPE 1 but sits in section 6. Its absence from the functional output shows the
    // builder filters by section as well as by kind.
    Exec("INSERT INTO FUNCREQ (IDFUNCREQ,IDSECTION,STYPE,POSIT,CODE,TITLE,DESCRIP) VALUES "
         "(1,5,1,3,'X','Listado',''),(2,5,1,1,'Y','Alta & baja','Línea 1' || char(13,10) || 'Línea 2 <b>'),"
         "(3,5,2,2,'Z','Rapidez','Menos de 1 s'),(4,6,1,1,'W','Otra sección','x')");
    QCOMPARE(DocBuild::ReqHtml(DM->Db(), kind, 5, Opciones.setPro), expected);
    QCOMPARE(DocBuild::ReqHtml(DM->Db(), kind, 9, Opciones.setPro),
             QString()); // no rows: empty, not a paragraph
    // Section 0 has no rows either and gives the same empty string.
    QCOMPARE(DocBuild::ReqHtml(DM->Db(), kind, 0, Opciones.setPro), QString());
}

// Entries are escaped like requirements, get the id GLO plus IDGLOSSARY, and show the word in bold
// followed by ". ". The expected order, id 2 before id 4, is also the order of the words ('<'
// sorts before 'A'), so this case does not tell the two orders apart. Row 9 of section 8 is left
// out.
void TstDocumentBuilders::glossary() {
    Exec("INSERT INTO GLOSSARY (IDGLOSSARY,IDSECTION,WORD,DESCRIP) VALUES (4,7,'API','Line 1' || char(13,10) "
         "|| "
         "'Line 2'),(2,7,'<Base>','Datos'),(9,8,'Otro','x')");
    QCOMPARE(DocBuild::GlossaryHtml(DM->Db(), 7),
             QString("<p class=\"Glossary\" id=\"GLO2\"><b>&lt;Base&gt;. </b>Datos</p>"
                     "<p class=\"Glossary\" id=\"GLO4\"><b>API. </b>Line 1<br/>Line 2</p>"));
}

// The use cases of section 3 come out in POSIT order. UC3 belongs to section 4 and is left out.
void TstDocumentBuilders::useCases() {
    Exec("INSERT INTO ACTORS (IDACTOR,IDPROJECT,NAME) VALUES (1,1,'Usuario'),(2,1,'Admin')");
    // UC1 has an empty POSTCOND and UC2 an empty PRECOND, and the expected tables have no row for
    // either. The bracketed words in UC2's name stay as typed wherever the name appears.
    Exec("INSERT INTO USECASE (IDUSECASE,IDSECTION,POSIT,CODE,NAME,VERS,PRECOND,POSTCOND,DESCRIP) VALUES "
         "(10,3,1,'UC1','Entrar','1','Tener cuenta','','Abre' || char(13,10) || 'sesión'),"
         "(11,3,2,'UC2','Salir [nom] [act] "
         "[des]','1','','Fuera','Cierra'),(12,4,1,'UC3','Ajeno','1','','','')");
    // Two sequence rows share actor 1, yet the actor list shows Usuario once. Each row becomes one
    // actor/system line of the event flow, with CR LF turned into <br/>.
    Exec("INSERT INTO SEQUEUSCASE (IDUSECASE,IDACTOR,ACTION,DESCRIP) VALUES (10,1,'Escribe','Comprueba' || "
         "char(13,10) || 'clave'),(10,1,'Pulsa','Entra')");
    // The include link 10→11 lists UC2's name under Incluye in UC1. The extend link 11→10 below
    // lists UC1's name under Extiende in UC2.
    Exec("INSERT INTO INCUSCASE (IDUSECASE,LINKUSERCASE) VALUES (10,11)");
    Exec("INSERT INTO EXTUSCASE (IDUSECASE,LINKUSERCASE) VALUES (11,10)");
    // The diagram row follows the tables as a figure. Its image is the folder plus USC plus
    // IDUSECASEDRAW plus ".png". The alt text escapes the quotes while the caption span keeps
    // them, and the label keeps its "Fig [n]." placeholder.
    Exec("INSERT INTO USECASEDRAW (IDUSECASEDRAW,IDSECTION,POSIT,CODE,NAME) VALUES (5,3,1,'D1','Vista "
         "\"general\"')");
    // UC2 has no sequence rows, so its actor cell reads --- and its event flow has the two heading
    // rows but no lines.
    const QString expected =
        "<hr><table class=\"tbUseCase\"><tr><th class=\"TitleUseCase\">Caso de uso</th><td "
        "class=\"TextUseCase\">Entrar"
        "</td></tr><tr><th class=\"TitleUseCase\">Actores</th><td class=\"TextUseCase\"><ul><li "
        "class=\"TextUseCase\">"
        "Usuario</li></ul></td></tr><tr><th class=\"TitleUseCase\">Descripción</th><td "
        "class=\"TextUseCase\">Abre<br/>"
        "sesión</td></tr><tr><th class=\"TitleUseCase\">Precondición</th><td class=\"TextUseCase\">Tener "
        "cuenta</td>"
        "</tr><tr><th class=\"TitleUseCase\">Incluye</th><td><ul><li class=\"TextUseCase\">Salir [nom] [act] "
        "[des]</li></ul></td>"
        "</tr><tr><th class=\"TitleCenterUseCase\" colspan=\"2\">Flujo de eventos</th></tr><tr><th "
        "class=\"TitleCenterUseCase\">Actor</th><th class=\"TitleCenterUseCase\">Sistema</th></tr><tr><td "
        "class=\"TextActorUseCase\"><b>Usuario.</b>Escribe</td><td "
        "class=\"TextUseCase\">Comprueba<br/>clave</td></tr>"
        "<tr><td class=\"TextActorUseCase\"><b>Usuario.</b>Pulsa</td><td "
        "class=\"TextUseCase\">Entra</td></tr></tr>"
        "</table>"
        "<hr><table class=\"tbUseCase\"><tr><th class=\"TitleUseCase\">Caso de uso</th><td "
        "class=\"TextUseCase\">Salir "
        "[nom] [act] [des]</td></tr><tr><th class=\"TitleUseCase\">Actores</th><td "
        "class=\"TextUseCase\">---</td></tr><tr><th "
        "class=\"TitleUseCase\">Descripción</th><td class=\"TextUseCase\">Cierra</td></tr><tr><th "
        "class=\"TitleUseCase\">Postcondición</th><td class=\"TextUseCase\">Fuera</td></tr><tr><th "
        "class=\"TitleUseCase\">Extiende</th><td><ul><li "
        "class=\"TextUseCase\">Entrar</li></ul></td></tr><tr><th "
        "class=\"TitleCenterUseCase\" colspan=\"2\">Flujo de eventos</th></tr><tr><th "
        "class=\"TitleCenterUseCase\">"
        "Actor</th><th class=\"TitleCenterUseCase\">Sistema</th></tr></tr></table>"
        "<div class=\"divImg\"><img alt=\"Vista &quot;general&quot;\" class=\"respImg\" id=\"Use5\" "
        "src=\"/datos/P0001/USC5.png\"/><div class=\"footImg\"><span id=\"FgUse5\" "
        "style=\"font-weight:bold;\">Fig "
        "[n].</span><span id=\"TiUse5\">Vista \"general\"</span></div></div>";
    // The captions Caso de uso, Actores and so on come from the language texts passed in, not from
    // the database.
    QCOMPARE(DocBuild::UseCaseHtml(DM->Db(), 3, "/datos/P0001/", LngTexts()), expected);
}

// GanttWidth reads the width key of the stored data. Empty text, a zero width and text that does
// not parse all give 100.
void TstDocumentBuilders::gantt_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<int>("width");
    QTest::newRow("stored width") << "{\"width\":60,\"x\":1}" << 60;
    QTest::newRow("empty data") << "" << 100;
    QTest::newRow("zero width") << "{\"width\":0}" << 100;
    QTest::newRow("broken data") << "{width" << 100;
}

// The picture name pads the section id to five digits, so 12 gives gantt_00012.svg inside the
// passed folder. The width is written as a percentage.
void TstDocumentBuilders::gantt() {
    QFETCH(QString, data);
    QFETCH(int, width);
    QCOMPARE(DocBuild::GanttWidth(data), width);
    QCOMPARE(DocBuild::GanttHtml(width, 12, "/d/P0003/"),
             QString("<img class=\"centImg\" src=\"/d/P0003/gantt_00012.svg\" width=\"%1%\">").arg(width));
}

// Each field is given an id, a type and an optional format. The expected strings below are the
// renderings these fields produce, case by case.
void TstDocumentBuilders::dataTemplate_data() {
    QTest::addColumn<QString>("tpl");
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");
    const QString flds =
        R"("flds":[{"id":"name","ty":0},{"id":"n","ty":2},{"id":"price","ty":3,"fo":"0.00"},)"
        R"({"id":"raw","ty":3},{"id":"day","ty":4,"fo":"dd-mm-yyyy"},{"id":"paid","ty":7},)"
        R"({"id":"pic","ty":9,"fo":"width:50%"},{"id":"pic2","ty":9}])";
    // The template is written once per record. Tag names match regardless of case, so [|Name|]
    // reads name, and "A & B" is escaped. The "0.00" format turns 2.5 into 2.50 and 1234.567 into
    // 1234.57, while the unformatted raw keeps 0.1 and 2. [|paid|, pagado|] writes its text only
    // for the record where paid is true.
    QTest::newRow("fields of each kind, one copy per record")
        << "<p>[|Name|]: [|n|] [|price|] [|raw|] [|day|][|paid|, pagado|]</p>"
        << "{" + flds +
               R"(,"data":[{"name":"A & B","n":3,"price":2.5,"raw":0.1,"day":"2024-03-05T00:00:00.0Z",)"
               R"("paid":true},{"name":"C","n":4,"price":1234.567,"raw":2,"day":"2024-12-31T10:20:30.0Z",)"
               R"("paid":false}]})"
        << "<p>A &amp; B: 3 2.50 0.1 05-03-2024, pagado</p><p>C: 4 1234.57 2 31-12-2024</p>";
    // No records gives an empty string, not one copy of the template.
    QTest::newRow("no records") << "<p>[|name|]</p>"
                                << "{" + flds + R"(,"data":[]})"
                                << "";
    // An empty record leaves name and n empty, and the conditional text of paid is not written,
    // leaving only the two dashes.
    QTest::newRow("missing field reads empty") << "<p>[|name|]-[|n|]-[|paid|sí|]</p>"
                                               << "{" + flds + R"(,"data":[{}]})"
                                               << "<p>--</p>";
    // Only a.png exists in the folder. The format of pic becomes a style attribute, while pic2 has
    // none. The second record names a missing file and has no pic2, so its copy is just the
    // trailing "|".
    QTest::newRow("images: existing file only")
        << "[|pic|][|pic2|]|"
        << "{" + flds + R"(,"data":[{"pic":"a.png","pic2":"a.png"},{"pic":"none.png"}]})"
        << "<img src=\"FOLDER/a.png\" style=\"width:50%\"><img src=\"FOLDER/a.png\">||";
    // A name with ../ or an absolute path yields no image, leaving only the literal "|".
    QTest::newRow("images: names that leave the project folder")
        << "[|pic|][|pic2|]|"
        << "{" + flds + R"(,"data":[{"pic":"../P0001/a.png","pic2":"/etc/hostname"}]})"
        << "|";
    // Values are inserted without being scanned again for tags, so the name's bracketed text
    // stays. [|NAME|] matches name. [|otro|] (no such field), [|paid|] without a text part and the
    // unclosed [|n all stay as typed.
    QTest::newRow("values that look like tags stay as typed")
        << "<p>[|name|] [|n|] [|paid|sí|] [|NAME|] [|otro|] [|paid|] [|n</p>"
        << "{" + flds + R"(,"data":[{"name":"[|n|] [|paid|x|]","n":5,"paid":true}]})"
        << "<p>[|n|] [|paid|x|] 5 sí [|n|] [|paid|x|] [|otro|] [|paid|] [|n</p>";
    // Without a format, the midnight value shows the date alone. The other value shows date and
    // time to the second, without the half second. The two copies have nothing between them.
    QTest::newRow("date without format")
        << "[|day|]"
        << R"({"flds":[{"id":"day","ty":5}],"data":[{"day":"2024-03-05T00:00:00.0Z"},)"
           R"({"day":"2024-03-05T08:09:10.5Z"}]})"
        << "05/03/202405/03/2024 08:09:10";
}

// An empty a.png is written into a temporary folder so the image cases have a file that exists.
// The FOLDER/ marker in the expected text becomes that folder's path ending in "/".
void TstDocumentBuilders::dataTemplate() {
    QFETCH(QString, tpl);
    QFETCH(QString, json);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    QFile png(folder.filePath("a.png"));
    QVERIFY(png.open(QIODevice::WriteOnly));
    png.close();
    const QString base = folder.path() + "/";
    expected.replace("FOLDER/", base);
    QCOMPARE(DocBuild::RenderDataTemplate(tpl, Json::parseObject(json), base), expected);
}

void TstDocumentBuilders::templateDatesAgreeWithTheDataTable() {
    // A date-time as the data-template editor writes it (UTC text, 5 ms
    // written as ".5"): the rendered section shows the local time the data
    // table shows, to the millisecond.
    const double local = DateTimeToDays(QDate(2024, 3, 5), QTime(8, 9, 10, 5));
    const QString text = DataTemplate::DateTimeToText(local);
    QVERIFY2(text.endsWith(".5Z"), qPrintable(text));
    const JsonValue doc = Json::parseObject(R"({"flds":[{"id":"day","ty":5,"fo":"dd/mm/yyyy hh:nn:ss.zzz"},)"
                                            R"({"id":"plain","ty":5}],"data":[{"day":")" + text +
                                            R"(","plain":")" + text + R"("}]})");
    const DataTemplate::TemplateRecords table = DataTemplate::ReadRecords(doc);
    // Reading the records back must give the same day count, so the text form keeps the
    // milliseconds.
    QCOMPARE(table.records.value(0).value(0).toDouble(), local);
    // The day field's format ends in zzz and shows 5 ms as .005. The same value with no format
    // stops at the seconds.
    QCOMPARE(DocBuild::RenderDataTemplate("[|day|]", doc, "/"), QString("05/03/2024 08:09:10.005"));
    QCOMPARE(DocBuild::RenderDataTemplate("[|plain|]", doc, "/"), QString("05/03/2024 08:09:10"));
}

// Section 1's data has two records, so its template is written twice. Section 2 has empty DATA and
// renders as "<p>&nbsp;</p>". Section 3's DATA is a JSON array.
void TstDocumentBuilders::templateSectionFromStoredData() {
    Exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDTIPO,STATE,HTML,TEMPLATE,DATA) VALUES "
         "(1,1,8,1,'old','<b>[|x|]</"
         "b>','{\"flds\":[{\"id\":\"x\",\"ty\":0}],\"data\":[{\"x\":\"uno\"},{\"x\":\"dos\"}]}'),"
         "(2,1,8,1,'old','<b>[|x|]</b>',''),(3,1,8,1,'old','<b>[|x|]</b>','[1,2]')");
    QCOMPARE(DocBuild::TemplateSectionHtml(DM->Db(), 1, "/"), QString("<b>uno</b><b>dos</b>"));
    QCOMPARE(DocBuild::TemplateSectionHtml(DM->Db(), 2, "/"), QString("<p>&nbsp;</p>"));
    // DATA that is not an object: an error, and the stored HTML stays.
    QVERIFY_THROWS_EXCEPTION(JsonError,
                             DocBuild::RebuildSection(DM->Db(), 3, 8, {"/", Opciones.setPro, LngTexts()}));
    QCOMPARE(SectionHtml(3), QString("old"));
    // On success RebuildSection returns true and writes the rendered HTML into the section's row,
    // replacing 'old'.
    QVERIFY(DocBuild::RebuildSection(DM->Db(), 1, 8, {"/", Opciones.setPro, LngTexts()}));
    QCOMPARE(SectionHtml(1), QString("<b>uno</b><b>dos</b>"));
}

// One template whose data cannot be read never stops the others: it keeps its
// text and is named with the place of the fault.
void TstDocumentBuilders::brokenTemplateIsSkippedAndNamed() {
    // Section 1's DATA stops partway through, section 2's is complete, and section 3 belongs to
    // project 2.
    Exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDTIPO,STATE,NAME,HTML,TEMPLATE,DATA) VALUES "
         "(1,1,8,1,'Rota','old','<b>[|x|]</b>','{\"flds\":[{\"id\":\"x\"'),"
         "(2,1,8,1,'Buena','old','<b>[|x|]</b>','{\"flds\":[{\"id\":\"x\",\"ty\":0}],\"data\":[{\"x\":\"uno\"}]}'),"
         "(3,2,8,1,'Otra','old','<b>[|x|]</b>','{\"data\":[]}')");
    // Returns one message for each section whose data could not be read. Sections that render are
    // written; sections of other projects are not read.
    const QStringList skipped = DocBuild::RebuildTemplateSections(DM->Db(), 1, "/");
    // The message names the section in «» and gives the reader's position. The broken DATA is 18
    // characters long, and its end is reported at column 19.
    QCOMPARE(skipped, QStringList{"«Rota»: El texto JSON está incompleto (termina en la línea 1, columna 19)"});
    QCOMPARE(SectionHtml(1), QString("old"));
    QCOMPARE(SectionHtml(2), QString("<b>uno</b>"));
    QCOMPARE(SectionHtml(3), QString("old")); // another project
}

// With type 10 the section is built from its GLOSSARY rows and with type 5 from the width in its
// DATA; type 0 is not rebuilt. Section 2 has type 10 too and shows that only the named row is
// written.
void TstDocumentBuilders::rebuildStoresOnlyItsSection() {
    Exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDTIPO,STATE,HTML,DATA) VALUES (1,1,10,1,'old',''),"
         "(2,1,10,1,'keep',''),(3,1,5,1,'old','{\"width\":40}'),(4,1,0,1,'normal','')");
    // SQL doubles the apostrophes. The stored HTML shows single ones and does not escape them.
    Exec("INSERT INTO GLOSSARY (IDGLOSSARY,IDSECTION,WORD,DESCRIP) VALUES (1,1,'O''Brien','it''s')");
    QVERIFY(DocBuild::RebuildSection(DM->Db(), 1, 10, {"/p/", Opciones.setPro, LngTexts()}));
    QCOMPARE(SectionHtml(1), QString("<p class=\"Glossary\" id=\"GLO1\"><b>O'Brien. </b>it's</p>"));
    QCOMPARE(SectionHtml(2), QString("keep"));
    // The width 40 comes from DATA, and the picture name from section id 3.
    QVERIFY(DocBuild::RebuildSection(DM->Db(), 3, 5, {"/p/", Opciones.setPro, LngTexts()}));
    QCOMPARE(SectionHtml(3), QString("<img class=\"centImg\" src=\"/p/gantt_00003.svg\" width=\"40%\">"));
    // A type 0 section gives false and keeps its text. Section id 0 also gives false.
    QVERIFY(!DocBuild::RebuildSection(DM->Db(), 4, 0, {"/p/", Opciones.setPro, LngTexts()}));
    QCOMPARE(SectionHtml(4), QString("normal"));
    QVERIFY(!DocBuild::RebuildSection(DM->Db(), 0, 10, {"/p/", Opciones.setPro, LngTexts()}));
}

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstDocumentBuilders)
#include "tst_document_builders.moc"
