// Window texts, page shortcuts and the status bar of the main window.
#include "editors/shared/Select.Lng.h"
#include "foundation/SharedTexts.h"
#include "foundation/UDM.h"
#include "main/document/Section.Kinds.h"
#include "main/pages/Home.Page.h"
#include "main/pages/Icons.h"
#include "main/pages/Projects.Page.h"
#include "main/pages/UMain.Code.h"
#include "main/pages/UMain.Diagram.h"
#include "main/window/UMain.h"
#include "platform/Dialogs.h"
#include "platform/QtTranslations.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>

namespace {
// Each row ties an action name to its key on each page; keys is indexed by the column that
// pageColumn returns.
struct PageKeys {
    const char* action;
    const char* keys[4]; // home, projects, diagrams, code
};

// Shortcuts that change with the active page (empty: no shortcut there).
const PageKeys kPageKeys[] = {
    {"InsertTag", {"", "Ctrl+O", "", ""}},
    {"InsertTagTemplate", {"", "Ctrl+Y", "", ""}},
    {"InsertTable", {"", "Ctrl+T", "", ""}},
    {"menuAddImage", {"", "Ctrl+Shift+I", "", ""}},
    {"InsertPlantUML", {"", "Ctrl+P", "", ""}},
    {"InsertDiagram", {"", "Ctrl+D", "", ""}},
    {"InsertMath", {"", "Ctrl+A", "", ""}},
    {"InsertTableData", {"", "Ctrl+W", "", ""}},
    {"addGlossary", {"", "Ctrl+Shift+G", "", ""}},
    {"addBiblio", {"", "Ctrl+Shift+B", "", ""}},
    {"addReqF", {"", "Ctrl+Shift+R", "", ""}},
    {"addReqNF", {"", "Ctrl+Shift+N", "", ""}},
    {"addCodeTag", {"", "", "", "Ctrl+T"}},
    {"delHtml", {"", "Alt+Del", "", ""}},
    {"DiagramDelete", {"", "", "Alt+Del", ""}},
    {"DiagramCopy", {"", "", "Ctrl+C", ""}},
    {"DiagramCut", {"", "", "Ctrl+X", ""}},
    {"DiagramPaste", {"", "", "Ctrl+V", ""}},
    {"HtmlBold", {"", "Ctrl+B", "", ""}},
    {"HtmlItalic", {"", "Ctrl+I", "", ""}},
    {"HtmlUnderline", {"", "Ctrl+U", "", ""}},
    {"HtmlAlignLeft", {"", "Ctrl+L", "", ""}},
    {"HtmlAlignRight", {"", "Ctrl+R", "", ""}},
    {"HtmlAlignCenter", {"", "Ctrl+E", "", ""}},
    {"HtmlAlignJustify", {"", "Ctrl+J", "", ""}},
};

// paProjects, paDiagram and paCode give columns 1 to 3, and any other page gives 0. For example,
// on paDiagram DiagramCopy gets Ctrl+C and HtmlBold gets no key.
int pageColumn(TPantalla p) {
    switch (p) {
    case paProjects: return 1;
    case paDiagram: return 2;
    case paCode: return 3;
    default: return 0;
    }
}
} // namespace

// SetShortcuts runs right after the insert, so an action registered while some page is active at
// once gets that page's key from kPageKeys.
void TFMain::RegisterAction(const QString& name, QAction* a) {
    m_actions.insert(name, a);
    // Actions of a page already act in that page; others act in the whole window.
    if (a->associatedObjects().isEmpty()) addAction(a);
    SetShortcuts();
}

// This runs on every registration and from ApplyPageState. A table name with no registered action
// is skipped, so rows may name actions that are not registered yet.
void TFMain::SetShortcuts() {
    const int col = pageColumn(Opciones.panActiva);
    for (const PageKeys& k : kPageKeys) {
        QAction* a = m_actions.value(QLatin1String(k.action));
        if (!a) continue;
        a->setShortcut(QKeySequence(QString::fromLatin1(k.keys[col])));
    }
}

// Called at construction and after a language change. Every name in the list below must already be
// registered, because the result of value() is used without a check.
void TFMain::LoadCaptions() {
    StatPanel[1]->setText(Opciones.lngName);
    // Page, item and view actions: caption and hint of the id of the same name.
    for (const char* n : {"moHome", "moProjects", "moDiagrams", "moCode", "navAdd", "navEdit", "navDel", "navSave",
                          "navPrint", "navImport", "navLista", "navSearch", "navClearSearch", "confSettings",
                          "navInfo", "addChatGPT"}) {
        QAction* a = m_actions.value(QLatin1String(n));
        a->setText(DM->Lng(QLatin1String(n)));
        a->setToolTip(DM->LngHint(QLatin1String(n)));
    }
    // taAddTask gets only its caption and no hint.
    m_actions["taAddTask"]->setText(DM->Lng(QStringLiteral("taAddTask")));
    toolExport->setToolTip(DM->LngHint(QStringLiteral("toolExport")));
    const std::pair<const char*, const char*> exports[] = {
        {"exportHtml", "docExportHtml"}, {"exportRtf", "docExportRtf"},   {"exportMarkdown", "docExportMarkdown"},
        {"exportPdf", "docExportPdf"},   {"exportImage", "docExportImage"}, {"exportFile", "docFileCode"},
        {"exportDiagram", "docExportDiagram"}, {"exportCsv", "docExportCsv"}};
    // Each export action shows the text of a differently named id, such as exportFile showing
    // docFileCode.
    for (const auto& [name, id] : exports) m_actions.value(QLatin1String(name))->setText(DM->Lng(QLatin1String(id)));
    // Both lists are rebuilt from empty, so loading a second language replaces the texts instead
    // of appending to them.
    SectionTypeNames = QStringList();
    for (const QString& id : SectionKinds::CaptionKeys()) SectionTypeNames << DM->Lng(id);
    // Order matters here: the empty id still adds an empty string, so each later text stays at the
    // position of its id in this array.
    static const char* const diagramIds[] = {"praSave",       "praCancel", "docShadowColor",       "docShadow",
                                             "docNoShadow",   "",          "docShadowSettings",    "objBlock",
                                             "objLibrary",    "objData",   "docTitle",             "hgrCategory",
                                             "infCaptionBlockEmpty", "docFitToWindow", "docColumns", "docPages",
                                             "docContinuos",  "docPageWidth", "docTwoPages"};
    LngDiagram = QStringList();
    for (const char* id : diagramIds) LngDiagram << (*id ? DM->Lng(QLatin1String(id)) : QString());
    // m_home is used without a check, but the projects and diagrams pages are skipped while they
    // are null.
    m_home->LoadCaptions();
    if (m_projects) m_projects->LoadCaptions();
    if (m_diagrams) m_diagrams->LoadCaptions();
    UpdateCaption();
}

void TFMain::UpdateCaption() {
    // The array is indexed directly by the value of panActiva, not through pageColumn, so it needs
    // one entry per page value in enum order.
    static const char* const ids[] = {"moHome", "moHome", "moProjects", "moDiagrams", "moCode"};
    QString caption = kMsgCaption + QStringLiteral(" -> ") + DM->Lng(QLatin1String(ids[Opciones.panActiva]));
    // A project name is added only on the projects page, with a positive current project id and a
    // non-empty name, giving "<caption> -> <page>: <name>".
    if (Opciones.panActiva == paProjects && m_state.CurProjectId > 0 && m_projects &&
        !m_projects->CurrentProjectName().isEmpty())
        caption += QStringLiteral(": ") + m_projects->CurrentProjectName();
    setWindowTitle(caption);
}

void TFMain::UpdateStatusBar() {
    // A null icon clears the panel's picture. The image index is kept as a property, so the shown
    // image can be read back from the panel.
    auto setIcon = [this](int panel, int image) {
        const QIcon icon = Icons::Image(image);
        StatPanel[panel]->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(16, 16));
        StatPanel[panel]->setProperty("imageIndex", image);
    };
    // Panels 3 and 5 take their images from the active page's status, and panels 4 and 6 take its
    // text.
    const TPageStatus s = activePage()->Status();
    setIcon(3, s.icon3);
    setIcon(5, s.icon5);
    StatPanel[4]->setText(s.text4);
    StatPanel[6]->setText(s.text6);
}

void TFMain::ShowZoom() {
    const int zoom = activePage()->Zoom();
    // A negative zoom means the page has none, so the panel is emptied rather than showing a
    // number.
    if (zoom >= 0) StatPanel[2]->setText(QString::number(zoom) + QStringLiteral(" %"));
    else StatPanel[2]->clear();
}

// Clicks reach this from the status panels' mouse release in eventFilter, inside Guarded.
void TFMain::StatBarPanelClick(int panel) {
    switch (panel) {
    case 1: {
        // The previous file is kept so that a failed load can restore both the option and the
        // stored setting.
        const QString before = Opciones.lngFile;
        TFSelectLng dlg(this);
        if (dlg.exec() != QDialog::Accepted) break;
        try {
            DM->LoadLanguage();
        } catch (...) {
            // A file that cannot be read as a language file is not kept as
            // the language of the program: the next start would fail.
            Opciones.lngFile = before;
            DM->Db().exec(QStringLiteral("UPDATE SETTING SET LNGFILE = ") + sqlQuote(before) +
                          QStringLiteral(" WHERE IDSETTING = 1"));
            // The error is rethrown after the restore, so Qt translations and captions are not
            // updated for the rejected file.
            throw;
        }
        // Qt's own translations follow only once the language loaded, then every caption is read
        // again.
        QtTranslations::Apply(Opciones.lngFile);
        LoadCaptions();
        break;
    }
    case 2:
        // ShowZoom runs after the reset, so the panel shows the page's new zoom.
        activePage()->ResetZoom();
        ShowZoom();
        break;
    case 6:
        // Panel 6 acts only on the projects page, where it opens the section source.
        if (Opciones.panActiva == paProjects) projectsPage()->EditSectionSource();
        break;
    default:
        break;
    }
}
