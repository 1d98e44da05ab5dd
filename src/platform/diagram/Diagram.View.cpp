/*
 * Hosts an editable diagram. TDiagramView turns mouse and key input on a TDiagram scene into
 * inserts, moves, resizes and line links, each opened with beginChange and closed with endChange
 * so it forms one undo step. Text is edited in place by a DCellEditor item placed over a block's
 * cell or a line's text; the view finds the edited control again by its id and writes the text
 * back when the edit ends. TDiagramRuler draws the top and left rulers in the diagram's unit from
 * the view's zoom and scroll position. TDiagramEditor lays out both rulers and the view in a grid
 * and repaints the rulers when the zoom or scroll changes.
 */
#include "platform/diagram/Diagram.View.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

// Unit code 1 is inches and 2 is millimetres; any other value is centimetres. The result is
// millimetres per unit, and UnitSymbol follows the same coding.
double MmPerUnit(int unit) {
    return unit == 1 ? 25.4 : unit == 2 ? 1.0 : 10.0;
}
QString UnitSymbol(int unit) {
    return unit == 1 ? QStringLiteral("in") : unit == 2 ? QStringLiteral("mm") : QStringLiteral("cm");
}

// The in-place editor of a text cell or of a line's text: commits when it
// loses the focus, on Ctrl+Return, and on Return while the text is one line
// (Shift+Return starts a new line); cancels on Escape.
class DCellEditor : public QGraphicsTextItem {
public:
    explicit DCellEditor(TDiagramView* view) : m_view(view) {
        setTextInteractionFlags(Qt::TextEditorInteraction);
        // A z value of 1e9 keeps the editor above every diagram item.
        setZValue(1e9);
    }

protected:
    void focusOutEvent(QFocusEvent* e) override {
        QGraphicsTextItem::focusOutEvent(e);
        // Ending the edit removes this item, which cannot happen inside its own
        // focus change: it ends right after, unless it has ended meanwhile (a
        // command committed it, or the diagram was replaced).
        if (e->reason() != Qt::PopupFocusReason)
            QMetaObject::invokeMethod(
                m_view,
                [v = m_view, self = QPointer<DCellEditor>(this)] {
                    if (self && v->isEditingText() && v->m_cellEditor == self) v->commitTextEdit();
                },
                Qt::QueuedConnection);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) {
            m_view->cancelTextEdit();
            return;
        }
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            if (e->modifiers() & Qt::ShiftModifier) {
                textCursor().insertText(QStringLiteral("\n"));
                return;
            }
            // Once the text has two or more lines, plain Return falls through to the base class
            // and adds a line instead of committing.
            if ((e->modifiers() & Qt::ControlModifier) || document()->blockCount() <= 1) {
                m_view->commitTextEdit();
                return;
            }
        }
        QGraphicsTextItem::keyPressEvent(e);
    }

private:
    TDiagramView* m_view;
};

TDiagramView::TDiagramView(TDiagram* diagram, QWidget* parent)
    : QGraphicsView(diagram, parent), m_diagram(diagram) {
    // Dragging on empty space draws a rubber-band selection, zoom keeps the point under the mouse
    // fixed, and the scene is aligned top-left.
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setDragMode(QGraphicsView::RubberBandDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMouseTracking(true);
    setObjectName(QStringLiteral("atDiagram"));
    // No edit outlives the controls it belongs to.
    connect(diagram, &TDiagram::contentAboutToBeReplaced, this, &TDiagramView::cancelTextEdit);
    // When the diagram is destroyed, the edit state is cleared without touching the editor item,
    // which went away with the scene.
    connect(diagram, &QObject::destroyed, this, [this] {
        m_cellEditor = nullptr;
        m_editBlockId = m_editLineId = 0;
        m_editCell = -1;
    });
}

void TDiagramView::setZoom(int percent) {
    // The zoom is clamped to 10–400 percent, so a request for 500 sets and reports 400.
    m_zoom = qBound(10, percent, 400);
    setTransform(QTransform::fromScale(m_zoom / 100.0, m_zoom / 100.0));
    emit zoomChanged(m_zoom);
    if (parentWidget()) parentWidget()->update();
}

// Choosing a kind also drops any pending library item. An empty kind ends insert mode and restores
// the arrow cursor.
void TDiagramView::setInsertKind(const QString& kindId) {
    m_insertKind = kindId;
    m_insertLibrary = false;
    m_insertItem = DLibItem();
    viewport()->setCursor(kindId.isEmpty() ? Qt::ArrowCursor : Qt::CrossCursor);
}

void TDiagramView::setInsertLibraryItem(const DLibItem& item) {
    // Must come first, because setInsertKind resets m_insertItem and m_insertLibrary.
    setInsertKind(QString());
    m_insertItem = item;
    m_insertLibrary = true;
    viewport()->setCursor(Qt::CrossCursor);
}

void TDiagramView::drawBackground(QPainter* p, const QRectF& rect) {
    const DSettings& s = m_diagram->settings();
    // Everything outside the page is grey; the page then gets the settings' background and a thin
    // border.
    p->fillRect(rect, QColor(0xE8, 0xE8, 0xE8));
    const QRectF page = m_diagram->pageArea();
    p->fillRect(page.intersected(rect.united(page)), s.background);
    p->setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 0));
    p->drawRect(page);
    const DSnapGrid& g = s.snapGrid;
    // The grid is drawn only when it is visible and both spacings are at least 2.
    if (g.visible && g.sizeX >= 2 && g.sizeY >= 2) {
        // Grid pen style 1 is dashed, 2 is dotted, and anything else is solid.
        QPen pen(g.penColor, 0,
                 g.penStyle == 1   ? Qt::DashLine
                 : g.penStyle == 2 ? Qt::DotLine
                                   : Qt::SolidLine);
        pen.setCosmetic(true);
        p->setPen(pen);
        const QRectF area = rect.intersected(page);
        // Starts at the last grid multiple at or before the exposed edge, so lines line up across
        // partial repaints. With spacing 10 and an edge at 23, x0 is 20.
        const double x0 = std::floor(area.left() / g.sizeX) * g.sizeX;
        const double y0 = std::floor(area.top() / g.sizeY) * g.sizeY;
        // Style 1 draws dots at the crossings; any other style draws full lines at alpha 60.
        if (g.style == 1) {
            for (double x = x0; x <= area.right(); x += g.sizeX)
                for (double y = y0; y <= area.bottom(); y += g.sizeY)
                    p->drawPoint(QPointF(x, y));
        } else {
            QPen faint = pen;
            QColor c = g.penColor;
            c.setAlpha(60);
            faint.setColor(c);
            p->setPen(faint);
            for (double x = x0; x <= area.right(); x += g.sizeX)
                p->drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
            for (double y = y0; y <= area.bottom(); y += g.sizeY)
                p->drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        }
    }
}

// Returns 0 when no handle is hit. Otherwise it returns 1–4 for the top-left, top-right,
// bottom-left and bottom-right corners, 5–6 for the top and bottom middles, and 7–8 for the left
// and right middles. The point must be within 5 units of a handle on both axes, in the block's own
// coordinates. mouseMoveEvent depends on this numbering.
int TDiagramView::handleAt(const DBlock* b, const QPointF& scenePos) {
    if (!b || !b->isSelected() || b->isGroup()) return 0;
    const QPointF p = b->mapFromScene(scenePos);
    const QRectF r(0, 0, b->width(), b->height());
    const QPointF hs[] = {r.topLeft(),
                          r.topRight(),
                          r.bottomLeft(),
                          r.bottomRight(),
                          QPointF(r.center().x(), r.top()),
                          QPointF(r.center().x(), r.bottom()),
                          QPointF(r.left(), r.center().y()),
                          QPointF(r.right(), r.center().y())};
    for (int i = 0; i < 8; ++i)
        if (std::abs(p.x() - hs[i].x()) <= 5 && std::abs(p.y() - hs[i].y()) <= 5) return i + 1;
    return 0;
}

void TDiagramView::mousePressEvent(QMouseEvent* e) {
    try {
        // A click outside the editor commits it. The click then goes on as if no edit had been
        // open.
        if (m_cellEditor && !m_cellEditor->sceneBoundingRect().contains(mapToScene(e->pos())))
            commitTextEdit();
        if (!m_cellEditor && e->button() == Qt::RightButton && !m_diagram->readOnly()) {
            // The context menu is about the control under the mouse: one not yet
            // selected becomes the selection; a selected one keeps the selection
            // it belongs to.
            if (QGraphicsItem* it = controlAt(mapToScene(e->pos()))) {
                // Returning here stops the right click from changing the selection any further.
                if (!it->isSelected()) m_diagram->selectOnly({it});
                e->accept();
                return;
            }
        }
        // With an editor open, a non-left button, or a read-only diagram, the view's default
        // handling applies.
        if (m_cellEditor || e->button() != Qt::LeftButton || m_diagram->readOnly()) {
            QGraphicsView::mousePressEvent(e);
            return;
        }
        // A gesture whose release never came (a window took the mouse) ends here.
        if (m_drag != Drag::None) {
            m_drag = Drag::None;
            m_dragLine = nullptr;
            m_resizeBlock = nullptr;
            m_diagram->endChange(QStringLiteral("move"));
        }
        // m_pressScene is the reference point for the resize offset in mouseMoveEvent.
        const QPointF sp = mapToScene(e->pos());
        m_pressScene = sp;
        if (m_insertLibrary) {
            // Copied before setInsertKind clears m_insertItem.
            const DLibItem item = m_insertItem;
            setInsertKind(QString());
            DLibrary::Insert(*m_diagram, item, sp);
            emit insertDone();
            return;
        }
        if (!m_insertKind.isEmpty()) {
            const QString kind = m_insertKind;
            if (IsLineKind(kind)) {
                // One undo step for the line and the drag of its end.
                m_diagram->beginChange();
                // The line starts 1 unit long with its source linked at the press point; the drag
                // then moves its target. If the insert fails, the change opened above is closed at
                // once.
                if (DLine* l = m_diagram->insertLine(kind, sp, sp + QPointF(1, 0))) {
                    m_dragLine = l;
                    linkEnd(l, true, sp);
                    m_dragSource = false;
                    m_drag = Drag::NewLine;
                } else {
                    m_diagram->endChange(QStringLiteral("insert"));
                }
            } else {
                // A block is inserted in one call, with no drag and no change pair here.
                m_diagram->insertBlock(kind, sp);
            }
            setInsertKind(QString());
            emit insertDone();
            return;
        }
        // Handles of the selected block and ends of a selected line.
        for (DBlock* b : m_diagram->selectedBlocks())
            if (int h = handleAt(b, sp)) {
                m_drag = Drag::Resize;
                m_resizeBlock = b;
                m_handle = h;
                m_startGeom = b->geometry();
                m_diagram->beginChange();
                return;
            }
        for (DLine* l : m_diagram->selectedLines()) {
            const QList<QPointF> pts = l->points();
            for (bool src : {true, false}) {
                const QPointF end = src ? pts.first() : pts.last();
                // An end of a selected line within 6 scene units of the press is grabbed.
                if (QLineF(end, sp).length() <= 6) {
                    m_drag = Drag::LineEnd;
                    m_dragLine = l;
                    m_dragSource = src;
                    m_diagram->beginChange();
                    return;
                }
            }
        }
        // The base class moves the selected items. mouseReleaseEvent closes this change as "move".
        m_diagram->beginChange();
        m_drag = Drag::Move;
        QGraphicsView::mousePressEvent(e);
    } catch (...) {
        // Any exception ends the gesture, so later events do not act on a half-started drag.
        m_drag = Drag::None;
    }
}

void TDiagramView::mouseMoveEvent(QMouseEvent* e) {
    const QPointF sp = mapToScene(e->pos());
    if (m_drag == Drag::Resize && m_resizeBlock) {
        // The offset is taken between the snapped current point and the snapped press point and
        // applied to the starting geometry, so snapping never accumulates. With handle 4, a start
        // of (0,0,100,50) and a drag of (20,10), the right side becomes 120 and the bottom 60.
        // Each side stays at least 4 units from the opposite one.
        QRectF g = m_startGeom;
        const QPointF d = m_diagram->snapPoint(sp) - m_diagram->snapPoint(m_pressScene);
        const int h = m_handle;
        if (h == 1 || h == 3 || h == 7) g.setLeft(std::min(g.left() + d.x(), g.right() - 4));
        if (h == 2 || h == 4 || h == 8) g.setRight(std::max(g.right() + d.x(), g.left() + 4));
        if (h == 1 || h == 2 || h == 5) g.setTop(std::min(g.top() + d.y(), g.bottom() - 4));
        if (h == 3 || h == 4 || h == 6) g.setBottom(std::max(g.bottom() + d.y(), g.top() + 4));
        m_resizeBlock->setGeometry(g);
        return;
    }
    if ((m_drag == Drag::LineEnd || m_drag == Drag::NewLine) && m_dragLine) {
        QList<QPointF> pts = m_dragLine->points();
        if (m_dragSource) {
            // The dragged end is unlinked first so it can follow the mouse freely; the release
            // links it again.
            m_dragLine->unlink(m_dragLine->source());
            m_dragLine->setPoint(0, m_diagram->snapPoint(sp));
        } else {
            m_dragLine->unlink(m_dragLine->target());
            m_dragLine->setPoint(pts.size() - 1, m_diagram->snapPoint(sp));
        }
        m_dragLine->follow();
        return;
    }
    if (m_drag == Drag::None && !m_diagram->readOnly()) {
        Qt::CursorShape c = m_insertKind.isEmpty() && !m_insertLibrary ? Qt::ArrowCursor : Qt::CrossCursor;
        // Corners 1 and 4 get the falling diagonal and corners 2 and 3 the rising one. The top and
        // bottom middles get a vertical cursor, and the side middles a horizontal one.
        for (DBlock* b : m_diagram->selectedBlocks())
            if (int h = handleAt(b, sp))
                c = (h <= 4) ? ((h == 1 || h == 4) ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor)
                             : (h <= 6 ? Qt::SizeVerCursor : Qt::SizeHorCursor);
        viewport()->setCursor(c);
    }
    QGraphicsView::mouseMoveEvent(e);
}

void TDiagramView::mouseReleaseEvent(QMouseEvent* e) {
    try {
        const QPointF sp = mapToScene(e->pos());
        const Drag d = m_drag;
        // The gesture is cleared before anything else, so an early return or exception cannot
        // leave it running.
        m_drag = Drag::None;
        if ((d == Drag::LineEnd || d == Drag::NewLine) && m_dragLine) {
            // The end links to the block under the release point, if there is one. A new line then
            // turns its source to face its target.
            linkEnd(m_dragLine, m_dragSource, sp);
            if (d == Drag::NewLine) faceSourceToTarget(m_dragLine);
            // A click without a drag gives a line of a usable length.
            const QList<QPointF> pts = m_dragLine->points();
            // An unlinked new line shorter than 4 units is stretched to 120 units to the right of
            // its source.
            if (d == Drag::NewLine && !m_dragLine->target() && QLineF(pts.first(), pts.last()).length() < 4)
                m_dragLine->setPoint(pts.size() - 1, pts.first() + QPointF(120, 0));
            m_diagram->endChange(d == Drag::NewLine ? QStringLiteral("insert") : QStringLiteral("link"));
            m_dragLine = nullptr;
            return;
        }
        if (d == Drag::Resize) {
            m_resizeBlock = nullptr;
            m_diagram->endChange(QStringLiteral("resize"));
            return;
        }
        QGraphicsView::mouseReleaseEvent(e);
        if (d == Drag::Move) m_diagram->endChange(QStringLiteral("move"));
        QGraphicsItem* it = m_diagram->itemAt(sp, transform());
        // The outermost ancestor of the item under the mouse gets the mouse-up notice, but only
        // when it is a block or a line.
        while (it && it->parentItem())
            it = it->parentItem();
        if (it && (it->type() == ctBlock || it->type() == ctLine)) m_diagram->notifyMouseUp(it);
    } catch (...) {
        m_drag = Drag::None;
    }
}

QGraphicsItem* TDiagramView::controlAt(const QPointF& scenePos) const {
    // Items come topmost first. Each is lifted to its top-level parent, and the first block or
    // line found wins.
    for (QGraphicsItem* it : m_diagram->items(scenePos, Qt::IntersectsItemShape, Qt::DescendingOrder, transform())) {
        while (it->parentItem())
            it = it->parentItem();
        if (it->type() == ctBlock || it->type() == ctLine) return it;
    }
    return nullptr;
}

DBlock* TDiagramView::linkTargetAt(const QPointF& scenePos, int* exactPoint) const {
    if (exactPoint) *exactPoint = -1;
    // The catch distance is the same on the screen at every zoom.
    const double tol = kExactLinkDistance * 100.0 / std::max(1, m_zoom);
    const QRectF around(scenePos - QPointF(tol, tol), QSizeF(2 * tol, 2 * tol));
    QList<DBlock*> blocks; // the topmost first
    for (QGraphicsItem* it : m_diagram->items(around, Qt::IntersectsItemBoundingRect, Qt::DescendingOrder))
        if (it->type() == ctBlock && !static_cast<DBlock*>(it)->isGroup()) blocks << static_cast<DBlock*>(it);
    // A link point within reach wins, the nearest of them.
    DBlock* best = nullptr;
    double bestDist = tol;
    for (DBlock* b : blocks) {
        const int n = static_cast<int>(b->linkPoints().size());
        for (int i = 0; i < n; ++i) {
            const double dist = QLineF(b->linkPointScene(i), scenePos).length();
            // A point exactly at tol is taken only when nothing has been found yet; later points
            // must be strictly nearer. On a tie, the earlier and therefore topmost block keeps the
            // link.
            if (dist < bestDist || (!best && dist <= bestDist)) {
                bestDist = dist;
                best = b;
                if (exactPoint) *exactPoint = i;
            }
        }
    }
    if (best) return best;
    // Otherwise the topmost block whose drawing or outline (its edges included) is under the point.
    for (DBlock* b : blocks) {
        const QPointF local = b->mapFromScene(scenePos);
        // The block's rectangle grown by tol on every side, so a drop just outside an edge still
        // catches.
        const QRectF outline = QRectF(0, 0, b->width(), b->height()).adjusted(-tol, -tol, tol, tol);
        if (outline.contains(local) || b->shape().contains(local)) return b;
    }
    return nullptr;
}

void TDiagramView::linkEnd(DLine* line, bool source, const QPointF& scenePos) {
    int exact = -1;
    DBlock* target = linkTargetAt(scenePos, &exact);
    // With no block under the drop, the end stays where it is, unlinked.
    if (!target) return;
    // A drop right on a link point takes that point; a drop elsewhere on the
    // block takes the point that faces the line's other end.
    const QList<QPointF> pts = line->points();
    const QPointF other = source ? pts.last() : pts.first();
    // The other end counts only if it is linked or more than 4 units away. Otherwise the drop
    // point itself picks the nearest link point.
    const bool hasOther = (source ? line->target() : line->source()) || QLineF(other, scenePos).length() > 4;
    const int best = exact >= 0 ? exact : nearestLinkPoint(target, hasOther ? other : scenePos, -1);
    if (source)
        line->linkSource(target, best);
    else
        line->linkTarget(target, best);
    // Recorded so that faceSourceToTarget leaves alone a source that was dropped right on a link
    // point.
    if (source) m_sourceExact = exact >= 0;
}

// With within >= 0, only points at that distance or nearer count, and -1 means none. With within <
// 0, the nearest of all points is returned, or 0 for a block with none. On equal distances the
// later index wins, because the comparison is <=.
int TDiagramView::nearestLinkPoint(const DBlock* block, const QPointF& scenePos, double within) {
    int best = -1;
    double bestDist = within >= 0 ? within : 1e18;
    const int n = static_cast<int>(block->linkPoints().size());
    for (int i = 0; i < n; ++i) {
        const double dist = QLineF(block->linkPointScene(i), scenePos).length();
        if (dist <= bestDist) {
            bestDist = dist;
            best = i;
        }
    }
    return within < 0 && best < 0 ? 0 : best;
}

void TDiagramView::faceSourceToTarget(DLine* line) {
    // Re-picks the source point nearest the target end. It does nothing when the source was
    // dropped exactly on a point or either end is unlinked.
    if (m_sourceExact || !line->source() || !line->target()) return;
    const QPointF end = line->points().last();
    line->linkSource(line->source(), nearestLinkPoint(line->source(), end, -1));
}

void TDiagramView::mouseDoubleClickEvent(QMouseEvent* e) {
    const QPointF sp = mapToScene(e->pos());
    QGraphicsItem* it = m_diagram->itemAt(sp, transform());
    while (it && it->parentItem())
        it = it->parentItem();
    if (!it || m_diagram->readOnly()) {
        QGraphicsView::mouseDoubleClickEvent(e);
        return;
    }
    m_diagram->notifyDoubleClick(it);
    if (it->type() == ctBlock) {
        auto* b = static_cast<DBlock*>(it);
        // UML classes are left out here, and so are groups and blocks without a default cell.
        if (!b->isGroup() && !b->isUmlClass() && b->defaultCell() >= 0) editText(b, b->defaultCell());
    } else if (it->type() == ctLine) {
        editLineText(static_cast<DLine*>(it));
    }
}

void TDiagramView::editSelectedText() {
    // Only the first selected item is edited. An item that is not a line is taken to be a block.
    const QList<QGraphicsItem*> sel = m_diagram->selection();
    if (sel.isEmpty()) return;
    if (sel.first()->type() == ctLine) {
        editLineText(static_cast<DLine*>(sel.first()));
        return;
    }
    auto* b = static_cast<DBlock*>(sel.first());
    if (b->isGroup() || b->defaultCell() < 0) return;
    editText(b, b->defaultCell());
}

void TDiagramView::startEditor(const QFont& font, const QString& text) {
    // The editor is repositioned whenever its text changes, so it stays aligned as it grows. All
    // its text starts selected, so typing replaces it.
    m_cellEditor = new DCellEditor(this);
    m_cellEditor->setFont(font);
    m_cellEditor->document()->setDocumentMargin(0);
    m_cellEditor->setPlainText(text);
    m_diagram->addItem(m_cellEditor);
    placeEditor();
    connect(m_cellEditor->document(), &QTextDocument::contentsChanged, this, [this] { placeEditor(); });
    m_cellEditor->setFocus();
    QTextCursor cur = m_cellEditor->textCursor();
    cur.select(QTextCursor::Document);
    m_cellEditor->setTextCursor(cur);
}

// The editor sits where the text is drawn, aligned as it is drawn.
void TDiagramView::placeEditor() {
    if (!m_cellEditor) return;
    QRectF r;
    // Defaults to centred. A line's editor is at least 120 wide, centred on the line's text, and
    // aligned to its bottom.
    int hAlign = 1, vAlign = 1;
    DBlock* block = editedBlock();
    if (DLine* line = editedLine()) {
        const QRectF t = line->textRect();
        const double w = std::max(t.width(), 120.0);
        r = QRectF(t.center().x() - w / 2, t.top(), w, t.height());
        vAlign = 2;
    } else if (block && m_editCell >= 0 && m_editCell < static_cast<int>(block->cells.size())) {
        const DTextCell& c = block->cells[static_cast<size_t>(m_editCell)];
        hAlign = c.hAlign;
        vAlign = c.vAlign;
        // The cell rectangle, minus the text margin, is moved to scene position; only its top-left
        // corner is mapped.
        r = block->cellRect(m_editCell).adjusted(kTextMargin, kTextMargin, -kTextMargin, -kTextMargin);
        r = QRectF(block->mapToScene(r.topLeft()), r.size());
    } else {
        return;
    }
    QTextOption opt = m_cellEditor->document()->defaultTextOption();
    opt.setAlignment(hAlign == 0 ? Qt::AlignLeft : hAlign == 2 ? Qt::AlignRight : Qt::AlignHCenter);
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The option and the width are set only when they differ. Repeated calls from contentsChanged
    // then leave them as they are.
    if (m_cellEditor->document()->defaultTextOption().alignment() != opt.alignment())
        m_cellEditor->document()->setDefaultTextOption(opt);
    const double w = std::max(40.0, r.width());
    if (m_cellEditor->textWidth() != w) m_cellEditor->setTextWidth(w);
    const double h = m_cellEditor->boundingRect().height();
    // vAlign 0 is top, 2 is bottom, and anything else is centred, using the editor's own height.
    // The editor is at least 40 wide and centred on the rectangle horizontally.
    const double y = vAlign == 0 ? r.top() : vAlign == 2 ? r.bottom() - h : r.top() + (r.height() - h) / 2;
    m_cellEditor->setPos(r.left() + (r.width() - w) / 2, y);
}

DBlock* TDiagramView::editedBlock() const {
    // The control is looked up by id on every call, so one that has been removed yields null
    // instead of a stale pointer.
    if (!m_cellEditor || m_editBlockId <= 0) return nullptr;
    QGraphicsItem* it = m_diagram->findById(m_editBlockId);
    return it && it->type() == ctBlock ? static_cast<DBlock*>(it) : nullptr;
}

DLine* TDiagramView::editedLine() const {
    if (!m_cellEditor || m_editLineId <= 0) return nullptr;
    QGraphicsItem* it = m_diagram->findById(m_editLineId);
    return it && it->type() == ctLine ? static_cast<DLine*>(it) : nullptr;
}

void TDiagramView::editLineText(DLine* line) {
    if (!line || m_diagram->readOnly()) return;
    // Any open edit is committed before this one starts.
    commitTextEdit();
    m_editLineId = line->id;
    line->editingText = true;
    line->update();
    startEditor(line->font.toQFont(), line->text);
}

void TDiagramView::editText(DBlock* block, int cell) {
    if (!block || cell < 0 || cell >= static_cast<int>(block->cells.size()) || m_diagram->readOnly()) return;
    commitTextEdit();
    // Only the id is kept, not the pointer; editedBlock looks it up again each time.
    m_editBlockId = block->id;
    m_editCell = cell;
    // The text being edited is not drawn beside its editor.
    block->editedCell = cell;
    block->update();
    const DTextCell& c = block->cells[static_cast<size_t>(cell)];
    startEditor((c.ownFont ? c.font : block->font).toQFont(), c.text);
}

void TDiagramView::commitTextEdit() {
    endTextEdit(true);
}

void TDiagramView::cancelTextEdit() {
    endTextEdit(false);
}

void TDiagramView::endTextEdit(bool keep) {
    if (!m_cellEditor) return;
    // The controls are looked up while the editor is still open.
    DBlock* b = editedBlock();
    DLine* line = editedLine();
    const int cell = m_editCell;
    DCellEditor* ed = m_cellEditor;
    // The view's edit state is cleared before the item is removed. A focus-out raised by the
    // removal then finds its queued call no longer current. deleteLater is used because this can
    // run inside the editor's own key handler.
    m_cellEditor = nullptr;
    m_editBlockId = m_editLineId = 0;
    m_editCell = -1;
    const QString text = ed->toPlainText();
    ed->document()->disconnect(this);
    m_diagram->removeItem(ed);
    ed->deleteLater();
    if (line) {
        line->editingText = false;
        // Only changed text makes an undo step, and willChange is called before the value is
        // overwritten.
        if (keep && line->text != text) {
            m_diagram->beginChange();
            line->willChange();
            line->text = text;
            m_diagram->endChange(QStringLiteral("text"));
        }
        line->update();
    }
    if (b) {
        b->editedCell = -1;
        b->update();
        if (keep && cell >= 0 && cell < static_cast<int>(b->cells.size()) &&
            b->cells[static_cast<size_t>(cell)].text != text) {
            m_diagram->beginChange();
            b->willChange();
            b->cells[static_cast<size_t>(cell)].text = text;
            b->update();
            m_diagram->endChange(QStringLiteral("text"));
        }
    }
}

bool TDiagramView::changeEditedCellFont(const std::function<void(DFont&)>& change) {
    // Returns false when no text is being edited. Otherwise it commits the edit and returns true,
    // even if the block or cell has since gone.
    if (!isEditingText()) return false;
    const int id = m_editBlockId;
    const int c = m_editCell;
    commitTextEdit();
    QGraphicsItem* it = id > 0 ? m_diagram->findById(id) : nullptr;
    if (!it || it->type() != ctBlock) return true;
    auto* b = static_cast<DBlock*>(it);
    if (c < 0 || c >= static_cast<int>(b->cells.size())) return true;
    m_diagram->beginChange();
    DTextCell& cell = b->cells[static_cast<size_t>(c)];
    // On first use the cell takes its own copy of the block's font, so the change does not reach
    // the block's other cells.
    if (!cell.ownFont) {
        cell.font = b->font;
        cell.ownFont = true;
    }
    change(cell.font);
    b->update();
    m_diagram->endChange(QStringLiteral("font"));
    return true;
}

void TDiagramView::keyPressEvent(QKeyEvent* e) {
    // While editing, every key goes through the base class to the editor item.
    if (m_cellEditor) {
        QGraphicsView::keyPressEvent(e);
        return;
    }
    if (e->key() == Qt::Key_F2) {
        editSelectedText();
        return;
    }
    if (e->key() == Qt::Key_Delete) {
        m_diagram->deleteSelection();
        return;
    }
    if (e->matches(QKeySequence::Undo)) {
        m_diagram->undoStack()->undo();
        return;
    }
    if (e->matches(QKeySequence::Redo)) {
        m_diagram->undoStack()->redo();
        return;
    }
    // Escape leaves insert mode and is then still passed on.
    if (e->key() == Qt::Key_Escape) setInsertKind(QString());
    QGraphicsView::keyPressEvent(e);
}

void TDiagramView::showEvent(QShowEvent* e) {
    QGraphicsView::showEvent(e);
    // A canvas starts at the top left corner of the page, not in its middle.
    if (!m_shown) {
        m_shown = true;
        horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
        verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    }
}

void TDiagramView::contextMenuEvent(QContextMenuEvent* e) {
    emit contextMenuAt(e->globalPos());
}

void TDiagramView::scrollContentsBy(int dx, int dy) {
    QGraphicsView::scrollContentsBy(dx, dy);
    if (parentWidget()) parentWidget()->update();
}

// ---------------------------------------------------------------- rulers

TDiagramRuler::TDiagramRuler(TDiagramView* view, Qt::Orientation o, QWidget* parent)
    : QWidget(parent), m_view(view), m_orientation(o) {
    // Its thickness is fixed: a canvas that would like more room than it has
    // must not squeeze the ruler away.
    if (o == Qt::Horizontal)
        setFixedHeight(sizeHint().height());
    else
        setFixedWidth(sizeHint().width());
}

QSize TDiagramRuler::sizeHint() const {
    return m_orientation == Qt::Horizontal ? QSize(100, 20) : QSize(20, 100);
}

void TDiagramRuler::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const DSettings& s = m_view->diagram()->settings();
    const DRuler& r = m_orientation == Qt::Horizontal ? s.topRuler : s.leftRuler;
    p.fillRect(rect(), r.color);
    p.setPen(r.gridColor);
    if (m_orientation == Qt::Horizontal)
        p.drawLine(0, height() - 1, width(), height() - 1);
    else
        p.drawLine(width() - 1, 0, width() - 1, height());
    // unitPx is screen pixels per unit at the current zoom. Centimetres and inches get 10 ticks
    // per unit, millimetres one per unit. At 100% in centimetres there is one tick per millimetre,
    // kPxPerMm pixels apart.
    const double unitPx = MmPerUnit(s.measUnit) * kPxPerMm * m_view->zoom() / 100.0;
    const int sub = s.measUnit == 2 ? 1 : 10;
    const double step = unitPx / sub;
    // Scene x / y of the widget's edge.
    const QPointF origin = m_view->mapToScene(QPoint(0, 0));
    const double start = m_orientation == Qt::Horizontal ? origin.x() : origin.y();
    const double startPx = start * m_view->zoom() / 100.0;
    const int len = m_orientation == Qt::Horizontal ? width() : height();
    // The gap between the view and the ruler is added, so ticks line up with the viewport.
    const int offset = m_orientation == Qt::Horizontal ? m_view->x() - x() : m_view->y() - y();
    p.setPen(r.tickColor);
    QFont f = font();
    f.setPointSize(7);
    p.setFont(f);
    // Nothing is drawn when ticks would be under 2 pixels apart.
    if (step < 2) return;
    // Starts at the last tick at or before the ruler's edge and stops past its length.
    long first = static_cast<long>(std::floor(startPx / step));
    for (long i = first;; ++i) {
        const double pos = i * step - startPx + offset;
        if (pos > len) break;
        // Major ticks carry a label: every whole unit in centimetres or inches, every 10 in
        // millimetres. Multiples of 5 get medium ticks. In millimetres, minor ticks are skipped
        // when under 4 pixels apart.
        const bool major = (s.measUnit == 2) ? (i % 10 == 0) : (i % sub == 0);
        const int tick = major ? 10 : ((i % 5 == 0) ? 6 : 3);
        if (s.measUnit == 2 && !major && step < 4) continue;
        if (m_orientation == Qt::Horizontal) {
            p.drawLine(QPointF(pos, height() - tick), QPointF(pos, height() - 1));
            if (major) p.drawText(QPointF(pos + 2, 9), QString::number(s.measUnit == 2 ? i : i / sub));
        } else {
            p.drawLine(QPointF(width() - tick, pos), QPointF(width() - 1, pos));
            if (major) p.drawText(QPointF(1, pos + 9), QString::number(s.measUnit == 2 ? i : i / sub));
        }
    }
}

// ---------------------------------------------------------------- editor widget

TDiagramEditor::TDiagramEditor(QWidget* parent) : QWidget(parent) {
    // The view sits at (1,1), with the top ruler above it and the left ruler beside it; the corner
    // cell stays empty. Scrolling repaints only the ruler on that axis.
    m_diagram = new TDiagram(this);
    m_view = new TDiagramView(m_diagram, this);
    m_top = new TDiagramRuler(m_view, Qt::Horizontal, this);
    m_left = new TDiagramRuler(m_view, Qt::Vertical, this);
    auto* g = new QGridLayout(this);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(0);
    g->addWidget(m_top, 0, 1);
    g->addWidget(m_left, 1, 0);
    g->addWidget(m_view, 1, 1);
    connect(m_view, &TDiagramView::zoomChanged, this, [this] {
        m_top->update();
        m_left->update();
    });
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_top, qOverload<>(&QWidget::update));
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, m_left, qOverload<>(&QWidget::update));
    refreshSettings();
}

void TDiagramEditor::refreshSettings() {
    const DSettings& s = m_diagram->settings();
    // Applies the rulers' visibility from the settings and repaints the rulers, the viewport and
    // the scene.
    m_top->setVisible(s.topRuler.visible);
    m_left->setVisible(s.leftRuler.visible);
    m_top->update();
    m_left->update();
    m_view->viewport()->update();
    m_diagram->update();
}
