// Summaries of the code index for prompts: exact texts, and the character
// budget at and over each piece.
#include "assistant/Code.Context.h"
#include "assistant/Code.Index.h"
#include "platform/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Creates the parent folders first, so nested paths such as p3/Users.pas can be written into an
// empty temporary folder. A failed open marks the current test failed but returns only from this
// helper, so the caller goes on.
void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The marker every cut summary ends with. The slots compare whole strings, so any change to the
// text the context code appends must be made here too.
const QString kTail = "\n[...] Resumen recortado: el proyecto tiene mas codigo del que cabe aqui.\n";

// Project 3: two units.
const QString kArq3 = "Codigo fuente indexado del proyecto: 2 archivos, 13 declaraciones.\n"
                      "\n"
                      "Roles.pas\n"
                      "  interface IRole\n"
                      "    function Name: string\n"
                      "\n"
                      "Users.pas\n"
                      "  class TUserList(TList)\n"
                      "    procedure AddUser(const U: string)\n"
                      "    function CountUsers: Integer\n"
                      "  record TUser\n";
// Where the budget is compared: after each member line and after each type's members.
const QStringList kArq3Checks = {"    function Name: string\n", "    procedure AddUser(const U: string)\n",
                                 "    function CountUsers: Integer\n", "  record TUser\n"};

} // namespace

// All slots share one database, filled once by initTestCase with three projects. Project 1 holds
// the fixture Pascal unit, project 2 holds only non-Pascal files, and project 3 holds two small
// hand-written units whose exact summaries the slots spell out. No slot writes to the index, so
// the order in which slots run does not matter.
class TestCodeContext : public QObject {
    Q_OBJECT
private:
    // Holds the database file and the three source trees; both are removed when the test object
    // goes.
    QTemporaryDir m_tmp;
    SqlDatabase m_db;

    // Maps a project and relative path to the file's id, or to 0 when no such row exists. Archivo
    // given 0 returns an empty string (see fileSummaryMissing), so a wrong path shows up as an
    // empty summary rather than an error.
    int fileId(int project, const QString& rel) {
        SqlStatement q = m_db.prepare("SELECT IDCODEFILE FROM CODEFILE WHERE IDPROJECT = ? AND RELPATH = ?");
        q.bind(1, project);
        q.bind(2, rel);
        return q.next() ? static_cast<int>(q.integer(0)) : 0;
    }

private slots:
    // Writes and indexes the three trees before any slot runs; later slots rely on the exact line
    // numbers of the units written here.
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        m_db.open(m_tmp.path() + "/context.db");
        // The fixture folder comes from the MURELO_FIXTURES macro given to the compiler, so the
        // test reads the same example unit wherever it is built.
        QFile example(QStringLiteral(MURELO_FIXTURES "/pascal/example.pas"));
        QVERIFY(example.open(QIODevice::ReadOnly));
        writeFile(m_tmp.path() + "/p1/U.pas", example.readAll());
        // Project 2 gets only SQL and Python files. They are indexed as files but yield no
        // declarations, which otherLanguagesOnly relies on.
        writeFile(m_tmp.path() + "/p2/a.sql", "select 1;\n");
        writeFile(m_tmp.path() + "/p2/b.py", "x = 1\n");
        writeFile(m_tmp.path() + "/p3/Users.pas", "unit Users;\n"
                                                  "interface\n"
                                                  "uses\n"
                                                  "  Classes,\n"
                                                  "  DB,\n"
                                                  "  Roles;\n"
                                                  "type\n"
                                                  "  TUserList = class(TList)\n"
                                                  "  public\n"
                                                  "    procedure AddUser(const U: string);\n"
                                                  "    function CountUsers: Integer;\n"
                                                  "  end;\n"
                                                  "  TUser = record\n"
                                                  "    Name: string;\n"
                                                  "  end;\n"
                                                  "implementation\n"
                                                  "end.\n");
        writeFile(m_tmp.path() + "/p3/Roles.pas", "unit Roles;\n"
                                                  "interface\n"
                                                  "type\n"
                                                  "  IRole = interface\n"
                                                  "    function Name: string;\n"
                                                  "  end;\n"
                                                  "procedure GrantUser(R: IRole);\n"
                                                  "implementation\n"
                                                  "end.\n");
        // Folder pN is indexed under project N, so each project number in the slots matches its
        // folder's suffix. A result of 0 or less would mean the folder was not added.
        for (int p = 1; p <= 3; ++p)
            QVERIFY(TIndiceCodigo::AnadeCarpeta(m_db, p, m_tmp.path() + "/p" + QString::number(p), nullptr) >
                    0);
    }

    // Project 99 exists only as a number with no folder registered; 0 stands for no project at
    // all.
    void withoutIndex_data() {
        QTest::addColumn<int>("project");
        QTest::newRow("project without folders") << 99;
        QTest::newRow("no project") << 0;
    }
    // With no index for the project, every reader returns an empty string, not even a header, so
    // callers can test the result for emptiness.
    void withoutIndex() {
        QFETCH(int, project);
        QVERIFY(!TContextoCodigo::HayIndice(m_db, project));
        QCOMPARE(TContextoCodigo::Arquitectura(m_db, project, 12000), QString());
        QCOMPARE(TContextoCodigo::Unidades(m_db, project, 12000), QString());
        QCOMPARE(TContextoCodigo::ParaSeccion(m_db, project, "Users", 3500), QString());
        QCOMPARE(TContextoCodigo::Busca(m_db, project, "User", 3500), QString());
    }

    // A newly created database file has no index tables, and a never-opened connection has no file
    // at all. Both answer false or empty instead of raising an error.
    void databaseWithoutTables() {
        SqlDatabase fresh;
        fresh.open(m_tmp.path() + "/fresh.db");
        QVERIFY(!TContextoCodigo::HayIndice(fresh, 1));
        QCOMPARE(TContextoCodigo::Arquitectura(fresh, 1, 100), QString());
        SqlDatabase closed;
        QVERIFY(!TContextoCodigo::HayIndice(closed, 1));
        QCOMPARE(TContextoCodigo::Archivo(closed, 1, 100), QString());
    }

    // Arquitectura counts 6 declarations but lists only the method and property under the class,
    // while Archivo also shows the field FN with its line. With a budget of 1, the header and the
    // class line still come out, because the first point where the length is checked is after the
    // first member line.
    void exampleUnit() {
        QVERIFY(TContextoCodigo::HayIndice(m_db, 1));
        QCOMPARE(TContextoCodigo::Arquitectura(m_db, 1, 12000),
                 QString("Codigo fuente indexado del proyecto: 1 archivos, 6 declaraciones.\n"
                         "\n"
                         "U.pas\n"
                         "  class TX(TObject)\n"
                         "    procedure P(a: Integer)\n"
                         "    property N: Integer read FN\n"));
        QCOMPARE(TContextoCodigo::Archivo(m_db, fileId(1, "U.pas"), 12000),
                 QString("Archivo: U.pas\n"
                         "unit U\n"
                         "\n"
                         "class TX(TObject)   [linea 5]\n"
                         "  FN: Integer   [7]\n"
                         "  procedure P(a: Integer)   [9]\n"
                         "  property N: Integer read FN   [10]\n"
                         "\n"
                         "Depende de: A\n"));
        // Over the budget from the first member on.
        QCOMPARE(TContextoCodigo::Arquitectura(m_db, 1, 1),
                 "Codigo fuente indexado del proyecto: 1 archivos, 6 declaraciones.\n\nU.pas\n  class "
                 "TX(TObject)\n"
                 "    procedure P(a: Integer)\n" +
                     kTail);
        // The first name always comes out; if the line is then over the budget, it ends with ",
        // ..." instead of a period.
        QCOMPARE(TContextoCodigo::Unidades(m_db, 1, 1), QString("Unidades del proyecto: U, ...\n"));
        QCOMPARE(TContextoCodigo::Unidades(m_db, 1, 100), QString("Unidades del proyecto: U.\n"));
    }

    // HayIndice is true because files are indexed even though none declares anything. Unidades and
    // ParaSeccion have no units to show and return empty, while Archivo gives just the file's
    // heading line.
    void otherLanguagesOnly() {
        QVERIFY(TContextoCodigo::HayIndice(m_db, 2));
        QCOMPARE(TContextoCodigo::Arquitectura(m_db, 2, 12000),
                 QString("Codigo fuente indexado del proyecto: 2 archivos, 0 declaraciones.\n"));
        QCOMPARE(TContextoCodigo::Unidades(m_db, 2, 12000), QString());
        QCOMPARE(TContextoCodigo::ParaSeccion(m_db, 2, "Consultas select", 3500), QString());
        QCOMPARE(TContextoCodigo::Archivo(m_db, fileId(2, "a.sql"), 12000), QString("Archivo: a.sql\n"));
    }

    // Every budget from 0 to past the whole text: the summary stops at the
    // first comparison point beyond the budget and then carries the tail.
    void architectureBudgets() {
        // Each point is the offset in kArq3 right after one of the checked lines, that is, the
        // lengths at which Arquitectura compares its text with the budget.
        QList<int> points;
        for (const QString& line : kArq3Checks) {
            const qsizetype at = kArq3.indexOf(line);
            QVERIFY(at >= 0);
            points << static_cast<int>(at + line.size());
        }
        // With room to spare, the text must be kArq3 exactly, so the cut cases below are prefixes
        // of the real output.
        QCOMPARE(TContextoCodigo::Arquitectura(m_db, 3, 12000), kArq3);
        // Every budget from 0 to two past the full length is tried. The expected cut is at the
        // first point strictly greater than the budget. For example, a budget of 0 cuts right
        // after "    function Name: string\n" and adds the tail, while a budget equal to a point's
        // offset keeps that line and moves on to the next point. Header and type lines are never
        // points, so they are never cut alone.
        for (int budget = 0; budget <= kArq3.size() + 2; ++budget) {
            QString expected = kArq3;
            for (int p : points)
                if (p > budget) {
                    expected = kArq3.left(p) + kTail;
                    break;
                }
            QCOMPARE(TContextoCodigo::Arquitectura(m_db, 3, budget), expected);
        }
    }

    // Each row gives a budget and the exact summary of Users.pas it must produce; full leaves out
    // the dependency line, which is added only by the rows that show the uncut summary.
    void fileSummary_data() {
        QTest::addColumn<int>("budget");
        QTest::addColumn<QString>("expected");
        const QString full = "Archivo: Users.pas\n"
                             "unit Users\n"
                             "\n"
                             "class TUserList(TList)   [linea 8]\n"
                             "  procedure AddUser(const U: string)   [10]\n"
                             "  function CountUsers: Integer   [11]\n"
                             "\n"
                             "record TUser   [linea 13]\n"
                             "  Name: string   [14]\n";
        QTest::newRow("whole") << 12000 << full + "\nDepende de: Classes, DB, Roles\n";
        // Even a budget of 1 keeps the file line and the unit line, then adds the tail with no
        // types.
        QTest::newRow("budget 1") << 1 << "Archivo: Users.pas\nunit Users\n" + kTail;
        // The offset where the first member line starts, so the budget covers exactly the header,
        // the unit and the class line. The expected result still holds the record TUser line
        // before the tail: every type of the unit is written before any member is cut in.
        const int afterClass = static_cast<int>(full.indexOf("  procedure"));
        // Cut: the unit's types come before their members.
        QTest::newRow("at the class line")
            << afterClass << full.left(afterClass) + "\nrecord TUser   [linea 13]\n" + kTail;
        // A budget equal to the length of full still gets the dependency line, so that line is not
        // weighed against the budget.
        QTest::newRow("exactly the whole")
            << static_cast<int>(full.size()) << full + "\nDepende de: Classes, DB, Roles\n";
    }
    void fileSummary() {
        QFETCH(int, budget);
        QFETCH(QString, expected);
        QCOMPARE(TContextoCodigo::Archivo(m_db, fileId(3, "Users.pas"), budget), expected);
    }

    // Both id 0 and an id with no file row give an empty summary.
    void fileSummaryMissing() {
        QCOMPARE(TContextoCodigo::Archivo(m_db, 0, 100), QString());
        QCOMPARE(TContextoCodigo::Archivo(m_db, 123456, 100), QString());
    }

    // "Unidades del proyecto: " is 23 characters, so the line up to Roles is 28 and up to Users is
    // 35. The length is checked only after a name is added. With a budget of 28, Roles fits, Users
    // is added and reaches 35 > 28, so the line ends ", ...". With 35 nothing exceeds, and it ends
    // with a period.
    void units_data() {
        QTest::addColumn<int>("budget");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << 1000 << "Unidades del proyecto: Roles, Users.\n";
        QTest::newRow("one name") << 1 << "Unidades del proyecto: Roles, ...\n";
        QTest::newRow("at the first name") << 28 << "Unidades del proyecto: Roles, Users, ...\n";
        QTest::newRow("at the whole line") << 35 << "Unidades del proyecto: Roles, Users.\n";
    }
    void units() {
        QFETCH(int, budget);
        QFETCH(QString, expected);
        QCOMPARE(TContextoCodigo::Unidades(m_db, 3, budget), expected);
    }

    // Words are runs of ASCII letters, digits and underscores, so "ó" ends "Gesti". Stop words are
    // dropped whatever their case, and short words such as "API" and "v10" are dropped too.
    // Repeats are kept in their original case and order.
    void titleWords_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("accented letter ends a word")
            << QStringLiteral("Gestión de usuarios") << QStringList{"Gesti", "usuarios"};
        QTest::newRow("stop words and short words") << "Para el API" << QStringList();
        QTest::newRow("stop words ignore case") << "SOBRE Unos Datos" << QStringList{"Datos"};
        QTest::newRow("digits and underscores") << "Modulo_2 v10 (Users)" << QStringList{"Modulo_2", "Users"};
        QTest::newRow("repeated words stay") << "Users, users" << QStringList{"Users", "users"};
        QTest::newRow("last word") << "Roles" << QStringList{"Roles"};
        QTest::newRow("empty") << "" << QStringList();
    }
    void titleWords() {
        QFETCH(QString, title);
        QFETCH(QStringList, words);
        QCOMPARE(TContextoCodigo::TitleWords(title), words);
    }

    // Each row gives a title, a budget and the exact text ParaSeccion must return for project 3.
    // In that text, the unit list comes first, reordered so that units whose files matched lead.
    // It is followed by the matched declarations: each file's types first, then their public
    // members. A file hit by several words is listed once.
    void forSection_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("budget");
        QTest::addColumn<QString>("expected");
        const QString units = "Unidades del proyecto: Roles, Users.\n";
        // Types first, then their public members.
        const QString users = "  Users.pas:8  TUserList\n"
                              "  Users.pas:13  TUser\n"
                              "  Users.pas:10  procedure AddUser(const U: string)\n"
                              "  Users.pas:11  function CountUsers: Integer\n";
        // With no usable word, only the plain unit list comes out, with no declarations heading.
        QTest::newRow("no usable words") << "Para el API" << 3500 << units;
        // The units of the files found come first.
        QTest::newRow("found by two words once")
            << "Users count" << 3500
            << "Unidades del proyecto: Users, Roles.\n\nDeclaraciones relacionadas con esta seccion:\n" + users;
        QTest::newRow("two files") << "Roles and Users" << 3500
                                   << units +
                                          "\nDeclaraciones relacionadas con esta seccion:\n"
                                          "  Roles.pas:4  IRole\n"
                                          "  Roles.pas:5  function Name: string\n"
                                          "  Roles.pas:7  procedure GrantUser(R: IRole)\n" +
                                          users;
        QTest::newRow("small budget") << "Users" << 60
                                      << "Unidades del proyecto: Users, ...\n"
                                         "\nDeclaraciones relacionadas con esta seccion:\n"
                                         "  Users.pas:8  TUserList\n";
    }
    // All rows run against project 3, whose units Roles and Users the expected texts spell out.
    void forSection() {
        QFETCH(QString, title);
        QFETCH(int, budget);
        QFETCH(QString, expected);
        QCOMPARE(TContextoCodigo::ParaSeccion(m_db, 3, title, budget), expected);
    }

    // The text is trimmed before searching and in the heading. Matching ignores case and finds the
    // text inside names: "TUser" also hits GrantUser and CountUsers. Exact names come first, and
    // the rest follow by file path and then line (Roles.pas:7 before Users.pas:8). A blank text or
    // no match gives an empty string.
    void search_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("budget");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blank") << "   " << 1000 << "";
        QTest::newRow("nothing found") << "Zzz" << 1000 << "";
        QTest::newRow("exact names first") << " TUser " << 1000
                                           << "Declaraciones que coinciden con \"TUser\":\n"
                                              "  Users.pas:13  TUser\n"
                                              "  Roles.pas:7  procedure GrantUser(R: IRole)\n"
                                              "  Users.pas:8  TUserList\n"
                                              "  Users.pas:11  function CountUsers: Integer\n";
        QTest::newRow("field shows its type") << "Name" << 1000
                                              << "Declaraciones que coinciden con \"Name\":\n"
                                                 "  Roles.pas:5  function Name: string\n"
                                                 "  Users.pas:14  string\n";
        // As elsewhere, the first match always comes out before the budget can cut, then the tail.
        QTest::newRow("cut") << "Name" << 1
                             << "Declaraciones que coinciden con \"Name\":\n"
                                "  Roles.pas:5  function Name: string\n" +
                                    kTail;
    }
    void search() {
        QFETCH(QString, text);
        QFETCH(int, budget);
        QFETCH(QString, expected);
        QCOMPARE(TContextoCodigo::Busca(m_db, 3, text, budget), expected);
    }

    // Surrounding blanks and any number of trailing semicolons are removed from the signature; a
    // blank signature falls back to the bare name.
    void memberText_data() {
        QTest::addColumn<QString>("signature");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("signature") << " procedure P; "
                                   << "P"
                                   << "procedure P";
        QTest::newRow("several semicolons") << "procedure P;;"
                                            << "P"
                                            << "procedure P";
        QTest::newRow("no signature") << "  "
                                      << "TX"
                                      << "TX";
    }
    void memberText() {
        QFETCH(QString, signature);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(TContextoCodigo::MemberText(signature, name), expected);
    }
};

QTEST_GUILESS_MAIN(TestCodeContext)
#include "tst_code_context.moc"
