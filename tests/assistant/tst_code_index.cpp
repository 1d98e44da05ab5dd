// The code index: registering folders, walking them and storing files and
// declarations, reading again, failures and links.
#include "assistant/Code.Index.h"
#include "assistant/Code.Sources.h"
#include "foundation/Schema.h"
#include "main/data/Projects.Core.h"
#include "platform/Formats.h"
#include "platform/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates the parent folders first, so the deep paths used by buildTree and the many-file trees
// can be written. A failed open reports the path and returns only from this helper.
void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(data);
}

// Thirteen lines, each ending in a newline, so the index counts 14 lines (the empty text after the
// last newline is a line too). The unit yields four declarations: the unit, the used unit Classes,
// the class TMain and its method Run. The body of TMain.Run in the implementation adds no row.
const QByteArray kMain = "unit Main;\n"
                         "interface\n"
                         "uses Classes;\n"
                         "type\n"
                         "  TMain = class(TObject)\n"
                         "  public\n"
                         "    procedure Run;\n"
                         "  end;\n"
                         "implementation\n"
                         "procedure TMain.Run;\n"
                         "begin\n"
                         "end;\n"
                         "end.\n";

// Rows of a project as comparable text, without ids (parents by full name).
QStringList fileRows(SqlDatabase& db, int project) {
    // One "path language lines bytes" line per file, ordered by relative path, so two databases
    // (or two readings) can be compared without their ids.
    QStringList out;
    SqlStatement q =
        db.prepare("SELECT RELPATH, LANG, LINES, SIZEB FROM CODEFILE WHERE IDPROJECT = ? ORDER BY RELPATH");
    q.bind(1, project);
    while (q.next())
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(q.text(0))
                   .arg(q.integer(1))
                   .arg(q.integer(2))
                   .arg(q.integer(3));
    return out;
}

// The parent is given by its full name, or "-" when there is none, so rows compare across
// databases whose ids differ. Ordering by path, line and then name gives a fixed order even when
// two declarations share a line.
QStringList symbolRows(SqlDatabase& db, int project) {
    QStringList out;
    SqlStatement q = db.prepare(
        "SELECT f.RELPATH, s.KIND, s.VISIB, s.PUBLICSEC, s.NAME, s.FULLNAME, s.SIGNATURE, s.ANCESTOR, "
        "s.LINENUM, "
        "COALESCE(p.FULLNAME, '-') FROM CODESYMBOL s JOIN CODEFILE f ON f.IDCODEFILE = s.IDCODEFILE "
        "LEFT JOIN CODESYMBOL p ON p.IDCODESYMBOL = s.IDPARENT WHERE s.IDPROJECT = ? "
        "ORDER BY f.RELPATH, s.LINENUM, s.NAME");
    q.bind(1, project);
    while (q.next()) {
        QStringList cols;
        // The ten columns of the SELECT, read as text and joined by '|'.
        for (int i = 0; i < 10; ++i)
            cols << q.text(i);
        out << cols.join('|');
    }
    return out;
}

} // namespace

// init gives each slot a new database file and a fixed clock, so indexes never carry over between
// slots and scan dates are known in advance.
class TestCodeIndex : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_tmp;
    SqlDatabase m_db;
    // Numbers every database file opened, including the comparison databases of
    // incrementalEqualsFull, so no two share a name within one run.
    int m_dbCount = 0;

    QString root() const { return m_tmp.path() + "/tree"; }
    QString outside() const { return m_tmp.path() + "/outside"; }

    // Both trees are removed first, because the links and the named pipe below cannot be created
    // over entries left by a previous slot: link creation and mkfifo then fail and the checks on
    // them stop the test.
    void buildTree() {
        QDir(root()).removeRecursively();
        QDir(outside()).removeRecursively();
        writeFile(root() + "/Main.pas", kMain);
        // A file named bin.pas is indexed even though the folder Bin below is not walked. Bin,
        // __HISTORY and node_modules have no row in expectedFiles.
        writeFile(root() + "/bin.pas", "unit Bin;\ninterface\nprocedure Go;\nimplementation\nend.\n");
        // The upper-case extension is still taken as Pascal; notes.txt and Makefile below are not
        // source and get no rows.
        writeFile(root() + "/Upper.PAS", "unit Upper;\n");
        writeFile(root() + "/notes.txt", "unit NotCode;\n");
        writeFile(root() + "/Makefile", "all:\n");
        writeFile(root() + "/script.py", "a = 1\nb = 2\n");
        // A zero-byte file is still stored, with one line and no declarations.
        writeFile(root() + "/empty.sql", "");
        writeFile(root() + "/Bin/Skip.pas", "unit Skip;\n");
        writeFile(root() + "/src/__HISTORY/Old.pas", "unit Old;\n");
        writeFile(root() + "/src/node_modules/x.js", "var x;\n");
        writeFile(root() + "/src/App.dpr", "program App;\nuses Main;\nbegin\nend.\n");
        writeFile(root() + "/src/Empty.pas", "// nothing declared here\n");
        // One byte over kMaxTamanoCodigo is skipped with a warning, while Exact.inc is exactly at
        // the limit ("unit Exact;" is 11 bytes) and is indexed.
        writeFile(root() + "/src/Big.pas", QByteArray(kMaxTamanoCodigo + 1, ' '));
        writeFile(root() + "/src/Exact.inc", "unit Exact;" + QByteArray(kMaxTamanoCodigo - 11, ' '));
        // UTF-16 with its byte-order mark, and Latin-1 without one.
        QByteArray utf16("\xFF\xFE", 2);
        // 51 characters stored as two bytes each, plus the 2-byte mark, give the 104 bytes
        // expected; the unit still yields its unit and routine rows.
        const QString wide = QStringLiteral("unit Wide;\ninterface\nconst S = 'año';\nprocedure W;\n");
        utf16.append(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2);
        writeFile(root() + "/src/Wide.pas", utf16);
        // Latin-1 with no mark: 12 + 10 + 38 bytes give the 60 expected. The stored signature
        // keeps the literal's quotes but not its content.
        writeFile(root() + "/src/Latin.pas",
                  "unit Latin;\ninterface\nprocedure A(const S: string = 'a\xf1o');\n");
        // Links: one back to the folder, one out of it, one to a folder inside
        // it, and one to nowhere.
        writeFile(outside() + "/Out.pas", "unit Out;\n");
        // None of these four links gives a row: there is nothing under loop, away or alias, and no
        // OutLink.pas. Only the broken link counts among the skipped files reported by Reindexa.
        QVERIFY(QFile::link(root(), root() + "/loop"));
        QVERIFY(QFile::link(outside(), root() + "/away"));
        QVERIFY(QFile::link(outside() + "/Out.pas", root() + "/OutLink.pas"));
        QVERIFY(QFile::link(root() + "/src", root() + "/alias"));
        QVERIFY(QFile::link(root() + "/missing.pas", root() + "/broken.pas"));
        // A named pipe with a source extension: skipped, never opened (it would block).
        QCOMPARE(mkfifo(QFile::encodeName(root() + "/pipe.pas").constData(), 0600), 0);
    }

    // Every row the full reading of buildTree must store, as fileRows prints them; anything under
    // Bin, __HISTORY, node_modules or a link is absent.
    const QStringList expectedFiles = {
        "Main.pas 1 14 " + QByteArray::number(kMain.size()),
        "Upper.PAS 1 2 12",
        "bin.pas 1 6 54",
        "empty.sql 2 1 0",
        "script.py 9 3 12",
        "src/App.dpr 1 5 35",
        "src/Empty.pas 1 2 25",
        "src/Exact.inc 1 1 " + QByteArray::number(kMaxTamanoCodigo),
        "src/Latin.pas 1 4 60",
        "src/Wide.pas 1 5 104",
    };

private slots:
    // Each slot gets index1.db, index2.db and so on. The fixed clock makes the folder's scan date
    // a known value.
    void init() {
        QVERIFY(m_tmp.isValid());
        m_db.open(m_tmp.path() + QStringLiteral("/index%1.db").arg(++m_dbCount));
        Clock::setFixed(QDateTime(QDate(2026, 3, 4), QTime(10, 30)));
    }
    // Closing first lets the next init open a new file; the clock is released so nothing later
    // runs against the fixed time.
    void cleanup() {
        m_db.close();
        Clock::setFixed(std::nullopt);
    }

    // Indexes the full tree built by buildTree, checks every file, declaration and folder row,
    // then reads it again unchanged and checks that no row was rewritten.
    void readsTree() {
        buildTree();
        QStringList warnings;
        const int id = TIndiceCodigo::AnadeCarpeta(m_db, 7, root(), &warnings);
        QVERIFY(id > 0);
        // Only the oversized file is reported; the broken link and the pipe are skipped without a
        // warning.
        QCOMPARE(warnings, QStringList{"Se omite por tamaño: src/Big.pas"});
        QCOMPARE(fileRows(m_db, 7), expectedFiles);

        const QStringList symbols = symbolRows(m_db, 7);
        // Columns are path, kind, visibility, public section, name, full name, signature,
        // ancestor, line and parent. Run is "TMain.Run" under parent TMain. The used unit Main in
        // App.dpr has 0 in the public-section column, while Classes in Main.pas's interface has 1.
        const QStringList expectedSymbols = {
            "Main.pas|0|0|0|Main|Main|||1|-",
            "Main.pas|1|0|1|Classes|Classes|||3|-",
            "Main.pas|2|0|1|TMain|TMain||TObject|5|-",
            "Main.pas|5|3|1|Run|TMain.Run|procedure Run;||7|TMain",
            "Upper.PAS|0|0|0|Upper|Upper|||1|-",
            "bin.pas|0|0|0|Bin|Bin|||1|-",
            "bin.pas|8|0|1|Go|Go|procedure Go;||3|-",
            "src/App.dpr|0|0|0|App|App|||1|-",
            "src/App.dpr|1|0|0|Main|Main|||2|-",
            "src/Exact.inc|0|0|0|Exact|Exact|||1|-",
            QStringLiteral("src/Latin.pas|0|0|0|Latin|Latin|||1|-"),
            QStringLiteral("src/Latin.pas|8|0|1|A|A|procedure A(const S: string = '');||3|-"),
            "src/Wide.pas|0|0|0|Wide|Wide|||1|-",
            "src/Wide.pas|8|0|1|W|W|procedure W;||4|-",
        };
        QCOMPARE(symbols, expectedSymbols);

        SqlStatement f =
            m_db.prepare("SELECT PATH, DATESCAN, NUMFILES, NUMSYMBOLS, IDPROJECT FROM CODEFOLDER");
        QVERIFY(f.next());
        QCOMPARE(f.text(0), root());
        // The scan date is the fixed clock as a day count.
        QCOMPARE(f.real(1), DateTimeToDays(QDate(2026, 3, 4), QTime(10, 30)));
        QCOMPARE(f.integer(2), qint64(expectedFiles.size()));
        QCOMPARE(f.integer(3), qint64(expectedSymbols.size()));
        QCOMPARE(f.integer(4), qint64(7));
        QVERIFY(!f.next());

        // The file date is the file's last-write time as a day count.
        const double dateMod =
            m_db.scalar("SELECT DATEMOD FROM CODEFILE WHERE RELPATH = 'Main.pas'").toDouble();
        QCOMPARE(dateMod, DateTimeToDays(QFileInfo(root() + "/Main.pas").lastModified()));

        // Reading again an unchanged tree: the same rows, under the same ids
        // (nothing is read again), and a summary of the whole folder.
        const qint64 maxFile = m_db.scalar("SELECT MAX(IDCODEFILE) FROM CODEFILE").toLongLong();
        const qint64 maxSym = m_db.scalar("SELECT MAX(IDCODESYMBOL) FROM CODESYMBOL").toLongLong();
        warnings.clear();
        const TResumenIndice r = TIndiceCodigo::Reindexa(m_db, id, &warnings);
        QCOMPARE(r.Archivos, expectedFiles.size());
        QCOMPARE(r.Simbolos, expectedSymbols.size());
        // Reindexa reports what was skipped, but only the size case produces a warning.
        QCOMPARE(r.Omitidos, 3); // the oversized file, the broken link and the pipe
        QVERIFY(r.Segundos >= 0);
        QCOMPARE(warnings, QStringList{"Se omite por tamaño: src/Big.pas"});
        QCOMPARE(fileRows(m_db, 7), expectedFiles);
        QCOMPARE(symbolRows(m_db, 7), expectedSymbols);
        QCOMPARE(m_db.scalar("SELECT MAX(IDCODEFILE) FROM CODEFILE").toLongLong(), maxFile);
        QCOMPARE(m_db.scalar("SELECT MAX(IDCODESYMBOL) FROM CODESYMBOL").toLongLong(), maxSym);
    }

    // A file listed but not readable when its turn comes is said and left out;
    // the others are read. Permissions do not stop the superuser (as CI runs),
    // a folder put in the file's place stops everyone.
    void unreadableFile_data() {
        QTest::addColumn<bool>("byPermissions");
        QTest::newRow("a folder in its place") << false;
        QTest::newRow("no permission to read") << true;
    }
    void unreadableFile() {
        QFETCH(bool, byPermissions);
        // A process with an effective user id of 0 can read the file despite its permissions, so
        // the check would not hold.
        if (byPermissions && geteuid() == 0) QSKIP("file permissions do not stop the superuser");
        QDir(root()).removeRecursively();
        writeFile(root() + "/Ok.pas", "unit Ok;\n");
        writeFile(root() + "/Locked.pas", "unit Locked;\n");
        const QString locked = QFileInfo(root() + "/Locked.pas").absoluteFilePath();
        // Clearing every permission makes opening fail for an ordinary user, while the file is
        // still listed.
        if (byPermissions)
            QFile::setPermissions(locked, QFileDevice::Permissions());
        else
            TIndiceCodigo::SetBeforeReadForTests([locked](const QString& path) {
                if (QFileInfo(path).absoluteFilePath() != locked) return;
                QFile::remove(path);
                QDir().mkpath(path);
            });
        QStringList warnings;
        const int id = TIndiceCodigo::AnadeCarpeta(m_db, 1, root(), &warnings);
        // The hook and the permissions are reset before any check, so a failing check cannot leave
        // them in place for later slots.
        TIndiceCodigo::SetBeforeReadForTests({});
        if (byPermissions) QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(id > 0);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].startsWith("No se ha podido leer Locked.pas: "), qPrintable(warnings[0]));
        // Ok.pas ("unit Ok;\n") is 9 bytes in 2 lines and is stored even though its neighbour
        // failed.
        QCOMPARE(fileRows(m_db, 1), QStringList{"Ok.pas 1 2 9"});
    }

    // The path is trimmed and a trailing slash or backslash is dropped; the stored path is r in
    // every accepted row. The warning for a blank path repeats the text as given, blanks included.
    // Project 0 is refused with no warning.
    void addFolderArguments_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("project");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QStringList>("warnings");
        const QString r = m_tmp.path() + "/small";
        QTest::newRow("plain") << r << 1 << true << QStringList();
        QTest::newRow("slash and blanks") << "  " + r + "/  " << 1 << true << QStringList();
        QTest::newRow("backslash and blanks") << r + "\\ " << 1 << true << QStringList();
        QTest::newRow("missing folder")
            << r + "/nothere" << 1 << false << QStringList{"No existe la carpeta: " + r + "/nothere"};
        QTest::newRow("a file, not a folder")
            << r + "/A.pas" << 1 << false << QStringList{"No existe la carpeta: " + r + "/A.pas"};
        QTest::newRow("blank path") << "   " << 1 << false << QStringList{"No existe la carpeta:    "};
        QTest::newRow("no project") << r << 0 << false << QStringList();
    }
    void addFolderArguments() {
        QFETCH(QString, path);
        QFETCH(int, project);
        QFETCH(bool, added);
        QFETCH(QStringList, warnings);
        const QString r = m_tmp.path() + "/small";
        writeFile(r + "/A.pas", "unit A;\n");
        QStringList got;
        const int id = TIndiceCodigo::AnadeCarpeta(m_db, project, path, &got);
        QCOMPARE(got, warnings);
        QCOMPARE(id > 0, added);
        if (added) {
            QCOMPARE(m_db.scalar("SELECT PATH FROM CODEFOLDER WHERE IDCODEFOLDER = " + QString::number(id))
                         .toString(),
                     r);
            QCOMPARE(fileRows(m_db, project), QStringList{"A.pas 1 2 8"});
            // Adding it again reuses the row and reads it again.
            QCOMPARE(TIndiceCodigo::AnadeCarpeta(m_db, project, r, nullptr), id);
            QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM CODEFOLDER").toInt(), 1);
            QCOMPARE(fileRows(m_db, project), QStringList{"A.pas 1 2 8"});
        } else if (m_db.tableExists("CODEFOLDER")) {
            QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM CODEFOLDER").toInt(), 0);
        }
    }

    // A connection that was never opened gives id 0 and an all-zero summary, and adds no warning.
    void closedConnection() {
        SqlDatabase closed;
        QStringList warnings;
        QCOMPARE(TIndiceCodigo::AnadeCarpeta(closed, 1, m_tmp.path(), &warnings), 0);
        const TResumenIndice r = TIndiceCodigo::Reindexa(closed, 1, &warnings);
        QCOMPARE(r.Archivos + r.Simbolos + r.Omitidos, 0);
        QVERIFY(warnings.isEmpty());
    }

    // A database failure in the middle of a reading leaves the previous
    // index of the folder exactly as it was.
    void failureKeepsPreviousIndex() {
        const QString r = m_tmp.path() + "/fail";
        QDir(r).removeRecursively();
        writeFile(r + "/A.pas", kMain);
        const int id = TIndiceCodigo::AnadeCarpeta(m_db, 3, r, nullptr);
        QVERIFY(id > 0);
        const QStringList files = fileRows(m_db, 3);
        const QStringList symbols = symbolRows(m_db, 3);
        const QVariant scanned = m_db.scalar("SELECT NUMSYMBOLS FROM CODEFOLDER");
        // The four declarations of kMain, as in readsTree.
        QCOMPARE(symbols.size(), 4);

        // The trigger aborts the insert of the declaration named Boom, which comes from B.pas
        // written next, so the reading fails after it has started writing.
        m_db.exec("CREATE TRIGGER boom BEFORE INSERT ON CODESYMBOL WHEN NEW.NAME = 'Boom' "
                  "BEGIN SELECT RAISE(ABORT, 'boom'); END");
        writeFile(r + "/B.pas", "unit Boom;\n");
        // The SQLite error reaches the caller as an SqlError, and the connection is left outside
        // any transaction.
        QVERIFY_THROWS_EXCEPTION(SqlError, TIndiceCodigo::Reindexa(m_db, id, nullptr));
        QVERIFY(!m_db.inTransaction());
        QCOMPARE(fileRows(m_db, 3), files);
        QCOMPARE(symbolRows(m_db, 3), symbols);
        QCOMPARE(m_db.scalar("SELECT NUMSYMBOLS FROM CODEFOLDER"), scanned);
    }

    // Many files: rows keep the walk order (names sorted within a folder, ids
    // rising), warnings come in the same order, and a database failure early
    // in a large tree stops the reading without waiting for the rest.
    void manyFilesInOrder() {
        const QString r = m_tmp.path() + "/many";
        QDir(r).removeRecursively();
        QStringList expectedWarnings;
        for (int i = 0; i < 120; ++i) {
            // Zero-padding to three digits makes the name order match the number order.
            const QString name = QStringLiteral("F%1.pas").arg(i, 3, 10, QLatin1Char('0'));
            // i % 40 == 7 picks F007, F047 and F087: three oversized files and three warnings,
            // leaving 117 files with one declaration each.
            if (i % 40 == 7) {
                writeFile(r + "/" + name, QByteArray(kMaxTamanoCodigo + 1, ' '));
                expectedWarnings << QStringLiteral("Se omite por tamaño: ") + name;
            } else {
                writeFile(r + "/" + name, "unit U" + QByteArray::number(i) + ";\n");
            }
        }
        QStringList warnings;
        const int id = TIndiceCodigo::AnadeCarpeta(m_db, 8, r, &warnings);
        QVERIFY(id > 0);
        QCOMPARE(warnings, expectedWarnings);
        QStringList byId, byName;
        SqlStatement q =
            m_db.prepare("SELECT f.RELPATH, s.NAME FROM CODEFILE f JOIN CODESYMBOL s ON "
                         "s.IDCODEFILE = f.IDCODEFILE WHERE f.IDPROJECT = 8 ORDER BY s.IDCODESYMBOL");
        while (q.next())
            byId << q.text(0) + " " + q.text(1);
        byName = byId;
        byName.sort();
        QCOMPARE(byId.size(), 117);
        // Declarations were inserted in the order of their file names, so sorting by name must not
        // change the list sorted by id.
        QCOMPARE(byId, byName);

        const QStringList symbols = symbolRows(m_db, 8);
        // Every file changed (its last-write time): all are read again.
        for (const QFileInfo& f : QDir(r).entryInfoList(QDir::Files)) {
            QFile file(f.filePath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(f.lastModified().addSecs(5), QFileDevice::FileModificationTime));
        }
        // U1 comes from F001.pas, the second file of the walk, so the error is raised early in the
        // reading.
        m_db.exec("CREATE TRIGGER boom BEFORE INSERT ON CODESYMBOL WHEN NEW.NAME = 'U1' "
                  "BEGIN SELECT RAISE(ABORT, 'boom'); END");
        QVERIFY_THROWS_EXCEPTION(SqlError, TIndiceCodigo::Reindexa(m_db, id, nullptr));
        QVERIFY(!m_db.inTransaction());
        QCOMPARE(symbolRows(m_db, 8), symbols);
    }

    // Deletes the folder after indexing it; reading again warns and leaves the old rows as they
    // were.
    void missingFolderOnReread() {
        const QString r = m_tmp.path() + "/gone";
        writeFile(r + "/A.pas", "unit A;\n");
        const int id = TIndiceCodigo::AnadeCarpeta(m_db, 2, r, nullptr);
        QVERIFY(id > 0);
        QVERIFY(QDir(r).removeRecursively());
        QStringList warnings;
        const TResumenIndice s = TIndiceCodigo::Reindexa(m_db, id, &warnings);
        QCOMPARE(s.Archivos + s.Simbolos + s.Omitidos, 0);
        QCOMPARE(warnings, QStringList{"No existe la carpeta: " + r});
        QCOMPARE(fileRows(m_db, 2), QStringList{"A.pas 1 2 8"});
    }

    // Deletes one folder's index and checks that the other folder's rows and both folder rows
    // remain.
    void deleteFolderRows() {
        const QString a = m_tmp.path() + "/da", b = m_tmp.path() + "/db";
        writeFile(a + "/A.pas", kMain);
        writeFile(b + "/B.pas", kMain);
        const int ida = TIndiceCodigo::AnadeCarpeta(m_db, 5, a, nullptr);
        const int idb = TIndiceCodigo::AnadeCarpeta(m_db, 5, b, nullptr);
        QVERIFY(ida > 0 && idb > 0 && ida != idb);
        // Folder id 0 matches nothing: all 8 declarations (4 per folder) remain.
        TIndiceCodigo::BorraCarpeta(m_db, 0);
        QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM CODESYMBOL").toInt(), 8);
        TIndiceCodigo::BorraCarpeta(m_db, ida);
        QCOMPARE(fileRows(m_db, 5), QStringList{"B.pas 1 14 " + QString::number(kMain.size())});
        QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM CODESYMBOL").toInt(), 4);
        // Both folder rows remain; only the deleted folder's files and declarations went.
        QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM CODEFOLDER").toInt(), 2);
    }

    // Deleting a project takes its source folders and their index with it, in
    // the same transaction; the other projects keep theirs, row for row and
    // under the same ids, whether the deleted index is most of the table or
    // not, with every index of the table whole. When the others are half as
    // many as the deleted rows or more, none of them is written again (the
    // delete costs what it deletes, not what it keeps).
    void deleteProjectDeletesItsIndex_data() {
        // gone is the project deleted and kept the one that stays, each with its number of
        // folders. The check that no kept row is written again applies only when 2 * keptFolders
        // >= goneFolders. For example, with 1 kept and 4 gone, 2 < 4 and the check is not made.
        QTest::addColumn<int>("gone");
        QTest::addColumn<int>("kept");
        QTest::addColumn<int>("foldersOf5");
        QTest::addColumn<int>("foldersOf6");
        QTest::newRow("most of the index") << 5 << 6 << 2 << 1;
        QTest::newRow("the smaller part") << 6 << 5 << 2 << 1;
        QTest::newRow("nearly all the index") << 5 << 6 << 4 << 1;
        QTest::newRow("as much as the rest") << 5 << 6 << 2 << 2;
        QTest::newRow("a small part") << 6 << 5 << 4 << 1;
    }
    void deleteProjectDeletesItsIndex() {
        QFETCH(int, gone);
        QFETCH(int, kept);
        QFETCH(int, foldersOf5);
        QFETCH(int, foldersOf6);
        // The full schema supplies the PROJECTS table that ProjectsCore::Delete works on;
        // AseguraEsquema then adds the index tables.
        for (const QString& sql : Schema::CreationScript())
            m_db.exec(sql);
        TIndiceCodigo::AseguraEsquema(m_db);
        m_db.exec("INSERT INTO PROJECTS (IDPROJECT, NAME) VALUES (5, 'Uno'), (6, 'Dos')");
        for (const auto& [project, folders] : {std::pair{5, foldersOf5}, std::pair{6, foldersOf6}})
            for (int i = 0; i < folders; ++i) {
                const QString folder = m_tmp.path() + QString("/p%1_%2").arg(project).arg(i);
                writeFile(folder + QString("/U%1.pas").arg(i), kMain);
                QVERIFY(TIndiceCodigo::AnadeCarpeta(m_db, project, folder, nullptr) > 0);
            }
        // The schema text of CODESYMBOL and its indexes, ordered by name, is kept so that it can
        // be compared after the delete; it must come out identical.
        const QString indexes = m_db.scalar("SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_schema "
                                            "WHERE tbl_name = 'CODESYMBOL' ORDER BY name)")
                                    .toString();
        // A declaration of the deleted project's file that carries no project number goes too.
        m_db.exec(QString("UPDATE CODESYMBOL SET IDPROJECT = NULL WHERE IDCODESYMBOL = (SELECT MIN(IDCODESYMBOL) "
                          "FROM CODESYMBOL WHERE IDPROJECT = %1)")
                      .arg(gone));
        auto keptRows = [&] {
            QStringList out;
            SqlStatement q = m_db.prepare("SELECT IDCODESYMBOL, IDCODEFILE, IDPARENT, NAME, FULLNAME, LINENUM FROM "
                                          "CODESYMBOL WHERE IDPROJECT = ? ORDER BY IDCODESYMBOL");
            q.bind(1, kept);
            while (q.next())
                out << QStringList{q.text(0), q.text(1), q.text(2), q.text(3), q.text(4), q.text(5)}.join('|');
            return out;
        };
        const QStringList before = keptRows();
        const QStringList symbolsBefore = symbolRows(m_db, kept);
        const qint64 maxId = m_db.scalar("SELECT MAX(IDCODESYMBOL) FROM CODESYMBOL").toLongLong();
        QVERIFY(!before.isEmpty());
        // The temporary trigger records every declaration inserted during the delete; any such row
        // means a kept declaration was written again.
        m_db.exec("CREATE TEMP TABLE REWRITTEN (ID INTEGER)");
        m_db.exec("CREATE TEMP TRIGGER COUNT_REWRITTEN AFTER INSERT ON main.CODESYMBOL BEGIN "
                  "INSERT INTO REWRITTEN VALUES (NEW.IDCODESYMBOL); END");
        ProjectsCore::Delete(m_db, gone);
        m_db.exec("DROP TRIGGER temp.COUNT_REWRITTEN");
        const int keptFolders = kept == 5 ? foldersOf5 : foldersOf6, goneFolders = gone == 5 ? foldersOf5 : foldersOf6;
        // The rule from the data rows: when the kept folders are at least half as many as the
        // deleted ones, no row may have been inserted.
        if (2 * keptFolders >= goneFolders) QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM REWRITTEN").toInt(), 0);
        m_db.exec("DROP TABLE temp.REWRITTEN");
        QCOMPARE(m_db.scalar("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
        QCOMPARE(m_db.scalar("SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_schema WHERE tbl_name = "
                             "'CODESYMBOL' ORDER BY name)")
                     .toString(),
                 indexes);
        for (const char* table : {"CODEFOLDER", "CODEFILE", "CODESYMBOL"}) {
            QCOMPARE(m_db.scalar(QString("SELECT COUNT(*) FROM %1 WHERE IDPROJECT = %2").arg(table).arg(gone)).toInt(),
                     0);
            QVERIFY(m_db.scalar(QString("SELECT COUNT(*) FROM %1 WHERE IDPROJECT = %2").arg(table).arg(kept)).toInt() >
                    0);
        }
        // The row left with no project number went along with its file.
        QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM CODESYMBOL WHERE IDPROJECT IS NULL").toInt(), 0);
        QCOMPARE(keptRows(), before);
        QCOMPARE(symbolRows(m_db, kept), symbolsBefore);
        QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM PROJECTS").toInt(), 1);
        // New declarations never take the ids of deleted ones.
        m_db.exec(QString("INSERT INTO CODESYMBOL (IDPROJECT, NAME) VALUES (%1, 'Nuevo')").arg(kept));
        QVERIFY(m_db.scalar("SELECT MAX(IDCODESYMBOL) FROM CODESYMBOL").toLongLong() > maxId);
        m_db.exec("DELETE FROM CODESYMBOL WHERE NAME = 'Nuevo'");
        // Removing a source folder leaves no file or declaration rows of it.
        const QList<int> folders = [&] {
            QList<int> l;
            SqlStatement q = m_db.prepare("SELECT IDCODEFOLDER FROM CODEFOLDER");
            while (q.next()) l << int(q.integer(0));
            return l;
        }();
        // Removing each remaining folder must leave no file or declaration rows at all.
        for (int folder : folders) CodeSources::QuitaCarpeta(m_db, folder);
        QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM CODEFILE").toInt(), 0);
        QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM CODESYMBOL").toInt(), 0);
        QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM CODEFOLDER").toInt(), 0);
    }

    // A 130-character name and a 600-character parameter list check how long texts are stored.
    void longTextsAreCut() {
        const QString r = m_tmp.path() + "/long";
        const QByteArray name(130, 'N');
        const QByteArray params(600, 'p');
        writeFile(r + "/L.pas", "type " + name + " = class(" + name + ") procedure P(" + params + "); end;");
        QVERIFY(TIndiceCodigo::AnadeCarpeta(m_db, 4, r, nullptr) > 0);
        SqlStatement q = m_db.prepare(
            "SELECT length(NAME), length(FULLNAME), length(SIGNATURE), length(ANCESTOR) FROM CODESYMBOL "
            "WHERE IDPROJECT = 4 ORDER BY LINENUM, KIND");
        QVERIFY(q.next());
        // NAME and ANCESTOR are cut to 120 characters, while the type's FULLNAME keeps all 130.
        QCOMPARE(q.integer(0), 120);
        QCOMPARE(q.integer(1), 130);
        QCOMPARE(q.integer(3), 120);
        QVERIFY(q.next());
        // The method's full name is the 130-character type name, a dot and P, which is 132. The
        // signature is cut to 500.
        QCOMPARE(q.integer(1), 132);
        QCOMPARE(q.integer(2), 500);
    }

    // Texts outside ASCII are stored whole, and cut by characters, not bytes;
    // the connection's page cache is what it was before the reading.
    void nonAsciiTextsAndCache() {
        const QString r = m_tmp.path() + QStringLiteral("/añejo");
        QString params;
        for (int i = 0; i < 300; ++i)
            params += QStringLiteral("ñ");
        const QString unit = QStringLiteral("unit Ü;\ninterface\nprocedure P(año: Integer);\nprocedure Q(") +
                             params + QStringLiteral(");\n");
        writeFile(r + QStringLiteral("/sub/Señal.pas"), unit.toUtf8());
        // A cache size the indexer is not expected to keep; reading it afterwards shows whether
        // the indexer put it back.
        m_db.exec("PRAGMA cache_size = -3000");
        QVERIFY(TIndiceCodigo::AnadeCarpeta(m_db, 6, r, nullptr) > 0);
        QCOMPARE(m_db.scalar("PRAGMA cache_size").toInt(), -3000);
        QCOMPARE(m_db.scalar("SELECT RELPATH FROM CODEFILE WHERE IDPROJECT = 6").toString(),
                 QStringLiteral("sub/Señal.pas"));
        QStringList signatures;
        SqlStatement q =
            m_db.prepare("SELECT SIGNATURE FROM CODESYMBOL WHERE IDPROJECT = 6 ORDER BY LINENUM");
        while (q.next())
            signatures << q.text(0);
        QString wide = QStringLiteral("procedure Q(");
        for (int i = 0; i < 300; ++i)
            wide += i ? QStringLiteral(" ñ") : QStringLiteral("ñ");
        // Each non-ASCII letter in a signature stands apart, separated by spaces ("a ñ o"). The
        // 300 ñ are therefore joined by spaces and cut to 500 characters, not bytes.
        QCOMPARE(signatures, QStringList({QStringLiteral("procedure P(a ñ o: Integer);"), wide.left(500)}));
    }

    // Reading again after changes reads only what changed and stores the rows
    // that a full reading of the same tree gives.
    void incrementalEqualsFull_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("nothing") << "none";
        QTest::newRow("file edited") << "edit";
        QTest::newRow("edited, same size") << "edit-same-size";
        QTest::newRow("file added") << "add";
        QTest::newRow("file added in a new folder") << "add-folder";
        QTest::newRow("file deleted") << "delete";
        QTest::newRow("file renamed") << "rename";
        QTest::newRow("file grown past the limit") << "too-big";
        QTest::newRow("file no longer source") << "not-source";
        QTest::newRow("several at once") << "several";
    }
    void incrementalEqualsFull() {
        QFETCH(QString, change);
        const QString r = m_tmp.path() + "/incr";
        QDir(r).removeRecursively();
        writeFile(r + "/Main.pas", kMain);
        writeFile(r + "/Other.pas", "unit Other;\ninterface\nprocedure A;\nprocedure B;\nimplementation\nend.\n");
        writeFile(r + "/sub/Deep.pas", "unit Deep;\ninterface\ntype TDeep = class\n  procedure X;\nend;\n");
        writeFile(r + "/sub/notes.sql", "select 1;\n");
        const int id = TIndiceCodigo::AnadeCarpeta(m_db, 9, r, nullptr);
        QVERIFY(id > 0);
        // notes.sql is never touched by any row, so its id must survive the incremental reading.
        const qint64 keptId =
            m_db.scalar("SELECT IDCODEFILE FROM CODEFILE WHERE RELPATH = 'sub/notes.sql'").toLongLong();
        // Moves a file's modification time forward 3 seconds. A same-size edit keeps the byte
        // count, so only the later time tells the index the file changed.
        const auto later = [](const QString& path) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QFileInfo(path).lastModified().addSecs(3), QFileDevice::FileModificationTime));
        };
        if (change == "edit" || change == "several")
            writeFile(r + "/Main.pas", kMain + "procedure Extra;\n");
        if (change == "edit-same-size") {
            QByteArray other = kMain;
            // Same length, so only the content and the time differ.
            other.replace("TMain", "TMaiN");
            writeFile(r + "/Main.pas", other);
            later(r + "/Main.pas");
        }
        if (change == "add" || change == "several") writeFile(r + "/New.pas", "unit New;\nprocedure N;\n");
        // A file in a folder that did not exist at the first reading, two levels deep.
        if (change == "add-folder") writeFile(r + "/more/x/Far.inc", "procedure Far;\n");
        if (change == "delete" || change == "several") QVERIFY(QFile::remove(r + "/Other.pas"));
        if (change == "rename") QVERIFY(QFile::rename(r + "/sub/Deep.pas", r + "/sub/Deeper.pas"));
        if (change == "too-big") writeFile(r + "/Other.pas", QByteArray(kMaxTamanoCodigo + 1, ' '));
        if (change == "not-source") QVERIFY(QFile::rename(r + "/Other.pas", r + "/Other.txt"));

        QStringList warnings;
        const TResumenIndice again = TIndiceCodigo::Reindexa(m_db, id, &warnings);

        // A new database read from scratch gives the rows the incremental reading must equal.
        // Reindexa is run on it as well to get its summary, since AnadeCarpeta returns only an id.
        SqlDatabase full;
        full.open(m_tmp.path() + QStringLiteral("/full%1.db").arg(++m_dbCount));
        QStringList fullWarnings;
        const int fullId = TIndiceCodigo::AnadeCarpeta(full, 9, r, &fullWarnings);
        QVERIFY(fullId > 0);
        const TResumenIndice whole = TIndiceCodigo::Reindexa(full, fullId, nullptr);

        QCOMPARE(fileRows(m_db, 9), fileRows(full, 9));
        QCOMPARE(symbolRows(m_db, 9), symbolRows(full, 9));
        // Modification dates are compared too, so a file that was skipped yet changed would show
        // here.
        const QString dates = "SELECT group_concat(RELPATH || '=' || DATEMOD, ';') FROM (SELECT RELPATH, DATEMOD "
                              "FROM CODEFILE ORDER BY RELPATH)";
        QCOMPARE(m_db.scalar(dates), full.scalar(dates));
        QCOMPARE(warnings, fullWarnings);
        QCOMPARE(again.Archivos, whole.Archivos);
        QCOMPARE(again.Simbolos, whole.Simbolos);
        QCOMPARE(again.Omitidos, whole.Omitidos);
        const QString counts = "SELECT NUMFILES || ' ' || NUMSYMBOLS FROM CODEFOLDER";
        QCOMPARE(m_db.scalar(counts), full.scalar(counts));
        // The untouched file was not read again: its row is the same one.
        QCOMPARE(m_db.scalar("SELECT IDCODEFILE FROM CODEFILE WHERE RELPATH = 'sub/notes.sql'").toLongLong(),
                 keptId);
        // No declaration is left without its file.
        QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM CODESYMBOL WHERE IDCODEFILE NOT IN (SELECT IDCODEFILE FROM "
                             "CODEFILE)")
                     .toInt(),
                 0);
    }

    // A reading killed at any moment leaves the previous index or the new
    // one, never a mix of both.
    void killedReadingLeavesOneIndex() {
        const QString r = m_tmp.path() + "/killed";
        QDir(r).removeRecursively();
        const auto writeTree = [&](char version) {
            // 300 units in 6 folders of 50, each with 120 procedures plus the unit row: 121
            // declarations per unit. The version letter ends each procedure name.
            for (int u = 0; u < 300; ++u) {
                QByteArray text = "unit U" + QByteArray::number(u) + ";\ninterface\n";
                for (int p = 0; p < 120; ++p)
                    text += "procedure P" + QByteArray::number(p) + version + "(const S: string);\n";
                writeFile(r + QStringLiteral("/d%1/U%2.pas").arg(u / 50).arg(u), text);
            }
        };
        writeTree('A');
        // Kept so that the child and each check can open the same file.
        const QString dbPath = m_db.path();
        const int id = TIndiceCodigo::AnadeCarpeta(m_db, 11, r, nullptr);
        QVERIFY(id > 0);
        const int perVersion = m_db.scalar("SELECT COUNT(*) FROM CODESYMBOL").toInt();
        QCOMPARE(perVersion, 300 * 121);
        // Closed so the child process is the only one writing to the file.
        m_db.close();
        writeTree('B');
        // Moving every modification time forward 7 seconds makes all 300 files count as changed,
        // so the child rewrites the whole index.
        for (const QFileInfo& f : QDir(r).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QFileInfo& u : QDir(f.filePath()).entryInfoList(QDir::Files)) {
                QFile file(u.filePath());
                QVERIFY(file.open(QIODevice::ReadWrite));
                QVERIFY(file.setFileTime(u.lastModified().addSecs(7), QFileDevice::FileModificationTime));
            }
        // Kind 8 is the kind of the routine rows in readsTree. The pattern matches procedure names
        // ending in the version letter, and no unit name ends in A or B.
        const QString countOf = "SELECT COUNT(*) FROM CODESYMBOL WHERE KIND = 8 AND NAME LIKE '%";
        bool sawNew = false;
        // Rising delays kill the child at different stages of its reading; after 5000 ms it may
        // have finished.
        for (int delay : {5, 40, 120, 250, 400, 5000}) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("MURELO_TEST_INDEX_CHILD", dbPath + "|" + QString::number(id));
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child.waitForStarted());
            QTest::qWait(delay);
            // The child is killed only if it is still running; one that has finished needs nothing
            // more.
            if (child.state() != QProcess::NotRunning) {
                child.kill();
                QVERIFY(child.waitForFinished(60000));
            }
            SqlDatabase db;
            db.open(dbPath);
            QCOMPARE(db.scalar("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
            const int a = db.scalar(countOf + "A'").toInt();
            const int b = db.scalar(countOf + "B'").toInt();
            const int files = db.scalar("SELECT COUNT(*) FROM CODEFILE").toInt();
            // Either all 36000 old procedures and no new ones, or the reverse; any mix fails.
            QVERIFY2((a == 300 * 120 && b == 0) || (a == 0 && b == 300 * 120),
                     qPrintable(QStringLiteral("after %1 ms: %2 old, %3 new").arg(delay).arg(a).arg(b)));
            QCOMPARE(files, 300);
            // Both versions have the same count, so the folder's total must be 300 * 121 whichever
            // index survived.
            QCOMPARE(db.scalar("SELECT NUMSYMBOLS FROM CODEFOLDER").toInt(), perVersion);
            sawNew = sawNew || b > 0;
        }
        // At least one child must have finished, or the check above would never have seen a new
        // index.
        QVERIFY(sawNew); // the last child had time to finish
        // Reopened so cleanup has a connection to close.
        m_db.open(dbPath);
    }

    // The extension is matched with or without its leading dot and in any case; "..pas" and "" are
    // not recognised.
    void languages_data() {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<int>("lang");
        QTest::newRow("pas") << "pas" << int(lgPascal);
        QTest::newRow("upper with dot") << ".PAS" << int(lgPascal);
        QTest::newRow("dpk") << "dpk" << int(lgPascal);
        QTest::newRow("ddl") << "ddl" << int(lgSql);
        QTest::newRow("tsx") << "tsx" << int(lgJavaScript);
        QTest::newRow("dfm is xml") << "dfm" << int(lgXml);
        QTest::newRow("hpp") << "hpp" << int(lgCpp);
        QTest::newRow("txt") << "txt" << int(lgOtro);
        QTest::newRow("empty") << "" << int(lgOtro);
        QTest::newRow("two dots") << "..pas" << int(lgOtro);
    }
    void languages() {
        QFETCH(QString, ext);
        QFETCH(int, lang);
        QCOMPARE(int(TIndiceCodigo::Lenguaje(ext)), lang);
    }

    // UTF-8 is taken with or without its mark. Bytes that are not valid UTF-8 are read as 8-bit
    // text. UTF-16 is recognised by its mark in both byte orders, and empty input gives an empty
    // string.
    void decoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF"
                                                 "a\xC3\xB1o")
                                   << QStringLiteral("año");
        QTest::newRow("utf-8 plain") << QByteArray("a\xC3\xB1o") << QStringLiteral("año");
        QTest::newRow("8-bit") << QByteArray("a\xF1o") << QStringLiteral("año");
        QTest::newRow("utf-16 le") << QByteArray("\xFF\xFE"
                                                 "a\0\xF1\0o\0",
                                                 8)
                                   << QStringLiteral("año");
        QTest::newRow("utf-16 be") << QByteArray("\xFE\xFF\0a\0\xF1\0o", 8) << QStringLiteral("año");
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void decoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(TIndiceCodigo::DecodificaTexto(bytes), text);
    }
};

// Started again by killedReadingLeavesOneIndex as the process to kill: reads
// a folder of a database given in the environment ("path|folder id").
int main(int argc, char** argv) {
    // When this variable is set, the program runs as the child of killedReadingLeavesOneIndex
    // instead of running the tests.
    const QString child = qEnvironmentVariable("MURELO_TEST_INDEX_CHILD");
    if (!child.isEmpty()) {
        QCoreApplication app(argc, argv);
        SqlDatabase db;
        // The value is "path|folder id": the first part opens the database and the second names
        // the folder to read again.
        db.open(child.section('|', 0, 0));
        TIndiceCodigo::Reindexa(db, child.section('|', 1, 1).toInt(), nullptr);
        // The child exits once its reading ends, without running any slot.
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestCodeIndex tc;
    // Records this source's folder so test output can point at the right file, then runs every
    // slot of TestCodeIndex.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_code_index.moc"
