// Editing an embedded item again by Ctrl+click, the shortcut commands of the
// project's requirement, glossary and bibliography sections, and the link to
// the diagram page.
#include "main/pages/Section.Insert.h"

#include "editors/figures/Editors.AddImage.h"
#include "editors/figures/Editors.Formula.h"
#include "editors/tables/Editors.Table.h"
#include "editors/tables/Editors.TableND.h"
#include "editors/figures/Formula.Render.h"
#include "editors/figures/Select.Code.h"
#include "editors/figures/Select.PlantUML.h"
#include "editors/shared/Code.Editor.h"
#include "foundation/UDM.h"
#include "foundation/Utils.h"
#include "main/document/Section.Html.h"
#include "main/document/Section.Insert.Core.h"
#include "main/pages/Section.Editor.h"
#include "main/pages/UMain.Diagram.h"
#include "platform/Dialogs.h"
#include "platform/HtmlEd.h"
#include "platform/SafePath.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTabWidget>

namespace {
QString lng(const char* id) {
    return DM ? DM->Lng(QString::fromLatin1(id)) : QString::fromLatin1(id);
}
TState& state() {
    return DM->State();
}
} // namespace

bool TSectionInsert::HtmlEdElementClickEx() {
    if (!m_se->sectionTabShown() || m_se->sectionId() <= 0 || m_se->isReadOnly()) return false;
    const QJsonObject info = m_se->editor()->clickedElement();
    const QString tag = info.value(QStringLiteral("tag")).toString();
    const QString id = info.value(QStringLiteral("id")).toString();
    if (tag == QLatin1String("img"))
        if (const qint64 n = SectionHtml::ElementNumber(id, SectionHtml::kDrw)) return EditDiagramFigure(int(n));
    const std::optional<bool> changed = EditClickedItem(info);
    if (!changed) return false;
    // The keys go back to the text, at the item, as after an insert: Ctrl+Z
    // right after the dialog takes its edit back.
    HtmlEd* ed = m_se->editor();
    ed->setFocus();
    ed->call(QStringLiteral("focusClicked"));
    return *changed;
}

std::optional<bool> TSectionInsert::EditClickedItem(const QJsonObject& info) {
    const QString tag = info.value(QStringLiteral("tag")).toString();
    const QString id = info.value(QStringLiteral("id")).toString();
    using namespace SectionHtml;
    if (tag == QLatin1String("img")) {
        if (const qint64 n = ElementNumber(id, kUml)) return EditPlantUmlFigure(int(n));
        if (const qint64 n = ElementNumber(id, kImg)) return EditImageFigure(int(n), info);
    } else if (tag == QLatin1String("pre")) {
        if (const qint64 n = ElementNumber(id, kPCO)) return EditCodeListing(int(n));
    } else if (tag == QLatin1String("table")) {
        if (const qint64 n = ElementNumber(id, kTbd)) return EditDataTable(int(n));
        if (const qint64 n = ElementNumber(id, kTbn)) return EditPlainTable(int(n), info);
    } else if (tag == QLatin1String("math")) {
        return EditFormula(info);
    }
    return std::nullopt;
}

bool TSectionInsert::EditDiagramFigure(int n) {
    if (!m_diagrams) return false;
    // A figure can outlive its diagram: nothing else is opened in its place.
    if (!SectionInsert::DrawExists(DM->Db(), n)) {
        TDialogs::ShowInfo(lng("infLinkedDiagramGone"), true);
        return false;
    }
    emit pageRequested(paDiagram);
    m_diagrams->OpenLinkedDiagram(QString::number(n));
    // Only the figure's own diagram is tied to the section (the switch may
    // have been refused over unsaved edits of the diagram shown).
    if (state().CurDrawId != n) return false;
    m_diagrams->setLinkedDrawToProject(true);
    m_diagrams->setLinkImageEnabled(true);
    return false;
}

bool TSectionInsert::EditPlantUmlFigure(int n) {
    const QString file = state().pathCurPro + SectionHtml::PlantUmlFileName(n);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        TDialogs::ShowError(lng("infImageNotRead") + QLatin1Char(' ') + file);
        return false;
    }
    const QByteArray svg = f.readAll();
    f.close();
    HtmlEd* ed = m_se->editor();
    const QString spanId = SectionHtml::FigureTitleId(SectionHtml::kUml, n);
    const QJsonObject span = ed->elementById(spanId);
    const SectionInsert::TPlantUmlRow row = SectionInsert::ReadPlantUml(DM->Db(), n);
    const QString title = span.isEmpty() ? row.title : span.value(QStringLiteral("text")).toString();
    TFSelectPlantUML dlg(dialogParent());
    dlg.Iniciar(svg, row.code, title, PlantUmlServer());
    if (runDialog(&dlg) != QDialog::Accepted) return false;
    // The caption is compared with what the section shows: the row may hold
    // a title that Ctrl+Z took back from the text.
    if (title != dlg.Title() && !span.isEmpty()) ed->call(QStringLiteral("setTextById"), {spanId, dlg.Title()});
    SectionInsert::UpdatePlantUml(DM->Db(), n, dlg.Title(), dlg.PlantText());
    QString error;
    if (!SectionInsert::WriteFileReplacing(file, dlg.SvgData(), &error))
        TDialogs::ShowError(lng("infImageNotCopied") + QLatin1Char(' ') + error);
    m_se->MarkSectionChanged();
    return true;
}

bool TSectionInsert::EditImageFigure(int n, const QJsonObject& info) {
    const SectionInsert::TFigureRow row = SectionInsert::ReadFigure(DM->Db(), n);
    if (!row.found) return false;
    const QString folder = state().pathCurPro;
    // The picture is the one the section shows (Ctrl+Z may have put a former
    // one back), while it is a file of the project folder.
    const QString src = info.value(QStringLiteral("src")).toString();
    const QString current = !src.isEmpty() && QFileInfo(src).isFile() && SafePath::IsInside(folder, src)
                                ? src
                                : folder + row.name;
    const QString currentName = QFileInfo(current).fileName();
    HtmlEd* ed = m_se->editor();
    // The title is the one the section shows: a caption taken back with
    // Ctrl+Z leaves the row with the title it no longer shows.
    const QString spanId = SectionHtml::FigureTitleId(SectionHtml::kImg, n);
    const QJsonObject span = ed->elementById(spanId);
    const QString shown = span.isEmpty() ? row.descrip : span.value(QStringLiteral("text")).toString();
    TFAddImage dlg(dialogParent());
    dlg.Iniciar(current, shown);
    if (runDialog(&dlg) != QDialog::Accepted) return false;
    const QString chosen = dlg.FileName();
    const QString title = dlg.Title();
    if (chosen.isEmpty()) return false;
    if (chosen == current && title == shown) {
        // Nothing changes in the section; the row follows what it shows.
        if (title != row.descrip || currentName != row.name) SectionInsert::SetFigure(DM->Db(), n, currentName, title);
        return false;
    }
    QString name = currentName;
    if (chosen != current) {
        // A picture of another kind takes a name of its own, and the former
        // one stays: Ctrl+Z puts its address back in the text. A file of the
        // new name is this figure's own and is replaced.
        const QString target = folder + SectionInsert::PictureFileName(chosen, n);
        QString error;
        const auto copied =
            SectionInsert::CopyPictureIn(chosen, folder, n, QFileInfo::exists(target) ? target : QString(), &error);
        if (!copied) {
            // Nothing changes: the row, the file and the section stay as they were.
            TDialogs::ShowError(lng("infImageNotCopied") + QLatin1Char(' ') + error);
            return false;
        }
        name = *copied;
    }
    SectionInsert::SetFigure(DM->Db(), n, name, title);
    state().fChangeFigure = true;
    // Picture and caption change as one step of the undo history.
    ed->call(QStringLiteral("updateClicked"),
             {QStringLiteral("src"), folder + name, title != shown ? spanId : QString(), title});
    m_se->MarkSectionChanged();
    return true;
}

bool TSectionInsert::EditCodeListing(int n) {
    TFInsertCode dlg(dialogParent());
    dlg.Iniciar(DM->Db(), n, static_cast<int>(Json::integer(Opciones.setOp, "lngCode")), Opciones.setCode);
    // The listing as the section shows it wins over its row: Ctrl+Z takes an
    // edit back from the text only, and a listing can be typed into.
    const QString shown = m_se->editor()->call(QStringLiteral("clickedListingText")).toString();
    if (!shown.isEmpty() && !SectionInsert::SameListing(shown, dlg.Text())) dlg.SynEdit->setText(shown);
    if (runDialog(&dlg) != QDialog::Accepted) return false;
    const QString html = dlg.HTMLCode();
    if (html.isEmpty()) {
        TDialogs::ShowInfo(lng("infEmptyListing"));
        return false;
    }
    m_se->editor()->call(QStringLiteral("setClickedInner"), {SectionInsert::CodeListingInner(html)});
    SectionInsert::UpdateCodeListing(DM->Db(), n, dlg.Language(), dlg.Text());
    m_se->MarkSectionChanged();
    return true;
}

bool TSectionInsert::EditDataTable(int n) {
    HtmlEd* ed = m_se->editor();
    const QString title =
        ed->elementById(SectionHtml::DataTableTitleId(n)).value(QStringLiteral("text")).toString();
    TFEdTable dlg(dialogParent());
    dlg.Iniciar(DM->Db(), n, title, m_se->projectId(), m_se->sectionId(),
                DataTables::TableRenderContext::FromSettings(state().pathCurPro, state().setCurPro));
    if (runDialog(&dlg) != QDialog::Accepted) return false;
    RegenerateProjectCss();
    ed->call(QStringLiteral("replaceClicked"), {dlg.HtmlTable()});
    m_se->MarkSectionChanged();
    return true;
}

bool TSectionInsert::EditPlainTable(int n, const QJsonObject& info) {
    HtmlEd* ed = m_se->editor();
    const QString spanId = SectionHtml::TableTitleId(n);
    const QJsonObject span = ed->elementById(spanId);
    const QString title = span.isEmpty() ? QString::number(n) : span.value(QStringLiteral("text")).toString();
    const int width = TUtils::GetWidthStyle(info.value(QStringLiteral("style")).toString());
    TFTableND dlg(dialogParent());
    dlg.Iniciar(DM->Db(), title, n, width, info.value(QStringLiteral("rows")).toInt() - 1,
                info.value(QStringLiteral("cols")).toInt());
    if (runDialog(&dlg) != QDialog::Accepted) return false;
    SectionInsert::UpdatePlainTable(DM->Db(), n, dlg.ViewData(), SectionHtml::PlainTableCss(dlg.CssTable(), n));
    // Width and caption change as one step of the undo history.
    ed->call(QStringLiteral("updateClicked"), {QStringLiteral("style"), SectionInsert::PlainTableStyle(dlg.TableWidth()),
                                               span.isEmpty() ? QString() : spanId, dlg.Title()});
    RegenerateProjectCss();
    m_se->MarkSectionChanged();
    return true;
}

bool TSectionInsert::EditFormula(const QJsonObject& info) {
    const QString old = info.value(QStringLiteral("outer")).toString();
    TFFormula dlg(dialogParent());
    dlg.Iniciar(old);
    if (runDialog(&dlg) != QDialog::Accepted || dlg.MathMl() == old) return false;
    TFormulaRenderer::Instance().SvgKept(dlg.MathMl(), state().pathCurPro);
    HtmlEd* ed = m_se->editor();
    if (!ed->call(QStringLiteral("replaceClicked"), {dlg.MathMl()}).toBool()) return false;
    ed->renderFormulas();
    m_se->MarkSectionChanged();
    return true;
}

// ---- shortcut commands ----

void TSectionInsert::ShortcutCommand(SectionType type) {
    if (!m_context->ProjectsPageShown()) return;
    const int project = state().CurProjectId;
    if (project <= 0) return;
    {
        SqlStatement st = DM->Db().prepare(QStringLiteral("SELECT STATE FROM PROJECTS WHERE IDPROJECT = ?"));
        st.bind(1, project);
        if (!st.next() || st.integer(0) != 0) return;
    }
    const int section = SectionInsert::FirstSectionOfType(DM->Db(), project, type);
    if (section <= 0) return;
    const int tab = m_context->ShownProjectTab();
    // On the section tab the selected text starts a new glossary entry.
    QString word;
    if (type == SectionType::Glossary && tab == 1 && m_se->sectionId() > 0 && m_se->editor()->hasCurrentElement())
        word = m_se->editor()->selectedText().trimmed();
    if (!m_context->EditSectionById(section, word)) return;
    if (tab == 0) emit projectDocumentOutdated();
}

void TSectionInsert::addReqFExecute() {
    ShortcutCommand(SectionType::FuncReq);
}
void TSectionInsert::addReqNFExecute() {
    ShortcutCommand(SectionType::NonFuncReq);
}
void TSectionInsert::addGlossaryExecute() {
    ShortcutCommand(SectionType::Glossary);
}
void TSectionInsert::addBiblioExecute() {
    ShortcutCommand(SectionType::Bibliography);
}


// ---- the diagram page ----

void TSectionInsert::SetDiagramPage(TDiagramPage* diagrams) {
    if (m_diagrams) disconnect(m_diagrams, nullptr, this, nullptr);
    m_diagrams = diagrams;
    if (!diagrams) return;
    connect(diagrams, &TDiagramPage::linkImageRequested, this, [this] { Guarded([this] { linkImageExecute(); }); });
    connect(diagrams, &TDiagramPage::linkDrawSectionRequested, this,
            [this] { Guarded([this] { linkDrawSectionExecute(); }); });
}
