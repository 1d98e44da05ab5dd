#pragma once
// Reads the declarations of one Pascal source file: the unit, the units it
// uses, classes, interfaces and records with their members, and free routines.
// A scanner plus a keyword-driven reader: no syntax tree, no syntax checks and
// no errors; text that is not valid Pascal gives fewer or odder declarations.
#include <QList>
#include <QString>

enum TTipoSimbolo {
    tsUnidad, // unit, program or library name
    tsUsa,    // used unit
    tsClase,
    tsInterfaz,
    tsRegistro, // record or object type
    tsMetodo,   // routine declared in a type body
    tsPropiedad,
    tsCampo,
    tsRutina // routine outside a type body
};

enum TVisibilidad { viNinguna, viPrivate, viProtected, viPublic, viPublished };

struct TSimbolo {
    TTipoSimbolo Tipo = tsUnidad;
    QString Nombre;
    QString Firma;
    QString Ancestro;
    int Linea = 0;
    TVisibilidad Visib = viNinguna;
    int Padre = -1;          // index of the enclosing type in the same list, or -1
    bool EnInterfaz = false; // between "interface" and "implementation"
};

class TParserPascal {
public:
    static QList<TSimbolo> Analiza(const QString& aFuente);
    // The dotted name of one element, prefixed by its parents' names (at most
    // 16 of them); empty for an index outside the list.
    static QString NombreCompleto(const QList<TSimbolo>& aSimbolos, int aIndice);
};
