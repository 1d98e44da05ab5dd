/*
 * Builds the format controls as children of the owner and wires each one to change the diagram's
 * selection. Most changes go through applyToSelection, which brackets them in one undo step named
 * after the kind of change. Font changes pass through applyFont, which does nothing while
 * showFontOf copies a block's font into the controls (m_reading). The bold, italic and underline
 * actions act on the cell being edited, when there is one, else on the selection. Afterwards
 * updateStyleActions reads their checked state back from currentTextCell, so the actions always
 * show the font that actually resulted.
 */
#include "editors/shared/Diagram.FormatBar.h"

#include "editors/shared/Editors.Cards.h"
#include "platform/Dialogs.h"
#include "platform/diagram/Diagram.BarIcons.h"
#include "platform/diagram/Diagram.View.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace {
// Draws a 24x14 swatch whose rectangle is filled in the given Qt brush style, so each entry of the
// pattern box shows its pattern rather than a name.
QIcon brushStyleIcon(int style) {
    QPixmap pm(24, 14);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(QBrush(Qt::black, static_cast<Qt::BrushStyle>(style)));
    p.drawRect(1, 1, 21, 11);
    return QIcon(pm);
}

QComboBox* comboBox(QWidget* owner, const char* name) {
    auto* cb = new QComboBox(owner);
    cb->setObjectName(QString::fromLatin1(name));
    return cb;
}
} // namespace

TDiagramFormatBar::TDiagramFormatBar(TDiagramEditor* editor, QWidget* owner, const Options& options)
    : QObject(owner), m_editor(editor), m_owner(owner) {
    m_lineStyle = comboBox(owner, "cbPenStyle");
    m_lineStyle->setIconSize(QSize(40, 12));
    // Each item's data holds the pen style number. The "no line" style 0 is added only with
    // noLineStyle, and always last.
    for (int s : {1, 2, 3, 4, 5})
        m_lineStyle->addItem(DiagramIcons::PenStyle(s), QString(), s);
    if (options.noLineStyle) m_lineStyle->addItem(DiagramIcons::PenStyle(0), QString(), 0);
    // activated fires only on a choice by the user, so setting the box from code changes nothing
    // in the diagram.
    connect(m_lineStyle, &QComboBox::activated, this, [this](int i) {
        const int s = m_lineStyle->itemData(i).toInt();
        Guarded([&] {
            applyToSelection(
                QStringLiteral("pen"), [s](DBlock* b) { b->pen.style = s; },
                [s](DLine* l) { l->pen.style = s; });
        });
    });

    m_lineWidth = comboBox(owner, "cbPenWidth");
    for (int w = 1; w <= 6; ++w)
        m_lineWidth->addItem(QString::number(w), w);
    connect(m_lineWidth, &QComboBox::activated, this, [this](int i) {
        // The width is kept as an int in the item data but assigned to the pen's double width.
        const double w = m_lineWidth->itemData(i).toInt();
        Guarded([&] {
            applyToSelection(
                QStringLiteral("pen"), [w](DBlock* b) { b->pen.width = w; },
                [w](DLine* l) { l->pen.width = w; });
        });
    });

    if (options.fillControls) {
        m_penColor = colorButton(QStringLiteral("butPenColor"), QStringLiteral("L"),
                                 [this](const QColor& c) { applyPenColor(c); });
        m_fillColor = colorButton(QStringLiteral("butFillColor"), QStringLiteral("F"),
                                  [this](const QColor& c) { applyFillColor(c); });
        m_brushStyle = comboBox(owner, "cbBrushStyle");
        // The item data are Qt brush styles: solid first, then none, then the six hatch patterns,
        // in the order they are listed.
        for (int s : {1, 0, 9, 10, 11, 12, 13, 14})
            m_brushStyle->addItem(brushStyleIcon(s), QString(), s);
        connect(m_brushStyle, &QComboBox::activated, this, [this](int i) {
            const int s = m_brushStyle->itemData(i).toInt();
            Guarded(
                [&] { applyToSelection(QStringLiteral("fill"), [s](DBlock* b) { b->brush.style = s; }); });
        });
        m_transparency = comboBox(owner, "cbTransparency");
        for (int t : {0, 25, 50, 75})
            m_transparency->addItem(QStringLiteral("%1%").arg(t), t);
        connect(m_transparency, &QComboBox::activated, this, [this](int i) {
            const int t = m_transparency->itemData(i).toInt();
            Guarded([&] {
                applyToSelection(QStringLiteral("fill"),
                                 [t](DBlock* b) { b->brush.color.setAlpha(255 - 255 * t / 100); });
            });
        });
    }

    m_font = new QFontComboBox(owner);
    m_font->setObjectName(QStringLiteral("cbFont"));
    m_font->setMaximumWidth(options.fontBoxWidth);
    connect(m_font, &QFontComboBox::activated, this, [this] {
        const QString family = m_font->currentFont().family();
        applyFont([&](DFont& f) { f.family = family; });
    });
    m_fontSize = comboBox(owner, "cbFontSize");
    m_fontSize->setEditable(true);
    for (int s : {7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36})
        m_fontSize->addItem(QString::number(s));
    // The box starts on DFont's default size until showFontOf shows a block's own size.
    m_fontSize->setCurrentText(QString::number(DFont().size));
    // The box is editable, so typed text arrives here as well. Text that is not a number parses to
    // 0 and is ignored, as are negative sizes.
    connect(m_fontSize, &QComboBox::textActivated, this, [this](const QString& t) {
        const int s = t.toInt();
        if (s > 0) applyFont([s](DFont& f) { f.size = s; });
    });
    m_fontColor = colorButton(QStringLiteral("butFontColor"), QStringLiteral("A"),
                              [this](const QColor& c) { applyFont([&c](DFont& f) { f.color = c; }); });
    loadCaptions();
}

TDiagram* TDiagramFormatBar::diagram() const {
    return m_editor->diagram();
}

// Shared by the pen, fill and font colour buttons. The dialog always opens on black, not on the
// current colour, and lets the user choose an alpha.
QToolButton* TDiagramFormatBar::colorButton(const QString& name, const QString& letter,
                                            const std::function<void(const QColor&)>& apply) {
    auto* b = new QToolButton(m_owner);
    b->setObjectName(name);
    b->setIcon(DiagramIcons::Color(Qt::black, letter));
    connect(b, &QToolButton::clicked, this, [this, b, letter, apply] {
        const QColor c =
            QColorDialog::getColor(Qt::black, m_owner, QString(), QColorDialog::ShowAlphaChannel);
        // A cancelled dialog gives an invalid colour and leaves both the icon and the diagram
        // unchanged.
        if (!c.isValid()) return;
        // The icon takes the new colour before the change is applied, even when nothing is
        // selected.
        b->setIcon(DiagramIcons::Color(c, letter));
        Guarded([&] { apply(c); });
    });
    return b;
}

void TDiagramFormatBar::loadCaptions() {
    const QList<QPair<QWidget*, const char*>> hints = {
        {m_lineStyle, "fosPenStyle"}, {m_lineWidth, "fosPenWidth"},    {m_penColor, "fosPenColor"},
        {m_fillColor, "fosBColor"},   {m_brushStyle, "fosBrushStyle"}, {m_transparency, "fosTransparency"},
        {m_font, "fosFontName"},      {m_fontSize, "fosFontSize"},     {m_fontColor, "fosFontColor"}};
    // The fill controls are null without fillControls, and their entries are skipped.
    for (const auto& h : hints)
        if (h.first) h.first->setToolTip(EditorCards::Lng(QString::fromLatin1(h.second)));
}

// ---------------------------------------------------------------- the selection

void TDiagramFormatBar::applyToSelection(const QString& step, const std::function<void(DBlock*)>& onBlock,
                                         const std::function<void(DLine*)>& onLine) {
    TDiagram* d = diagram();
    // Returns before beginChange, so an undo step is never opened for nothing.
    if (d->readOnly() || d->selection().isEmpty()) return;
    d->beginChange();
    // The lambda calls itself through the std::function it is stored in. A group is never changed
    // itself; only the blocks it contains, at any depth, are changed.
    const std::function<void(DBlock*)> apply = [&](DBlock* b) {
        if (b->isGroup()) {
            for (DBlock* m : b->members())
                apply(m);
            return;
        }
        b->willChange();
        onBlock(b);
        b->update();
    };
    for (QGraphicsItem* it : d->selection()) {
        // A block is changed only when onBlock is given, and a line only when onLine is given. The
        // fill changes pass no onLine, so selected lines are left alone.
        if (it->type() == ctBlock && onBlock) apply(static_cast<DBlock*>(it));
        if (it->type() == ctLine && onLine) {
            auto* l = static_cast<DLine*>(it);
            l->willChange();
            onLine(l);
            l->update();
        }
    }
    d->endChange(step);
}

void TDiagramFormatBar::applyPenColor(const QColor& color) {
    applyToSelection(
        QStringLiteral("pen"), [&](DBlock* b) { b->pen.color = color; },
        [&](DLine* l) { l->pen.color = color; });
}

void TDiagramFormatBar::applyFillColor(const QColor& color) {
    applyToSelection(QStringLiteral("fill"), [&](DBlock* b) {
        b->brush.color = color;
        if (b->brush.style == 0) b->brush.style = 1; // a colour on a block without fill shows
    });
}

void TDiagramFormatBar::applyFont(const std::function<void(DFont&)>& set) {
    // Set while showFontOf fills the controls from a block, so filling them never writes back to
    // the diagram.
    if (m_reading) return;
    Guarded([&] {
        applyToSelection(
            QStringLiteral("font"),
            [&](DBlock* b) {
                set(b->font);
                // Cells with a font of their own get the same change. The other cells follow the
                // block font.
                for (DTextCell& c : b->cells)
                    if (c.ownFont) set(c.font);
                // A class grows with its font as it does with its members.
                if (b->isUmlClass()) FitUMLClassBlock(*b);
            },
            [&](DLine* l) { set(l->font); });
    });
}

// Starting from the first selected item, descends through groups to the member with the lowest z
// value; stable_sort keeps the member order when z values are equal. From the default cell it
// steps forward, wrapping around, to the first visible cell. For example, with 4 cells, default 2
// and cells 2 and 3 hidden, it returns cell 0. When no cell is visible, the default cell is
// returned anyway.
QPair<DBlock*, int> TDiagramFormatBar::currentTextCell() const {
    TDiagramView* v = m_editor->view();
    if (v->isEditingText()) return {v->editedBlock(), v->editedCell()};
    const QList<QGraphicsItem*> sel = diagram()->selection();
    if (sel.isEmpty() || sel.first()->type() != ctBlock) return {nullptr, -1};
    auto* b = static_cast<DBlock*>(sel.first());
    while (b->isGroup()) {
        QList<DBlock*> ms = b->members();
        if (ms.isEmpty()) return {nullptr, -1};
        std::stable_sort(ms.begin(), ms.end(),
                         [](DBlock* x, DBlock* y) { return x->zValue() < y->zValue(); });
        b = ms.first();
    }
    const int def = b->defaultCell();
    if (def < 0) return {nullptr, -1};
    const int n = static_cast<int>(b->cells.size());
    int c = def;
    while (!b->cells[static_cast<size_t>(c)].visible) {
        c = (c + 1) % n;
        if (c == def) break;
    }
    return {b, c};
}

void TDiagramFormatBar::applyFontStyle(int style, bool on) {
    auto set = [style, on](DFont& f) {
        if (style == 0) f.bold = on;
        if (style == 1) f.italic = on;
        if (style == 2) f.underline = on;
    };
    // When a cell is being edited, only that cell changes and the selection is left alone.
    if (m_editor->view()->changeEditedCellFont(set)) return;
    TDiagram* d = diagram();
    if (d->selection().isEmpty() || d->readOnly()) return;
    d->beginChange();
    for (QGraphicsItem* it : d->selection()) {
        if (it->type() == ctLine) {
            auto* l = static_cast<DLine*>(it);
            l->willChange();
            set(l->font);
            l->update();
            continue;
        }
        // Any item that is not a line is handled as a block here.
        auto* b = static_cast<DBlock*>(it);
        // Unlike applyToSelection, this skips groups and does not descend into their members.
        if (b->isGroup()) continue;
        b->willChange();
        set(b->font);
        for (DTextCell& c : b->cells)
            if (c.ownFont) set(c.font);
        if (b->isUmlClass()) FitUMLClassBlock(*b);
        b->update();
    }
    d->endChange(QStringLiteral("font"));
}

void TDiagramFormatBar::setStyleActions(QAction* bold, QAction* italic, QAction* underline) {
    QAction* acts[] = {bold, italic, underline};
    for (int i = 0; i < 3; ++i) {
        QAction* a = acts[i];
        m_styles[i] = a;
        a->setCheckable(true);
        a->setEnabled(false);
        connect(a, &QAction::triggered, this, [this, i, a] {
            // The check state has already flipped: it is the opposite of the state before the click.
            Guarded([&] { applyFontStyle(i, a->isChecked()); });
            // Run after the change so the check marks show the resulting font; for example, with
            // no current cell every action is shown unchecked.
            updateStyleActions();
        });
    }
}

void TDiagramFormatBar::updateStyleActions() {
    const auto cell = currentTextCell();
    for (int i = 0; i < 3; ++i) {
        QAction* a = m_styles[i];
        if (!a) continue;
        // The actions are disabled whenever there is no current text cell. The cell's own font is
        // read when it has one, else the block font.
        a->setEnabled(cell.first != nullptr);
        bool checked = false;
        if (cell.first) {
            const DTextCell& c = cell.first->cells[static_cast<size_t>(cell.second)];
            const DFont& f = c.ownFont ? c.font : cell.first->font;
            checked = i == 0 ? f.bold : i == 1 ? f.italic : f.underline;
        }
        a->setChecked(checked);
    }
}

void TDiagramFormatBar::showFontOf(QGraphicsItem* control) {
    // Acts only when exactly one item is selected, that item is `control`, and it is a block that
    // is not a group.
    if (!control || control->type() != ctBlock || diagram()->selection().size() != 1) return;
    const auto* b = static_cast<DBlock*>(control);
    if (b->isGroup()) return;
    m_reading = true;
    m_fontSize->setCurrentText(QString::asprintf("%d", b->font.size));
    m_font->setCurrentFont(QFont(b->font.family));
    m_fontColor->setIcon(DiagramIcons::Color(b->font.color, QStringLiteral("A")));
    m_reading = false;
}

void TDiagramFormatBar::showColorsOfSelection() {
    const QList<QGraphicsItem*> sel = diagram()->selection();
    // Does nothing without fillControls, because the pen colour button then does not exist.
    if (sel.isEmpty() || !m_penColor) return;
    if (sel.first()->type() == ctBlock) {
        const auto* b = static_cast<DBlock*>(sel.first());
        m_penColor->setIcon(DiagramIcons::Color(b->pen.color, QStringLiteral("L")));
        m_fillColor->setIcon(DiagramIcons::Color(b->brush.color, QStringLiteral("F")));
    } else {
        m_penColor->setIcon(
            DiagramIcons::Color(static_cast<DLine*>(sel.first())->pen.color, QStringLiteral("L")));
    }
}
