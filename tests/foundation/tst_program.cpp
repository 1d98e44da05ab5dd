// The real program started as a user would: normal start, a second copy, a
// broken database. Boxes are written to standard error (MURELO_DIALOGS=stderr).
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <unistd.h>

namespace {
// The test's own config, data and runtime folders replace the user's. Boxes are printed to
// standard error, and the offscreen platform needs no display.
QProcessEnvironment programEnv(const TestEnv& env) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("XDG_CONFIG_HOME", env.configHome());
    e.insert("XDG_DATA_HOME", env.dataHome());
    e.insert("XDG_RUNTIME_DIR", env.runtimeDir());
    e.insert("MURELO_DIALOGS", "stderr");
    e.insert("QT_QPA_PLATFORM", "offscreen");
    return e;
}

// Polls every 50 ms until the file exists or ms milliseconds pass. qWait keeps events flowing in
// the meantime.
bool waitForFile(const QString& path, int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (QFile::exists(path)) return true;
        QTest::qWait(50);
    }
    return false;
}

// Keeps only lines with at least two bars, the kind|caption|text form of a printed box, and drops
// the rest of the output.
QStringList boxes(const QByteArray& err) {
    QStringList out;
    for (const QString& l : QString::fromUtf8(err).split('\n'))
        if (l.count('|') >= 2) out << l;
    return out;
}
} // namespace

class TestProgram : public QObject {
    Q_OBJECT
private slots:
    void normalStartAndSecondCopy() {
        TestEnv env;
        QProcess first;
        first.setProcessEnvironment(programEnv(env));
        first.start(MURELO_EXE, {});
        QVERIFY(first.waitForStarted());
        // The database file appearing shows that the first copy got through start-up. The extra
        // half second checks that it did not exit right after.
        QVERIFY(waitForFile(env.defaultDataFolder() + "/DB/murelo.db", 20000));
        QTest::qWait(500);
        QCOMPARE(first.state(), QProcess::Running);

        QProcess second;
        second.setProcessEnvironment(programEnv(env));
        second.start(MURELO_EXE, {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // The second copy shows a single message box with the plain caption and exits normally
        // with code 0.
        QCOMPARE(boxes(second.readAllStandardError()), QStringList{"message|Murelo|Murelo ya esta abierto."});

        // A copy that died leaves its guard behind; the next start takes it over.
        first.kill();
        // On Unix, kill sends an uncatchable signal, so the first copy gets no chance to clean up
        // after itself.
        QVERIFY(first.waitForFinished(10000));
        QProcess third;
        third.setProcessEnvironment(programEnv(env));
        third.start(MURELO_EXE, {});
        QVERIFY(third.waitForStarted());
        // Still running after 1.5 s means the third copy did not stop as a second copy.
        QVERIFY(!third.waitForFinished(1500));
        QCOMPARE(third.state(), QProcess::Running);
        third.kill();
        third.waitForFinished(10000);
        // The killed first copy printed no box.
        QVERIFY(boxes(first.readAllStandardError()).isEmpty());
    }

    // Started as root with nothing said about the web engine's sandbox: the
    // program turns it off itself, says so in one line, and keeps running
    // without the engine's configuration dump on standard error.
    void startsAsRootWithoutSandboxSwitch() {
        // The test is skipped unless the effective user is root.
        if (::geteuid() != 0) QSKIP("needs root");
        TestEnv env;
        QProcessEnvironment e = programEnv(env);
        // These three variables are removed so that the program, not the test, decides on the
        // sandbox and on logging.
        e.remove("QTWEBENGINE_DISABLE_SANDBOX");
        e.remove("QTWEBENGINE_CHROMIUM_FLAGS");
        e.remove("QT_LOGGING_RULES");
        QProcess program;
        program.setProcessEnvironment(e);
        program.start(MURELO_EXE, {});
        QVERIFY(program.waitForStarted());
        QVERIFY(waitForFile(env.defaultDataFolder() + "/DB/murelo.db", 20000));
        // The three-second wait gives the web engine time to print whatever it prints on start.
        QTest::qWait(3000);
        QCOMPARE(program.state(), QProcess::Running);
        program.kill();
        program.waitForFinished();
        const QString err = QString::fromUtf8(program.readAllStandardError());
        // "sandbox" must appear exactly once, in the program's own line.
        QCOMPARE(err.count(QStringLiteral("sandbox")), 1);
        QVERIFY2(err.contains(QStringLiteral("Murelo: se ejecuta como root")), qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("Init Parameters")), qPrintable(err));
    }

    // A service key that an older version kept in clear in the code-listing
    // settings is protected and erased as the program starts.
    void plainKeyIsProtectedOnStart() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        const QString db = DM->DatabasePath();
        // Plants the key in clear under chatGPT in the code settings and saves it before stopping,
        // so the started program finds it.
        Json::obj(Opciones.setCode, "chatGPT")["key"] = "sk-plano-987";
        DM->SaveSettings(paCode);
        env.stopDataModule();
        // Opens the database afresh on each call and reads one column of the settings row whose
        // IDSETTING is 1.
        auto column = [&](const char* name) {
            SqlDatabase d;
            d.open(db);
            return d.scalar(QStringLiteral("SELECT %1 FROM SETTING WHERE IDSETTING = 1").arg(name)).toString();
        };
        QVERIFY(column("SETCODE").contains("sk-plano-987"));
        QProcess p;
        p.setProcessEnvironment(programEnv(env));
        p.start(MURELO_EXE, {});
        QVERIFY(p.waitForStarted());
        QElapsedTimer t;
        t.start();
        // Polls every 100 ms, for up to 20 s, until the key leaves SETCODE.
        while (column("SETCODE").contains("sk-plano-987") && t.elapsed() < 20000)
            QTest::qWait(100);
        p.kill();
        p.waitForFinished(10000);
        QVERIFY(!column("SETCODE").contains("sk-plano-987"));
        // The key has not merely moved: it is absent in clear from SETOP too, and SETOP now holds
        // an enc: value.
        QVERIFY(!column("SETOP").contains("sk-plano-987"));
        QVERIFY(column("SETOP").contains("enc:"));
        QVERIFY(boxes(p.readAllStandardError()).isEmpty());
    }

    // Damage that start-up does not read: the window opens, and the check of
    // the whole file, run after it, says so in Spanish while the program runs.
    void damageFoundAfterTheWindowShows() {
        TestEnv env;
        const QString db = env.defaultDataFolder() + "/DB/murelo.db";
        QVERIFY(env.startDataModule());
        // The filler table, with an index and 3000 rows, gives the index a root page of its own to
        // damage.
        DM->Db().exec("CREATE TABLE FILLER (ID INTEGER PRIMARY KEY, T TEXT)");
        DM->Db().exec("CREATE INDEX IDX_FILLER ON FILLER (T)");
        {
            SqlTransaction tx(DM->Db());
            for (int i = 0; i < 3000; ++i)
                DM->Db().exec(QString("INSERT INTO FILLER (T) VALUES ('texto de relleno %1')").arg(i));
            tx.commit();
        }
        const qint64 pageSize = DM->Db().scalar("PRAGMA page_size").toLongLong();
        // The index's root page number is read from the schema before the module stops.
        const qint64 root = DM->Db().scalar("SELECT rootpage FROM sqlite_master WHERE name = 'IDX_FILLER'").toLongLong();
        env.stopDataModule();
        {
            QFile f(db);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Pages are numbered from 1, so the page starts at (root - 1) * pageSize. With
            // 4096-byte pages and root 5 that is 16384, and the 600 bytes are written from 16396.
            f.seek((root - 1) * pageSize + 12);
            f.write(QByteArray(600, '\x5a'));
        }
        QProcess p;
        p.setProcessEnvironment(programEnv(env));
        p.start(MURELO_EXE, {});
        QVERIFY(p.waitForStarted());
        QByteArray err;
        QElapsedTimer t;
        t.start();
        // Reads standard error in 200 ms steps until the damage message appears, the program
        // exits, or 30 s pass.
        while (!err.contains("La base de datos est") && p.state() == QProcess::Running && t.elapsed() < 30000) {
            p.waitForReadyRead(200);
            err += p.readAllStandardError();
        }
        // Whether the program was still running is taken before kill, which would end it anyway.
        const bool running = p.state() == QProcess::Running;
        p.kill();
        p.waitForFinished(10000);
        // Picks up anything printed between the last read and the exit.
        err += p.readAllStandardError();
        QVERIFY2(running, err.constData());
        const QStringList shown = boxes(err);
        QCOMPARE(shown.size(), 1);
        // Newlines in a box's text are printed as backslash-n, so each box stays on one line of
        // output.
        QVERIFY2(shown[0].startsWith("error|         M u r e l o|La base de datos está dañada:\\n" + db + "\\n\\n"),
                 qPrintable(shown[0]));
        QVERIFY2(shown[0].endsWith("cierra Murelo y recupera una copia de seguridad."), qPrintable(shown[0]));
    }

    // The first row is 2048 bytes that form no database. The empty row is turned into a database
    // that has a SETTING table but no row in it.
    void brokenDatabase_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a database") << QByteArray(2048, 'z') << "No se ha podido abrir la base de datos:\\n";
        QTest::newRow("no settings row") << QByteArray() << "La base de datos no se ha podido preparar:\\n";
    }
    void brokenDatabase() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        TestEnv env;
        const QString db = env.defaultDataFolder() + "/DB/murelo.db";
        QDir().mkpath(env.defaultDataFolder() + "/DB");
        // Empty content makes a real database whose SETTING table has no rows.
        if (content.isEmpty()) {
            SqlDatabase d;
            d.open(db);
            d.exec("CREATE TABLE SETTING (IDSETTING SMALLINT PRIMARY KEY, VERDB SMALLINT)");
        } else {
            QFile f(db);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QProcess p;
        p.setProcessEnvironment(programEnv(env));
        p.start(MURELO_EXE, {});
        QVERIFY(p.waitForFinished(20000));
        // Either fault ends the program with exit code 1 after one error box that names the fault
        // and the path.
        QCOMPARE(p.exitCode(), 1);
        const QStringList shown = boxes(p.readAllStandardError());
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith("error|         M u r e l o|" + message + db + "\\n\\n"), qPrintable(shown[0]));
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
