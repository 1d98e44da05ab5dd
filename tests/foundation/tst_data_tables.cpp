// Data tables and template records: the table markup (rows, groups, footer
// statistics, captions), the re-rendering of the tables bound to a template in
// the stored sections, the date-time text of the template JSON and the typed
// record set of the template editor.
#include "foundation/UDM.Records.h"
#include "foundation/UDM.Tables.h"
#include "platform/Formats.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <ctime>
#include <limits>

using namespace DataTemplate;
using namespace DataTables;

namespace {

// Shared template with five fields under "flds" and three records under "data". "Ana <b>" checks
// that cells are HTML-escaped. CITY holds "Madrid" and "bilbao", which differ in letter case, to
// check group ordering. QTY 3, 1, 5 and PRICE 2.5, 10, 0.25 feed the footer examples: sum 9, mean
// 4.25.
const char* kTemplate = R"({"flds":[
 {"id":"NAME","ti":"Nombre","ty":0,"de":0,"fo":""},
 {"id":"QTY","ti":"Cantidad","ty":2,"de":0,"fo":""},
 {"id":"PRICE","ti":"Precio","ty":3,"de":2,"fo":"0.00"},
 {"id":"CITY","ti":"Ciudad","ty":8,"de":0,"va":"Madrid\r\nbilbao\r\n","fo":""},
 {"id":"PAID","ti":"Pagado","ty":7,"de":0,"fo":""}],
 "data":[
 {"NAME":"Ana <b>","QTY":3,"PRICE":2.5,"CITY":"Madrid","PAID":true},
 {"NAME":"Luis","QTY":1,"PRICE":10,"CITY":"bilbao","PAID":false},
 {"NAME":"Eva","QTY":5,"PRICE":0.25,"CITY":"Madrid","PAID":true}],
 "filt":[]})";

// Builds one column of a table view as JSON text. The style is spliced raw inside the braces, so
// callers pass already-quoted members such as "\"group\":true", and the result is only valid JSON
// if they do.
QString Col(const QString& id, const QString& style = {}) {
    return "{\"id\":\"" + id + "\",\"style\":{" + style + "}}";
}

// Builds a view with version 1, the title shown, the given columns and an empty data object. The
// title is inserted as it is; the default holds an ampersand so the caption's escaping is checked.
QString Table(const QStringList& cols, const QString& title = "Ventas & más") {
    return "{\"ver\":1,\"title\":\"" + title + "\",\"showtitle\":true,\"columns\":[" + cols.join(',') +
           "],\"data\":{}}";
}

// Expected caption for table 12. %1 is the number of shown columns, not counting a group column,
// and %2 is the escaped title. It also closes the table element, so every expected table text ends
// with it.
const QString kCaption12 = "<tr class=\"TitleList\"><td colspan=\"%1\"><span style=\"font-weight:bold;\" "
                           "id=\"listTb12\">Table [n].</span><span id=\"titTb12\">%2</span></td></tr></table>";

// Render settings for the tests. The project folder only matters to image cells. The two symbols
// are what boolean cells and boolean group rows show: "Sí" for true and "No" for false.
TableRenderContext Ctx(const QString& folder = {}) {
    TableRenderContext c;
    c.projectFolder = folder;
    c.symTrue = "Sí";
    c.symFalse = "No";
    return c;
}

// Minimal field with only an id and a numeric type, for ReadValue and WriteValue. The tests pass
// both named type constants and out-of-range numbers such as 12.
TemplateField F(const char* id, int ty) {
    TemplateField f;
    f.id = id;
    f.ty = ty;
    return f;
}

// Sets the process time zone for the C library. tzset() must follow the change of TZ, or
// local-time conversions keep the zone that was read earlier.
void SetZone(const char* tz) {
    qputenv("TZ", tz);
    tzset();
}

} // namespace

class TestDataTables : public QObject {
    Q_OBJECT
private slots:
    // Every date and time expectation in this file assumes Madrid local time, so the zone is set
    // once before the first test runs.
    void initTestCase() { SetZone("Europe/Madrid"); }

    void tableHtml_data();
    void tableHtml();
    void columnsGetFieldPositions();
    void imageCells();
    void statistics_data();
    void statistics();

    void updateTablesSplicesOnlyBoundTables();
    void groupedTablesOfOneTemplateKeepTheirOwnOrder();
    void updateTablesSkipsUnreadableSettings();
    void updateTablesKeepsStoredText_data();
    void updateTablesKeepsStoredText();
    void replaceTables_data();
    void replaceTables();

    void dateText_data();
    void dateText();
    void valuesOfAnotherTypeStayReadable();
    void renameKeepsValues();
    void parseDocument();

    void recordSetFillLeavesChangedFieldsEmpty();
    void recordSetEditing();
    void recordSetWritesByFieldType();
};

// Each row gives a template, a view and the exact markup GetTableHtml must produce for table 12.
// Class names join a prefix, a two-digit column position where the class is per column, and the
// table number padded to five digits: column 1 of table 12 is "tbCol0100012". Data rows alternate
// tbRowOdd and tbRowEven, starting with Odd, and the count carries on across group rows.
void TestDataTables::tableHtml_data() {
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("expected");

    // In the grouped row below, CITY gets no header and each group row spans the three shown
    // columns. "bilbao" comes before "Madrid", though plain code-unit order would put the capital
    // first. The footer leaves NAME empty, sums QTY (3+1+5 = 9) and averages PRICE
    // ((2.5+10+0.25)/3 = 4.25), formatted "0.00" after the escaped prefix "Media <".
    const QString head = "<table id=\"Tbd12\" class=\"tb00012\"><thead><tr  class=\"tbTit00012\">";
    QTest::newRow("plain") << kTemplate << Table({Col("NAME"), Col("QTY")})
                           << head + "<th>Nombre</th><th>Cantidad</th></tr></thead>"
                                     "<tr class=\"tbRowOdd00012\"><td class=\"tbCol0000012\">Ana &lt;b&gt;</td><td "
                                     "class=\"tbCol0100012\">3</td></tr>"
                                     "<tr class=\"tbRowEven00012\"><td class=\"tbCol0000012\">Luis</td><td "
                                     "class=\"tbCol0100012\">1</td></tr>"
                                     "<tr class=\"tbRowOdd00012\"><td class=\"tbCol0000012\">Eva</td><td "
                                     "class=\"tbCol0100012\">5</td></tr>" +
                                  kCaption12.arg(2).arg("Ventas &amp; más");

    // The group column sits after another column: cells keep their column's position.
    QTest::newRow("grouped, group column second")
        << kTemplate
        << Table({Col("NAME"), Col("CITY", "\"group\":true"), Col("QTY", "\"footerStyle\":1"),
                  Col("PRICE", "\"footerStyle\":4,\"formatFoot\":\"0.00\",\"preFoot\":\"Media <\"")})
        << head + "<th>Nombre</th><th>Cantidad</th><th>Precio</th></tr></thead>"
                  "<tr><td colspan=\"3\" class=\"tbCol0100012\">bilbao</td></tr>"
                  "<tr class=\"tbRowOdd00012\"><td class=\"tbCol0000012\">Luis</td><td "
                  "class=\"tbCol0200012\">1</td><td class=\"tbCol0300012\">10.00</td></tr>"
                  "<tr><td colspan=\"3\" class=\"tbCol0100012\">Madrid</td></tr>"
                  "<tr class=\"tbRowEven00012\"><td class=\"tbCol0000012\">Ana &lt;b&gt;</td><td "
                  "class=\"tbCol0200012\">3</td><td class=\"tbCol0300012\">2.50</td></tr>"
                  "<tr class=\"tbRowOdd00012\"><td class=\"tbCol0000012\">Eva</td><td "
                  "class=\"tbCol0200012\">5</td><td class=\"tbCol0300012\">0.25</td></tr>"
                  "<tr><td></td><td class=\"tbFoot0200012\">9</td><td class=\"tbFoot0300012\">Media "
                  "&lt;4.25</td></tr>" +
               kCaption12.arg(3).arg("Ventas &amp; más");

    // With boolean PAID as the group column, the group rows show the context's symbols: "No"
    // (Luis) before "Sí" (Ana, Eva). NAME keeps position 1 in its class name because the hidden
    // group column holds position 0.
    QTest::newRow("group column first, booleans")
        << kTemplate << Table({Col("PAID", "\"group\":true"), Col("NAME")}, "T")
        << head + "<th>Nombre</th></tr></thead>"
                  "<tr><td colspan=\"1\" class=\"tbCol0000012\">No</td></tr>"
                  "<tr class=\"tbRowOdd00012\"><td class=\"tbCol0100012\">Luis</td></tr>"
                  "<tr><td colspan=\"1\" class=\"tbCol0000012\">Sí</td></tr>"
                  "<tr class=\"tbRowEven00012\"><td class=\"tbCol0100012\">Ana &lt;b&gt;</td></tr>"
                  "<tr class=\"tbRowOdd00012\"><td class=\"tbCol0100012\">Eva</td></tr>" +
               kCaption12.arg(1).arg("T");

    // A template with no records still yields the header and the footer. The sum is 0, and the
    // standard-deviation footer shows 0 through its "0.0" format.
    const QString empty = R"({"flds":[{"id":"QTY","ti":"Cantidad","ty":2},{"id":"PRICE","ti":"P","ty":3}],"data":[]})";
    QTest::newRow("no records, footer zero")
        << empty << Table({Col("QTY", "\"footerStyle\":1"), Col("PRICE", "\"footerStyle\":7,\"formatFoot\":\"0.0\"")}, "")
        << head + "<th>Cantidad</th><th>P</th></tr></thead>"
                  "<tr><td class=\"tbFoot0000012\">0</td><td class=\"tbFoot0100012\">0.0</td></tr>" +
               kCaption12.arg(2).arg("");

    // With one record, the variance footer (style 6) is 0, and a sum footer on a text column is
    // also 0.
    const QString single = R"({"flds":[{"id":"PRICE","ti":"P","ty":3},{"id":"NAME","ti":"N","ty":0}],
        "data":[{"PRICE":4.5,"NAME":"x"}]})";
    QTest::newRow("single record: variance and text column statistics are 0")
        << single << Table({Col("PRICE", "\"footerStyle\":6"), Col("NAME", "\"footerStyle\":1")}, "")
        << head + "<th>P</th><th>N</th></tr></thead>"
                  "<tr class=\"tbRowOdd00012\"><td class=\"tbCol0000012\">4.5</td><td "
                  "class=\"tbCol0100012\">x</td></tr>"
                  "<tr><td class=\"tbFoot0000012\">0</td><td class=\"tbFoot0100012\">0</td></tr>" +
               kCaption12.arg(2).arg("");

    // Dates are stored in UTC; the test zone is Madrid (UTC+1 in winter, +2 in summer).
    const QString dates = R"({"flds":[{"id":"D","ti":"Día","ty":4},{"id":"DT","ti":"Momento","ty":5,"fo":"dd/mm/yyyy hh:nn"},
        {"id":"T","ti":"Hora","ty":6},{"id":"B","ti":"Hecho","ty":7}],
        "data":[{"D":"2024-03-04T23:00:00.0Z","DT":"2024-07-05T09:30:00.0Z","T":"1899-12-30T08:15:00.0Z","B":true},
                {"B":"texto"}]})";
    // Traced: D 2024-03-04 23:00 UTC shows as 05/03/2024. DT 09:30 UTC in July shows as 11:30
    // under its own format. T 08:15 UTC shows as 09:15:00. The second record lacks D, DT and T,
    // and shows day zero (30/12/1899, 00:00:00), not an empty cell. Its B holds a text, not true,
    // and shows "No".
    QTest::newRow("dates, times, booleans, missing values")
        << dates << Table({Col("D"), Col("DT"), Col("T"), Col("B")}, "")
        << head + "<th>Día</th><th>Momento</th><th>Hora</th><th>Hecho</th></tr></thead>"
                  "<tr class=\"tbRowOdd00012\"><td class=\"tbCol0000012\">05/03/2024</td><td "
                  "class=\"tbCol0100012\">05/07/2024 11:30</td><td class=\"tbCol0200012\">09:15:00</td><td "
                  "class=\"tbCol0300012\">Sí</td></tr>"
                  "<tr class=\"tbRowEven00012\"><td class=\"tbCol0000012\">30/12/1899</td><td "
                  "class=\"tbCol0100012\">30/12/1899 00:00</td><td class=\"tbCol0200012\">00:00:00</td><td "
                  "class=\"tbCol0300012\">No</td></tr>" +
               kCaption12.arg(4).arg("");

    // Column ids match exactly, so "GONE" and lower-case "name" find no field; their header and
    // cells are empty. GONE still gets a footer, 0 under style 5, while "name", with no footer
    // style, gets a bare cell.
    QTest::newRow("column whose field is gone")
        << kTemplate << Table({Col("NAME"), Col("GONE", "\"footerStyle\":5"), Col("name")}, "")
        << head + "<th>Nombre</th><th></th><th></th></tr></thead>"
                  "<tr class=\"tbRowOdd00012\"><td class=\"tbCol0000012\">Ana &lt;b&gt;</td><td "
                  "class=\"tbCol0100012\"></td><td class=\"tbCol0200012\"></td></tr>"
                  "<tr class=\"tbRowEven00012\"><td class=\"tbCol0000012\">Luis</td><td "
                  "class=\"tbCol0100012\"></td><td class=\"tbCol0200012\"></td></tr>"
                  "<tr class=\"tbRowOdd00012\"><td class=\"tbCol0000012\">Eva</td><td "
                  "class=\"tbCol0100012\"></td><td class=\"tbCol0200012\"></td></tr>"
                  "<tr><td></td><td class=\"tbFoot0100012\">0</td><td></td></tr>" +
               kCaption12.arg(3).arg("");

    // Every group value is empty: no group rows; the rows are ordered by their cells.
    QTest::newRow("group column whose field is gone")
        << kTemplate << Table({Col("GONE", "\"group\":true"), Col("QTY")}, "")
        << head + "<th>Cantidad</th></tr></thead>"
                  "<tr class=\"tbRowOdd00012\"><td class=\"tbCol0100012\">1</td></tr>"
                  "<tr class=\"tbRowEven00012\"><td class=\"tbCol0100012\">3</td></tr>"
                  "<tr class=\"tbRowOdd00012\"><td class=\"tbCol0100012\">5</td></tr>" +
               kCaption12.arg(1).arg("");
}

void TestDataTables::tableHtml() {
    QFETCH(QString, templ);
    QFETCH(QString, table);
    QFETCH(QString, expected);
    // GetTableHtml writes into the view it is given (see columnsGetFieldPositions), so the view is
    // parsed into a local value first.
    JsonValue view = Json::parseObject(table);
    const QString html = GetTableHtml(12, view, Json::parseObject(templ), Ctx());
    QCOMPARE(html, expected);
}

// After rendering, each column of the view carries "idx", the position of its field in "flds".
// PAID is fifth (4), NAME first (0), and -1 marks an id with no field.
void TestDataTables::columnsGetFieldPositions() {
    JsonValue view = Json::parseObject(Table({Col("PAID"), Col("GONE"), Col("NAME")}));
    GetTableHtml(3, view, Json::parseObject(kTemplate), Ctx());
    QCOMPARE(Json::integer(view["columns"][0], "idx"), 4);
    QCOMPARE(Json::integer(view["columns"][1], "idx"), -1);
    QCOMPARE(Json::integer(view["columns"][2], "idx"), 0);
}

// The file name holds a double quote and the folder a space. The existing file becomes an img
// whose src is the folder plus the name and whose style is the field's "fo", both escaped as
// &quot;. A name with no file and an empty name each give an empty cell.
void TestDataTables::imageCells() {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/P 0001/";
    QVERIFY(QDir().mkpath(folder));
    QFile f(folder + "a\"b.png");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    const QString templ = R"({"flds":[{"id":"IMG","ti":"Foto","ty":9,"fo":"width:50%\""}],
        "data":[{"IMG":"a\"b.png"},{"IMG":"missing.png"},{"IMG":""}]})";
    JsonValue view = Json::parseObject(Table({Col("IMG")}, ""));
    // Ctx(folder) supplies the project folder used to locate the image files.
    const QString html = GetTableHtml(1, view, Json::parseObject(templ), Ctx(folder));
    QVERIFY2(html.contains("<td class=\"tbCol0000001\"><img src=\"" + folder +
                           "a&quot;b.png\" style=\"width:50%&quot;\"></td>"),
             qPrintable(html));
    QCOMPARE(html.count("<td class=\"tbCol0000001\"></td>"), 2);
}

// Footer styles by number: 1 sum, 2 min, 3 max, 4 mean, 5 median, 6 variance, 7 standard
// deviation. Style 0, unlisted styles and an empty list give 0. For {2, 9, 4} the mean is 5; the
// squared deviations 9 + 16 + 1 = 26, divided by n-1 = 2, give the variance 13.
void TestDataTables::statistics_data() {
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<int>("style");
    QTest::addColumn<double>("expected");
    const QList<double> three{2, 9, 4};
    QTest::newRow("sum") << three << 1 << 15.0;
    QTest::newRow("min") << three << 2 << 2.0;
    QTest::newRow("max") << three << 3 << 9.0;
    QTest::newRow("mean") << three << 4 << 5.0;
    QTest::newRow("median odd") << three << 5 << 4.0;
    // For an even count the median is the mean of the two middle values after sorting. {10,1,4,3}
    // sorts to 1,3,4,10, giving (3+4)/2 = 3.5. The repeats row sorts to -3,-1,0,2,5,5,5,8 and also
    // gives (2+5)/2 = 3.5.
    QTest::newRow("median even") << QList<double>{10, 1, 4, 3} << 5 << 3.5;
    QTest::newRow("median even with repeats") << QList<double>{5, -1, 5, 2, 8, 0, 5, -3} << 5 << 3.5;
    QTest::newRow("variance") << three << 6 << 13.0;
    QTest::newRow("std dev") << three << 7 << std::sqrt(13.0);
    QTest::newRow("variance of one") << QList<double>{7} << 6 << 0.0;
    QTest::newRow("std dev of one") << QList<double>{7} << 7 << 0.0;
    QTest::newRow("median of one") << QList<double>{7} << 5 << 7.0;
    QTest::newRow("none") << three << 0 << 0.0;
    QTest::newRow("unknown") << three << 9 << 0.0;
    QTest::newRow("empty sum") << QList<double>{} << 1 << 0.0;
    QTest::newRow("empty min") << QList<double>{} << 2 << 0.0;
}

void TestDataTables::statistics() {
    QFETCH(QList<double>, values);
    QFETCH(int, style);
    QFETCH(double, expected);
    // QCOMPARE on doubles tolerates rounding differences, so the standard-deviation row compares
    // directly against std::sqrt(13.0).
    QCOMPARE(Statistic(std::vector<double>(values.begin(), values.end()), style), expected);
}

namespace {
// Runs a statement through Db() and ignores its result. The tests use it to seed TABLEDATA and
// SECTIONS.
void Exec(const QString& sql) {
    DM->Db().exec(sql);
}
// Reads back the stored HTML of one section as text; the id is appended as a number.
QString Html(int id) {
    return DM->Db().scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = " + QString::number(id)).toString();
}
} // namespace

void TestDataTables::updateTablesSplicesOnlyBoundTables() {
    TestEnv env;
    QVERIFY(env.startDataModule());
    // Section 5 is the template; 6 and 7 show its tables 1 and 2; table 3 of
    // section 7 belongs to another template (section 9).
    const QString view = Table({Col("NAME"), Col("QTY", "\"footerStyle\":1")}, "Lista");
    // In TABLEDATA, IDSECTION is the section that shows the table and IDSECDATA the template
    // section it draws from. Tables 1 and 2 come from template 5, table 3 from template 9.
    Exec("INSERT INTO TABLEDATA (IDTABLEDATA,IDPROJECT,IDSECTION,IDSECDATA,VIEWDATA) VALUES (1,1,7,5," +
         sqlQuote(view) + "),(2,1,6,5," + sqlQuote(view) + "),(3,1,7,9," + sqlQuote(view) + ")");
    // The text around the table mixes a double space, &nbsp;, a newline and accented letters. All
    // of it must come back unchanged; only the Tbd2 element is replaced.
    const QString s6 = "<p>Antes  <b>x</b>&nbsp;<br>\n<p>;</p><table id=\"Tbd2\" class=\"tb00002\"><tr><td>viejo</td></tr>"
                       "</table><p>después é</p>";
    // Section 7 holds table 1 in an upper-case TABLE tag, which is matched regardless of case. It
    // is followed by a CRLF and table 3, which belongs to template 9 and stays as stored.
    const QString s7 = "<div><TABLE  id=\"Tbd1\"><tr><td>a</td></tr></TABLE></div>\r\n"
                       "<table id=\"Tbd3\"><tr><td>otra</td></tr></table><p class=x>fin";
    Exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,NAME,HTML) VALUES (6,1,'a'," + sqlQuote(s6) + "),(7,1,'b'," +
         sqlQuote(s7) + ")");
    const JsonValue templ = Json::parseObject(kTemplate);
    // ActualizaTablas re-renders the tables bound to template section 5. sectionsWritten counts
    // sections, here 6 and 7.
    const UpdateResult r = ActualizaTablas(DM->Db(), 5, templ, Ctx());
    QCOMPARE(r.sectionsWritten, 2);
    QVERIFY(r.unreadableTables.isEmpty());

    JsonValue v1 = Json::parseObject(view), v2 = Json::parseObject(view);
    const QString t1 = GetTableHtml(1, v1, templ, Ctx());
    const QString t2 = GetTableHtml(2, v2, templ, Ctx());
    // The re-rendered table 1 carries the QTY sum, 3+1+5 = 9, in its column 1.
    QVERIFY(t1.contains("<td class=\"tbFoot0100001\">9</td>"));
    QCOMPARE(Html(6), "<p>Antes  <b>x</b>&nbsp;<br>\n<p>;</p>" + t2 + "<p>después é</p>");
    // The expected texts are built from GetTableHtml, so a stored table must equal a standalone
    // render exactly.
    QCOMPARE(Html(7), "<div>" + t1 + "</div>\r\n<table id=\"Tbd3\"><tr><td>otra</td></tr></table><p class=x>fin");

    // Nothing bound: nothing written.
    QCOMPARE(ActualizaTablas(DM->Db(), 8, templ, Ctx()).sectionsWritten, 0);
}

// Tables of one template rendered together, grouped by different fields or
// showing different columns, each come out as they do alone.
void TestDataTables::groupedTablesOfOneTemplateKeepTheirOwnOrder() {
    TestEnv env;
    QVERIFY(env.startDataModule());
    // Five tables of template 5. Odd ids go to section 10 and even ids to 11 (10 + i % 2 with i =
    // id - 1). Three group by CITY, one by PAID and one not at all; each must equal its render
    // alone.
    const QStringList views{
        Table({Col("CITY", "\"group\":true"), Col("NAME"), Col("QTY")}),
        Table({Col("CITY", "\"group\":true"), Col("QTY"), Col("NAME")}),
        Table({Col("PAID", "\"group\":true"), Col("NAME"), Col("QTY")}),
        Table({Col("CITY", "\"group\":true"), Col("NAME"), Col("QTY")}, "Otra"),
        Table({Col("NAME"), Col("QTY")}),
    };
    QString tables;
    for (int i = 0; i < views.size(); ++i) {
        Exec(QString("INSERT INTO TABLEDATA (IDTABLEDATA,IDPROJECT,IDSECTION,IDSECDATA,VIEWDATA) VALUES (%1,1,%2,5,")
                 .arg(i + 1)
                 .arg(10 + i % 2) +
             sqlQuote(views[i]) + ")");
    }
    Exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,NAME,HTML) VALUES (10,1,'a','<table id=\"Tbd1\"></table><table "
         "id=\"Tbd3\"></table><table id=\"Tbd5\"></table>'),(11,1,'b','<table id=\"Tbd2\"></table><table "
         "id=\"Tbd4\"></table>')");
    const JsonValue templ = Json::parseObject(kTemplate);
    // Both sections are written, and each stored text becomes its tables rendered one by one and
    // concatenated.
    QCOMPARE(ActualizaTablas(DM->Db(), 5, templ, Ctx()).sectionsWritten, 2);
    auto alone = [&](int id) {
        JsonValue v = Json::parseObject(views[id - 1]);
        return GetTableHtml(id, v, templ, Ctx());
    };
    QCOMPARE(Html(10), alone(1) + alone(3) + alone(5));
    QCOMPARE(Html(11), alone(2) + alone(4));
    // Tables 1 and 4 share columns and grouping and differ only in title, so this check shows the
    // two renders are not the same text.
    QVERIFY(alone(1) != alone(4)); // the titles differ, the orders are the same
}

void TestDataTables::updateTablesSkipsUnreadableSettings() {
    TestEnv env;
    QVERIFY(env.startDataModule());
    const QString view = Table({Col("NAME")}, "L");
    // Table 1's settings are the unparsable text '{roto'; valid table 2 sits in the same section.
    Exec("INSERT INTO TABLEDATA (IDTABLEDATA,IDPROJECT,IDSECTION,IDSECDATA,VIEWDATA) VALUES (1,1,6,5,'{roto'),"
         "(2,1,6,5," +
         sqlQuote(view) + ")");
    const QString s6 = "<table id=\"Tbd1\"><tr><td>1</td></tr></table><table id=\"Tbd2\"></table>";
    Exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,NAME,HTML) VALUES (6,1,'a'," + sqlQuote(s6) + ")");
    const JsonValue templ = Json::parseObject(kTemplate);
    const UpdateResult r = ActualizaTablas(DM->Db(), 5, templ, Ctx());
    // The unreadable table is reported by id and its stored markup kept, while table 2 in the same
    // section is still replaced.
    QCOMPARE(r.unreadableTables, QList<int>{1});
    JsonValue v = Json::parseObject(view);
    QCOMPARE(Html(6), "<table id=\"Tbd1\"><tr><td>1</td></tr></table>" + GetTableHtml(2, v, templ, Ctx()));
}

// The stored text is read as it is stored (UTF-8): whatever surrounds a table
// comes back byte for byte, and text that is not plain UTF-8 comes back as it
// reads as text.
void TestDataTables::updateTablesKeepsStoredText_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("before"); // the expected text before the new table
    QTest::addColumn<QByteArray>("after");  // and after it

    // Multi-byte characters before, after and inside the tag, including a quoted attribute holding
    // '>', are kept byte for byte; the table's own cell text is replaced.
    QTest::newRow("non-ASCII text around and in the tag")
        << QByteArray("<p>ñandú 😀 <b>€</b></p><table id=\"Tbd1\" title='é > ü'><tr><td>日本</td></tr></table>"
                      "<p>después</p>")
        << QByteArray("<p>ñandú 😀 <b>€</b></p>") << QByteArray("<p>después</p>");
    // Tags inside textarea and title content are text, so only the last table, after </TITLE>, is
    // replaced. The closing tags match regardless of case.
    QTest::newRow("table tags in a text area and a title")
        << QByteArray("<TextArea rows=2><table id=\"Tbd1\"></table></textarea><title><table id=\"Tbd1\">"
                      "</TITLE><table id=\"Tbd1\"></table>")
        << QByteArray("<TextArea rows=2><table id=\"Tbd1\"></table></textarea><title><table id=\"Tbd1\"></TITLE>")
        << QByteArray();
    // Script content ends at </Script> in any case, and the table id inside the script's string is
    // not a table.
    QTest::newRow("script closed in capitals")
        << QByteArray("<SCRIPT>s = '<table id=Tbd1>';</Script><table id=Tbd1></table>x")
        << QByteArray("<SCRIPT>s = '<table id=Tbd1>';</Script>") << QByteArray("x");
    // "ſ" (long s) is an "s" to a search that ignores letter case.
    QTest::newRow("script closed with a long s")
        << QByteArray("<script>x</ſcript><table id=\"Tbd1\"></table></script>")
        << QByteArray("<script>x</ſcript>") << QByteArray("</script>");
    // A table tag inside a comment is skipped; only the element after the comment is replaced.
    QTest::newRow("comment holding the table's tag")
        << QByteArray("<!-- <table id=\"Tbd1\"> é --><table id=\"Tbd1\"></table>")
        << QByteArray("<!-- <table id=\"Tbd1\"> é -->") << QByteArray();
    // The stray 0xFF byte and the truncated sequence starting with 0xC3 each come back as U+FFFD,
    // written as UTF-8.
    QTest::newRow("invalid UTF-8") << QByteArray("<p>a\xff\xc3</p><table id=\"Tbd1\"></table>")
                                   << QByteArray("<p>a\uFFFD\uFFFD</p>") << QByteArray();
    // A leading UTF-8 byte order mark is not kept in the written text.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF<p>é</p><table id=\"Tbd1\"></table>")
                                     << QByteArray("<p>é</p>") << QByteArray();
}

void TestDataTables::updateTablesKeepsStoredText() {
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    TestEnv env;
    QVERIFY(env.startDataModule());
    const QString view = Table({Col("CITY", "\"group\":true"), Col("NAME"), Col("QTY", "\"footerStyle\":1")}, "Ñ");
    Exec("INSERT INTO TABLEDATA (IDTABLEDATA,IDPROJECT,IDSECTION,IDSECDATA,VIEWDATA) VALUES (1,1,6,5," +
         sqlQuote(view) + ")");
    // The bytes go in as a blob cast to TEXT, so the column holds exactly these bytes, invalid
    // UTF-8 included, with text type.
    SqlStatement ins = DM->Db().prepare("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,NAME,HTML) VALUES (6,1,'a',CAST(? AS TEXT))");
    ins.bindBlob(1, stored);
    ins.run();
    const JsonValue templ = Json::parseObject(kTemplate);
    QCOMPARE(ActualizaTablas(DM->Db(), 5, templ, Ctx()).sectionsWritten, 1);
    JsonValue v = Json::parseObject(view);
    const QByteArray table = GetTableHtml(1, v, templ, Ctx()).toUtf8();
    QVERIFY(table.contains("Luis"));
    // After the update the column must still have text type. Reading it as a blob compares the
    // exact bytes written back.
    QCOMPARE(DM->Db().scalar("SELECT typeof(HTML) FROM SECTIONS WHERE IDSECTION = 6").toString(), QString("text"));
    QCOMPARE(DM->Db().scalar("SELECT CAST(HTML AS BLOB) FROM SECTIONS WHERE IDSECTION = 6").toByteArray(),
             before + table + after);
}

void TestDataTables::replaceTables_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    // ReplaceTables maps table numbers to new markup and reports through changed whether anything
    // was replaced. The scan skips comments and script text. It accepts single, double or no
    // quotes around the id and a quoted '>' inside attributes, and replaces a table together with
    // any table nested in it.
    QTest::newRow("comment and nested table")
        << "<!-- <table id=\"Tbd4\"> --><table id='Tbd4' class=x><tr><td><table><tr><td>in</td></tr></table>"
           "</td></tr></table><p>after</p>"
        << "<!-- <table id=\"Tbd4\"> -->NEW<p>after</p>";
    QTest::newRow("script text and unquoted id")
        << "<script>var s = '<table id=Tbd4>';</script><table id=Tbd4 title=\"a>b\"></table>x"
        << "<script>var s = '<table id=Tbd4>';</script>NEWx";
    // The id must match whole: Tbd40 is not table 4.
    QTest::newRow("id of another table") << "<table id=\"Tbd40\"></table>" << "<table id=\"Tbd40\"></table>";
    // Markup the scan cannot be sure of goes through the document model.
    QTest::newRow("unclosed table") << "<p>a</p><table id=\"Tbd4\"><tr><td>x" << "<p>a</p>NEW";
}

void TestDataTables::replaceTables() {
    QFETCH(QString, html);
    QFETCH(QString, expected);
    bool changed = false;
    // changed must be true exactly when the returned text differs, for every row.
    QCOMPARE(ReplaceTables(html, {{4, "NEW"}}, &changed), expected);
    QCOMPARE(changed, html != expected);
}

// Each row is a Madrid wall-clock time held in a QDateTime marked UTC, so that date() and time()
// return it unchanged. text is the expected UTC string.
void TestDataTables::dateText_data() {
    QTest::addColumn<QDateTime>("local");
    QTest::addColumn<QString>("text");
    // Winter: 10:30 local minus one hour is 09:30Z. Summer: 00:00:01 plus 5 ms on 5 July, minus
    // two hours, is 22:00:01 on 4 July, with the 5 ms written after the point as "5".
    QTest::newRow("winter") << QDateTime(QDate(2024, 3, 5), QTime(10, 30), Qt::UTC) << "2024-03-05T09:30:00.0Z";
    QTest::newRow("summer, ms") << QDateTime(QDate(2024, 7, 5), QTime(0, 0, 1, 5), Qt::UTC)
                                << "2024-07-04T22:00:01.5Z";
    QTest::newRow("time only") << QDateTime(QDate(1899, 12, 30), QTime(9, 0), Qt::UTC) << "1899-12-30T08:00:00.0Z";
    // Midnight of 1899-12-30 local is 23:00 of the day before in UTC, so the text falls before
    // that date.
    QTest::newRow("zero") << QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC) << "1899-12-29T23:00:00.0Z";
    QTest::newRow("1950") << QDateTime(QDate(1950, 8, 1), QTime(12, 0), Qt::UTC) << "1950-08-01T11:00:00.0Z";
}

void TestDataTables::dateText() {
    QFETCH(QDateTime, local);
    QFETCH(QString, text);
    // Round trip: local date and time to a day count, to UTC text, back to a day count and back to
    // the same QDateTime. Text that is not a date makes TextToDateTime return false.
    const double days = DateTimeToDays(local.date(), local.time());
    QCOMPARE(DateTimeToText(days), text);
    double back = -1;
    QVERIFY(TextToDateTime(JsonValue(text.toStdString()), back));
    QCOMPARE(DaysToDateTime(back), local);
    QVERIFY(!TextToDateTime(JsonValue("mañana"), back));
}

void TestDataTables::valuesOfAnotherTypeStayReadable() {
    // ReadValue converts whatever the record holds to the field's type instead of failing.
    const JsonValue rec = Json::parse(R"({"A":"12","B":"x","C":3.7,"D":"no date","E":true,"F":[1]})");
    // The text "12" read as an integer is 12.
    QCOMPARE(ReadValue(F("A", ftInteger), rec), QVariant(qint64(12)));
    // A non-numeric text read as a decimal is 0.0.
    QCOMPARE(ReadValue(F("B", ftDecimal), rec), QVariant(0.0));
    // A number read as a text line gives its text, "3.7".
    QCOMPARE(ReadValue(F("C", ftTextLine), rec), QVariant(QString("3.7")));
    // An unparsable date text gives day 0.
    QCOMPARE(ReadValue(F("D", ftDate), rec), QVariant(0.0));
    // true read as an integer is 1.
    QCOMPARE(ReadValue(F("E", ftInteger), rec), QVariant(qint64(1)));
    // An array read as a boolean is false.
    QCOMPARE(ReadValue(F("F", ftBoolean), rec), QVariant(false));
    // A missing member read as a list is an empty string.
    QCOMPARE(ReadValue(F("missing", ftList), rec), QVariant(QString()));
    // For the unknown type 12, ReadValue gives an invalid QVariant and WriteValue a null value.
    QVERIFY(!ReadValue(F("A", 12), rec).isValid());
    QVERIFY(WriteValue(F("A", 12), 5).is_null());
}

void TestDataTables::renameKeepsValues() {
    JsonValue doc = Json::parseObject(kTemplate);
    // Renaming keeps the member's place: UNITS sits where QTY was, between NAME and PRICE.
    RenameFieldInRecords(doc, "QTY", "UNITS");
    QCOMPARE(Json::dump(doc["data"][1]), QString(R"({"NAME":"Luis","UNITS":1,"PRICE":10,"CITY":"bilbao","PAID":false})"));
    // Renaming onto a name a record already has replaces that member.
    RenameFieldInRecords(doc, "NAME", "CITY");
    // Renaming NAME onto CITY drops the old "Madrid" value, and NAME's value stays first under the
    // name CITY.
    QCOMPARE(Json::dump(doc["data"][0]), QString(R"({"CITY":"Ana <b>","UNITS":3,"PRICE":2.5,"PAID":true})"));
}

void TestDataTables::parseDocument() {
    // Empty text yields the three empty arrays. A document missing members gets them appended
    // after its own, and unknown members such as "x" are kept.
    QCOMPARE(Json::dump(ParseDocument("")), QString(R"({"flds":[],"data":[],"filt":[]})"));
    QCOMPARE(Json::dump(ParseDocument(R"({"data":[{"A":1}],"x":2})")),
             QString(R"({"data":[{"A":1}],"x":2,"flds":[],"filt":[]})"));
    // A non-object document and truncated text both throw JsonError.
    QVERIFY_THROWS_EXCEPTION(JsonError, ParseDocument("[1,2]"));
    QVERIFY_THROWS_EXCEPTION(JsonError, ParseDocument("{\"flds\":"));
    // FieldToJson writes "va" only for a list field. The same field as a text line drops it but
    // keeps "de" and "fo".
    TemplateField f{"L", "Lista", ftList, 2, "a\r\nb\r\n", "x"};
    QCOMPARE(Json::dump(FieldToJson(f)), QString(R"({"id":"L","ti":"Lista","ty":8,"de":2,"va":"a\r\nb\r\n","fo":"x"})"));
    f.ty = ftTextLine;
    QCOMPARE(Json::dump(FieldToJson(f)), QString(R"({"id":"L","ti":"Lista","ty":0,"de":2,"fo":"x"})"));
    // Decimals far outside the range read as its nearest end, not as a wrapped number.
    const QList<TemplateField> odd =
        ReadFields(ParseDocument(R"({"flds":[{"id":"A","de":2e22},{"id":"B","de":-2e22},{"id":"C","de":4294967297}]})"));
    // 4294967297 is 2^32 + 1, which would wrap to 1 in 32 bits; it reads as the int maximum, and
    // ±2e22 read as the int limits.
    QCOMPARE(odd.size(), 3);
    QCOMPARE(odd[0].de, std::numeric_limits<int>::max());
    QCOMPARE(odd[1].de, std::numeric_limits<int>::min());
    QCOMPARE(odd[2].de, std::numeric_limits<int>::max());
}

void TestDataTables::recordSetFillLeavesChangedFieldsEmpty() {
    const JsonValue doc = Json::parseObject(kTemplate);
    TemplateRecordSet set;
    // Fill takes the fields, the records and the ids of changed fields. "qty" empties QTY, so that
    // match ignores case. The set starts on record 0, and value(i) reads field i of the current
    // record.
    set.Fill(doc["flds"], doc["data"], {"qty"});
    QCOMPARE(set.RecordCount(), 3);
    QCOMPARE(set.current(), 0);
    QCOMPARE(set.value(0), QVariant(QString("Ana <b>")));
    // The current record's QTY is null, while other fields keep their JSON types (text, 2.5 as a
    // double).
    QVERIFY(set.value(1).isNull());
    QCOMPARE(set.value(2), QVariant(2.5));
    // Boolean PAID (column 4) exposes a check state: Luis's false is Unchecked.
    QCOMPARE(set.data(set.index(1, 4), Qt::CheckStateRole), QVariant(Qt::Unchecked));
    // Horizontal headers show field titles ("ti"), not ids.
    QCOMPARE(set.headerData(2, Qt::Horizontal).toString(), QString("Precio"));
    // Written back, an emptied field takes its type's default.
    const JsonValue out = set.ToJson();
    QCOMPARE(Json::dump(out[2]), QString(R"({"NAME":"Eva","QTY":0,"PRICE":0.25,"CITY":"Madrid","PAID":true})"));
}

void TestDataTables::recordSetEditing() {
    const JsonValue doc = Json::parseObject(kTemplate);
    TemplateRecordSet set;
    int stateChanges = 0;
    set.onStateChange = [&] { ++stateChanges; };
    set.Fill(doc["flds"], doc["data"], {});
    stateChanges = 0;

    // Editing the current record switches to Edit. data() shows the pending value before posting,
    // and Cancel restores "Luis".
    set.setCurrent(1);
    set.setValue(0, QString("Luisa"));
    QCOMPARE(set.state(), TemplateRecordSet::State::Edit);
    QCOMPARE(set.data(set.index(1, 0)).toString(), QString("Luisa"));
    set.Cancel();
    QCOMPARE(set.value(0).toString(), QString("Luis"));

    set.setValue(1, qint64(7));
    // Moving to another record posts the pending edit; valueAt(1, 1) reads record 1, field 1, now
    // 7.
    set.setCurrent(2); // moving posts
    QCOMPARE(set.state(), TemplateRecordSet::State::Browse);
    QCOMPARE(set.valueAt(1, 1), QVariant(qint64(7)));

    // Append adds a record and enters Insert. Cancel removes it and returns to the record that was
    // current.
    set.Append();
    QCOMPARE(set.state(), TemplateRecordSet::State::Insert);
    QCOMPARE(set.RecordCount(), 4);
    set.Cancel();
    QCOMPARE(set.RecordCount(), 3);
    QCOMPARE(set.current(), 2);

    set.setCurrent(0);
    // Delete removes the current record, so Luis becomes record 0.
    set.Delete();
    QCOMPARE(set.RecordCount(), 2);
    QCOMPARE(set.value(0).toString(), QString("Luis"));
    // Only a lower bound on onStateChange calls is checked, so extra notifications do not fail the
    // test.
    QVERIFY(stateChanges >= 6);

    // An appended record left empty is dropped when written; one with a value is kept.
    set.Append();
    JsonValue out = set.ToJson();
    QCOMPARE(out.size(), size_t(2));
    set.Append();
    set.setValue(3, QString("Sevilla"));
    out = set.ToJson();
    QCOMPARE(out.size(), size_t(3));
    // Unset fields of a kept record take their type defaults: empty text, 0, 0.0 and false.
    QCOMPARE(Json::dump(out[2]), QString(R"({"NAME":"","QTY":0,"PRICE":0.0,"CITY":"Sevilla","PAID":false})"));
}

void TestDataTables::recordSetWritesByFieldType() {
    const JsonValue doc = Json::parse(R"({"flds":[{"id":"D","ty":4},{"id":"T","ty":6},{"id":"X","ty":15},
        {"id":"I","ty":9}],"data":[{"D":"2024-03-04T23:00:00.0Z","T":"1899-12-30T08:15:00.5Z","X":"kept?","I":"a.png"}]})");
    TemplateRecordSet set;
    set.Fill(doc["flds"], doc["data"], {});
    // 23:00Z on 4 March shows as 05/03/2024 in Madrid, and 08:15:00.5Z shows as 09:15:00 without
    // its fraction.
    QCOMPARE(set.data(set.index(0, 0)).toString(), QString("05/03/2024"));
    QCOMPARE(set.data(set.index(0, 1)).toString(), QString("09:15:00"));
    // The same texts come back; a type outside 0-9 writes no member.
    QCOMPARE(Json::dump(set.ToJson()[0]), QString(R"({"D":"2024-03-04T23:00:00.0Z","T":"1899-12-30T08:15:00.5Z","I":"a.png"})"));
}

// Runs the tests under a core application; no widgets are needed.
QTEST_GUILESS_MAIN(TestDataTables)
#include "tst_data_tables.moc"
