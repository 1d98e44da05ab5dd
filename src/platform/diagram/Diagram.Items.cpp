/*
 * Turns stored style records into Qt pens, brushes and fonts, keeps the table of block kinds by
 * id, and implements the scene items for blocks and lines. A block draws through its kind's paint
 * function and then lays out its text cells with LayoutText and DrawTextLayout. A line holds a
 * list of scene points whose first and last are pulled onto linked blocks' link points by
 * follow(), which blocks call whenever they move, turn or resize. Blocks and lines point at each
 * other (a block's `lines`, a line's source and target), so links must be changed through
 * linkSource, linkTarget and unlink, on which both destructors rely. Group blocks are blocks whose
 * child items are blocks, sized from their members; the file also parses UML member text and
 * builds the spiral's points.
 */
#include "platform/diagram/Diagram.Items.h"
#include "platform/diagram/Diagram.Scene.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRegularExpression>
#include <QStyleOptionGraphicsItem>
#include <QTextLayout>
#include <QtMath>

// ---------------------------------------------------------------- styles

QPen DPen::toQPen() const {
    // The stored style is clamped to Qt's pen styles 0..5, so for example 9 is drawn as 5; miter
    // joins keep polyline corners sharp.
    QPen p(color, width, static_cast<Qt::PenStyle>(qBound(0, style, 5)));
    p.setJoinStyle(Qt::MiterJoin);
    return p;
}

QBrush DBrush::toQBrush() const {
    // Clamping to 0..14 keeps the style among the solid and hatched patterns, so for example 20
    // becomes 14.
    return QBrush(color, static_cast<Qt::BrushStyle>(qBound(0, style, 14)));
}

QFont DFont::toQFont() const {
    // Worked case: size 9 gives 9 * 96 / 72 = 12 pixels; sizes below 1 are raised to 1 before
    // scaling.
    QFont f(family);
    // Sizes are points of the scene's 96 pixels per inch: the same pixels on
    // the screen, in images, in SVG and on paper, whatever the device's resolution.
    f.setPixelSize(qMax(1, qRound(qMax(1, size) * 96.0 / 72.0)));
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    return f;
}

// ---------------------------------------------------------------- registry

namespace {
// Function-local statics are built on first use, so kinds can be added from any static initialiser
// without order problems.
QHash<QString, DBlockKind>& kinds() {
    static QHash<QString, DBlockKind> k;
    return k;
}
// Ids in the order they were first added, since the hash's iteration order is unspecified.
QStringList& kindOrder() {
    static QStringList l;
    return l;
}
} // namespace

void DBlockRegistry::add(const DBlockKind& kind) {
    // Adding an id again replaces its kind but keeps its first place in the order.
    if (!kinds().contains(kind.id)) kindOrder() << kind.id;
    kinds().insert(kind.id, kind);
}

const DBlockKind* DBlockRegistry::find(const QString& id) {
    // Lookups register the program's kinds first, so they work without an explicit set-up call;
    // the returned pointer points into the hash and may not outlive a later add.
    RegisterDiagramBlocks();
    auto it = kinds().constFind(id);
    return it == kinds().constEnd() ? nullptr : &it.value();
}

QStringList DBlockRegistry::ids() {
    RegisterDiagramBlocks();
    return kindOrder();
}

// ---------------------------------------------------------------- blocks

DBlock::DBlock(const QString& id) : kindId(id) {
    // The geometry and scene-position flags are what make itemChange receive the moves used for
    // snapping and for dragging linked lines.
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges | ItemSendsScenePositionChanges);
    // An unknown kind id keeps the 100 x 60 size, the default brush and no cells.
    if (const DBlockKind* k = kind()) {
        m_size = k->defaultSize;
        brush = k->defaultBrush;
        for (const QString& t : k->defaultCells) {
            DTextCell c;
            c.text = t;
            cells.push_back(c);
        }
    }
    // Rotation pivots on the block's centre; setSize and updateGroupBounds keep this in step.
    setTransformOriginPoint(m_size.width() / 2, m_size.height() / 2);
}

DBlock::~DBlock() {
    // A copy, because unlink removes the line from `lines` while this loop runs.
    const QList<DLine*> ls = lines;
    for (DLine* l : ls)
        l->unlink(this);
}

const DBlockKind* DBlock::kind() const {
    return DBlockRegistry::find(kindId);
}

bool DBlock::inGroup() const {
    return group() != nullptr;
}

DBlock* DBlock::group() const {
    QGraphicsItem* p = parentItem();
    return p && p->type() == ctBlock ? static_cast<DBlock*>(p) : nullptr;
}

QList<DBlock*> DBlock::members() const {
    QList<DBlock*> out;
    for (QGraphicsItem* c : childItems())
        if (c->type() == ctBlock) out << static_cast<DBlock*>(c);
    return out;
}

QRectF DBlock::geometry() const {
    // pos() is relative to the parent, so a member's top-left is mapped into the scene; the
    // rectangle ignores rotation.
    QPointF tl = pos();
    if (parentItem()) tl = parentItem()->mapToScene(tl);
    return QRectF(tl, m_size);
}

void DBlock::setGeometry(const QRectF& r) {
    QPointF tl = r.topLeft();
    if (parentItem()) tl = parentItem()->mapFromScene(tl);
    // A group's size comes from its members, so a group is only moved.
    if (!isGroup()) setSize(r.size());
    setPos(tl);
}

void DBlock::setSize(const QSizeF& s) {
    prepareGeometryChange();
    // Both sides are kept at least 1, so scaling link points and cells never divides into nothing.
    m_size = QSizeF(qMax(1.0, s.width()), qMax(1.0, s.height()));
    setTransformOriginPoint(m_size.width() / 2, m_size.height() / 2);
    for (DLine* l : lines)
        l->follow();
    // A member that changes size can change its group's bounds.
    if (DBlock* g = group()) g->updateGroupBounds();
    update();
}

void DBlock::setAngle(int degrees) {
    if (isGroup()) return;
    // First normalised into 0..359 (-90 becomes 270), then rounded to the nearest 45: 67 + 22 = 89
    // gives 45, 68 + 22 = 90 gives 90, and 350 gives 360, stored as 0.
    int a = ((degrees % 360) + 360) % 360;
    a = (a + 22) / 45 * 45 % 360;
    m_angle = a;
    setRotation(a);
    for (DLine* l : lines)
        l->follow();
}

std::vector<DLinkPoint> DBlock::linkPoints() const {
    const DBlockKind* k = kind();
    if (k && k->linkPoints) return k->linkPoints(*this);
    // Without a kind function, index 0 is the top middle, 1 the right, 2 the bottom and 3 the
    // left, in the 100 x 100 unit box.
    return {{QPointF(50, 0), LinkOrientation::aoUp},
            {QPointF(100, 50), LinkOrientation::aoRight},
            {QPointF(50, 100), LinkOrientation::aoDown},
            {QPointF(0, 50), LinkOrientation::aoLeft}};
}

QPointF DBlock::linkPointScene(int index) const {
    const auto pts = linkPoints();
    if (pts.empty()) return mapToScene(QPointF(m_size.width() / 2, m_size.height() / 2));
    // An out-of-range index is clamped, so 7 on four points uses point 3; the unit point is scaled
    // to the size, so (100, 50) on a 200 x 60 block is (200, 30), and mapToScene then applies
    // position and rotation.
    const DLinkPoint& lp = pts[static_cast<size_t>(qBound(0, index, static_cast<int>(pts.size()) - 1))];
    return mapToScene(QPointF(lp.unit.x() * m_size.width() / 100.0, lp.unit.y() * m_size.height() / 100.0));
}

QRectF DBlock::cellRect(int index) const {
    const DBlockKind* k = kind();
    if (k && k->cellRect) return k->cellRect(*this, index);
    // The default cell is the block inset by 2 on every side.
    return QRectF(QPointF(0, 0), m_size).adjusted(2, 2, -2, -2);
}

void DBlock::updateGroupBounds() {
    if (!isGroup()) return;
    const QList<DBlock*> ms = members();
    if (ms.isEmpty()) return;
    QRectF u;
    for (DBlock* m : ms)
        u = u.united(m->mapRectToParent(QRectF(QPointF(0, 0), m->m_size)));
    prepareGeometryChange();
    // If the union does not start at the origin, the members move back by its top-left and the
    // group forward by it, so nothing moves in the scene: a union at (-10, 5) shifts members by
    // (10, -5) and the group by (-10, 5).
    if (u.topLeft() != QPointF(0, 0)) {
        const QPointF off = u.topLeft();
        for (DBlock* m : ms)
            m->setPos(m->pos() - off);
        setPos(pos() + off);
    }
    m_size = u.size();
    setTransformOriginPoint(m_size.width() / 2, m_size.height() / 2);
}

QRectF DBlock::boundingRect() const {
    // Cells may reach outside the block and the shadow is a shifted copy; the 5 pixel margin
    // covers the selection handles, which stick out 3 pixels.
    QRectF r(QPointF(0, 0), m_size);
    for (int i = 0; i < static_cast<int>(cells.size()); ++i)
        r = r.united(cellRect(i));
    if (shadow.visible) r = r.united(r.translated(shadow.hOffset, shadow.vOffset));
    return r.adjusted(-5, -5, 5, 5);
}

QPainterPath DBlock::shape() const {
    QPainterPath p;
    // Cells overlap the block: with the odd-even rule their overlap would not count as inside.
    p.setFillRule(Qt::WindingFill);
    p.addRect(QRectF(QPointF(0, 0), m_size));
    // A group is hit only on its rectangle; a block's cells count only when visible and holding
    // text, as in paint.
    if (!isGroup())
        for (int i = 0; i < static_cast<int>(cells.size()); ++i)
            if (cells[static_cast<size_t>(i)].visible && !cells[static_cast<size_t>(i)].text.isEmpty())
                p.addRect(cellRect(i));
    return p;
}

void DBlock::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
    const QRectF r(QPointF(0, 0), m_size);
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    const DBlockKind* k = kind();
    if (!isGroup()) {
        // A shadow needs the kind's drawing to copy, so kinds without a paint function get none.
        if (shadow.visible && k && k->paint) {
            // The shadow is the block's own drawing in one colour, offset.
            const double sc = std::clamp(p->worldTransform().map(QLineF(0, 0, 1, 0)).length(), 1.0, 4.0);
            QImage img(static_cast<int>(std::ceil((r.width() + 4) * sc)),
                       static_cast<int>(std::ceil((r.height() + 4) * sc)),
                       QImage::Format_ARGB32_Premultiplied);
            if (!img.isNull()) {
                img.fill(Qt::transparent);
                QPainter ip(&img);
                ip.setRenderHint(QPainter::Antialiasing);
                ip.scale(sc, sc);
                ip.translate(2, 2);
                k->paint(ip, *this, r);
                // SourceIn keeps the drawing's alpha and replaces every colour with the shadow's;
                // the transform is reset so the fill covers the whole image in pixels.
                ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
                ip.resetTransform();
                ip.fillRect(img.rect(), shadow.color);
                ip.end();
                // Drawn back at 1/sc scale, moved by the shadow offset less the 2-unit border the
                // drawing was shifted by.
                p->drawImage(
                    QRectF(shadow.hOffset - 2, shadow.vOffset - 2, img.width() / sc, img.height() / sc), img);
            }
        }
        if (k && k->paint) {
            // save and restore keep the kind's pen, brush and transform from reaching the cell
            // texts.
            p->save();
            k->paint(*p, *this, r);
            p->restore();
        }
        for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
            const DTextCell& c = cells[static_cast<size_t>(i)];
            if (!c.visible || c.text.isEmpty()) continue;
            // The cell being edited in place is left to the editor.
            if (i == editedCell) continue;
            const DFont& f = c.ownFont ? c.font : font;
            const QFont qf = f.toQFont();
            const QRectF tr = cellRect(i).adjusted(kTextMargin, kTextMargin, -kTextMargin, -kTextMargin);
            p->setPen(f.color);
            DrawTextLayout(*p, qf, LayoutText(qf, tr, c.hAlign, c.vAlign, c.text));
        }
    }
    if (isSelected()) {
        auto* d = qobject_cast<TDiagram*>(scene());
        // Handles style 1 gives green round handles; any other value, or no diagram scene, gives
        // white squares.
        const bool visio = d && d->settings().handlesStyle == 1;
        p->setPen(QPen(QColor(0, 120, 215), 1, Qt::DashLine));
        p->setBrush(Qt::NoBrush);
        p->drawRect(r);
        p->setPen(QPen(Qt::black, 1));
        p->setBrush(visio ? QColor(0, 200, 0) : QColor(Qt::white));
        // Eight 6 x 6 handles, centred on the corners and the middles of the edges.
        for (const QPointF& h : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight(),
                                 QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()),
                                 QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y())}) {
            const QRectF hr(h.x() - 3, h.y() - 3, 6, 6);
            if (visio)
                p->drawEllipse(hr);
            else
                p->drawRect(hr);
        }
    }
}

QVariant DBlock::itemChange(GraphicsItemChange change, const QVariant& value) {
    // Only top-level blocks are snapped; members move with their group, and returning the snapped
    // point replaces the proposed position.
    if (change == ItemPositionChange && !parentItem()) {
        if (auto* d = qobject_cast<TDiagram*>(scene())) return d->snapPoint(value.toPointF());
    }
    // Lines of the block and of its direct members follow, since moving or turning a group moves
    // its members in the scene.
    if (change == ItemScenePositionHasChanged || change == ItemTransformHasChanged) {
        for (DLine* l : lines)
            l->follow();
        for (DBlock* m : members())
            for (DLine* l : m->lines)
                l->follow();
    }
    return QGraphicsItem::itemChange(change, value);
}

// ---------------------------------------------------------------- lines

DLine::DLine(const QString& id) : kindId(id) {
    setFlags(ItemIsSelectable);
    setZValue(0);
}

DLine::~DLine() {
    // A line leaving first takes itself out of its blocks' lists, so no block keeps a dangling
    // pointer.
    if (m_source) m_source->lines.removeAll(this);
    if (m_target) m_target->lines.removeAll(this);
}

void DLine::setPoints(const QList<QPointF>& pts) {
    // Fewer than two points are refused: first(), last(), the middle segment and the arrow heads
    // all need two.
    if (pts.size() < 2) return;
    prepareGeometryChange();
    m_points = pts;
    update();
}

void DLine::setPoint(int i, const QPointF& p) {
    // An index outside the points is ignored.
    if (i < 0 || i >= m_points.size()) return;
    prepareGeometryChange();
    m_points[i] = p;
    update();
}

void DLine::linkSource(DBlock* b, int point) {
    // The old block lets go first; the contains check keeps one entry when both ends link the same
    // block. A null block only frees this end, and follow() then snaps a linked end at once.
    if (m_source) m_source->lines.removeAll(this);
    m_source = b;
    m_sourcePoint = point;
    if (b && !b->lines.contains(this)) b->lines << this;
    follow();
}

void DLine::linkTarget(DBlock* b, int point) {
    if (m_target) m_target->lines.removeAll(this);
    m_target = b;
    m_targetPoint = point;
    if (b && !b->lines.contains(this)) b->lines << this;
    follow();
}

// Only the pointers are cleared; the points stay where they were.
void DLine::unlink(DBlock* b) {
    if (m_source == b) m_source = nullptr;
    if (m_target == b) m_target = nullptr;
    if (b) b->lines.removeAll(this);
}

void DLine::follow() {
    if (!m_source && !m_target) return;
    // The bounding rectangle depends on the points, so the scene must be told before they move.
    prepareGeometryChange();
    if (m_source) m_points.first() = m_source->linkPointScene(m_sourcePoint);
    if (m_target) m_points.last() = m_target->linkPointScene(m_targetPoint);
    update();
}

QRectF DLine::boundingRect() const {
    QRectF r;
    for (const QPointF& p : m_points)
        r = r.united(QRectF(p, QSizeF(0.1, 0.1)));
    // The margin leaves room for arrow heads and the stroke around the points.
    const double extra = 16 + pen.width;
    r.adjust(-extra, -extra, extra, extra);
    if (!text.isEmpty()) r = r.united(textRect().adjusted(-2, -2, 2, 2));
    return r;
}

QRectF DLine::textRect() const {
    // The middle segment: two points use segment 0-1, four use 1-2, five use 2-3.
    const int mid = static_cast<int>((m_points.size() - 1) / 2);
    const QPointF c = (m_points[mid] + m_points[mid + 1]) / 2;
    const QFont f = font.toQFont();
    const QFontMetricsF fm(f);
    double w = 0;
    const QStringList rows = text.split(u'\n');
    for (const QString& row : rows)
        w = std::max(w, fm.horizontalAdvance(row));
    w = std::ceil(w) + 2 * kTextMargin;
    const double h = fm.height() * std::max<qsizetype>(1, rows.size());
    // Beside the segment, never across it: the centre is moved away from the
    // segment's middle, along its normal on the upper side (the right side of
    // an upright segment), until the rectangle clears the segment's line with
    // a gap; then along the segment, so that the corner nearest to the line
    // lies by the middle (a level or upright segment keeps its text centred).
    QPointF d = m_points[mid + 1] - m_points[mid];
    const double len = std::hypot(d.x(), d.y());
    // A zero-length segment is treated as running left to right.
    d = len > 0.001 ? d / len : QPointF(1, 0);
    QPointF n(d.y(), -d.x());
    // The normal is flipped to point up (y not positive); on an upright segment, where y is zero,
    // it points right. For d = (1, 0), n = (0, -1); for d = (0, -1), n becomes (1, 0).
    if (n.y() > 1e-9 || (std::abs(n.y()) <= 1e-9 && n.x() < 0)) n = -n;
    // Half the rectangle's extent along the normal, plus a 2 pixel gap and half the pen: on a
    // level segment the text's bottom sits 2 + pen/2 above the line.
    const double reach = std::abs(n.x()) * w / 2 + std::abs(n.y()) * h / 2 + 2 + pen.width / 2;
    auto towards = [](double v) { return std::clamp(v * 5, -1.0, 1.0); };
    // towards() saturates at a fifth, so corner is the rectangle corner facing the line; on a
    // level segment it is (0, h/2), its projection on d is 0 and the text stays centred.
    const QPointF corner(-towards(n.x()) * w / 2, -towards(n.y()) * h / 2);
    const QPointF centre = c + n * reach - d * QPointF::dotProduct(corner, d);
    return QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h);
}

QPainterPath DLine::shape() const {
    QPainterPath path(m_points.first());
    for (int i = 1; i < m_points.size(); ++i)
        path.lineTo(m_points[i]);
    QPainterPathStroker s;
    // The hit area is at least 8 pixels wide so thin lines stay clickable.
    s.setWidth(qMax(8.0, pen.width + 6));
    return s.createStroke(path);
}

bool ArrowFilled(int shape) {
    // Shapes not listed here are drawn with a white fill, except the open ones paint clears.
    return shape == asSolidArrow || shape == asRectangle || shape == asEllipse || shape == asDiamond;
}

QPainterPath ArrowPath(int shape, const QPointF& tip, const QPointF& from, double s) {
    QPainterPath path;
    QPointF d = tip - from;
    const double len = std::hypot(d.x(), d.y());
    // A zero-length end segment or asNone gives an empty path, so no head is drawn.
    if (len < 0.001 || shape == asNone) return path;
    d /= len;
    // s is the head's length along the line; n is perpendicular to it.
    const QPointF n(-d.y(), d.x());
    switch (shape) {
    case asSolidArrow:
        path.addPolygon(QPolygonF({tip, tip - d * s + n * s / 2, tip - d * s - n * s / 2, tip}));
        break;
    case asLineArrow:
        path.moveTo(tip - d * s + n * s / 2);
        path.lineTo(tip);
        path.lineTo(tip - d * s - n * s / 2);
        break;
    case asRectangle: {
        // The rectangle reaches 2h back from the tip and is 2h wide: s = 12 gives 8 by 8.
        const double h = s / 3;
        path.addPolygon(QPolygonF(
            {tip + n * h, tip - d * 2 * h + n * h, tip - d * 2 * h - n * h, tip - n * h, tip + n * h}));
        break;
    }
    case asEllipse:
        // Centred s/3 behind the tip with radius s/3, so the circle touches the tip.
        path.addEllipse(tip - d * s / 3, s / 3, s / 3);
        break;
    case asDiamond:
    // The angled diamond has the diamond's outline; ArrowFilled leaves it white.
    case asAngledDiamond:
        path.addPolygon(
            QPolygonF({tip, tip - d * s / 2 + n * s / 3, tip - d * s, tip - d * s / 2 - n * s / 3, tip}));
        break;
    case asHalfLine:
        path.moveTo(tip - d * s + n * s / 2);
        path.lineTo(tip);
        break;
    default:
        break;
    }
    return path;
}

void DLine::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
    p->setRenderHint(QPainter::Antialiasing);
    QPen qp = pen.toQPen();
    if (isSelected()) qp.setColor(QColor(0, 120, 215));
    p->setPen(qp);
    p->setBrush(Qt::NoBrush);
    p->drawPolyline(QPolygonF(QVector<QPointF>(m_points.begin(), m_points.end())));
    // Heads grow with the pen: width 1 gives 12.
    const double size = 10 + pen.width * 2;
    // Heads use a solid pen so dashed lines keep whole heads.
    QPen solid = qp;
    solid.setStyle(Qt::SolidLine);
    p->setPen(solid);
    auto head = [&](int shapeId, const QPointF& tip, const QPointF& from) {
        const QPainterPath a = ArrowPath(shapeId, tip, from, size);
        p->setBrush(ArrowFilled(shapeId) ? QBrush(qp.color()) : QBrush(Qt::white));
        if (shapeId == asLineArrow || shapeId == asHalfLine) p->setBrush(Qt::NoBrush);
        p->drawPath(a);
    };
    // Each head points along its end segment, away from the neighbouring point.
    head(targetArrow, m_points.last(), m_points[m_points.size() - 2]);
    head(sourceArrow, m_points.first(), m_points[1]);
    if (!text.isEmpty() && !editingText) {
        const QFont f = font.toQFont();
        p->setPen(font.color);
        // textRect already includes the margin in its width, so it is taken back off horizontally
        // only.
        const QRectF tr = textRect().adjusted(kTextMargin, 0, -kTextMargin, 0);
        DrawTextLayout(*p, f, LayoutText(f, tr, 1, 1, text));
    }
    if (isSelected()) {
        p->setPen(QPen(Qt::black, 1));
        p->setBrush(Qt::white);
        for (const QPointF& pt : m_points)
            p->drawRect(QRectF(pt.x() - 3, pt.y() - 3, 6, 6));
    }
}

// ---------------------------------------------------------------- text layout

DTextLayout LayoutText(const QFont& font, const QRectF& r, int hAlign, int vAlign, const QString& text) {
    DTextLayout out;
    const QFontMetricsF fm(font);
    const double lh = fm.height();
    // A width of at least 1 keeps breaking and eliding from looping on empty rectangles.
    const double width = std::max(1.0, r.width());
    // The lines of every paragraph, broken to the width.
    QStringList rows;
    for (const QString& para : text.split(u'\n')) {
        // An empty paragraph still takes a row, so blank lines keep their height.
        if (para.isEmpty()) {
            rows << QString();
            continue;
        }
        QTextLayout tl(para, font);
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        tl.setTextOption(opt);
        tl.beginLayout();
        for (QTextLine line = tl.createLine(); line.isValid(); line = tl.createLine()) {
            // A pixel of slack: a text measured to fit must not break on rounding.
            line.setLineWidth(width + 1);
            // Rows are trimmed so spaces at a break do not shift alignment.
            rows << para.mid(line.textStart(), line.textLength()).trimmed();
        }
        tl.endLayout();
    }
    // At least one line is drawn, even in a cell lower than a line.
    const int fit = std::max(1, static_cast<int>(std::floor((r.height() + 0.5) / lh)));
    // Worked case: height 40 with 15 pixel lines gives floor(40.5 / 15) = 2 rows.
    if (rows.size() > fit) {
        rows = rows.mid(0, fit);
        QString last = rows.last();
        const QString dots(QChar(0x2026));
        // Characters are dropped until the row plus the ellipsis fits; if none fit, the row is the
        // ellipsis alone.
        while (!last.isEmpty() && fm.horizontalAdvance(last + dots) > width)
            last.chop(1);
        rows.last() = last.trimmed() + dots;
        out.elided = true;
    }
    const double total = lh * rows.size();
    // vAlign 0 is top, 2 bottom, anything else middle; hAlign below uses the same values for left,
    // right and centre.
    double y = vAlign == 0 ? r.top() : vAlign == 2 ? r.bottom() - total : r.top() + (r.height() - total) / 2;
    for (const QString& row : rows) {
        // A row is never wider than the rectangle.
        const double w = std::min(width, fm.horizontalAdvance(row));
        const double x = hAlign == 0 ? r.left() : hAlign == 2 ? r.right() - w : r.left() + (r.width() - w) / 2;
        out.lines.push_back({row, QRectF(x, y, w, lh)});
        y += lh;
    }
    return out;
}

void DrawTextLayout(QPainter& p, const QFont& font, const DTextLayout& layout) {
    p.setFont(font);
    const double ascent = QFontMetricsF(font).ascent();
    for (const DTextLayout::Line& l : layout.lines)
        p.drawText(QPointF(l.rect.left(), l.rect.top() + ascent), l.text);
}

// ---------------------------------------------------------------- UML class members

void ParseClassMembers(const QString& text, std::vector<UmlMember>& attributes,
                       std::vector<UmlMember>& operations) {
    attributes.clear();
    operations.clear();
    // Any of the three line-break conventions splits the text.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    const struct {
        QChar sign;
        UmlVisibility vis;
    } passes[] = {{u'-', UmlVisibility::uvPrivate},
                  {u'#', UmlVisibility::uvProtected},
                  {u'+', UmlVisibility::uvPublic}};
    // One pass per sign, so members come out private, then protected, then public, each in text
    // order; lines not starting with a sign are skipped.
    for (const auto& pass : passes) {
        for (const QString& raw : lines) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.at(0) != pass.sign) continue;
            UmlMember m;
            m.visibility = pass.vis;
            const int paren = line.indexOf(u'(');
            if (paren >= 0) {
                // An operation's name is everything between the sign and the first '(' with
                // parameters dropped, so "+Save(x)" gives "Save"; typeName is left empty.
                m.name = line.mid(1, paren - 1);
                operations.push_back(m);
            } else {
                m.name = line.mid(1).trimmed();
                attributes.push_back(m);
            }
        }
    }
}

void RebuildUMLClassBlock(DBlock& block) {
    // The scene is told before the members change, since they can change the drawn area.
    block.willChange();
    ParseClassMembers(block.stringData, block.attributes, block.operations);
    block.update();
}

QList<QPointF> SpiralPoints() {
    QList<QPointF> pts;
    pts.reserve(241);
    // Angles step 0.125 radians to 30 (about 4.8 turns) while the radius grows evenly from 0 to 50
    // around (50, 50).
    for (int i = 0; i <= 240; ++i) {
        const double t = i * 0.125;
        const double r = 50.0 * i / 240.0;
        pts << QPointF(50 + r * std::cos(t), 50 + r * std::sin(t));
    }
    return pts;
}
