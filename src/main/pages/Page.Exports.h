#pragma once
// The print command and the export menu of the projects page and the code
// page: the print preview of the project document, code printing through the
// print dialog, the PDF, HTML and ".rtf" files of the project document, the
// CSV of a data-template section, the Markdown folder of the project, and the
// HTML, RTF and source files of a code snippet. One save dialog serves every
// export; each command gives it its filter, default extension and folder and
// adds the extension to a name typed without one. (The diagram page carries
// its own print and export commands.)
#include "foundation/UState.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QFileDialog;
class QPrinter;
class QWidget;
class TCodeEditor;

// What the commands ask of the page that owns them. A page answers what
// concerns it; the defaults take the project document from the database as
// its last build stored it, no style sheet, no name, no code editor, and the
// window's caption as the title of printed code.
class TExportsContext {
public:
    virtual ~TExportsContext() = default;
    // Whether the project list tab shows (the document exports act only there).
    virtual bool ProjectListShown() { return true; }
    // Whether the section tab shows a data-template section (the CSV export).
    virtual bool TemplateSectionShown() { return false; }
    // The document of project idProject that the exports and the preview take.
    virtual QString ProjectDocument(int idProject);
    // The style sheet of that document.
    virtual QString ProjectDocumentCss() { return {}; }
    // The current project's name: caption of the preview, suggested file name.
    virtual QString CurrentProjectName() const { return {}; }
    // The code editor of the open snippet (null: none).
    virtual TCodeEditor* SnippetEditor() { return nullptr; }
    // The title printed above code, from the caption of window.
    virtual QString PrintedCodeTitle(QWidget* window);
};

class TPageExports : public QObject {
    Q_OBJECT
public:
    // context: the owner's answers (null: the defaults); it outlives the commands.
    TPageExports(QWidget* window, TState& state, TExportsContext* context = nullptr);

    // ---- projects page ----
    void PrintProject();   // navPrint: print preview of the document
    void ExportPdf();      // exportPdf
    void ExportHtml();     // exportHtml
    void ExportRtf();      // exportRtf: the same HTML text under the ".rtf" name
    void ExportCsv();      // exportCsv: the current data-template section
    void ExportMarkdown(); // exportMarkdown
    // ---- code page ----
    void PrintCode();      // navPrint
    void ExportCodeHtml(); // exportHtml
    void ExportCodeRtf();  // exportRtf
    void ExportCodeFile(); // exportFile

    // Whether the PDF export generates and stores an out-of-date document
    // itself (then documentStored tells the new one); off: it takes the
    // context's ProjectDocument, which builds a pending document first.
    void SetGeneratesDocument(bool on) { m_generatesDocument = on; }

    // Prints the code of editor on printer with title at the top of every page
    // (the printer's own settings: paper, copies, output file).
    static bool PrintCodeTo(TCodeEditor* editor, QPrinter& printer, const QString& title);

    // ---- test seams ----
    // The save dialog: filter ("description|pattern" pairs), default
    // extension, folder ("" keeps the last one) and suggested name; the chosen
    // file or "" when cancelled. Tests replace it.
    std::function<QString(const QString& filter, const QString& extension, const QString& folder,
                          const QString& suggested)>
        AskSaveFile;
    // A folder for the Markdown export ("" when cancelled).
    std::function<QString(const QString& title)> AskFolder;
    // Runs a modal dialog (print preview, print dialog); tests replace it.
    std::function<int(QDialog*)> RunDialog;

signals:
    // The PDF export generated and stored the project document.
    void documentStored(const QString& html);
    // A message for the status bar (where a finished export was written).
    void statusMessage(const QString& text);

private:
    QString saveFile(const QString& filter, const QString& extension, const QString& folder,
                     const QString& suggested);
    bool codeReady(TCodeEditor*& editor, QString& name, int& lng);
    // titleId: the language id of the progress box's title; writtenId: that
    // of the status text that tells where the file went.
    void exportDocumentHtml(const QString& filter, const QString& extension, const char* titleId,
                            const char* writtenId);
    // The warnings of an output under the heading of language id headingId (nothing when none).
    void showWarnings(const char* headingId, const QStringList& warnings);
    // The project document is out of date or was never stored (a build at
    // project open that was cancelled or failed).
    bool documentPending() const;
    // The document for an export or the preview, built first when pending;
    // false (and why, told to the user) when it still could not be built.
    bool readyDocument(QString& html);
    using TCodeWriter = std::function<void(const QString& file, const QString& name, int lng, const QString& text)>;
    void exportCode(const QString& filter, const QString& extension, const TCodeWriter& write);

    QWidget* m_window;
    TState& m_state;
    TExportsContext m_noContext;
    TExportsContext* m_context;
    QFileDialog* m_saveDialog = nullptr;
    bool m_generatesDocument = false;
};

