#pragma once
// The formula editor of sections: the MathML of one math element, with a
// drawing of it that follows the text. It stores nothing: on accept the
// caller reads MathMl().
#include <QDialog>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// Shows an SVG drawing scaled to fit, keeping its proportions.
class TFormulaPreview : public QWidget {
    Q_OBJECT
public:
    explicit TFormulaPreview(QWidget* parent = nullptr);
    void SetSvg(const QString& svg);
    QString Svg() const { return m_svg; }
    QSize sizeHint() const override { return {420, 160}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_svg;
};

class TFFormula : public QDialog {
    Q_OBJECT
public:
    explicit TFFormula(QWidget* parent = nullptr);
    // The formula to edit (a whole math element).
    void Iniciar(const QString& mathml);
    // The edited formula: the text as typed; a text without a math element
    // around it is put inside one.
    QString MathMl() const;
    // Draws the current text now (the editor does it by itself a moment after typing).
    void UpdatePreview();

    QPlainTextEdit* memMath;
    TFormulaPreview* preview;
    QLabel* labError;
    QPushButton* butAceptar;
    QPushButton* butCancelar;

private:
    QTimer* m_delay;
    bool m_drawing = false;
    bool m_again = false;
};
