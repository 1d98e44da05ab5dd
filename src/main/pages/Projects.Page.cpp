// The projects page: construction, the editor panel, the page interface and
// the project document.
#include "main/pages/Projects.Page.h"

#include "editors/shared/UTestInfo.h"
#include "foundation/SharedTexts.h"
#include "foundation/UDM.h"
#include "main/data/Projects.Core.h"
#include "main/document/Document.Builders.h"
#include "main/document/Document.Generate.h"
#include "main/document/Section.Html.h"
#include "main/document/Section.Kinds.h"
#include "main/pages/Document.Job.h"
#include "main/pages/Section.Editor.h"
#include "main/special/Special.Biblio.h"
#include "main/special/Special.Settings.h"
#include "platform/Dialogs.h"
#include "platform/HtmlEd.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

// The section actions are registered before the layout is built, so that act() can find them by
// name. buildEditorPanel dereferences m_editorHost, which starts null, so whatever sets it has to
// run before buildEditorPanel does.
TProjectsPage::TProjectsPage(TState& state, QWidget* parent) : TPage(parent), m_state(state) {
    makeAction(QStringLiteral("secUp"), [this] { MoveSection(true); });
    makeAction(QStringLiteral("secDown"), [this] { MoveSection(false); });
    // The action runs only while a section is current (id above 0), and passes the stored section
    // type fTipoSec to choose the content editor.
    QAction* ed = makeAction(QStringLiteral("edSection"), [this] {
        if (m_state.CurSectionId > 0) EditSpecialSection(fTipoSec);
    });
    // Ctrl with either the main Return key or the keypad Enter key opens the section's content
    // editor.
    ed->setShortcuts({QKeySequence(QStringLiteral("Ctrl+Return")), QKeySequence(QStringLiteral("Ctrl+Enter"))});
    makeAction(QStringLiteral("menuState"), [this] { ToggleProjectState(); });
    makeAction(QStringLiteral("menuVisible"), [this] { ToggleSectionVisible(); });
    buildLayout();
    buildEditorPanel();
    buildCommands();
}

// Each action is parented to the page, named for act(), and appended to m_actions, which Actions()
// hands to the window. The slot is captured by value, so the copy outlives the caller's reference,
// and every trigger goes through Guarded.
QAction* TProjectsPage::makeAction(const QString& name, const std::function<void()>& slot) {
    auto* a = new QAction(this);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, [this, slot] { Guarded(slot); });
    m_actions << a;
    return a;
}

// This is a linear search by object name. It returns null for a name that never passed through
// makeAction. The format actions carry their name in the actionName property rather than the
// object name, so they are not found here.
QAction* TProjectsPage::act(const char* name) const {
    for (QAction* a : m_actions)
        if (a->objectName() == QLatin1String(name)) return a;
    return nullptr;
}

QList<QAction*> TProjectsPage::Actions() const { return m_actions; }

void TProjectsPage::buildEditorPanel() {
    auto* se = new TSectionEditor(nullptr, this);
    m_sectionEditor = se;
    m_editorHost->addWidget(se);
    m_editorHost->setCurrentWidget(se);
    // Edits count only while a section is current. Each one marks the section unsaved and the
    // project document due through needMakePro.
    connect(se, &TSectionEditor::changed, this, [this] {
        if (m_state.CurSectionId <= 0) return;
        SetSectionChanged(true);
        m_state.needMakePro = true;
    });
    // The unsaved mark is cleared only when the stored section is still the current one, so
    // storing a section that was left meanwhile keeps the current section's mark. Every store
    // shows the saved dates, reports the home list stale and makes the document due. An added tag
    // raises fChangeRepTag, and a saved template raises needGenerateTemplate.
    connect(se, &TSectionEditor::saved, this, [this](bool tagAdded, bool templateSaved, int idSection) {
        if (tagAdded) m_state.fChangeRepTag = true;
        if (idSection == m_state.CurSectionId) SetSectionChanged(false);
        ShowSavedDates(idSection);
        emit homeListStale();
        m_state.needMakePro = true;
        if (templateSaved) needGenerateTemplate = true;
    });
    // Replacing the HTML of any section makes the document due; the section id is not looked at.
    connect(se, &TSectionEditor::htmlReplaced, this, [this](int) { m_state.needMakePro = true; });
    connect(se, &TSectionEditor::zoomChanged, this, &TProjectsPage::zoomChanged);
    // The editor's delete action joins m_actions so the window can give it a key.
    auto* del = se->delHtmlAction();
    m_actions << del;
    // Character formatting and alignment of the editor; the keys act only in the editor.
    struct Format {
        // name becomes the actionName property, command goes to the editor's execCommand, and
        // lngId drives both the caption and the hint lookups.
        const char *name, *command, *lngId;
    };
    const Format formats[] = {{"HtmlBold", "bold", "docBold"},
                              {"HtmlItalic", "italic", "docItalic"},
                              {"HtmlUnderline", "underline", "docUnderline"},
                              {"HtmlAlignLeft", "justifyLeft", "docAlignLeft"},
                              {"HtmlAlignCenter", "justifyCenter", "docAlignCenter"},
                              {"HtmlAlignRight", "justifyRight", "docAlignRight"},
                              {"HtmlAlignJustify", "justifyFull", "docAlignJustify"}};
    se->toolBar()->addSeparator();
    for (const auto& [name, command, lngId] : formats) {
        // The action is owned by the editor panel rather than the page, and its shortcut context
        // keeps its keys to the editor and the editor's children.
        auto* a = new QAction(DM->Lng(QLatin1String(lngId)), se);
        // Named for the window's shortcut table only: the editor's tool bar
        // reads object names of its own actions.
        a->setProperty("actionName", QLatin1String(name));
        a->setToolTip(DM->LngHint(QLatin1String(lngId)));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        const QString cmd = QString::fromLatin1(command);
        connect(a, &QAction::triggered, this, [this, se, cmd] {
            Guarded([&] {
                // A read-only section ignores the command. A command that is applied is marked as
                // a change of the section.
                if (se->isReadOnly()) return;
                se->editor()->execCommand(cmd);
                se->MarkSectionChanged();
            });
        });
        se->toolBar()->addAction(a);
        se->addAction(a);
        // Each action is kept with its language id so that LoadCaptions can relabel it when the
        // language changes.
        m_formatActions.append({a, QString::fromLatin1(lngId)});
        m_actions << a;
    }
}

// ---- the page interface ----

void TProjectsPage::Add() { ProjectTab() == 0 ? NewProject() : NewSection(); }
// As with Add, tab 0 (the project list) acts on projects and any other tab acts on sections.
void TProjectsPage::Edit() { ProjectTab() == 0 ? EditProject() : EditSection(); }
void TProjectsPage::Delete() { ProjectTab() == 0 ? DeleteProject() : DeleteSection(); }

// With no current section or no editor there is nothing to keep, so the save reports success.
bool TProjectsPage::Save() {
    if (m_state.CurSectionId <= 0 || !m_sectionEditor) return true;
    // The editor's text is read in a wait that handles input: nothing it
    // starts may make another section current before the text is stored.
    const LeavingScope leaving(*this);
    // Nothing to save counts as saved; a failed save is shown and keeps the edits.
    const bool stored = m_sectionEditor->SaveSection();
    // A failed store is dropped from the mark only when the editor no longer reports a change. For
    // example, stored false and isChanged true leave SectionChanged set, and Save returns false.
    if (stored || !m_sectionEditor->isChanged()) SetSectionChanged(false);
    return !m_state.SectionChanged;
}

// A section that cannot be saved stops the close. Otherwise the document is generated, and the
// close goes on whatever that generation yields.
bool TProjectsPage::SaveBeforeClose() {
    if (!Save()) return false;
    GenerateProject();
    return true;
}

void TProjectsPage::Closing() {
    DropHeld();
    LeaveProjectDocument();
}

void TProjectsPage::LeaveProjectDocument() {
    // The database is marked only for a current project (id above 0) whose document is due.
    if (m_state.CurProjectId > 0 && m_state.needMakePro) ProjectsCore::MarkDocumentDue(DM->Db(), m_state.CurProjectId);
}

void TProjectsPage::Discard() {
    // The editor's edits are dropped first and then the mark; with no editor, only the mark is
    // cleared.
    if (m_sectionEditor) m_sectionEditor->discardChanges();
    SetSectionChanged(false);
}

int TProjectsPage::ProjectTab() const { return RzPagePro->currentIndex(); }

// The settings command is offered only when DialogFor finds a dialog, the same call Settings()
// switches on. On tab 0, edit, delete, print and the four exports need both a selected row and a
// current project, while search is always offered. On the section tab, save also needs unsaved
// edits.
TPageCommands TProjectsPage::Commands() const {
    TPageCommands c;
    c.add = true;
    c.list = true;
    c.settings = SpecialSettings::DialogFor(paProjects, ProjectTab(), m_state.CurProjectId, m_state.CurSectionId,
                                            fTipoSec) != SpecialSettings::TSettingsDialog::None;
    if (ProjectTab() == 0) {
        const bool project = VSTP->currentItem() && m_state.CurProjectId > 0;
        c.edit = c.del = project;
        c.search = true;
        c.print = project;
        if (project)
            c.exports << QStringLiteral("exportHtml") << QStringLiteral("exportRtf")
                      << QStringLiteral("exportMarkdown") << QStringLiteral("exportPdf");
    } else {
        const bool section = m_state.CurSectionId > 0;
        c.edit = c.del = c.editSection = section;
        c.save = section && m_state.SectionChanged;
        // Only the records of a data template are exported from a section.
        if (section && fTipoSec == 8) c.exports << QStringLiteral("exportCsv");
    }
    return c;
}

// An icon value of -1 means no icon. Icon 16 marks a current project whose state is 1, and the
// section's type icon shows only on the section tab.
TPageStatus TProjectsPage::Status() const {
    TPageStatus s;
    s.text4 = fCurProject;
    s.text6 = fCurSection;
    s.icon3 = m_state.CurProjectId > 0 && m_curProjectState == 1 ? 16 : -1;
    s.icon5 = m_state.CurSectionId > 0 && ProjectTab() == 1 ? SectionKinds::Icon(fTipoSec) : -1;
    return s;
}

// The project name is appended only when a project is current and its name is not empty, giving
// kMsgCaption, " -> ", the translated page name, then ": " and the project name.
QString TProjectsPage::Caption() const {
    QString caption = kMsgCaption + QStringLiteral(" -> ") + DM->Lng(QStringLiteral("moProjects"));
    if (m_state.CurProjectId > 0 && !fCurProject.isEmpty()) caption += QStringLiteral(": ") + fCurProject;
    return caption;
}

// The category filter is filled only while it is empty, and the list is loaded only while
// readedPro is false. The list panel is always shown again.
void TProjectsPage::Activate() {
    m_sectionEditor->inserts()->ProjectsPageEntered();
    if (cbFiltCatPro->count() == 0) FillProjectCategories();
    if (!readedPro) LoadProjects(QString(), 0, -1);
    m_listPanelPro->setVisible(true);
    // A list filtered by a search keeps its search bar in view.
    m_searchBarPro->setVisible(m_listMode == 1 || m_listCat >= 1);
    emit commandsChanged();
    emit statusChanged();
}

// On the project tab, Search first shows a hidden list with its bar, then shows a hidden bar, and
// otherwise hides the bar. On any other tab it does nothing, yet still counts as handled. Commands
// this page does not know return false.
bool TProjectsPage::RunCommand(TStripCommand command) {
    if (command == TStripCommand::Search) {
        if (ProjectTab() != 0) return true;
        if (!m_listPanelPro->isVisible()) {
            m_listPanelPro->setVisible(true);
            m_searchBarPro->setVisible(true);
            EdSearchPro->setFocus();
        } else if (!m_searchBarPro->isVisible()) {
            m_searchBarPro->setVisible(true);
            EdSearchPro->setFocus();
        } else {
            // The search goes with its bar: no list stays filtered by a search out of sight.
            m_searchBarPro->setVisible(false);
            if (m_listMode == 1 || m_listCat >= 1) ClearProjectSearch();
            else EdSearchPro->clear(); // typed, never run
        }
    } else if (command == TStripCommand::ClearSearch) {
        ClearProjectSearch();
    } else if (command == TStripCommand::List) {
        m_listPanelPro->setVisible(!m_listPanelPro->isVisible());
    } else {
        return false;
    }
    return true;
}

void TProjectsPage::ClearProjectSearch() {
    // fFillFiltro is true while the text and the category are reset, and false again before the
    // single SearchProjects call that reloads the list.
    fFillFiltro = true;
    EdSearchPro->clear();
    cbFiltCatPro->setCurrentIndex(0);
    fFillFiltro = false;
    SearchProjects();
}

void TProjectsPage::ApplyProjectCss(const QString& css) {
    // The style menus are filled only after the new sheet is set in the editor.
    m_sectionEditor->setStyles(css);
    m_sectionEditor->FillStyleMenus();
}

void TProjectsPage::Settings() {
    using SpecialSettings::TSettingsDialog;
    const int tab = ProjectTab();
    const auto applyStyles = [this](const QString& css) { ApplyProjectCss(css); };
    // A project settings dialog is followed by saving the settings under paProjects. A document
    // change then generates the document at once on the list tab, and on other tabs only marks it
    // due. The bibliography dialog can write a section's HTML back through SetSectionHtml.
    switch (SpecialSettings::DialogFor(paProjects, tab, m_state.CurProjectId, m_state.CurSectionId, fTipoSec)) {
    case TSettingsDialog::Project:
        SpecialSettings::EditProjectSettings(this, *DM, m_state.CurProjectId, m_state.pathCurPro, applyStyles);
        DM->SaveSettings(paProjects);
        if (m_state.AnyDocumentChange()) {
            if (tab == 0) GenerateProject();
            else m_state.needMakePro = true;
        }
        break;
    case TSettingsDialog::Bibliography:
        SpecialBiblio::EditBiblioFormats(this, m_state.CurProjectId, m_state.CurSectionId, applyStyles,
                                         [this](int id, const QString& html) {
                                             m_sectionEditor->SetSectionHtml(id, html);
                                         });
        break;
    default:
        break;
    }
}

int TProjectsPage::Zoom() const { return m_sectionEditor->zoom(); }
void TProjectsPage::ResetZoom() { m_sectionEditor->setZoom(100); }

void TProjectsPage::LoadCaptions() {
    RzPagePro->setTabText(0, DM->Lng(QStringLiteral("moProjects")));
    VSTP->setHeaderLabels({DM->Lng("hgrCode"), DM->Lng("hgrTitle"), DM->Lng("hgrCategory"), DM->Lng("hgrCreated"),
                           DM->Lng("hgrModified"), DM->Lng("hgrVersion")});
    VSTS->setHeaderLabels({DM->Lng("hgrSecTitle"), DM->Lng("hgrSecType"), DM->Lng("hgrModified")});
    EdSearchPro->setPlaceholderText(DM->Lng(QStringLiteral("edhSearchPro")));
    if (cbFiltCatPro->count() > 0) cbFiltCatPro->setItemText(0, DM->Lng(QStringLiteral("praAll")));
    // These three names are registered in the constructor, so act() finds them here.
    for (const char* n : {"secUp", "secDown", "edSection"}) {
        act(n)->setText(DM->Lng(QLatin1String(n)));
        act(n)->setToolTip(DM->LngHint(QLatin1String(n)));
    }
    // Section type names in the tree.
    std::function<void(QTreeWidgetItem*)> relabel = [&](QTreeWidgetItem* it) {
        // Section rows keep their type in column 1 under Qt::UserRole + 1. Rows at every depth are
        // visited, and a type outside SectionTypeNames keeps its current text. The std::function
        // wrapper lets the lambda call itself.
        const int tipo = it->data(1, Qt::UserRole + 1).toInt();
        if (tipo >= 0 && tipo < SectionTypeNames.size()) it->setText(1, SectionTypeNames[tipo]);
        for (int i = 0; i < it->childCount(); ++i) relabel(it->child(i));
    };
    for (int i = 0; i < VSTS->topLevelItemCount(); ++i) relabel(VSTS->topLevelItem(i));
    for (const auto& [a, id] : m_formatActions) {
        a->setText(DM->Lng(id));
        a->setToolTip(DM->LngHint(id));
    }
    m_sectionEditor->LoadCaptions();
    // The caption depends on the language, so it is sent again after the relabelling.
    emit captionChanged(Caption());
}

// ---- the project document ----

void TProjectsPage::ShowProjectDocument(const QString& html) { m_sectionEditor->showHtml(html, false); }

// The id, folder, settings and options are copied into the job, so the work runs with the values
// it started with. Afterwards, every state change is made only if that project is still current.
void TProjectsPage::GenerateProject() {
    const int project = m_state.CurProjectId;
    if (project <= 0) return;
    const JsonValue settings = m_state.setCurPro, setPro = Opciones.setPro;
    // Laid out as the PDF export lays it out, so that an export of the
    // unchanged document can write this layout.
    const QString folder = m_state.pathCurPro;
    Paged::Options options;
    options.baseFolder = folder;
    options.title = fCurProject;
    const DocumentJob::Result r = DocumentJob::Run(
        window(), DM->DatabasePath(), DM->Lng(QStringLiteral("docAssembling")),
        [project, folder, settings, setPro, options](SqlDatabase& db, const Paged::Options& job) {
            return ProjectDoc::GenerateProject(db, project, folder, settings, setPro,
                                               DocumentJob::WithJob(options, job), job.cancelled);
        });
    if (!r.error.isEmpty()) TDialogs::ShowError(r.error);
    // The document counts as stored only for a finished run with a good layout that was not
    // cancelled; picture failures alone still count. A layout failure is reported in preference to
    // picture failures.
    const bool stored = r.finished && r.generated.paged.ok() && !r.generated.cancelled;
    if (r.finished && !r.generated.paged.ok())
        TDialogs::ShowError(ProjectDoc::PagedFailureText(r.generated.paged, LngTexts()));
    else if (r.finished && !r.generated.pictureFailures.isEmpty())
        TDialogs::ShowError(ProjectDoc::PictureFailureText(r.generated.pictureFailures, LngTexts()));
    if (stored && project == m_state.CurProjectId) {
        m_state.needMakePro = false;
        m_state.ClearDocumentChanges();
    } else if (project == m_state.CurProjectId) {
        // Cancelled or failed: the document is still due, and the exports build it first.
        m_state.needMakePro = true;
    }
    // On the list tab, the new HTML is shown when it was stored; otherwise the stored HTML is read
    // back from the database.
    if (ProjectTab() == 0 && project == m_state.CurProjectId)
        ShowProjectDocument(stored ? r.generated.html : ProjectsCore::StoredHtml(DM->Db(), project));
}

void TProjectsPage::RegenerateProject() {
    QTreeWidgetItem* it = VSTP->currentItem();
    const int focused = it ? it->data(0, Qt::UserRole).toInt() : 0;
    // The rebuild runs only when the row selected in the list, whose id is in column 0 under
    // Qt::UserRole, is the current project.
    if (focused < 1 || focused != m_state.CurProjectId) {
        TDialogs::ShowInfo(QStringLiteral("Selecciona antes el proyecto que quieres regenerar."), true);
        return;
    }
    CheckChangesSection();
    const QString folder = m_state.pathCurPro;
    const JsonValue settings = m_state.setCurPro, setPro = Opciones.setPro;
    const TLngDictionary texts = LngTexts();
    const DocumentJob::Result r = DocumentJob::Run(
        window(), DM->DatabasePath(), QStringLiteral("Regenerar todo el proyecto"),
        [focused, folder, settings, setPro, texts](SqlDatabase& db, const Paged::Options& job) {
            return ProjectDoc::RegenerateProject(db, focused, folder, settings, setPro, texts, {}, job,
                                                 job.cancelled);
        });
    // done is set only for a finished, uncancelled run with a good layout and no error. Picture
    // failures still count as done, but they are reported instead of the success message.
    bool done = false;
    if (!r.error.isEmpty()) {
        TDialogs::ShowError(r.error);
    } else if (r.finished && !r.generated.paged.ok()) {
        // The sections were rebuilt but the document was not: it stays pending.
        TDialogs::ShowError(ProjectDoc::PagedFailureText(r.generated.paged, LngTexts()));
    } else if (r.finished && !r.generated.cancelled) {
        m_state.ClearDocumentChanges();
        if (r.generated.pictureFailures.isEmpty()) TDialogs::ShowInfo(QStringLiteral("Proyecto regenerado."));
        else TDialogs::ShowError(ProjectDoc::PictureFailureText(r.generated.pictureFailures, LngTexts()));
        done = true;
    }
    if (!done) {
        // The sections may have been built again: the document stays due.
        if (focused == m_state.CurProjectId) m_state.needMakePro = true;
        return;
    }
    m_state.needMakePro = false;
    if (ProjectTab() == 0) ShowProjectDocument(ProjectsCore::StoredHtml(DM->Db(), m_state.CurProjectId));
    // A built section open in the editor shows its new text.
    if (m_state.CurSectionId > 0 && !m_state.SectionChanged) readedSec = false;
}

void TProjectsPage::RenderDataTemplate() {
    // needGenerateTemplate is cleared first, even when no project is current. The document is made
    // due before the rebuild, whatever the rebuild skips.
    needGenerateTemplate = false;
    if (m_state.CurProjectId <= 0) return;
    m_state.needMakePro = true;
    // A template whose data cannot be read is named once and skipped: it never
    // holds the others, nor the move to another section.
    const QStringList skipped = DocBuild::RebuildTemplateSections(DM->Db(), m_state.CurProjectId, m_state.pathCurPro);
    if (!skipped.isEmpty())
        TDialogs::ShowError(DM->Lng(QStringLiteral("infTemplatesSkipped")) + QStringLiteral("\n\n") +
                            skipped.join(QLatin1Char('\n')));
}

// ---- the open section's edits ----

void TProjectsPage::SetSectionChanged(bool changed) {
    // The state flag and cambioSec are kept equal, and the command strip is told, because Commands
    // offers save only while SectionChanged is set.
    m_state.SectionChanged = changed;
    cambioSec = changed;
    emit commandsChanged();
}

void TProjectsPage::FlushSectionEdits() {
    // Nothing is flushed without a current section, when a change is already known, or in a
    // read-only editor.
    if (m_state.CurSectionId <= 0 || m_state.SectionChanged || m_sectionEditor->isReadOnly()) return;
    HtmlEd* ed = m_sectionEditor->editor();
    if (!ed || !ed->isReady()) return;
    // Keys reach the editor's page, and its change report comes back, after
    // this turn of the event loop: two round trips to the page let typing that
    // is still on its way report itself before anything asks about it.
    for (int i = 0; i < 2 && !m_state.SectionChanged; ++i) {
        // The script "0" does nothing by itself; the call serves only as a round trip. The loop
        // stops early once a change has been reported.
        ed->evaluate(QStringLiteral("0"));
        QCoreApplication::sendPostedEvents();
    }
}

bool TProjectsPage::CheckChangesSection() {
    // The question and the waits for the editor's page handle input: a row
    // clicked or typed to meanwhile is made current only once this is done.
    const LeavingScope leaving(*this);
    FlushSectionEdits();
    const PageQuestions::TAnswer answer = PageQuestions::AskUnsaved(this, *this, "infChangesSection", false);
    // The question may have saved or dropped the edits, so cambioSec is brought back in line with
    // SectionChanged. A cancelled question returns true only when no edits remain.
    cambioSec = m_state.SectionChanged;
    emit commandsChanged();
    // Sí with a save that failed (said in its own message): the edits stay.
    return answer != PageQuestions::TAnswer::Cancelled || !m_state.SectionChanged;
}

void TProjectsPage::EditSectionSource() {
    // The source viewer opens only on the section tab, with a current section and an editor.
    if (ProjectTab() != 1 || m_state.CurSectionId <= 0 || !m_sectionEditor->editor()) return;
    TFTestHeml dlg(this);
    // A generated section or a closed project's: the source is shown only.
    const bool editable = m_sectionEditor->isEditable() && !m_sectionEditor->isReadOnly();
    dlg.Iniciar(m_sectionEditor->editor()->html(), m_sectionEditor->editor()->styles(), editable);
    // A viewer opened read-only returns here without loading, so looking at the source never marks
    // the section changed.
    if (dlg.exec() != QDialog::Accepted || !editable) return;
    m_sectionEditor->editor()->loadHtml(dlg.HtmlTxt(), m_sectionEditor->isReadOnly(), false);
    m_sectionEditor->MarkSectionChanged();
    SetSectionChanged(true);
}

void TProjectsPage::RefreshSectionFigure() {
    // The editor shows the picture written again by itself (see HtmlEdPictures).
    if (m_state.CurSectionId <= 0 || !m_sectionEditor->editor()) return;
    // A figure of a section that is not editable, or that is read-only, is not counted as a
    // change.
    if (!m_sectionEditor->isEditable() || m_sectionEditor->isReadOnly()) return;
    m_sectionEditor->MarkSectionChanged();
    SetSectionChanged(true);
}

void TProjectsPage::FocusEditor() {
    // Without an editor widget, focus goes to the host stack instead.
    if (m_sectionEditor->editor()) m_sectionEditor->editor()->setFocus();
    else m_editorHost->setFocus();
}
