// The source-folders dialog and the code-file picker, offscreen, over the
// data module's database.
#include "assistant/Code.Index.h"
#include "assistant/Code.Sources.h"
#include "assistant/Editors.Sources.h"
#include "assistant/Select.CodeFile.h"
#include "platform/Formats.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Creates the parent folders first, so deep paths such as the long Data.Access.Layer one can be
// written in one call; a failed open fails the test and leaves this helper without writing.
void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Runs one scalar query on the data module's database and converts the value to an int; it also
// fetches a single row id, as in the picker test.
int count(const QString& sql) {
    return DM->Db().scalar(sql).toInt();
}

// Builds a scripted answer for a directory picker: the accepting code plus the folder path to hand
// back.
DialogAnswer folder(const QString& path) {
    return {1, path};
}
// Answers for Question boxes, with no path attached.
const DialogAnswer kYes{6, {}};
const DialogAnswer kNo{7, {}};

// Produces "aviso 1" through "aviso n"; n = 0 gives an empty list, meaning no warnings.
QStringList warnings(int n) {
    QStringList w;
    for (int i = 1; i <= n; ++i)
        w << QStringLiteral("aviso %1").arg(i);
    return w;
}

} // namespace

// init runs before each test slot and cleanup after it, so every slot starts with a fresh
// environment, database and source tree.
class TestCodeSources : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // Root of the source tree that init writes under the environment's root folder.
    QString src;

    // Shows the widget and waits until it is exposed, so grab() captures the painted dialog; a PNG
    // is saved only when MURELO_SHOTS names a folder.
    void saveShot(QWidget* w, const QString& name) {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QString dir = qEnvironmentVariable("MURELO_SHOTS");
        if (!dir.isEmpty()) QVERIFY(w->grab().save(dir + "/" + name + ".png"));
    }

private slots:
    // Each test project starts with no code folders; every file written below exists to drive one
    // expected count, warning or picker entry.
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
        src = env->root() + "/code";
        writeFile(src + "/one/Main.pas", "unit Main;\ninterface\nuses Data;\ntype\n  TMain = class\n"
                                         "  public\n    procedure Run;\n  end;\nimplementation\nend.\n");
        writeFile(src + "/one/deep/er/and/deeper/folders/with/a/rather/long/name/Data.Access.Layer.pas",
                  "unit Data.Access.Layer;\ninterface\nprocedure Open;\nimplementation\nend.\n");
        // A third file in folder one, so folder one reports 3 files while only the two .pas files
        // appear in the picker.
        writeFile(src + "/one/readme.json", "{}\n");
        // One byte over kMaxTamanoCodigo, so reading folder two yields the "Se omite por tamaño"
        // warning.
        writeFile(src + "/two/Big.pas", QByteArray(kMaxTamanoCodigo + 1, ' '));
        writeFile(src + "/two/Small.pas", "unit Small;\n");
        // The folder name holds the same double space and parenthesis that the picker puts before
        // each count.
        writeFile(src + "/three/old  (copy)/Kept.pas", "unit Kept;\n");
        writeFile(src + "/web/app.js", "var a;\n");
    }
    void cleanup() {
        // Fails if any test leaves an override cursor set, including after the database error
        // path.
        QVERIFY(!QApplication::overrideCursor());
        env.reset();
    }

    // At most ten warnings are listed, CRLF-separated after "Avisos:"; the rest are summed up,
    // e.g. 25 warnings list 1 to 10 and then "... y 15 avisos mas." (25 - 10). With none, the
    // plain text comes back unchanged.
    void warningsText_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << 0 << "Hecho.";
        QTest::newRow("one") << 1 << "Hecho.\r\n\r\nAvisos:\r\naviso 1";
        QStringList ten;
        for (int i = 1; i <= 10; ++i)
            ten << "aviso " + QString::number(i);
        const QString tenText = "Hecho.\r\n\r\nAvisos:\r\n" + ten.join("\r\n");
        QTest::newRow("ten") << 10 << tenText;
        QTest::newRow("eleven") << 11 << tenText + "\r\n... y 1 avisos mas.";
        QTest::newRow("twenty five") << 25 << tenText + "\r\n... y 15 avisos mas.";
    }
    void warningsText() {
        QFETCH(int, n);
        QFETCH(QString, expected);
        QCOMPARE(CodeSources::TextoConAvisos("Hecho.", warnings(n)), expected);
    }

    // The box kind depends only on whether there are warnings: none shows an Info box, any shows a
    // Warning box; each expectation gives a kind and a fragment of the box text.
    void resultBoxKind() {
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Info, "Hecho.");
        boxes.expect(DialogKind::Warning, "... y 1 avisos mas.");
        CodeSources::MuestraResultado("Hecho.", {});
        CodeSources::MuestraResultado("Hecho.", warnings(11));
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY(boxes.allConsumed());
    }

    // Resumen sums across folders, 3 + 2 = 5 files and 40 + 5 = 45 declarations; an empty list
    // gets its own sentence.
    void summaryTexts() {
        QCOMPARE(CodeSources::Resumen({}),
                 QString("Este proyecto no tiene ninguna carpeta de codigo asociada."));
        QList<CodeSources::Carpeta> two(2);
        two[0].Archivos = 3;
        two[0].Simbolos = 40;
        two[1].Archivos = 2;
        two[1].Simbolos = 5;
        QCOMPARE(CodeSources::Resumen(two), QString("2 carpetas, 5 archivos, 45 declaraciones indexadas."));
        // Zero and negative day values both render as "-".
        QCOMPARE(CodeSources::TextoFecha(0), QString("-"));
        QCOMPARE(CodeSources::TextoFecha(-3), QString("-"));
        QCOMPARE(CodeSources::TextoFecha(DateTimeToDays(QDate(2026, 2, 7), QTime(9, 5))),
                 QString("07/02/2026 09:05"));
        TResumenIndice r;
        r.Segundos = 2.345;
        r.Archivos = 4;
        r.Simbolos = 17;
        // The expected text takes its decimal separator from the system locale, so 2.345 s, shown
        // as "2" + sep + "3", matches under any locale.
        const QString sep = QLocale::system().decimalPoint();
        QCOMPARE(CodeSources::TextoReleida(r), "Releida en 2" + sep + "3 s: 4 archivos y 17 declaraciones.");
    }

    void foldersDialog() {
        // A fixed clock makes the date column predictable; day comes before month in the output.
        Clock::setFixed(QDateTime(QDate(2026, 5, 6), QTime(17, 45)));
        TFSources dlg;
        dlg.Iniciar(1);
        // Project 1 has no folders yet, and without a selection both row commands stay disabled.
        QCOMPARE(dlg.lvCarpetas->topLevelItemCount(), 0);
        QCOMPARE(dlg.labResumen->text(),
                 QString("Este proyecto no tiene ninguna carpeta de codigo asociada."));
        QVERIFY(!dlg.butReindexar->isEnabled());
        QVERIFY(!dlg.butQuitar->isEnabled());

        // Each click on Anadir consumes the next expectations in order; the first two clicks use
        // up the cancel, then the folder answered No.
        ScriptedDialogs boxes;
        // Picker cancelled: nothing. First folder with the question answered No: nothing.
        boxes.expect(DialogKind::SelectDirectory, "", {2, {}});
        boxes.expect(DialogKind::SelectDirectory, "", folder(src + "/one"));
        boxes.expect(DialogKind::Question, "El codigo no se copia", kNo);
        QTest::mouseClick(dlg.butAnadir, Qt::LeftButton);
        QTest::mouseClick(dlg.butAnadir, Qt::LeftButton);
        // Neither the cancel nor the No answer writes a CODEFOLDER row.
        QCOMPARE(count("SELECT COUNT(*) FROM CODEFOLDER"), 0);

        // First folder: the question, then the plain result.
        boxes.expect(DialogKind::SelectDirectory, "", folder(src + "/one"));
        // The confirmation question comes only for the project's first folder; the second folder
        // below gets none.
        boxes.expect(DialogKind::Question, "Quieres continuar?", kYes);
        boxes.expect(DialogKind::Info, "Carpeta indexada.");
        QTest::mouseClick(dlg.butAnadir, Qt::LeftButton);
        QCOMPARE(dlg.lvCarpetas->topLevelItemCount(), 1);
        const QTreeWidgetItem* row = dlg.lvCarpetas->topLevelItem(0);
        QCOMPARE(row->text(0), src + "/one");
        // Three files in folder one (the two .pas files and readme.json) and 4 + 2 = 6
        // declarations from the two units.
        QCOMPARE(row->text(1), QString("3"));
        QCOMPARE(row->text(2), QString("6"));
        QCOMPARE(row->text(3), QString("06/05/2026 17:45"));
        QCOMPARE(dlg.labResumen->text(), QString("1 carpetas, 3 archivos, 6 declaraciones indexadas."));

        // A second folder: no question; its warning makes the result a warning.
        boxes.expect(DialogKind::SelectDirectory, "", folder(src + "/two"));
        // Big.pas is skipped, so only Small.pas adds to the totals: 2 folders, 3 + 1 = 4 files, 6
        // + 1 = 7 declarations.
        boxes.expect(DialogKind::Warning, "Carpeta indexada.\r\n\r\nAvisos:\r\nSe omite por tamaño: Big.pas");
        QTest::mouseClick(dlg.butAnadir, Qt::LeftButton);
        QCOMPARE(dlg.lvCarpetas->topLevelItemCount(), 2);
        QCOMPARE(dlg.labResumen->text(), QString("2 carpetas, 4 archivos, 7 declaraciones indexadas."));

        // A folder that does not exist.
        boxes.expect(DialogKind::SelectDirectory, "", folder(src + "/nothere"));
        // A path that does not exist gives an Error box and adds no row.
        boxes.expect(DialogKind::Error, "No se ha podido añadir la carpeta.");
        QTest::mouseClick(dlg.butAnadir, Qt::LeftButton);
        QCOMPARE(dlg.lvCarpetas->topLevelItemCount(), 2);
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY(boxes.allConsumed());

        // Selecting a row enables its commands; reading it again reports the reading.
        dlg.lvCarpetas->setCurrentItem(dlg.lvCarpetas->topLevelItem(1));
        // Selecting a row is enough to enable both row commands.
        QVERIFY(dlg.butReindexar->isEnabled());
        QVERIFY(dlg.butQuitar->isEnabled());
        saveShot(&dlg, "sources");
        // More.pas adds one file and one declaration, giving 2 and 2 for folder two and totals of
        // 5 and 8 after the reading; the expected fragment starts after the seconds, since their
        // value varies.
        writeFile(src + "/two/More.pas", "unit More;\n");
        boxes.expect(DialogKind::Warning,
                     " s: 2 archivos y 2 declaraciones.\r\n\r\nAvisos:\r\nSe omite por tamaño: Big.pas");
        QTest::mouseClick(dlg.butReindexar, Qt::LeftButton);
        QCOMPARE(dlg.labResumen->text(), QString("2 carpetas, 5 archivos, 8 declaraciones indexadas."));
        // Rereading refills the list, which leaves no current item.
        QVERIFY(!dlg.butReindexar->isEnabled()); // the refilled list has no selection

        // A folder gone from the disk: zero counts and the warning; its rows stay.
        QVERIFY(QDir(src + "/two").removeRecursively());
        dlg.lvCarpetas->setCurrentItem(dlg.lvCarpetas->topLevelItem(1));
        boxes.expect(DialogKind::Warning, "Releida en 0");
        QTest::mouseClick(dlg.butReindexar, Qt::LeftButton);
        QVERIFY(boxes.shown().last().text.endsWith(
            ": 0 archivos y 0 declaraciones.\r\n\r\nAvisos:\r\nNo existe la carpeta: " + src + "/two"));
        QCOMPARE(count("SELECT COUNT(*) FROM CODEFILE"), 5);

        // A database failure during the reading: the error box, the cursor
        // restored, and the index of the folder as it was. Its files changed
        // (a reading stores only what changed).
        QDirIterator changed(src + "/one", QDir::Files, QDirIterator::Subdirectories);
        // Moving each modification time 5 s forward makes the reading store these files again, so
        // an insert on CODEFILE happens and the trigger below fires.
        while (changed.hasNext()) {
            QFile f(changed.next());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QFileInfo(f).lastModified().addSecs(5), QFileDevice::FileModificationTime));
        }
        // The trigger aborts every insert into CODEFILE with this message, standing for a database
        // failure in the middle of the reading.
        DM->Db().exec(
            "CREATE TRIGGER boom BEFORE INSERT ON CODEFILE BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
        dlg.lvCarpetas->setCurrentItem(dlg.lvCarpetas->topLevelItem(0));
        boxes.expect(DialogKind::Error, "disco lleno");
        QTest::mouseClick(dlg.butReindexar, Qt::LeftButton);
        QVERIFY(!QApplication::overrideCursor());
        // An unchanged count of 5 shows the failed reading left folder one's index as it was.
        QCOMPARE(count("SELECT COUNT(*) FROM CODEFILE"), 5);
        // Dropped so the removal steps below can change the tables normally.
        DM->Db().exec("DROP TRIGGER boom");

        // Removing: No keeps it; Yes removes the folder and its rows.
        const int idOne = dlg.lvCarpetas->topLevelItem(0)->data(0, Qt::UserRole).toInt();
        dlg.lvCarpetas->setCurrentItem(dlg.lvCarpetas->topLevelItem(0));
        boxes.expect(DialogKind::Question,
                     "Se quitara del proyecto el indice de:\r\n\r\n" + src + "/one\r\n\r\nLos archivos", kNo);
        QTest::mouseClick(dlg.butQuitar, Qt::LeftButton);
        QCOMPARE(dlg.lvCarpetas->topLevelItemCount(), 2);
        boxes.expect(DialogKind::Question, "Los archivos de codigo no se tocan.", kYes);
        QTest::mouseClick(dlg.butQuitar, Qt::LeftButton);
        QCOMPARE(dlg.lvCarpetas->topLevelItemCount(), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM CODEFOLDER WHERE IDCODEFOLDER = " + QString::number(idOne)), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM CODEFILE WHERE IDCODEFOLDER = " + QString::number(idOne)), 0);
        // The two symbols left are Small and More from folder two, kept even after that folder was
        // deleted from disk.
        QCOMPARE(count("SELECT COUNT(*) FROM CODESYMBOL"), 2);
        // Removing a folder from the index leaves the source folder on disk.
        QVERIFY(QDir(src + "/one").exists());
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY(boxes.allConsumed());

        // Cerrar closes the dialog.
        QTest::mouseClick(dlg.butCerrar, Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        // Clears the fixed clock so later slots see the real time.
        Clock::setFixed(std::nullopt);
    }

    void picker() {
        // Both folders are added straight through the index, with no dialog, for project 4.
        QVERIFY(TIndiceCodigo::AnadeCarpeta(DM->Db(), 4, src + "/one", nullptr) > 0);
        QVERIFY(TIndiceCodigo::AnadeCarpeta(DM->Db(), 4, src + "/two", nullptr) > 0);
        TFSelectCodeFile dlg;
        // Aceptar stays disabled until a file is chosen.
        QVERIFY(!dlg.butAceptar->isEnabled());
        QVERIFY(dlg.Iniciar(4));
        const QString longPath = "deep/er/and/deeper/folders/with/a/rather/long/name/Data.Access.Layer.pas";
        QStringList shown;
        for (int i = 0; i < dlg.lbArchivos->count(); ++i)
            shown << dlg.lbArchivos->item(i)->text();
        // Entries are paths relative to their folder plus the declaration count; readme.json and
        // the skipped Big.pas are absent.
        QCOMPARE(shown, QStringList({"Main.pas  (4 declaraciones)", "Small.pas  (1 declaraciones)",
                                     longPath + "  (2 declaraciones)"}));
        // Visible entries over all entries, recomputed on every filter change.
        QCOMPARE(dlg.labAviso->text(), QString("3 de 3 archivos"));
        QVERIFY(!dlg.butAceptar->isEnabled());
        QCOMPARE(dlg.IdArchivo(), 0);
        QCOMPARE(dlg.RelPath(), QString());
        saveShot(&dlg, "picker");

        // The filter applies to the whole entry text.
        QTest::keyClicks(dlg.edFiltro, " DECLARACIONES ");
        // Typed key by key, so the list is refiltered after each character; despite the upper case
        // and spaces, all three entries still match through their count suffix.
        QCOMPARE(dlg.lbArchivos->count(), 3);
        QVERIFY(!dlg.butAceptar->isEnabled());

        dlg.edFiltro->setText("access");
        // A single match is selected on its own, which enables Aceptar and sets the id and
        // relative path.
        QCOMPARE(dlg.lbArchivos->count(), 1);
        QCOMPARE(dlg.labAviso->text(), QString("1 de 3 archivos"));
        QVERIFY(dlg.butAceptar->isEnabled());
        QCOMPARE(dlg.RelPath(), longPath);
        QCOMPARE(dlg.IdArchivo(),
                 count("SELECT IDCODEFILE FROM CODEFILE WHERE RELPATH = '" + longPath + "'"));

        dlg.edFiltro->setText("nothing like this");
        // With no match, the selection is cleared and the id drops back to 0.
        QCOMPARE(dlg.lbArchivos->count(), 0);
        QCOMPARE(dlg.labAviso->text(), QString("0 de 3 archivos"));
        QVERIFY(!dlg.butAceptar->isEnabled());
        QCOMPARE(dlg.IdArchivo(), 0);

        // A click selects and enables; a double click on it accepts.
        dlg.edFiltro->clear();
        // After the filter is cleared, row 1 is Small.pas again.
        QListWidgetItem* item = dlg.lbArchivos->item(1);
        const QRect r = dlg.lbArchivos->visualItemRect(item);
        // The click goes to the viewport at the item's centre, as a user click would.
        QTest::mouseClick(dlg.lbArchivos->viewport(), Qt::LeftButton, {}, r.center());
        QVERIFY(dlg.butAceptar->isEnabled());
        QCOMPARE(dlg.RelPath(), QString("Small.pas"));
        // Double-clicking the selected entry accepts and closes the dialog.
        QTest::mouseDClick(dlg.lbArchivos->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(!dlg.isVisible());
    }

    // A path holding "  (" itself comes back whole.
    void pickerPathWithParenthesis() {
        QVERIFY(TIndiceCodigo::AnadeCarpeta(DM->Db(), 6, src + "/three", nullptr) > 0);
        TFSelectCodeFile dlg;
        QVERIFY(dlg.Iniciar(6));
        QCOMPARE(dlg.lbArchivos->count(), 1);
        // The relative path itself holds "  (", so RelPath must remove only the trailing count
        // suffix.
        QCOMPARE(dlg.lbArchivos->item(0)->text(), QString("old  (copy)/Kept.pas  (1 declaraciones)"));
        // With exactly one entry, it is selected at once.
        QVERIFY(dlg.butAceptar->isEnabled()); // the only entry is selected
        QCOMPARE(dlg.RelPath(), QString("old  (copy)/Kept.pas"));
    }

    void pickerWithoutDeclarations() {
        // app.js gives no declarations, so the project has no entries to offer.
        QVERIFY(TIndiceCodigo::AnadeCarpeta(DM->Db(), 5, src + "/web", nullptr) > 0);
        TFSelectCodeFile dlg;
        // Iniciar returns false with no entries, as it does for project 77, which has no folders
        // at all.
        QVERIFY(!dlg.Iniciar(5));
        QCOMPARE(dlg.lbArchivos->count(), 0);
        QVERIFY(!dlg.Iniciar(77));
        // The button captions come from the data module's language strings.
        QCOMPARE(dlg.butAceptar->text(), DM->Lng("praSave"));
        QCOMPARE(dlg.butCancelar->text(), DM->Lng("praCancel"));
    }
};

// Builds the application object and runs every private slot, with init and cleanup around each.
QTEST_MAIN(TestCodeSources)
#include "tst_code_sources.moc"
