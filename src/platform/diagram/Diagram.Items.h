#pragma once
// The controls of a diagram: blocks (with text cells, pen, fill, font, shadow
// and link points), lines between link points with arrow heads at both ends,
// and group blocks. Block kinds are registered by id.
#include "platform/Json.h"

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <vector>

class TDiagram;
class DLine;

struct DPen {
    QColor color = Qt::black;
    double width = 1;
    int style = 1; // Qt::PenStyle: 0 none, 1 solid, 2 dash, 3 dot, 4 dash-dot, 5 dash-dot-dot
    QPen toQPen() const;
    bool operator==(const DPen&) const = default;
};

struct DBrush {
    QColor color = Qt::white;
    int style = 1; // Qt::BrushStyle: 0 none, 1 solid, ...
    QBrush toQBrush() const;
    bool operator==(const DBrush&) const = default;
};

struct DFont {
    QString family = QStringLiteral("DejaVu Sans");
    int size = 9;
    bool bold = false, italic = false, underline = false;
    QColor color = Qt::black;
    QFont toQFont() const;
    bool operator==(const DFont&) const = default;
};

struct DShadow {
    bool visible = false;
    int hOffset = 4, vOffset = 4; // -100..100
    QColor color = QColor(0x80, 0x80, 0x80);
    bool operator==(const DShadow&) const = default;
};

struct DTextCell {
    QString text;
    bool visible = true;
    bool ownFont = false; // false: the cell follows the block's font
    DFont font;
    int hAlign = 1; // 0 left, 1 centre, 2 right
    int vAlign = 1; // 0 top, 1 middle, 2 bottom
    bool operator==(const DTextCell&) const = default;
};

enum class UmlVisibility { uvPrivate, uvProtected, uvPublic };

struct UmlMember {
    QString name;
    UmlVisibility visibility = UmlVisibility::uvPublic;
    QString typeName; // attribute type or operation return type
    bool operator==(const UmlMember&) const = default;
};

// A link point in the block's 100 x 100 unit box, with the side it faces.
enum class LinkOrientation { aoUp, aoDown, aoLeft, aoRight };
struct DLinkPoint {
    QPointF unit;
    LinkOrientation orientation = LinkOrientation::aoUp;
};

class DBlock;

// What a block kind brings: caption, palette category, default size and texts,
// its drawing, its link points and the rectangle of each text cell.
struct DBlockKind {
    QString id;
    QString caption;
    QString category;
    QSizeF defaultSize{100, 60};
    QStringList defaultCells{QString()};
    DBrush defaultBrush;
    // Draws the shape into r (block coordinates); the text cells are drawn afterwards.
    std::function<void(QPainter&, const DBlock&, const QRectF& r)> paint;
    // Link points; empty: the middles of the four edges.
    std::function<std::vector<DLinkPoint>(const DBlock&)> linkPoints;
    // Rectangle of text cell i in block coordinates; empty: the whole block.
    std::function<QRectF(const DBlock&, int i)> cellRect;
};

// The registry of block kinds (filled once with the program's kinds).
class DBlockRegistry {
public:
    static void add(const DBlockKind& kind);
    static const DBlockKind* find(const QString& id);
    static QStringList ids();
};

enum ControlType { ctBlock = QGraphicsItem::UserType + 1, ctLine = QGraphicsItem::UserType + 2 };

class DBlock : public QGraphicsItem {
public:
    explicit DBlock(const QString& kindId);
    ~DBlock() override;
    int type() const override { return ctBlock; }

    int id = 0;
    QString kindId;
    DPen pen;
    DBrush brush;
    DFont font;
    DShadow shadow;
    std::vector<DTextCell> cells;
    QString stringData;                // UML class: the member text
    std::vector<UmlMember> attributes; // UML class
    std::vector<UmlMember> operations; // UML class

    const DBlockKind* kind() const;
    bool isGroup() const { return kindId == QLatin1String("TGroupBlock"); }
    bool isUmlClass() const { return kindId == QLatin1String("TUMLClassBlock"); }
    bool inGroup() const;
    DBlock* group() const;
    QList<DBlock*> members() const;

    // Geometry: left/top in scene coordinates (unrotated), size, angle in degrees.
    QRectF geometry() const;
    void setGeometry(const QRectF& r);
    double width() const { return m_size.width(); }
    double height() const { return m_size.height(); }
    void setSize(const QSizeF& s);
    int angle() const { return m_angle; }
    void setAngle(int degrees); // stored modulo 360, snapped to 45-degree steps

    std::vector<DLinkPoint> linkPoints() const;
    QPointF linkPointScene(int index) const;
    QRectF cellRect(int index) const;
    int defaultCell() const { return cells.empty() ? -1 : 0; }

    // Call before changing texts, members or fonts that change the drawn area.
    void willChange() { prepareGeometryChange(); }

    // Group blocks take their size from their members.
    void updateGroupBounds();

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* p, const QStyleOptionGraphicsItem* opt, QWidget* w) override;

    // Lines attached to this block.
    QList<DLine*> lines;
    // The cell whose text is being edited in place (not drawn meanwhile); -1: none.
    int editedCell = -1;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    QSizeF m_size{100, 60};
    int m_angle = 0;
};

// Arrow shapes at the ends of a line.
enum ArrowShape {
    asNone,
    asSolidArrow,
    asLineArrow,
    asRectangle,
    asEllipse,
    asDiamond,
    asAngledDiamond,
    asHalfLine
};

class DLine : public QGraphicsItem {
public:
    explicit DLine(const QString& kindId);
    ~DLine() override;
    int type() const override { return ctLine; }

    int id = 0;
    QString kindId;
    DPen pen;
    DFont font;
    QString text;
    int sourceArrow = asNone, targetArrow = asNone;
    // The text is being edited in place (not drawn meanwhile).
    bool editingText = false;
    // Call before changing the text or the font.
    void willChange() { prepareGeometryChange(); }
    // Where the text is drawn (scene coordinates): beside the middle of the middle
    // segment, above a level one, never crossed by it.
    QRectF textRect() const;

    // Points in scene coordinates; the first and the last follow their blocks when linked.
    QList<QPointF> points() const { return m_points; }
    void setPoints(const QList<QPointF>& pts);
    void setPoint(int i, const QPointF& p);

    DBlock* source() const { return m_source; }
    DBlock* target() const { return m_target; }
    int sourcePoint() const { return m_sourcePoint; }
    int targetPoint() const { return m_targetPoint; }
    void linkSource(DBlock* b, int point);
    void linkTarget(DBlock* b, int point);
    // Lets go of a block that is being deleted (the end stays where it is).
    void unlink(DBlock* b);
    // Moves the linked ends onto their blocks' link points.
    void follow();

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* p, const QStyleOptionGraphicsItem* opt, QWidget* w) override;

private:
    QList<QPointF> m_points{QPointF(0, 0), QPointF(100, 0)};
    DBlock* m_source = nullptr;
    DBlock* m_target = nullptr;
    int m_sourcePoint = 0, m_targetPoint = 0;
};

// Path of an arrow head of the given shape whose tip is at `tip`, pointing away from `from`.
QPainterPath ArrowPath(int shape, const QPointF& tip, const QPointF& from, double size);
// True for shapes drawn filled with the line's colour.
bool ArrowFilled(int shape);

// Inner margin of the texts drawn in blocks and on lines.
constexpr double kTextMargin = 4;

// Text laid out into a rectangle as the canvas draws it: broken at word
// boundaries (inside a word only when the word is wider than the rectangle)
// and at line breaks, aligned, and, when it needs more lines than fit, cut
// after the last line that fits, which then ends with an ellipsis.
struct DTextLayout {
    struct Line {
        QString text;
        QRectF rect;
    };
    QList<Line> lines;
    bool elided = false;
};
DTextLayout LayoutText(const QFont& font, const QRectF& r, int hAlign, int vAlign, const QString& text);
void DrawTextLayout(QPainter& p, const QFont& font, const DTextLayout& layout);

// Rebuilds the attributes and operations of a UML class block from its member text.
void RebuildUMLClassBlock(DBlock& block);
// The size a UML class block needs to show its name and every member whole.
QSizeF UmlClassMinimumSize(const DBlock& block);
// Grows a UML class block (never shrinks it) to UmlClassMinimumSize.
void FitUMLClassBlock(DBlock& block);
// The text of a member as a class block shows it ("-nombre", "+Guardar()").
QString UmlMemberText(const UmlMember& m, bool operation);
// The members parsed from a member text (attributes and operations), grouped by visibility.
void ParseClassMembers(const QString& text, std::vector<UmlMember>& attributes,
                       std::vector<UmlMember>& operations);

// The spiral of the spiral block in its 100 x 100 unit box: 241 points from the centre.
QList<QPointF> SpiralPoints();

// Registers the program's block kinds (once).
void RegisterDiagramBlocks();

// Line kinds: plain line, UML communication, extend and include lines.
bool IsLineKind(const QString& id);
QStringList LineKindIds();
// Sets the pen style, target arrow and text of the line's kind.
void ApplyLineKind(DLine& line);
