// The pages the main window embeds: the section editor under the project
// lists, the diagram library and the code snippet library.
#include "editors/Editors.Props.h"
#include "foundation/Dialogs.h"
#include "foundation/UDM.h"
#include "main/Globals.h"
#include "main/Section.Editor.h"
#include "main/UMain.Code.h"
#include "main/UMain.Diagram.h"
#include "main/UMain.h"
#include "platform/HtmlEd.h"
#include "platform/diagram/Diagram.View.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolBar>

void TFMain::buildEmbeddedPages() {
    // ---- section editor ----
    auto* se = new TSectionEditor;
    // The editor is stored and handed on before the hooks below are set, and the hooks capture the
    // pointer directly.
    m_sectionEditor = se;
    SetSectionEditor(se);
    ShowHtml = [se](const QString& html, bool editable) { se->showHtml(html, editable); };
    ShowSection = [se](int id) { se->ShowSectionContent(id); };
    SaveSection = [se] { se->SaveSection(); };
    DiscardSection = [se] { se->discardChanges(); };
    // The stylesheet name passed in is ignored; the styles always come from the current project.
    ApplyProjectStyles = [se](const QString&) { se->selectProject(CurProjectId); };
    connect(se, &TSectionEditor::changed, this, [this] {
        // Edits made while no section is selected (an id of 0 or below) do not mark anything as
        // changed.
        if (CurSectionId <= 0) return;
        SetSectionChanged(true);
        needMakePro = true;
    });
    // The first flag of `saved` is not used; only a template save also asks for the template to be
    // generated again.
    connect(se, &TSectionEditor::saved, this, [this](bool, bool templateSaved) {
        SetSectionChanged(false);
        needHomeProject = true;
        needMakePro = true;
        if (templateSaved) needGenerateTemplate = true;
    });
    connect(se, &TSectionEditor::htmlReplaced, this, [this](int) { needMakePro = true; });
    connect(se, &TSectionEditor::zoomChanged, this, [this](int) { ShowZoom(); });
    RegisterAction(QStringLiteral("delHtml"), se->delHtmlAction());
    // Character formatting and alignment of the editor; the keys act only in the editor.
    struct Format {
        const char *name, *command, *lngId;
    };
    // Each entry gives the name the action is registered under, the command sent to the HTML
    // editor, and the key for its text and tooltip.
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
        // Together with adding the action to the editor page below, this makes the key work only
        // while focus is inside that page, so the same keys stay free for other pages.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        const QString cmd = QString::fromLatin1(command);
        connect(a, &QAction::triggered, this, [this, se, cmd] {
            guarded([&] {
                // A read-only editor ignores the command. Otherwise the command runs first and the
                // section is then marked as changed.
                if (se->isReadOnly()) return;
                se->editor()->execCommand(cmd);
                se->MarkSectionChanged();
            });
        });
        se->toolBar()->addAction(a);
        se->addAction(a);
        RegisterAction(QString::fromLatin1(name), a);
    }

    // ---- diagram library ----
    auto* dp = new TDiagramPage;
    m_diagramPage = dp;
    SetDiagramPage(dp);
    dp->setPropertyDialog([this](bool edit, TDrawProps& props) {
        TFDraw dlg(this);
        dlg.Iniciar(edit);
        // Cancelling returns false and leaves `props` unchanged; the category text is trimmed
        // before it is stored.
        if (runDialog(&dlg) != QDialog::Accepted) return false;
        props.IdCate = dlg.IdCate();
        props.ChangeCat = dlg.ChangeCat();
        props.Titulo = dlg.EdTitulo->text();
        props.Catego = dlg.cbCate->currentText().trimmed();
        return true;
    });
    SaveDrawing = [dp] { dp->SaveDrawing(); };
    // Discarding only clears the changed flag; nothing is reloaded here.
    DiscardDrawing = [dp] { dp->setChanged(false); };
    connect(dp, &TDiagramPage::changedChanged, this, [this](bool on) { SetDrawChanged(on); });
    connect(dp, &TDiagramPage::currentDiagramChanged, this, [this](int, const QString&) {
        // Signals from the diagram page update actions, the status bar and the caption only while
        // that page is showing.
        if (Opciones.panActiva == paDiagram) {
            if (CurDrawId > 0) EnableItemActions();
            else DisableItemActions();
            UpdateStatusBar();
        }
    });
    connect(dp, &TDiagramPage::zoomChanged, this, [this](int) { ShowZoom(); });
    connect(dp, &TDiagramPage::homeNeedsRefresh, this, [this] { needHomeDraw = true; });
    connect(dp, &TDiagramPage::captionChanged, this, [this](const QString& caption) {
        if (Opciones.panActiva == paDiagram) setWindowTitle(caption);
    });
    // Maps the main window's action names to the page's own action names. A name the page does not
    // provide is skipped rather than registered as null.
    const std::pair<const char*, const char*> diagramKeys[] = {{"DiagramDelete", "acDiaDelete"},
                                                               {"DiagramCopy", "acDiaCopy"},
                                                               {"DiagramCut", "acDiaCut"},
                                                               {"DiagramPaste", "acDiaPaste"}};
    for (const auto& [name, own] : diagramKeys)
        if (QAction* a = dp->action(QString::fromLatin1(own))) RegisterAction(QString::fromLatin1(name), a);

    // These commands are bound to the diagram page, so the same command name can do something
    // different on another page; "navImport" is also bound for the code page below.
    SetPageCommand(paDiagram, QStringLiteral("navPrint"), [dp] { dp->PrintPreview(); });
    SetPageCommand(paDiagram, QStringLiteral("navImport"), [dp] { dp->ImportDraw(); });
    SetPageCommand(paDiagram, QStringLiteral("exportImage"), [dp] { dp->ExportImage(); });
    SetPageCommand(paDiagram, QStringLiteral("exportDiagram"), [dp] { dp->ExportDgr(); });
    SetPageCommand(paDiagram, QStringLiteral("confSettings"), [dp] { dp->EditSettings(); });

    // ---- code snippets ----
    auto* cp = new TCodePage;
    m_codePage = cp;
    SetCodePage(cp);
    SaveCode = [cp] { cp->SaveCode(); };
    DiscardCode = [cp] { cp->SetChanged(false); };
    // Lets the code page ask the main window to check for unsaved code.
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
        // Only panels 0..7 are written; other indexes are ignored.
        if (Opciones.panActiva == paCode && panel >= 0 && panel < 8) StatPanel[panel]->setText(text);
    });
    connect(cp, &TCodePage::captionChanged, this, [this](const QString& caption) {
        if (Opciones.panActiva == paCode) setWindowTitle(caption);
    });
    SetPageCommand(paCode, QStringLiteral("navImport"), [cp] { cp->ImportCode(); });
    // Registered only when the code page created that action.
    if (cp->addCodeTag) RegisterAction(QStringLiteral("addCodeTag"), cp->addCodeTag);

    CurrentZoom = [this] {
        // Any page other than the diagram page, the code page included, reports the section
        // editor's zoom.
        if (Opciones.panActiva == paDiagram) return m_diagramPage->editor()->view()->zoom();
        return m_sectionEditor->zoom();
    };
    ResetZoom = [this] {
        // Only the projects and diagram pages return to 100%; other pages are left as they are.
        if (Opciones.panActiva == paProjects) m_sectionEditor->setZoom(100);
        else if (Opciones.panActiva == paDiagram) m_diagramPage->editor()->view()->setZoom(100);
    };
}
