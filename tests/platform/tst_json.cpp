// Reading rules and output of the JSON wrapper.
#include "platform/Json.h"

#include <QtTest>
#include <limits>

// Each slot builds its own values and throws them away, so no slot depends on another having run
// first.
class TestJson : public QObject {
    Q_OBJECT
private slots:
    // A typed reader returns its type's empty value (empty string, 0, false) when the key is
    // missing, holds null or holds another type, and it converts between numbers: 7 reads as 7.0,
    // and 2.9 reads as 2 because the fraction is cut off, not rounded.
    void readingRules() {
        JsonValue o = Json::parse(R"({"s":"texto","i":7,"f":2.9,"b":true,"n":null,"o":{"x":1},"a":[1]})");
        QCOMPARE(Json::str(o, "s"), QStringLiteral("texto"));
        QCOMPARE(Json::str(o, "missing"), QString());
        QCOMPARE(Json::integer(o, "missing"), 0);
        QCOMPARE(Json::boolean(o, "missing"), false);
        QCOMPARE(Json::number(o, "i"), 7.0); // integers read as floats
        QCOMPARE(Json::integer(o, "f"), 2);  // floats read as integers
        QCOMPARE(Json::str(o, "n"), QString());
        QCOMPARE(Json::integer(o, "s"), 0);
        // asking for an object or array creates it, in insertion order
        Json::obj(o, "nuevo")["k"] = 1;
        Json::arr(o, "lista").push_back(2);
        // Dump writes compact text with no spaces, keeps the keys in the order they were inserted,
        // puts the keys that obj and arr created at the end, and writes 2.9 back unchanged.
        QCOMPARE(Json::dump(o), QStringLiteral(R"({"s":"texto","i":7,"f":2.9,"b":true,"n":null,"o":{"x":1},)"
                                               R"("a":[1],"nuevo":{"k":1},"lista":[2]})"));
    }

    void orderAndUnicode() {
        JsonValue o = JsonValue::object();
        // Setting "zeta" again after "alfa" replaces its value in its first place, so "zeta" still
        // comes first in the dump and appears only once.
        Json::set(o, "zeta", QStringLiteral("ñandú \"citado\""));
        Json::set(o, "alfa", 1);
        Json::set(o, "zeta", QStringLiteral("otra"));
        QCOMPARE(Json::dump(o), QStringLiteral(R"({"zeta":"otra","alfa":1})"));
        // Bytes placed before the opening brace are accepted, and the UTF-8 pair inside the string
        // reads back as the single letter "ñ".
        JsonValue p = Json::parse("\xEF\xBB\xBF{\"a\":\"\xC3\xB1\"}");
        QCOMPARE(Json::str(p, "a"), QStringLiteral("ñ"));
    }

    void errors() {
        // Cut-off text throws JsonError, and so does a valid document whose top level is an array
        // when parseObject asks for an object.
        QVERIFY_THROWS_EXCEPTION(JsonError, Json::parse(std::string_view("{\"a\":")));
        QVERIFY_THROWS_EXCEPTION(JsonError, Json::parseObject(QStringLiteral("[1]")));
    }

    // A damaged text is reported in Spanish with the place of the fault; the
    // parser's own text stays only as the detail.
    void errorTextIsSpanishWithPlace_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Places are 1-based: "{\"a\":" is five characters long, so the text ends at column 6.
        QTest::newRow("cut") << "{\"a\":" << "El texto JSON está incompleto (termina en la línea 1, columna 6)";
        // On the second line, " \"b\":x}" has the bad x as its sixth character.
        QTest::newRow("second line") << "{\"a\":1,\n \"b\":x}" << "El texto JSON no es válido en la línea 2, columna 6";
        // Columns count characters, not bytes: the ? is the eighth character even though the ñ
        // takes two bytes in UTF-8, so counting bytes would give 9.
        QTest::newRow("columns count letters") << "{\"ñ\":1 ?" << "El texto JSON no es válido en la línea 1, columna 8";
        QTest::newRow("empty") << "" << "El texto JSON está vacío";
    }
    void errorTextIsSpanishWithPlace() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        try {
            Json::parse(text);
            QFAIL("no error");
        } catch (const JsonError& e) {
            // The Spanish sentence is all the user sees, and the parser's own message, which holds
            // "parse_error", is kept only in detail().
            QCOMPARE(e.message(), expected);
            QVERIFY(!e.message().contains("json.exception"));
            QVERIFY(QString::fromStdString(e.detail()).contains("parse_error"));
        }
    }

    // Numbers beyond the 64-bit range read as the nearest end, never as a wrapped value.
    void integersClampToRange_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected");
        const qint64 top = std::numeric_limits<qint64>::max(), bottom = std::numeric_limits<qint64>::min();
        // 2e22 is far above the qint64 maximum of about 9.22e18, so it reads as the top value.
        QTest::newRow("2e22") << "{\"de\":2e22}" << top;
        QTest::newRow("-2e22") << "{\"de\":-2e22}" << bottom;
        // 2^63 as a double is exactly one above the qint64 maximum; a plain cast could wrap it to
        // the bottom value, but the test expects the top.
        QTest::newRow("2^63 as float") << "{\"de\":9223372036854775808.0}" << top;
        // 2^64-1 fits only as an unsigned value, and a plain conversion to qint64 would give -1;
        // the test expects the top value.
        QTest::newRow("unsigned above top") << "{\"de\":18446744073709551615}" << top;
        QTest::newRow("top") << "{\"de\":9223372036854775807}" << top;
        QTest::newRow("bottom") << "{\"de\":-9223372036854775808}" << bottom;
        // In range, a float is cut toward zero, so -2.9 gives -2, not -3.
        QTest::newRow("in range float") << "{\"de\":-2.9}" << qint64(-2);
    }
    void integersClampToRange() {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        QCOMPARE(Json::integer(Json::parse(text), "de"), expected);
    }
};

QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
