#pragma once
// The section editor panel of the projects page: the HTML tool bar (heading
// and user-style menus, the style button, symbol, list and indent buttons),
// the zoom control and the HTML editor. It loads the current section, knows
// when it is changed, saves it, and runs the editing commands of the section.
#include <QWidget>

class HtmlEd;
class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class TInsertContext;
class TSectionInsert;

class TSectionEditor : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int projectId READ projectId)
    Q_PROPERTY(int sectionId READ sectionId)
    Q_PROPERTY(bool changed READ isChanged)
public:
    // context: what the insert commands ask of the page (null: their defaults).
    explicit TSectionEditor(QWidget* parent = nullptr, TInsertContext* context = nullptr);

    HtmlEd* editor() const { return m_ed; }
    int projectId() const { return m_projectId; }
    int sectionId() const { return m_sectionId; }
    int sectionType() const { return m_tipo; }
    bool isChanged() const { return m_changed; }
    bool isReadOnly() const;
    // Whether the current section is written by this editor: a normal, title
    // or data-template section of an open project. A generated section
    // (requirements, plans, glossary...) and a closed project's sections are
    // only shown; nothing of them is ever stored from here.
    bool isEditable() const;
    // The line above a generated section that tells how to open its editor.
    QLabel* generatedHint() const { return m_hint; }

    // The project became current: style sheet and style menus.
    void selectProject(int idProject);
    // The style menus from the project's paragraph styles (rebuilt from scratch).
    void FillStyleMenus();
    // The project CSS (also after a table command regenerated it).
    void setStyles(const QString& css);
    // The section became current: its content, editability and tool bar.
    // A section id of 0 or below clears the editor.
    void ShowSectionContent(int idSection);
    // Shows a text as the given section's content (0: a text that is no
    // section, such as the project document, which is never saved).
    void showHtml(const QString& html, bool editable, int idSection = 0);

    // Saves the current section; false when there is nothing to save or it failed
    // (the failure is shown).
    bool SaveSection();
    // Replaces the HTML of any section; the current one is shown again.
    void SetSectionHtml(int idSection, const QString& html);
    // The edit is dropped (the No answer of the unsaved-change question).
    void discardChanges();
    // Changes are only noticed while the section tab shows (default true).
    void setSectionTabShown(bool shown) { m_tabShown = shown; }
    bool sectionTabShown() const { return m_tabShown; }
    // The insert commands, Ctrl+click editing and shortcut commands.
    TSectionInsert* inserts() const { return m_insert; }
    // Marks the section changed (the editor's change event and every insert command).
    void MarkSectionChanged();

    // Editing commands.
    void ToggleUserStyle(const QString& caption);
    void InsertHeading(const QString& caption);
    bool ApplyBlockTag(const QString& tag, const QString& id);
    void ToolStyleClick();
    void menuCleanStyleExecute();
    void delHtmlExecute();

    int zoom() const;
    void setZoom(int percent);

    QToolBar* toolBar() const { return m_bar; }
    QMenu* menuStyle() const { return m_menuStyle; }
    QMenu* menuAddHeader() const { return m_menuAddHeader; }
    QToolButton* toolStyle() const { return m_toolStyle; }
    QAction* delHtmlAction() const { return m_delHtml; }
    // The buttons whose face follows the last action used.
    QToolButton* symbolButton() const { return m_symbolButton; }
    QToolButton* listButton() const { return m_listButton; }
    QToolButton* indentButton() const { return m_indentButton; }

    void LoadCaptions();

signals:
    // The section got unsaved changes (cambioSec, navSave, needMakePro).
    void changed();
    // Section idSection was saved: a replacement tag was added (tag menu to
    // rebuild), a data template was stored (it must be rendered again).
    void saved(bool tagAdded, bool templateSaved, int idSection);
    // A section's HTML was replaced from code (the project document must be rebuilt).
    void htmlReplaced(int idSection);
    void zoomChanged(int percent);

private:
    QAction* addHtmlAction(const QString& name, const QString& command, QToolButton* face = nullptr);

    HtmlEd* m_ed = nullptr;
    TSectionInsert* m_insert = nullptr;
    QToolBar* m_bar = nullptr;
    QMenu* m_menuStyle = nullptr;
    QMenu* m_menuAddHeader = nullptr;
    QMenu* m_styleDrop = nullptr;
    QAction* m_addStyle = nullptr;
    QAction* m_addHeader = nullptr;
    QAction* m_cleanStyle = nullptr;
    QAction* m_delHtml = nullptr;
    QToolButton* m_toolStyle = nullptr;
    QToolButton* m_symbolButton = nullptr;
    QToolButton* m_listButton = nullptr;
    QToolButton* m_indentButton = nullptr;
    QLabel* m_zoomLabel = nullptr;
    QLabel* m_hint = nullptr;
    int m_projectId = 0;
    int m_sectionId = 0;
    int m_tipo = -1;
    int m_projectState = 0;
    bool m_changed = false;
    bool m_tabShown = true;
};
