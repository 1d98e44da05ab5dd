// The rows and files behind a pasted copy of a figure, listing or table: a
// copy (its id repeats in the text, or its row belongs to another section or
// project) gets a row and a picture of its own; an item cut and pasted back
// into its own section keeps its row; nothing is left half made.
#include "foundation/UDM.h"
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
} // namespace

class TestSectionPaste : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    QTemporaryDir dir;

private slots:
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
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
        QTest::addColumn<int>("section");
        QTest::addColumn<bool>("repeated");
        QTest::addColumn<bool>("expected");
        QTest::newRow("picture repeated in its section") << "Img4" << 10 << true << true;
        QTest::newRow("picture cut and pasted back") << "Img4" << 10 << false << false;
        QTest::newRow("picture from another section") << "Img4" << 11 << false << true;
        QTest::newRow("picture from another project") << "Img5" << 10 << false << true;
        QTest::newRow("listing from another section") << "PCO3" << 10 << false << true;
        QTest::newRow("plain table repeated") << "Tbn5" << 10 << true << true;
        QTest::newRow("a data table's id is no plain table") << "Tbn6" << 10 << true << false;
        QTest::newRow("id without a row") << "Uml9" << 10 << true << false;
        QTest::newRow("diagram figure: the diagram's own number") << "Drw3" << 10 << true << false;
        QTest::newRow("not an item") << "Img" << 10 << true << false;
    }
    void needsCopy() {
        QFETCH(QString, id);
        QFETCH(int, section);
        QFETCH(bool, repeated);
        QFETCH(bool, expected);
        QCOMPARE(SectionPaste::NeedsCopy(DM->Db(), 1, section, {id, QString(), repeated}), expected);
    }

    // A picture copy: a new FIGURES row of the section and the shown picture
    // copied into the project folder under the new number.
    void pictureCopied() {
        const QString other = dir.filePath("P0002/I00005.png");
        writeFile(other, "png bytes");
        const QString folder = dir.filePath("P0001/");
        const auto copy = SectionPaste::CopyItem(DM->Db(), 1, 10, {"Img5", other, false}, folder, nullptr);
        QVERIFY(copy);
        QVERIFY(copy->number > 5);
        QCOMPARE(copy->src, folder + QStringLiteral("I%1.png").arg(copy->number, 5, 10, QLatin1Char('0')));
        QCOMPARE(readFile(copy->src), QByteArray("png bytes"));
        QCOMPARE(scalarText(QStringLiteral("SELECT IDPROJECT || '|' || IDSECTION || '|' || IDDRAW || '|' || NAME || '|' "
                                           "|| DESCRIP FROM FIGURES WHERE IDFIGURE = %1").arg(copy->number)),
                 QStringLiteral("1|10|0|I%1.png|Otra").arg(copy->number, 5, 10, QLatin1Char('0')));
    }

    // A PlantUML copy whose picture cannot be read leaves no row behind and says which file.
    void missingPictureLeavesNothing() {
        QString error;
        const QString missing = dir.filePath("nada/U00002.svg");
        QVERIFY(!SectionPaste::CopyItem(DM->Db(), 1, 10, {"Uml2", missing, true}, dir.filePath("P0001/"), &error));
        QCOMPARE(error, missing);
        QCOMPARE(scalarInt("SELECT COUNT(*) FROM CODEPRO"), 2);

        writeFile(missing, "<svg/>");
        const auto copy = SectionPaste::CopyItem(DM->Db(), 1, 10, {"Uml2", missing, true}, dir.filePath("P0001/"), &error);
        QVERIFY(copy);
        QCOMPARE(readFile(copy->src), QByteArray("<svg/>"));
        QCOMPARE(scalarText(QStringLiteral("SELECT TIPO || '|' || TITLE || '|' || CODE FROM CODEPRO WHERE IDCODEPRO = %1")
                                .arg(copy->number)),
                 QStringLiteral("2|Flujo|a -> b"));
    }

    // Listings and tables: the row copied, a table's style naming the copy
    // (another table whose name begins alike keeps its own).
    void rowsCopied() {
        const auto listing = SectionPaste::CopyItem(DM->Db(), 1, 10, {"PCO3", QString(), false}, QString(), nullptr);
        QVERIFY(listing);
        QCOMPARE(scalarText(QStringLiteral("SELECT IDSECTION || '|' || TIPO || '|' || IDLNG || '|' || CODE FROM CODEPRO "
                                           "WHERE IDCODEPRO = %1").arg(listing->number)),
                 QStringLiteral("10|1|7|x := 1;"));

        const auto plain = SectionPaste::CopyItem(DM->Db(), 1, 10, {"Tbn5", QString(), true}, QString(), nullptr);
        QVERIFY(plain && plain->tableStyle);
        const QString n = QString::number(plain->number);
        QCOMPARE(scalarText("SELECT IDSECDATA || '|' || VIEWDATA || '|' || TBSTYLE FROM TABLEDATA WHERE IDTABLEDATA = " + n),
                 "0|{\"w\":50}|.Tbn" + n + " td {color: red} #Tbn" + n + " tr {x: 1} .Tbn50 td {y: 2}");

        const auto data = SectionPaste::CopyItem(DM->Db(), 1, 10, {"Tbd6", QString(), true}, QString(), nullptr);
        QVERIFY(data);
        QCOMPARE(scalarText(QStringLiteral("SELECT IDSECDATA || '|' || VIEWDATA || '|' || TBSTYLE FROM TABLEDATA "
                                           "WHERE IDTABLEDATA = %1").arg(data->number)),
                 QStringLiteral("12|{\"f\":[1]}|#Tbd%1 th {z: 3}").arg(data->number));
    }
};

QTEST_GUILESS_MAIN(TestSectionPaste)

#include "tst_section_paste.moc"
