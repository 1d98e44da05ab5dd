// A kill in the middle of a paste copy or an insert of a picture or a PlantUML
// figure leaves, after the next start, every row with its file and every file
// the program made with its row, and no temporary file; a picture of the
// project folder that no row names (shown by a section) is never removed. The
// process to kill is this program started again: it stops itself at a step
// of the sequence, or is killed at a random moment while it copies large
// pictures over and over.
#include "foundation/UDM.h"
#include "main/data/Projects.Core.h"
#include "main/document/Section.Html.h"
#include "main/document/Section.Insert.Core.h"
#include "main/document/Section.Paste.Core.h"
#include "platform/PendingFiles.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
const char* const kChildVariable = "MURELO_TEST_KILL_CHILD";
const QByteArray kSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"8\" height=\"4\"/></svg>";
// A picture a section shows that no row names: never to be touched.
const QString kShownOnly = QStringLiteral("I00900.png");

QByteArray picture(int size) {
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(size, 'p');
}

// The operations the child runs: once, or (count > 1) over and over.
bool runOperation(const QString& op) {
    SqlDatabase& db = DM->Db();
    const QString folder = ProjectsCore::Folder(Opciones.pathPro, 1);
    const SectionPaste::TPictureFolders folders{Opciones.pathPro, {Opciones.pathImg, Opciones.pathDraw}};
    QString error;
    if (op == "paste-picture")
        return SectionPaste::CopyItem(db, 1, 10, {"Img5", 2, false}, folder, folders, &error).has_value();
    if (op == "paste-plantuml")
        return SectionPaste::CopyItem(db, 1, 10, {"Uml2", 1, true}, folder, folders, &error).has_value();
    if (op == "insert-plantuml")
        return SectionInsert::InsertPlantUmlFigure(db, 1, 10, "T", "a -> b", kSvg, folder, &error).has_value();
    if (op == "insert-picture")
        return SectionInsert::InsertImageFigure(db, 1, 10, "Foto", Opciones.pathImg + "fuente.png", folder, &error)
            .has_value();
    return false;
}

// The child: "operation|step|count". Stops itself with SIGKILL at the step.
int runChild(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList parts = qEnvironmentVariable(kChildVariable).split('|');
    TDM dm;
    DM = &dm;
    if (!dm.DataModuleCreate()) return 3;
    const QByteArray step = parts.value(1).toLatin1();
    SectionInsert::SetStepHookForTests([step](const char* at) {
        if (step == at) ::raise(SIGKILL);
    });
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (int i = 0; i < parts.value(2).toInt(); ++i)
        if (!runOperation(parts.value(0))) return 2;
    return 0;
}
} // namespace

class TestPasteKills : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    QString folder;

    void setUpData(int pictureSize) {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
        SqlDatabase& db = DM->Db();
        db.exec("INSERT INTO FIGURES (IDFIGURE, IDPROJECT, IDSECTION, IDUSER, IDDRAW, POSIT, NAME, DESCRIP) "
                "VALUES (5, 2, 20, 0, 0, 0, 'I00005.png', 'Otra')");
        db.exec("INSERT INTO CODEPRO (IDCODEPRO, IDPROJECT, IDSECTION, IDLNG, TIPO, TITLE, CODE) "
                "VALUES (2, 1, 10, 0, 2, 'Flujo', 'a -> b')");
        folder = ProjectsCore::Folder(Opciones.pathPro, 1);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(ProjectsCore::Folder(Opciones.pathPro, 2)));
        const QByteArray big = picture(pictureSize);
        for (const QString& f : {ProjectsCore::Folder(Opciones.pathPro, 2) + "I00005.png", Opciones.pathImg + "fuente.png"}) {
            QFile out(f);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(big);
        }
        for (const auto& [name, bytes] : {std::pair{QStringLiteral("U00002.svg"), kSvg}, std::pair{kShownOnly, picture(10)}}) {
            QFile out(folder + name);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
        env->stopDataModule();
    }

    // Starts the child; with delayMs >= 0 kills it that long after it is ready.
    void runChildProcess(const QString& plan, int delayMs) {
        QProcess child;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QLatin1String(kChildVariable), plan);
        child.setProcessEnvironment(e);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForReadyRead(30000));
        if (delayMs >= 0) {
            QThread::msleep(static_cast<unsigned long>(delayMs));
            ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        }
        QVERIFY(child.waitForFinished(60000));
    }

    // What the next start finds after its sweep: every row with its file,
    // every file with its row (or the one no row names that was there
    // before), no temporary file, no journal.
    void checkAfterNextStart(const QString& what) {
        QVERIFY(env->startDataModule());
        SectionInsert::SweepUnfinishedFiles(DM->Db(), Opciones.pathPro);
        QStringList named{kShownOnly};
        SqlStatement figures = DM->Db().prepare("SELECT NAME FROM FIGURES WHERE IDPROJECT = 1 AND IDDRAW = 0");
        while (figures.next()) named << figures.text(0);
        SqlStatement codes = DM->Db().prepare("SELECT IDCODEPRO FROM CODEPRO WHERE IDPROJECT = 1 AND TIPO = 2");
        while (codes.next()) named << SectionHtml::PlantUmlFileName(codes.integer(0));
        named.sort();
        QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        files.sort();
        QVERIFY2(files == named, qPrintable(what + ": files " + files.join(",") + " rows " + named.join(",")));
        QVERIFY2(!QFileInfo::exists(SectionInsert::UnfinishedFilesJournal(Opciones.pathPro)), qPrintable(what));
        env->stopDataModule();
    }

private slots:
    void cleanup() { env.reset(); }

    // Stopped at each step: after the file is recorded as being made, after
    // it is written, after the row is stored (the journal not yet cleared),
    // and not at all.
    void killedAtEachStep_data() {
        QTest::addColumn<QString>("operation");
        for (const char* op : {"paste-picture", "paste-plantuml", "insert-plantuml", "insert-picture"})
            for (const char* step : {"recorded", "written", "stored", "none"})
                QTest::addRow("%s at %s", op, step) << QString::fromLatin1(op) + '|' + QLatin1String(step) + "|1";
    }
    void killedAtEachStep() {
        QFETCH(QString, operation);
        setUpData(1000);
        runChildProcess(operation, -1);
        checkAfterNextStart(operation);
        // A kill after the row was stored keeps the copy; before, nothing is kept.
        QVERIFY(env->startDataModule());
        const int made = DM->Db().scalar("SELECT COUNT(*) FROM FIGURES WHERE IDPROJECT = 1").toInt() +
                         DM->Db().scalar("SELECT COUNT(*) FROM CODEPRO WHERE IDPROJECT = 1").toInt() - 1;
        QCOMPARE(made, operation.contains("stored") || operation.contains("none") ? 1 : 0);
    }

    // Killed at random moments while large pictures and drawings are copied
    // over and over: after each kill the next start leaves nothing half made.
    void killedAtRandom_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("paste of a picture") << "paste-picture";
        QTest::newRow("insert of a PlantUML figure") << "insert-plantuml";
    }
    void killedAtRandom() {
        QFETCH(QString, operation);
        setUpData(6 * 1024 * 1024);
        for (int run = 0; run < 12; ++run) {
            const int delay = QRandomGenerator::global()->bounded(10, 300);
            runChildProcess(operation + "||1000", delay);
            checkAfterNextStart(QStringLiteral("%1, killed after %2 ms").arg(operation).arg(delay));
            // The copies that were made go, so that the disk does not fill.
            QVERIFY(env->startDataModule());
            SqlStatement made = DM->Db().prepare("SELECT NAME FROM FIGURES WHERE IDPROJECT = 1 UNION ALL "
                                                 "SELECT 'U' || substr('0000' || IDCODEPRO, -5) || '.svg' FROM CODEPRO "
                                                 "WHERE IDPROJECT = 1 AND IDCODEPRO > 2");
            while (made.next()) QFile::remove(folder + made.text(0));
            DM->Db().exec("DELETE FROM FIGURES WHERE IDPROJECT = 1");
            DM->Db().exec("DELETE FROM CODEPRO WHERE IDPROJECT = 1 AND IDCODEPRO > 2");
            env->stopDataModule();
        }
    }

    // The sweep removes only what the journal records as being made: a file
    // recorded whose row was stored stays, one whose row was not goes with
    // its temporary files; a file no entry names stays though no row names it.
    void sweepRemovesOnlyRecordedFiles() {
        setUpData(10);
        QVERIFY(env->startDataModule());
        SqlDatabase& db = DM->Db();
        db.exec("INSERT INTO FIGURES (IDFIGURE, IDPROJECT, IDSECTION, IDUSER, IDDRAW, POSIT, NAME, DESCRIP) "
                "VALUES (31, 1, 10, 0, 0, 0, 'I00031.png', 'Hecha')");
        const QString journal = SectionInsert::UnfinishedFilesJournal(Opciones.pathPro);
        for (const QString& name : {QStringLiteral("I00031.png"), QStringLiteral("I00032.png"),
                                    QStringLiteral("I00032.png.Ab12Cd"), QStringLiteral("U00033.svg"),
                                    QStringLiteral("U00033.svg.tmp77-0")}) {
            QFile f(folder + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(PendingFiles::Add(journal, {folder + "I00031.png", "Img 31"}));
        QVERIFY(PendingFiles::Add(journal, {folder + "I00032.png", "Img 32"}));
        QVERIFY(PendingFiles::Add(journal, {folder + "U00033.svg", "Uml 33"}));
        // A row of the number that names another file does not keep it.
        db.exec("INSERT INTO CODEPRO (IDCODEPRO, IDPROJECT, IDSECTION, IDLNG, TIPO, CODE) VALUES (33, 1, 10, 0, 1, 'x')");
        const QStringList removed = SectionInsert::SweepUnfinishedFiles(db, Opciones.pathPro);
        QCOMPARE(removed.size(), 4);
        QStringList files = QDir(folder).entryList(QDir::Files);
        files.sort();
        QCOMPARE(files, QStringList({"I00031.png", kShownOnly, "U00002.svg"}));
        QVERIFY(!QFileInfo::exists(journal));
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(kChildVariable)) return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestPasteKills tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_paste_kills.moc"
