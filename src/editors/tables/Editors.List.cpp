/*
 * Edits the values of a list field as an editable list. Iniciar splits the list text into one
 * editable item per value, the key filter on the list adds, removes and moves items, and
 * ListValues joins the items back into list text. The hayCambio flag is set by user edits and key
 * actions, and ignoreChange masks it while the dialog itself fills or reorders items. That flag
 * picks the result code of OK and is also handed to the unsaved-changes guard.
 */
#include "editors/tables/Editors.List.h"

#include "editors/shared/Editors.Unsaved.h"
#include "editors/tables/Editors.DataTemplate.Core.h"
#include "foundation/UDM.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Texts are looked up through DM when it exists; without DM the id itself is returned.
QString lng(const char* id) {
    return DM ? DM->Lng(QString::fromLatin1(id)) : QString::fromLatin1(id);
}
} // namespace

TFEdList::TFEdList(QWidget* parent) : QDialog(parent) {
    setWindowTitle(lng("fdeList"));
    resize(380, 380);
    auto* lay = new QVBoxLayout(this);
    lbList = new QListWidget(this);
    lbList->setObjectName(QStringLiteral("lbList"));
    // Any key starts editing the current item. Insert, Ctrl+Up and Ctrl+Down are taken by the
    // event filter installed next before the list sees them, and so is Delete when an item is
    // current.
    lbList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    lbList->installEventFilter(this);
    lay->addWidget(lbList);
    // The list is worked with keys: say which.
    auto* keys = new QLabel(lng("fdeListKeys"), this);
    keys->setObjectName(QStringLiteral("lbKeys"));
    keys->setWordWrap(true);
    lay->addWidget(keys);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(lng("praSave"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("butAceptar"));
    auto* cancel = buttons->addButton(lng("praCancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("butCancel"));
    lay->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, &TFEdList::butAceptar);
    connect(cancel, &QPushButton::clicked, this, [this] {
        // Cancel closes with result 2, and only after the guard allows the changes to be dropped.
        if (UnsavedGuard::MayDiscard(this)) done(2);
    });
    UnsavedGuard::Install(this, [this] { butAceptar(); }, [this] { return hayCambio; });
    connect(lbList, &QListWidget::itemChanged, this, [this] {
        // itemChanged can also fire while the dialog itself adds flags to items or reorders them;
        // ignoreChange keeps those from counting as user edits.
        if (!ignoreChange) hayCambio = true;
    });
}

void TFEdList::Iniciar(const QString& aLista) {
    // Setting the editable flag on each new item can report a change, so it is masked, and
    // hayCambio is cleared at the end so that a freshly filled list counts as unchanged.
    ignoreChange = true;
    lbList->clear();
    for (const QString& v : DataTemplateEdit::ListValues(aLista)) {
        auto* item = new QListWidgetItem(v, lbList);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    ignoreChange = false;
    hayCambio = false;
}

QString TFEdList::ListValues() const {
    QStringList values;
    for (int i = 0; i < lbList->count(); ++i)
        values << lbList->item(i)->text();
    return DataTemplateEdit::ListText(values);
}

void TFEdList::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    lbList->setFocus();
}

bool TFEdList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lbList && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const int row = lbList->currentRow();
        const bool ctrl = k->modifiers() & Qt::ControlModifier;
        if (k->key() == Qt::Key_Insert) {
            // Insert appends a placeholder value at the end, not at the current row, and makes it
            // current.
            auto* item = new QListWidgetItem(lng("fdeNewValue"), lbList);
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            lbList->setCurrentRow(lbList->count() - 1);
            hayCambio = true;
            return true;
        }
        if (k->key() == Qt::Key_Delete && row >= 0) {
            delete lbList->takeItem(row);
            hayCambio = true;
            return true;
        }
        // Ctrl+Down on the last row or Ctrl+Up on the first is still consumed, but it moves
        // nothing and leaves hayCambio as it was.
        if (ctrl && (k->key() == Qt::Key_Down || k->key() == Qt::Key_Up) && row >= 0) {
            const int to = k->key() == Qt::Key_Down ? row + 1 : row - 1;
            if (to >= 0 && to < lbList->count()) {
                ignoreChange = true;
                QListWidgetItem* item = lbList->takeItem(row);
                lbList->insertItem(to, item);
                ignoreChange = false;
                lbList->setCurrentRow(to);
                hayCambio = true;
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFEdList::butAceptar() {
    // OK with nothing changed closes with result 5 instead of Accepted, so the caller can tell an
    // unchanged list from an edited one.
    done(hayCambio ? QDialog::Accepted : 5);
}
