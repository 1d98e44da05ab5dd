// The table writer copies no bytes from a null pointer: memcpy with a null
// source is undefined even for no bytes, and a column whose cells are all
// empty gives exactly such views. This program's own memcpy counts the calls
// that would be undefined (the writer's calls reach it; it copies as the
// library does).
#include "foundation/UDM.Tables.h"
#include "platform/Json.h"

#include <QtTest>

#include <atomic>
#include <cstring>

namespace {
std::atomic<int> g_nullCopies{0};
} // namespace

extern "C" void* memcpy(void* dst, const void* src, size_t n) {
    // The library declares the pointers never null: the compiler would drop
    // the test unless it loses track of where they come from.
    asm("" : "+r"(src), "+r"(dst));
    if (!src || !dst) ++g_nullCopies;
    return memmove(dst, src, n);
}

using namespace DataTables;

class TestTableCopies : public QObject {
    Q_OBJECT
private slots:
    void noCopyFromNull_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("columns");
        const QString two = R"({"id":"NAME","style":{}},{"id":"NOTE","style":{}})";
        QTest::newRow("a column of empty cells") << R"([{"NAME":"Ana","NOTE":""},{"NAME":"Luis"}])" << two;
        QTest::newRow("every cell empty") << R"([{"NAME":"","NOTE":""},{}])" << two;
        QTest::newRow("grouped by an empty field")
            << R"([{"NAME":"Ana"},{"NAME":"Luis"}])"
            << R"({"id":"NOTE","style":{"group":true}},{"id":"NAME","style":{}})";
        QTest::newRow("no records") << "[]" << two;
        QTest::newRow("a column of a field the template lacks")
            << R"([{"NAME":"Ana"},{"NAME":"Luis"}])" << R"({"id":"NAME","style":{}},{"id":"GONE","style":{}})";
        QTest::newRow("grouped by a field the template lacks")
            << R"([{"NAME":"Ana"},{"NAME":"Luis"}])"
            << R"({"id":"GONE","style":{"group":true}},{"id":"NAME","style":{}})";
    }
    void noCopyFromNull() {
        QFETCH(QString, data);
        QFETCH(QString, columns);
        const JsonValue templ = Json::parseObject(
            R"({"flds":[{"id":"NAME","ti":"Nombre","ty":0,"de":0,"fo":""},)"
            R"({"id":"NOTE","ti":"Nota","ty":0,"de":0,"fo":""}],"data":)" +
            data + R"(,"filt":[]})");
        JsonValue view = Json::parseObject(R"({"ver":1,"title":"T","showtitle":true,"columns":[)" + columns +
                                           R"(],"data":{}})");
        TableRenderContext ctx;
        g_nullCopies = 0;
        const QString html = GetTableHtml(3, view, templ, ctx);
        const int nullCopies = g_nullCopies;
        QVERIFY2(html.startsWith("<table id=\"Tbd3\""), qPrintable(html));
        QVERIFY2(html.contains("<th>Nombre</th>"), qPrintable(html));
        QCOMPARE(nullCopies, 0);
    }
};

QTEST_APPLESS_MAIN(TestTableCopies)
#include "tst_table_copies.moc"
