// The print and export commands of the projects and code pages: the one save
// dialog with each command's filter, extension and folder, the extension
// added to a bare name, cancelling, messages of the Markdown export, the
// print preview of the document, code printed through the print dialog, and
// a failed write reported without a file left behind.
#include "editors/shared/HtPrintPreview.h"
#include "foundation/Shared.Progress.h"
#include "foundation/UTypes.h"
#include "editors/shared/Code.Editor.h"
#include "main/data/Projects.Core.h"
#include "main/document/Document.Generate.h"
#include "main/pages/Page.Exports.h"
#include "support/TestEnv.h"

#include <QFileDialog>
#include <QImage>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <QtTest>

#include <poppler/qt6/poppler-qt6.h>

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file and an
// empty file read the same and a comparison with expected bytes fails instead of throwing.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// One record per call to the page's save-file hook, kept in call order, so a test can check what
// each command passed.
struct Asked {
    QString filter, extension, folder, suggested;
};

// The page's answers, as the test sets them.
class TestExportsContext : public TExportsContext {
public:
    // Defaults let the document commands run; commands that also need the template section (the
    // CSV export) stay idle until a test sets it.
    bool onProjectList = true, onTemplateSection = false;
    // When left empty the base class's ProjectDocument answers; tests set it to return fixed HTML,
    // count calls or build the document.
    std::function<QString()> documentHtml;
    QString css, projectName, caption;
    // Null until codeExportsAndPrinting sets it; init resets the whole context, so a pointer to
    // that test's local editor does not carry over.
    TCodeEditor* editor = nullptr;

    bool ProjectListShown() override { return onProjectList; }
    bool TemplateSectionShown() override { return onTemplateSection; }
    QString ProjectDocument(int idProject) override {
        return documentHtml ? documentHtml() : TExportsContext::ProjectDocument(idProject);
    }
    QString ProjectDocumentCss() override { return css; }
    QString CurrentProjectName() const override { return projectName; }
    TCodeEditor* SnippetEditor() override { return editor; }
    // Only a null caption falls back to the base title; an empty but non-null string would be
    // returned as it is.
    QString PrintedCodeTitle(QWidget* window) override {
        return caption.isNull() ? TExportsContext::PrintedCodeTitle(window) : caption;
    }
};

} // namespace

// Each slot runs between init and cleanup, so every test starts with a fresh data module,
// temporary folder, state and page.
class TstPageExports : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void saveDialogTakesEachCommandsSettings();
    void documentExportsAddTheirExtension();
    void cancelWritesNothing();
    void csvOfTheTemplateSection();
    void failedWriteIsReported();
    void markdownCommandMessages();
    void htmlExportCarriesPicturesAndSaysWhere();
    void longHtmlExportShowsProgressAndCanBeCancelled();
    void pdfAndPrintSayWhichPicturesTheyLeaveOut();
    void printPreviewOfTheDocument();
    void unbuiltDocumentIsNeverExportedEmpty();
    void codeExportsAndPrinting();

private:
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TState> state;
    std::unique_ptr<QWidget> window;
    TPageExports* ex = nullptr;
    // A member, not a local, because its address is handed to the page and must stay valid for the
    // whole test.
    TestExportsContext context;
    QList<Asked> asked;
    QString answer; // what the save dialog returns
};

// The data module is started before the INSERT below and the window exists before the page is
// built on it.
void TstPageExports::init() {
    env = std::make_unique<TestEnv>();
    QVERIFY(env->startDataModule());
    dir = std::make_unique<QTemporaryDir>();
    state = std::make_unique<TState>();
    window = std::make_unique<QWidget>();
    // Clears flags, lambdas and the editor pointer left by the previous test.
    context = TestExportsContext();
    ex = new TPageExports(window.get(), *state, &context);
    asked.clear();
    answer.clear();
    // Replaces the save dialog: records the arguments and returns the answer member, where an
    // empty answer plays a cancelled dialog.
    ex->AskSaveFile = [this](const QString& filter, const QString& extension, const QString& folder,
                             const QString& suggested) {
        asked.append({filter, extension, folder, suggested});
        return answer;
    };
    // The project's document as stored by its last build (what the exports take).
    DM->Db().exec("INSERT INTO PROJECTS (IDPROJECT,NAME,SETTINGS,HTML) VALUES (1,'Almacén','',"
                  "'<html><body><h2 id=\"TIT1\">1.Alcance</h2><p>Texto</p>')");
    // Points the state at the row just inserted; the project folder under the temporary folder is
    // not created here, so tests that need it call mkpath.
    state->CurProjectId = 1;
    state->pathCurPro = dir->filePath("P0001/");
    // Same HTML as the stored row, so the exports write the same text whichever source they read.
    context.documentHtml = [] { return QStringLiteral("<html><body><h2 id=\"TIT1\">1.Alcance</h2><p>Texto</p>"); };
    context.css = QStringLiteral("@page {size: A4 ; margin: 20mm;}");
    context.projectName = QStringLiteral("Almacén");
}

// Resets in reverse order of init: the window and the page on it go before the state given to the
// page, and the temporary folder before the data module.
void TstPageExports::cleanup() {
    window.reset();
    state.reset();
    dir.reset();
    env.reset();
}

// Uses RunDialog instead of AskSaveFile so the page builds its own QFileDialog and the test can
// inspect it.
void TstPageExports::saveDialogTakesEachCommandsSettings() {
    // The real save dialog, answered by the test: it shows the command's filter,
    // extension and folder, and is the same dialog for every command.
    TestExportsContext realContext;
    realContext.documentHtml = context.documentHtml;
    realContext.projectName = context.projectName;
    TPageExports real(window.get(), *state, &realContext);
    Opciones.pathCSVExport = dir->filePath("csv/");
    QList<QFileDialog*> seen;
    QStringList filters, suffixes;
    // Any dialog that is not a file dialog is rejected; file dialogs are answered with a bare
    // name, leaving the default suffix to add the extension.
    real.RunDialog = [&](QDialog* d) {
        auto* fd = qobject_cast<QFileDialog*>(d);
        if (!fd) return int(QDialog::Rejected);
        seen << fd;
        filters << fd->nameFilters().join("|");
        suffixes << fd->defaultSuffix();
        fd->selectFile(dir->filePath("salida"));
        return int(QDialog::Accepted);
    };
    real.ExportHtml();
    real.ExportRtf();
    QCOMPARE(seen.size(), 2);
    // Both commands showed the very same dialog object.
    QCOMPARE(seen.at(0), seen.at(1));
    // The dialog shows filters as "Name (*.ext)", while AskSaveFile receives them as "Name|*.ext"
    // (next test), so the page converts between the two forms.
    QCOMPARE(filters, (QStringList{"Html page (*.html)", "Rich Text Format (*.rtf)"}));
    QCOMPARE(suffixes, (QStringList{"html", "rtf"}));
    QVERIFY(ReadAll(dir->filePath("salida.html")).startsWith("\xEF\xBB\xBF<html><body>"));
    // The RTF command writes the same bytes as the HTML command.
    QCOMPARE(ReadAll(dir->filePath("salida.rtf")), ReadAll(dir->filePath("salida.html")));
}

void TstPageExports::documentExportsAddTheirExtension() {
    // A bare name: each export must append its own extension, giving informe.html and informe.rtf.
    answer = dir->filePath("informe");
    ex->ExportHtml();
    ex->ExportRtf();
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.at(0).filter, QStringLiteral("Html page|*.html"));
    QCOMPARE(asked.at(0).extension, QStringLiteral("html"));
    // Suggested name is the project name plus the command's extension.
    QCOMPARE(asked.at(0).suggested, QStringLiteral("Almacén.html"));
    QCOMPARE(asked.at(1).filter, QStringLiteral("Rich Text Format|*.rtf"));
    // The stored HTML, unchanged, after a three-byte prefix.
    const QByteArray expected = "\xEF\xBB\xBF<html><body><h2 id=\"TIT1\">1.Alcance</h2><p>Texto</p>";
    QCOMPARE(ReadAll(dir->filePath("informe.html")), expected);
    QCOMPARE(ReadAll(dir->filePath("informe.rtf")), expected);
    // A name with an extension of another letter case keeps it.
    answer = dir->filePath("Informe.HTML");
    ex->ExportHtml();
    // Only Informe.HTML is written, not Informe.HTML.html, so the extension check ignores letter
    // case.
    QCOMPARE(ReadAll(dir->filePath("Informe.HTML")), expected);

    // Everything after this needs the external weasyprint program; QSKIP ends the test here, after
    // the HTML and RTF checks have already passed.
    if (QStandardPaths::findExecutable("weasyprint").isEmpty()) QSKIP("weasyprint is not installed");
    answer = dir->filePath("informe");
    QStringList status;
    // ex is the receiver context, so the connection goes when the page is destroyed; status lives
    // to the end of the test.
    connect(ex, &TPageExports::statusMessage, ex, [&status](const QString& text) { status << text; });
    ex->ExportPdf();
    QCOMPARE(asked.last().filter, QStringLiteral("PDF File|*.pdf"));
    QCOMPARE(asked.last().extension, QStringLiteral("pdf"));
    QVERIFY(ReadAll(dir->filePath("informe.pdf")).startsWith("%PDF"));
    // The status bar says where the file was written.
    QCOMPARE(status, QStringList{"PDF guardado en " + QDir::toNativeSeparators(dir->filePath("informe.pdf"))});

    // An out-of-date document is generated, stored and written by the same
    // command; the window is told to show it.
    DM->Db().exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDTIPO,STATE,PRINTTITLE,NAME,HEADSTYLE,HTML) "
                  "VALUES (1,1,0,1,1,'Alcance','h2','<p>Texto nuevo</p>')");
    // Marks the stored document out of date; SetGeneratesDocument(true) below lets the page
    // rebuild it itself.
    state->needMakePro = true;
    QString shown;
    ex->SetGeneratesDocument(true);
    connect(ex, &TPageExports::documentStored, ex, [&shown](const QString& html) { shown = html; });
    answer = dir->filePath("nuevo");
    ex->ExportPdf();
    // The page clears the stale flag once it has built and stored the document.
    QVERIFY(!state->needMakePro);
    QVERIFY2(shown.contains("<p>Texto nuevo</p>"), qPrintable(shown));
    // The signal carries exactly what was stored in PROJECTS.
    QCOMPARE(DM->Db().scalar("SELECT HTML FROM PROJECTS WHERE IDPROJECT = 1").toString(), shown);
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::loadFromData(ReadAll(dir->filePath("nuevo.pdf")));
    QVERIFY(pdf);
    // The PDF's Title metadata comes from the project name.
    QCOMPARE(pdf->info("Title"), QStringLiteral("Almacén"));
    QVERIFY(pdf->page(0)->text(QRectF()).contains("Texto nuevo"));
    // One status message per PDF export; storing the document adds none.
    QCOMPARE(status.size(), 2);
}

void TstPageExports::cancelWritesNothing() {
    // Exactly one box is expected, for the Markdown folder: the HTML and PDF exports with a
    // cancelled save dialog must show none, or failures() or allConsumed() would report it.
    ScriptedDialogs boxes;
    boxes.expect(DialogKind::SelectDirectory, "", {2, {}});
    answer.clear();
    ex->ExportHtml();
    ex->ExportPdf();
    ex->ExportMarkdown(); // the folder box is cancelled
    QVERIFY(boxes.allConsumed());
    QCOMPARE(boxes.shown().value(0).caption, QStringLiteral("Carpeta donde generar la documentacion Markdown"));
    // The temporary folder stays empty after all three cancelled commands.
    QCOMPARE(QDir(dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
    QVERIFY(boxes.failures().isEmpty());
    // Commands off their tab do nothing at all.
    context.onProjectList = false;
    asked.clear();
    ex->ExportHtml();
    ex->ExportPdf();
    ex->ExportCsv();
    QVERIFY(asked.isEmpty());
}

void TstPageExports::csvOfTheTemplateSection() {
    // A template section (IDTIPO 8) with a text field and a field of type 7, and one row whose
    // text holds quotation marks.
    DM->Db().exec(
        "INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDTIPO,STATE,NAME,DATA) VALUES (7,1,8,1,'Pedidos',"
        "'{\"flds\":[{\"id\":\"A\",\"ti\":\"Cliente\",\"ty\":0},{\"id\":\"P\",\"ti\":\"Pagado\",\"ty\":7}],"
        "\"data\":[{\"A\":\"Ana \\\"la\\\"\",\"P\":true}],\"filt\":[]}')");
    state->CurSectionId = 7;
    // Per-project symbols the CSV uses for true and false.
    state->setCurPro = Json::parseObject(R"({"csv":{"symTrue":"Sí","symFalse":"No"}})");
    context.onTemplateSection = true;
    // The folder does not exist yet; the check below shows the export creates it.
    Opciones.pathCSVExport = dir->filePath("csv/");
    answer = dir->filePath("csv/pedidos");
    ex->ExportCsv();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).filter, QStringLiteral("Comma separated values (*.csv)|*.csv"));
    QCOMPARE(asked.at(0).extension, QStringLiteral("csv"));
    QCOMPARE(asked.at(0).folder, dir->filePath("csv/"));
    QVERIFY(QFileInfo(dir->filePath("csv")).isDir());
    // Headers and text are quoted and joined by ';', lines end in CRLF, inner quotes are doubled
    // (Ana "la" becomes "Ana ""la"""), and true is written unquoted as the symTrue value in UTF-8.
    QCOMPARE(ReadAll(dir->filePath("csv/pedidos.csv")), QByteArray("\"Cliente\";\"Pagado\"\r\n\"Ana \"\"la\"\"\";S\xC3\xAD\r\n"));

    // A broken template is reported before any file is asked for.
    DM->Db().exec("UPDATE SECTIONS SET DATA = '{roto' WHERE IDSECTION = 7");
    ScriptedDialogs boxes;
    // The expected text matches part of the message, as with "ya contiene archivos .md" further
    // down.
    boxes.expect(DialogKind::Error, "No se ha podido escribir el archivo");
    ex->ExportCsv();
    QVERIFY(boxes.allConsumed());
    QVERIFY(boxes.failures().isEmpty());
    // Still one entry: the save hook was not called for the broken template.
    QCOMPARE(asked.size(), 1);
}

void TstPageExports::failedWriteIsReported() {
    // A folder with the target's name makes the write fail.
    QDir().mkpath(dir->filePath("ocupado.html"));
    answer = dir->filePath("ocupado.html");
    ScriptedDialogs boxes;
    boxes.expect(DialogKind::Error, "No se ha podido escribir el archivo. Si ya existía, no ha cambiado.");
    ex->ExportHtml();
    QVERIFY(boxes.allConsumed());
    QVERIFY(boxes.failures().isEmpty());
    // Only that folder remains, hidden entries included: no partial or temporary file is left.
    QCOMPARE(QDir(dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{"ocupado.html"});
}

void TstPageExports::markdownCommandMessages() {
    const QString out = dir->filePath("md");
    QString titleAsked;
    // Replaces the folder dialog; the returned folder does not exist yet.
    ex->AskFolder = [&](const QString& title) {
        titleAsked = title;
        return out;
    };
    {
        // Nothing to export.
        ScriptedDialogs boxes;
        // The project has no sections yet, so the command stops with this warning.
        boxes.expect(DialogKind::Warning, "El proyecto no tiene ninguna seccion que exportar.");
        ex->ExportMarkdown();
        QVERIFY(boxes.allConsumed());
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QCOMPARE(titleAsked, QStringLiteral("Carpeta donde generar la documentacion Markdown"));
    }
    // Two sections; the first has empty HTML and should raise a notice while still being exported.
    DM->Db().exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,NAME,HTML) VALUES "
                  "(1,1,0,1,0,1,'Alcance',''),(2,1,0,2,0,1,'Uso','<p>x</p>')");
    {
        ScriptedDialogs boxes;
        // The generated-in message and its notices are joined with CRLF lines.
        boxes.expect(DialogKind::Warning, "Documentacion generada en:\r\n" + out +
                                              "\r\n\r\nCon estos avisos:\r\nLa seccion \"Alcance\" no tiene contenido.");
        ex->ExportMarkdown();
        QVERIFY(boxes.allConsumed());
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
    }
    QVERIFY(QFileInfo::exists(out + "/index.md"));
    // Gives section 1 text "y", so an overwrite would be visible in its file.
    DM->Db().exec("UPDATE SECTIONS SET HTML = '<p>y</p>' WHERE IDSECTION = 1");
    {
        // The folder holds .md files now: No keeps them as they are.
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Question, "La carpeta ya contiene archivos .md que pueden sobrescribirse.\r\n\r\n"
                                           "¿Quieres continuar?", {7, {}});
        ex->ExportMarkdown();
        QVERIFY(boxes.allConsumed());
        QCOMPARE(boxes.shown().value(0).caption, QStringLiteral("Exportar a Markdown"));
        // The first section's file is unchanged, so the answer given above stopped the export.
        QVERIFY(!ReadAll(out + "/01-alcance.md").contains("y"));
    }
    {
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Question, "ya contiene archivos .md", {6, {}});
        // With no notices left the result comes in an Info box, not a Warning.
        boxes.expect(DialogKind::Info, "Documentacion generada en:\r\n" + out);
        ex->ExportMarkdown();
        QVERIFY(boxes.allConsumed());
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QCOMPARE(boxes.shown().last().text, "Documentacion generada en:\r\n" + out);
        // Heading from the section name, its paragraph as plain text, CRLF line ends, same
        // three-byte prefix as the other exports.
        QCOMPARE(ReadAll(out + "/01-alcance.md"), QByteArray("\xEF\xBB\xBF# Alcance\r\ny\r\n"));
    }
}

// The HTML export of the projects page copies the project's pictures beside
// the file, tells in the status bar where the file went, and names the
// pictures it left out.
void TstPageExports::htmlExportCarriesPicturesAndSaysWhere() {
    // Inside the project folder, which init only named; the mkpath below creates it.
    const QString picture = state->pathCurPro + "I00001.png";
    QVERIFY(QDir().mkpath(state->pathCurPro));
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::red);
    QVERIFY(img.save(picture));
    // In the temporary folder's root, outside the project folder.
    const QString outside = dir->filePath("suelta.png");
    QVERIFY(img.save(outside));
    context.documentHtml = [&] {
        return "<html><body><p><img src=\"" + picture + "\"><img src=\"" + outside + "\"></p>";
    };
    QStringList status;
    connect(ex, &TPageExports::statusMessage, ex, [&status](const QString& text) { status << text; });
    // The out folder is created before the export; the export itself is not relied on to create
    // it.
    answer = dir->filePath("out/informe");
    QVERIFY(QDir().mkpath(dir->filePath("out")));
    ScriptedDialogs boxes;
    boxes.expect(DialogKind::Warning, "Archivo guardado con estos avisos:\r\nLa imagen " + outside +
                                          " está fuera de la carpeta del proyecto y no se ha copiado.");
    ex->ExportHtml();
    QVERIFY(boxes.allConsumed());
    QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
    QCOMPARE(status, QStringList{"HTML guardado en " + QDir::toNativeSeparators(dir->filePath("out/informe.html"))});
    QCOMPARE(ReadAll(dir->filePath("out/informe.html")),
             QByteArray("\xEF\xBB\xBF<html><body><p><img src=\"informe_archivos/I00001.png\"></p>"));
    QCOMPARE(ReadAll(dir->filePath("out/informe_archivos/I00001.png")), ReadAll(picture));
    // The ".rtf" twin does the same and says so.
    context.documentHtml = [&] { return "<html><body><p><img src=\"" + picture + "\"></p>"; };
    answer = dir->filePath("out/copia");
    ex->ExportRtf();
    QCOMPARE(status.last(), "RTF guardado en " + QDir::toNativeSeparators(dir->filePath("out/copia.rtf")));
    QCOMPARE(ReadAll(dir->filePath("out/copia_archivos/I00001.png")), ReadAll(picture));
}

// An export of many pictures copies them off the window's thread: the window
// goes on handling its events, the progress box counts the pictures, and its
// Cancelar stops the export without a file.
void TstPageExports::longHtmlExportShowsProgressAndCanBeCancelled() {
    QVERIFY(QDir().mkpath(state->pathCurPro));
    QString html = "<html><body>";
    // 3000 files of 20000 bytes each; their contents are not real images, only bytes to copy.
    const QByteArray bytes(20000, 'p');
    for (int i = 1; i <= 3000; ++i) {
        // Five-digit zero-padded names, e.g. i = 42 gives I00042.png; the HTML refers to them by
        // bare name.
        const QString name = QString("I%1.png").arg(i, 5, 10, QLatin1Char('0'));
        QFile f(state->pathCurPro + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        html += "<p><img src=\"" + name + "\"></p>";
    }
    context.documentHtml = [&html] { return html; };
    QVERIFY(QDir().mkpath(dir->filePath("out")));
    // Shown so the progress box can become visible.
    window->show();

    // While the export runs the window's timers fire and the box counts.
    QStringList seen;
    bool cancel = false;
    QTimer watch;
    // A 0 ms timer only fires when the event loop runs, so any entry in seen proves events were
    // handled during the export.
    connect(&watch, &QTimer::timeout, this, [&] {
        auto* box = window->findChild<TFProgreso*>();
        if (!box || !box->isVisible()) return;
        seen << box->windowTitle() + "|" + box->labPaso->text();
        // Clicks only while the button is enabled, and only once cancel is set for the second run.
        if (cancel && box->butCancelar->isEnabled()) box->butCancelar->click();
    });
    watch.start(0);
    answer = dir->filePath("out/informe");
    ex->ExportHtml();
    QVERIFY2(!seen.isEmpty(), "the window did not handle its events during the export");
    QVERIFY2(seen.first().startsWith("Exportar HTML|"), qPrintable(seen.first()));
    // The step label counts against the total, ending in " de 3000".
    QVERIFY2(std::any_of(seen.cbegin(), seen.cend(), [](const QString& s) { return s.endsWith(" de 3000"); }),
             qPrintable(seen.join(", ")));
    QCOMPARE(QDir(dir->filePath("out/informe_archivos")).entryList(QDir::Files).size(), 3000);
    QVERIFY(QFileInfo::exists(dir->filePath("out/informe.html")));

    // Cancelled: no file, no picture folder, no message, no status.
    seen.clear();
    // The second run is cancelled at the first tick where the box is visible and its button
    // enabled.
    cancel = true;
    QStringList status;
    connect(ex, &TPageExports::statusMessage, ex, [&status](const QString& text) { status << text; });
    ScriptedDialogs boxes;
    answer = dir->filePath("out/cancelado");
    ex->ExportRtf();
    watch.stop();
    // No box at all: a cancelled export shows no message.
    QVERIFY(boxes.failures().isEmpty());
    QVERIFY(!seen.isEmpty());
    QVERIFY(status.isEmpty());
    // Only the first export's file and picture folder remain; the cancelled one left neither.
    QCOMPARE(QDir(dir->filePath("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{"informe.html", "informe_archivos"}));
}

// A picture the editor shows from outside the project's folder is left out of
// the PDF and of the printed pages (its alternative text stands in its place);
// both say so, as the HTML export does.
void TstPageExports::pdfAndPrintSayWhichPicturesTheyLeaveOut() {
    if (QStandardPaths::findExecutable("weasyprint").isEmpty()) QSKIP("weasyprint is not installed");
    QVERIFY(QDir().mkpath(state->pathCurPro));
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QVERIFY(img.save(state->pathCurPro + "I00001.png"));
    const QString outside = dir->filePath("descargas/pegada.png");
    QVERIFY(QDir().mkpath(dir->filePath("descargas")));
    QVERIFY(img.save(outside));
    // The outside picture is referenced as a file URL, and the expected notice quotes that URL
    // text.
    const QString src = QUrl::fromLocalFile(outside).toString();
    context.documentHtml = [&src] {
        // The project picture is named relative to the project folder; the outside one carries
        // alternative text to look for in the PDF.
        return "<html><body><p>Antes</p><p><img src=\"I00001.png\"></p><p><img src=\"" + src +
               "\" alt=\"FOTOPEGADA\"></p><p>Fin</p>";
    };
    // Worded differently from the HTML export's notice, which says the picture was not copied.
    const QString said = "La imagen " + src + " está fuera de la carpeta del proyecto y no se incluye.";
    {
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Warning, "Archivo guardado con estos avisos:\r\n" + said);
        answer = dir->filePath("informe.pdf");
        ex->ExportPdf();
        QVERIFY(boxes.allConsumed());
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
    }
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::loadFromData(ReadAll(dir->filePath("informe.pdf")));
    QVERIFY(pdf);
    const QString text = pdf->page(0)->text(QRectF());
    // The alternative text stands where the picture was and the text after it is still there.
    QVERIFY2(text.contains("FOTOPEGADA") && text.contains("Fin"), qPrintable(text));
    {
        int previews = 0;
        // Accepts every dialog and counts the print previews among them.
        ex->RunDialog = [&previews](QDialog* d) {
            if (qobject_cast<THtPrintPreview*>(d)) ++previews;
            return int(QDialog::Accepted);
        };
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Warning, "Se imprime con estos avisos:\r\n" + said);
        ex->PrintProject();
        QVERIFY(boxes.allConsumed());
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        // The warning comes before the one preview, which is still shown.
        QCOMPARE(previews, 1);
    }
    // Only the project's pictures: nothing to say.
    context.documentHtml = [] { return QStringLiteral("<html><body><p><img src=\"I00001.png\"></p>"); };
    // No expectations: any box shown during this export would appear in failures().
    ScriptedDialogs quiet;
    ex->ExportPdf();
    QVERIFY2(quiet.failures().isEmpty(), qPrintable(quiet.failures().join('\n')));
}

void TstPageExports::printPreviewOfTheDocument() {
    if (QStandardPaths::findExecutable("weasyprint").isEmpty()) QSKIP("weasyprint is not installed");
    int pages = -1;
    QString caption;
    // Records the page count and title of the preview; other dialogs are simply accepted.
    ex->RunDialog = [&](QDialog* d) {
        if (auto* p = qobject_cast<THtPrintPreview*>(d)) {
            pages = p->pageCount();
            caption = p->windowTitle();
        }
        return int(QDialog::Accepted);
    };
    ex->PrintProject();
    // The one-paragraph stored document fits on one page, titled with the project name.
    QCOMPARE(pages, 1);
    QCOMPARE(caption, QStringLiteral("Almacén"));
}

// The build at project open was cancelled (or failed): nothing is stored.
// The exports and the preview build the document first; when that cannot be
// done either they say so and write nothing, never an empty document.
void TstPageExports::unbuiltDocumentIsNeverExportedEmpty() {
    if (QStandardPaths::findExecutable("weasyprint").isEmpty()) QSKIP("weasyprint is not installed");
    // Nothing stored, while a section exists, so a build could succeed.
    DM->Db().exec("UPDATE PROJECTS SET HTML = NULL WHERE IDPROJECT = 1");
    DM->Db().exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDTIPO,STATE,PRINTTITLE,NAME,HEADSTYLE,HTML) "
                  "VALUES (1,1,0,1,1,'Alcance','h2','<p>Texto del proyecto</p>')");
    // The page is not told the document is stale; it has to notice that nothing is stored.
    state->needMakePro = false;
    int previews = 0;
    ex->RunDialog = [&previews](QDialog* d) {
        if (qobject_cast<THtPrintPreview*>(d)) ++previews;
        return int(QDialog::Accepted);
    };
    {
        // The window's build is cancelled again.
        int builds = 0;
        // Plays a window whose build is cancelled: it only reads the still-empty stored HTML and
        // counts the calls.
        context.documentHtml = [&builds] {
            ++builds;
            return ProjectsCore::StoredHtml(DM->Db(), 1);
        };
        ScriptedDialogs boxes;
        // One warning per command, each matched on part of its text.
        for (int i = 0; i < 4; ++i)
            boxes.expect(DialogKind::Warning, "no se ha podido componer");
        answer = dir->filePath("vacio");
        ex->ExportHtml();
        ex->ExportRtf();
        ex->ExportPdf();
        ex->PrintProject();
        QVERIFY(boxes.failures().isEmpty());
        QVERIFY(boxes.allConsumed());
        // Each of the four commands asked for the document exactly once before giving up.
        QCOMPARE(builds, 4);
        QCOMPARE(previews, 0);
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{});
    }
    // A window that builds it: the HTML holds the sections.
    context.documentHtml = [this] {
        if (state->needMakePro) {
            // Writes the generated document into PROJECTS, which StoredHtml then reads back.
            ProjectDoc::GenerateProject(DM->Db(), 1, ProjectsCore::Folder(Opciones.pathPro, 1),
                                        JsonValue::object(), Opciones.setPro);
            state->needMakePro = false;
        }
        return ProjectsCore::StoredHtml(DM->Db(), 1);
    };
    answer = dir->filePath("proyecto");
    ex->ExportHtml();
    QVERIFY(QString::fromUtf8(ReadAll(dir->filePath("proyecto.html"))).contains("<p>Texto del proyecto</p>"));
    // The PDF export generates a document that was never stored in the same work.
    DM->Db().exec("UPDATE PROJECTS SET HTML = NULL WHERE IDPROJECT = 1");
    state->needMakePro = false;
    QString shown;
    ex->SetGeneratesDocument(true);
    connect(ex, &TPageExports::documentStored, ex, [&shown](const QString& html) { shown = html; });
    ex->ExportPdf();
    QVERIFY(shown.contains("<p>Texto del proyecto</p>"));
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::loadFromData(ReadAll(dir->filePath("proyecto.pdf")));
    QVERIFY(pdf);
    QVERIFY(pdf->page(0)->text(QRectF()).contains("Texto del proyecto"));
}

void TstPageExports::codeExportsAndPrinting() {
    // A code row whose name and language the file exports take for the suggested name, filter and
    // extension.
    DM->Db().exec("INSERT INTO CODE (IDCODE,IDCATCODE,IDLNG,NAME) VALUES (4,1,13,'Demo Pascal')");
    TCodeEditor editor;
    editor.SetCodeHighlighter(13);
    // Loaded with LF line ends; the file export below writes CRLF after the prefix.
    editor.LoadText("program Demo;\nbegin\n  WriteLn('Hola');\nend.\n");
    state->CurCodeId = 4;
    context.editor = &editor;
    context.caption = QStringLiteral("Murelo -> Código");

    answer = dir->filePath("demo");
    ex->ExportCodeFile();
    QCOMPARE(asked.last().filter, QStringLiteral("Pascal|*.pas|Any File|*.*"));
    QCOMPARE(asked.last().extension, QStringLiteral("pas"));
    QCOMPARE(asked.last().suggested, QStringLiteral("Demo Pascal.pas"));
    QCOMPARE(ReadAll(dir->filePath("demo.pas")),
             QByteArray("\xEF\xBB\xBFprogram Demo;\r\nbegin\r\n  WriteLn('Hola');\r\nend.\r\n"));

    ex->ExportCodeHtml();
    QCOMPARE(asked.last().extension, QStringLiteral("html"));
    const QString html = QString::fromUtf8(ReadAll(dir->filePath("demo.html")));
    QVERIFY(html.contains("<title>Demo Pascal</title>"));
    // Keywords are wrapped in spans whose class names the highlighter builds.
    QVERIFY(html.contains("<span class=\"pas1-reservedword\">program</span>"));

    ex->ExportCodeRtf();
    QCOMPARE(asked.last().extension, QStringLiteral("rtf"));
    const QByteArray rtf = ReadAll(dir->filePath("demo.rtf"));
    QVERIFY(rtf.startsWith("{\\rtf1"));
    // The RTF info block carries the snippet's name as title.
    QVERIFY(rtf.contains("{\\info{\\title Demo Pascal}}"));

    // Printing goes through the print dialog; the test prints to a PDF file.
    const QString pdf = dir->filePath("code.pdf");
    bool printDialogShown = false;
    // Redirects the printer to a PDF file so nothing reaches a real printer; any other dialog is
    // rejected.
    ex->RunDialog = [&](QDialog* d) {
        auto* pd = qobject_cast<QPrintDialog*>(d);
        if (!pd) return int(QDialog::Rejected);
        printDialogShown = true;
        pd->printer()->setOutputFormat(QPrinter::PdfFormat);
        pd->printer()->setOutputFileName(pdf);
        return int(QDialog::Accepted);
    };
    ex->PrintCode();
    QVERIFY(printDialogShown);
    QVERIFY(ReadAll(pdf).startsWith("%PDF"));
    // Optional text check when pdftotext is installed, waiting at most 30 seconds.
    if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        QProcess p;
        p.start("pdftotext", {pdf, "-"});
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        // The printed header holds the caption set in the context, followed by the code.
        QVERIFY2(text.contains("Murelo -> Código") && text.contains("WriteLn('Hola');"), qPrintable(text));
    }
    // A cancelled print dialog prints nothing.
    QFile::remove(pdf);
    // Every dialog rejected, the print dialog included.
    ex->RunDialog = [](QDialog*) { return int(QDialog::Rejected); };
    ex->PrintCode();
    QVERIFY(!QFileInfo::exists(pdf));
    // Without a current snippet nothing is asked.
    state->CurCodeId = 0;
    const int before = asked.size();
    ex->ExportCodeFile();
    ex->ExportCodeHtml();
    QCOMPARE(asked.size(), before);
}

QTEST_MAIN(TstPageExports)
#include "tst_page_exports.moc"
