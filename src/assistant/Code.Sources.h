#pragma once
// The logic of the source-folders dialog and the code-file picker, as
// functions over the database (the windows only wire widgets to these).
#include "assistant/Code.Index.h"

#include <QList>
#include <QString>
#include <QStringList>

class SqlDatabase;

namespace CodeSources {

// One linked folder as the folder list shows it.
struct Carpeta {
    int Id = 0;
    QString Ruta;
    qint64 Archivos = 0;
    qint64 Simbolos = 0;
    double FechaLectura = 0;
};

QList<Carpeta> Carpetas(SqlDatabase& db, int idProyecto);
// "dd/mm/yyyy hh:nn", or "-" before the first reading.
QString TextoFecha(double dias);
// The summary line under the folder list.
QString Resumen(const QList<Carpeta>& carpetas);
// The result of an indexing with its warnings: the text, and whether it is
// shown as a warning (only when there are warnings; ten are listed at most).
QString TextoConAvisos(const QString& info, const QStringList& avisos);
void MuestraResultado(const QString& info, const QStringList& avisos);
// The message after reading a folder again ("Releida en ..."), with the
// decimal separator of the user's locale.
QString TextoReleida(const TResumenIndice& r);
// The question asked before the first folder of a project is read.
QString PreguntaPrimeraCarpeta();
QString PreguntaQuitar(const QString& ruta);
// Removes a folder and its index rows.
void QuitaCarpeta(SqlDatabase& db, int idCarpeta);

// One indexed file with declarations, for the picker.
struct Entrada {
    QString Texto; // relative path + "  (N declaraciones)"
    int Id = 0;
    QString Ruta; // the relative path itself
};

QList<Entrada> ArchivosConDeclaraciones(SqlDatabase& db, int idProyecto);
// Indexes of the entries whose lower-cased text contains the filter (trimmed, lower-cased).
QList<int> Filtra(const QList<Entrada>& entradas, const QString& filtro);

} // namespace CodeSources
