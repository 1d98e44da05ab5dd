// Reading rules and output of the JSON wrapper.
#include "platform/Json.h"

#include <QtTest>

class TestJson : public QObject {
    Q_OBJECT
private slots:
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
        QCOMPARE(Json::dump(o), QStringLiteral(R"({"s":"texto","i":7,"f":2.9,"b":true,"n":null,"o":{"x":1},)"
                                               R"("a":[1],"nuevo":{"k":1},"lista":[2]})"));
    }

    void orderAndUnicode() {
        JsonValue o = JsonValue::object();
        Json::set(o, "zeta", QStringLiteral("ñandú \"citado\""));
        Json::set(o, "alfa", 1);
        Json::set(o, "zeta", QStringLiteral("otra"));
        QCOMPARE(Json::dump(o), QStringLiteral(R"({"zeta":"otra","alfa":1})"));
        JsonValue p = Json::parse("\xEF\xBB\xBF{\"a\":\"\xC3\xB1\"}");
        QCOMPARE(Json::str(p, "a"), QStringLiteral("ñ"));
    }

    void errors() {
        QVERIFY_THROWS_EXCEPTION(JsonError, Json::parse(std::string_view("{\"a\":")));
        QVERIFY_THROWS_EXCEPTION(JsonError, Json::parseObject(QStringLiteral("[1]")));
    }
};

QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
