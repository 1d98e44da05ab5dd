// The code index: registering folders, walking them and storing files and
// declarations, reading again, failures and links.
#include "assistant/Code.Index.h"
#include "platform/Formats.h"
#include "platform/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(data);
}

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
        for (int i = 0; i < 10; ++i)
            cols << q.text(i);
        out << cols.join('|');
    }
    return out;
}

} // namespace

class TestCodeIndex : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_tmp;
    SqlDatabase m_db;
    int m_dbCount = 0;

    QString root() const { return m_tmp.path() + "/tree"; }
    QString outside() const { return m_tmp.path() + "/outside"; }

    void buildTree() {
        QDir(root()).removeRecursively();
        QDir(outside()).removeRecursively();
        writeFile(root() + "/Main.pas", kMain);
        writeFile(root() + "/bin.pas", "unit Bin;\ninterface\nprocedure Go;\nimplementation\nend.\n");
        writeFile(root() + "/Upper.PAS", "unit Upper;\n");
        writeFile(root() + "/notes.txt", "unit NotCode;\n");
        writeFile(root() + "/Makefile", "all:\n");
        writeFile(root() + "/script.py", "a = 1\nb = 2\n");
        writeFile(root() + "/empty.sql", "");
        writeFile(root() + "/Bin/Skip.pas", "unit Skip;\n");
        writeFile(root() + "/src/__HISTORY/Old.pas", "unit Old;\n");
        writeFile(root() + "/src/node_modules/x.js", "var x;\n");
        writeFile(root() + "/src/App.dpr", "program App;\nuses Main;\nbegin\nend.\n");
        writeFile(root() + "/src/Empty.pas", "// nothing declared here\n");
        writeFile(root() + "/src/Big.pas", QByteArray(kMaxTamanoCodigo + 1, ' '));
        writeFile(root() + "/src/Exact.inc", "unit Exact;" + QByteArray(kMaxTamanoCodigo - 11, ' '));
        // UTF-16 with its byte-order mark, and Latin-1 without one.
        QByteArray utf16("\xFF\xFE", 2);
        const QString wide = QStringLiteral("unit Wide;\ninterface\nconst S = 'año';\nprocedure W;\n");
        utf16.append(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2);
        writeFile(root() + "/src/Wide.pas", utf16);
        writeFile(root() + "/src/Latin.pas",
                  "unit Latin;\ninterface\nprocedure A(const S: string = 'a\xf1o');\n");
        // Links: one back to the folder, one out of it, one to a folder inside
        // it, and one to nowhere.
        writeFile(outside() + "/Out.pas", "unit Out;\n");
        QVERIFY(QFile::link(root(), root() + "/loop"));
        QVERIFY(QFile::link(outside(), root() + "/away"));
        QVERIFY(QFile::link(outside() + "/Out.pas", root() + "/OutLink.pas"));
        QVERIFY(QFile::link(root() + "/src", root() + "/alias"));
        QVERIFY(QFile::link(root() + "/missing.pas", root() + "/broken.pas"));
        // A named pipe with a source extension: skipped, never opened (it would block).
        QCOMPARE(mkfifo(QFile::encodeName(root() + "/pipe.pas").constData(), 0600), 0);
    }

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
    void init() {
        QVERIFY(m_tmp.isValid());
        m_db.open(m_tmp.path() + QStringLiteral("/index%1.db").arg(++m_dbCount));
        Clock::setFixed(QDateTime(QDate(2026, 3, 4), QTime(10, 30)));
    }
    void cleanup() {
        m_db.close();
        Clock::setFixed(std::nullopt);
    }

    void readsTree() {
        buildTree();
        QStringList warnings;
        const int id = TIndiceCodigo::AnadeCarpeta(m_db, 7, root(), &warnings);
        QVERIFY(id > 0);
        QCOMPARE(warnings, QStringList{"Se omite por tamaño: src/Big.pas"});
        QCOMPARE(fileRows(m_db, 7), expectedFiles);

        const QStringList symbols = symbolRows(m_db, 7);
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
        QCOMPARE(r.Omitidos, 3); // the oversized file, the broken link and the pipe
        QVERIFY(r.Segundos >= 0);
        QCOMPARE(warnings, QStringList{"Se omite por tamaño: src/Big.pas"});
        QCOMPARE(fileRows(m_db, 7), expectedFiles);
        QCOMPARE(symbolRows(m_db, 7), expectedSymbols);
        QCOMPARE(m_db.scalar("SELECT MAX(IDCODEFILE) FROM CODEFILE").toLongLong(), maxFile);
        QCOMPARE(m_db.scalar("SELECT MAX(IDCODESYMBOL) FROM CODESYMBOL").toLongLong(), maxSym);
    }

    void unreadableFile() {
        if (geteuid() == 0) QSKIP("file permissions do not stop the superuser");
        QDir(root()).removeRecursively();
        writeFile(root() + "/Ok.pas", "unit Ok;\n");
        writeFile(root() + "/Locked.pas", "unit Locked;\n");
        QFile::setPermissions(root() + "/Locked.pas", QFileDevice::Permissions());
        QStringList warnings;
        const int id = TIndiceCodigo::AnadeCarpeta(m_db, 1, root(), &warnings);
        QFile::setPermissions(root() + "/Locked.pas", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(id > 0);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].startsWith("No se ha podido leer Locked.pas: "), qPrintable(warnings[0]));
        QCOMPARE(fileRows(m_db, 1), QStringList{"Ok.pas 1 2 9"});
    }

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
        QCOMPARE(symbols.size(), 4);

        m_db.exec("CREATE TRIGGER boom BEFORE INSERT ON CODESYMBOL WHEN NEW.NAME = 'Boom' "
                  "BEGIN SELECT RAISE(ABORT, 'boom'); END");
        writeFile(r + "/B.pas", "unit Boom;\n");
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
            const QString name = QStringLiteral("F%1.pas").arg(i, 3, 10, QLatin1Char('0'));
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
        QCOMPARE(byId, byName);

        const QStringList symbols = symbolRows(m_db, 8);
        // Every file changed (its last-write time): all are read again.
        for (const QFileInfo& f : QDir(r).entryInfoList(QDir::Files)) {
            QFile file(f.filePath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(f.lastModified().addSecs(5), QFileDevice::FileModificationTime));
        }
        m_db.exec("CREATE TRIGGER boom BEFORE INSERT ON CODESYMBOL WHEN NEW.NAME = 'U1' "
                  "BEGIN SELECT RAISE(ABORT, 'boom'); END");
        QVERIFY_THROWS_EXCEPTION(SqlError, TIndiceCodigo::Reindexa(m_db, id, nullptr));
        QVERIFY(!m_db.inTransaction());
        QCOMPARE(symbolRows(m_db, 8), symbols);
    }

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

    void deleteFolderRows() {
        const QString a = m_tmp.path() + "/da", b = m_tmp.path() + "/db";
        writeFile(a + "/A.pas", kMain);
        writeFile(b + "/B.pas", kMain);
        const int ida = TIndiceCodigo::AnadeCarpeta(m_db, 5, a, nullptr);
        const int idb = TIndiceCodigo::AnadeCarpeta(m_db, 5, b, nullptr);
        QVERIFY(ida > 0 && idb > 0 && ida != idb);
        TIndiceCodigo::BorraCarpeta(m_db, 0);
        QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM CODESYMBOL").toInt(), 8);
        TIndiceCodigo::BorraCarpeta(m_db, ida);
        QCOMPARE(fileRows(m_db, 5), QStringList{"B.pas 1 14 " + QString::number(kMain.size())});
        QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM CODESYMBOL").toInt(), 4);
        QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM CODEFOLDER").toInt(), 2);
    }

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
        QCOMPARE(q.integer(0), 120);
        QCOMPARE(q.integer(1), 130);
        QCOMPARE(q.integer(3), 120);
        QVERIFY(q.next());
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
        QCOMPARE(signatures, QStringList({QStringLiteral("procedure P(a ñ o: Integer);"), wide.left(500)}));
    }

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

QTEST_GUILESS_MAIN(TestCodeIndex)
#include "tst_code_index.moc"
