#pragma once
// Structured generation: requirements, use cases and glossary terms written by
// a model service. Builds the prompt that asks for strict JSON of one kind,
// reads the answer tolerantly into records and appends the records to the
// section's tables after the items already there. The request itself and the
// rebuilding of the section's HTML belong to the callers.
#include <QList>
#include <QString>
#include <QStringList>

class SqlDatabase;

enum TTipoEstructurada { esReqFuncional = 0, esReqNoFuncional = 1, esCasosUso = 2, esGlosario = 3 };

struct TRequisitoGen {
    QString Titulo;
    QString Descripcion;
};

struct TPasoUsoGen {
    QString Actor;
    QString Accion;
};

struct TCasoUsoGen {
    QString Nombre;
    QString Precondicion;
    QString Descripcion;
    QString Postcondicion;
    QList<TPasoUsoGen> Pasos;
    QStringList Excepciones;
};

struct TTerminoGen {
    QString Palabra;
    QString Definicion;
};

struct TResultadoEstructurada {
    bool Ok = false;
    QString Error;
    QList<TRequisitoGen> Requisitos;
    QList<TCasoUsoGen> Casos;
    QList<TTerminoGen> Terminos;
    int Cuantos() const { return int(Requisitos.size() + Casos.size() + Terminos.size()); }
};

class TAIEstructurada {
public:
    // "requisitos funcionales", "requisitos no funcionales", "casos de uso", "terminos del glosario".
    static QString NombreTipo(TTipoEstructurada aTipo);
    // The request for the items of one kind: project name and description,
    // section title and a summary of the project's code (both may be empty).
    static QString Prompt(TTipoEstructurada aTipo, const QString& aProyecto, const QString& aNotas,
                          const QString& aSeccion, const QString& aCodigo);
    // Reads an answer; never throws (problems end in Error with Ok false).
    static TResultadoEstructurada Parsea(TTipoEstructurada aTipo, const QString& aJson);
    // Appends the items to the section, numbered after the ones there, in one
    // transaction; returns the number of requirement, use-case or glossary rows
    // inserted. 0 without a section or usable data. Database failures roll
    // everything of this call back and are thrown (SqlError).
    static int Guarda(SqlDatabase* aConexion, TTipoEstructurada aTipo, int aIdProyecto, int aIdSeccion,
                      const TResultadoEstructurada& aDatos, const QString& aFormatoCodigo,
                      const QString& aFormatoNumero);

    // The code of item number n: the pattern with "{" + number format + "}"
    // replaced by n in that format ("RF-{00}", "00", 7 -> "RF-07"); the pattern
    // followed by n without a number format; n alone without a pattern.
    static QString FormateaCodigo(const QString& aPatron, const QString& aFormatoNumero, int aNumero);
};
