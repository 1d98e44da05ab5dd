#pragma once
// The format controls of the editors that draw diagrams (the diagram page and
// the use-case drawing): line style and width, font, font size and text
// colour, and where an editor asks for them pen colour, fill colour, fill
// pattern and transparency; the bold, italic and underline actions; and the
// changes all of them make to the selection. Each editor places the controls
// on its own bars, in its own order.
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

class QAction;
class QColor;
class QComboBox;
class QFontComboBox;
class QGraphicsItem;
class QToolButton;
class QWidget;
class DBlock;
class DLine;
class TDiagram;
class TDiagramEditor;

class TDiagramFormatBar : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Pen colour and fill colour buttons, fill pattern and transparency boxes.
        bool fillControls = false;
        // The line styles end with "no line".
        bool noLineStyle = false;
        int fontBoxWidth = 150;
    };
    // The controls are created as children of `owner`, which also parents the colour dialogs.
    TDiagramFormatBar(TDiagramEditor* editor, QWidget* owner, const Options& options);

    QComboBox* lineStyle() const { return m_lineStyle; }
    QComboBox* lineWidth() const { return m_lineWidth; }
    QFontComboBox* font() const { return m_font; }
    QComboBox* fontSize() const { return m_fontSize; }
    QToolButton* fontColor() const { return m_fontColor; }
    // Null unless fillControls.
    QToolButton* penColor() const { return m_penColor; }
    QToolButton* fillColor() const { return m_fillColor; }
    QComboBox* brushStyle() const { return m_brushStyle; }
    QComboBox* transparency() const { return m_transparency; }

    // The hints of the controls (again after a change of language).
    void loadCaptions();

    // Bold, italic and underline: each toggles its style on the current text.
    void setStyleActions(QAction* bold, QAction* italic, QAction* underline);
    // Enables and checks the style actions after the current text cell.
    void updateStyleActions();

    // Shows the font of `control` when it is the only control selected and
    // not a group; with fillControls, the pen and fill colours of the first
    // selected control.
    void showFontOf(QGraphicsItem* control);
    void showColorsOfSelection();

    // Changes every selected block (the members of a selected group, at any
    // depth, in place of the group) and line, as one undo step named `step`.
    // Nothing happens on a read-only diagram or without a selection.
    void applyToSelection(const QString& step, const std::function<void(DBlock*)>& onBlock,
                          const std::function<void(DLine*)>& onLine = {});
    void applyPenColor(const QColor& color);
    void applyFillColor(const QColor& color);

    // The text cell the style actions work on: the cell being edited; else the
    // first selected control (in a group, its backmost member, descending)
    // and its default cell or the next visible one; (null, -1) when none.
    QPair<DBlock*, int> currentTextCell() const;
    // Sets bold (0), italic (1) or underline (2) on or off: on the cell being
    // edited, else on every selected control that is not a group, with its
    // cells that have a font of their own.
    void applyFontStyle(int style, bool on);

private:
    TDiagram* diagram() const;
    QToolButton* colorButton(const QString& name, const QString& letter,
                             const std::function<void(const QColor&)>& apply);
    void applyFont(const std::function<void(struct DFont&)>& set);

    TDiagramEditor* m_editor;
    QWidget* m_owner;
    QComboBox* m_lineStyle = nullptr;
    QComboBox* m_lineWidth = nullptr;
    QFontComboBox* m_font = nullptr;
    QComboBox* m_fontSize = nullptr;
    QToolButton* m_fontColor = nullptr;
    QToolButton* m_penColor = nullptr;
    QToolButton* m_fillColor = nullptr;
    QComboBox* m_brushStyle = nullptr;
    QComboBox* m_transparency = nullptr;
    QAction* m_styles[3] = {nullptr, nullptr, nullptr};
    bool m_reading = false; // the controls are being set from the selection
};
