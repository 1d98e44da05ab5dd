#pragma once
// What the main window's shell asks of a page: the item commands of the action
// strip (add, edit, delete, save, print, export), the unsaved edits of the
// page's kind of item, which of the strip's commands the page can carry out
// now, its settings command and the texts of the status bar. The shell
// dispatches each command once to the active page; a page tells the shell that
// its answers changed through the signals every page has.
#include "foundation/UTypes.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

// The strip's commands as a page offers them at this moment.
struct TPageCommands {
    bool add = false, edit = false, del = false, save = false;
    bool print = false, import = false;
    bool list = false, search = false, settings = false;
    bool editSection = false; // the content editor of the current section
    bool assistant = false;
    // The export items the page can write now ("exportPdf", "exportImage", ...);
    // the export button is enabled exactly when there is one.
    QStringList exports;
};

// The strip's commands that only some pages carry out (the others have a
// function of their own in TPage).
enum class TStripCommand {
    Import,      // navImport
    List,        // navLista: shows or hides the page's list
    Search,      // navSearch: shows or hides the search bar
    ClearSearch, // navClearSearch
    Assistant,   // addChatGPT
};

// The status bar panels a page fills: an icon (image index, -1 none) and a text, twice.
struct TPageStatus {
    int icon3 = -1;
    QString text4;
    int icon5 = -1;
    QString text6;
};

class TPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    ~TPage() override = default;
    virtual void Add() = 0;
    virtual void Edit() = 0;
    virtual void Delete() = 0;
    // Stores the page's current item; false when it could not be stored.
    virtual bool Save() = 0;
    virtual bool HasUnsavedChanges() const = 0;
    // Ends an edit still open inside the item (text typed in place) as part of
    // the item, so that HasUnsavedChanges and Save cover it.
    virtual void CommitOpenEdit() {}
    // Drops the unsaved edits (the No answer of the unsaved-change question).
    virtual void Discard() = 0;
    virtual void Print() = 0;
    // One of the names in Commands().exports.
    virtual void Export(const QString& kind) = 0;
    // The page's settings dialog (confSettings).
    virtual void Settings() = 0;
    // A strip command of TStripCommand; false when the page has no such command.
    virtual bool RunCommand(TStripCommand command) = 0;
    virtual TPageCommands Commands() const = 0;
    virtual TPageStatus Status() const { return {}; }
    // The page became the visible one.
    virtual void Activate() {}
    // Texts from the language file (again after a change of language).
    virtual void LoadCaptions() {}
    // The zoom shown in the status bar (-1: the page has none) and its reset.
    virtual int Zoom() const { return -1; }
    virtual void ResetZoom() {}
    // Saving while the window closes (the projects page also makes its document).
    virtual bool SaveBeforeClose() { return Save(); }
    // The window closes: keep in the database what must outlive this run.
    virtual void Closing() {}
    // Whether the page is leaving its item: asking about its unsaved edits,
    // waiting for the editor's text to store it. Input handled meanwhile (it
    // arrives while the question opens or the page is read) must not act on
    // the item being left: the window holds its own commands until settled().
    bool Leaving() const { return m_leaving > 0; }

signals:
    // What Commands() or Status() answer may have changed.
    void commandsChanged();
    void statusChanged();
    // The window caption for this page.
    void captionChanged(const QString& caption);
    void zoomChanged(int percent);
    // A passing message for the status bar (for example where an export was written).
    void statusMessage(const QString& text);
    // The text of one status bar panel.
    void statusText(int panel, const QString& text);
    // The home page's list of this page's items is out of date.
    void homeListStale();
    // A command of the page goes on on another page (linking a diagram) or comes back.
    void pageRequested(TPantalla page);
    // The page is no longer leaving its item, and what was held meanwhile has run.
    void settled();

protected:
    // The page is leaving its item while one of these lives (see Leaving()).
    class LeavingScope {
    public:
        explicit LeavingScope(TPage& page);
        ~LeavingScope();
        LeavingScope(const LeavingScope&) = delete;
        LeavingScope& operator=(const LeavingScope&) = delete;

    private:
        TPage& m_page;
    };
    // Runs a handler that makes another item current (a list's focus, a tab),
    // behind the exception barrier. While the page is leaving its item the
    // handler is held instead, once per kind (the last call wins), and runs
    // after the handler that was leaving has ended, on what is current then:
    // a letter that reaches a list's type-ahead while the editor's text is
    // read moves to its row afterwards, never in between.
    void Settled(int kind, const std::function<void()>& fn);
    // Forgets the held handlers (the window closes).
    void DropHeld() { m_held.clear(); }

private:
    void RunHeld();
    int m_leaving = 0;
    int m_handling = 0;
    QList<QPair<int, std::function<void()>>> m_held;
};

namespace PageQuestions {
enum class TAnswer { Saved, Discarded, Cancelled, NotAsked };
// The unsaved-change question about a page's item (text id msgId, titled
// with the window caption of parent): Yes saves, No discards, and while
// closing Cancel stops. A save that fails keeps the edits and counts as Cancelled.
TAnswer AskUnsaved(QWidget* parent, TPage& page, const char* msgId, bool closing);
} // namespace PageQuestions
