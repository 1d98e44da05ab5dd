/*
 * Builds the Insert drop-down of the section editor and runs its commands: code listings, replace
 * tags, template fields, PlantUML and diagram figures, formulas, tables, links and images. Every
 * menu command goes through addCommand, which wraps it in Guarded, lets the button face follow it
 * and calls the member. A command checks canInsert or canInsertTag, runs its dialog through
 * runDialog, writes rows through the SectionInsert helpers on DM->Db(), puts markup into the
 * HtmlEd with insertBlock or call, and on success calls MarkSectionChanged on the owning
 * TSectionEditor. The tag menus are rebuilt by FillReplaceTagMenu and FillTemplateTagMenu, while
 * paste and Ctrl+click are handled later from the event loop.
 */
#include "main/pages/Section.Insert.h"

#include "editors/figures/Editors.AddImage.h"
#include "editors/figures/Editors.Formula.h"
#include "editors/tables/Editors.Table.h"
#include "editors/tables/Editors.TableND.h"
#include "editors/figures/Formula.Render.h"
#include "editors/figures/Select.Bookmark.h"
#include "editors/figures/Select.Code.h"
#include "editors/figures/Select.PlantUML.h"
#include "foundation/UDM.h"
#include "main/data/Diagram.Data.h"
#include "main/document/Section.Html.h"
#include "main/document/Section.Insert.Core.h"
#include "main/document/Section.Paste.Core.h"
#include "main/pages/Diagram.Export.h"
#include "main/pages/Section.Editor.h"
#include "main/pages/UMain.Diagram.h"
#include "platform/Dialogs.h"
#include "platform/HtmlEd.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {
// Without a data module the text id itself serves as the caption.
QString lng(const char* id) {
    return DM ? DM->Lng(QString::fromLatin1(id)) : QString::fromLatin1(id);
}
// Shared state of the data module: the current project's folder (pathCurPro), the change flags and
// the current drawing id.
TState& state() {
    return DM->State();
}
} // namespace

// The url member of the "plantuml" object in the setOp options; empty when setOp is no object or
// holds no "plantuml" object.
QString PlantUmlServer() {
    const JsonValue& op = Opciones.setOp;
    if (!op.is_object() || !op.contains("plantuml") || !op.at("plantuml").is_object()) return {};
    return Json::str(op.at("plantuml"), "url");
}

// True when the project has at least one data-template section; the helper's 0 means none was
// found.
bool TInsertContext::ProjectHasDataTemplate(int idProject) {
    return SectionInsert::FirstSectionOfType(DM->Db(), idProject, SectionType::DataTemplate) != 0;
}

// m_context falls back to the member m_noContext, so it is never null and no caller checks it.
// Parented to the editor, this object and its menus and button are deleted with it.
TSectionInsert::TSectionInsert(TSectionEditor* editor, TInsertContext* context)
    : QObject(editor), m_se(editor), m_context(context ? context : &m_noContext) {
    setObjectName(QStringLiteral("SectionInsert"));
    m_menu = new QMenu(editor);
    m_menu->setObjectName(QStringLiteral("PopInsert"));
    m_button = new QToolButton(editor);
    m_button->setObjectName(QStringLiteral("tooButInsert"));
    m_button->setPopupMode(QToolButton::MenuButtonPopup);
    m_tagMenu = new QMenu(editor);
    m_tagMenu->setObjectName(QStringLiteral("menuReplaceTag"));
    m_fieldMenu = new QMenu(editor);
    m_fieldMenu->setObjectName(QStringLiteral("menuTemplateTag"));

    // In the menu's order; every command but the link becomes the button's face.
    addCommand("InsertCode", "docInsertCode", true, &TSectionInsert::InsertCodeExecute);
    addCommand("InsertTag", "docInsertTag", true, &TSectionInsert::InsertTagExecute);
    addCommand("InsertTagTemplate", "docInsertTagTemplate", true, &TSectionInsert::InsertTagTemplateExecute);
    addCommand("InsertPlantUML", "docInsertPlantUML", true, &TSectionInsert::InsertPlantUMLExecute);
    addCommand("InsertDiagram", "docInsertDiagram", true, &TSectionInsert::InsertDiagramExecute);
    addCommand("InsertMath", "docInsertMath", true, &TSectionInsert::InsertMathExecute);
    addCommand("InsertTable", "docInsertTable", true, &TSectionInsert::InsertTableExecute);
    addCommand("InsertTableData", "docInsertTableData", true, &TSectionInsert::InsertTableDataExecute);
    addCommand("AddUrl", "docAddLInk", false, &TSectionInsert::AddUrlExecute);
    addCommand("menuAddImage", "docAddImage", true, &TSectionInsert::menuAddImageExecute);
    // InsertCode is the first face: a click on the button itself runs the face action, the arrow
    // opens m_menu.
    m_button->setDefaultAction(action(QStringLiteral("InsertCode")));
    m_button->setMenu(m_menu);
    m_button->setText(lng("tooButInsert"));
    // The editor must have built its tool bar before it constructs this object.
    editor->toolBar()->addWidget(m_button);

    // The shortcut commands work from anywhere on the projects page.
    for (const auto& [name, fn] : {std::pair{"addReqF", &TSectionInsert::addReqFExecute},
                                   std::pair{"addReqNF", &TSectionInsert::addReqNFExecute},
                                   std::pair{"addGlossary", &TSectionInsert::addGlossaryExecute},
                                   std::pair{"addBiblio", &TSectionInsert::addBiblioExecute}}) {
        // These four actions are added neither to the editor nor to the menu; they live in
        // m_actions, where action(name) finds them. The name doubles as text id.
        auto* a = new QAction(lng(name), editor);
        a->setObjectName(QLatin1String(name));
        if (DM) a->setToolTip(DM->LngHint(QLatin1String(name)));
        // fn = fn copies the member pointer of the structured binding into the lambda, which
        // cannot capture a binding directly before C++20.
        connect(a, &QAction::triggered, this, [this, fn = fn] { Guarded([&] { (this->*fn)(); }); });
        m_actions << a;
    }

    // Handled after the page's message is done with: the editing talks to the page again.
    connect(editor->editor(), &HtmlEd::ctrlClicked, this,
            [this] { Guarded([this] { HtmlEdElementClickEx(); }); }, Qt::QueuedConnection);
    // The list is copied into the deferred lambda, so it outlives the signal; singleShot(0) runs
    // ItemsPasted once the current event is done, like the queued Ctrl+click.
    connect(editor->editor(), &HtmlEd::itemsPasted, this, [this](const QList<HtmlEd::PastedItem>& items) {
        QTimer::singleShot(0, this, [this, items] { Guarded([&] { ItemsPasted(items); }); });
    });
}

// For each pasted figure, listing or table that needs a copy, its row and files are copied into
// the current project and the pasted element in the page is renamed to the copy's number and src.
// A failed item is collected and the others still go on; e.g. three items whose second fails with
// no error text end with one message naming that item's id.
void TSectionInsert::ItemsPasted(const QList<HtmlEd::PastedItem>& items) {
    if (m_se->sectionId() <= 0 || !m_se->isEditable() || m_se->isReadOnly()) return;
    bool changed = false, tableStyle = false;
    QStringList failed;
    for (const HtmlEd::PastedItem& p : items) {
        const SectionPaste::TPastedItem item{p.id, p.project, p.repeated};
        if (!SectionPaste::NeedsCopy(DM->Db(), m_se->projectId(), m_se->sectionId(), item)) continue;
        // The project folder must exist before a file is copied into it; mkpath does nothing when
        // it is there.
        QDir().mkpath(state().pathCurPro);
        QString error;
        const auto copy = SectionPaste::CopyItem(DM->Db(), m_se->projectId(), m_se->sectionId(), item,
                                                 state().pathCurPro, {Opciones.pathPro, {Opciones.pathImg, Opciones.pathDraw}},
                                                 &error);
        if (!copy) {
            failed << (error.isEmpty() ? p.id : error);
            continue;
        }
        // renamePasted comes before "|| changed" so it runs for every item even after changed is
        // already true.
        changed = m_se->editor()->renamePasted(p.token, copy->number, copy->src) || changed;
        tableStyle = tableStyle || copy->tableStyle;
        if (p.id.startsWith(SectionHtml::kImg)) state().fChangeFigure = true;
    }
    // The project CSS is rebuilt once after the loop, however many pasted tables brought a style.
    if (tableStyle) RegenerateProjectCss();
    if (changed) m_se->MarkSectionChanged();
    // The copy keeps the number it came with; the document still numbers it on its own.
    if (!failed.isEmpty()) TDialogs::ShowError(lng("infImageNotCopied") + QLatin1Char(' ') + failed.join(QStringLiteral(", ")));
}

// The action is parented to and added to the editor with WidgetWithChildrenShortcut, so its
// shortcut works wherever the editor has focus. The lngId property lets the editor's LoadCaptions
// read the caption from lngId rather than the object name. With face false (the link) the button
// keeps its current face.
QAction* TSectionInsert::addCommand(const char* name, const char* lngId, bool face, void (TSectionInsert::*fn)()) {
    auto* a = new QAction(lng(lngId), m_se);
    a->setObjectName(QLatin1String(name));
    a->setProperty("lngId", QLatin1String(lngId));
    if (DM) a->setToolTip(DM->LngHint(QLatin1String(lngId)));
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_se->addAction(a);
    m_menu->addAction(a);
    connect(a, &QAction::triggered, this, [this, a, face, fn] {
        Guarded([&] {
            if (face) {
                m_button->setDefaultAction(a);
                m_button->setMenu(m_menu); // an action's own menu never replaces the button's
            }
            (this->*fn)();
        });
    });
    m_actions << a;
    return a;
}

// A linear search of m_actions by object name; null when no action has that name.
QAction* TSectionInsert::action(const QString& name) const {
    for (QAction* a : m_actions)
        if (a->objectName() == name) return a;
    return nullptr;
}

// When the RunDialog hook is set it decides the result instead of the modal exec.
int TSectionInsert::runDialog(QDialog* dlg) {
    return RunDialog ? RunDialog(dlg) : dlg->exec();
}

// Dialogs are parented to the editor's top-level window.
QWidget* TSectionInsert::dialogParent() const {
    return m_se->window();
}

// No section fails silently; a read-only or non-editable section and a missing caret element each
// show their own message.
bool TSectionInsert::canInsert() const {
    if (m_se->sectionId() <= 0) return false;
    // A command that cannot act says why.
    if (m_se->isReadOnly() || !m_se->isEditable()) {
        TDialogs::ShowInfo(lng("infInsertNotEditable"));
        return false;
    }
    if (!m_se->editor()->hasCurrentElement()) {
        TDialogs::ShowInfo(lng("infInsertNoCaret"));
        return false;
    }
    return true;
}

// A refusal by the page is reported with the same no-caret message that canInsert uses.
bool TSectionInsert::insertBlock(const QString& html) {
    if (m_se->editor()->call(QStringLiteral("insertBlock"), {html}).toBool()) return true;
    TDialogs::ShowInfo(lng("infInsertNoCaret"));
    return false;
}

// Unlike canInsert, this needs the projects page shown, does not check isEditable or the caret,
// and shows nothing when it fails.
bool TSectionInsert::canInsertTag() const {
    if (!m_context->ProjectsPageShown()) return false;
    return m_se->sectionId() > 0 && !m_se->isReadOnly();
}

// The CSS is built from the project's settings and the code options, stored in PROJECTS.CSS and
// then handed to the editor so new table styles show at once.
void TSectionInsert::RegenerateProjectCss() {
    const QString css =
        TDM::GetEstiloProject(DM->Db(), m_se->projectId(), DM->State().setCurPro, Opciones.setCode);
    SqlStatement st = DM->Db().prepare(QStringLiteral("UPDATE PROJECTS SET CSS = ? WHERE IDPROJECT = ?"));
    st.bind(1, css);
    st.bind(2, m_se->projectId());
    st.run();
    m_se->setStyles(css);
}

bool TSectionInsert::FigureHtml(const QString& url, const QString& title, int imgWidth, int imgHeight, int id,
                                int align, bool withCaption, int kind) {
    return insertBlock(SectionInsert::FigureHtml(url, title, imgWidth, imgHeight, id, align, withCaption, kind));
}

// ---- code listing ----

void TSectionInsert::InsertCodeExecute() {
    // The dialog opens with the code language taken from the lngCode option.
    if (!canInsert()) return;
    TFInsertCode dlg(dialogParent());
    dlg.Iniciar(DM->Db(), 0, static_cast<int>(Json::integer(Opciones.setOp, "lngCode")), Opciones.setCode);
    if (runDialog(&dlg) != QDialog::Accepted) return;
    // The listing row is stored first; its number n goes into the markup. A number of 0 or below
    // means nothing was stored.
    const int n = SectionInsert::AppendCodeListing(DM->Db(), m_se->projectId(), m_se->sectionId(), dlg.Language(),
                                                   dlg.Text());
    if (n <= 0) {
        TDialogs::ShowInfo(lng("infEmptyListing"));
        return;
    }
    if (insertBlock(SectionInsert::CodeListingMarkup(dlg.HTMLCode(), n)))
        m_se->MarkSectionChanged();
}

// ---- tags ----

void TSectionInsert::InsertTagExecute() {
    // With tags recorded the button's drop-down offers them instead.
    if (!canInsertTag() || !m_tagMenu->isEmpty()) return;
    // With "[##]" inserted, moving the caret back 2 leaves it between the two # signs, "[#|#]",
    // ready for the tag name.
    if (m_se->editor()->insertText(QStringLiteral("[##]"))) {
        m_se->editor()->call(QStringLiteral("moveCaret"), {-2});
        m_se->MarkSectionChanged();
    }
}

void TSectionInsert::InsertReplaceTag(const QString& caption) {
    // The menu caption goes through CaptionText before ReplaceTag wraps it.
    if (!canInsertTag()) return;
    if (m_se->editor()->insertText(SectionHtml::ReplaceTag(SectionHtml::CaptionText(caption))))
        m_se->MarkSectionChanged();
}

void TSectionInsert::InsertTagTemplateExecute() {
    // Same as the replace tag with "[||]": the caret ends between the bars. An empty field menu is
    // the condition to act.
    if (!canInsertTag() || !m_fieldMenu->isEmpty()) return;
    if (m_se->editor()->insertText(QStringLiteral("[||]"))) {
        m_se->editor()->call(QStringLiteral("moveCaret"), {-2});
        m_se->MarkSectionChanged();
    }
}

void TSectionInsert::InsertTemplateTag(const QString& id, int type) {
    if (!canInsertTag()) return;
    // The field text is built from the field's id and its type.
    if (m_se->editor()->insertText(SectionInsert::TemplateFieldText({id, type}))) m_se->MarkSectionChanged();
}

// Rebuilt from scratch; a project id of 0 or below leaves the menu empty.
void TSectionInsert::FillReplaceTagMenu() {
    m_tagMenu->clear();
    if (m_se->projectId() > 0)
        for (const QString& tag : SectionInsert::ReplaceTagMenu(DM->Db(), m_se->projectId())) {
            QAction* a = m_tagMenu->addAction(tag);
            connect(a, &QAction::triggered, this, [this, a] { Guarded([&] { InsertReplaceTag(a->text()); }); });
        }
    // InsertTag carries the menu only when it has entries; a non-empty menu also makes
    // InsertTagExecute return early.
    action(QStringLiteral("InsertTag"))->setMenu(m_tagMenu->isEmpty() ? nullptr : m_tagMenu);
    // Set again so the button's drop-down stays the insert menu, as in addCommand.
    m_button->setMenu(m_menu);
}

void TSectionInsert::FillTemplateTagMenu() {
    m_fieldMenu->clear();
    // Only a data-template section gets fields: its DATA column is read and TemplateFieldMenu
    // turns it into id and type pairs; the type rides in each action's data.
    if (m_se->sectionId() > 0 && m_se->sectionType() == SectionType::DataTemplate) {
        SqlStatement st = DM->Db().prepare(QStringLiteral("SELECT DATA FROM SECTIONS WHERE IDSECTION = ?"));
        st.bind(1, m_se->sectionId());
        const QString data = st.next() ? st.text(0) : QString();
        for (const SectionInsert::TTemplateField& f : SectionInsert::TemplateFieldMenu(data)) {
            QAction* a = m_fieldMenu->addAction(f.id);
            a->setData(f.type);
            connect(a, &QAction::triggered, this,
                    [this, a] { Guarded([&] { InsertTemplateTag(a->text(), a->data().toInt()); }); });
        }
    }
    action(QStringLiteral("InsertTagTemplate"))->setMenu(m_fieldMenu->isEmpty() ? nullptr : m_fieldMenu);
    // The template-field command is hidden for every other section type.
    action(QStringLiteral("InsertTagTemplate"))->setVisible(m_se->sectionType() == SectionType::DataTemplate);
    m_button->setMenu(m_menu);
}

// ---- PlantUML figure ----

void TSectionInsert::InsertPlantUMLExecute() {
    if (!canInsert()) return;
    TFSelectPlantUML dlg(dialogParent());
    // The dialog starts empty, pointed at the configured PlantUML server.
    dlg.Iniciar(QByteArray(), QString(), QString(), PlantUmlServer());
    if (runDialog(&dlg) != QDialog::Accepted) return;
    const QString title = dlg.Title();
    // The row and its drawing are kept together or not at all.
    QString error;
    const auto figure = SectionInsert::InsertPlantUmlFigure(DM->Db(), m_se->projectId(), m_se->sectionId(), title,
                                                            dlg.PlantText(), dlg.SvgData(), state().pathCurPro,
                                                            &error);
    if (!figure) {
        TDialogs::ShowError(lng("infImageNotCopied") + QLatin1Char(' ') + error);
        return;
    }
    const auto& [n, fileName] = *figure;
    // The caption is shown only when the title is not empty; the markup takes the number and file
    // returned with the stored row.
    if (FigureHtml(state().pathCurPro + fileName, title, 0, 0, n, 0, !title.isEmpty(), SectionInsert::fkUml))
        m_se->MarkSectionChanged();
}

// ---- diagram figure ----

void TSectionInsert::InsertDiagramExecute() {
    // Linking a diagram takes two steps: this marks the link as running, enables the diagram
    // page's link command and asks for that page; linkImageExecute finishes it. Without a diagram
    // page attached nothing happens.
    if (!canInsert() || !m_diagrams) return;
    m_linkingDiagram = true;
    m_diagrams->setLinkImageEnabled(true);
    emit pageRequested(paDiagram);
}

// Unsaved drawing changes are saved first; a diagram already linked from this page is not linked
// again. In every case the projects page comes back and the link command is disabled.
void TSectionInsert::linkImageExecute() {
    if (!m_diagrams) return;
    if (state().DrawChanged) m_diagrams->SaveDrawing();
    if (m_diagrams->linkedDrawToProject()) m_linkingDiagram = false;
    else linkDrawSectionExecute();
    m_linkingDiagram = false;
    emit pageRequested(paProjects);
    m_diagrams->setLinkImageEnabled(false);
}

bool TSectionInsert::linkDrawSectionExecute() {
    if (!m_diagrams) return false;
    // The checks run in order: a diagram, a section, then an editable section, each failure with
    // its own message.
    const int draw = state().CurDrawId;
    const int section = m_se->sectionId();
    // A link that cannot be made says why.
    if (draw <= 0) {
        TDialogs::ShowInfo(lng("infLinkNoDiagram"));
        return false;
    }
    if (section <= 0) {
        TDialogs::ShowInfo(lng("infLinkNoSection"));
        return false;
    }
    if (m_se->isReadOnly() || !m_se->isEditable()) {
        TDialogs::ShowInfo(lng("infInsertNotEditable"));
        return false;
    }
    // Whether the diagram is there already is read from the text the
    // section holds now: a figure taken back with Ctrl+Z leaves its row
    // behind (a redo brings the figure back to it), and that row refuses
    // nothing.
    if (!m_se->editor()->elementById(SectionHtml::ElementId(SectionHtml::kDrw, draw)).isEmpty()) {
        TDialogs::ShowInfo(lng("queAlreadyAddedDraw"), true);
        m_diagrams->setLinkedDrawToProject(false);
        return false;
    }
    const QString drawName = SectionInsert::DrawName(DM->Db(), draw);
    const QString file = state().pathCurPro + SectionHtml::DiagramFileName(draw);
    QDir().mkpath(state().pathCurPro);
    // The diagram's picture is written into the project folder under a file name built from the
    // diagram id.
    AdjustDiagramPng(*m_diagrams->diagram(), file);
    // The row goes with the figure: a figure that did not go in leaves no
    // row behind. A row left by a link taken back serves again: one row
    // per diagram and section.
    if (!FigureHtml(file, drawName, 0, 0, draw, 0, true, SectionInsert::fkDrw)) return false;
    if (!SectionInsert::DrawFigureName(DM->Db(), section, draw))
        SectionInsert::AppendDrawFigure(DM->Db(), m_se->projectId(), section, draw, drawName);
    m_se->MarkSectionChanged();
    state().needMakePro = true;
    // Marking the diagram linked makes linkImageExecute skip a second link for it.
    m_diagrams->setLinkedDrawToProject(true);
    return true;
}

void TSectionInsert::ProjectsPageEntered() {
    // The diagram page no longer holds a diagram opened from this page's
    // figure: its link command links the diagram chosen next.
    if (m_diagrams) m_diagrams->setLinkedDrawToProject(false);
}

// ---- formula ----

void TSectionInsert::InsertMathExecute() {
    if (!canInsert()) return;
    TFFormula dlg(dialogParent());
    dlg.Iniciar(QString());
    // Nothing is put in the section unless the formula is accepted.
    if (runDialog(&dlg) != QDialog::Accepted) return;
    // The formula's drawing is rendered and kept in the project folder before the MathML goes in;
    // renderFormulas then draws it in the page.
    TFormulaRenderer::Instance().SvgKept(dlg.MathMl(), state().pathCurPro);
    if (insertBlock(dlg.MathMl())) {
        m_se->editor()->renderFormulas();
        m_se->MarkSectionChanged();
    }
}

// ---- tables ----

void TSectionInsert::InsertTableExecute() {
    if (!canInsert()) return;
    // The page must allow a plain table at the caret before the dialog opens.
    if (!m_se->editor()->call(QStringLiteral("canInsertPlainTable")).toBool()) return;
    TFTableND dlg(dialogParent());
    if (runDialog(&dlg) != QDialog::Accepted) return;
    const QString viewData = dlg.ViewData();
    // The table's row number n names both its CSS and its element id, so the row and its CSS are
    // stored before the markup goes in and the project CSS is rebuilt after.
    const int n = SectionInsert::AppendPlainTable(DM->Db(), m_se->projectId(), m_se->sectionId(), viewData);
    SectionInsert::UpdatePlainTable(DM->Db(), n, viewData, SectionHtml::PlainTableCss(dlg.CssTable(), n));
    const QString id = SectionHtml::ElementId(SectionHtml::kTbn, n);
    m_se->editor()->call(QStringLiteral("insertPlainTable"),
                         {id, SectionInsert::PlainTableStyle(dlg.TableWidth()),
                          SectionInsert::PlainTableInner(n, dlg.Rows(), dlg.Cols(), dlg.Title())});
    RegenerateProjectCss();
    m_se->MarkSectionChanged();
}

void TSectionInsert::InsertTableDataExecute() {
    if (!canInsert()) return;
    // Data tables need a data-template section in the project; the command does nothing otherwise.
    if (!m_context->ProjectHasDataTemplate(m_se->projectId())) return;
    HtmlEd* ed = m_se->editor();
    // A placeholder holds the table's place while the modal dialog runs; a cancel removes it, an
    // accept replaces it with the table's HTML once the CSS is rebuilt.
    if (!ed->call(QStringLiteral("insertPendingTable")).toBool()) return;
    TFEdTable dlg(dialogParent());
    dlg.Iniciar(DM->Db(), 0, QString(), m_se->projectId(), m_se->sectionId(),
                DataTables::TableRenderContext::FromSettings(state().pathCurPro, state().setCurPro));
    if (runDialog(&dlg) != QDialog::Accepted) {
        ed->call(QStringLiteral("removePendingTable"));
        return;
    }
    RegenerateProjectCss();
    ed->call(QStringLiteral("replacePendingTable"), {dlg.HtmlTable()});
    m_se->MarkSectionChanged();
}

// ---- link ----

void TSectionInsert::AddUrlExecute() {
    if (!canInsert()) return;
    HtmlEd* ed = m_se->editor();
    // linkInfo is empty when the caret is not in a link; its href is the current target.
    const QVariantMap link = ed->call(QStringLiteral("linkInfo")).toMap();
    const bool hasLink = !link.isEmpty();
    const QString old = link.value(QStringLiteral("href")).toString();
    TFSelBookmark dlg(dialogParent());
    dlg.Iniciar(DM->Db(), m_se->projectId(), old);
    const int r = runDialog(&dlg);
    bool changed = false;
    // An accepted new target changes an existing link or adds one with the chosen title; the
    // remove answer unlinks only an existing link. Picking the same target, or cancelling, changes
    // nothing: e.g. old "a" and chosen "a" leave changed false.
    if (r == QDialog::Accepted && dlg.SelLink() != old) {
        changed = hasLink ? ed->call(QStringLiteral("setLinkHref"), {dlg.SelLink()}).toBool()
                          : ed->call(QStringLiteral("addLink"), {dlg.SelLink(), dlg.SelTitle()}).toBool();
    } else if (r == TFSelBookmark::kRemoveLink && hasLink) {
        changed = ed->call(QStringLiteral("unlink")).toBool();
    }
    if (changed) m_se->MarkSectionChanged();
}

// ---- image figure ----

void TSectionInsert::menuAddImageExecute() {
    if (!canInsert()) return;
    TFAddImage dlg(dialogParent());
    if (runDialog(&dlg) != QDialog::Accepted) return;
    const QString source = dlg.FileName();
    // An accepted dialog with no file chosen inserts nothing.
    if (source.isEmpty()) return;
    const QString title = dlg.Title();
    QString error;
    const auto figure = SectionInsert::InsertImageFigure(DM->Db(), m_se->projectId(), m_se->sectionId(), title,
                                                         source, state().pathCurPro, &error);
    if (!figure) {
        // Neither a row nor a picture is kept; nothing enters the section.
        TDialogs::ShowError(lng("infImageNotCopied") + QLatin1Char(' ') + error);
        return;
    }
    const auto& [n, fileName] = *figure;
    // The figure flag is set once the row and file are stored; size, alignment and whether the
    // title shows come from the dialog.
    state().fChangeFigure = true;
    if (FigureHtml(state().pathCurPro + fileName, title, dlg.ImgWidth(), dlg.ImgHeight(), n, dlg.AlignIndex(),
                   dlg.IncludeTitle(), SectionInsert::fkImg))
        m_se->MarkSectionChanged();
}
