// The message boxes: captions, kinds and how answers map to results.
#include "support/TestEnv.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    // The three calls must match the three scripted boxes in turn, and the boolean of ShowInfo
    // picks an Info box for false and a Warning box for true.
    void infoAndError() {
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Info, "hola");
        boxes.expect(DialogKind::Warning, "cuidado");
        boxes.expect(DialogKind::Error, "fallo");
        TDialogs::ShowInfo("hola", false);
        TDialogs::ShowInfo("cuidado", true);
        TDialogs::ShowError("fallo");
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        // Every box, whatever its kind, carries the same spaced program caption.
        for (const DialogRequest& r : boxes.shown())
            QCOMPARE(r.caption, QStringLiteral("         M u r e l o"));
    }

    // Each row pairs a scripted button code with the result ShowQuestionCancel must return. The
    // row "closed" feeds code 1 and expects 2, the same result as "cancel", while the other codes
    // come back unchanged.
    void questionCancel_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("yes") << 6 << 6;
        QTest::newRow("no") << 7 << 7;
        QTest::newRow("cancel") << 2 << 2;
        QTest::newRow("closed") << 1 << 2;
    }
    void questionCancel() {
        QFETCH(int, button);
        QFETCH(int, result);
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::QuestionCancel, "¿Guardar?", {button, {}});
        QCOMPARE(TDialogs::ShowQuestionCancel("Título", "¿Guardar?"), result);
        // This box carries the caption the caller passes, not the program caption.
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("Título"));
    }

    // Only code 6 gives true; code 7 and the "closed" code 2 both give false.
    void question_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("result");
        QTest::newRow("yes") << 6 << true;
        QTest::newRow("no") << 7 << false;
        QTest::newRow("closed") << 2 << false;
    }
    void question() {
        QFETCH(int, button);
        QFETCH(bool, result);
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Question, "¿Borrar?", {button, {}});
        QCOMPARE(TDialogs::ShowQuestion("T", "¿Borrar?"), result);
    }

    // The first answer, code 1, returns the typed text. The second, code 2, discards "ignorado"
    // and returns the default that was passed in.
    void input() {
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Input, "Nombre", {1, "nuevo"});
        boxes.expect(DialogKind::Input, "Nombre", {2, "ignorado"});
        QCOMPARE(TDialogs::ShowInput("T", "Nombre", "previo"), QStringLiteral("nuevo"));
        QCOMPARE(TDialogs::ShowInput("T", "Nombre", "previo"), QStringLiteral("previo"));
        // The default text is what the box opens with.
        QCOMPARE(boxes.shown().first().defaultText, QStringLiteral("previo"));
    }

    // When the folder is accepted, the chosen path replaces dir. When it is declined, the call
    // returns false and dir keeps its last value.
    void selectDirectory() {
        QTemporaryDir tmp;
        const QString cwd = QDir::currentPath();
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::SelectDirectory, "", {1, tmp.path()});
        boxes.expect(DialogKind::SelectDirectory, "", {2, {}});
        QString dir = "/var/lib/";
        QVERIFY(TDialogs::SelectDirectory(dir));
        // The trailing slash of "/var/lib/" is dropped before the folder is offered.
        QCOMPARE(boxes.shown().first().defaultText, QStringLiteral("/var/lib"));
        QCOMPARE(dir, tmp.path());
        QVERIFY(!TDialogs::SelectDirectory(dir));
        QCOMPARE(dir, tmp.path());
        // Choosing a folder does not move the process working folder.
        QCOMPARE(QDir::currentPath(), cwd);
    }

    // File dialogs start in a folder of the user's, never in the working folder.
    void fileDialogsStartFolder() {
        // HOME is pointed at one empty temporary folder and the working folder at another, so the
        // home and documents answers can be told apart from the working folder.
        QTemporaryDir home, work;
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(work.path());
        const QString docs = home.path() + "/Documents";
        // Without a documents folder: the home folder; with one: the documents folder.
        const QString first = FileFolders::Start();
        QVERIFY(first != work.path());
        QCOMPARE(QDir(first).canonicalPath(), QDir(home.path()).canonicalPath());
        QDir().mkpath(docs);
        QCOMPARE(QDir(FileFolders::Start()).canonicalPath(), QDir(docs).canonicalPath());
        // A relative hint is treated the same as no hint.
        QCOMPARE(FileFolders::Start(QStringLiteral("relative/name.png")), FileFolders::Start());
        // A folder asked for that exists wins; then the last folder chosen.
        QDir().mkpath(home.path() + "/pro");
        QCOMPARE(FileFolders::Start(home.path() + "/pro"), home.path() + "/pro");
        // A hint whose folder does not exist falls back to the documents folder.
        QCOMPARE(QDir(FileFolders::Start(home.path() + "/missing/x")).canonicalPath(), QDir(docs).canonicalPath());
        QDir().mkpath(home.path() + "/img");
        // Remember keeps the folder of the file it is given, here home/img.
        FileFolders::Remember(home.path() + "/img/a.png");
        QCOMPARE(FileFolders::Start(), home.path() + "/img");
        // An empty path leaves the remembered folder as it was.
        FileFolders::Remember(QString());
        QCOMPARE(FileFolders::Start(), home.path() + "/img");
        // The working folder and HOME are put back for the tests that follow.
        QDir::setCurrent(cwd);
        qputenv("HOME", oldHome);
    }
};

QTEST_GUILESS_MAIN(TestDialogs)
#include "tst_dialogs.moc"
