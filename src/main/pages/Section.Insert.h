#pragma once
// The insert commands of the section editor (the insert button and its
// menu: code listing, replacement tag, template field, PlantUML figure,
// diagram figure, formula, plain table, data table, link, image figure),
// the editing again of an embedded item by Ctrl+click, and the four
// shortcut commands that open the project's requirement, glossary or
// bibliography section. Each command opens its dialog, writes the item's row
// and file, and puts the item's markup at the caret.
#include "foundation/Section.Type.h"
#include "foundation/UTypes.h"
#include "platform/HtmlEd.h"

#include <QObject>
#include <optional>
#include <QString>
#include <functional>

class QAction;
class QDialog;
class QJsonObject;
class QMenu;
class QToolButton;
class QWidget;
class TDiagramPage;
class TSectionEditor;

// The address of the configured PlantUML server ("" when none).
QString PlantUmlServer();

// What the commands ask of the page that holds the section editor. The
// defaults: the page shows with its section tab, the data-template section is
// looked up in the database, and no special section can be edited (the
// shortcut commands then do nothing).
class TInsertContext {
public:
    virtual ~TInsertContext() = default;
    // Whether the projects page shows (the tag and shortcut commands act only there).
    virtual bool ProjectsPageShown() { return true; }
    // The project tab that shows: 0 the list, 1 the section.
    virtual int ShownProjectTab() { return 1; }
    // Whether project idProject has a data-template section (a data table needs one).
    virtual bool ProjectHasDataTemplate(int idProject);
    // Opens the content editor of a section of the current project and builds
    // it again (the page's one special-section dispatch); word: a glossary
    // word to start a new entry. True when something was stored.
    virtual bool EditSectionById(int idSection, const QString& word) {
        Q_UNUSED(idSection);
        Q_UNUSED(word);
        return false;
    }
};

class TSectionInsert : public QObject {
    Q_OBJECT
public:
    // context: the page's answers (null: the defaults); it outlives the commands.
    explicit TSectionInsert(TSectionEditor* editor, TInsertContext* context = nullptr);

    // Runs a modal dialog (tests answer them here); default: exec.
    std::function<int(QDialog*)> RunDialog;

    // The diagram page that the diagram figures link from and reopen on.
    void SetDiagramPage(TDiagramPage* diagrams);

    // ---- insert commands ----
    void InsertCodeExecute();
    void InsertTagExecute();
    void InsertReplaceTag(const QString& caption);
    void InsertTagTemplateExecute();
    void InsertTemplateTag(const QString& id, int type);
    void InsertPlantUMLExecute();
    void InsertDiagramExecute();
    void linkImageExecute();
    // Links the diagram open on the diagram page into the current section.
    bool linkDrawSectionExecute();
    // The projects page shows again: a diagram opened from a figure is no longer the one being edited for it.
    void ProjectsPageEntered();
    void InsertMathExecute();
    void InsertTableExecute();
    void InsertTableDataExecute();
    void AddUrlExecute();
    void menuAddImageExecute();
    // The shared figure writer: the figure's markup at the caret.
    bool FigureHtml(const QString& url, const QString& title, int imgWidth, int imgHeight, int id, int align,
                    bool withCaption, int kind);
    // The tag menus (rebuilt when a project or section becomes current and
    // after a save that added a tag).
    void FillReplaceTagMenu();
    void FillTemplateTagMenu();

    // Pasted figures, listings and tables that copy an item of the project
    // get rows, files and ids of their own (see SectionPaste).
    void ItemsPasted(const QList<HtmlEd::PastedItem>& items);

    // ---- Ctrl+click ----
    // Edits the element of the last Ctrl+click again; true when something changed.
    bool HtmlEdElementClickEx();

    // ---- shortcut commands ----
    void addReqFExecute();
    void addReqNFExecute();
    void addGlossaryExecute();
    void addBiblioExecute();

    QToolButton* insertButton() const { return m_button; }
    QMenu* insertMenu() const { return m_menu; }
    QMenu* replaceTagMenu() const { return m_tagMenu; }
    QMenu* templateTagMenu() const { return m_fieldMenu; }
    QAction* action(const QString& name) const;
    QList<QAction*> actions() const { return m_actions; }
    bool linkingDiagram() const { return m_linkingDiagram; }

signals:
    // Linking a diagram goes to the diagram page (paDiagram) and comes back (paProjects).
    void pageRequested(TPantalla page);
    // A shortcut command stored a special section while the project list
    // shows: the project document is to be made again.
    void projectDocumentOutdated();

private:
    QAction* addCommand(const char* name, const char* lngId, bool face, void (TSectionInsert::*fn)());
    int runDialog(QDialog* dlg);
    QWidget* dialogParent() const;
    bool canInsert() const;
    // Block markup at the caret; says why when it cannot go in.
    bool insertBlock(const QString& html);
    bool canInsertTag() const;
    void RegenerateProjectCss();
    void ShortcutCommand(SectionType type);
    // Click-to-edit of each kind (the diagram aside): none when the element
    // is no item of ours, else whether something changed.
    std::optional<bool> EditClickedItem(const QJsonObject& info);
    bool EditDiagramFigure(int n);
    bool EditPlantUmlFigure(int n);
    bool EditImageFigure(int n, const QJsonObject& info);
    bool EditCodeListing(int n);
    bool EditDataTable(int n);
    bool EditPlainTable(int n, const QJsonObject& info);
    bool EditFormula(const QJsonObject& info);

    TSectionEditor* m_se;
    TInsertContext m_noContext;
    TInsertContext* m_context;
    TDiagramPage* m_diagrams = nullptr;
    QToolButton* m_button = nullptr;
    QMenu* m_menu = nullptr;
    QMenu* m_tagMenu = nullptr;
    QMenu* m_fieldMenu = nullptr;
    QList<QAction*> m_actions;
    bool m_linkingDiagram = false;
};
