#pragma once
// The source folders linked to a project: list, add, read again, remove.
// Usage: construct, Iniciar(project id), show modally.
#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

class TFSources : public QDialog {
    Q_OBJECT
public:
    explicit TFSources(QWidget* parent = nullptr);
    // Stores the project, makes sure the index tables exist and fills the list.
    void Iniciar(int aIdProyecto);
    int IdProyecto() const { return fIdProyecto; }

    QTreeWidget* lvCarpetas;
    QLabel* labResumen;
    QPushButton* butAnadir;
    QPushButton* butReindexar;
    QPushButton* butQuitar;
    QPushButton* butCerrar;

private slots:
    void butAnadirClick();
    void butReindexarClick();
    void butQuitarClick();
    void actualizaBotones();

private:
    int fIdProyecto = 0;
    void rellena();
    int idSeleccionada() const;
};
