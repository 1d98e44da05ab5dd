#pragma once
// The dialog in which a to-do task is entered or changed. It stores nothing:
// its caller reads Values() after OK.
#include "editors/plans/Editors.Task.Core.h"

#include <QDialog>

class QCheckBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TColorButton;

class TFAddTask : public QDialog {
    Q_OBJECT
public:
    explicit TFAddTask(QWidget* parent = nullptr);
    // A new task with the proposed title (esEdit false), or the stored task
    // `task` to change (esEdit true).
    void Iniciar(const QString& aTitle, bool esEdit, const TTodoTask& task = {});
    // The controls' values on top of what Iniciar was given.
    TTodoTask Values() const;

    QLineEdit* EdTitulo;
    QDateTimeEdit* DTDateDo;
    QCheckBox* ckHasDo;
    TColorButton* butColor;
    QPlainTextEdit* MemDescrip;
    QPushButton* butAceptar;
    QPushButton* butCancelar;

protected:
    void showEvent(QShowEvent* e) override;

private:
    TTodoTask m_task;
};
