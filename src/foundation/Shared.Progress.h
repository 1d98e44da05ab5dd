#pragma once
// The progress box of long loops run on the user-interface thread: each step
// updates it, lets the window process its events and learns whether the user
// asked to stop. It cannot be closed; closing asks to stop after the step.
#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

class TFProgreso : public QDialog {
    Q_OBJECT
public:
    explicit TFProgreso(QWidget* parent = nullptr);

    void Inicia(const QString& aTitulo, int aTotal);
    // Shows step aHecho; false once the user has asked to stop.
    bool Paso(const QString& aDetalle, int aHecho);
    bool Cancelado() const { return fCancelado; }

    QLabel* labTitulo;
    QLabel* labDetalle;
    QProgressBar* pbBarra;
    QLabel* labPaso;
    QPushButton* butCancelar;

public slots:
    void butCancelarClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    // The window and the widget that had the keyboard before the box showed
    // get it back when the box goes (without a window manager nobody else
    // would give it back, and no shortcut would work until a click).
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPointer<QWidget> m_focusBefore;
    QPointer<QWidget> m_windowBefore;
    bool fCancelado = false;
    int fTotal = 0;
};
