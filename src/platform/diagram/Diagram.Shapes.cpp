// The block kinds of the program: UML (actor, use case, class), text, the
// system boundary and the spiral, and a few basic shapes.
#include "platform/diagram/Diagram.Items.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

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

double classHeaderHeight(const DBlock& b) {
    return QFontMetricsF(b.font.toQFont()).height() * 1.6 + 4;
}

void setPenBrush(QPainter& p, const DBlock& b, bool fill = true) {
    p.setPen(b.pen.toQPen());
    p.setBrush(fill ? b.brush.toQBrush() : QBrush(Qt::NoBrush));
}

// The rectangle outline used by the system boundary and the spiral's plain form.
QPolygonF outline(const QRectF& r) {
    return QPolygonF({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft(), r.topLeft()});
}

std::vector<DLinkPoint> topMiddleOnly(const DBlock&) {
    return {{QPointF(50, 0), LinkOrientation::aoUp}};
}

} // namespace

void RegisterDiagramBlocks() {
    static bool done = false;
    if (done) return;
    done = true;
    DBrush noFill;
    noFill.style = 0;

    DBlockKind actor;
    actor.id = QStringLiteral("TUMLActorBlock");
    actor.caption = QStringLiteral("Actor");
    actor.category = QStringLiteral("UML");
    actor.defaultSize = QSizeF(30, 60);
    actor.defaultCells = {QStringLiteral("Actor")};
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
    actor.cellRect = [](const DBlock& b, int) {
        const double fh = QFontMetricsF(b.font.toQFont()).height();
        return QRectF(-40, b.height() + 2, b.width() + 80, fh * 2 + 2);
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
        const QFont f = b.font.toQFont();
        const double lh = QFontMetricsF(f).height();
        const double hh = classHeaderHeight(b);
        const double attrH = qMax(lh, lh * static_cast<double>(b.attributes.size())) + 6;
        p.drawLine(QPointF(0, hh), QPointF(r.width(), hh));
        if (hh + attrH < r.height()) p.drawLine(QPointF(0, hh + attrH), QPointF(r.width(), hh + attrH));
        p.setFont(f);
        p.setPen(b.font.color);
        p.setClipRect(r);
        double y = hh + 3;
        for (const UmlMember& m : b.attributes) {
            QString t = visSign(m.visibility) + m.name;
            if (!m.typeName.isEmpty()) t += QStringLiteral(": ") + m.typeName;
            p.drawText(QRectF(5, y, r.width() - 8, lh), Qt::AlignLeft | Qt::AlignVCenter, t);
            y += lh;
        }
        y = hh + attrH + 3;
        for (const UmlMember& m : b.operations) {
            QString t = visSign(m.visibility) + m.name + QStringLiteral("()");
            if (!m.typeName.isEmpty()) t += QStringLiteral(": ") + m.typeName;
            p.drawText(QRectF(5, y, r.width() - 8, lh), Qt::AlignLeft | Qt::AlignVCenter, t);
            y += lh;
        }
    };
    cls.cellRect = [](const DBlock& b, int) { return QRectF(2, 0, b.width() - 4, classHeaderHeight(b)); };
    DBlockRegistry::add(cls);

    DBlockKind text;
    text.id = QStringLiteral("TTextBlock");
    text.caption = QStringLiteral("Texto");
    text.category = QStringLiteral("Básicos");
    text.defaultSize = QSizeF(100, 30);
    text.defaultCells = {QStringLiteral("Texto")};
    text.defaultBrush = noFill;
    text.paint = [](QPainter&, const DBlock&, const QRectF&) {};
    DBlockRegistry::add(text);

    DBlockKind system;
    system.id = QStringLiteral("TDFSystem");
    system.caption = QStringLiteral("Sistema");
    system.category = QStringLiteral("Básicos");
    system.defaultSize = QSizeF(200, 240);
    system.defaultBrush = noFill;
    system.paint = [](QPainter& p, const DBlock& b, const QRectF& r) {
        setPenBrush(p, b, false);
        p.drawPolyline(outline(r));
    };
    system.linkPoints = topMiddleOnly;
    system.cellRect = [](const DBlock& b, int) {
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
        t.scale(r.width() / 100.0, r.height() / 100.0);
        p.drawPath(t.map(path));
    };
    spiral.linkPoints = topMiddleOnly;
    DBlockRegistry::add(spiral);

    DBlockKind rect;
    rect.id = QStringLiteral("TRectangleBlock");
    rect.caption = QStringLiteral("Rectángulo");
    rect.category = QStringLiteral("Básicos");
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
        p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                                 QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())}));
    };
    DBlockRegistry::add(diamond);

    // Group blocks have no drawing of their own.
    DBlockKind group;
    group.id = QStringLiteral("TGroupBlock");
    group.caption = QStringLiteral("Grupo");
    group.category = QString();
    group.defaultCells = {};
    group.defaultBrush = noFill;
    DBlockRegistry::add(group);
}

// Line kinds: id, pen style, arrow at the target, text.
struct DLineKind {
    const char* id;
    const char* caption;
    int penStyle;
    int targetArrow;
    const char* text;
};

const DLineKind kLineKinds[] = {
    {"TDiagramLine", "Line", 1, asSolidArrow, ""},
    {"TUMLGenericLine_comm", "Communication", 1, asNone, ""},
    {"TUMLGenericLine_extends", "Extend", 2, asLineArrow, "<<extend>>"},
    {"TUMLGenericLine_uses", "Include", 2, asLineArrow, "<<include>>"},
};

bool IsLineKind(const QString& id) {
    for (const DLineKind& k : kLineKinds)
        if (id == QLatin1String(k.id)) return true;
    return false;
}

QStringList LineKindIds() {
    QStringList out;
    for (const DLineKind& k : kLineKinds)
        out << QString::fromLatin1(k.id);
    return out;
}

void ApplyLineKind(DLine& line) {
    for (const DLineKind& k : kLineKinds)
        if (line.kindId == QLatin1String(k.id)) {
            line.pen.style = k.penStyle;
            line.targetArrow = k.targetArrow;
            line.text = QString::fromLatin1(k.text);
        }
}
