// Project and section commands over the database.
#include "main/data/Code.Snippets.h"
#include "main/data/Diagram.Data.h"
#include "main/data/Projects.Core.h"
#include "main/data/Sections.Core.h"
#include "support/TestEnv.h"

#include <QtTest>

// Runs the data-layer functions for projects, sections, diagrams and snippets straight on the
// database, with no window; a new TestEnv is made before each test function and each data row, and
// it is dropped afterwards.
class TestListsCore : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private slots:
    void init() {
        // QVERIFY fails init when the data module does not start, so every test below can rely on
        // DM and its database.
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
    }
    // Dropping the environment here ends it before the next init builds a new one.
    void cleanup() { env.reset(); }

    // In these rows a category of -1 or 0 adds no filter and a positive one adds IDCATPROJECT.
    // Mode 1 adds a LIKE on NAME with the text between % signs, and a single quote in the text is
    // doubled (o'k becomes o''k) so the literal stays closed.
    void listStatement_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("cat");
        QTest::addColumn<QString>("where");
        QTest::newRow("all") << "" << 0 << -1 << "";
        QTest::newRow("category") << "" << 0 << 3 << " WHERE IDCATPROJECT = 3";
        QTest::newRow("text") << "ab" << 1 << 0 << " WHERE NAME LIKE '%ab%'";
        QTest::newRow("text and category") << "ab" << 1 << 2 << " WHERE NAME LIKE '%ab%' AND IDCATPROJECT = 2";
        QTest::newRow("quote") << "o'k" << 1 << -1 << " WHERE NAME LIKE '%o''k%'";
    }
    void listStatement() {
        QFETCH(QString, text);
        QFETCH(int, mode);
        QFETCH(int, cat);
        QFETCH(QString, where);
        // The whole statement must match, spaces included: the fixed column list, then the row's
        // WHERE (empty for "all"), then ORDER BY DATEMOD.
        QCOMPARE(ProjectsCore::ListSql(text, mode, cat),
                 "SELECT IDPROJECT,IDCATPROJECT,CODE,NAME,DATEINI,DATEMOD,VERS,STATE FROM PROJECTS" + where +
                     " ORDER BY DATEMOD");
    }

    void searchAndFilter() {
        SqlDatabase& db = DM->Db();
        // Category 7, used by the last project below, has no row here.
        db.exec("INSERT INTO CATPROJECT (IDCATPROJECT, NAME) VALUES (1, 'Web'), (2, 'Móvil')");
        // The DATEMOD values 3, 1, 2 and 4 give the order the lists are checked in.
        db.exec("INSERT INTO PROJECTS (NAME, IDCATPROJECT, DATEMOD) VALUES ('Tienda web', 1, 3), ('App tienda', 2, 1), "
                "('Intranet', 1, 2), ('Tienda d''Or', 7, 4)");
        // Joins title and category name with a slash; a project whose category has no row gets an
        // empty name after the slash, as 'Tienda d''Or' with category 7 does.
        auto names = [](const QList<TTPro>& rows) {
            QStringList out;
            for (const auto& r : rows) out << r.Titulo + "/" + r.Catego;
            return out;
        };
        // With no filters the rows come in DATEMOD order 1, 2, 3, 4, so "App tienda" leads. The
        // project with the missing category is still listed, so the category join drops no
        // project.
        QCOMPARE(names(ProjectsCore::Load(db, "", 0, -1)),
                 QStringList({"App tienda/Móvil", "Intranet/Web", "Tienda web/Web", "Tienda d'Or/"}));
        // "tienda" finds names with a capital or a small t, and category 0 filters nothing.
        QCOMPARE(names(ProjectsCore::Load(db, "tienda", 1, 0)),
                 QStringList({"App tienda/Móvil", "Tienda web/Web", "Tienda d'Or/"}));
        // The text and category 1 together leave only the Web project whose name contains the
        // text.
        QCOMPARE(names(ProjectsCore::Load(db, "tienda", 1, 1)), QStringList({"Tienda web/Web"}));
        // A search with a quote finds the name that contains it, because the quote is doubled in
        // the statement.
        QCOMPARE(names(ProjectsCore::Load(db, "d'Or", 1, -1)), QStringList({"Tienda d'Or/"}));
        // Mode 0 with no text and category 2 keeps only the Móvil project.
        QCOMPARE(names(ProjectsCore::Load(db, "", 0, 2)), QStringList({"App tienda/Móvil"}));
    }

    // Searches over projects, diagrams and snippets fold the case of every
    // letter, not only ASCII, and ignore accents; the eñe is a letter of its own.
    void searchesIgnoreCaseOfEveryLetter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // This title has accented vowels and an eñe, so several rows below expect it.
        const QString guide = "Guía rápida del ñandú";
        QTest::newRow("eñe capital") << "ÑAND" << QStringList{"El ñandú", guide};
        QTest::newRow("accented capital") << "ÁRBOL" << QStringList{"Árbol de decisión"};
        QTest::newRow("accented small finds capital") << "árbol" << QStringList{"Árbol de decisión"};
        QTest::newRow("mixed") << "DECISIÓN" << QStringList{"Árbol de decisión"};
        QTest::newRow("greek") << "ΣΟΦ" << QStringList{"σοφία"};
        QTest::newRow("greek without accent") << "σοφια" << QStringList{"σοφία"};
        QTest::newRow("ascii still folds") << "EL" << QStringList{"El ñandú", guide};
        QTest::newRow("accent ignored") << "arbol" << QStringList{"Árbol de decisión"};
        QTest::newRow("no accent typed") << "guia" << QStringList{guide};
        QTest::newRow("no accent in the middle") << "rapida" << QStringList{guide};
        QTest::newRow("capitals without accent") << "GUIA" << QStringList{guide};
        QTest::newRow("eñe without the accent after it") << "ñandu" << QStringList{"El ñandú", guide};
        QTest::newRow("accent typed apart") << QString("gui\u0301a") << QStringList{guide};
        QTest::newRow("eñe typed apart") << QString("n\u0303andu") << QStringList{"El ñandú", guide};
        QTest::newRow("an n is not an eñe") << "nandu" << QStringList{};
        // The underscore of the search text works as the LIKE one-character wildcard and matches
        // the e of "decisión".
        QTest::newRow("wildcards of the text") << "d_cisi" << QStringList{"Árbol de decisión"};
    }
    void searchesIgnoreCaseOfEveryLetter() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        SqlDatabase& db = DM->Db();
        // Each title goes into PROJECTS, DRAWS and CODE with a date of 1 to 4 in this order, and
        // each expected list follows that order, so one list checks all three tables.
        const QStringList titles{"El ñandú", "Árbol de decisión", "σοφία", "Guía rápida del ñandú"};
        int n = 0;
        for (const QString& t : titles) {
            ++n;
            // sqlQuote turns the title into a literal for the statement.
            db.exec(QString("INSERT INTO PROJECTS (NAME, DATEMOD) VALUES (%1, %2)").arg(sqlQuote(t)).arg(n));
            db.exec(QString("INSERT INTO DRAWS (NAME, STYPE, DATEMOD) VALUES (%1, 1, %2)").arg(sqlQuote(t)).arg(n));
            db.exec(QString("INSERT INTO CODE (IDCATCODE, IDLNG, NAME, DATEH) VALUES (1, 1, %1, %2)")
                        .arg(sqlQuote(t))
                        .arg(n));
        }
        QStringList projects, diagrams, snippets;
        for (const auto& r : ProjectsCore::Load(db, text, 1, -1)) projects << r.Titulo;
        for (const auto& r : TDrawData::List(db, text, 1, -1)) diagrams << r.Titulo;
        // The snippet loader takes one more argument, 0, before the category; all three loaders
        // get the same text in mode 1 with category -1.
        for (const auto& r : CodeSnippets::LoadCodes(db, text, 1, 0, -1)) snippets << r.Titulo;
        QCOMPARE(projects, expected);
        QCOMPARE(diagrams, expected);
        QCOMPARE(snippets, expected);
        // ESCAPE still works with the wider LIKE.
        QCOMPARE(db.scalar("SELECT 'a_b' LIKE 'A!_B' ESCAPE '!'").toInt(), 1);
        QCOMPARE(db.scalar("SELECT 'axb' LIKE 'A!_B' ESCAPE '!'").toInt(), 0);
        // NULL LIKE still gives NULL, not 0, so SQL's three-valued result is kept.
        QVERIFY(db.scalar("SELECT NULL LIKE 'a'").isNull());
    }

    void sectionPositionsAndMoves() {
        SqlDatabase& db = DM->Db();
        // A project with no sections starts at position 1.
        QCOMPARE(SectionsCore::NextPosition(db, 9), 1);
        SectionFields f;
        f.Name = "a";
        const int a = SectionsCore::Insert(db, 9, f, 1.0);
        f.Name = "b";
        f.Tipo = 5;
        const int b = SectionsCore::Insert(db, 9, f, 1.0);
        // a child keeps its parent; positions continue over the whole project
        db.exec(QString("INSERT INTO SECTIONS (IDPROJECT, IDPARENT, POSIT, NAME) VALUES (9, %1, 7, 'hijo')").arg(a));
        // The child at position 7 raises the next position to 8, whichever parent it has, which
        // fits "the largest POSIT of the project plus one".
        QCOMPARE(SectionsCore::NextPosition(db, 9), 8);
        QList<TTSec> rows = SectionsCore::Load(db, 9);
        QCOMPARE(rows.size(), 3);
        // Load gives parent a, then b, then a's child, so the titles join to "abhijo".
        QCOMPARE(rows[0].Titulo + rows[1].Titulo + rows[2].Titulo, QStringLiteral("abhijo"));
        QCOMPARE(rows[1].Pos, 2);
        // Afterwards b comes first at position 1. Read still gives b type 5, so the swap changes
        // positions only.
        SectionsCore::SwapPositions(db, a, 1, b, 2);
        rows = SectionsCore::Load(db, 9);
        QCOMPARE(rows[0].Titulo, QStringLiteral("b"));
        QCOMPARE(rows[0].Pos, 1);
        QCOMPARE(SectionsCore::Read(db, b).Tipo, 5);
    }

    void editability_data() {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("editable");
        // For each of the 12 types, state 0 is editable only for types 0, 1 and 8, and state 1 is
        // never editable.
        for (int t = 0; t < 12; ++t) {
            const bool typed = t == 0 || t == 1 || t == 8;
            QTest::addRow("type %d open", t) << t << 0 << typed;
            QTest::addRow("type %d closed", t) << t << 1 << false;
        }
    }
    void editability() {
        QFETCH(int, tipo);
        QFETCH(int, state);
        QFETCH(bool, editable);
        QCOMPARE(SectionsCore::Editable(tipo, state), editable);
    }

    void contentShown() {
        SqlDatabase& db = DM->Db();
        // Sections 1 (type 0) and 2 (type 8) have both HTML and TEMPLATE; section 3 has neither.
        db.exec("INSERT INTO SECTIONS (IDSECTION, IDTIPO, HTML, TEMPLATE) VALUES (1, 0, '<p>x</p>', 'T'), "
                "(2, 8, 'H', '<p>[|1|]</p>'), (3, 0, NULL, NULL)");
        // wasNull starts true, so the check after the call shows that Content clears it.
        bool wasNull = true;
        QCOMPARE(SectionsCore::Content(db, 1, 0, &wasNull), QStringLiteral("<p>x</p>"));
        QVERIFY(!wasNull);
        // Type 8 gives TEMPLATE instead of HTML, and the null-flag argument may be left out.
        QCOMPARE(SectionsCore::Content(db, 2, 8), QStringLiteral("<p>[|1|]</p>"));
        // A NULL HTML gives a paragraph holding a non-breaking space and sets the flag.
        QCOMPARE(SectionsCore::Content(db, 3, 0, &wasNull), QStringLiteral("<p>&nbsp;</p>"));
        QVERIFY(wasNull);
    }

    void deleteSectionTakesItsChildrenAndKeepsOthers() {
        SqlDatabase& db = DM->Db();
        // Section 2 is a child of 1, and 3 is another top-level section of the same project.
        db.exec("INSERT INTO SECTIONS (IDSECTION, IDPROJECT, IDPARENT) VALUES (1, 1, 0), (2, 1, 1), (3, 1, 0)");
        // Each dependent table gets one row for every section, so the checks show which rows
        // Delete leaves.
        for (const char* t : {"USECASE", "USECASEDRAW", "FUNCREQ", "GANTTACT", "FIGURES", "CODEPRO", "REPSECTION",
                              "TABLEDATA", "GLOSSARY"})
            db.exec(QString("INSERT INTO %1 (IDSECTION) VALUES (1), (2), (3)").arg(t));
        // Deleting 1 also takes its child 2 and both sections' rows in every dependent table,
        // leaving only section 3's.
        SectionsCore::Delete(db, 1);
        QCOMPARE(db.scalar("SELECT GROUP_CONCAT(IDSECTION) FROM SECTIONS").toString(), QStringLiteral("3"));
        QCOMPARE(db.scalar("SELECT GROUP_CONCAT(IDSECTION) FROM USECASE").toString(), QStringLiteral("3"));
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM FUNCREQ WHERE IDSECTION = 3").toInt(), 1);
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM GLOSSARY").toInt(), 1);
        // DeleteStatements builds the statements for a section id; the third one is for FUNCREQ,
        // with the two blanks before WHERE that the comparison needs.
        QCOMPARE(SectionsCore::DeleteStatements(4)[2], QStringLiteral("DELETE FROM FUNCREQ  WHERE IDSECTION = 4"));
    }

    void projectFolder() {
        // The id is padded with zeros to four digits after "P", with a closing slash (7 gives
        // P0007/); a longer id keeps all its digits (P123456/).
        QCOMPARE(ProjectsCore::Folder(Opciones.pathPro, 7), Opciones.pathPro + "P0007/");
        QCOMPARE(ProjectsCore::Folder(Opciones.pathPro, 123456), Opciones.pathPro + "P123456/");
    }
};

QTEST_GUILESS_MAIN(TestListsCore)
#include "tst_lists_core.moc"
