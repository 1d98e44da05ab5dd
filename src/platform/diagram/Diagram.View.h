#pragma once
// The diagram canvas: zoom from 10 to 400 percent, page and snap grid in the
// background, inserting controls by kind id, moving and resizing with undo
// steps, linking line ends to blocks, text cells edited in place, rulers.
#include "platform/diagram/Diagram.Library.h"
#include "platform/diagram/Diagram.Scene.h"

#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QPointer>
#include <QWidget>

class DCellEditor;

class TDiagramView : public QGraphicsView {
    Q_OBJECT
public:
    explicit TDiagramView(TDiagram* diagram, QWidget* parent = nullptr);
    TDiagram* diagram() const { return m_diagram; }

    int zoom() const { return m_zoom; }
    void setZoom(int percent); // clamped to 10..400

    // The next click on the canvas inserts a control of this kind (empty: none).
    void setInsertKind(const QString& kindId);
    QString insertKind() const { return m_insertKind; }
    // The next click on the canvas places this library block there.
    void setInsertLibraryItem(const DLibItem& item);
    bool insertsLibraryItem() const { return m_insertLibrary; }

    // Text editing in place of a block's cell or of a line's text; F2 edits the
    // first selected control. The edit knows its control by id, never by
    // address: it ends (taken back) when the diagram's content is replaced, so
    // whoever replaces, saves, prints or exports a diagram commits it first.
    void editText(DBlock* block, int cell);
    void editLineText(DLine* line);
    void editSelectedText();
    bool isEditingText() const { return m_cellEditor != nullptr; }
    DBlock* editedBlock() const;
    int editedCell() const { return m_editCell; }
    DLine* editedLine() const;
    // The block a line end dropped at this scene point links to, with the link
    // point hit exactly (-1: none); null when the point is on no block.
    DBlock* linkTargetAt(const QPointF& scenePos, int* exactPoint = nullptr) const;
    // The control (top-level block or line) under a scene point; null when none.
    QGraphicsItem* controlAt(const QPointF& scenePos) const;
    // Ends the text edit, storing its text as one undo step (nothing when none is open).
    void commitTextEdit();
    // Ends the text edit and drops what was typed (Escape).
    void cancelTextEdit();
    // While a cell's text is edited: ends the edit and applies change to that
    // cell's own font (taking the block's font first), as one undoable step.
    // False when no text was being edited (nothing is done then).
    bool changeEditedCellFont(const std::function<void(DFont&)>& change);

    // Zero when no handle is under the point; else 1..8 (corners then edge middles).
    static int handleAt(const DBlock* b, const QPointF& scenePos);

signals:
    void zoomChanged(int percent);
    void insertDone();
    void contextMenuAt(const QPoint& globalPos);

protected:
    void drawBackground(QPainter* p, const QRectF& rect) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* e) override;

private:
    friend class DCellEditor;
    void linkEnd(DLine* line, bool source, const QPointF& scenePos);
    void startEditor(const QFont& font, const QString& text);
    void endTextEdit(bool keep);
    void placeEditor();
    // The link point of the block nearest to a scene point; -1 when none is within the
    // distance (a negative distance: any point).
    static int nearestLinkPoint(const DBlock* block, const QPointF& scenePos, double within);
    // A new line's source, unless dropped right on a point, faces the target end.
    void faceSourceToTarget(DLine* line);
    static constexpr double kExactLinkDistance = 6;

    TDiagram* m_diagram;
    int m_zoom = 100;
    QString m_insertKind;
    DLibItem m_insertItem;
    bool m_insertLibrary = false;
    // Mouse gestures.
    enum class Drag { None, Move, Resize, LineEnd, NewLine } m_drag = Drag::None;
    DBlock* m_resizeBlock = nullptr;
    int m_handle = 0;
    QRectF m_startGeom;
    QPointF m_pressScene;
    DLine* m_dragLine = nullptr;
    bool m_dragSource = false;
    bool m_sourceExact = false;
    bool m_shown = false;
    DCellEditor* m_cellEditor = nullptr;
    int m_editBlockId = 0; // the control being edited, by id (0: none)
    int m_editCell = -1;
    int m_editLineId = 0;
};

// A ruler along the top or the left of the canvas in the diagram's unit.
class TDiagramRuler : public QWidget {
    Q_OBJECT
public:
    TDiagramRuler(TDiagramView* view, Qt::Orientation o, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TDiagramView* m_view;
    Qt::Orientation m_orientation;
};

// The canvas with its two rulers, shown as the diagram settings ask.
class TDiagramEditor : public QWidget {
    Q_OBJECT
public:
    explicit TDiagramEditor(QWidget* parent = nullptr);
    TDiagram* diagram() const { return m_diagram; }
    TDiagramView* view() const { return m_view; }
    // Applies the settings of the diagram (rulers, background) to the widgets.
    void refreshSettings();

private:
    TDiagram* m_diagram;
    TDiagramView* m_view;
    TDiagramRuler* m_top;
    TDiagramRuler* m_left;
};

// Unit helpers: millimetres per unit (0 cm, 1 inch, 2 mm) and its symbol.
double MmPerUnit(int unit);
QString UnitSymbol(int unit);
