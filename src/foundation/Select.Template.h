#pragma once
// The picker of a new project's starting structure.
#include "foundation/Project.Templates.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TFSelectTemplate : public QDialog {
    Q_OBJECT
public:
    explicit TFSelectTemplate(QWidget* parent = nullptr);
    // The selected template; the first one when nothing is selected.
    TPlantilla Seleccionada() const;

    QListWidget* lbPlantillas;
    QPlainTextEdit* memDescrip;
    QLabel* labPlantilla;
    QLabel* labSecciones;
    QPushButton* butAceptar;
    QPushButton* butCancelar;

public slots:
    void lbPlantillasClick();

protected:
    // Escape and the close box act as the cancel button.
    void reject() override;

private:
    QList<TPlantilla> fPlantillas;
};
