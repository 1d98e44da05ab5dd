/*
 * Lists a project's indexed code folders and the files with declarations, builds the Spanish texts
 * shown around them (summaries, warnings, dates, questions before reading or removing a folder)
 * and removes a folder together with its index. ArchivosConDeclaraciones gives the entries a list
 * shows, and Filtra answers with positions in that same list, so both must see one list in one
 * order. Removal clears the index before the folder row, inside one transaction.
 */
#include "assistant/Code.Sources.h"

#include "platform/Dialogs.h"
#include "platform/Formats.h"
#include "platform/Sqlite.h"

#include <QLocale>

namespace CodeSources {

QList<Carpeta> Carpetas(SqlDatabase& db, int idProyecto) {
    QList<Carpeta> out;
    SqlStatement q = db.prepare(
        QStringLiteral(
            "SELECT IDCODEFOLDER,PATH,NUMFILES,NUMSYMBOLS,DATESCAN FROM CODEFOLDER WHERE IDPROJECT = ") +
        QString::number(idProyecto) + QStringLiteral(" ORDER BY PATH"));
    // Rows come in path order; FechaLectura keeps the stored read date as a number of days, the
    // form TextoFecha takes.
    while (q.next()) {
        Carpeta c;
        c.Id = static_cast<int>(q.integer(0));
        c.Ruta = q.text(1);
        c.Archivos = q.integer(2);
        c.Simbolos = q.integer(3);
        c.FechaLectura = q.real(4);
        out << c;
    }
    return out;
}

QString TextoFecha(double dias) {
    // Zero or fewer days, as for a folder never read, shows as "-" instead of a date.
    if (dias <= 0) return QStringLiteral("-");
    return FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), dias);
}

QString Resumen(const QList<Carpeta>& carpetas) {
    if (carpetas.isEmpty())
        return QStringLiteral("Este proyecto no tiene ninguna carpeta de codigo asociada.");
    // The counts are summed in 64 bits over every folder, so large projects do not overflow the
    // total.
    qint64 archivos = 0, simbolos = 0;
    for (const Carpeta& c : carpetas) {
        archivos += c.Archivos;
        simbolos += c.Simbolos;
    }
    return QStringLiteral("%1 carpetas, %2 archivos, %3 declaraciones indexadas.")
        .arg(carpetas.size())
        .arg(archivos)
        .arg(simbolos);
}

QString TextoConAvisos(const QString& info, const QStringList& avisos) {
    if (avisos.isEmpty()) return info;
    QString s = info + QStringLiteral("\r\n\r\nAvisos:");
    // Only the first 10 warnings are listed; with 13, the text goes on after the tenth with "... y
    // 3 avisos mas.".
    for (int i = 0; i < avisos.size() && i < 10; ++i)
        s += QStringLiteral("\r\n") + avisos[i];
    if (avisos.size() > 10)
        s += QStringLiteral("\r\n... y ") + QString::number(avisos.size() - 10) +
             QStringLiteral(" avisos mas.");
    return s;
}

void MuestraResultado(const QString& info, const QStringList& avisos) {
    // The second argument is true exactly when there are warnings.
    TDialogs::ShowInfo(TextoConAvisos(info, avisos), !avisos.isEmpty());
}

QString TextoReleida(const TResumenIndice& r) {
    return QStringLiteral("Releida en %1 s: %2 archivos y %3 declaraciones.")
        .arg(QLocale::system().toString(r.Segundos, 'f', 1))
        .arg(r.Archivos)
        .arg(r.Simbolos);
}

QString PreguntaPrimeraCarpeta() {
    return QStringLiteral("Murelo va a leer esta carpeta y guardar en el proyecto que unidades, clases y\r\n"
                          "metodos declara. El codigo no se copia: se guarda solo su estructura.\r\n\r\n"
                          "Ten en cuenta que, si generas documentacion con un proveedor de IA en la nube,\r\n"
                          "esa estructura se enviara a dicho proveedor. Para codigo confidencial puedes\r\n"
                          "configurar un modelo local en Ajustes del programa.\r\n\r\n"
                          "Quieres continuar?");
}

QString PreguntaQuitar(const QString& ruta) {
    return QStringLiteral("Se quitara del proyecto el indice de:\r\n\r\n") + ruta +
           QStringLiteral("\r\n\r\nLos archivos de codigo no se tocan. Quieres continuar?");
}

void QuitaCarpeta(SqlDatabase& db, int idCarpeta) {
    // An id of zero or below names no stored folder: nothing is touched and no transaction begins.
    if (idCarpeta <= 0) return;
    SqlTransaction tx(db); // the folder row never outlives its index nor the other way round
    // The index goes first and the folder row after it; commit comes only once both deletions have
    // run.
    TIndiceCodigo::BorraCarpeta(db, idCarpeta);
    db.exec(QStringLiteral("DELETE FROM CODEFOLDER WHERE IDCODEFOLDER = ") + QString::number(idCarpeta));
    tx.commit();
}

QList<Entrada> ArchivosConDeclaraciones(SqlDatabase& db, int idProyecto) {
    QList<Entrada> out;
    // The inner join leaves out files with no declarations; each entry shows the path and its
    // count, as "u.pas  (12 declaraciones)", and keeps the id and the bare path apart.
    SqlStatement q = db.prepare(
        QStringLiteral(
            "SELECT f.IDCODEFILE, f.RELPATH, COUNT(s.IDCODESYMBOL) AS N FROM CODEFILE f JOIN CODESYMBOL s "
            "ON s.IDCODEFILE = f.IDCODEFILE WHERE f.IDPROJECT = ") +
        QString::number(idProyecto) + QStringLiteral(" GROUP BY f.IDCODEFILE, f.RELPATH ORDER BY f.RELPATH"));
    while (q.next())
        out << Entrada{q.text(1) + QStringLiteral("  (") + QString::number(q.integer(2)) +
                           QStringLiteral(" declaraciones)"),
                       static_cast<int>(q.integer(0)), q.text(1)};
    return out;
}

QList<int> Filtra(const QList<Entrada>& entradas, const QString& filtro) {
    // An empty or blank filter keeps every position; otherwise the match is a lower-case substring
    // of the shown text, count included.
    const QString f = filtro.trimmed().toLower();
    QList<int> out;
    for (int i = 0; i < entradas.size(); ++i)
        if (f.isEmpty() || entradas[i].Texto.toLower().contains(f)) out << i;
    return out;
}

} // namespace CodeSources
