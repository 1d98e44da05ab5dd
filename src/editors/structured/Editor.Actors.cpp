/*
 * Shows the actors query as a one-column table of names with a navigator bar above it, edited in
 * place. The query is not owned: the model and the navigator both bind to it. done commits any
 * cell editor still open and posts a row left in edit or insert state before the dialog closes, so
 * typing is not lost on close.
 */
#include "editors/structured/Editor.Actors.h"

#include "editors/shared/Editors.Cards.h"
#include "editors/structured/Editors.DataControls.h"
#include "platform/QueryModel.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

using namespace EditorCards;

TFActors::TFActors(Query* actors, QWidget* parent) : QDialog(parent), m_actors(actors) {
    setObjectName(QStringLiteral("FActors"));
    setWindowTitle(Lng(QStringLiteral("uscActors")));
    gridActors = new QTableView(this);
    gridActors->setObjectName(QStringLiteral("gridActors"));
    // The model is a child of the grid, so it is deleted with the grid.
    auto* model = new QueryModel(actors, gridActors);
    model->setColumns({{QStringLiteral("NAME"), Lng(QStringLiteral("edbName"))}});
    model->attach(gridActors);
    gridActors->horizontalHeader()->setStretchLastSection(true);
    gridActors->verticalHeader()->setVisible(false);
    gridActors->setSelectionBehavior(QAbstractItemView::SelectRows);
    navActors = new TDBNavigator(actors, QStringLiteral("navActors"), this);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(navActors);
    lay->addWidget(gridActors);
    resize(360, 420);
}

void TFActors::done(int r) {
    Guarded([this] {
        // The open cell editor is committed first so its text reaches the row before Post; without
        // this the typed value would be dropped.
        FinishCellEdits(this, m_actors, true);
        if (m_actors->State() == QueryState::Edit || m_actors->State() == QueryState::Insert) m_actors->Post();
    });
    QDialog::done(r);
}
