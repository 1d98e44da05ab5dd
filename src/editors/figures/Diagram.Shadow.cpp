/*
 * Edits the drop shadow of diagram blocks. TShadowEditor changes the offsets and colour of a
 * copied DShadow. TDgrShadowSelector is a tool-bar drop-down that maps its items 0..4 to a shadow
 * through ShadowForItem, or opens the editor for item 5, and emits shadowChosen.
 * ApplyShadowToSelection writes a shadow into every selected block that is not a group, inside one
 * beginChange/endChange pair. DiagramShadowExecute ties the editor to the selection. ApplyLng must
 * run before the selector has a menu.
 */
#include "editors/figures/Diagram.Shadow.h"
#include "editors/shared/Editors.Unsaved.h"
#include "platform/diagram/Diagram.Scene.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QWidgetAction>

namespace {
QString entry(const QStringList& l, int i) {
    return i < l.size() ? l[i] : QString();
}

void showColor(QPushButton* b, const QColor& c) {
    b->setStyleSheet(QStringLiteral("background-color: %1; min-width: 60px;").arg(c.name()));
}

// Draws a 20x20 icon for item 1..4: a grey square offset by 3 px under a white framed square.
// Items 2 and 4 shift right and items 3 and 4 shift down, so item 4 is the bottom-right shadow.
QIcon shadowIcon(int item) {
    QPixmap pm(20, 20);
    pm.fill(Qt::white);
    QPainter p(&pm);
    const int dx = (item == 2 || item == 4) ? 3 : -3;
    const int dy = (item == 3 || item == 4) ? 3 : -3;
    p.fillRect(QRect(5 + dx, 5 + dy, 10, 10), QColor(0x80, 0x80, 0x80));
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(QRect(5, 5, 10, 10));
    return QIcon(pm);
}
} // namespace

TShadowEditor::TShadowEditor(const DShadow& shadow, const QStringList& lng, QWidget* parent)
    : QDialog(parent), m_shadow(shadow) {
    setObjectName(QStringLiteral("ShadowEditor"));
    setWindowTitle(entry(lng, 3));
    auto* form = new QFormLayout(this);
    vOffset = new QSpinBox(this);
    hOffset = new QSpinBox(this);
    // The range is set before the values; otherwise a negative offset such as -5 would be clamped
    // by the default range.
    for (QSpinBox* s : {vOffset, hOffset})
        s->setRange(-100, 100);
    vOffset->setValue(shadow.vOffset);
    hOffset->setValue(shadow.hOffset);
    vOffset->setObjectName(QStringLiteral("VOffset"));
    hOffset->setObjectName(QStringLiteral("HOffset"));
    form->addRow(QStringLiteral("↕"), vOffset);
    form->addRow(QStringLiteral("↔"), hOffset);
    colorButton = new QPushButton(this);
    colorButton->setObjectName(QStringLiteral("ColorPanel"));
    // A hidden shadow starts from grey, so the colour picker has a sensible start. The visible
    // flag itself is kept from the input.
    showColor(colorButton, shadow.visible ? shadow.color : QColor(0x80, 0x80, 0x80));
    m_shadow.color = shadow.visible ? shadow.color : QColor(0x80, 0x80, 0x80);
    connect(colorButton, &QPushButton::clicked, this, [this] {
        // A cancelled colour dialog returns an invalid colour, and the old one is kept.
        const QColor c = QColorDialog::getColor(m_shadow.color, this);
        if (c.isValid()) {
            m_shadow.color = c;
            showColor(colorButton, c);
        }
    });
    form->addRow(entry(lng, 2), colorButton);
    auto* box = new QDialogButtonBox(this);
    box->addButton(entry(lng, 0), QDialogButtonBox::AcceptRole);
    box->addButton(entry(lng, 1), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, [this] {
        if (UnsavedGuard::MayDiscard(this)) reject();
    });
    UnsavedGuard::Install(this, [this] { accept(); });
    form->addRow(box);
}

DShadow TShadowEditor::shadow() const {
    // Offsets come from the spin boxes and the colour from the picker; every other field, visible
    // included, is as passed in.
    DShadow s = m_shadow;
    s.vOffset = vOffset->value();
    s.hOffset = hOffset->value();
    return s;
}

bool TShadowEditor::EditShadow(DShadow& aShadow, const QStringList& lng, QWidget* parent) {
    TShadowEditor dlg(aShadow, lng, parent);
    if (dlg.exec() != QDialog::Accepted) return false;
    aShadow = dlg.shadow();
    return true;
}

// ---------------------------------------------------------------- selector

TDgrShadowSelector::TDgrShadowSelector(QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("ShadowSelector"));
    setPopupMode(QToolButton::InstantPopup);
    setIcon(shadowIcon(4));
    editShadow = [this](DShadow& s, const QStringList& l) { return TShadowEditor::EditShadow(s, l, this); };
}

void TDgrShadowSelector::ApplyLng(const QStringList& aLng) {
    fLang = aLng;
    // A new menu is built on each call and the previous one is deleted later, so a language switch
    // can be repeated.
    auto* menu = new QMenu(this);
    QAction* none = menu->addAction(entry(fLang, 4));
    none->setToolTip(entry(fLang, 4));
    connect(none, &QAction::triggered, this, [this] { choose(0); });
    auto* grid = new QWidget(menu);
    auto* gl = new QGridLayout(grid);
    gl->setContentsMargins(4, 2, 4, 2);
    const char* suffix[] = {" 1", " 2", " 5", " 6"};
    for (int i = 1; i <= 4; ++i) {
        auto* b = new QToolButton(grid);
        b->setIcon(shadowIcon(i));
        b->setIconSize(QSize(20, 20));
        b->setToolTip(entry(fLang, 5) + QString::fromLatin1(suffix[i - 1]));
        b->setAutoRaise(true);
        // The menu is closed before choosing, then the position is applied.
        connect(b, &QToolButton::clicked, this, [this, menu, i] {
            menu->close();
            choose(i);
        });
        gl->addWidget(b, 0, i - 1);
    }
    auto* wa = new QWidgetAction(menu);
    wa->setDefaultWidget(grid);
    menu->addAction(wa);
    QAction* settings = menu->addAction(entry(fLang, 6));
    settings->setToolTip(entry(fLang, 6));
    connect(settings, &QAction::triggered, this, [this] { choose(5); });
    if (QMenu* old = this->menu()) old->deleteLater();
    setMenu(menu);
    setToolTip(entry(fLang, 3));
}

DShadow TDgrShadowSelector::ShadowForItem(int index, const DShadow& s) {
    DShadow out = s;
    // Only the sizes of the offsets are kept and the signs come from the item. For example,
    // offsets (-4, 6) with item 2 become h=4, v=-6.
    const int h = std::abs(s.hOffset), v = std::abs(s.vOffset);
    switch (index) {
    case 0:
        out.visible = false;
        return out;
    case 1:
        out.hOffset = -h;
        out.vOffset = -v;
        break;
    case 2:
        out.hOffset = h;
        out.vOffset = -v;
        break;
    case 3:
        out.hOffset = -h;
        out.vOffset = v;
        break;
    case 4:
        out.hOffset = h;
        out.vOffset = v;
        break;
    default:
        return out;
    }
    out.visible = true;
    return out;
}

int TDgrShadowSelector::ItemForShadow(const DShadow& s) {
    if (!s.visible) return 0;
    // Zero counts on either side. (0, 0) gives item 1, (5, 0) gives 2, and (0, 5) falls through to
    // 3, because item 4 needs both offsets positive.
    if (s.hOffset <= 0 && s.vOffset <= 0) return 1;
    if (s.hOffset >= 0 && s.vOffset <= 0) return 2;
    if (s.hOffset > 0 && s.vOffset > 0) return 4;
    return 3;
}

bool TDgrShadowSelector::choose(int index) {
    // Item 5 edits a copy. If there is no editor or it is cancelled, nothing changes and no signal
    // is sent, and the item is then worked out from the resulting offsets.
    if (index == 5) {
        DShadow edited = m_shadow;
        if (!editShadow || !editShadow(edited, fLang)) return false;
        m_shadow = edited;
        m_selected = ItemForShadow(m_shadow);
    } else if (index >= 0 && index <= 4) {
        m_shadow = ShadowForItem(index, m_shadow);
        m_selected = index;
    } else {
        return false;
    }
    emit shadowChosen(m_shadow);
    return true;
}

void ApplyShadowToSelection(TDiagram& d, const DShadow& s) {
    const QList<DBlock*> bs = d.selectedBlocks();
    // Nothing is done for an empty selection or a read-only diagram, so no empty change step is
    // opened.
    if (bs.isEmpty() || d.readOnly()) return;
    d.beginChange();
    for (DBlock* b : bs) {
        if (b->isGroup()) continue;
        // Each block is told before its shadow is replaced.
        b->willChange();
        b->shadow = s;
        b->update();
    }
    d.endChange(QStringLiteral("shadow"));
}

bool DiagramShadowExecute(TDiagram& d, const QStringList& lng, QWidget* parent) {
    DShadow s;
    s.color = QColor(0x80, 0x80, 0x80);
    // The first selected block that is not a group gives the starting shadow; otherwise a grey
    // default is used.
    for (DBlock* b : d.selectedBlocks())
        if (!b->isGroup()) {
            s = b->shadow;
            break;
        }
    if (!TShadowEditor::EditShadow(s, lng, parent)) return false;
    // The editor keeps the visible flag it was given, so it is forced on here; otherwise a block
    // without a shadow would stay without one.
    s.visible = true;
    ApplyShadowToSelection(d, s);
    return true;
}
