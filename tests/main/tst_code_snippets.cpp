// The code snippet commands over the database: list statements, searches and
// filters, tags, source text encodings, adding and deleting snippets.
#include "main/data/Code.Snippets.h"
#include "support/TestEnv.h"

#include <QtTest>

using namespace CodeSnippets;

namespace {
// Runs the whole fixture script in one exec call. If the file cannot be opened, QVERIFY records
// the failure and returns from this helper before any SQL runs.
void loadFixture(SqlDatabase& db) {
    QFile f(QStringLiteral(MURELO_FIXTURES "/main/code_snippets.sql"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    db.exec(QString::fromUtf8(f.readAll()));
}
// Keeps the order of the nodes, so comparing the result with an expected list also checks the
// ORDER BY DATEH sorting.
QStringList names(const std::vector<Node>& nodes) {
    QStringList out;
    for (const Node& n : nodes)
        out << n.Titulo;
    return out;
}
// Reads the first column of the first row as an int; the tests use it for COUNT(*) checks.
int count(SqlDatabase& db, const QString& sql) {
    return db.scalar(sql).toInt();
}
} // namespace

class TestCodeSnippets : public QObject {
    Q_OBJECT
private slots:
    // The columns mirror LoadCodesSql's arguments. A cat of 0 and a lng of -1 mean no filter,
    // while lng 0 is a real language filter, as the "language 0" row shows. Mode 0 lists
    // everything, mode 1 matches NAME, and mode 2 matches NAME or any tag.
    void listSql_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("cat");
        QTest::addColumn<int>("lng");
        QTest::addColumn<QString>("sql");
        const QString head = QStringLiteral("SELECT IDCODE,IDCATCODE,IDLNG,NAME,URL,DATEH FROM CODE");
        QTest::newRow("all") << "" << 0 << 0 << -1 << head + " ORDER BY DATEH";
        QTest::newRow("category") << "" << 0 << 3 << -1 << head + " WHERE IDCATCODE = 3 ORDER BY DATEH";
        QTest::newRow("language 0") << "" << 0 << 0 << 0 << head + " WHERE IDLNG = 0 ORDER BY DATEH";
        // The language condition comes before the category one: lng 13 with cat 3 gives "IDLNG =
        // 13 AND IDCATCODE = 3".
        QTest::newRow("both") << "" << 0 << 3 << 13
                              << head + " WHERE IDLNG = 13 AND IDCATCODE = 3 ORDER BY DATEH";
        QTest::newRow("name") << "ab" << 1 << 0 << -1 << head + " WHERE NAME LIKE '%ab%' ORDER BY DATEH";
        QTest::newRow("name, filters")
            << "ab" << 1 << 3 << 2
            << head + " WHERE NAME LIKE '%ab%' AND IDLNG = 2 AND IDCATCODE = 3 ORDER BY DATEH";
        // A single quote in the search text is doubled inside the literal, so "o'k" becomes
        // '%o''k%'.
        QTest::newRow("name quoted") << "o'k" << 1 << 0 << -1
                                     << head + " WHERE NAME LIKE '%o''k%' ORDER BY DATEH";
        QTest::newRow("tags")
            << "ab" << 2 << 0 << -1
            << head + " WHERE NAME LIKE '%ab%' OR IDCODE IN (SELECT IDCODE FROM TAGSCODE WHERE "
                      "TAG LIKE '%ab%') ORDER BY DATEH";
        // With mode 2 and any filter, the name-or-tag test is wrapped in parentheses, so AND
        // applies to the whole OR and not only to the tag subquery.
        QTest::newRow("tags, category")
            << "ab" << 2 << 4 << -1
            << head + " WHERE (NAME LIKE '%ab%' OR IDCODE IN (SELECT IDCODE FROM "
                      "TAGSCODE WHERE TAG LIKE '%ab%')) AND IDCATCODE = 4 ORDER BY DATEH";
        QTest::newRow("tags, both")
            << "ab" << 2 << 4 << 1
            << head + " WHERE (NAME LIKE '%ab%' OR IDCODE IN (SELECT IDCODE FROM TAGSCODE "
                      "WHERE TAG LIKE '%ab%')) AND IDLNG = 1 AND IDCATCODE = 4 ORDER BY DATEH";
    }
    void listSql() {
        QFETCH(QString, text);
        QFETCH(int, mode);
        QFETCH(int, cat);
        QFETCH(int, lng);
        QFETCH(QString, sql);
        QCOMPARE(LoadCodesSql(text, mode, cat, lng), sql);
    }

    // The expected titles are in DATEH order, oldest first, over the fixture's four snippets.
    // Matching ignores case here, since "string" finds "String helpers".
    void search_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("cat");
        QTest::addColumn<int>("lng");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"Orphan's unit", "Report query", "String helpers", "Sort helpers"};
        QTest::newRow("all, oldest first") << "" << 0 << 0 << -1 << all;
        QTest::newRow("category") << "" << 0 << 1 << -1 << QStringList{"String helpers", "Sort helpers"};
        QTest::newRow("language") << "" << 0 << 0 << 13 << QStringList{"Orphan's unit", "String helpers"};
        QTest::newRow("language and category") << "" << 0 << 1 << 13 << QStringList{"String helpers"};
        QTest::newRow("name") << "helpers" << 1 << 0 << -1 << QStringList{"String helpers", "Sort helpers"};
        QTest::newRow("name ignores tags") << "string" << 1 << 0 << -1 << QStringList{"String helpers"};
        // "Orphan's unit" is found only through one of its tags, because its name lacks "string".
        QTest::newRow("name or tag") << "string" << 2 << 0 << -1
                                     << QStringList{"Orphan's unit", "String helpers"};
        QTest::newRow("tag only") << "algo" << 2 << 0 << -1 << QStringList{"Sort helpers"};
        QTest::newRow("tag with category") << "string" << 2 << 1 << -1 << QStringList{"String helpers"};
        QTest::newRow("tag with language") << "report" << 2 << 0 << 17 << QStringList{"Report query"};
        // The quote in "n's" has to reach the database doubled, or the statement would not parse.
        QTest::newRow("quote in text") << "n's" << 1 << 0 << -1 << QStringList{"Orphan's unit"};
        QTest::newRow("nothing") << "zzz" << 2 << 0 << -1 << QStringList{};
    }
    void search() {
        QFETCH(QString, text);
        QFETCH(int, mode);
        QFETCH(int, cat);
        QFETCH(int, lng);
        QFETCH(QStringList, expected);
        TestEnv env;
        QVERIFY(env.startDataModule());
        loadFixture(DM->Db());
        QCOMPARE(names(LoadCodes(DM->Db(), text, mode, cat, lng)), expected);
    }

    // Checks the fields of each row, including the joined category name. In date order, nodes[2]
    // is the snippet with IDCODE 1.
    void nodeFields() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        loadFixture(DM->Db());
        const std::vector<Node> nodes = LoadCodes(DM->Db(), QString(), 0, 0, -1);
        QCOMPARE(nodes.size(), size_t(4));
        QCOMPARE(nodes[0].Catego, QString()); // category 9 does not exist
        QCOMPARE(nodes[0].Url, QString());
        QCOMPARE(nodes[2].Id, 1);
        QCOMPARE(nodes[2].IdCat, 1);
        QCOMPARE(nodes[2].TipoCode, qint16(13));
        QCOMPARE(nodes[2].Catego, QStringLiteral("Utilities"));
        QCOMPARE(nodes[2].Url, QStringLiteral("https://example.org/a"));
        // Fecha holds DATEH as a plain double, which is 45000.5 in the fixture.
        QCOMPARE(nodes[2].Fecha, 45000.5);
    }

    // A typed tag keeps its new id: renaming it afterwards updates that row and
    // deleting it removes it, without reopening the snippet.
    void tagsWithoutReopening() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        SqlDatabase& db = DM->Db();
        loadFixture(db);
        // Id 0 marks a tag that has not been stored, so the first SaveTag inserts it and writes
        // the new id back into t. The fixture already holds three tags, hence Id > 3.
        Tag t{0, QStringLiteral("first")};
        SaveTag(db, 1, t);
        QVERIFY(t.Id > 3);
        t.Text = QStringLiteral("renamed 'q'");
        // Now that t.Id is set, the second call updates that row instead of inserting another one,
        // as the count of 1 confirms. The quote in the new text has to survive the update.
        SaveTag(db, 1, t);
        QCOMPARE(count(db, "SELECT COUNT(*) FROM TAGSCODE WHERE IDCODE = 1"), 1);
        const std::vector<Tag> tags = LoadTags(db, 1);
        QCOMPARE(tags.size(), size_t(1));
        QCOMPARE(tags[0].Id, t.Id);
        QCOMPARE(tags[0].Text, QStringLiteral("renamed 'q'"));
        DeleteTag(db, t.Id);
        QCOMPARE(count(db, "SELECT COUNT(*) FROM TAGSCODE WHERE IDCODE = 1"), 0);
        DeleteTag(db, 0); // an entry never stored: nothing to delete
        // Only the three fixture tags remain once the typed one is deleted.
        QCOMPARE(count(db, "SELECT COUNT(*) FROM TAGSCODE"), 3);
    }

    // DeleteCode has to remove the snippet's TAGSCODE and URLCODE rows along with its CODE row.
    void deleteTakesTagsAndAddresses() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        SqlDatabase& db = DM->Db();
        loadFixture(db);
        DeleteCode(db, 4);
        QCOMPARE(count(db, "SELECT COUNT(*) FROM CODE WHERE IDCODE = 4"), 0);
        QCOMPARE(count(db, "SELECT COUNT(*) FROM TAGSCODE WHERE IDCODE = 4"), 0);
        QCOMPARE(count(db, "SELECT COUNT(*) FROM URLCODE WHERE IDCODE = 4"), 0);
        // The other snippets keep theirs.
        QCOMPARE(count(db, "SELECT COUNT(*) FROM TAGSCODE"), 2);
        QCOMPARE(count(db, "SELECT COUNT(*) FROM URLCODE"), 1);
    }

    void addAndEdit() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        SqlDatabase& db = DM->Db();
        loadFixture(db);
        const int id = AddCode(db, 2, 11, QStringLiteral("New 'one'"), QStringLiteral("u"), 46100.25);
        // New ids come after the four fixture snippets.
        QVERIFY(id > 4);
        QCOMPARE(CodeName(db, id), QStringLiteral("New 'one'"));
        QCOMPARE(db.scalar("SELECT DATEH FROM CODE WHERE IDCODE = " + QString::number(id)).toDouble(),
                 46100.25);
        // A new snippet has no source yet, and ReadSource gives an empty string for it.
        QCOMPARE(ReadSource(db, id), QString());
        // 1 and 4 are the category and the language, since the LoadCodes call below filters by cat
        // 1 and lng 4 and finds this snippet.
        EditCode(db, id, 1, 4, QStringLiteral("Edited"), QString(), 46200.0);
        const std::vector<Node> nodes = LoadCodes(db, QStringLiteral("Edited"), 1, 1, 4);
        QCOMPARE(nodes.size(), size_t(1));
        QCOMPARE(nodes[0].Fecha, 46100.25); // the creation date stays
        // The edit date goes to DATEM, while DATEH keeps the creation date.
        QCOMPARE(db.scalar("SELECT DATEM FROM CODE WHERE IDCODE = " + QString::number(id)).toDouble(),
                 46200.0);
    }

    // Every row has to decode to the same t with LF line ends, so a byte order mark is dropped and
    // CRLF becomes LF.
    void decode_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QString t = QStringLiteral("año € x\ny");
        QTest::newRow("utf-8") << t.toUtf8() << t;
        QTest::newRow("utf-8 bom, crlf")
            << QByteArray("\xEF\xBB\xBF") + QStringLiteral("año € x\r\ny").toUtf8() << t;
        QByteArray le("\xFF\xFE");
        QByteArray be("\xFE\xFF");
        // Builds UTF-16 by hand from each QChar code unit, low byte first for little-endian and
        // high byte first for big-endian. Every character here fits in one code unit.
        for (QChar c : QStringLiteral("año € x\r\ny")) {
            le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
            be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        }
        QTest::newRow("utf-16le bom") << le << t;
        QTest::newRow("utf-16be bom") << be << t;
        // Bytes with no byte order mark that are not UTF-8 are read through an 8-bit code page and
        // must still give t.
        QTest::newRow("8-bit code page") << QByteArray("a\xF1o \x80 x\r\ny") << t;
        // Empty input gives an empty string.
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void decode() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(DecodeText(bytes), text);
    }

    // Old 8-bit and UTF-16 sources read correctly; saving writes UTF-8 and the modification date.
    void sourceRoundTrip() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        SqlDatabase& db = DM->Db();
        loadFixture(db);
        // Writes 8-bit bytes with CRLF straight into the blob, bypassing SaveSource, so ReadSource
        // has to detect the encoding itself.
        SqlStatement st = db.prepare("UPDATE CODE SET SOURCE = ? WHERE IDCODE = 2");
        st.bindBlob(1, QByteArray("SELECT 'a\xF1o' FROM T;\r\n"));
        st.run();
        QCOMPARE(ReadSource(db, 2), QStringLiteral("SELECT 'año' FROM T;\n"));
        // SaveSource stores UTF-8 with CRLF line ends and sets DATEM, and the raw read below
        // checks both byte for byte.
        SaveSource(db, 2, QStringLiteral("SELECT 'año';\nGO"), 46300.5);
        SqlStatement rd = db.prepare("SELECT SOURCE, DATEM FROM CODE WHERE IDCODE = 2");
        QVERIFY(rd.next());
        QCOMPARE(rd.blob(0), QStringLiteral("SELECT 'año';\r\nGO").toUtf8());
        QCOMPARE(rd.real(1), 46300.5);
        QCOMPARE(ReadSource(db, 2), QStringLiteral("SELECT 'año';\nGO"));
        // A NULL source reads back as an empty string.
        db.exec("UPDATE CODE SET SOURCE = NULL WHERE IDCODE = 2");
        QCOMPARE(ReadSource(db, 2), QString());
    }

    void importFile() {
        QString text, error;
        // A missing file makes ReadFile return false and fill error.
        QVERIFY(!ReadFile(QStringLiteral("/nonexistent/file.pas"), text, error));
        QVERIFY(!error.isEmpty());
        QTemporaryFile f;
        QVERIFY(f.open());
        // The literal is split because 'a' is a hex digit and would otherwise extend the \xFE
        // escape. The length 10 is passed because the data holds NUL bytes: two BOM bytes plus
        // four UTF-16LE units for a, CR, LF and b.
        f.write("\xFF\xFE"
                "a\0\r\0\n\0b\0",
                10);
        f.close();
        QVERIFY(ReadFile(f.fileName(), text, error));
        QCOMPARE(text, QStringLiteral("a\nb"));
    }
};

QTEST_GUILESS_MAIN(TestCodeSnippets)
#include "tst_code_snippets.moc"
