// Window texts, page shortcuts and the status bar of the main window.
#include "platform/Dialogs.h"
#include "foundation/UDM.h"
#include "foundation/SharedTexts.h"
#include "main/window/Icons.h"
#include "main/window/UInfo.h"
#include "main/pages/Home.Todo.h"
#include "main/pages/Section.Editor.h"
#include "main/pages/UMain.Diagram.h"
#include "main/window/UMain.h"
#include "platform/QtTranslations.h"
#include "main/pages/UMain.Code.h"
#include "main/special/Special.Biblio.h"
#include "main/special/Special.Settings.h"

#include <QAction>
#include <QDialog>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeWidget>

namespace {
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

int pageColumn(TPantalla p) {
    switch (p) {
    case paProjects: return 1;
    case paDiagram: return 2;
    case paCode: return 3;
    default: return 0;
    }
}
} // namespace

void TFMain::RegisterAction(const QString& name, QAction* a) {
    m_actions.insert(name, a);
    // Actions of a page already act in that page; others act in the whole window.
    if (a->associatedObjects().isEmpty()) addAction(a);
    SetShortcuts();
}

void TFMain::SetShortcuts() {
    const int col = pageColumn(Opciones.panActiva);
    for (const PageKeys& k : kPageKeys) {
        QAction* a = m_actions.value(QLatin1String(k.action));
        if (!a) continue;
        a->setShortcut(QKeySequence(QString::fromLatin1(k.keys[col])));
    }
}

void TFMain::LoadCaptions() {
    StatPanel[1]->setText(Opciones.lngName);
    for (const char* n : {"moHome", "moProjects", "moDiagrams", "moCode"}) {
        QAction* a = m_actions.value(QLatin1String(n));
        a->setText(DM->Lng(QLatin1String(n)));
        a->setToolTip(DM->LngHint(QLatin1String(n)));
    }
    // Item and view actions: caption and hint of the id of the same name.
    for (const char* n : {"navAdd", "navEdit", "navDel", "navSave", "navPrint", "navImport", "navLista", "navSearch",
                          "navClearSearch", "confSettings", "navInfo", "secUp", "secDown", "edSection"}) {
        QAction* a = m_actions.value(QLatin1String(n));
        a->setText(DM->Lng(QLatin1String(n)));
        a->setToolTip(DM->LngHint(QLatin1String(n)));
    }
    toolExport->setToolTip(DM->LngHint(QStringLiteral("toolExport")));
    const std::pair<const char*, const char*> exports[] = {
        {"exportHtml", "docExportHtml"}, {"exportRtf", "docExportRtf"},   {"exportMarkdown", "docExportMarkdown"},
        {"exportPdf", "docExportPdf"},   {"exportImage", "docExportImage"}, {"exportFile", "docFileCode"},
        {"exportDiagram", "docExportDiagram"}, {"exportCsv", "docExportCsv"}};
    for (const auto& [name, id] : exports) m_actions.value(QLatin1String(name))->setText(DM->Lng(QLatin1String(id)));
    RzPagePro->setTabText(0, DM->Lng(QStringLiteral("moProjects")));
    const char* homeTitles[] = {"mruProjects", "mruCode", "mruDiagrams"};
    for (int i = 0; i < 3; ++i)
        if (auto* title = findChild<QLabel*>(QStringLiteral("HomeTitle%1").arg(i)))
            title->setText(DM->Lng(QLatin1String(homeTitles[i])));
    VSTP->setHeaderLabels({DM->Lng("hgrCode"), DM->Lng("hgrTitle"), DM->Lng("hgrCategory"), DM->Lng("hgrCreated"),
                           DM->Lng("hgrModified"), DM->Lng("hgrVersion")});
    VSTS->setHeaderLabels({DM->Lng("hgrSecTitle"), DM->Lng("hgrSecType"), DM->Lng("hgrModified")});
    EdSearchPro->setPlaceholderText(DM->Lng(QStringLiteral("edhSearchPro")));
    static const char* const typeIds[] = {"prsNormal",         "prsTitle",      "prsFuncReq",     "prsNonFuncReq",
                                          "prsUseCases",       "prsGantt",      "prsListImages",  "prsBibliography",
                                          "prsDataTemplate",   "prsTableContents", "prsGlossary", "prsListTables"};
    SectionTypeNames = QStringList();
    for (const char* id : typeIds) SectionTypeNames << DM->Lng(QLatin1String(id));
    static const char* const diagramIds[] = {"praSave",       "praCancel", "docShadowColor",       "docShadow",
                                             "docNoShadow",   "",          "docShadowSettings",    "objBlock",
                                             "objLibrary",    "objData",   "docTitle",             "hgrCategory",
                                             "infCaptionBlockEmpty", "docFitToWindow", "docColumns", "docPages",
                                             "docContinuos",  "docPageWidth", "docTwoPages"};
    LngDiagram = QStringList();
    for (const char* id : diagramIds) LngDiagram << (*id ? DM->Lng(QLatin1String(id)) : QString());
    if (cbFiltCatPro->count() > 0) cbFiltCatPro->setItemText(0, DM->Lng(QStringLiteral("praAll")));
    // Section type names in the tree.
    std::function<void(QTreeWidgetItem*)> relabel = [&](QTreeWidgetItem* it) {
        const int tipo = it->data(1, Qt::UserRole + 1).toInt();
        if (tipo >= 0 && tipo < SectionTypeNames.size()) it->setText(1, SectionTypeNames[tipo]);
        for (int i = 0; i < it->childCount(); ++i) relabel(it->child(i));
    };
    for (int i = 0; i < VSTS->topLevelItemCount(); ++i) relabel(VSTS->topLevelItem(i));
    for (const auto& [a, id] : m_formatActions) {
        a->setText(DM->Lng(id));
        a->setToolTip(DM->LngHint(id));
    }
    if (m_sectionEditor) m_sectionEditor->LoadCaptions();
    if (m_diagramPage) m_diagramPage->LoadCaptions();
    if (m_todo) m_todo->LoadCaptions();
    m_actions["taAddTask"]->setText(DM->Lng(QStringLiteral("taAddTask")));
    setCaptionForPage();
    if (Opciones.panActiva == paProjects && m_state.CurProjectId > 0 && !fCurProject.isEmpty())
        setWindowTitle(kMsgCaption + QStringLiteral(" -> ") + DM->Lng(QStringLiteral("moProjects")) +
                       QStringLiteral(": ") + fCurProject);
}

void TFMain::UpdateStatusBar() {
    auto setIcon = [this](int panel, int image) {
        const QIcon icon = Icons::Image(image);
        StatPanel[panel]->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(16, 16));
        StatPanel[panel]->setProperty("imageIndex", image);
    };
    switch (Opciones.panActiva) {
    case paProjects: {
        StatPanel[4]->setText(fCurProject);
        StatPanel[6]->setText(fCurSection);
        setIcon(3, m_state.CurProjectId > 0 && m_curProjectState == 1 ? 16 : -1);
        setIcon(5, m_state.CurSectionId > 0 && RzPagePro->currentIndex() == 1 ? SectionTypeImage(fTipoSec) : -1);
        break;
    }
    case paDiagram:
    case paCode: {
        setIcon(3, -1);
        setIcon(5, -1);
        QString name;
        const bool code = Opciones.panActiva == paCode;
        const int id = code ? m_state.CurCodeId : m_state.CurDrawId;
        if (id > 0) {
            SqlStatement st = DM->Db().prepare(code ? QStringLiteral("SELECT NAME FROM CODE WHERE IDCODE = ?")
                                                    : QStringLiteral("SELECT NAME FROM DRAWS WHERE IDDRAW = ?"));
            st.bind(1, id);
            if (st.next()) name = st.text(0);
        }
        StatPanel[4]->setText(name);
        StatPanel[6]->clear();
        break;
    }
    default:
        setIcon(3, -1);
        setIcon(5, -1);
        StatPanel[4]->clear();
        StatPanel[6]->clear();
    }
}

void TFMain::ShowZoom() {
    if (Opciones.panActiva == paProjects || Opciones.panActiva == paDiagram)
        StatPanel[2]->setText(QString::number(CurrentZoom ? CurrentZoom() : m_zoom) + QStringLiteral(" %"));
    else
        StatPanel[2]->clear();
}

void TFMain::StatBarPanelClick(int panel) {
    switch (panel) {
    case 1: {
        const QString before = Opciones.lngFile;
        if (PickLanguage && PickLanguage()) {
            try {
                DM->LoadLanguage();
            } catch (...) {
                // A file that cannot be read as a language file is not kept as
                // the language of the program: the next start would fail.
                Opciones.lngFile = before;
                DM->Db().exec(QStringLiteral("UPDATE SETTING SET LNGFILE = ") + sqlQuote(before) +
                              QStringLiteral(" WHERE IDSETTING = 1"));
                throw;
            }
            QtTranslations::Apply(Opciones.lngFile);
            LoadCaptions();
        }
        break;
    }
    case 2:
        if (Opciones.panActiva == paProjects || Opciones.panActiva == paDiagram) {
            if (ResetZoom) ResetZoom();
            m_zoom = 100;
            ShowZoom();
        }
        break;
    case 6:
        if (Opciones.panActiva == paProjects && RzPagePro->currentIndex() == 1 && EditSectionSource)
            EditSectionSource();
        break;
    default:
        break;
    }
}

void TFMain::navInfoExecute() {
    TFInfo info(this);
    runDialog(&info);
}

void TFMain::UpdateSettingsCommand() {
    using SpecialSettings::TSettingsDialog;
    const TSettingsDialog which =
        SpecialSettings::DialogFor(Opciones.panActiva, RzPagePro->currentIndex(), m_state.CurProjectId,
                                   m_state.CurSectionId, fTipoSec);
    // A page without a settings dialog shows the command disabled.
    m_actions["confSettings"]->setEnabled(which == TSettingsDialog::Diagram
                                              ? HasPageCommand(QStringLiteral("confSettings"))
                                              : which != TSettingsDialog::None);
}

void TFMain::ApplyProjectCss(const QString& css) {
    if (!m_sectionEditor) return;
    m_sectionEditor->setStyles(css);
    m_sectionEditor->FillStyleMenus();
}

void TFMain::confSettingsExecute() {
    using SpecialSettings::TSettingsDialog;
    const int tab = RzPagePro->currentIndex();
    const TSettingsDialog which =
        SpecialSettings::DialogFor(Opciones.panActiva, tab, m_state.CurProjectId, m_state.CurSectionId, fTipoSec);
    const auto applyStyles = [this](const QString& css) { ApplyProjectCss(css); };
    switch (which) {
    case TSettingsDialog::App:
        SpecialSettings::EditAppSettings(this);
        break;
    case TSettingsDialog::Project:
        SpecialSettings::EditProjectSettings(this, *DM, m_state.CurProjectId, m_state.pathCurPro, applyStyles);
        DM->SaveSettings(paProjects);
        if (m_state.AnyDocumentChange()) {
            if (tab == 0 && GenerateProject) GenerateProject();
            else m_state.needMakePro = true;
        }
        break;
    case TSettingsDialog::Bibliography:
        SpecialBiblio::EditBiblioFormats(this, m_state.CurProjectId, m_state.CurSectionId, applyStyles,
                                         [this](int id, const QString& html) {
                                             if (m_sectionEditor) m_sectionEditor->SetSectionHtml(id, html);
                                         });
        break;
    case TSettingsDialog::Diagram:
        RunPageCommand(QStringLiteral("confSettings"));
        break;
    case TSettingsDialog::Code:
        SpecialSettings::EditCodeSettings(this, *DM, m_codePage ? m_codePage->SynEdit : nullptr,
                                          m_state.CurProjectId, applyStyles);
        DM->SaveSettings(paCode);
        break;
    case TSettingsDialog::None:
        break;
    }
}
