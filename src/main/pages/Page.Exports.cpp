/*
 * Carries out the print and export commands of the projects and code pages. The project document
 * can go to a print preview, PDF, HTML, RTF or Markdown, a template section to CSV, and a code
 * snippet to a printer, HTML, RTF or a source file. Each command runs inside Guarded with the
 * export-failed caption, checks for a current item and the right view in the context, then asks
 * for a destination and writes to it. The save, print and preview dialogs open through function
 * members assigned in the constructor. Long work runs in DocumentJob behind a progress box, and
 * its results come back through shared pointers captured by the job lambdas.
 */
#include "main/pages/Page.Exports.h"

#include "editors/figures/Formula.Core.h"
#include "editors/shared/HtPrintPreview.h"
#include "foundation/SharedTexts.h"
#include "foundation/UDM.h"
#include "foundation/UTypes.h"
#include "foundation/Utils.h"
#include "main/data/Code.Snippets.h"
#include "main/data/Projects.Core.h"
#include "main/document/Document.Generate.h"
#include "main/document/Document.KeptPdf.h"
#include "main/document/Export.Code.h"
#include "main/document/Export.Csv.h"
#include "main/document/Export.Document.h"
#include "main/document/Export.Files.h"
#include "main/document/Export.Markdown.h"
#include "editors/shared/Code.Editor.h"
#include "main/pages/Document.Job.h"
#include "main/pages/Section.Editor.h"
#include "main/pages/UMain.Code.h"
#include "main/special/Special.Gantt.Core.h"
#include "platform/Dialogs.h"
#include "platform/HtmlEd.h"
#include "platform/Json.h"

#include <Qsci/qsciprinter.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QStatusBar>
#include <QTabWidget>
#include <memory>

namespace {

// When DM is null, the id itself is returned as the caption.
QString Lng(const char* id) {
    return DM ? DM->Lng(QLatin1String(id)) : QString::fromLatin1(id);
}

// The hour-glass while it lives.
struct WaitCursor {
    // The override cursor is restored in the destructor, so it comes back even when the guarded
    // work throws or returns early.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// A code printer that puts the title above the text of every page.
class TitledPrinter : public QsciPrinter {
public:
    // Builds a high-resolution QsciPrinter and copies the page layout, output format, file name,
    // printer name and copy count from the printer that the print dialog filled. Only these
    // settings are copied. Word wrap makes long code lines continue on the next line.
    TitledPrinter(QPrinter& settings, const QString& title) : QsciPrinter(QPrinter::HighResolution), m_title(title) {
        setPageLayout(settings.pageLayout());
        setOutputFormat(settings.outputFormat());
        setOutputFileName(settings.outputFileName());
        setPrinterName(settings.printerName());
        setCopyCount(settings.copyCount());
        setDocName(title);
        setWrapMode(QsciScintilla::WrapWord);
    }
    void formatPage(QPainter& painter, bool drawing, QRect& area, int pagenr) override {
        Q_UNUSED(pagenr);
        QFont f = painter.font();
        f.setPointSize(9);
        const QFontMetrics fm(f, painter.device());
        const int height = fm.height() * 2;
        if (drawing) {
            painter.save();
            painter.setFont(f);
            painter.drawText(QRect(area.left(), area.top(), area.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             m_title);
            painter.restore();
        }
        area.setTop(area.top() + height);
    }

private:
    QString m_title;
};

} // namespace

// The default context reads the HTML stored for the project and builds nothing.
QString TExportsContext::ProjectDocument(int idProject) {
    return ProjectsCore::StoredHtml(DM->Db(), idProject);
}

// Gives the caption of the top-level window that contains the given widget, or an empty title when
// the widget is null.
QString TExportsContext::PrintedCodeTitle(QWidget* window) {
    return window ? window->window()->windowTitle() : QString();
}

// A null context is replaced by m_noContext, so m_context is never null. AskFolder returns the
// chosen text only when the answer's button is 1. AskSaveFile creates its dialog once, parented to
// the window, and reuses it. It resets the filters, suffix, folder and suggested name on every
// call, returns an empty string on cancel or when nothing is selected, and passes the chosen file
// to FileFolders::Remember. The lambda captures this, so it is valid only while this object lives.
TPageExports::TPageExports(QWidget* window, TState& state, TExportsContext* context)
    : QObject(window), m_window(window), m_state(state), m_context(context ? context : &m_noContext) {
    RunDialog = [](QDialog* d) { return d->exec(); };
    AskFolder = [](const QString& title) {
        const DialogAnswer a = TDialogs::Ask({DialogKind::SelectDirectory, title, {}, FileFolders::Start()});
        return a.button == 1 ? a.text : QString();
    };
    AskSaveFile = [this](const QString& filter, const QString& extension, const QString& folder,
                         const QString& suggested) {
        if (!m_saveDialog) {
            m_saveDialog = new QFileDialog(m_window, kMsgCaption);
            m_saveDialog->setObjectName(QStringLiteral("SaveDialog"));
            m_saveDialog->setAcceptMode(QFileDialog::AcceptSave);
            m_saveDialog->setFileMode(QFileDialog::AnyFile);
        }
        m_saveDialog->setNameFilters(ExportFiles::NameFilters(filter));
        m_saveDialog->setDefaultSuffix(extension);
        m_saveDialog->setDirectory(FileFolders::Start(folder));
        m_saveDialog->selectFile(suggested);
        if (RunDialog(m_saveDialog) != QDialog::Accepted || m_saveDialog->selectedFiles().isEmpty()) return QString();
        FileFolders::Remember(m_saveDialog->selectedFiles().first());
        return m_saveDialog->selectedFiles().first();
    };
}

// A non-empty start folder is created first, nested levels included, so the dialog can open in it.
// The default extension is applied to whatever the dialog returned, and callers then test the
// result for emptiness.
QString TPageExports::saveFile(const QString& filter, const QString& extension, const QString& folder,
                               const QString& suggested) {
    if (!folder.isEmpty()) QDir().mkpath(folder);
    return ExportFiles::WithDefaultExtension(AskSaveFile(filter, extension, folder, suggested), extension);
}

// ---- projects page ----

bool TPageExports::documentPending() const {
    // The document is pending when it is flagged for rebuilding or its stored HTML has length 0.
    // COALESCE makes a NULL column count as 0.
    if (m_state.needMakePro) return true;
    return DM->Db()
               .scalar(QStringLiteral("SELECT COALESCE(LENGTH(HTML),0) FROM PROJECTS WHERE IDPROJECT = ") +
                       QString::number(m_state.CurProjectId))
               .toLongLong() == 0;
}

bool TPageExports::readyDocument(QString& html) {
    // A pending document is built by the context; never export an empty one.
    if (documentPending()) m_state.needMakePro = true;
    // The flag is set before the call, so the context knows to build the document. The check
    // afterwards decides the result, and html may be filled even when false is returned.
    html = m_context->ProjectDocument(m_state.CurProjectId);
    if (!documentPending()) return true;
    TDialogs::ShowInfo(Lng("docNotBuilt"), true);
    return false;
}

void TPageExports::PrintProject() {
    Guarded(Lng("infExportFailed"), [&] {
        if (m_state.CurProjectId <= 0 || !m_context->ProjectListShown()) return;
        QString document;
        if (!readyDocument(document)) return;
        // Formulas are printed as their kept drawings.
        const QString html = Formula::WithDrawings(document, m_state.pathCurPro);
        THtPrintPreview preview(html, LngDiagram, m_context->ProjectDocumentCss(), m_context->CurrentProjectName(),
                                1200, 800, m_window);
        preview.setObjectName(QStringLiteral("HtPrintPreview"));
        Paged::Options options;
        options.baseFolder = m_state.pathCurPro;
        options.title = m_context->CurrentProjectName();
        // The layout runs behind the progress box: no time limit, and it can be cancelled.
        const QString css = m_context->ProjectDocumentCss();
        // The job lambda copies its captures and receives its own SqlDatabase. The PDF bytes and
        // the left-out list therefore come back through these shared pointers.
        const auto pdf = std::make_shared<QByteArray>();
        const int project = m_state.CurProjectId;
        const JsonValue gantt = SpecialGantt::PlanSettings(m_state.setCurPro);
        const auto leftOut = std::make_shared<QStringList>();
        const DocumentJob::Result r =
            DocumentJob::Run(m_window ? m_window->window() : nullptr, DM->DatabasePath(), Lng("docAssembling"),
                             [html, css, options, pdf, project, gantt, leftOut](SqlDatabase& db,
                                                                               const Paged::Options& job) {
                                 ProjectDoc::TGenerated g;
                                 // Pictures are ensured before the left-out list and the layout,
                                 // so both see them.
                                 g.pictureFailures =
                                     SpecialGantt::EnsureProjectPictures(db, project, options.baseFolder, gantt);
                                 *leftOut = ExportDocument::PicturesLeftOutOfPdf(html, options);
                                 g.paged = Paged::RenderPdf(html, css, *pdf, DocumentJob::WithJob(options, job));
                                 // A cancelled layout becomes an empty result with the cancelled
                                 // flag set, so the checks below return silently instead of
                                 // reporting a failure.
                                 if (g.paged.failure == Paged::Failure::Cancelled) {
                                     g.paged = {};
                                     g.cancelled = true;
                                 }
                                 return g;
                             });
        if (!r.error.isEmpty()) {
            TDialogs::ShowError(r.error);
            return;
        }
        // A job that did not finish, or was cancelled, ends the command without a message.
        if (!r.finished || r.generated.cancelled) return;
        if (!r.generated.paged.ok()) {
            TDialogs::ShowError(Lng("infPreviewFailed") + QStringLiteral("\n") + r.generated.paged.detail);
            return;
        }
        // Picture failures are reported, but the preview still opens.
        if (!r.generated.pictureFailures.isEmpty())
            TDialogs::ShowError(ProjectDoc::PictureFailureText(r.generated.pictureFailures, LngTexts()));
        // Pictures the editor shows and the pages leave out are named before the preview.
        showWarnings("docPrintWarnings", *leftOut);
        if (!preview.preparePdf(*pdf)) return;
        RunDialog(&preview);
    });
}

void TPageExports::ExportPdf() {
    Guarded(Lng("infExportFailed"), [&] {
        if (m_state.CurProjectId <= 0 || !m_context->ProjectListShown()) return;
        // The file is asked for before any document is checked or built.
        const QString file = saveFile(ExportDocument::PdfFilter(), QStringLiteral("pdf"), QString(),
                                      m_context->CurrentProjectName() + QStringLiteral(".pdf"));
        if (file.isEmpty()) return;
        Paged::Options options;
        options.baseFolder = m_state.pathCurPro;
        options.title = m_context->CurrentProjectName();
        const int project = m_state.CurProjectId;
        // An out-of-date document is generated in the same work: the layout
        // that numbers its pages is the PDF written.
        // A document never stored (its build at project open cancelled or
        // failed) is generated too, never written as an empty PDF.
        const bool pending = documentPending();
        // There are three paths. A pending document with m_generatesDocument set is generated and
        // written in one job. A pending document without it goes through readyDocument and stops
        // if that document is still not built. A document that is not pending is read at the else
        // branch.
        const bool generate = pending && m_generatesDocument;
        QString document;
        if (pending && !generate && !readyDocument(document)) return;
        DocumentJob::Result r;
        // The pictures the PDF leaves out (the editor shows them all the same).
        const auto leftOut = std::make_shared<QStringList>();
        if (generate) {
            const JsonValue settings = m_state.setCurPro, setPro = Opciones.setPro;
            r = DocumentJob::Run(m_window ? m_window->window() : nullptr, DM->DatabasePath(), Lng("docExportPdf"),
                                 [project, settings, setPro, file, options, leftOut](SqlDatabase& db,
                                                                                   const Paged::Options& job) {
                                     ProjectDoc::TGenerated g = ProjectDoc::ExportProjectPdf(
                                         db, project, options.baseFolder, true, settings, setPro, file,
                                         DocumentJob::WithJob(options, job), job.cancelled);
                                     // The left-out list is made only from a generated document
                                     // whose layout succeeded and was not cancelled.
                                     if (g.paged.ok() && !g.cancelled)
                                         *leftOut = ExportDocument::PicturesLeftOutOfPdf(g.html, options);
                                     return g;
                                 });
            // The document state is cleared and documentStored is emitted only when the job
            // finished and stored the document, and only when the exported project is still the
            // current one, since the user may switch projects while the job runs.
            if (r.finished && r.generated.stored && project == m_state.CurProjectId) {
                m_state.needMakePro = false;
                m_state.ClearDocumentChanges();
                emit documentStored(r.generated.html);
            }
        } else {
            if (!pending) document = m_context->ProjectDocument(m_state.CurProjectId);
            const QString html = Formula::WithDrawings(document, m_state.pathCurPro);
            const QString css = m_context->ProjectDocumentCss();
            const JsonValue gantt = SpecialGantt::PlanSettings(m_state.setCurPro);
            r = DocumentJob::Run(m_window ? m_window->window() : nullptr, DM->DatabasePath(), Lng("docExportPdf"),
                                 [project, file, html, css, options, gantt, leftOut](SqlDatabase& db,
                                                                                    const Paged::Options& job) {
                                     const Paged::Options o = DocumentJob::WithJob(options, job);
                                     ProjectDoc::TGenerated g;
                                     g.pictureFailures =
                                         SpecialGantt::EnsureProjectPictures(db, project, options.baseFolder, gantt);
                                     *leftOut = ExportDocument::PicturesLeftOutOfPdf(html, options);
                                     // The layout that numbered this very document, while nothing changed.
                                     const QByteArray kept =
                                         ProjectDoc::KeptPdf(project, ProjectDoc::LayoutKey(html, css, options));
                                     // A PDF kept for the same layout key, built from the HTML,
                                     // CSS and options, is saved as it is. Otherwise the document
                                     // is laid out and written fresh, so an unchanged document
                                     // keeps its page numbering.
                                     g.paged = kept.isEmpty() ? ExportDocument::WriteDocumentPdf(file, html, css, o)
                                                              : Paged::SavePdf(kept, file);
                                     if (g.paged.failure == Paged::Failure::Cancelled) {
                                         g.paged = {};
                                         g.cancelled = true;
                                     }
                                     return g;
                                 });
        }
        // Only the first matching outcome is reported, in this order: job error, layout failure,
        // picture failures. The status message and the warnings appear only for a finished,
        // uncancelled job with none of these.
        if (!r.error.isEmpty()) TDialogs::ShowError(r.error);
        else if (r.finished && !r.generated.paged.ok())
            TDialogs::ShowError(ProjectDoc::PagedFailureText(r.generated.paged, LngTexts()));
        else if (r.finished && !r.generated.pictureFailures.isEmpty())
            TDialogs::ShowError(ProjectDoc::PictureFailureText(r.generated.pictureFailures, LngTexts()));
        else if (r.finished && !r.generated.cancelled) {
            emit statusMessage(Lng("docPdfWritten") + QStringLiteral(" ") + QDir::toNativeSeparators(file));
            showWarnings("docExportWarnings", *leftOut);
        }
    });
}

// Shared by the HTML and RTF exports. The file is chosen before readyDocument, so a pending
// document is built only after the user has picked a destination.
void TPageExports::exportDocumentHtml(const QString& filter, const QString& extension, const char* titleId,
                                      const char* writtenId) {
    Guarded(Lng("infExportFailed"), [&] {
        if (m_state.CurProjectId <= 0 || !m_context->ProjectListShown()) return;
        const QString file =
            saveFile(filter, extension, QString(), m_context->CurrentProjectName() + QLatin1Char('.') + extension);
        if (file.isEmpty()) return;
        QString html;
        if (!readyDocument(html)) return;
        ExportDocument::TPictureSources sources;
        sources.projectFolder = m_state.pathCurPro;
        sources.pictureFolders = {Opciones.pathImg, Opciones.pathDraw};
        // The pictures are copied off the window's thread, behind the progress box.
        const auto warnings = std::make_shared<QStringList>();
        const auto written = std::make_shared<bool>(false);
        const DocumentJob::StepsResult r = DocumentJob::RunSteps(
            m_window ? m_window->window() : nullptr, Lng(titleId),
            [file, html, sources, warnings, written](const DocumentJob::Steps& steps) {
                *written = ExportDocument::WriteDocumentHtml(file, html, sources, warnings.get(),
                                                             [&steps](int done, int total) {
                                                                 // Returning false from the callback once the
                                                                 // progress box is cancelled stops the picture
                                                                 // copying.
                                                                 steps.progress(done, total);
                                                                 return !steps.cancelled();
                                                             });
            });
        // A job error is thrown as a FileError out of the guarded lambda, rather than shown here.
        if (!r.error.isEmpty()) throw FileError(r.error.toStdString());
        // An unwritten file, cancelled or otherwise, ends the command without a message.
        if (!*written) return;
        const QString where = QDir::toNativeSeparators(file);
        emit statusMessage(Lng(writtenId) + QStringLiteral(" ") + where);
        showWarnings("docExportWarnings", *warnings);
    });
}

// Nothing is shown for an empty list. Otherwise the heading comes first and each warning follows
// on its own CRLF-separated line.
void TPageExports::showWarnings(const char* headingId, const QStringList& warnings) {
    if (!warnings.isEmpty())
        TDialogs::ShowInfo(Lng(headingId) + QStringLiteral("\r\n") + warnings.join(QStringLiteral("\r\n")), true);
}

void TPageExports::ExportHtml() {
    exportDocumentHtml(ExportDocument::HtmlFilter(), QStringLiteral("html"), "docExportHtml", "docHtmlWritten");
}

void TPageExports::ExportRtf() {
    exportDocumentHtml(ExportDocument::RtfFilter(), QStringLiteral("rtf"), "docExportRtf", "docRtfWritten");
}

void TPageExports::ExportCsv() {
    Guarded(Lng("infExportFailed"), [&] {
        // Needs a current section shown in the template view; the project is not checked.
        if (m_state.CurSectionId <= 0 || !m_context->TemplateSectionShown()) return;
        const QString data =
            DM->Db().scalar(QStringLiteral("SELECT DATA FROM SECTIONS WHERE IDSECTION = ") +
                            QString::number(m_state.CurSectionId)).toString();
        const QString name =
            DM->Db().scalar(QStringLiteral("SELECT NAME FROM SECTIONS WHERE IDSECTION = ") +
                            QString::number(m_state.CurSectionId)).toString();
        // A broken template stops here, before any file is asked for.
        const JsonValue json = data.trimmed().isEmpty() ? JsonValue::object() : Json::parseObject(data);
        // The suggested folder is the configured CSV export folder, which saveFile creates if it
        // is missing.
        const QString file = saveFile(ExportDocument::CsvFilter(), QStringLiteral("csv"), Opciones.pathCSVExport,
                                      name + QStringLiteral(".csv"));
        if (file.isEmpty()) return;
        WaitCursor wait;
        ExportCsv::WriteCsv(file, ExportCsv::RecordsFromTemplate(json), ExportCsv::SymbolsFromSettings(m_state.setCurPro));
    });
}

void TPageExports::ExportMarkdown() {
    Guarded(Lng("infExportFailed"), [&] {
        if (m_state.CurProjectId <= 0 || !m_context->ProjectListShown()) return;
        const QString folder = AskFolder(QStringLiteral("Carpeta donde generar la documentacion Markdown"));
        if (folder.isEmpty()) return;
        // When the folder already holds .md files, the user must confirm before anything is
        // written, because those files may be overwritten.
        if (!QDir(folder).entryList({QStringLiteral("*.md")}, QDir::Files).isEmpty() &&
            !TDialogs::ShowQuestion(QStringLiteral("Exportar a Markdown"),
                                    QStringLiteral("La carpeta ya contiene archivos .md que pueden sobrescribirse.\r\n\r\n"
                                                   "¿Quieres continuar?")))
            return;
        QStringList warnings;
        bool written = false;
        {
            // The wait cursor is scoped to this block, so it is restored before the messages below
            // appear.
            WaitCursor wait;
            TMarkdownOptions options;
            options.projectFolder = m_state.pathCurPro;
            options.pictureFolders = {Opciones.pathImg, Opciones.pathDraw};
            options.symFigure = Json::str(Opciones.setPro, "symFigure");
            options.symTable = Json::str(Opciones.setPro, "symTable");
            written = TExportMarkdown::Proyecto(DM->Db(), m_state.CurProjectId, folder, warnings, options);
        }
        // A false result means the project had no section to export. Warnings, if any, are listed
        // with the output folder.
        if (!written)
            TDialogs::ShowInfo(QStringLiteral("El proyecto no tiene ninguna seccion que exportar."), true);
        else if (!warnings.isEmpty())
            TDialogs::ShowInfo(QStringLiteral("Documentacion generada en:\r\n") + folder + QStringLiteral("\r\n\r\n") +
                                   QStringLiteral("Con estos avisos:\r\n") + warnings.join(QStringLiteral("\r\n")),
                               true);
        else
            TDialogs::ShowInfo(QStringLiteral("Documentacion generada en:\r\n") + folder);
    });
}

// ---- code page ----

bool TPageExports::codeReady(TCodeEditor*& editor, QString& name, int& lng) {
    // The editor out-parameter is set even when false is returned. The name and language are
    // filled only when there is a current snippet and an editor.
    editor = m_context->SnippetEditor();
    if (m_state.CurCodeId <= 0 || !editor) return false;
    name = CodeSnippets::CodeName(DM->Db(), m_state.CurCodeId);
    lng = editor->CodeHighlighter();
    return true;
}

bool TPageExports::PrintCodeTo(TCodeEditor* editor, QPrinter& printer, const QString& title) {
    TitledPrinter p(printer, title);
    // With no range given, printRange prints the whole text, and a result above 0 counts as
    // printed.
    return p.printRange(editor) > 0;
}

void TPageExports::PrintCode() {
    Guarded(Lng("infExportFailed"), [&] {
        TCodeEditor* editor = nullptr;
        QString name;
        int lng = 0;
        if (!codeReady(editor, name, lng)) return;
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog dlg(&printer, m_window);
        dlg.setObjectName(QStringLiteral("PrintDialog"));
        if (RunDialog(&dlg) != QDialog::Accepted) return;
        WaitCursor wait;
        // The page title comes from the context, which by default uses the window caption, not the
        // snippet name. The boolean result is not used here.
        PrintCodeTo(editor, printer, m_context->PrintedCodeTitle(m_window));
    });
}

// The writer receives the text as it stands in the editor, with the snippet name and the editor's
// highlighter language. The suggested file is the name plus the extension.
void TPageExports::exportCode(const QString& filter, const QString& extension, const TCodeWriter& write) {
    Guarded(Lng("infExportFailed"), [&] {
        TCodeEditor* editor = nullptr;
        QString name;
        int lng = 0;
        if (!codeReady(editor, name, lng)) return;
        const QString file = saveFile(filter, extension, QString(), name + QLatin1Char('.') + extension);
        if (file.isEmpty()) return;
        write(file, name, lng, editor->text());
    });
}

void TPageExports::ExportCodeHtml() {
    exportCode(ExportCode::HtmlFilter(), ExportCode::HtmlExtension(),
               [](const QString& file, const QString& name, int lng, const QString& text) {
                   // The code page settings from Opciones.setCode are passed to the writer.
                   ExportCode::WriteCodeHtml(file, name, lng, text, Opciones.setCode);
               });
}

void TPageExports::ExportCodeRtf() {
    exportCode(ExportCode::RtfFilter(), ExportCode::RtfExtension(),
               [](const QString& file, const QString& name, int lng, const QString& text) {
                   ExportCode::WriteCodeRtf(file, name, lng, text, Opciones.setCode);
               });
}

void TPageExports::ExportCodeFile() {
    Guarded(Lng("infExportFailed"), [&] {
        TCodeEditor* editor = nullptr;
        QString name;
        int lng = 0;
        if (!codeReady(editor, name, lng)) return;
        // The extension follows the snippet's stored language.
        const int stored = DM->Db()
                               .scalar(QStringLiteral("SELECT IDLNG FROM CODE WHERE IDCODE = ") +
                                       QString::number(m_state.CurCodeId))
                               .toInt();
        // The extension follows the language stored for the snippet, not the editor's highlighter.
        // When the extension is empty, the suggested file name has no dot.
        const QString extension = ExportCode::SourceExtension(stored);
        const QString file = saveFile(ExportCode::SourceFilter(stored), extension, QString(),
                                      extension.isEmpty() ? name : name + QLatin1Char('.') + extension);
        if (file.isEmpty()) return;
        ExportCode::WriteSource(file, editor->text());
    });
}
