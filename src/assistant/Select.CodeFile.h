#pragma once
// Picks one indexed source file of a project, with a filter.
// Usage: construct, Iniciar(project id) (false: nothing to pick), show modally,
// then read IdArchivo and RelPath.
#include "assistant/Code.Sources.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TFSelectCodeFile : public QDialog {
    Q_OBJECT
public:
    explicit TFSelectCodeFile(QWidget* parent = nullptr);
    // Loads the files with declarations; true when there is at least one.
    bool Iniciar(int aIdProyecto);
    // IDCODEFILE of the selected entry, 0 when none.
    int IdArchivo() const;
    // The selected entry's whole relative path, empty when none.
    QString RelPath() const;

    QLabel* labFiltro;
    QLineEdit* edFiltro;
    QListWidget* lbArchivos;
    QLabel* labAviso;
    QPushButton* butAceptar;
    QPushButton* butCancelar;

private:
    int fIdProyecto = 0;
    QList<CodeSources::Entrada> fTodos;
    void rellena();
    void actualizaBoton();
};
