// The check of the whole file that runs while the window is open gives way to
// the window's writes, and ends at once when the program ends. Its reads are
// slowed through a file-system shim, as a large file not yet in the system's
// page cache reads.
#include "foundation/Database.Check.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>
#include <atomic>
#include <sqlite3.h>
#include <thread>

namespace {

// Reads of files opened read-only (the check's connection) take `delayMs`
// each; every other file reads at the disk's pace.
struct SlowReads {
    static inline std::atomic<int> delayMs{2};
    static inline std::atomic<int> slowReads{0};
    static inline sqlite3_vfs* real = nullptr;
    static inline sqlite3_vfs vfs{};
    static inline sqlite3_io_methods methods{};

    struct File {
        sqlite3_file base;
        sqlite3_file* inner;
        bool slow;
    };
    static sqlite3_file* Inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner; }

    static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
        File* file = reinterpret_cast<File*>(f);
        file->inner = reinterpret_cast<sqlite3_file*>(file + 1);
        file->slow = (flags & SQLITE_OPEN_READONLY) && (flags & SQLITE_OPEN_MAIN_DB);
        const int rc = real->xOpen(real, name, file->inner, flags, outFlags);
        file->base.pMethods = file->inner->pMethods ? &methods : nullptr;
        return rc;
    }
    static int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
        if (reinterpret_cast<File*>(f)->slow) {
            ++slowReads;
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
        }
        return Inner(f)->pMethods->xRead(Inner(f), buffer, amount, offset);
    }

    static void Install() {
        real = sqlite3_vfs_find(nullptr);
        vfs = *real;
        vfs.iVersion = 2;
        vfs.szOsFile = int(sizeof(File)) + real->szOsFile;
        vfs.zName = "slowreads";
        vfs.xOpen = Open;
        vfs.xDelete = [](sqlite3_vfs*, const char* n, int s) { return real->xDelete(real, n, s); };
        vfs.xAccess = [](sqlite3_vfs*, const char* n, int fl, int* out) { return real->xAccess(real, n, fl, out); };
        vfs.xFullPathname = [](sqlite3_vfs*, const char* n, int size, char* out) {
            return real->xFullPathname(real, n, size, out);
        };
        vfs.xDlOpen = nullptr;
        vfs.xDlError = nullptr;
        vfs.xDlSym = nullptr;
        vfs.xDlClose = nullptr;
        vfs.xRandomness = [](sqlite3_vfs*, int n, char* out) { return real->xRandomness(real, n, out); };
        vfs.xSleep = [](sqlite3_vfs*, int us) { return real->xSleep(real, us); };
        vfs.xCurrentTime = [](sqlite3_vfs*, double* t) { return real->xCurrentTime(real, t); };
        vfs.xGetLastError = [](sqlite3_vfs*, int n, char* out) { return real->xGetLastError(real, n, out); };
        vfs.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* t) { return real->xCurrentTimeInt64(real, t); };
        // Rollback journal only (no shared memory, no memory map): version 1.
        methods.iVersion = 1;
        methods.xClose = [](sqlite3_file* f) { return Inner(f)->pMethods->xClose(Inner(f)); };
        methods.xRead = Read;
        methods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
            return Inner(f)->pMethods->xWrite(Inner(f), b, n, o);
        };
        methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) { return Inner(f)->pMethods->xTruncate(Inner(f), n); };
        methods.xSync = [](sqlite3_file* f, int fl) { return Inner(f)->pMethods->xSync(Inner(f), fl); };
        methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) {
            return Inner(f)->pMethods->xFileSize(Inner(f), n);
        };
        methods.xLock = [](sqlite3_file* f, int l) { return Inner(f)->pMethods->xLock(Inner(f), l); };
        methods.xUnlock = [](sqlite3_file* f, int l) { return Inner(f)->pMethods->xUnlock(Inner(f), l); };
        methods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            return Inner(f)->pMethods->xCheckReservedLock(Inner(f), out);
        };
        methods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
            return Inner(f)->pMethods->xFileControl(Inner(f), op, arg);
        };
        methods.xSectorSize = [](sqlite3_file* f) { return Inner(f)->pMethods->xSectorSize(Inner(f)); };
        methods.xDeviceCharacteristics = [](sqlite3_file* f) {
            return Inner(f)->pMethods->xDeviceCharacteristics(Inner(f));
        };
        sqlite3_vfs_register(&vfs, 1);
    }
    static void Remove() {
        sqlite3_vfs_unregister(&vfs);
        sqlite3_vfs_register(real, 1);
    }
};

// A table of `rows` rows of some 2 KB and an index on it: the check reads it
// for about rows / 2 pages times the delay.
void AddFiller(SqlDatabase& db, int rows) {
    db.exec("CREATE TABLE FILLER (ID INTEGER PRIMARY KEY, T TEXT)");
    db.exec("CREATE INDEX IDX_FILLER ON FILLER (T)");
    SqlTransaction tx(db);
    SqlStatement st = db.prepare("INSERT INTO FILLER (T) VALUES (?)");
    for (int i = 0; i < rows; ++i) {
        st.reset();
        st.bind(1, QString("texto de relleno %1 ").arg(i) + QString(2000, 'x'));
        st.run();
    }
    tx.commit();
}

// Scribbles over the cells of an object's root page, leaving the rest sound.
void Damage(const QString& file, SqlDatabase& db, const QString& object) {
    const qint64 pageSize = db.scalar("PRAGMA page_size").toLongLong();
    const qint64 root = db.scalar("SELECT rootpage FROM sqlite_master WHERE name = " + sqlQuote(object)).toLongLong();
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    f.seek((root - 1) * pageSize + 12);
    f.write(QByteArray(pageSize - 12, '\x5a'));
}

// One write of the window's connection, as a save is: the settings row and a
// to-do task, in one transaction.
void WindowWrite(int n) {
    SqlTransaction tx(DM->Db());
    DM->SaveSettings(paAll);
    DM->Db().exec(QString("INSERT INTO DOTASK (TITLE, HASDO) VALUES ('Tarea %1', 0)").arg(n));
    tx.commit();
}

bool WaitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QTest::qWait(10);
    return done();
}

} // namespace

class TestBackgroundCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SlowReads::Install(); }
    void cleanupTestCase() { SlowReads::Remove(); }

    // While the check reads a large table, each write of the window gets the
    // file at once; the check still reads every table to its end afterwards,
    // finding the damage there is and no other.
    void writesDuringTheCheck_data() {
        QTest::addColumn<QString>("damaged");
        QTest::newRow("sound file") << QString();
        QTest::newRow("damaged index") << "IDX_FILLER";
    }
    void writesDuringTheCheck() {
        QFETCH(QString, damaged);
        TestEnv env;
        const QString file = env.defaultDataFolder() + "/DB/murelo.db";
        QVERIFY(env.startDataModule());
        AddFiller(DM->Db(), 1500);
        if (!damaged.isEmpty()) {
            Damage(file, DM->Db(), damaged);
            if (QTest::currentTestFailed()) return;
            env.stopDataModule();
            QVERIFY(env.startDataModule());
        }
        SlowReads::slowReads = 0;
        QObject context;
        bool done = false;
        QStringList problems;
        DatabaseCheck::WholeInBackground check;
        check.Start(&context, file, [&](const QStringList& found) {
            done = true;
            problems = found;
        });
        // Well inside the table and its index, some 1,500 pages.
        QVERIFY(WaitUntil([] { return SlowReads::slowReads.load() > 200; }, 20000));
        QVERIFY(!done);
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            try {
                WindowWrite(i);
            } catch (const SqlError& e) {
                QFAIL(qPrintable("write " + QString::number(i) + " failed: " + e.message()));
            }
            // A save waits a few milliseconds at most (the margin is for a busy machine).
            QVERIFY2(t.elapsed() < 300, qPrintable(QString("write %1 waited %2 ms").arg(i).arg(t.elapsed())));
            QTest::qWait(100);
        }
        QCOMPARE(DM->Db().scalar("SELECT COUNT(*) FROM DOTASK WHERE TITLE LIKE 'Tarea %'").toInt(), 5);
        QVERIFY2(WaitUntil([&] { return done; }, 60000), "the check did not end after the writes");
        if (damaged.isEmpty()) {
            QCOMPARE(problems, QStringList());
        } else {
            QVERIFY(!problems.isEmpty());
            QVERIFY2(problems.size() <= DatabaseCheck::kMaxProblems, qPrintable(problems.join('\n')));
        }
    }

    // The program ends in the middle of the check: the check's thread is free
    // at once, not after the table it was reading.
    void stopsAtOnce() {
        TestEnv env;
        const QString file = env.defaultDataFolder() + "/DB/murelo.db";
        QVERIFY(env.startDataModule());
        AddFiller(DM->Db(), 1500);
        SlowReads::slowReads = 0;
        QObject context;
        bool done = false;
        DatabaseCheck::WholeInBackground check;
        check.Start(&context, file, [&](const QStringList&) { done = true; });
        QVERIFY(WaitUntil([] { return SlowReads::slowReads.load() > 200; }, 20000));
        QElapsedTimer t;
        t.start();
        check.Stop();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
        QVERIFY2(t.elapsed() < 300, qPrintable(QString("the check took %1 ms to end").arg(t.elapsed())));
        // Stopped, it says nothing about the file.
        QTest::qWait(50);
        QVERIFY(!done);
    }
};

QTEST_GUILESS_MAIN(TestBackgroundCheck)
#include "tst_background_check.moc"
