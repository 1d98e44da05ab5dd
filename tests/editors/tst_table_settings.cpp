// Style sheets of data tables and plain tables, the saving of a data-table
// row, and the logic of the template editor (field checks, entry layout,
// list texts).
#include "editors/tables/Editors.DataTemplate.Core.h"
#include "editors/tables/Editors.Table.Core.h"
#include "editors/tables/Editors.TableND.Core.h"
#include "support/TestEnv.h"

#include <QtTest>

namespace TS = DataTableSettings;
using namespace DataTemplate;

// Qt test case whose private slots run in declaration order; each slot ending in _data fills a
// table of named rows, and QTest runs the slot of the same name without the suffix once per row,
// reading the columns with QFETCH.
class TestTableSettings : public QObject {
    Q_OBJECT
private slots:
    void tableRule_data();
    void tableRule();
    void otherRules_data();
    void otherRules();
    void tableCssOfThreeColumns();
    void widthSumIgnoresGroupColumn();
    void saveNewTableUsesItsNumber();
    void plainTableCss_data();
    void plainTableCss();
    void plainTableSettingsKeepOrder();
    void checkField_data();
    void checkField();
    void layoutOfEntryControls();
    void listText();
};

// Each row pairs the settings JSON of table number 7 with the exact rule TableRule must return;
// the selector always ends in the five-digit text of TS::Num(7).
void TestTableSettings::tableRule_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("expected");
    // Width 100 with align 1 gives no float, while align 1 at width 50 floats right, so a
    // full-width table drops its alignment.
    QTest::newRow("full width ignores alignment") << R"({"width":100,"align":1,"gridWidth":0})" << ".tb00007{width: 100%}";
    QTest::newRow("centred") << R"({"width":80,"align":2,"gridWidth":0})"
                             << ".tb00007{width: 80%;margin-left:auto;margin-right:auto}";
    // A nonzero gridWidth appends border-collapse after the float, and that rule ends with a
    // semicolon before the brace.
    QTest::newRow("right with grid") << R"({"width":50,"align":1,"gridWidth":2})"
                                     << ".tb00007{width: 50%;float: right;border-collapse: collapse;}";
    QTest::newRow("left") << R"({"width":50,"align":0})" << ".tb00007{width: 50%}";
    // Align 9 matches no case, yet the rule is still closed with a brace.
    QTest::newRow("unknown alignment still closed") << R"({"width":50,"align":9})" << ".tb00007{width: 50%}";
}

void TestTableSettings::tableRule() {
    QFETCH(QString, data);
    QFETCH(QString, expected);
    QCOMPARE(TS::TableRule(Json::parse(data), TS::Num(7)), expected);
}

// The kind column picks which builder otherRules calls. Colours are stored as integers and written
// with their low byte first: 255 becomes #FF0000, 16711680 becomes #0000FF and 65280 becomes
// #00FF00.
void TestTableSettings::otherRules_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");
    // Only the "data" member of a fresh table is used, so this row checks the header defaults
    // NewTable sets: Verdana 10pt, black, bold, centred.
    const JsonValue t = TS::NewTable()["data"];
    QTest::newRow("header of a new table")
        << "header" << QString::fromStdString(t.dump())
        << ".tbTit00007{font-family: Verdana;font-size: 10pt;color: #000000;font-weight: bold;text-align: center;}";
    // titBorderStyle 1 with titBorderWidth 2 gives a solid 2pt border, a 2pt margin and a 50%
    // radius, and titAlign 0 becomes text-align left.
    QTest::newRow("header with back colour and rounded border")
        << "header"
        << R"({"titFont":"Arial","titSize":12,"titAlign":0,"titBold":false,"titItalic":true,"titUnderline":true,
              "titColor":255,"titBackColor":16711680,"titBorderColor":65280,"titBorderWidth":2,"titBorderStyle":1})"
        << ".tbTit00007{font-family: Arial;font-size: 12pt;color: #FF0000;background-color: #0000FF;"
           "font-style: italic;text-decoration: underline;border: solid #00FF00 2pt;margin:2pt;border-radius:50%;"
           "text-align: left;}";
    // White (16777215 is #FFFFFF) yields an empty odd-row rule, while 15132390 on the even row is
    // written as #E6E6E6.
    QTest::newRow("odd white") << "odd" << R"({"color1":16777215})" << ".tbRowOdd00007{}";
    QTest::newRow("even coloured") << "even" << R"({"color2":15132390})" << ".tbRowEven00007{background-color: #E6E6E6}";
    // Column index 2 is written as two digits before the table number, giving .tbCol02 followed by
    // 00007; the width comes from NewColumnStyle's default of 20.
    QTest::newRow("column of a new table")
        << "column" << QString::fromStdString(TS::NewColumnStyle().dump())
        << ".tbCol0200007{width: 20%;font-family: Verdana;font-size: 10pt;color: #000000;text-align: center;}";
    // The grid settings come in the second argument: gridWidth 1 with gridColor 16711680 gives
    // "border: solid #0000FF 1pt". colColor true lets backColor 65535 appear as #FFFF00, and align
    // 3 gives justify.
    QTest::newRow("column justified with grid and back colour")
        << "column grid" << R"({"width":35,"font":"Tahoma","size":9,"color":0,"colColor":true,"backColor":65535,
                               "bold":true,"align":3})"
        << ".tbCol0200007{width: 35%;font-family: Tahoma;font-size: 9pt;color: #000000;border: solid #0000FF 1pt;"
           "background-color: #FFFF00;font-weight: bold;text-align: justify;}";
    // The default column style keeps the footer hidden, so its rule is only display: none;
    // footerStyle 1 writes the footer's own font fields instead.
    QTest::newRow("footer hidden") << "footer" << QString::fromStdString(TS::NewColumnStyle().dump())
                                   << ".tbFoot0200007{display: none;}";
    QTest::newRow("footer shown")
        << "footer" << R"({"footerStyle":1,"fontFoot":"Verdana","sizeFoot":10,"colorFoot":0,"footColor":true,
                          "backColorFoot":12632256,"boldFoot":true,"alignFoot":1})"
        << ".tbFoot0200007{font-family: Verdana;font-size: 10pt;color: #000000;background-color: #C0C0C0;"
           "font-weight: bold;text-align: right;}";
}

// A kind that matches no branch leaves rule empty. The plain column case passes an empty object as
// table data, so no grid border is added.
void TestTableSettings::otherRules() {
    QFETCH(QString, kind);
    QFETCH(QString, json);
    QFETCH(QString, expected);
    const JsonValue j = Json::parse(json);
    const QString num = TS::Num(7);
    QString rule;
    if (kind == "header") rule = TS::HeaderRule(j, num);
    if (kind == "odd") rule = TS::RowRule(true, j, num);
    if (kind == "even") rule = TS::RowRule(false, j, num);
    if (kind == "column") rule = TS::ColumnRule(j, JsonValue::object(), num, 2);
    if (kind == "column grid") rule = TS::ColumnRule(j, Json::parse(R"({"gridWidth":1,"gridColor":16711680})"), num, 2);
    if (kind == "footer") rule = TS::FooterRule(j, num, 2);
    QCOMPARE(rule, expected);
}

// BuildTableCss emits the table, header, odd-row and even-row rules, then a column rule and a
// footer rule for each column in order: 4 + 3 × 2 = 10 lines.
void TestTableSettings::tableCssOfThreeColumns() {
    JsonValue t = TS::NewTable();
    for (const char* id : {"A", "B", "C"})
        t["columns"].push_back({{"id", id}, {"style", TS::NewColumnStyle()}});
    const QStringList lines = TS::BuildTableCss(t, 7).split('\r');
    QCOMPARE(lines.size(), 10);
    const QStringList selectors{".tb00007",      ".tbTit00007",    ".tbRowOdd00007", ".tbRowEven00007",
                                ".tbCol0000007", ".tbFoot0000007", ".tbCol0100007",  ".tbFoot0100007",
                                ".tbCol0200007", ".tbFoot0200007"};
    for (int i = 0; i < 10; ++i)
        QVERIFY2(lines[i].startsWith(selectors[i] + "{"), qPrintable(lines[i]));
    // Rules are separated by a bare '\r', so splitting on '\r' leaves no stray '\n' on any line.
    QVERIFY(!TS::BuildTableCss(t, 7).contains('\n'));
    // Preview rules carry no column position.
    QCOMPARE(TS::FooterRule(TS::NewColumnStyle(), TS::Num(1), -1), QString(".tbFoot00001{display: none;}"));
}

// WidthSum leaves out grouped columns: 60 + 40 = 100 with the grouped 20 skipped, then 60 + 30 =
// 90 once the third width becomes 30.
void TestTableSettings::widthSumIgnoresGroupColumn() {
    JsonValue t = TS::NewTable();
    // Every added column has id X; repeated ids do not change the sum.
    auto add = [&](int width, bool group) {
        JsonValue st = TS::NewColumnStyle();
        st["width"] = width;
        st["group"] = group;
        t["columns"].push_back({{"id", "X"}, {"style", st}});
    };
    add(60, false);
    add(20, true);
    add(40, false);
    QCOMPARE(TS::WidthSum(t), 100);
    t["columns"][2]["style"]["width"] = 30;
    QCOMPARE(TS::WidthSum(t), 90);
}

// Saving with id 0 inserts a new row. With row 41 already present it gets 42, and the stored style
// already uses 42 instead of 0.
void TestTableSettings::saveNewTableUsesItsNumber() {
    TestEnv env;
    QVERIFY(env.startDataModule());
    SqlDatabase& db = DM->Db();
    // Row 41 is seeded so that the number given to the new row can be checked.
    db.exec("INSERT INTO TABLEDATA (IDTABLEDATA,IDPROJECT,IDSECTION,IDSECDATA) VALUES (41,1,1,0)");
    JsonValue t = TS::NewTable();
    t["columns"].push_back({{"id", "A"}, {"style", TS::NewColumnStyle()}});
    const int id = TS::SaveTable(db, 0, 3, 4, 5, t);
    QCOMPARE(id, 42);
    SqlStatement q = db.prepare("SELECT IDPROJECT,IDSECTION,IDSECDATA,VIEWDATA,TBSTYLE FROM TABLEDATA WHERE IDTABLEDATA = 42");
    QVERIFY(q.next());
    QCOMPARE(q.integer(0), 3);
    QCOMPARE(q.integer(1), 4);
    QCOMPARE(q.integer(2), 5);
    // VIEWDATA holds the table JSON exactly as Json::dump writes it.
    QCOMPARE(q.text(3), Json::dump(t));
    QVERIFY(q.text(4).startsWith(".tb00042{"));
    QVERIFY(!q.text(4).contains("00000{"));
    // Editing keeps the row and its project and section.
    t["title"] = "Nuevo";
    // Saving with id 42 updates that row. Project 9 and section 9 are ignored, only IDSECDATA
    // takes the new 6, and the row count stays 2.
    QCOMPARE(TS::SaveTable(db, 42, 9, 9, 6, t), 42);
    QCOMPARE(db.scalar("SELECT IDPROJECT || '/' || IDSECTION || '/' || IDSECDATA FROM TABLEDATA WHERE IDTABLEDATA = 42")
                 .toString(),
             QString("3/4/6"));
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM TABLEDATA").toInt(), 2);
}

// With frame 0 the table rule has only width and centring; frame 3 adds border-collapse and a
// solid border in the default frame colour, black.
void TestTableSettings::plainTableCss_data() {
    QTest::addColumn<int>("frame");
    QTest::addColumn<QString>("line1");
    QTest::newRow("no frame") << 0 << ".tb1{width: 50%;margin-left: auto;margin-right: auto;}";
    QTest::newRow("frame 3") << 3
                             << ".tb1{width: 50%;border-collapse: collapse;;border: solid #000000;margin-left: "
                                "auto;margin-right: auto;}";
}

// CssTable returns four lines joined by "\r\n": the table rule, the odd and even row colours from
// color1 (white by default) and color2, and a white last row.
void TestTableSettings::plainTableCss() {
    QFETCH(int, frame);
    QFETCH(QString, line1);
    PlainTable::Settings s;
    s.width = 50;
    s.frameWidth = frame;
    s.color2 = 0xE6E6E6;
    const QString css = PlainTable::CssTable(s);
    QCOMPARE(css, line1 + "\r\ntbRow tr:nth-child(odd) {background-color: #FFFFFF;}\r\n"
                          "tbRow tr:nth-child(even) {background-color: #E6E6E6;}\r\n"
                          "tbRow tr:last-child {background-color: white;}");
    // StoredCss renames the preview selectors for table 12: ".tb1" becomes ".Tbn12" and "tbRow"
    // becomes "#Tbn12".
    const QString stored = PlainTable::StoredCss(css, 12);
    QVERIFY(stored.startsWith(".Tbn12{width: 50%"));
    QVERIFY(stored.contains("\r\n#Tbn12 tr:nth-child(odd) {"));
    QVERIFY(!stored.contains("tbRow"));
}

// ReadSettings maps "fwidth" to frameWidth and "color2" to color2. WriteSettings keeps the keys
// already present in their places and appends the missing ones after them.
void TestTableSettings::plainTableSettingsKeepOrder() {
    JsonValue v = Json::parse(R"({"color2":1,"fwidth":2})");
    PlainTable::Settings s;
    PlainTable::ReadSettings(v, s);
    QCOMPARE(s.frameWidth, 2);
    QCOMPARE(s.frameColor, 0); // missing: the default stays
    QCOMPARE(s.color2, 1);
    s.frameColor = 255;
    PlainTable::WriteSettings(v, s);
    QCOMPARE(Json::dump(v), QString(R"({"color2":1,"fwidth":2,"fcolor":255,"color1":16777215})"));
    JsonValue fresh = JsonValue::object();
    // Written into an empty object, the defaults come out in the order fwidth, fcolor, color1,
    // color2, with both row colours white (16777215).
    PlainTable::WriteSettings(fresh, PlainTable::Settings{});
    QCOMPARE(Json::dump(fresh), QString(R"({"fwidth":0,"fcolor":0,"color1":16777215,"color2":16777215})"));
}

// Each row gives the typed id, the title, the field type, the index of the field being edited (-1
// for a new one) and the expected message id, where an empty id means the field is accepted.
void TestTableSettings::checkField_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("editing");
    QTest::addColumn<QString>("message");
    QTest::newRow("blanks removed, upper case") << "nombre cliente" << "T" << 0 << -1 << "";
    QTest::newRow("empty id") << "  " << "T" << 0 << -1 << "infEmptyIdentifier";
    // "Cantidad" normalises to CANTIDAD, which is already field 1, so it is reported as a repeat
    // even though the case differs.
    QTest::newRow("repeated ignoring case") << "Cantidad" << "T" << 2 << -1 << "infRepeatId";
    // The same id is accepted when index 1, the field that holds it, is the one being edited.
    QTest::newRow("editing itself") << "cantidad" << "T" << 2 << 1 << "";
    QTest::newRow("empty title") << "OTRO" << "" << 0 << -1 << "infEmptyTitle";
    // Type -1 means no field type has been chosen.
    QTest::newRow("no type") << "OTRO" << "T" << -1 << -1 << "infAssignFieldType";
}

void TestTableSettings::checkField() {
    QFETCH(QString, typed);
    QFETCH(QString, title);
    QFETCH(int, type);
    QFETCH(int, editing);
    QFETCH(QString, message);
    const JsonValue doc = Json::parse(R"({"flds":[{"id":"NAME","ty":0},{"id":"CANTIDAD","ty":2}],"data":[]})");
    // NormalizeId removes blanks and upper-cases, so "nombre cliente" becomes "NOMBRECLIENTE", and
    // "  " becomes empty.
    const QString id = DataTemplateEdit::NormalizeId(typed);
    if (typed == "nombre cliente") QCOMPARE(id, QString("NOMBRECLIENTE"));
    QCOMPARE(DataTemplateEdit::MessageId(DataTemplateEdit::CheckField(doc, id, title, type, editing)), message);
}

void TestTableSettings::layoutOfEntryControls() {
    // Builds a field with only its type set; the layout below depends on nothing else.
    auto f = [](int ty) {
        TemplateField x;
        x.ty = ty;
        return x;
    };
    // text, memo, boolean, integer, date, list, unknown, time
    const auto p = DataTemplateEdit::LayoutFields({f(0), f(1), f(7), f(2), f(4), f(8), f(12), f(6)});
    // One placement comes back for each field, including the one with unknown type 12.
    QCOMPARE(p.size(), 8);
    QCOMPARE(p[0].label.topLeft(), QPoint(8, 8));
    QCOMPARE(p[0].control.topLeft(), QPoint(8, 26));
    // The columns start at x 8 and x 406, and text controls take the full 390 width.
    QCOMPARE(p[0].control.width(), 390);
    // Left column is at 56 now: the memo stays left (56 + 114 > 8 moves it right).
    QCOMPARE(p[1].label.topLeft(), QPoint(406, 8));
    QCOMPARE(p[1].control.size(), QSize(390, 89));
    // Right column next y 122; the boolean stays right unless 122 + 30 > 56: it goes left.
    QCOMPARE(p[2].control.topLeft(), QPoint(8, 56));
    QVERIFY(p[2].label.isEmpty());
    // Integer: 86 + 48 > 122, so it goes right; each next field alternates the same way.
    QCOMPARE(p[3].label.topLeft(), QPoint(406, 122));
    QCOMPARE(p[3].control.width(), 80);
    QCOMPARE(p[4].label.topLeft(), QPoint(8, 86));
    QCOMPARE(p[4].control.width(), 100);
    QCOMPARE(p[5].label.topLeft(), QPoint(406, 170));
    // The unknown type gets an empty control and adds no height: the time label at 8,134 sits 48
    // below the date at 86, the same step as from the integer at 122 to the list at 170.
    QVERIFY(p[6].control.isEmpty());
    QCOMPARE(p[7].label.topLeft(), QPoint(8, 134));
}

// ListValues splits on "\r\n". One trailing break adds no item, an inner empty line stays as "",
// and empty text gives an empty list. ListText ends every item with "\r\n", including the last.
void TestTableSettings::listText() {
    QCOMPARE(DataTemplateEdit::ListValues("a\r\nb"), QStringList({"a", "b"}));
    QCOMPARE(DataTemplateEdit::ListValues("a\r\nb\r\n"), QStringList({"a", "b"}));
    QCOMPARE(DataTemplateEdit::ListValues("a\r\n\r\nb\r\n"), QStringList({"a", "", "b"}));
    QCOMPARE(DataTemplateEdit::ListValues(""), QStringList());
    QCOMPARE(DataTemplateEdit::ListText({"a", "b"}), QString("a\r\nb\r\n"));
}

// Generates main() with a QCoreApplication only, so the tests need no display.
QTEST_GUILESS_MAIN(TestTableSettings)
#include "tst_table_settings.moc"
