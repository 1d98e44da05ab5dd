// The rows and files behind a pasted copy of a figure, listing or table: a
// copy (its id repeats in the text, or its row belongs to another section or
// project) gets a row and a picture of its own; an item cut and pasted back
// into its own section keeps its row; nothing is left half made. A copy's
// picture is the file its row names, inside its project's folder (or the
// picture folders), and only when it is a picture; a new figure never takes
// the place of a file already in the project folder.
#include "foundation/UDM.h"
#include "main/data/Projects.Core.h"
#include "main/document/Section.Html.h"
#include "main/document/Section.Insert.Core.h"
#include "main/document/Section.Paste.Core.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
int scalarInt(const QString& sql) { return DM->Db().scalar(sql).toInt(); }
QString scalarText(const QString& sql) { return DM->Db().scalar(sql).toString(); }

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray kPng = QByteArray("\x89PNG\r\n\x1a\n", 8) + "png bytes";
const QByteArray kSvg = "<?xml version=\"1.0\"?>\n<!-- uml -->\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>";

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}
} // namespace

class TestSectionPaste : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    QTemporaryDir dir;
    QString root;          // the folder of the project folders
    SectionPaste::TPictureFolders folders;

    QString projectFolder(int id) const { return ProjectsCore::Folder(root, id); }

private slots:
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        root = dir.filePath("Pro/");
        folders = {root, {dir.filePath("Img/"), dir.filePath("Draw/")}};
        SqlDatabase& db = DM->Db();
        // Project 1, sections 10 and 11; project 2, section 20.
        db.exec("INSERT INTO FIGURES (IDFIGURE, IDPROJECT, IDSECTION, IDUSER, IDDRAW, POSIT, NAME, DESCRIP) VALUES "
                "(4, 1, 10, 0, 0, 0, 'I00004.png', 'Vista'), (5, 2, 20, 0, 0, 0, 'I00005.png', 'Otra')");
        db.exec("INSERT INTO CODEPRO (IDCODEPRO, IDPROJECT, IDSECTION, IDLNG, TIPO, TITLE, CODE) VALUES "
                "(2, 1, 10, 0, 2, 'Flujo', 'a -> b'), (3, 1, 11, 7, 1, NULL, 'x := 1;')");
        db.exec("INSERT INTO TABLEDATA (IDTABLEDATA, IDPROJECT, IDSECTION, IDSECDATA, VIEWDATA, TBSTYLE) VALUES "
                "(5, 1, 10, 0, '{\"w\":50}', '.Tbn5 td {color: red} #Tbn5 tr {x: 1} .Tbn50 td {y: 2}'),"
                "(6, 1, 10, 12, '{\"f\":[1]}', '#Tbd6 th {z: 3}')");
    }
    void cleanup() { env.reset(); }

    void needsCopy_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("section");
        QTest::addColumn<bool>("repeated");
        QTest::addColumn<bool>("expected");
        QTest::newRow("picture repeated in its section") << "Img4" << 1 << 10 << true << true;
        QTest::newRow("picture cut and pasted back") << "Img4" << 1 << 10 << false << false;
        QTest::newRow("picture from another section") << "Img4" << 1 << 11 << false << true;
        QTest::newRow("picture from another project") << "Img5" << 2 << 10 << false << true;
        QTest::newRow("row of another project than the copy's") << "Img5" << 1 << 10 << true << false;
        QTest::newRow("listing from another section") << "PCO3" << 1 << 10 << false << true;
        QTest::newRow("plain table repeated") << "Tbn5" << 1 << 10 << true << true;
        QTest::newRow("a data table's id is no plain table") << "Tbn6" << 1 << 10 << true << false;
        QTest::newRow("id without a row") << "Uml9" << 1 << 10 << true << false;
        QTest::newRow("diagram figure: the diagram's own number") << "Drw3" << 1 << 10 << true << false;
        QTest::newRow("not an item") << "Img" << 1 << 10 << true << false;
    }
    void needsCopy() {
        QFETCH(QString, id);
        QFETCH(int, from);
        QFETCH(int, section);
        QFETCH(bool, repeated);
        QFETCH(bool, expected);
        QCOMPARE(SectionPaste::NeedsCopy(DM->Db(), 1, section, {id, from, repeated}), expected);
    }

    // A picture copy: a new FIGURES row of the section and the row's picture
    // (in its own project's folder) copied into the project folder under the new number.
    void pictureCopied() {
        writeFile(projectFolder(2) + "I00005.png", kPng);
        const QString folder = projectFolder(1);
        const auto copy = SectionPaste::CopyItem(DM->Db(), 1, 10, {"Img5", 2, false}, folder, folders, nullptr);
        QVERIFY(copy);
        QVERIFY(copy->number > 5);
        QCOMPARE(copy->src, folder + QStringLiteral("I%1.png").arg(copy->number, 5, 10, QLatin1Char('0')));
        QCOMPARE(readFile(copy->src), kPng);
        QCOMPARE(scalarText(QStringLiteral("SELECT IDPROJECT || '|' || IDSECTION || '|' || IDDRAW || '|' || NAME || '|' "
                                           "|| DESCRIP FROM FIGURES WHERE IDFIGURE = %1").arg(copy->number)),
                 QStringLiteral("1|10|0|I%1.png|Otra").arg(copy->number, 5, 10, QLatin1Char('0')));
        QVERIFY(!QFileInfo::exists(SectionInsert::UnfinishedFilesJournal(root)));
    }

    // A PlantUML copy whose picture cannot be read leaves no row behind and says which file.
    void missingPictureLeavesNothing() {
        QString error;
        const QString svg = projectFolder(1) + "U00002.svg";
        QVERIFY(!SectionPaste::CopyItem(DM->Db(), 1, 10, {"Uml2", 1, true}, projectFolder(1), folders, &error));
        QCOMPARE(error, svg);
        QCOMPARE(scalarInt("SELECT COUNT(*) FROM CODEPRO"), 2);

        writeFile(svg, kSvg);
        const auto copy = SectionPaste::CopyItem(DM->Db(), 1, 10, {"Uml2", 1, true}, projectFolder(1), folders, &error);
        QVERIFY2(copy, qPrintable(error));
        QCOMPARE(readFile(copy->src), kSvg);
        QCOMPARE(scalarText(QStringLiteral("SELECT TIPO || '|' || TITLE || '|' || CODE FROM CODEPRO WHERE IDCODEPRO = %1")
                                .arg(copy->number)),
                 QStringLiteral("2|Flujo|a -> b"));
    }

    // What a copy's picture may be: only the file its row names, inside the
    // row's project folder or the picture folders once links are followed,
    // and only a picture (a drawing for a PlantUML figure). Anything else is
    // refused with no row and no file made.
    void sourcePicture_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");    // the row's NAME (Img), "" for a PlantUML figure
        QTest::addColumn<QString>("setup");   // what lies behind the name
        QTest::addColumn<bool>("copied");
        QTest::newRow("picture of the project") << "Img" << "I00007.png" << "png" << true;
        QTest::newRow("drawing named .svg") << "Img" << "I00007.svg" << "svg" << true;
        QTest::newRow("link into the picture folder") << "Img" << "I00007.png" << "link-img" << true;
        QTest::newRow("parent folders") << "Img" << "../../../../../../etc/passwd" << "" << false;
        QTest::newRow("absolute path") << "Img" << "/etc/passwd" << "" << false;
        QTest::newRow("file address") << "Img" << "file:///etc/passwd" << "" << false;
        QTest::newRow("link out of the folder") << "Img" << "I00007.png" << "link-passwd" << false;
        QTest::newRow("link to the process environment") << "Img" << "I00007.png" << "link-environ" << false;
        QTest::newRow("link to a picture outside") << "Img" << "I00007.png" << "link-outside" << false;
        QTest::newRow("text named as a picture") << "Img" << "I00007.png" << "text" << false;
        QTest::newRow("drawing named as a raster picture") << "Img" << "I00007.png" << "svg" << false;
        QTest::newRow("folder") << "Img" << "I00007.png" << "folder" << false;
        QTest::newRow("missing") << "Img" << "I00007.png" << "" << false;
        QTest::newRow("PlantUML drawing") << "Uml" << "" << "svg" << true;
        QTest::newRow("PlantUML file that is a raster picture") << "Uml" << "" << "png" << false;
        QTest::newRow("PlantUML file that is text") << "Uml" << "" << "text" << false;
        QTest::newRow("PlantUML link out of the folder") << "Uml" << "" << "link-passwd" << false;
    }
    void sourcePicture() {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, setup);
        QFETCH(bool, copied);
        SqlDatabase& db = DM->Db();
        const bool uml = kind == "Uml";
        if (uml)
            db.exec("INSERT INTO CODEPRO (IDCODEPRO, IDPROJECT, IDSECTION, IDLNG, TIPO, TITLE, CODE) "
                    "VALUES (7, 2, 20, 0, 2, 'Otro', 'x -> y')");
        else {
            SqlStatement st = db.prepare("INSERT INTO FIGURES (IDFIGURE, IDPROJECT, IDSECTION, IDUSER, IDDRAW, POSIT, "
                                         "NAME, DESCRIP) VALUES (7, 2, 20, 0, 0, 0, ?, 'Otra')");
            st.bind(1, name);
            st.run();
        }
        const QString source = projectFolder(2) + (uml ? SectionHtml::PlantUmlFileName(7) : name);
        QDir().mkpath(projectFolder(2));
        const QString outside = dir.filePath("fuera.png");
        writeFile(outside, kPng);
        writeFile(dir.filePath("Img/foto.png"), kPng);
        if (setup == "png") writeFile(source, kPng);
        else if (setup == "svg") writeFile(source, kSvg);
        else if (setup == "text") writeFile(source, "root:x:0:0:root:/root:/bin/bash\n");
        else if (setup == "folder") QDir().mkpath(source);
        else if (setup == "link-img") QVERIFY(QFile::link(dir.filePath("Img/foto.png"), source));
        else if (setup == "link-passwd") QVERIFY(QFile::link("/etc/passwd", source));
        else if (setup == "link-environ") QVERIFY(QFile::link("/proc/self/environ", source));
        else if (setup == "link-outside") QVERIFY(QFile::link(outside, source));

        const QString folder = projectFolder(1);
        QDir().mkpath(folder);
        const int figures = scalarInt("SELECT COUNT(*) FROM FIGURES"), codes = scalarInt("SELECT COUNT(*) FROM CODEPRO");
        QString error;
        const auto copy = SectionPaste::CopyItem(db, 1, 10, {kind + "7", 2, false}, folder, folders, &error);
        QCOMPARE(copy.has_value(), copied);
        if (copied) {
            QCOMPARE(filesIn(folder), QStringList{QFileInfo(copy->src).fileName()});
            QCOMPARE(readFile(copy->src), setup == "svg" ? kSvg : kPng);
            return;
        }
        QVERIFY(!error.isEmpty());
        QCOMPARE(filesIn(folder), QStringList());
        QCOMPARE(scalarInt("SELECT COUNT(*) FROM FIGURES"), figures);
        QCOMPARE(scalarInt("SELECT COUNT(*) FROM CODEPRO"), codes);
    }

    // Listings and tables: the row copied, a table's style naming the copy
    // (another table whose name begins alike keeps its own).
    void rowsCopied() {
        const auto listing = SectionPaste::CopyItem(DM->Db(), 1, 10, {"PCO3", 1, false}, QString(), folders, nullptr);
        QVERIFY(listing);
        QCOMPARE(scalarText(QStringLiteral("SELECT IDSECTION || '|' || TIPO || '|' || IDLNG || '|' || CODE FROM CODEPRO "
                                           "WHERE IDCODEPRO = %1").arg(listing->number)),
                 QStringLiteral("10|1|7|x := 1;"));

        const auto plain = SectionPaste::CopyItem(DM->Db(), 1, 10, {"Tbn5", 1, true}, QString(), folders, nullptr);
        QVERIFY(plain && plain->tableStyle);
        const QString n = QString::number(plain->number);
        QCOMPARE(scalarText("SELECT IDSECDATA || '|' || VIEWDATA || '|' || TBSTYLE FROM TABLEDATA WHERE IDTABLEDATA = " + n),
                 "0|{\"w\":50}|.Tbn" + n + " td {color: red} #Tbn" + n + " tr {x: 1} .Tbn50 td {y: 2}");

        const auto data = SectionPaste::CopyItem(DM->Db(), 1, 10, {"Tbd6", 1, true}, QString(), folders, nullptr);
        QVERIFY(data);
        QCOMPARE(scalarText(QStringLiteral("SELECT IDSECDATA || '|' || VIEWDATA || '|' || TBSTYLE FROM TABLEDATA "
                                           "WHERE IDTABLEDATA = %1").arg(data->number)),
                 QStringLiteral("12|{\"f\":[1]}|#Tbd%1 th {z: 3}").arg(data->number));

        // A record that names another project than the row's makes nothing.
        QVERIFY(!SectionPaste::CopyItem(DM->Db(), 1, 10, {"PCO3", 2, true}, QString(), folders, nullptr));
    }

    // A new figure (inserted or pasted) whose number's file name lies in the
    // project folder already, named by no row (a folder kept while the
    // database came from an older copy), takes the next free number: the
    // file stays as it was.
    void newFigureTakesFreeName() {
        const QString folder = projectFolder(1);
        SqlDatabase& db = DM->Db();
        const int next = db.scalar("SELECT seq + 1 FROM sqlite_sequence WHERE name = 'FIGURES'").toInt();
        const QString kept = folder + SectionHtml::ImageFileName(next, ".png");
        const QString keptToo = folder + SectionHtml::ImageFileName(next + 1, ".png");
        writeFile(kept, "shown by a section");
        writeFile(keptToo, "shown by another");
        QString error;
        const auto figure = SectionInsert::InsertImageFigureBytes(db, 1, 10, "Nueva", kPng, ".png", folder, &error);
        QVERIFY2(figure, qPrintable(error));
        QCOMPARE(figure->first, next + 2);
        QCOMPARE(figure->second, SectionHtml::ImageFileName(next + 2, ".png"));
        QCOMPARE(readFile(kept), QByteArray("shown by a section"));
        QCOMPARE(readFile(keptToo), QByteArray("shown by another"));
        QCOMPARE(readFile(folder + figure->second), kPng);
        QCOMPARE(scalarInt("SELECT COUNT(*) FROM FIGURES"), 3);

        // The same for a PlantUML figure; and for a pasted copy of a picture.
        const int nextUml = db.scalar("SELECT seq + 1 FROM sqlite_sequence WHERE name = 'CODEPRO'").toInt();
        const QString keptSvg = folder + SectionHtml::PlantUmlFileName(nextUml);
        writeFile(keptSvg, "<svg>old</svg>");
        const auto uml = SectionInsert::InsertPlantUmlFigure(db, 1, 10, "T", "a -> b", kSvg, folder, &error);
        QVERIFY2(uml, qPrintable(error));
        QCOMPARE(uml->first, nextUml + 1);
        QCOMPARE(readFile(keptSvg), QByteArray("<svg>old</svg>"));
        QCOMPARE(scalarInt(QStringLiteral("SELECT COUNT(*) FROM CODEPRO WHERE IDCODEPRO = %1").arg(nextUml)), 0);

        writeFile(projectFolder(2) + "I00005.png", kPng);
        const int nextCopy = db.scalar("SELECT seq + 1 FROM sqlite_sequence WHERE name = 'FIGURES'").toInt();
        const QString keptCopy = folder + SectionHtml::ImageFileName(nextCopy, ".png");
        writeFile(keptCopy, "kept");
        const auto copy = SectionPaste::CopyItem(db, 1, 10, {"Img5", 2, false}, folder, folders, &error);
        QVERIFY2(copy, qPrintable(error));
        QCOMPARE(copy->number, nextCopy + 1);
        QCOMPARE(readFile(keptCopy), QByteArray("kept"));
    }
};

QTEST_GUILESS_MAIN(TestSectionPaste)

#include "tst_section_paste.moc"
