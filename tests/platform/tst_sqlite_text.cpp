// Texts handed to and read from SQLite as UTF-8 bytes, without copies.
#include "platform/Sqlite.h"

#include <QTemporaryDir>
#include <QtTest>

class TestSqliteText : public QObject {
    Q_OBJECT
private slots:
    void uncopiedTextIsStoredAsText();
};

// The bytes bound are stored as they are, as a text (not a blob), and read
// back as they are stored, in a view that holds until the next step.
void TestSqliteText::uncopiedTextIsStoredAsText() {
    QTemporaryDir dir;
    SqlDatabase db;
    db.open(dir.path() + "/t.db");
    db.exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, HTML TEXT)");
    const QList<QByteArray> texts{QByteArray("<p>ñandú 😀</p>"), QByteArray("a\0b", 3), QByteArray(300000, 'x'),
                                  QByteArray()};
    SqlStatement ins = db.prepare("INSERT INTO T (ID, HTML) VALUES (?, ?)");
    QByteArray buffer; // one buffer for every row, as a caller reusing its memory does
    for (int i = 0; i < texts.size(); ++i) {
        buffer = texts[i];
        ins.reset();
        ins.bind(1, i + 1);
        ins.bindUtf8Uncopied(2, buffer);
        ins.run();
    }
    SqlStatement sel = db.prepare("SELECT HTML, typeof(HTML), length(CAST(HTML AS BLOB)) FROM T ORDER BY ID");
    for (const QByteArray& expected : texts) {
        QVERIFY(sel.next());
        QCOMPARE(sel.bytes(0).toByteArray(), expected);
        QCOMPARE(sel.text(1), QString("text"));
        QCOMPARE(sel.integer(2), qint64(expected.size()));
    }
    QVERIFY(!sel.next());
}

QTEST_GUILESS_MAIN(TestSqliteText)
#include "tst_sqlite_text.moc"
