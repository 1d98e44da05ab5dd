// The AI commands in the main window: the free question of the code page
// (Ctrl+H), the AI items of the section tree's popup and the project list's
// "Rellena desde OpenAI" and "Documentar una unidad con IA...".
#include "assistant/AI.Structured.h"
#include "main/pages/AI.Commands.h"
#include "main/pages/Code.Editor.h"
#include "main/pages/UMain.Code.h"
#include "main/window/UMain.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>

// Creates the AI command object, owned by the window, and fills its callbacks so that it reaches
// the window's state only through them. It then adds the shortcut action and the popup items, each
// run inside guarded.
void TFMain::SetUpAICommands() {
    auto* ai = new TAICommands(m_state, this);
    m_aiCommands = ai;
    ai->RunDialog = [this](QDialog* d) { return runDialog(d); };
    ai->FocusedSectionId = [this] {
        QTreeWidgetItem* it = VSTS ? VSTS->currentItem() : nullptr;
        // The id comes from the UserRole data of column 0; no tree or no current item gives 0.
        return it ? it->data(0, Qt::UserRole).toInt() : 0;
    };
    ai->HasFocusedProject = [this] { return VSTP && VSTP->currentItem(); };
    ai->CheckChangesSection = [this] {
        // Reset first because CheckChangesSection sets it to cancel; the callback returns true
        // when the user did not cancel.
        fCancelClose = false;
        CheckChangesSection();
        return !fCancelClose;
    };
    ai->ReloadSection = [this](int id) {
        // Only the open section is reloaded; other ids are ignored.
        if (id != m_state.CurSectionId) return;
        SetSectionChanged(false);
        ShowSectionContent();
    };
    ai->SectionsChanged = [this] {
        // Marks sections to be read again, and reloads them now only while the sections tab, index
        // 1, is showing.
        readedSec = false;
        if (RzPagePro && RzPagePro->currentIndex() == 1) LoadSections();
    };
    ai->CodePageActive = [] { return Opciones.panActiva == paCode; };
    // Null until the code page has been built.
    ai->CodeEditor = [this]() -> QsciScintilla* { return m_codePage ? m_codePage->SynEdit : nullptr; };

    QAction* ask = action(QStringLiteral("addChatGPT"));
    ask->setShortcut(QKeySequence(QStringLiteral("Ctrl+H")));
    connect(ask, &QAction::triggered, this, [this, ai] { guarded([ai] { ai->addChatGPTExecute(); }); });

    // The project list's popup.
    PopProject->addSeparator();
    QAction* fill = PopProject->addAction(QStringLiteral("Rellena desde OpenAI"));
    fill->setObjectName(QStringLiteral("menuFillFromOpenAI"));
    connect(fill, &QAction::triggered, this, [this, ai] { guarded([ai] { ai->menuFillFromOpenAIClick(); }); });
    QAction* unit = PopProject->addAction(QStringLiteral("Documentar una unidad con IA..."));
    unit->setObjectName(QStringLiteral("menuDocUnidad"));
    connect(unit, &QAction::triggered, this, [this, ai] { guarded([ai] { ai->menuDocUnidadClick(); }); });

    // The section tree's popup: one of the two items, after the open section's type.
    QAction* separator = PopSeccion->addSeparator();
    QAction* modify = PopSeccion->addAction(QStringLiteral("Modificar con IA..."));
    modify->setObjectName(QStringLiteral("menuIASeccion"));
    connect(modify, &QAction::triggered, this, [this, ai] { guarded([ai] { ai->menuIASeccionClick(); }); });
    // Left without text here; its caption is set from the section type each time the popup opens.
    QAction* generate = PopSeccion->addAction(QString());
    generate->setObjectName(QStringLiteral("menuIAEstructurada"));
    connect(generate, &QAction::triggered, this, [this, ai] { guarded([ai] { ai->menuIAEstructuradaClick(); }); });
    // Each time the popup opens with a tree node current, exactly one AI item shows: generate for
    // types TAIEstructurada::Admitida accepts, modify otherwise; with no open section -1 is
    // checked.
    connect(PopSeccion, &QMenu::aboutToShow, this, [this, separator, modify, generate] {
        const bool node = VSTS && VSTS->currentItem();
        TTipoEstructurada kind;
        const bool structured =
            TAIEstructurada::Admitida(m_state.CurSectionId > 0 ? fTipoSec : -1, kind);
        separator->setVisible(node);
        modify->setVisible(node && !structured);
        generate->setVisible(node && structured);
        if (structured) generate->setText(TAICommands::SectionMenuText(fTipoSec));
    });
}
