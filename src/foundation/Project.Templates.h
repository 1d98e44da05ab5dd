#pragma once
// The built-in starting structures of a new project: named lists of
// first-level sections with their types.
#include <QList>
#include <QString>

class SqlDatabase;

struct TSeccionPlantilla {
    QString Titulo;
    int Tipo = 0;  // SECTIONS.IDTIPO
    QString Nivel; // SECTIONS.HEADSTYLE
};

struct TPlantilla {
    QString Nombre;
    QString Descripcion;
    QList<TSeccionPlantilla> Secciones;
};

class TPlantillas {
public:
    // The seven templates, built anew on each call.
    static QList<TPlantilla> Todas();
    // Inserts the template's sections into the project after its existing
    // ones, all or none; returns how many were inserted. Database errors raise.
    static int Aplica(SqlDatabase* aConexion, int aIdProyecto, const TPlantilla& aPlantilla);
};
