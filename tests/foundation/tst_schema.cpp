// Database creation and upgrades, and the start-up failures they can cause.
#include "assistant/Code.Index.h"
#include "foundation/Database.Check.h"
#include "foundation/Schema.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include "platform/Registry.h"
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

namespace {
QStringList columns(SqlDatabase& db, const QString& table) {
    QStringList out;
    SqlStatement st = db.prepare("PRAGMA table_info(" + table + ")");
    while (st.next()) out << st.text(1);
    return out;
}

// Names of all objects of one type in creation order by rowid, without SQLite's internal objects;
// the type is pasted into the SQL, so only literal types are passed.
QStringList names(SqlDatabase& db, const QString& type) {
    QStringList out;
    SqlStatement st = db.prepare("SELECT name FROM sqlite_master WHERE type = '" + type +
                                 "' AND name NOT LIKE 'sqlite_%' ORDER BY rowid");
    while (st.next()) out << st.text(0);
    return out;
}

// Writes a database file at schema version 1 (the creation script only).
void makeVersion1(const QString& file, const QStringList& extra = {}) {
    // The folder is created first; the file ends at whatever version the extra statements set,
    // version 1 when there are none.
    QDir().mkpath(QFileInfo(file).path());
    SqlDatabase db;
    db.open(file);
    for (const QString& sql : Schema::CreationScript()) db.exec(sql);
    for (const QString& sql : extra) db.exec(sql);
}
} // namespace

class TestSchema : public QObject {
    Q_OBJECT
private slots:
    void newFile() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        SqlDatabase& db = DM->Db();
        const QStringList tables = names(db, "table");
        // Tables are listed in creation order, so the three code index tables, created last, are
        // the final three of the 35.
        QCOMPARE(tables.size(), 35);
        QCOMPARE(tables.first(), QStringLiteral("SETTING"));
        QCOMPARE(tables.mid(32), QStringList({"CODEFOLDER", "CODEFILE", "CODESYMBOL"}));
        // The single settings row has key 1, schema version 6 and the language file name.
        QCOMPARE(db.scalar("SELECT IDSETTING || ',' || VERDB || ',' || LNGFILE FROM SETTING").toString(),
                 QStringLiteral("1,6,murelo_es.json"));
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM SETTING").toInt(), 1);
        // columns added by the upgrade steps come last
        QCOMPARE(columns(db, "FUNCREQ"),
                 QStringList({"IDFUNCREQ", "IDSECTION", "STYPE", "POSIT", "CODE", "DESCRIP", "DATEMOD", "TITLE"}));
        QCOMPARE(columns(db, "PROJECTS").mid(15),
                 QStringList({"STATE", "HTML", "CSS", "NUMTABLE", "STYLEHEAD", "STYLEFOOT", "AUTHOR"}));
        QCOMPARE(columns(db, "DOTASK").size(), 11);
        const QStringList idx = names(db, "index");
        for (const char* name : {"IDX_USERS_NICKNAME", "IDX_SEQUEUSCASE_IDUSERCASE", "IDX_EXCEPUSCASE_IDUSERCASE",
                                 "IDX_FIGURES_IDDRAW", "IDX_GLOSSARY_IDSECTION", "IDX_CODESYMBOL_NAME",
                                 "IDX_CODESYMBOL_IDPARENT"})
            QVERIFY2(idx.contains(name), name);
        QCOMPARE(idx.size(), 24 + 7);
        QVERIFY(db.scalar("SELECT sql FROM sqlite_master WHERE name = 'IDX_USERS_NICKNAME'")
                    .toString()
                    .startsWith("CREATE UNIQUE INDEX"));
        // HASDO only takes 0 and 1
        QVERIFY_THROWS_EXCEPTION(SqlError, db.exec("INSERT INTO DOTASK (HASDO) VALUES (2)"));
    }

    // The version 1 file already has a lower-case title column; the upgrade must see it regardless
    // of case, add no second one and still reach version 6.
    void upgradeFromVersion1KeepsExistingColumn() {
        TestEnv env;
        const QString file = env.defaultDataFolder() + "/DB/murelo.db";
        makeVersion1(file, {"ALTER TABLE FUNCREQ ADD COLUMN title VARCHAR(80)"});
        QVERIFY(env.startDataModule());
        const QStringList cols = columns(DM->Db(), "FUNCREQ");
        QCOMPARE(cols.filter("title", Qt::CaseInsensitive).size(), 1);
        QCOMPARE(DM->Db().scalar("SELECT VERDB FROM SETTING").toInt(), 6);
    }

    void upgradeFromVersion2FillsNumTable() {
        TestEnv env;
        const QString file = env.defaultDataFolder() + "/DB/murelo.db";
        makeVersion1(file, {"ALTER TABLE FUNCREQ ADD COLUMN TITLE VARCHAR(80)",
                            "UPDATE SETTING SET VERDB = 2 WHERE IDSETTING = 1",
                            "INSERT INTO PROJECTS (NAME) VALUES ('Uno')", "INSERT INTO PROJECTS (NAME) VALUES ('Dos')"});
        QVERIFY(env.startDataModule());
        SqlDatabase& db = DM->Db();
        // From version 2 the upgrade sets NUMTABLE to 0 on existing projects, leaves the other new
        // project columns null and goes on to the code index tables.
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM PROJECTS WHERE NUMTABLE = 0").toInt(), 2);
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM PROJECTS WHERE STATE IS NULL AND HTML IS NULL AND AUTHOR IS NULL")
                     .toInt(),
                 2);
        QVERIFY(db.tableExists("CODESYMBOL"));
        QCOMPARE(db.scalar("SELECT VERDB FROM SETTING").toInt(), 6);
    }

    // A file of version 5 was indexed by a Pascal reader that lost the types
    // after a type helper: its Pascal files count as changed, so that reading
    // the folder again reads them again and the lost class comes in, while
    // the files of other languages keep their rows.
    void upgradeFromVersion5ReadsPascalAgain() {
        TestEnv env;
        QTemporaryDir src;
        auto write = [&](const QString& name, const QByteArray& text) {
            QFile f(src.filePath(name));
            return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
        };
        QVERIFY(write("u.pas", "unit u;\ninterface\ntype\n"
                               "  TAyuda = type helper for Integer\n"
                               "    function Doble: Integer;\n    function Triple: Integer;\n  end;\n"
                               "  TDespues = class\n    procedure Uno;\n  end;\n"
                               "implementation\nend.\n"));
        QVERIFY(write("datos.xml", "<a/>\n"));
        QVERIFY(env.startDataModule());
        // Indexes the folder under project 1; a positive id means the folder row was written.
        const int folder = TIndiceCodigo::AnadeCarpeta(DM->Db(), 1, src.path(), nullptr);
        QVERIFY(folder > 0);
        const QString classCount = "SELECT COUNT(*) FROM CODESYMBOL WHERE NAME = 'TDespues'";
        QCOMPARE(DM->Db().scalar(classCount).toInt(), 1);
        // the rows as the earlier reader left them
        DM->Db().exec("DELETE FROM CODESYMBOL WHERE NAME IN ('TDespues', 'Uno')");
        DM->Db().exec("UPDATE SETTING SET VERDB = 5 WHERE IDSETTING = 1");
        const qint64 xmlFile = DM->Db().scalar("SELECT IDCODEFILE FROM CODEFILE WHERE RELPATH LIKE '%xml'").toLongLong();
        // Stopping and starting again runs the upgrade from 5 to 6.
        env.stopDataModule();

        QVERIFY(env.startDataModule());
        QCOMPARE(DM->Db().scalar("SELECT VERDB FROM SETTING").toInt(), 6);
        QCOMPARE(DM->Db().scalar(classCount).toInt(), 0); // nothing read at start
        // Reading the folder again brings back TDespues and Uno, while the XML file keeps its row
        // id and no file is left with a negative size.
        TIndiceCodigo::Reindexa(DM->Db(), folder, nullptr);
        QCOMPARE(DM->Db().scalar(classCount).toInt(), 1);
        QCOMPARE(DM->Db().scalar("SELECT COUNT(*) FROM CODESYMBOL WHERE NAME = 'Uno'").toInt(), 1);
        QCOMPARE(DM->Db().scalar("SELECT IDCODEFILE FROM CODEFILE WHERE RELPATH LIKE '%xml'").toLongLong(), xmlFile);
        QCOMPARE(DM->Db().scalar("SELECT COUNT(*) FROM CODEFILE WHERE SIZEB < 0").toInt(), 0);
    }

    // A file of version 4 keeps its code index and gets the index of the
    // members by their type, so that reading a type's members does not scan
    // the whole table.
    void upgradeFromVersion4IndexesTheMembers() {
        TestEnv env;
        const QString file = env.defaultDataFolder() + "/DB/murelo.db";
        QStringList steps = {"ALTER TABLE FUNCREQ ADD COLUMN TITLE VARCHAR(80)",
                             "UPDATE SETTING SET VERDB = 4 WHERE IDSETTING = 1"};
        // The code index script without its IDPARENT index gives a version 4 file; the two symbol
        // rows check that the upgrade keeps existing data.
        for (const QString& sql : Schema::CodeIndexScript())
            if (!sql.contains("IDX_CODESYMBOL_IDPARENT")) steps << sql;
        steps << "INSERT INTO CODESYMBOL (IDCODEFILE,IDPROJECT,IDPARENT,KIND,NAME) VALUES (1,1,0,2,'TA')"
              << "INSERT INTO CODESYMBOL (IDCODEFILE,IDPROJECT,IDPARENT,KIND,NAME) VALUES (1,1,1,5,'Run')";
        makeVersion1(file, steps);
        {
            SqlDatabase before;
            before.open(file);
            QVERIFY(!names(before, "index").contains("IDX_CODESYMBOL_IDPARENT"));
        }
        QVERIFY(env.startDataModule());
        SqlDatabase& db = DM->Db();
        QCOMPARE(db.scalar("SELECT VERDB FROM SETTING").toInt(), 6);
        QVERIFY(names(db, "index").contains("IDX_CODESYMBOL_IDPARENT"));
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM CODESYMBOL").toInt(), 2);
        // The fourth column of EXPLAIN QUERY PLAN, its detail text, names the index a lookup by
        // IDPARENT uses.
        SqlStatement st = db.prepare("EXPLAIN QUERY PLAN SELECT NAME FROM CODESYMBOL WHERE IDPARENT = 1");
        QString detail;
        while (st.next()) detail += st.text(3);
        QVERIFY2(detail.contains("IDX_CODESYMBOL_IDPARENT"), qPrintable(detail));
    }

    // A file at version 9, above the 6 this program writes, gets no upgrades: FCurDB reports 9, no
    // code index tables appear and FUNCREQ keeps its seven columns.
    void newerVersionIsLeftAlone() {
        TestEnv env;
        const QString file = env.defaultDataFolder() + "/DB/murelo.db";
        makeVersion1(file, {"UPDATE SETTING SET VERDB = 9 WHERE IDSETTING = 1"});
        QVERIFY(env.startDataModule());
        QCOMPARE(DM->FCurDB, 9);
        QVERIFY(!DM->Db().tableExists("CODEFILE"));
        QCOMPARE(columns(DM->Db(), "FUNCREQ").size(), 7);
    }

    void failingStepRollsBack() {
        // A table in the way of the index step makes step 4 fail: the file stays at version 3.
        TestEnv env;
        const QString file = env.defaultDataFolder() + "/DB/murelo.db";
        makeVersion1(file, {"UPDATE SETTING SET VERDB = 3 WHERE IDSETTING = 1",
                            "CREATE VIEW CODEFOLDER AS SELECT 1 AS X"});
        // Start-up fails with the preparation message, and nothing of the failed upgrade remains
        // in the file.
        QVERIFY(!env.startDataModule());
        // Messages use CR LF breaks: a heading, the file path, a blank line, then the details.
        QVERIFY(DM->FLastError.startsWith("La base de datos no se ha podido preparar:\r\n" + file + "\r\n\r\n"));
        env.stopDataModule();
        SqlDatabase db;
        db.open(file);
        QCOMPARE(db.scalar("SELECT VERDB FROM SETTING").toInt(), 3);
        QVERIFY(!db.tableExists("CODEFILE"));
    }

    void startupFailures_data() {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("message");
        // Three files start-up cannot read a version from, with no row, a version that is not a
        // number, or no SETTING table; each must fail with the same preparation heading.
        QTest::newRow("no settings row") << QStringList{"CREATE TABLE SETTING (IDSETTING SMALLINT PRIMARY KEY, VERDB SMALLINT)"}
                                         << "La base de datos no se ha podido preparar:";
        QTest::newRow("version not a number")
            << QStringList{"CREATE TABLE SETTING (IDSETTING SMALLINT PRIMARY KEY, VERDB SMALLINT)",
                           "INSERT INTO SETTING VALUES (1, 'x')"}
            << "La base de datos no se ha podido preparar:";
        QTest::newRow("no settings table") << QStringList{"CREATE TABLE OTHER (A INTEGER)"}
                                           << "La base de datos no se ha podido preparar:";
    }
    void startupFailures() {
        QFETCH(QStringList, statements);
        QFETCH(QString, message);
        TestEnv env;
        const QString file = env.defaultDataFolder() + "/DB/murelo.db";
        QDir().mkpath(QFileInfo(file).path());
        {
            SqlDatabase db;
            db.open(file);
            for (const QString& s : statements) db.exec(s);
        }
        QVERIFY(!env.startDataModule());
        QVERIFY2(DM->FLastError.startsWith(message + "\r\n" + file + "\r\n\r\n"), qPrintable(DM->FLastError));
    }

    void emptyFileCountsAsNew() {
        // A first start killed before it wrote anything leaves an empty file.
        TestEnv env;
        const QString file = env.defaultDataFolder() + "/DB/murelo.db";
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // An empty file is treated as new and gets the full schema of 35 tables.
        QVERIFY(env.startDataModule());
        QCOMPARE(DM->Db().tableCount(), 35);
    }

    // Damage in what start-up and the first window read (the settings row,
    // the projects the home page lists) is reported before anything is
    // written to the file. Start-up reads no more than that, so damage
    // elsewhere (an index no window reads at start) lets it go on; the check
    // of the whole file, run later on a read-only connection of its own,
    // reports it in Spanish and changes nothing either.
    void damagedDatabase_data() {
        QTest::addColumn<QString>("object");
        QTest::addColumn<bool>("atStart");
        QTest::newRow("the settings row") << "SETTING" << true;
        QTest::newRow("the projects of the home page") << "PROJECTS" << true;
        QTest::newRow("an index no window reads at start") << "IDX_FILLER" << false;
    }
    void damagedDatabase() {
        QFETCH(QString, object);
        QFETCH(bool, atStart);
        TestEnv env;
        const QString file = env.defaultDataFolder() + "/DB/murelo.db";
        QVERIFY(env.startDataModule());
        // FILLER supplies an index no window reads at start; the 3000 rows in FILLER and in
        // PROJECTS spread both over many pages.
        DM->Db().exec("CREATE TABLE FILLER (ID INTEGER PRIMARY KEY, T TEXT)");
        DM->Db().exec("CREATE INDEX IDX_FILLER ON FILLER (T)");
        {
            // One transaction for all 6000 inserts.
            SqlTransaction tx(DM->Db());
            for (int i = 0; i < 3000; ++i) {
                DM->Db().exec(QString("INSERT INTO FILLER (T) VALUES ('texto de relleno %1')").arg(i));
                DM->Db().exec(QString("INSERT INTO PROJECTS (NAME, DATEMOD) VALUES ('Proyecto %1', %1)").arg(i));
            }
            tx.commit();
        }
        // Root page numbers start at 1, so the page starts at (root - 1) times the page size.
        const qint64 pageSize = DM->Db().scalar("PRAGMA page_size").toLongLong();
        const qint64 root =
            DM->Db().scalar("SELECT rootpage FROM sqlite_master WHERE name = " + sqlQuote(object)).toLongLong();
        QVERIFY(root > 1);
        QCOMPARE(DatabaseCheck::Whole(file), QStringList());
        env.stopDataModule();
        QByteArray bytes;
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Scribble over the cells of the object's root page.
            f.seek((root - 1) * pageSize + 12);
            f.write(QByteArray(pageSize - 12, '\x5a'));
            f.close();
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The damaged bytes are kept to show at the end that neither start-up nor the check
            // wrote to the file.
            bytes = f.readAll();
        }
        const QString damaged = "La base de datos está dañada:\r\n" + file + "\r\n\r\n";
        if (atStart) {
            QVERIFY(!env.startDataModule());
            QVERIFY2(DM->FLastError.startsWith(damaged), qPrintable(DM->FLastError));
            QVERIFY2(DM->FLastError.endsWith("No se ha cambiado nada en el archivo. Recupera una copia de seguridad."),
                     qPrintable(DM->FLastError));
        } else {
            QVERIFY(env.startDataModule());
        }
        env.stopDataModule();
        const QStringList problems = DatabaseCheck::Whole(file);
        QVERIFY(!problems.isEmpty());
        // A few lines at most, however many cells are damaged.
        QVERIFY2(problems.size() <= DatabaseCheck::kMaxProblems, qPrintable(problems.join('\n')));
        for (const QString& line : problems)
            QVERIFY2(!line.contains('\n'), qPrintable(line));
        QVERIFY(DatabaseCheck::DamagedText(file, problems, "Consejo.").startsWith(damaged));
        // Asked to stop, it stops before it finds anything.
        QCOMPARE(DatabaseCheck::Whole(file, [] { return true; }), QStringList());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file still holds exactly the damaged bytes.
        QVERIFY(f.readAll() == bytes);
    }

    // A file that cannot be written is reported before start-up tries to.
    void readOnlyDatabase() {
        TestEnv env;
        const QString file = env.defaultDataFolder() + "/DB/murelo.db";
        QVERIFY(env.startDataModule());
        env.stopDataModule();
        // Permissions do not hold for root: the file is made immutable then.
        const bool root = geteuid() == 0;
        if (root) {
            // Without a working chattr there is no way to make the file read-only here, so the
            // test is skipped.
            if (QProcess::execute("chattr", {"+i", file}) != 0) QSKIP("no way to make a read-only file here");
        } else {
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner));
        }
        const bool started = env.startDataModule();
        // DM is tested before its error is read.
        const QString error = DM ? DM->FLastError : QString();
        env.stopDataModule();
        // The file is made writable again before the checks, since a failing QVERIFY returns at
        // once and would leave it locked for the environment's cleanup.
        if (root) QProcess::execute("chattr", {"-i", file});
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(!started);
        QVERIFY2(error.startsWith("La base de datos es de solo lectura:\r\n" + file + "\r\n\r\n"), qPrintable(error));
    }

    void notADatabase() {
        TestEnv env;
        const QString file = env.defaultDataFolder() + "/DB/murelo.db";
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' lack the SQLite file header, so opening fails with the cannot-open
        // message and the file stays as written.
        f.write(QByteArray(4096, 'x'));
        f.close();
        QVERIFY(!env.startDataModule());
        QVERIFY(DM->FLastError.startsWith("No se ha podido abrir la base de datos:\r\n" + file + "\r\n\r\n"));
        // the file is not touched
        QFile g(file);
        QVERIFY(g.open(QIODevice::ReadOnly));
        QCOMPARE(g.readAll(), QByteArray(4096, 'x'));
    }

    void pathDataFromSettings_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("useDefault");
        // A missing or blank PathData setting falls back to the default folder, while a real path
        // is used as it is.
        QTest::newRow("missing") << QString() << true;
        QTest::newRow("blanks") << QString("   ") << true;
        QTest::newRow("nested folder") << QString("deep/er/datos") << false;
    }
    void pathDataFromSettings() {
        QFETCH(QString, stored);
        QFETCH(bool, useDefault);
        TestEnv env;
        QString expected = env.defaultDataFolder();
        if (!stored.isNull()) {
            // A blank value is stored as given; a real one is made into a nested path under the
            // test root.
            const QString value = useDefault ? stored : env.root() + "/" + stored;
            QVERIFY(Registry::setValue("PathData", value));
            if (!useDefault) expected = value;
        }
        QVERIFY(env.startDataModule());
        // Every path ends with a slash; start-up creates DB/murelo.db and Pro but not Pro/CSV.
        QCOMPARE(Opciones.pathData, expected + "/");
        QCOMPARE(Opciones.pathCSVExport, expected + "/Pro/CSV/");
        QCOMPARE(Opciones.pathDrawSamples, expected + "/Draw/Samples/");
        QVERIFY(QFileInfo(expected + "/DB/murelo.db").isFile());
        QVERIFY(QDir(expected + "/Pro").exists());
        QVERIFY(!QDir(expected + "/Pro/CSV").exists());
        // The folder actually used is written back, so a blank setting ends up holding the default
        // path.
        QCOMPARE(Registry::value("PathData").toString(), expected);
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
