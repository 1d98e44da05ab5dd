#pragma once
// The settings of the diagram being edited: unit, handles, background, snap
// grid, rulers and page.
#include "platform/diagram/Diagram.Scene.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QGroupBox;

class TFSetDraw : public QDialog {
    Q_OBJECT
public:
    explicit TFSetDraw(QWidget* parent = nullptr);
    void Iniciar(const DSettings& s);
    // The settings as accepted (valid after OK).
    DSettings Result() const { return m_result; }
    // Papers offered: (name, paper id).
    static QList<QPair<QString, int>> Papers();

    QListWidget* TVOp;
    QStackedWidget* pages;
    QComboBox *cbUnits, *cbHandles, *cbPaperSize, *cbPageOrient;
    QPushButton *butColEditor, *butColPenGrid, *butColLeftRuler, *butColGridLeftRuler, *butColTickLeftRuler,
        *butColTopRuler, *butColGridTopRuler, *butColTickTopRuler;
    QCheckBox *ckGridActive, *ckForce, *ckGridVisible, *ckSnapToRuler, *ckVisibleLeftRuler,
        *ckVisibleTopRuler;
    QDoubleSpinBox *numGridSizeX, *numGridSizeY, *margPageTop, *margPageLeft, *margPageRight, *margPageBot;
    QLineEdit *edWidth, *edHeight;
    QLabel *lbUnitW, *lbUnitH;
    QGroupBox* gbMargins;

public:
    void accept() override;

private:
    void showPaperSize();
    DSettings m_in, m_result;
    int m_openUnit = 0;
};
