#pragma once
// The index of a project's source folders, kept in the program's database.
#include <QString>

class SqlDatabase;

enum TLenguaje {
    lgOtro, lgPascal, lgSql, lgCSharp, lgJavaScript, lgHtml, lgCss, lgJson, lgXml, lgPython, lgJava, lgCpp
};

class TIndiceCodigo {
public:
    // Creates the index tables and their indexes when missing; throws SqlError.
    static void AseguraEsquema(SqlDatabase& aConexion);
    static TLenguaje Lenguaje(const QString& aExtension);
    static QString NombreLenguaje(TLenguaje aLenguaje);
};
