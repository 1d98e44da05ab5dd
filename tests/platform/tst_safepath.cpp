// File names read from the database or from files stay inside their folder.
#include "platform/SafePath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestSafePath : public QObject {
    Q_OBJECT
private slots:
    void names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("kept");
        QTest::newRow("plain") << "D00001.png" << true;
        QTest::newRow("sub folder") << "img/a b ñ.png" << true;
        QTest::newRow("dots in a name") << "a..b.png" << true;
        QTest::newRow("current folder") << "./a.png" << true;
        // Any ".." part is refused, even one that would end back inside the folder, and a
        // backslash counts as a separator.
        QTest::newRow("parent") << "../x.png" << false;
        QTest::newRow("parent after a folder") << "img/../../x.png" << false;
        QTest::newRow("parent that comes back") << "img/../a.png" << false;
        QTest::newRow("windows parent") << "..\\x.png" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("backslash root") << "\\x.png" << false;
        // A drive prefix is refused even without a slash after it.
        QTest::newRow("drive") << "C:x.png" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("only a dot") << "." << false;
        QTest::newRow("line break") << "a\nb.png" << false;
        QTest::newRow("nul") << QString("a") + QChar(0) + "b" << false;
        // The link rows name links made in names(): "fuera" points to a folder outside,
        // "enlace.png" to a file outside, and "dentro" to img inside. So a name is judged by where
        // its links lead.
        QTest::newRow("link out of the folder") << "fuera/x.png" << false;
        QTest::newRow("link to a file out of it") << "enlace.png" << false;
        QTest::newRow("link inside it") << "dentro/a.png" << true;
    }
    void names() {
        QFETCH(QString, name);
        QFETCH(bool, kept);
        QTemporaryDir root;
        // The folder ends with a slash, and a kept name is returned as folder plus name unchanged.
        const QString folder = root.filePath("P0001") + "/";
        QVERIFY(QDir().mkpath(folder + "img"));
        QVERIFY(QDir().mkpath(root.filePath("otra")));
        QVERIFY(QFile::link(root.filePath("otra"), folder + "fuera"));
        // otra/x.png is never created, so this link dangles and must still be refused.
        QVERIFY(QFile::link(root.filePath("otra/x.png"), folder + "enlace.png"));
        QVERIFY(QFile::link(folder + "img", folder + "dentro"));
        const QString path = SafePath::InFolder(folder, name);
        QCOMPARE(!path.isEmpty(), kept);
        if (kept) QCOMPARE(path, folder + name);
        // The refusal message quotes the name, and this is checked on every row, kept ones too.
        QVERIFY(SafePath::RefusedText(name).contains(name));
    }
};

QTEST_GUILESS_MAIN(TestSafePath)
#include "tst_safepath.moc"
