// The projects page's commands that run through helpers it owns: the insert,
// Ctrl+click and shortcut commands of the section editor, the AI commands of
// the project list's and the section tree's popups, and the print and export
// commands of the project document and of a data-template section.
#include "assistant/AI.Structured.h"
#include "foundation/UDM.h"
#include "main/data/Projects.Core.h"
#include "main/document/Section.Html.h"
#include "main/document/Section.Kinds.h"
#include "main/pages/AI.Commands.h"
#include "main/pages/Page.Exports.h"
#include "main/pages/Projects.Page.h"
#include "main/pages/Section.Editor.h"
#include "main/pages/Section.Insert.h"
#include "platform/Dialogs.h"
#include "platform/HtmlEd.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>

void TProjectsPage::buildCommands() {
    // ---- the section editor's insert and shortcut commands ----
    TSectionInsert* ins = m_sectionEditor->inserts();
    connect(ins, &TSectionInsert::pageRequested, this, &TPage::pageRequested);
    connect(ins, &TSectionInsert::projectDocumentOutdated, this, &TProjectsPage::GenerateProject);
    m_actions << ins->actions();

    // ---- AI commands of the popups ----
    m_ai = new TAICommands(m_state, this, this);
    connect(m_ai, &TAICommands::sectionRewritten, this, [this](int id) {
        if (id != m_state.CurSectionId) return;
        SetSectionChanged(false);
        if (ProjectTab() == 1) ShowSectionContent();
    });
    connect(m_ai, &TAICommands::sectionsChanged, this, [this] {
        readedSec = false;
        emit homeListStale();
        if (ProjectTab() != 1) return;
        // The tree is read again; the section that was current stays current.
        const int keep = m_state.CurSectionId;
        LoadSections();
        if (QTreeWidgetItem* it = keep > 0 ? NodeS(nullptr, keep) : nullptr) VSTS->setCurrentItem(it);
    });

    PopProject->addSeparator();
    QAction* fill = PopProject->addAction(QStringLiteral("Rellena desde OpenAI"));
    fill->setObjectName(QStringLiteral("menuFillFromOpenAI"));
    connect(fill, &QAction::triggered, this, [this] { Guarded([this] { m_ai->menuFillFromOpenAIClick(); }); });
    QAction* unit = PopProject->addAction(QStringLiteral("Documentar una unidad con IA..."));
    unit->setObjectName(QStringLiteral("menuDocUnidad"));
    connect(unit, &QAction::triggered, this, [this] { Guarded([this] { m_ai->menuDocUnidadClick(); }); });

    QAction* separator = PopSeccion->addSeparator();
    separator->setObjectName(QStringLiteral("menuIASeparator"));
    QAction* modify = PopSeccion->addAction(QStringLiteral("Modificar con IA..."));
    modify->setObjectName(QStringLiteral("menuIASeccion"));
    connect(modify, &QAction::triggered, this, [this] { Guarded([this] { m_ai->menuIASeccionClick(); }); });
    QAction* generate = PopSeccion->addAction(QString());
    generate->setObjectName(QStringLiteral("menuIAEstructurada"));
    connect(generate, &QAction::triggered, this, [this] { Guarded([this] { m_ai->menuIAEstructuradaClick(); }); });
    connect(PopSeccion, &QMenu::aboutToShow, this, &TProjectsPage::PopSeccionAI);
    connect(this, &TProjectsPage::commandsChanged, this, &TProjectsPage::PopSeccionAI);
    PopSeccionAI();

    // ---- print and exports ----
    m_exports = new TPageExports(this, m_state, this);
    // A PDF export that generated the document shows the new one; its end is said in the status bar.
    m_exports->SetGeneratesDocument(true);
    connect(m_exports, &TPageExports::documentStored, this, [this](const QString& html) {
        if (ProjectTab() == 0) ShowProjectDocument(html);
    });
    connect(m_exports, &TPageExports::statusMessage, this, &TPage::statusMessage);
}

// One of the two AI items of the section popup: "Generar ... con IA..." for a
// section that a model can fill with items, else "Modificar con IA...".
bool TProjectsPage::TemplateSectionShown() {
    return ProjectTab() == 1 && m_state.CurSectionId > 0 && fTipoSec == SectionType::DataTemplate;
}

QString TProjectsPage::ProjectDocument(int idProject) {
    if (m_state.needMakePro) GenerateProject();
    return ProjectsCore::StoredHtml(DM->Db(), idProject);
}

QString TProjectsPage::ProjectDocumentCss() {
    return m_sectionEditor->editor() ? m_sectionEditor->editor()->styles() : QString();
}

bool TProjectsPage::ProjectsPageShown() { return Opciones.panActiva == paProjects; }

void TProjectsPage::PopSeccionAI() {
    auto* separator = PopSeccion->findChild<QAction*>(QStringLiteral("menuIASeparator"));
    auto* modify = PopSeccion->findChild<QAction*>(QStringLiteral("menuIASeccion"));
    auto* generate = PopSeccion->findChild<QAction*>(QStringLiteral("menuIAEstructurada"));
    if (!separator || !modify || !generate) return;
    const bool node = VSTS->currentItem() != nullptr;
    TTipoEstructurada kind;
    const int tipo = m_state.CurSectionId > 0 ? fTipoSec : -1;
    const bool structured = SectionKinds::Structured(tipo, kind);
    separator->setVisible(node);
    modify->setVisible(node && !structured);
    generate->setVisible(node && structured);
    if (structured) generate->setText(TAICommands::SectionMenuText(tipo));
}

void TProjectsPage::LinkDiagramPage(TDiagramPage* diagrams) { m_sectionEditor->inserts()->SetDiagramPage(diagrams); }

void TProjectsPage::Print() { m_exports->PrintProject(); }

void TProjectsPage::Export(const QString& kind) {
    if (kind == QLatin1String("exportPdf")) m_exports->ExportPdf();
    else if (kind == QLatin1String("exportHtml")) m_exports->ExportHtml();
    else if (kind == QLatin1String("exportRtf")) m_exports->ExportRtf();
    else if (kind == QLatin1String("exportMarkdown")) m_exports->ExportMarkdown();
    else if (kind == QLatin1String("exportCsv")) m_exports->ExportCsv();
}

int TProjectsPage::FocusedSectionId() {
    QTreeWidgetItem* it = VSTS->currentItem();
    return it ? it->data(0, Qt::UserRole).toInt() : 0;
}

bool TProjectsPage::HasFocusedProject() { return VSTP->currentItem() != nullptr; }

bool TProjectsPage::OfferSectionSave() {
    CheckChangesSection();
    return !m_state.SectionChanged;
}
