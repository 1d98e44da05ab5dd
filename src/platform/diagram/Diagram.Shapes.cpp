// The block kinds of the program: UML (actor, use case, class), text, the
// system boundary and the spiral, and a few basic shapes.
#include "platform/diagram/Diagram.Items.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

namespace {

// Maps a member's visibility to its UML prefix sign; a value outside the three listed falls
// through to an empty string, so the member is written with no sign.
QString visSign(UmlVisibility v) {
    switch (v) {
    case UmlVisibility::uvPrivate:
        return QStringLiteral("-");
    case UmlVisibility::uvProtected:
        return QStringLiteral("#");
    case UmlVisibility::uvPublic:
        return QStringLiteral("+");
    }
    return {};
}

// The name compartment is at least 1.6 lines plus 4 pixels tall, or taller when the name's lines
// need it. With a 15-pixel line and a two-line name, it is the larger of 28 and 30 + 2 *
// kTextMargin. An absent or empty name cell counts as one row.
double classHeaderHeight(const DBlock& b) {
    const QString name = b.cells.empty() ? QString() : b.cells.front().text;
    const qsizetype rows = std::max<qsizetype>(1, name.split(u'\n').size());
    const double lh = QFontMetricsF(b.font.toQFont()).height();
    return std::max(lh * 1.6 + 4, lh * static_cast<double>(rows) + 2 * kTextMargin);
}

// The widest an actor's name is written before a single word is broken.
constexpr double kActorNameMaxWidth = 320;

// Space above and below the rows of a member compartment.
constexpr double kClassPad = 3;

// The compartments of a class block: the name, the attributes, the operations.
struct ClassLayout {
    // line is the font's line height; header, attrHeight and opHeight are the heights of the three
    // compartments, stacked from the top in that order.
    double line = 0, header = 0, attrHeight = 0, opHeight = 0;
};
ClassLayout classLayout(const DBlock& b) {
    ClassLayout l;
    l.line = QFontMetricsF(b.font.toQFont()).height();
    l.header = classHeaderHeight(b);
    // Each compartment holds at least one row, so an empty list still gets a strip. With a
    // 15-pixel line and no members, the strip is 15 + 2 * 3 = 21 tall.
    auto compartment = [&](size_t n) { return l.line * static_cast<double>(std::max<size_t>(1, n)) + 2 * kClassPad; };
    l.attrHeight = compartment(b.attributes.size());
    l.opHeight = compartment(b.operations.size());
    return l;
}

// Passing fill as false leaves the inside unpainted whatever the block's brush is. The
// outline-only kinds below rely on this.
void setPenBrush(QPainter& p, const DBlock& b, bool fill = true) {
    p.setPen(b.pen.toQPen());
    p.setBrush(fill ? b.brush.toQBrush() : QBrush(Qt::NoBrush));
}

// The rectangle outline used by the system boundary and the spiral's plain form.
QPolygonF outline(const QRectF& r) {
    // Repeats the first corner at the end because the shape is drawn with drawPolyline, which does
    // not close it.
    return QPolygonF({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft(), r.topLeft()});
}

// Kinds that use this have a single link point, at (50, 0) facing up, whatever their size or
// cells.
std::vector<DLinkPoint> topMiddleOnly(const DBlock&) {
    return {{QPointF(50, 0), LinkOrientation::aoUp}};
}

} // namespace

// Builds a member row from the sign, the name, "()" for an operation, and ": type" when a type is
// set. A public operation "run" with type "int" gives "+run(): int".
QString UmlMemberText(const UmlMember& m, bool operation) {
    QString t = visSign(m.visibility) + m.name;
    if (operation) t += QStringLiteral("()");
    if (!m.typeName.isEmpty()) t += QStringLiteral(": ") + m.typeName;
    return t;
}

// The width is the widest name row or member row with its margins. The height is the three
// compartments stacked. Both then get the pen width and are rounded up to whole pixels.
QSizeF UmlClassMinimumSize(const DBlock& b) {
    const ClassLayout l = classLayout(b);
    const QFontMetricsF fm(b.font.toQFont());
    double w = 0;
    // The name cell is 2 pixels in from each side, with the text margin inside it.
    if (!b.cells.empty())
        for (const QString& row : b.cells.front().text.split(u'\n'))
            w = std::max(w, fm.horizontalAdvance(row) + 2 * (kTextMargin + 2));
    for (const UmlMember& m : b.attributes)
        w = std::max(w, fm.horizontalAdvance(UmlMemberText(m, false)) + 2 * kTextMargin);
    for (const UmlMember& m : b.operations)
        w = std::max(w, fm.horizontalAdvance(UmlMemberText(m, true)) + 2 * kTextMargin);
    // Room for the pen, and a whole pixel.
    const double pen = b.pen.width;
    return QSizeF(std::ceil(w + pen + 1), std::ceil(l.header + l.attrHeight + l.opHeight + pen));
}

// The block only grows. A side already wide or tall enough keeps its size, and a block that
// already fits is left untouched.
void FitUMLClassBlock(DBlock& b) {
    const QSizeF need = UmlClassMinimumSize(b);
    const QSizeF now(b.width(), b.height());
    if (need.width() <= now.width() && need.height() <= now.height()) return;
    b.setSize(now.expandedTo(need));
}

void RegisterDiagramBlocks() {
    // Later calls return at once, so each kind is added to the registry only once.
    static bool done = false;
    if (done) return;
    done = true;
    // A brush with style 0. It is the default brush of the text, system, spiral and group kinds.
    DBrush noFill;
    noFill.style = 0;

    DBlockKind actor;
    actor.id = QStringLiteral("TUMLActorBlock");
    actor.caption = QStringLiteral("Actor");
    actor.category = QStringLiteral("UML");
    actor.defaultSize = QSizeF(30, 60);
    actor.defaultCells = {QStringLiteral("Actor")};
    // The head's diameter is 80% of the smaller of the width and a third of the height. The arms
    // are at 40% of the height, the body ends at 65%, and the legs run from there to the bottom
    // corners. At the default 30x60, the head is min(30, 20) * 0.8 = 16.
    actor.paint = [](QPainter& p, const DBlock& b, const QRectF& r) {
        setPenBrush(p, b);
        const double w = r.width(), h = r.height();
        const double head = qMin(w, h / 3) * 0.8;
        p.drawEllipse(QRectF(w / 2 - head / 2, 0, head, head));
        p.drawLine(QPointF(w / 2, head), QPointF(w / 2, h * 0.65));
        p.drawLine(QPointF(0, h * 0.4), QPointF(w, h * 0.4));
        p.drawLine(QPointF(w / 2, h * 0.65), QPointF(0, h));
        p.drawLine(QPointF(w / 2, h * 0.65), QPointF(w, h));
    };
    // The name is written whole under the figure, on as many lines as it
    // needs: the cell is as wide as the figure and 40 pixels either side, or
    // as its longest word (up to a bound, past which a word is broken), and
    // as high as the lines of the name at that width.
    actor.cellRect = [](const DBlock& b, int i) {
        // An index outside the cells is handled as an empty cell in the block's font, which still
        // yields a one-row rectangle.
        const DTextCell* c = i >= 0 && i < static_cast<int>(b.cells.size()) ? &b.cells[static_cast<size_t>(i)]
                                                                            : nullptr;
        const QFont f = (c && c->ownFont ? c->font : b.font).toQFont();
        const QFontMetricsF fm(f);
        const QString text = c ? c->text : QString();
        // A 30-wide actor starts with a 110-wide cell. A longer word widens it to that word plus
        // margins, but never past kActorNameMaxWidth; LayoutText then breaks any word that is
        // still too wide.
        double w = b.width() + 80;
        for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            w = std::max(w, std::min(kActorNameMaxWidth, std::ceil(fm.horizontalAdvance(word)) + 2 * kTextMargin));
        // Lines are counted at the cell's inner width, with a height of 1e6 so no line is cut off.
        // An empty name still counts one row.
        const qsizetype rows =
            std::max<qsizetype>(1, LayoutText(f, QRectF(0, 0, w - 2 * kTextMargin, 1e6), 1, 0, text).lines.size());
        // The cell is centred under the figure, 2 pixels below it. Because it is at least 80 wider
        // than the block, it reaches past both of the block's sides.
        return QRectF((b.width() - w) / 2, b.height() + 2, w,
                      fm.height() * static_cast<double>(rows) + 2 * kTextMargin + 2);
    };
    DBlockRegistry::add(actor);

    DBlockKind useCase;
    useCase.id = QStringLiteral("TUMLUseCaseBlock");
    useCase.caption = QStringLiteral("Caso de uso");
    useCase.category = QStringLiteral("UML");
    useCase.defaultSize = QSizeF(120, 50);
    useCase.defaultCells = {QStringLiteral("Caso de uso")};
    useCase.paint = [](QPainter& p, const DBlock& b, const QRectF& r) {
        setPenBrush(p, b);
        p.drawEllipse(r);
    };
    useCase.cellRect = [](const DBlock& b, int) {
        // The cell is inset 12% of the width from each side, keeping the text inside the curve of
        // the ellipse.
        return QRectF(b.width() * 0.12, 2, b.width() * 0.76, b.height() - 4);
    };
    DBlockRegistry::add(useCase);

    DBlockKind cls;
    cls.id = QStringLiteral("TUMLClassBlock");
    cls.caption = QStringLiteral("Clase");
    cls.category = QStringLiteral("UML");
    cls.defaultSize = QSizeF(140, 100);
    cls.defaultCells = {QStringLiteral("Clase")};
    cls.paint = [](QPainter& p, const DBlock& b, const QRectF& r) {
        setPenBrush(p, b);
        p.drawRect(r);
        // The block may be smaller than the layout wants. For that reason the
        // attributes/operations divider is drawn only when it falls inside the block.
        const ClassLayout l = classLayout(b);
        p.drawLine(QPointF(0, l.header), QPointF(r.width(), l.header));
        if (l.header + l.attrHeight < r.height())
            p.drawLine(QPointF(0, l.header + l.attrHeight), QPointF(r.width(), l.header + l.attrHeight));
        const QFont f = b.font.toQFont();
        const QFontMetricsF fm(f);
        p.setFont(f);
        // Member text is drawn with the font colour, replacing the outline pen set above.
        p.setPen(b.font.color);
        const double width = r.width() - 2 * kTextMargin;
        // Rows that do not fit end with a row of dots, never silently.
        auto rows = [&](const QStringList& texts, double top, double bottom) {
            // A row is drawn only if its whole line ends above bottom, allowing half a pixel of
            // slack. When a next row exists and would not fit, this row shows "…" instead, and the
            // next pass stops. With room for two lines and five attributes, row 0 is drawn, row 1
            // is the ellipsis, and row 2 breaks.
            double y = top + kClassPad;
            for (int i = 0; i < texts.size(); ++i) {
                const bool lastFits = y + l.line <= bottom + 0.5;
                const bool moreAfter = i + 1 < texts.size() && y + 2 * l.line > bottom + 0.5;
                if (!lastFits) break;
                const QString t = moreAfter ? QString(QChar(0x2026))
                                            : fm.elidedText(texts[i], Qt::ElideRight, width);
                p.drawText(QPointF(kTextMargin, y + fm.ascent()), t);
                y += l.line;
            }
        };
        QStringList attrs, ops;
        for (const UmlMember& m : b.attributes)
            attrs << UmlMemberText(m, false);
        for (const UmlMember& m : b.operations)
            ops << UmlMemberText(m, true);
        // Attribute rows stop at the block's bottom when it comes before their compartment's end.
        // Operation rows run to the block's bottom.
        rows(attrs, l.header, std::min(r.height(), l.header + l.attrHeight));
        rows(ops, l.header + l.attrHeight, r.height());
    };
    // Only the name compartment is an editable cell. Its 2-pixel inset matches the 2 added on each
    // side in UmlClassMinimumSize.
    cls.cellRect = [](const DBlock& b, int) { return QRectF(2, 0, b.width() - 4, classHeaderHeight(b)); };
    DBlockRegistry::add(cls);

    DBlockKind text;
    text.id = QStringLiteral("TTextBlock");
    text.caption = QStringLiteral("Texto");
    text.category = QStringLiteral("Básicos");
    text.defaultSize = QSizeF(100, 30);
    text.defaultCells = {QStringLiteral("Texto")};
    text.defaultBrush = noFill;
    // Paints nothing, so only the cell's text shows.
    text.paint = [](QPainter&, const DBlock&, const QRectF&) {};
    DBlockRegistry::add(text);

    DBlockKind system;
    system.id = QStringLiteral("TDFSystem");
    system.caption = QStringLiteral("Sistema");
    system.category = QStringLiteral("Básicos");
    system.defaultSize = QSizeF(200, 240);
    system.defaultBrush = noFill;
    system.paint = [](QPainter& p, const DBlock& b, const QRectF& r) {
        // Drawn as an outline only, whatever brush the block carries.
        setPenBrush(p, b, false);
        p.drawPolyline(outline(r));
    };
    system.linkPoints = topMiddleOnly;
    system.cellRect = [](const DBlock& b, int) {
        // A single title cell across the top, inset 4 pixels and 1.5 lines tall.
        return QRectF(4, 4, b.width() - 8, QFontMetricsF(b.font.toQFont()).height() * 1.5);
    };
    DBlockRegistry::add(system);

    DBlockKind spiral;
    spiral.id = QStringLiteral("TDFSpiral");
    spiral.caption = QStringLiteral("Espiral");
    spiral.category = QStringLiteral("Básicos");
    spiral.defaultSize = QSizeF(100, 100);
    spiral.defaultBrush = noFill;
    spiral.paint = [](QPainter& p, const DBlock& b, const QRectF& r) {
        setPenBrush(p, b, false);
        const QList<QPointF> pts = SpiralPoints();
        QPainterPath path(pts.first());
        for (int i = 1; i < pts.size(); ++i)
            path.lineTo(pts[i]);
        QTransform t;
        // SpiralPoints is taken to lie in a 100x100 frame. The scale stretches it to the block, so
        // a 200x100 spiral is drawn twice as wide as it is tall.
        t.scale(r.width() / 100.0, r.height() / 100.0);
        p.drawPath(t.map(path));
    };
    spiral.linkPoints = topMiddleOnly;
    DBlockRegistry::add(spiral);

    DBlockKind rect;
    rect.id = QStringLiteral("TRectangleBlock");
    rect.caption = QStringLiteral("Rectángulo");
    rect.category = QStringLiteral("Básicos");
    // No defaultSize is set here. The rounded rectangle, ellipse and diamond are copied from this
    // kind, so they share its category and size and replace only id, caption and paint.
    rect.paint = [](QPainter& p, const DBlock& b, const QRectF& r) {
        setPenBrush(p, b);
        p.drawRect(r);
    };
    DBlockRegistry::add(rect);

    DBlockKind round = rect;
    round.id = QStringLiteral("TRoundRectBlock");
    round.caption = QStringLiteral("Rectángulo redondeado");
    round.paint = [](QPainter& p, const DBlock& b, const QRectF& r) {
        setPenBrush(p, b);
        p.drawRoundedRect(r, 10, 10);
    };
    DBlockRegistry::add(round);

    DBlockKind ellipse = rect;
    ellipse.id = QStringLiteral("TEllipseBlock");
    ellipse.caption = QStringLiteral("Elipse");
    ellipse.paint = [](QPainter& p, const DBlock& b, const QRectF& r) {
        setPenBrush(p, b);
        p.drawEllipse(r);
    };
    DBlockRegistry::add(ellipse);

    DBlockKind diamond = rect;
    diamond.id = QStringLiteral("TDiamondBlock");
    diamond.caption = QStringLiteral("Rombo");
    diamond.paint = [](QPainter& p, const DBlock& b, const QRectF& r) {
        setPenBrush(p, b);
        // The diamond's corners are the midpoints of the rectangle's four sides.
        p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                                 QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())}));
    };
    DBlockRegistry::add(diamond);

    // Group blocks have no drawing of their own.
    DBlockKind group;
    group.id = QStringLiteral("TGroupBlock");
    group.caption = QStringLiteral("Grupo");
    // Empty category and no default cells.
    group.category = QString();
    group.defaultCells = {};
    group.defaultBrush = noFill;
    DBlockRegistry::add(group);
}

// Line kinds: id, pen style, arrow at the target, text.
struct DLineKind {
    // id is matched against DLine::kindId. penStyle, targetArrow and text are copied onto a line
    // of that kind by ApplyLineKind.
    const char* id;
    const char* caption;
    int penStyle;
    int targetArrow;
    const char* text;
};

// The extend and include kinds share pen style 2 and the line arrow, and differ only in their
// label.
const DLineKind kLineKinds[] = {
    {"TDiagramLine", "Line", 1, asSolidArrow, ""},
    {"TUMLGenericLine_comm", "Communication", 1, asNone, ""},
    {"TUMLGenericLine_extends", "Extend", 2, asLineArrow, "<<extend>>"},
    {"TUMLGenericLine_uses", "Include", 2, asLineArrow, "<<include>>"},
};

// A linear scan with an exact, case-sensitive match on the id.
bool IsLineKind(const QString& id) {
    for (const DLineKind& k : kLineKinds)
        if (id == QLatin1String(k.id)) return true;
    return false;
}

// Ids in table order.
QStringList LineKindIds() {
    QStringList out;
    for (const DLineKind& k : kLineKinds)
        out << QString::fromLatin1(k.id);
    return out;
}

// An unknown kindId leaves the line as it is. A match overwrites pen style, arrow and text, so any
// text the line had is replaced by the kind's label, which is empty for the first two kinds.
void ApplyLineKind(DLine& line) {
    for (const DLineKind& k : kLineKinds)
        if (line.kindId == QLatin1String(k.id)) {
            line.pen.style = k.penStyle;
            line.targetArrow = k.targetArrow;
            line.text = QString::fromLatin1(k.text);
        }
}
