/*
 * Implements the diagram scene. Controls are inserted, grouped, reordered, aligned, deleted and
 * copied through the selection, which onSelectionChanged keeps in selection order by control id.
 * Editing commands wrap their work in beginChange and endChange. These save the whole diagram
 * before and after, and push one DSnapshotCommand when the two differ. Undo and redo replay those
 * snapshots through restore, which sets m_restoring so that nested change brackets do nothing.
 * Page geometry converts paper size and margins in millimetres to scene pixels and tiles the
 * content in printable-area steps.
 */
#include "platform/diagram/Diagram.Scene.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QUndoCommand>
#include <algorithm>

namespace {
// Clipboard MIME type; paste ignores clipboard content that lacks it.
const char* const kClipMime = "application/x-murelo-diagram";
// Indexed by DAlign, so it must hold exactly DAlignCount names in the enum's order.
const char* const kAlignNames[DAlignCount] = {
    "alignLeftEdge",    "alignRightEdge", "alignTopEdge",    "alignBottomEdge", "alignHorzCenter",
    "alignVertCenter",  "sameWidth",      "sameHeight",      "sameSize",        "spaceEquallyHorz",
    "spaceEquallyVert", "centerHorzPage", "centerVertPage",  "TextAlignLeft",   "TextAlignRight",
    "TextAlignCenter",  "VertAlignTop",   "VertAlignCenter", "VertAlignBot"};
} // namespace

QString AlignName(int a) {
    // Values out of range give an empty name.
    return a >= 0 && a < DAlignCount ? QString::fromLatin1(kAlignNames[a]) : QString();
}

// One undo step: the diagram before and after a change.
class DSnapshotCommand : public QUndoCommand {
public:
    DSnapshotCommand(TDiagram* d, QByteArray before, QByteArray after, const QString& name)
        : QUndoCommand(name), m_d(d), m_before(std::move(before)), m_after(std::move(after)) {}
    void undo() override { m_d->restore(m_before); }
    // QUndoStack::push calls redo at once, while the diagram is already in the after state, so
    // that first call is skipped; later redos restore the after snapshot.
    void redo() override {
        if (m_first) {
            m_first = false;
            return;
        }
        m_d->restore(m_after);
    }

private:
    TDiagram* m_d;
    QByteArray m_before, m_after;
    bool m_first = true;
};

TDiagram::TDiagram(QObject* parent) : QGraphicsScene(parent) {
    RegisterDiagramBlocks();
    // With no index, item lookups walk every item in the scene.
    setItemIndexMethod(QGraphicsScene::NoIndex);
    connect(this, &QGraphicsScene::selectionChanged, this, &TDiagram::onSelectionChanged);
    // The scene starts as the printable area of the first page.
    setSceneRect(pageArea());
}

TDiagram::~TDiagram() {
    // Disconnected first so that selection changes during item destruction do not reach
    // onSelectionChanged on a diagram being torn down.
    disconnect(this, nullptr, this, nullptr);
    // Lines first, so that no block is asked about a line that is gone.
    for (QGraphicsItem* it : items())
        if (it->type() == ctLine) delete it;
}

void TDiagram::setSettings(const DSettings& s) {
    m_settings = s;
    // Page size or margins may have changed, so the scene is widened to cover any content outside
    // the page.
    setSceneRect(pageArea().united(itemsBoundingRect()));
    update();
}

// ---------------------------------------------------------------- controls

QGraphicsItem* TDiagram::insertControl(const QString& kindId, const QPointF& pos) {
    // A line inserted at a point starts there and runs 120 pixels to the right.
    if (IsLineKind(kindId)) return insertLine(kindId, pos, pos + QPointF(120, 0));
    return insertBlock(kindId, pos);
}

DBlock* TDiagram::insertBlock(const QString& kindId, const QPointF& pos) {
    // Unknown kinds are refused, and a group only arises from grouping a selection.
    if (m_readOnly || !DBlockRegistry::find(kindId) || kindId == QLatin1String("TGroupBlock")) return nullptr;
    beginChange();
    auto* b = new DBlock(kindId);
    b->id = nextId();
    addItem(b);
    b->setPos(snapPoint(pos));
    // Placed above every top-level control, so the new block is drawn in front.
    b->setZValue(maxZ() + 1);
    selectOnly({b});
    endChange(QStringLiteral("insert"));
    emit controlInserted(b);
    return b;
}

DLine* TDiagram::insertLine(const QString& kindId, const QPointF& from, const QPointF& to) {
    if (m_readOnly || !IsLineKind(kindId)) return nullptr;
    beginChange();
    auto* l = new DLine(kindId);
    l->id = nextId();
    ApplyLineKind(*l);
    addItem(l);
    l->setPoints({from, to});
    l->setZValue(maxZ() + 1);
    selectOnly({l});
    endChange(QStringLiteral("insert"));
    emit controlInserted(l);
    return l;
}

// Walks all items, group members included, so ids of blocks inside groups are found too.
QGraphicsItem* TDiagram::findById(int id) const {
    for (QGraphicsItem* it : items()) {
        if (it->type() == ctBlock && static_cast<DBlock*>(it)->id == id) return it;
        if (it->type() == ctLine && static_cast<DLine*>(it)->id == id) return it;
    }
    return nullptr;
}

QList<QGraphicsItem*> TDiagram::controls() const {
    QList<QGraphicsItem*> out;
    for (QGraphicsItem* it : items())
        if (!it->parentItem() && (it->type() == ctBlock || it->type() == ctLine)) out << it;
    std::stable_sort(out.begin(), out.end(),
                     [](QGraphicsItem* a, QGraphicsItem* b) { return a->zValue() < b->zValue(); });
    return out;
}

// Ids still selected keep their earlier place, and newly selected ones follow in the order
// selectedItems gives: an order [3, 7] with [7, 9] now selected becomes [7, 9].
void TDiagram::onSelectionChanged() {
    QList<int> now;
    for (QGraphicsItem* it : selectedItems()) {
        if (it->type() == ctBlock) now << static_cast<DBlock*>(it)->id;
        if (it->type() == ctLine) now << static_cast<DLine*>(it)->id;
    }
    QList<int> order;
    for (int id : m_selOrder)
        if (now.contains(id)) order << id;
    for (int id : now)
        if (!order.contains(id)) order << id;
    m_selOrder = order;
    emit orderedSelectionChanged();
}

QList<QGraphicsItem*> TDiagram::selection() const {
    QList<QGraphicsItem*> out;
    for (int id : m_selOrder)
        if (QGraphicsItem* it = findById(id); it && it->isSelected() && !it->parentItem()) out << it;
    return out;
}

QList<DBlock*> TDiagram::selectedBlocks() const {
    QList<DBlock*> out;
    for (QGraphicsItem* it : selection())
        if (it->type() == ctBlock) out << static_cast<DBlock*>(it);
    return out;
}

QList<DLine*> TDiagram::selectedLines() const {
    QList<DLine*> out;
    for (QGraphicsItem* it : selection())
        if (it->type() == ctLine) out << static_cast<DLine*>(it);
    return out;
}

void TDiagram::selectOnly(const QList<QGraphicsItem*>& items) {
    clearSelection();
    for (QGraphicsItem* it : items)
        it->setSelected(true);
}

// Starts from 0, so the result is never negative even when every control lies below zero.
double TDiagram::maxZ() const {
    double z = 0;
    for (QGraphicsItem* it : controls())
        z = std::max(z, it->zValue());
    return z;
}

// Starts from 0, so the result is never positive.
double TDiagram::minZ() const {
    double z = 0;
    for (QGraphicsItem* it : controls())
        z = std::min(z, it->zValue());
    return z;
}

// ---------------------------------------------------------------- groups

namespace {
// Grouping these blocks keeps the nesting within kMaxGroupDepth.
bool nestingAllows(const QList<DBlock*>& blocks) {
    // A new group adds one level above the highest of its blocks: heights 0 and 2 give 3, which is
    // allowed, and a block of height 32 blocks grouping.
    int h = 0;
    for (const DBlock* b : blocks)
        h = std::max(h, GroupHeight(b));
    return h + 1 <= kMaxGroupDepth;
}
} // namespace

bool TDiagram::canGroup() const {
    const QList<DBlock*> blocks = selectedBlocks();
    // Needs at least two selected top-level blocks; selected lines do not count.
    return !m_readOnly && blocks.size() > 1 && nestingAllows(blocks);
}

bool TDiagram::canUngroup() const {
    for (DBlock* b : selectedBlocks())
        if (b->isGroup() && !b->inGroup()) return !m_readOnly;
    return false;
}

DBlock* TDiagram::groupSelection() {
    const QList<DBlock*> blocks = selectedBlocks();
    if (m_readOnly || blocks.size() < 2 || !nestingAllows(blocks)) return nullptr;
    beginChange();
    // u starts as a null rectangle, and uniting with a null rectangle yields the other one, so the
    // first block sets it.
    QRectF u;
    double z = 0;
    for (DBlock* b : blocks) {
        u = u.united(b->geometry());
        z = std::max(z, b->zValue());
    }
    auto* g = new DBlock(QStringLiteral("TGroupBlock"));
    g->id = nextId();
    addItem(g);
    g->setPos(u.topLeft());
    // The group takes the highest z among its blocks.
    g->setZValue(z);
    for (DBlock* b : blocks) {
        // The top-left is read before reparenting and made relative to the group origin, so the
        // member keeps its place on screen.
        const QPointF tl = b->geometry().topLeft();
        b->setSelected(false);
        b->setParentItem(g);
        b->setPos(tl - u.topLeft());
        // Members cannot be selected or dragged on their own; only the group moves.
        b->setFlag(QGraphicsItem::ItemIsSelectable, false);
        b->setFlag(QGraphicsItem::ItemIsMovable, false);
    }
    g->updateGroupBounds();
    selectOnly({g});
    endChange(QStringLiteral("group"));
    return g;
}

bool TDiagram::ungroupSelection() {
    if (!canUngroup()) return false;
    beginChange();
    QList<QGraphicsItem*> freed;
    for (DBlock* g : selectedBlocks()) {
        // Nested groups and plain blocks are left as they are.
        if (!g->isGroup() || g->inGroup()) continue;
        double z = g->zValue();
        for (DBlock* m : g->members()) {
            const QPointF tl = m->geometry().topLeft();
            m->setParentItem(nullptr);
            m->setPos(tl);
            // Members take the group's z, each 0.001 above the one before, so their stacking
            // follows member order.
            m->setZValue(z);
            z += 0.001;
            m->setFlag(QGraphicsItem::ItemIsSelectable, true);
            m->setFlag(QGraphicsItem::ItemIsMovable, true);
            freed << m;
        }
        // The members are already detached, so deleting the group does not delete them.
        removeItem(g);
        delete g;
    }
    selectOnly(freed);
    endChange(QStringLiteral("ungroup"));
    return true;
}

// ---------------------------------------------------------------- edits

void TDiagram::deleteSelection() {
    const QList<QGraphicsItem*> sel = selection();
    if (m_readOnly || sel.isEmpty()) return;
    beginChange();
    QList<QGraphicsItem*> blocks;
    // Lines are deleted at once; blocks are only collected here and deleted after every selected
    // line is gone.
    for (QGraphicsItem* it : sel) {
        if (it->type() == ctLine)
            delete it;
        else
            blocks << it;
    }
    // A deleted block (with the members of a group) lets go of its lines.
    qDeleteAll(blocks);
    endChange(QStringLiteral("delete"));
}

void TDiagram::bringToFront() {
    if (m_readOnly || selection().isEmpty()) return;
    beginChange();
    // Raised in selection order: the first selected lands just above the old top, and the last
    // selected ends frontmost.
    double z = maxZ();
    for (QGraphicsItem* it : selection())
        it->setZValue(++z);
    endChange(QStringLiteral("bring to front"));
}

void TDiagram::sendToBack() {
    if (m_readOnly || selection().isEmpty()) return;
    beginChange();
    double z = minZ();
    const QList<QGraphicsItem*> sel = selection();
    // Walked backwards, so the first selected ends furthest back, the same relative order
    // bringToFront gives.
    for (int i = sel.size() - 1; i >= 0; --i)
        sel[i]->setZValue(--z);
    endChange(QStringLiteral("send to back"));
}

void TDiagram::setSelectionAngle(int degrees) {
    const QList<DBlock*> bs = selectedBlocks();
    // Only the first selected block turns, and only when it is not a group.
    if (m_readOnly || bs.isEmpty() || bs.first()->isGroup()) return;
    beginChange();
    bs.first()->setAngle(degrees);
    endChange(QStringLiteral("rotate"));
}

void TDiagram::align(int kind) {
    const QList<DBlock*> bs = selectedBlocks();
    if (m_readOnly || bs.isEmpty()) return;
    beginChange();
    // The first selected block is the reference that every block is aligned to.
    const QRectF ref = bs.first()->geometry();
    auto move = [](DBlock* b, double x, double y) {
        b->setGeometry(QRectF(QPointF(x, y), b->geometry().size()));
    };
    switch (kind) {
    case alignLeftEdge:
        for (DBlock* b : bs)
            move(b, ref.left(), b->geometry().top());
        break;
    case alignRightEdge:
        for (DBlock* b : bs)
            move(b, ref.right() - b->width(), b->geometry().top());
        break;
    case alignTopEdge:
        for (DBlock* b : bs)
            move(b, b->geometry().left(), ref.top());
        break;
    case alignBottomEdge:
        for (DBlock* b : bs)
            move(b, b->geometry().left(), ref.bottom() - b->height());
        break;
    case alignHorzCenter:
        for (DBlock* b : bs)
            move(b, ref.center().x() - b->width() / 2, b->geometry().top());
        break;
    case alignVertCenter:
        for (DBlock* b : bs)
            move(b, b->geometry().left(), ref.center().y() - b->height() / 2);
        break;
    case sameWidth:
    case sameHeight:
    case sameSize:
        for (DBlock* b : bs) {
            // Groups keep their size.
            if (b->isGroup()) continue;
            QRectF g = b->geometry();
            if (kind != sameHeight) g.setWidth(ref.width());
            if (kind != sameWidth) g.setHeight(ref.height());
            b->setGeometry(g);
        }
        break;
    case spaceEquallyHorz:
    case spaceEquallyVert: {
        // With two blocks the outer ones alone fix the span, so spacing needs at least three.
        if (bs.size() < 3) break;
        const bool horz = kind == spaceEquallyHorz;
        QList<DBlock*> sorted = bs;
        std::sort(sorted.begin(), sorted.end(), [horz](DBlock* a, DBlock* b) {
            return horz ? a->geometry().left() < b->geometry().left()
                        : a->geometry().top() < b->geometry().top();
        });
        const QRectF first = sorted.first()->geometry(), last = sorted.last()->geometry();
        double total = 0;
        for (DBlock* b : sorted)
            total += horz ? b->width() : b->height();
        const double span = horz ? last.right() - first.left() : last.bottom() - first.top();
        // Blocks of widths 10, 20 and 10 with lefts 0, 30 and 90 give span 100, total 40 and gap
        // 30, so they end at lefts 0, 40 and 90.
        const double gap = (span - total) / (sorted.size() - 1);
        double at = horz ? first.left() : first.top();
        for (DBlock* b : sorted) {
            if (horz)
                move(b, at, b->geometry().top());
            else
                move(b, b->geometry().left(), at);
            at += (horz ? b->width() : b->height()) + gap;
        }
        break;
    }
    case centerHorzPage:
    case centerVertPage: {
        const QRectF pr = pageArea();
        for (DBlock* b : bs) {
            if (kind == centerHorzPage)
                move(b, pr.center().x() - b->width() / 2, b->geometry().top());
            else
                move(b, b->geometry().left(), pr.center().y() - b->height() / 2);
        }
        break;
    }
    // The text commands set each cell's alignment, 0, 1 and 2 standing for left or top, centre,
    // and right or bottom. Any other kind changes nothing, and endChange then drops the unchanged
    // step.
    default:
        for (DBlock* b : bs) {
            if (b->isGroup()) continue;
            for (DTextCell& c : b->cells) {
                if (kind == TextAlignLeft) c.hAlign = 0;
                if (kind == TextAlignCenter) c.hAlign = 1;
                if (kind == TextAlignRight) c.hAlign = 2;
                if (kind == VertAlignTop) c.vAlign = 0;
                if (kind == VertAlignCenter) c.vAlign = 1;
                if (kind == VertAlignBot) c.vAlign = 2;
            }
            b->update();
        }
    }
    endChange(QStringLiteral("align"));
}

// ---------------------------------------------------------------- clipboard

void TDiagram::copy() {
    const QList<QGraphicsItem*> sel = selection();
    if (sel.isEmpty()) return;
    JsonValue arr = JsonValue::array();
    for (QGraphicsItem* it : sel)
        arr.push_back(controlToJson(it));
    // The clipboard takes ownership of the MIME data.
    auto* md = new QMimeData;
    md->setData(QString::fromLatin1(kClipMime), QByteArray::fromStdString(Json::dumpUtf8(arr)));
    QApplication::clipboard()->setMimeData(md);
}

void TDiagram::cut() {
    if (m_readOnly) return;
    copy();
    // Copying comes first, while the selection still exists.
    deleteSelection();
}

bool TDiagram::paste() {
    if (m_readOnly) return false;
    const QMimeData* md = QApplication::clipboard()->mimeData();
    if (!md || !md->hasFormat(QString::fromLatin1(kClipMime))) return false;
    JsonValue arr;
    try {
        arr = Json::parse(md->data(QString::fromLatin1(kClipMime)).toStdString());
        // Bounded before addControlsFromJson walks the controls, so deep nesting cannot exhaust
        // the stack.
        BoundGroupNesting(arr);
    } catch (const JsonError&) {
        return false;
    }
    if (!arr.is_array() || arr.empty()) return false;
    beginChange();
    // Pasted controls are shifted 16 pixels right and down from the copied ones.
    const QList<QGraphicsItem*> added = addControlsFromJson(arr, QPointF(16, 16));
    selectOnly(added);
    endChange(QStringLiteral("paste"));
    return !added.isEmpty();
}

// ---------------------------------------------------------------- undo

void TDiagram::beginChange() {
    // During restore, the changes readJson makes belong to the replayed snapshot and must not open
    // new steps.
    if (m_restoring) return;
    // Only the outermost begin takes the snapshot; nested brackets just count depth.
    if (m_depth++ == 0) m_before = save();
}

void TDiagram::endChange(const QString& name) {
    // An end without a matching begin is ignored.
    if (m_restoring || m_depth == 0) return;
    if (--m_depth > 0) return;
    QByteArray after = save();
    QByteArray before = std::move(m_before);
    m_before.clear();
    // A step that changed nothing is not recorded and emits no modified.
    if (after == before) return;
    m_undo.push(new DSnapshotCommand(this, std::move(before), std::move(after), name));
    emit modified();
}

void TDiagram::restore(const QByteArray& data) {
    // Ids of the selection are kept, because readJson replaces the controls.
    const QList<int> sel = m_selOrder;
    m_restoring = true;
    // Parse errors are swallowed: the diagram then stays as it was, and m_restoring is still
    // cleared below.
    try {
        JsonValue doc = Json::parse(data.toStdString());
        if (doc.is_object()) BoundGroupNesting(doc["controls"]);
        readJson(doc);
    } catch (const JsonError&) {
    }
    m_restoring = false;
    for (int id : sel)
        if (QGraphicsItem* it = findById(id); it && !it->parentItem()) it->setSelected(true);
    emit modified();
}

// ---------------------------------------------------------------- geometry helpers

QPointF TDiagram::snapPoint(const QPointF& p) const {
    const DSnapGrid& g = m_settings.snapGrid;
    // With the grid off or a non-positive size, points pass through unchanged.
    if (!g.active || g.sizeX <= 0 || g.sizeY <= 0) return p;
    // With a size of 8, x = 13 rounds 1.625 to 2 and snaps to 16, while x = 11 rounds 1.375 to 1
    // and snaps to 8.
    return QPointF(std::round(p.x() / g.sizeX) * g.sizeX, std::round(p.y() / g.sizeY) * g.sizeY);
}

QRectF TDiagram::contentRect() const {
    QRectF r;
    for (QGraphicsItem* it : controls())
        r = r.united(it->sceneBoundingRect());
    return r;
}

QSizeF TDiagram::pagePixels() const {
    const QSizeF mm =
        QPageSize(static_cast<QPageSize::PageSizeId>(m_settings.paperId)).size(QPageSize::Millimeter);
    QSizeF px(mm.width() * kPxPerMm, mm.height() * kPxPerMm);
    // Landscape swaps width and height.
    if (m_settings.orientation == 1) px.transpose();
    return px;
}

QRectF TDiagram::printablePixels() const {
    const QSizeF page = pagePixels();
    // Margins in millimetres are converted at kPxPerMm: the width of A4, 210 mm, less two margins
    // of 25.4 mm, leaves 159.2 mm, about 601.7 pixels.
    return QRectF(m_settings.marginLeft * kPxPerMm, m_settings.marginTop * kPxPerMm,
                  page.width() - (m_settings.marginLeft + m_settings.marginRight) * kPxPerMm,
                  page.height() - (m_settings.marginTop + m_settings.marginBottom) * kPxPerMm);
}

QRectF TDiagram::pageArea() const {
    // Same size as the printable area but placed at the scene origin, so margins never shift scene
    // coordinates.
    return QRectF(QPointF(0, 0), printablePixels().size());
}

namespace {
// Pages are laid from the scene origin (or from content further up or left)
// in steps of the printable area.
struct PageGrid {
    QPointF origin;
    QSizeF size;
    int cols = 1, rows = 1;
};
PageGrid pageGrid(const QRectF& content, const QSizeF& size) {
    PageGrid g;
    g.size = size;
    // Empty content or a degenerate page size gives a single page at the origin.
    if (content.isEmpty() || size.width() <= 0 || size.height() <= 0) return g;
    // The grid starts at the origin unless content reaches into negative coordinates.
    g.origin = QPointF(std::min(0.0, content.left()), std::min(0.0, content.top()));
    // Content from x = -100 to 1000 with a page width of 600 gives origin -100 and ceil(1100 /
    // 600) = 2 columns.
    g.cols = std::max(1, static_cast<int>(std::ceil((content.right() - g.origin.x()) / size.width())));
    g.rows = std::max(1, static_cast<int>(std::ceil((content.bottom() - g.origin.y()) / size.height())));
    return g;
}
} // namespace

int TDiagram::pageCount() const {
    const PageGrid g = pageGrid(contentRect(), printablePixels().size());
    return g.cols * g.rows;
}

QRectF TDiagram::pageSceneRect(int page) const {
    const PageGrid g = pageGrid(contentRect(), printablePixels().size());
    // Pages count row by row from 1, and page 0 or below maps to the first page: with 2 columns,
    // page 3 is column 0 of row 1.
    const int idx = std::max(0, page - 1);
    return QRectF(g.origin.x() + (idx % g.cols) * g.size.width(),
                  g.origin.y() + (idx / g.cols) * g.size.height(), g.size.width(), g.size.height());
}

void TDiagram::setReadOnly(bool ro) {
    m_readOnly = ro;
    for (QGraphicsItem* it : controls()) {
        // Only top-level controls are touched, so group members keep their flags; lines get only
        // the selectable flag, never the movable one.
        it->setFlag(QGraphicsItem::ItemIsSelectable, !ro);
        if (it->type() == ctBlock) it->setFlag(QGraphicsItem::ItemIsMovable, !ro);
    }
}
