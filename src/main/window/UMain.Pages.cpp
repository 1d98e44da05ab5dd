// The pages the main window embeds: the section editor under the project
// lists, the diagram library and the code snippet library.
#include "editors/Editors.Props.h"
#include "editors/Select.Lng.h"
#include "editors/UTestInfo.h"
#include "platform/Dialogs.h"
#include "foundation/UDM.h"
#include "main/document/Document.Builders.h"
#include "main/document/Document.Generate.h"
#include "main/data/Projects.Core.h"
#include "main/pages/Document.Job.h"
#include "foundation/SharedTexts.h"
#include "main/pages/Section.Editor.h"
#include "main/pages/Section.Insert.h"
#include "main/pages/UMain.Code.h"
#include "main/pages/UMain.Diagram.h"
#include "main/window/UMain.h"
#include "platform/HtmlEd.h"
#include "platform/diagram/Diagram.View.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolBar>

void TFMain::buildEmbeddedPages() {
    PickLanguage = [this] {
        TFSelectLng dlg(this);
        return runDialog(&dlg) == QDialog::Accepted;
    };
    AskSaveFile = [this](const QString& filter, const QString& suggested) {
        return QFileDialog::getSaveFileName(this, kMsgCaption, m_state.pathCurPro + suggested, filter);
    };
    // ---- section editor ----
    m_projectsPage = makeProjectsPageCommands(*this, m_state);
    auto* se = new TSectionEditor;
    m_sectionEditor = se;
    SetSectionEditor(se);
    ShowHtml = [se](const QString& html, bool editable) { se->showHtml(html, editable); };
    ShowSection = [se](int id) { se->ShowSectionContent(id); };
    SaveSection = [se] { se->SaveSection(); };
    DiscardSection = [se] { se->discardChanges(); };
    ApplyProjectStyles = [this, se](const QString&) { se->selectProject(m_state.CurProjectId); };
    connect(se, &TSectionEditor::changed, this, [this] {
        if (m_state.CurSectionId <= 0) return;
        SetSectionChanged(true);
        m_state.needMakePro = true;
    });
    connect(se, &TSectionEditor::saved, this, [this](bool tagAdded, bool templateSaved) {
        if (tagAdded) m_state.fChangeRepTag = true;
        SetSectionChanged(false);
        needHomeProject = true;
        m_state.needMakePro = true;
        if (templateSaved) needGenerateTemplate = true;
    });
    connect(se, &TSectionEditor::htmlReplaced, this, [this](int) { m_state.needMakePro = true; });
    connect(se, &TSectionEditor::zoomChanged, this, [this](int) { ShowZoom(); });
    RegisterAction(QStringLiteral("delHtml"), se->delHtmlAction());
    // Character formatting and alignment of the editor; the keys act only in the editor.
    struct Format {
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
        auto* a = new QAction(DM->Lng(QLatin1String(lngId)), se);
        a->setToolTip(DM->LngHint(QLatin1String(lngId)));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        const QString cmd = QString::fromLatin1(command);
        connect(a, &QAction::triggered, this, [this, se, cmd] {
            guarded([&] {
                if (se->isReadOnly()) return;
                se->editor()->execCommand(cmd);
                se->MarkSectionChanged();
            });
        });
        se->toolBar()->addAction(a);
        se->addAction(a);
        m_formatActions.append({a, QString::fromLatin1(lngId)});
        RegisterAction(QString::fromLatin1(name), a);
    }

    EditSectionSource = [this, se] {
        if (m_state.CurSectionId <= 0 || !se->editor()) return;
        TFTestHeml dlg(this);
        dlg.Iniciar(se->editor()->html(), se->editor()->styles());
        if (runDialog(&dlg) != QDialog::Accepted) return;
        se->editor()->loadHtml(dlg.HtmlTxt(), se->isReadOnly(), false);
        se->MarkSectionChanged();
        SetSectionChanged(true);
    };

    // ---- the project document ----
    GenerateProject = [this] {
        const int project = m_state.CurProjectId;
        const JsonValue settings = m_state.setCurPro, setPro = Opciones.setPro;
        const DocumentJob::Result r =
            DocumentJob::Run(this, DM->DatabasePath(), DM->Lng(QStringLiteral("docAssembling")),
                             [project, settings, setPro](SqlDatabase& db, const ProjectDoc::TCancelled& cancelled) {
                                 return ProjectDoc::GenerateProject(db, project, settings, setPro, {}, cancelled);
                             });
        if (!r.error.isEmpty()) TDialogs::ShowError(r.error);
        const bool stored = r.finished && r.generated.paged.ok() && !r.generated.cancelled;
        if (r.finished && !r.generated.paged.ok()) TDialogs::ShowError(ProjectDoc::PagedFailureText(r.generated.paged));
        if (stored && project == m_state.CurProjectId) {
            m_state.needMakePro = false;
            m_state.ClearDocumentChanges();
        }
        if (ShowHtml && RzPagePro->currentIndex() == 0 && project == m_state.CurProjectId)
            ShowHtml(stored ? r.generated.html : ProjectsCore::StoredHtml(DM->Db(), project), false);
    };
    RenderDataTemplate = [this] {
        needGenerateTemplate = false;
        if (m_state.CurProjectId <= 0) return;
        QList<int> ids;
        {
            SqlStatement st = DM->Db().prepare(
                QStringLiteral("SELECT IDSECTION FROM SECTIONS WHERE IDPROJECT = ? AND IDTIPO = 8"));
            st.bind(1, m_state.CurProjectId);
            while (st.next()) ids << static_cast<int>(st.integer(0));
        }
        for (int id : ids)
            DocBuild::StoreSectionHtml(DM->Db(), id,
                                          DocBuild::TemplateSectionHtml(DM->Db(), id, m_state.pathCurPro));
        m_state.needMakePro = true;
    };
    SetPageCommand(paProjects, QStringLiteral("exportPdf"), [this] {
        if (m_state.CurProjectId <= 0) return;
        if (m_state.needMakePro && GenerateProject) GenerateProject();
        const QString file = AskSaveFile ? AskSaveFile(QStringLiteral("PDF (*.pdf)"), fCurProject + QStringLiteral(".pdf"))
                                         : QString();
        if (file.isEmpty()) return;
        const int project = m_state.CurProjectId;
        const DocumentJob::Result r = DocumentJob::Run(
            this, DM->DatabasePath(), DM->Lng(QStringLiteral("docExportPdf")),
            [project, file](SqlDatabase& db, const ProjectDoc::TCancelled&) {
                ProjectDoc::TGenerated g;
                g.paged = ProjectDoc::WriteProjectPdf(db, project, file);
                return g;
            });
        if (!r.error.isEmpty()) TDialogs::ShowError(r.error);
        else if (!r.generated.paged.ok()) TDialogs::ShowError(ProjectDoc::PagedFailureText(r.generated.paged));
    });

    // ---- diagram library ----
    auto* dp = new TDiagramPage(m_state);
    m_diagramPage = dp;
    SetDiagramPage(dp);
    se->inserts()->AttachToWindow(*this, dp); // insert commands, Ctrl+click editing, shortcut commands
    dp->setPropertyDialog([this](bool edit, TDrawProps& props) {
        TFDraw dlg(this);
        dlg.Iniciar(edit, edit ? m_state.CurDrawId : 0);
        if (runDialog(&dlg) != QDialog::Accepted) return false;
        props.IdCate = dlg.IdCate();
        props.ChangeCat = dlg.ChangeCat();
        props.Titulo = dlg.EdTitulo->text();
        props.Catego = dlg.cbCate->currentText().trimmed();
        return true;
    });
    SaveDrawing = [dp] { dp->SaveDrawing(); };
    DiscardDrawing = [dp] { dp->setChanged(false); };
    connect(dp, &TDiagramPage::changedChanged, this, [this](bool on) { SetDrawChanged(on); });
    connect(dp, &TDiagramPage::currentDiagramChanged, this, [this](int, const QString&) {
        if (Opciones.panActiva == paDiagram) {
            if (m_state.CurDrawId > 0) EnableItemActions();
            else DisableItemActions();
            UpdateStatusBar();
        }
    });
    connect(dp, &TDiagramPage::zoomChanged, this, [this](int) { ShowZoom(); });
    connect(dp, &TDiagramPage::homeNeedsRefresh, this, [this] { needHomeDraw = true; });
    // The picture of a figure in the open section was written again: show it and
    // keep the section to be saved.
    connect(dp, &TDiagramPage::sectionFigureRefreshed, this, [this, se](const QString&) {
        guarded([&] {
            if (m_state.CurSectionId <= 0 || !se->editor()) return;
            se->editor()->loadHtml(se->editor()->html(), se->isReadOnly(), false);
            se->MarkSectionChanged();
            SetSectionChanged(true);
        });
    });
    connect(dp, &TDiagramPage::captionChanged, this, [this](const QString& caption) {
        if (Opciones.panActiva == paDiagram) setWindowTitle(caption);
    });
    // The window's item commands carry the keys; the page's own copies don't.
    for (const char* own : {"navAdd", "navEdit", "navDel", "navImport", "navSave", "navPrint", "exportImage",
                            "exportDGR", "navSettings"})
        if (QAction* a = dp->action(QString::fromLatin1(own))) a->setShortcuts({});
    const std::pair<const char*, const char*> diagramKeys[] = {{"DiagramDelete", "acDiaDelete"},
                                                               {"DiagramCopy", "acDiaCopy"},
                                                               {"DiagramCut", "acDiaCut"},
                                                               {"DiagramPaste", "acDiaPaste"}};
    for (const auto& [name, own] : diagramKeys)
        if (QAction* a = dp->action(QString::fromLatin1(own))) RegisterAction(QString::fromLatin1(name), a);

    for (const char* name : {"navPrint", "navImport", "exportImage", "exportDiagram", "confSettings"})
        SetPageCommand(paDiagram, QLatin1String(name), [dp, name] { dp->RunCommand(QLatin1String(name)); });

    // ---- code snippets ----
    auto* cp = new TCodePage(m_state);
    m_codePage = cp;
    SetCodePage(cp);
    SaveCode = [cp] { cp->SaveCode(); };
    DiscardCode = [cp] { cp->SetChanged(false); };
    cp->CheckChangesCode = [this] { CheckChangesCode(); };
    connect(cp, &TCodePage::changedStateChanged, this, [this](bool on) { SetCodeChanged(on); });
    connect(cp, &TCodePage::homeListChanged, this, [this] { needHomeCode = true; });
    connect(cp, &TCodePage::itemActionsEnabled, this, [this](bool on) {
        if (Opciones.panActiva != paCode) return;
        if (on) EnableItemActions();
        else DisableItemActions();
        UpdateStatusBar();
    });
    connect(cp, &TCodePage::statusText, this, [this](int panel, const QString& text) {
        if (Opciones.panActiva == paCode && panel >= 0 && panel < 8) StatPanel[panel]->setText(text);
    });
    connect(cp, &TCodePage::captionChanged, this, [this](const QString& caption) {
        if (Opciones.panActiva == paCode) setWindowTitle(caption);
    });
    SetPageCommand(paCode, QStringLiteral("navImport"), [cp] { cp->RunCommand(QStringLiteral("navImport")); });
    if (cp->addCodeTag) RegisterAction(QStringLiteral("addCodeTag"), cp->addCodeTag);

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        EditorFocus(m_sectionEditor && now && m_sectionEditor->isAncestorOf(now));
    });

    CurrentZoom = [this] {
        if (Opciones.panActiva == paDiagram) return m_diagramPage->editor()->view()->zoom();
        return m_sectionEditor->zoom();
    };
    ResetZoom = [this] {
        if (Opciones.panActiva == paProjects) m_sectionEditor->setZoom(100);
        else if (Opciones.panActiva == paDiagram) m_diagramPage->editor()->view()->setZoom(100);
    };
}

void TFMain::EditorFocus(bool inEditor) {
    if (inEditor == m_editorHasFocus) return;
    m_editorHasFocus = inEditor;
    if (!inEditor) {
        for (const auto& [a, keys] : m_suspendedKeys)
            if (a) a->setShortcuts(keys);
        m_suspendedKeys.clear();
        return;
    }
    // Keys of the editor's own commands win while it has the focus: the
    // window's commands with the same keys give them up meanwhile.
    QSet<QString> editorKeys;
    for (QAction* a : m_sectionEditor->findChildren<QAction*>())
        if (a->shortcutContext() == Qt::WidgetWithChildrenShortcut)
            for (const QKeySequence& k : a->shortcuts()) editorKeys.insert(k.toString());
    for (QAction* a : actions()) {
        if (a->shortcutContext() == Qt::WidgetWithChildrenShortcut) continue;
        bool clash = false;
        for (const QKeySequence& k : a->shortcuts()) clash = clash || editorKeys.contains(k.toString());
        if (!clash) continue;
        m_suspendedKeys.append({a, a->shortcuts()});
        a->setShortcuts({});
    }
}
