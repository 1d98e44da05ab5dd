// Writes that stay whole: files written through a temporary file with every
// byte count checked (a disk that fills up is said, and the former file
// stays), and rows written together with what depends on them. The kill tests
// run a writer in a child process (this program, started on one test function)
// and kill it at random moments; what is left must hold its invariant.
#include "editors/tables/Editors.DataTemplate.Core.h"
#include "editors/figures/Formula.Core.h"
#include "foundation/UDM.Tables.h"
#include "foundation/Utils.h"
#include "main/document/Export.Document.h"
#include "main/document/Export.Files.h"
#include "main/document/Section.Html.h"
#include "main/document/Section.Insert.Core.h"
#include "main/special/Special.Gantt.Core.h"
#include "editors/plans/Gantt.Svg.h"
#include "main/document/Document.Builders.h"
#include "main/document/Document.Generate.h"
#include "platform/WholeFile.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <random>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const char* kChildMode = "MURELO_SAFETY_CHILD";
const char* kChildDb = "MURELO_SAFETY_DB";
const char* kChildFolder = "MURELO_SAFETY_FOLDER";

QByteArray readAll(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString templateDoc(int generation) {
    return QStringLiteral(R"({"flds":[{"id":"NAME","ti":"Nombre","ty":0,"de":0,"fo":""}],)"
                          R"("data":[{"NAME":"g%1"},{"NAME":"fila"}],"filt":[]})")
        .arg(generation);
}

// The number after "g" in text, -1 when there is none.
int generationIn(const QString& text) {
    static const QRegularExpression re(QStringLiteral("g(\\d+)"));
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QImage busyImage() {
    QImage img(900, 700, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    std::mt19937 rng(3);
    for (int i = 0; i < 4000; ++i) {
        p.setPen(QColor::fromRgb(rng() % 256, rng() % 256, rng() % 256));
        p.drawLine(rng() % 900, rng() % 700, rng() % 900, rng() % 700);
    }
    return img;
}

// A PNG that is whole: it ends with the IEND chunk and reads back.
bool wholePng(const QByteArray& bytes) {
    return bytes.endsWith(QByteArray("IEND\xAE\x42\x60\x82", 8)) && !QImage::fromData(bytes, "PNG").isNull();
}

// A project folder of `count` pictures of `size` bytes each, and the document
// that shows them.
QString exportFixture(const QString& project, int count, int size) {
    QDir().mkpath(project);
    QString html = QStringLiteral("<html><body>");
    for (int i = 1; i <= count; ++i) {
        const QString name = QStringLiteral("I%1.png").arg(i, 5, 10, QLatin1Char('0'));
        if (!QFile::exists(project + name)) WholeFile::Write(project + name, QByteArray(size, char('a' + i % 26)));
        html += QStringLiteral("<p>Figura %1</p><img src=\"%2\">").arg(i).arg(name);
    }
    return html;
}

// What an HTML export left in folder: for each export file, whether it and
// its picture folder are whole (the file names every picture, each copy
// complete); names a problem, or is empty.
QString exportsLeft(const QString& folder, const QString& project, int count) {
    const QDir dir(folder);
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (entry.startsWith('.')) continue; // a killed export's own folder or file, checked apart
        if (entry.endsWith(".html")) {
            const QString base = entry.chopped(5);
            const QString text = QString::fromUtf8(readAll(dir.filePath(entry)));
            if (text.count(QStringLiteral("src=\"%1_archivos/").arg(base)) != count) return entry + ": cut file";
            if (!dir.exists(base + "_archivos")) return entry + ": no picture folder";
            continue;
        }
        if (!entry.endsWith("_archivos")) return entry + ": unknown";
        const QString base = entry.chopped(9);
        if (!dir.exists(base + ".html")) return entry + ": picture folder without its file";
        const QDir pictures(dir.filePath(entry));
        const QStringList files = pictures.entryList(QDir::Files | QDir::Hidden);
        if (files.size() != count) return entry + QStringLiteral(": %1 pictures").arg(files.size());
        for (const QString& f : files)
            if (readAll(pictures.filePath(f)) != readAll(project + f)) return entry + "/" + f + ": cut copy";
    }
    return {};
}

} // namespace

class TestSafetyWrites : public QObject {
    Q_OBJECT
private:
    // Starts this program on childLoop in mode, lets it write, kills it at a
    // random moment after its first write, `rounds` times; check runs after each kill.
    void killRounds(const QByteArray& mode, const QString& db, const QString& folder, int rounds,
                    const std::function<void(int round)>& check, unsigned seed = 11) {
        std::mt19937 rng(seed);
        for (int round = 0; round < rounds; ++round) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(kChildMode, mode);
            env.insert(kChildDb, db);
            env.insert(kChildFolder, folder);
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childLoop")});
            QVERIFY(child.waitForStarted());
            QElapsedTimer t;
            t.start();
            while (!child.readAllStandardOutput().contains("ready") && t.elapsed() < 30000)
                child.waitForReadyRead(100);
            QVERIFY2(child.state() == QProcess::Running, child.readAllStandardError().constData());
            QTest::qSleep(int(rng() % 120));
            child.kill();
            QVERIFY(child.waitForFinished(10000));
            check(round);
            if (QTest::currentTestFailed()) return;
        }
    }

private slots:
    // The writer run by the kill tests; skipped when run on its own.
    void childLoop() {
        const QByteArray mode = qgetenv(kChildMode);
        if (mode.isEmpty()) QSKIP("runs only as the child of a kill test");
        const QString folder = QString::fromUtf8(qgetenv(kChildFolder));
        QTextStream out(stdout);
        auto ready = [&out, said = false]() mutable {
            if (said) return;
            out << "ready" << Qt::endl;
            said = true;
        };
        if (mode == "htmlexport") {
            // One export after another, each to a name of its own.
            const QString project = folder + "/proyecto/";
            const QString html = exportFixture(project, 40, 256 * 1024);
            for (int n = 1;; ++n) {
                ExportDocument::WriteDocumentHtml(QStringLiteral("%1/salida/informe%2.html").arg(folder).arg(n), html,
                                                  {project, {}});
                ready();
            }
        }
        if (mode == "png") {
            const QImage img = busyImage();
            for (;;) {
                TUtils::AdjustPng(img, folder + "/dibujo.png");
                ready();
            }
        }
        SqlDatabase db;
        db.open(QString::fromUtf8(qgetenv(kChildDb)));
        if (mode == "template") {
            DataTables::TableRenderContext ctx;
            for (int g = 1;; ++g) {
                DataTemplateEdit::SaveTemplate(db, 5, Json::parseObject(templateDoc(g)), ctx);
                ready();
            }
        }
        if (mode == "ganttplan") {
            // The plan's own drawing, stored again and again.
            const QString svg = GanttPlan::Svg(db, 5, GanttPlan::PlanRange(db, 5), JsonValue::object());
            for (int g = 1;; ++g) {
                SpecialGantt::StoreSection(db, 5, folder + "/", svg, QStringLiteral("{\"g\":\"g%1\"}").arg(g), 100);
                ready();
            }
        }
        if (mode == "gantt") {
            for (int g = 1;; ++g) {
                const QString svg = QStringLiteral("<svg><!-- g%1 -->%2</svg>").arg(g).arg(QString(20000, u'x'));
                SpecialGantt::StoreSection(db, 5, folder + "/", svg, QStringLiteral("{\"g\":\"g%1\"}").arg(g), 100);
                ready();
            }
        }
        QFAIL("unknown mode");
    }

    // Killed while saving a template, the records and every table bound to
    // them are of one generation.
    void templateSaveKilledKeepsTablesWithRecords() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        SqlDatabase& db = DM->Db();
        const QString view = R"({"ver":1,"title":"L","showtitle":true,"columns":[{"id":"NAME","style":{}}],"data":{}})";
        db.exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDTIPO,NAME,DATA,HTML) VALUES (5,1,8,'Plantilla'," +
                sqlQuote(templateDoc(0)) + ",'')," +
                "(6,1,0,'a',NULL,'<p>x</p><table id=\"Tbd1\"><tr><td>g0</td></tr></table>'),"
                "(7,1,0,'b',NULL,'<table id=\"Tbd2\"><tr><td>g0</td></tr></table>')");
        db.exec("INSERT INTO TABLEDATA (IDTABLEDATA,IDPROJECT,IDSECTION,IDSECDATA,VIEWDATA) VALUES (1,1,6,5," +
                sqlQuote(view) + "),(2,1,7,5," + sqlQuote(view) + ")");
        int moved = 0;
        killRounds("template", db.path(), env.root(), 12, [&](int round) {
            const int records =
                generationIn(db.scalar("SELECT DATA FROM SECTIONS WHERE IDSECTION = 5").toString());
            const int a = generationIn(db.scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 6").toString());
            const int b = generationIn(db.scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 7").toString());
            QVERIFY2(records == a && records == b,
                     qPrintable(QString("round %1: records %2, tables %3 and %4").arg(round).arg(records).arg(a).arg(b)));
            if (records > 0) ++moved;
        });
        QVERIFY(moved > 0);
        QCOMPARE(db.scalar("PRAGMA integrity_check").toString(), QString("ok"));
    }

    // Killed while writing a diagram picture, the file under its name is
    // either the former whole picture or the new whole one.
    void pngWriteKilledLeavesWholePicture() {
        QTemporaryDir dir;
        int present = 0;
        killRounds("png", {}, dir.path(), 12, [&](int round) {
            const QString file = dir.filePath("dibujo.png");
            if (!QFile::exists(file)) return;
            ++present;
            QVERIFY2(wholePng(readAll(file)), qPrintable(QString("round %1: cut picture").arg(round)));
        });
        QVERIFY(present > 0);
    }

    // Killed while storing a Gantt plan, the picture on disk is never of
    // another plan than the stored one (a missing picture is drawn again).
    void ganttStoreKilledNeverDisagrees() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        SqlDatabase& db = DM->Db();
        db.exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDTIPO,NAME,DATA,HTML) VALUES (5,1,9,'Plan','','')");
        const QString folder = env.root() + "/proyecto";
        QDir().mkpath(folder);
        const QString picture = SpecialGantt::PictureFile(folder + "/", 5);
        int present = 0;
        // The picture is there only between its writing and the next store's
        // commit: on a busy machine a batch of kills may find none, so more
        // batches are run until some find it.
        for (unsigned batch = 0; batch < 5 && present == 0 && !QTest::currentTestFailed(); ++batch)
            killRounds("gantt", db.path(), folder, 12, [&](int round) {
                const int stored = generationIn(db.scalar("SELECT DATA FROM SECTIONS WHERE IDSECTION = 5").toString());
                if (!QFile::exists(picture)) return;
                ++present;
                const int drawn = generationIn(QString::fromUtf8(readAll(picture)));
                QVERIFY2(drawn == stored,
                         qPrintable(QString("round %1: plan %2, picture %3").arg(round).arg(stored).arg(drawn)));
            }, 11 + batch);
        QVERIFY(present > 0);
    }

    // Killed while storing a Gantt plan, the project's PDF still prints the
    // plan's chart: a picture the crash left missing is drawn before printing.
    void ganttStoreKilledStillPrintsChart() {
        if (QStandardPaths::findExecutable("weasyprint").isEmpty() ||
            QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("needs weasyprint and pdftotext");
        TestEnv env;
        QVERIFY(env.startDataModule());
        SqlDatabase& db = DM->Db();
        const QString folder = env.root() + "/proyecto";
        QDir().mkpath(folder);
        db.exec("INSERT INTO PROJECTS (IDPROJECT,NAME,STATE) VALUES (1,'Pedidos',0)");
        db.exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDPARENT,IDTIPO,STATE,NAME,POSIT,PRINTTITLE,HEADSTYLE,HTML) "
                "VALUES (5,1,0,5,1,'Plan',1,1,'h2'," +
                sqlQuote(DocBuild::GanttHtml(100, 5, folder + "/")) + ")");
        db.exec("INSERT INTO GANTTACT (IDSECTION,IDLINKED,IDTASK,POSIT,NAME,DATEINI,DATEFIN,PERSONS,HOURS,COLOR) "
                "VALUES (5,0,0,1,'Toma de requisitos',45355,45380,2,40,255)");
        const QString picture = SpecialGantt::PictureFile(folder + "/", 5);
        const QString pdf = env.root() + "/proyecto.pdf";
        int missing = 0;
        bool keptPrinted = false;
        killRounds("ganttplan", db.path(), folder, 30, [&](int round) {
            const bool gone = !QFile::exists(picture);
            // Every round that lost the picture, and one that kept it.
            if (!gone && keptPrinted) return;
            if (gone) ++missing;
            else keptPrinted = true;
            QFile::remove(pdf);
            const ProjectDoc::TGenerated g = ProjectDoc::ExportProjectPdf(
                db, 1, folder + "/", true, JsonValue::object(), JsonValue::object(), pdf, Paged::Options{});
            QVERIFY2(g.paged.ok(), qPrintable(g.paged.detail));
            QVERIFY2(g.pictureFailures.isEmpty(), qPrintable(g.pictureFailures.join('\n')));
            QProcess text;
            text.start("pdftotext", {pdf, "-"});
            QVERIFY(text.waitForFinished(60000));
            const QString printed = QString::fromUtf8(text.readAllStandardOutput());
            QVERIFY2(printed.contains("Toma de requisitos"),
                     qPrintable(QString("round %1 (picture %2): %3").arg(round).arg(gone ? "lost" : "kept", printed)));
        });
        // The crash this is about happened at least once.
        QVERIFY2(missing > 0, "no round lost the picture");
    }

    // Killed while exporting the document as HTML, an export is there whole
    // (its file and every picture) or not at all; what the killed one was
    // making is hidden beside it and is gone after the next export to its name.
    void htmlExportKilledLeavesNothingHalfMade() {
        QTemporaryDir dir;
        const QString project = dir.filePath("proyecto/");
        const QString html = exportFixture(project, 40, 256 * 1024);
        const QString out = dir.filePath("salida");
        QVERIFY(QDir().mkpath(out));
        int leftovers = 0;
        killRounds("htmlexport", {}, dir.path(), 10, [&](int round) {
            const QString problem = exportsLeft(out, project, 40);
            QVERIFY2(problem.isEmpty(), qPrintable(QString("round %1: %2").arg(round).arg(problem)));
            // The next export to the killed one's name clears what it left.
            const QStringList hidden = QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                                           .filter(QRegularExpression("^\\."));
            for (const QString& entry : hidden) {
                ++leftovers;
                const QRegularExpression re("^\\.(informe\\d+)(_archivos|\\.html)\\.parte-\\d+");
                const auto m = re.match(entry);
                QVERIFY2(m.hasMatch(), qPrintable(entry));
                ExportDocument::WriteDocumentHtml(out + "/" + m.captured(1) + ".html", html, {project, {}});
            }
            QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                         .filter(QRegularExpression("^\\.")),
                     QStringList());
            QCOMPARE(exportsLeft(out, project, 40), QString());
        });
        // The kill came while an export was being made at least once.
        QVERIFY(leftovers > 0);
    }

    // An HTML export onto a real disk that fills up while its pictures are
    // copied: the failure is said, nothing of the export stays.
    void htmlExportOnFullDiskLeavesNothing() {
        QTemporaryDir dir;
        const QString mnt = dir.filePath("lleno");
        QDir().mkpath(mnt);
        if (::geteuid() != 0 || ::mount("tmpfs", mnt.toUtf8().constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("needs a small file system of its own (root)");
        // 48 pictures, 3 MB, onto 1 MB.
        const QString project = dir.filePath("proyecto/");
        const QString html = exportFixture(project, 48, 64 * 1024);
        QString error;
        try {
            ExportDocument::WriteDocumentHtml(mnt + "/informe.html", html, {project, {}});
        } catch (const FileError& e) {
            error = QString::fromUtf8(e.what());
        }
        const QStringList left = QDir(mnt).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // With room again, the same export is whole.
        QString problem = "-";
        if (::mount("tmpfs", mnt.toUtf8().constData(), "tmpfs", MS_REMOUNT, "size=8m") == 0) {
            ExportDocument::WriteDocumentHtml(mnt + "/informe.html", html, {project, {}});
            problem = exportsLeft(mnt, project, 48);
        }
        ::umount(mnt.toUtf8().constData());
        QVERIFY2(error.contains("no queda espacio en el disco"), qPrintable(error));
        QCOMPARE(left, QStringList());
        QCOMPARE(problem, QString());
    }

    // Every file writer, on a disk that fills up: the failure is said in
    // Spanish with its cause, the former file stays, no temporary file is left.
    void fullDiskIsSaidAndKeepsFormerFile_data() {
        QTest::addColumn<int>("writer");
        QTest::newRow("file writer") << 0;
        QTest::newRow("gantt picture") << 1;
        QTest::newRow("formula drawing") << 2;
        QTest::newRow("export file") << 3;
        QTest::newRow("png picture") << 4;
        QTest::newRow("bmp picture") << 5;
        QTest::newRow("replacing writer") << 6;
        QTest::newRow("export picture written") << 7;
        QTest::newRow("export picture copied") << 8;
    }
    void fullDiskIsSaidAndKeepsFormerFile() {
        QFETCH(int, writer);
        QTemporaryDir dir;
        const QString folder = dir.path() + "/";
        const QString mathml = "<math><mi>x</mi></math>";
        const QString file = writer == 1   ? SpecialGantt::PictureFile(folder, 5)
                             : writer == 2 ? Formula::DrawingFile(folder, mathml)
                                           : folder + "salida.bin";
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QVERIFY(WholeFile::Write(file, "anterior"));
        const QStringList before = QDir(QFileInfo(file).path()).entryList(QDir::Files);
        const QString big(5000, u'x');
        QString error;
        bool ok = true;
        WholeFile::SetWriteLimitForTests(100);
        try {
            switch (writer) {
            case 0:
                ok = WholeFile::Write(file, big.toUtf8(), &error);
                break;
            case 1:
                SpecialGantt::WritePicture(file, "<svg>" + big + "</svg>");
                break;
            case 2:
                ok = Formula::KeepDrawing(folder, mathml, "<svg>" + big + "</svg>");
                error = "-";
                break;
            case 3:
                ok = ExportFiles::WriteFile(file, big.toUtf8(), &error);
                break;
            case 4:
                TUtils::WriteImage(busyImage(), file, "PNG");
                break;
            case 5:
                TUtils::WriteImage(busyImage(), file, "BMP");
                break;
            case 6:
                ok = SectionInsert::WriteFileReplacing(file, big.toUtf8());
                error = "-";
                break;
            case 7:
                ok = WholeFile::WriteUnsynced(file, big.toUtf8(), &error);
                break;
            case 8: {
                QFile source(dir.filePath("fuente.bin"));
                if (source.open(QIODevice::WriteOnly)) source.write(big.toUtf8());
                source.close();
                ok = WholeFile::CopyUnsynced(source.fileName(), file, &error);
                QFile::remove(source.fileName());
                break;
            }
            }
        } catch (const FileError& e) {
            ok = false;
            error = QString::fromUtf8(e.what());
        }
        WholeFile::SetWriteLimitForTests(-1);
        QVERIFY2(!ok, "reported as written");
        if (error != "-")
            QVERIFY2(error.startsWith(QStringLiteral("No se ha podido escribir el archivo «%1»: no queda espacio en el disco")
                                          .arg(file)),
                     qPrintable(error));
        QCOMPARE(readAll(file), QByteArray("anterior"));
        QCOMPARE(QDir(QFileInfo(file).path()).entryList(QDir::Files), before);
    }

    // A picture that cannot be written is said in Spanish, with the cause.
    void pictureNotWrittenIsSaid() {
        QTemporaryDir dir;
        const QString file = dir.filePath("no-existe/dibujo.png");
        try {
            TUtils::AdjustPng(busyImage(), file);
            QFAIL("reported as written");
        } catch (const FileError& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("No se ha podido escribir el archivo «%1»: la carpeta no existe.").arg(file));
        }
    }

    // The same on a real small disk, where the system cuts the write short
    // without an error of its own.
    void realFullDiskIsSaid() {
        QTemporaryDir dir;
        const QString mnt = dir.filePath("lleno");
        QDir().mkpath(mnt);
        if (::geteuid() != 0 || ::mount("tmpfs", mnt.toUtf8().constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("needs a small file system of its own (root)");
        const QString file = mnt + "/plan.svg";
        QString error;
        QVERIFY(WholeFile::Write(file, "anterior", &error));
        const bool ok = WholeFile::Write(file, QByteArray(200000, 'x'), &error);
        // An export's picture copied from file to file by the kernel.
        const QString big = dir.filePath("grande.png");
        QVERIFY(WholeFile::Write(big, QByteArray(200000, 'y')));
        QString copyError;
        const bool copied = WholeFile::CopyUnsynced(big, file, &copyError);
        const QByteArray kept = readAll(file);
        const QStringList left = QDir(mnt).entryList(QDir::Files | QDir::Hidden);
        ::umount(mnt.toUtf8().constData());
        QVERIFY(!ok);
        QVERIFY2(error.contains("no queda espacio en el disco"), qPrintable(error));
        QVERIFY(!error.contains("Unknown error"));
        QVERIFY(!copied);
        QVERIFY2(copyError.contains("no queda espacio en el disco"), qPrintable(copyError));
        QCOMPARE(kept, QByteArray("anterior"));
        QCOMPARE(left, QStringList{"plan.svg"});
    }

    // The pictures of an export are copied and written without a sync each,
    // still whole: a former file is replaced only by the complete new one and
    // keeps its permissions, nothing temporary stays, and a source that cannot
    // be read is said as such.
    void unsyncedCopiesAreWhole() {
        QTemporaryDir dir;
        const QString source = dir.filePath("foto.png");
        QByteArray bytes;
        for (int i = 0; i < 300000; ++i)
            bytes += char(i * 7 % 251);
        QVERIFY(WholeFile::Write(source, bytes));
        const QString target = dir.filePath("copia/foto.png");
        QVERIFY(QDir().mkpath(dir.filePath("copia")));
        QVERIFY(WholeFile::Write(target, "anterior"));
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QString error;
        QVERIFY2(WholeFile::CopyUnsynced(source, target, &error), qPrintable(error));
        QCOMPARE(readAll(target), bytes);
        QCOMPARE(QFile::permissions(target), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                 QFile::ReadUser | QFile::WriteUser);
        QVERIFY2(WholeFile::WriteUnsynced(dir.filePath("copia/dibujo.svg"), "<svg/>", &error), qPrintable(error));
        QCOMPARE(readAll(dir.filePath("copia/dibujo.svg")), QByteArray("<svg/>"));
        QVERIFY2(WholeFile::SyncFolder(dir.filePath("copia"), &error), qPrintable(error));
        QCOMPARE(QDir(dir.filePath("copia")).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"dibujo.svg", "foto.png"}));

        const QString missing = dir.filePath("no-existe.png");
        QVERIFY(!WholeFile::CopyUnsynced(missing, target, &error));
        QVERIFY2(error.startsWith(QStringLiteral("No se ha podido leer el archivo «%1»").arg(missing)), qPrintable(error));
        QVERIFY(!WholeFile::CopyUnsynced(dir.path(), target, &error));
        QCOMPARE(readAll(target), bytes);
        QVERIFY(!WholeFile::SyncFolder(dir.filePath("no-existe"), &error));
        QVERIFY2(error.contains("la carpeta no existe"), qPrintable(error));
    }

    // An image figure whose picture cannot be copied leaves no row; a file of
    // the next number's name that no row names stays as it is (the sections
    // may show it): the figure takes the number after it.
    void figureInsertIsWholeOrNothing() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        SqlDatabase& db = DM->Db();
        QTemporaryDir dir;
        const QString folder = dir.path() + "/proyecto/";
        QDir().mkpath(folder);
        QString error;
        QVERIFY(!SectionInsert::InsertImageFigure(db, 1, 3, "Nada", dir.filePath("no-existe.png"), folder, &error));
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM FIGURES").toInt(), 0);
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());

        const QString source = dir.filePath("foto.png");
        QVERIFY(busyImage().save(source));
        // A picture of the next number that no row names.
        const int next = db.scalar("SELECT COALESCE(MAX(seq), 0) + 1 FROM sqlite_sequence WHERE name = 'FIGURES'").toInt();
        const QString orphan = folder + SectionHtml::ImageFileName(next, ".png");
        QVERIFY(WholeFile::Write(orphan, "resto"));
        const auto figure = SectionInsert::InsertImageFigure(db, 1, 3, "Foto", source, folder, &error);
        QVERIFY2(figure.has_value(), qPrintable(error));
        QCOMPARE(figure->second, SectionHtml::ImageFileName(next + 1, ".png"));
        QCOMPARE(readAll(orphan), QByteArray("resto"));
        QCOMPARE(readAll(folder + figure->second), readAll(source));
        QCOMPARE(db.scalar(QString("SELECT NAME FROM FIGURES WHERE IDFIGURE = %1").arg(figure->first)).toString(),
                 figure->second);
    }
};

QTEST_GUILESS_MAIN(TestSafetyWrites)
#include "tst_safety_writes.moc"
