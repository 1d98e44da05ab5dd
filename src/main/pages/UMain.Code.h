#pragma once
// The code snippet page: the snippet list with its searches and filters, the
// code editor of the focused snippet and its tags. The main window embeds it
// and connects to its signals and hooks.
#include "foundation/UState.h"
#include "main/pages/AI.Commands.h"
#include "main/pages/Page.Exports.h"
#include "main/pages/Page.h"
#include "foundation/UTypes.h"
#include "main/data/Code.Snippets.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTreeWidget;
class QTreeWidgetItem;
class QAction;
class TAICommands;
class TCodeEditor;
class TPageExports;

// What the snippet property dialog returns.
struct TCodeProps {
    int IdCat = 0;
    int Lng = 0;
    QString Name;
    QString Url;
    QString Catego;         // the category's text
    bool ChangeCat = false; // a category was created
};

class TCodePage : public TPage, private TAIContext, private TExportsContext {
    Q_OBJECT
public:
    // The page interface of the main window.
    void Add() override { NewCode(); }
    void Edit() override { EditCode(); }
    void Delete() override { DeleteCode(); }
    bool Save() override {
        SaveCode();
        return true;
    }
    bool HasUnsavedChanges() const override { return m_state.CodeChanged && m_state.CurCodeId > 0; }
    void Discard() override { SetChanged(false); }
    // Printing through the print dialog; the snippet as HTML, RTF or source file.
    void Print() override;
    void Export(const QString& kind) override;
    // The code-listing settings; the open project's listings follow them.
    void Settings() override;
    bool RunCommand(TStripCommand command) override;
    TPageCommands Commands() const override;
    TPageStatus Status() const override;
    explicit TCodePage(TState& state, QWidget* parent = nullptr);

    // ---- list ----
    void FillCodeCategories();
    void FillCodeTypeFilter();
    void LoadCodes(const QString& text, int mode, int idCat, int lng);
    void SearchCodes();
    // ---- commands of the page ----
    void NewCode();    // navAdd
    void EditCode();   // navEdit, double click
    void DeleteCode(); // navDel
    void ImportCode(); // navImport
    void SaveCode();   // navSave
    void AddCodeTag(); // addCodeTag (Ctrl+T)
    // ---- settings ----
    void ApplyEditorSettings(TPantalla kind);
    void SetCodeHighlighter(int lng);

    // The page is shown: the first time the list is read; afterwards the row of
    // CurCodeId is focused (and read again when a link asked for it).
    void Activate() override;
    // A link of the home page opens snippet `id` (unsaved code was asked about by the caller).
    void OpenFromLink(int id);

    // Unsaved edits of the open snippet.
    bool IsChanged() const { return m_changed; }
    // Opens the snippet of a list row (as focusing the row does).
    void OpenCode(int id);

    // Hooks. EditProperties shows the snippet property dialog (edit: the
    // snippet CurCodeId) and returns true with the values on OK. PickFile
    // asks for a file to import ("" when cancelled).
    std::function<bool(bool edit, TCodeProps& props)> EditProperties;
    std::function<QString(const QString& filter, const QString& defaultExt)> PickFile;

    bool readedCode = false;
    bool needReadCode = false;
    bool cambioCode = false;
    int FSortColCode = -1;
    Qt::SortOrder FSortDirCode = Qt::AscendingOrder;

    QLineEdit* EdSearchCode;
    QCheckBox* ckIncludeTags;
    QComboBox* cbFiltCatCode;
    QComboBox* cbTipoCode;
    QTreeWidget* VSTC;
    TCodeEditor* SynEdit;
    QListWidget* advListTags;
    QLineEdit* edNewTag;
    QAction* addCodeTag;

public:
    // Marks the open snippet changed or not (the save command follows it).
    void SetChanged(bool changed);

signals:
    // The project's style sheet was made again (its code listings changed).
    void projectCssChanged(const QString& css);
    // The open snippet has (or no longer has) unsaved edits: the save command follows it.
    void changedStateChanged(bool changed);

private:
    // The assistant's free question writes into the open snippet.
    bool CodePageActive() override;
    QsciScintilla* CodeEditor() override;
    // Printing and exports take the open snippet's editor.
    TCodeEditor* SnippetEditor() override;
    TState& m_state;
    void VSTCFocusChanged(QTreeWidgetItem* item);
    void OpenNode(QTreeWidgetItem* item);
    void VSTCColumnClick(QTreeWidgetItem* item, int column);
    void VSTCHeaderClick(int column);
    void TagEditDone(QListWidgetItem* item);
    void TagDelete();
    void AddTagFromEdit();
    void AskChanges();
    void ClearSearchAndLoad();
    QTreeWidgetItem* MakeNode(const CodeSnippets::Node& n);
    void SetNodeTexts(QTreeWidgetItem* item, const CodeSnippets::Node& n);
    void ShowCaption(const QString& name);
    void FillTags(int idCode);
    void Guard(const std::function<void()>& fn);
    bool m_changed = false;
    bool m_fillFiltro = false;
    bool m_fillingTags = false;
    TAICommands* m_ai = nullptr;      // the free question (addChatGPT)
    TPageExports* m_exports = nullptr; // print and exports of the open snippet
};
