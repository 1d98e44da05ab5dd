/*
 * Builds and runs the link picker: a tree of the project's targets above an address field, with
 * save, remove and cancel buttons. m_selLink holds the chosen link and is written only through
 * SetSelLink, which also turns the save button on or off. Picking a tree item and typing an
 * address both end there, so the last one wins. Each tree item carries its level and link in item
 * data roles, and Book reads them back as a TTBook. Iniciar fills the tree and preselects the
 * current link before the dialog is shown.
 */
#include "editors/figures/Select.Bookmark.h"

#include "foundation/UDM.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Item data roles for a node's level (0 for a group, 1 for a target) and for its link; Book reads
// both back.
constexpr int kLevelRole = Qt::UserRole;
constexpr int kLinkRole = Qt::UserRole + 1;
} // namespace

TFSelBookmark::TFSelBookmark(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FSelBookmark"));
    setWindowTitle(DM->Lng(QStringLiteral("docAddLInk")));
    tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("tree"));
    tree->setColumnCount(1);
    tree->setHeaderLabels({DM->Lng(QStringLiteral("docProjectLinks"))});
    tree->setUniformRowHeights(true);
    tree->setStyleSheet(QStringLiteral("QTreeView::item { height: 18px; }"));
    tree->header()->setStretchLastSection(true);
    auto* labUrl = new QLabel(DM->Lng(QStringLiteral("docUrl")), this);
    edUrl = new QLineEdit(this);
    edUrl->setObjectName(QStringLiteral("edUrl"));
    labUrl->setBuddy(edUrl);
    butAceptar = new QPushButton(DM->Lng(QStringLiteral("praSave")), this);
    butAceptar->setObjectName(QStringLiteral("butAceptar"));
    butAceptar->setDefault(true);
    butRemove = new QPushButton(DM->Lng(QStringLiteral("docRemove")), this);
    butRemove->setObjectName(QStringLiteral("butRemove"));
    butRemove->setToolTip(DM->LngHint(QStringLiteral("docRemove")));
    butCancelar = new QPushButton(DM->Lng(QStringLiteral("praCancel")), this);
    butCancelar->setObjectName(QStringLiteral("butCancelar"));

    auto* url = new QHBoxLayout;
    url->addWidget(labUrl);
    url->addWidget(edUrl, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(butRemove);
    buttons->addStretch(1);
    buttons->addWidget(butAceptar);
    buttons->addWidget(butCancelar);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(tree, 1);
    lay->addLayout(url);
    lay->addLayout(buttons);
    resize(520, 480);

    // A group row has no link role, so Book gives it an empty link and selecting a group turns
    // save off.
    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item) SetSelLink(Book(item).Link);
    });
    // textEdited fires only on the user's typing, not on setText, so only typing replaces the
    // selection.
    connect(edUrl, &QLineEdit::textEdited, this, [this](const QString& text) { SetSelLink(text); });
    connect(butAceptar, &QPushButton::clicked, this, &QDialog::accept);
    // Closes with kRemoveLink (3), a result distinct from Accepted (1) and Rejected (0).
    connect(butRemove, &QPushButton::clicked, this, [this] { done(kRemoveLink); });
    connect(butCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // Remove stays off until Iniciar is given a current link; save stays off until some link is
    // chosen.
    butRemove->setEnabled(false);
    SetSelLink(QString());
}

void TFSelBookmark::SetSelLink(const QString& link) {
    m_selLink = link;
    butAceptar->setEnabled(!link.isEmpty());
}

QString TFSelBookmark::SelTitle() const {
    const TTBook b = Book(tree->currentItem());
    // A name is given only while the current item is a target whose link is still the selected
    // one; once the user types another address the links differ and "" is returned.
    return b.Nivel == 1 && !m_selLink.isEmpty() && b.Link == m_selLink ? b.Name : QString();
}

TTBook TFSelBookmark::Book(const QTreeWidgetItem* item) {
    TTBook b;
    if (!item) return b;
    b.Nivel = static_cast<short>(item->data(0, kLevelRole).toInt());
    b.Link = item->data(0, kLinkRole).toString();
    b.Name = item->text(0);
    return b;
}

void TFSelBookmark::Iniciar(SqlDatabase& db, int IdProject, const QString& aLink) {
    butRemove->setEnabled(!aLink.isEmpty());
    const QList<Bookmarks::Group> groups = Bookmarks::Targets(db, IdProject);
    QTreeWidgetItem* match = nullptr;
    // Repaints are held and signals blocked while the tree is rebuilt, so clearing and refilling
    // neither redraws item by item nor feeds currentItemChanged into SetSelLink.
    tree->setUpdatesEnabled(false);
    {
        const QSignalBlocker block(tree);
        tree->clear();
        QFont bold = tree->font();
        bold.setBold(true);
        for (const Bookmarks::Group& g : groups) {
            auto* root = new QTreeWidgetItem(tree, {DM->Lng(g.node.Name)});
            root->setData(0, kLevelRole, 0);
            root->setFont(0, bold);
            for (const TTBook& b : g.links) {
                auto* child = new QTreeWidgetItem(root, {b.Name});
                child->setData(0, kLevelRole, 1);
                child->setData(0, kLinkRole, b.Link);
                child->setToolTip(0, b.Link);
                // An empty aLink never matches; when several targets share aLink, the last one
                // wins.
                if (b.Link == aLink && !aLink.isEmpty()) match = child;
            }
        }
    }
    tree->setUpdatesEnabled(true);
    // Reset because the blocked signals left m_selLink as an earlier call set it.
    SetSelLink(QString());
    if (match) {
        // A match is always a child, so parent() is its group row.
        match->parent()->setExpanded(true);
        tree->setCurrentItem(match);
        tree->scrollToItem(match, QAbstractItemView::PositionAtCenter);
        // Set directly, whether or not setCurrentItem changed the current item and emitted the
        // signal.
        SetSelLink(aLink);
        tree->setFocus();
    }
}
