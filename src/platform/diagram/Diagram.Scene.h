#pragma once
// A diagram: its controls on a QGraphicsScene, its settings (unit, handles,
// background, snap grid, rulers, page), undo and redo with named steps,
// grouping, z-order, alignment, the clipboard and our own JSON format.
#include "platform/diagram/Diagram.Items.h"

#include <QGraphicsScene>
#include <QPageSize>
#include <QUndoStack>

struct DRuler {
    bool visible = false;
    QColor color = Qt::white;
    QColor gridColor = Qt::black;
    QColor tickColor = Qt::black;
    bool operator==(const DRuler&) const = default;
};

struct DSnapGrid {
    bool active = false, force = false, visible = false, snapToRuler = false;
    QColor penColor = Qt::black;
    int penStyle = 0; // 0 solid, 1 dash, 2 dot
    int penWidth = 1;
    int style = 0; // 0 lines, 1 dots
    double sizeX = 8, sizeY = 8;
    bool operator==(const DSnapGrid&) const = default;
};

struct DSettings {
    int measUnit = 0;     // 0 centimetres, 1 inches, 2 millimetres
    int handlesStyle = 0; // 0 classic, 1 round
    QColor background = Qt::white;
    DSnapGrid snapGrid;
    DRuler leftRuler, topRuler;
    int paperId = QPageSize::A4;
    int orientation = 0; // 0 portrait, 1 landscape
    double marginTop = 25.4, marginLeft = 25.4, marginRight = 25.4, marginBottom = 25.4; // millimetres
    bool operator==(const DSettings&) const = default;
};

// The alignment commands, in the order of their menu.
enum DAlign {
    alignLeftEdge,
    alignRightEdge,
    alignTopEdge,
    alignBottomEdge,
    alignHorzCenter,
    alignVertCenter,
    sameWidth,
    sameHeight,
    sameSize,
    spaceEquallyHorz,
    spaceEquallyVert,
    centerHorzPage,
    centerVertPage,
    TextAlignLeft,
    TextAlignRight,
    TextAlignCenter,
    VertAlignTop,
    VertAlignCenter,
    VertAlignBot,
    DAlignCount
};
// The language id (and action name) of an alignment command.
QString AlignName(int a);

enum class DLoadResult { Ok, Empty, Foreign };

// Screen pixels per millimetre at 100 % (96 pixels per inch).
constexpr double kPxPerMm = 96.0 / 25.4;

class TDiagram : public QGraphicsScene {
    Q_OBJECT
public:
    explicit TDiagram(QObject* parent = nullptr);
    ~TDiagram() override;

    const DSettings& settings() const { return m_settings; }
    void setSettings(const DSettings& s);

    // Controls: inserting by kind id (blocks and lines), finding, listing.
    QGraphicsItem* insertControl(const QString& kindId, const QPointF& pos);
    DBlock* insertBlock(const QString& kindId, const QPointF& pos);
    DLine* insertLine(const QString& kindId, const QPointF& from, const QPointF& to);
    QGraphicsItem* findById(int id) const;
    QList<QGraphicsItem*> controls() const; // top-level controls by z-order
    int controlCount() const { return controls().size(); }
    // Selected top-level controls in the order in which they were selected.
    QList<QGraphicsItem*> selection() const;
    QList<DBlock*> selectedBlocks() const;
    QList<DLine*> selectedLines() const;
    void selectOnly(const QList<QGraphicsItem*>& items);

    DBlock* groupSelection();
    bool ungroupSelection();
    bool canGroup() const;
    bool canUngroup() const;
    void deleteSelection();
    void bringToFront();
    void sendToBack();
    void align(int kind);
    void setSelectionAngle(int degrees);

    void copy();
    void cut();
    bool paste();

    // Undo with named steps: a step holds the diagram before and after a change.
    QUndoStack* undoStack() { return &m_undo; }
    void beginChange();
    void endChange(const QString& name);
    void cancelChange() {
        m_before.clear();
        m_depth = 0;
    }

    // Our own file format.
    JsonValue toJson() const;
    QByteArray save() const;
    // Replaces the content; Foreign and Empty leave an empty diagram.
    DLoadResult load(const QByteArray& data);
    // The last load took apart groups nested deeper than kMaxGroupDepth: a
    // save writes the diagram so.
    bool flattened() const { return m_flattened; }
    void clearDiagram();
    static bool isOurFormat(const QByteArray& data);

    // A diagram that could not be read is shown empty and may not be edited.
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool ro);

    QPointF snapPoint(const QPointF& p) const;
    QRectF contentRect() const;
    // Printable area of one page in scene pixels, and the number of pages the content covers.
    QSizeF pagePixels() const; // the whole paper
    QRectF printablePixels() const;
    // The area of the scene printed on the first page (origin at 0, 0).
    QRectF pageArea() const;
    int pageCount() const;
    QRectF pageSceneRect(int page) const; // 1-based

    // Serialising single controls (clipboard and library blocks). A group
    // nested deeper than kMaxGroupDepth is written with the blocks below it as
    // its members.
    JsonValue controlToJson(QGraphicsItem* item) const { return controlToJson(item, 1); }
    // Adds controls read from JSON with new ids (links between them kept); returns the new top-level
    // controls.
    QList<QGraphicsItem*> addControlsFromJson(const JsonValue& arr, const QPointF& offset);

    void emitModified() { emit modified(); }
    void notifyMouseUp(QGraphicsItem* it) { emit controlMouseUp(it); }
    void notifyDoubleClick(QGraphicsItem* it) { emit controlDoubleClicked(it); }

signals:
    void modified();
    // The controls are about to be replaced or removed all at once (load, undo, clear).
    void contentAboutToBeReplaced();
    void controlInserted(QGraphicsItem* item);
    void controlDoubleClicked(QGraphicsItem* item);
    void controlMouseUp(QGraphicsItem* item);
    void orderedSelectionChanged();

private:
    friend class DSnapshotCommand;
    void restore(const QByteArray& data);
    void readJson(const JsonValue& doc);
    JsonValue controlToJson(QGraphicsItem* item, int level) const;
    void onSelectionChanged();
    int nextId() { return ++m_lastId; }
    double maxZ() const;
    double minZ() const;

    DSettings m_settings;
    QUndoStack m_undo;
    QByteArray m_before;
    int m_depth = 0;
    QList<int> m_selOrder;
    int m_lastId = 0;
    bool m_readOnly = false;
    bool m_restoring = false;
    bool m_flattened = false;
};

// Groups nest at most this deep: a control of the diagram is at level 1, the
// members of a group one level below it. Deeper groups read from a file are
// taken apart into their blocks at the deepest level, so that no walk of a
// damaged file or of the scene can exhaust the stack.
constexpr int kMaxGroupDepth = 32;
// Bounds the nesting of groups in place, without recursion: controls is an
// array of controls or a single control. Call on parsed JSON before reading it.
// True when groups deeper than the limit were taken apart.
bool BoundGroupNesting(JsonValue& controls);
// How many groups a block is nested in (0 for a block outside any group), and
// how many levels of groups it holds (0 for a plain block).
int GroupHeight(const class DBlock* b);

// Settings to and from JSON.
JsonValue SettingsToJson(const DSettings& s);
DSettings SettingsFromJson(const JsonValue& j);
