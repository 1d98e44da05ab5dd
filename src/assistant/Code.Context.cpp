/*
 * Builds plain-text summaries of a project's code index from the CODEFILE and CODESYMBOL tables
 * for prompts. Each summary checks its length against a character budget after every appended
 * piece. HayIndice gates the project-wide summaries: Arquitectura lists public-section types per
 * file with their members, Archivo renders one file, Unidades lists unit names, and Busca finds
 * declarations by name. KindWord and MemberText format rows for all of them, and kCola marks a
 * summary cut short; Unidades ends with its own ", ..." instead.
 */
#include "assistant/Code.Context.h"

#include "platform/Sqlite.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// Appended by Arquitectura, Archivo and Busca when their budget stops them; Cola exposes the same
// instance.
const QString kCola =
    QStringLiteral("\n[...] Resumen recortado: el proyecto tiene mas codigo del que cabe aqui.\n");

} // namespace

const QString& TContextoCodigo::Cola() { return kCola; }

QString TContextoCodigo::Cabecera(qint64 aArchivos, qint64 aSimbolos) {
    return QStringLiteral("Codigo fuente indexado del proyecto: %1 archivos, %2 declaraciones.\n")
        .arg(aArchivos)
        .arg(aSimbolos);
}

// Gives an empty string for any other kind. Arquitectura only queries kinds 2 to 4, and Archivo
// only calls this for them, so neither prints an empty word.
QString TContextoCodigo::KindWord(int aKind) {
    switch (aKind) {
    case 2:
        return QStringLiteral("class");
    case 3:
        return QStringLiteral("interface");
    case 4:
        return QStringLiteral("record");
    case 6:
        return QStringLiteral("property");
    default:
        return QString();
    }
}

// Prefers the trimmed signature and falls back to the untrimmed name when it is blank, then strips
// every trailing semicolon; "procedure Foo;;" becomes "procedure Foo".
QString TContextoCodigo::MemberText(const QString& aFirma, const QString& aNombre) {
    QString r = aFirma.trimmed();
    if (r.isEmpty()) r = aNombre;
    while (r.endsWith(QLatin1Char(';')))
        r.chop(1);
    return r;
}

// Only ASCII letters, digits and '_' build words, so accented letters split them; the appended
// space flushes the last word. Words longer than three characters survive unless their lowercase
// form is listed. Case and duplicates are kept, so "Alta de clientes_nuevos" gives ["Alta",
// "clientes_nuevos"].
QStringList TContextoCodigo::TitleWords(const QString& aTitulo) {
    static const QSet<QString> vacias = {"de",   "del", "la", "el", "los", "las", "un",   "una",   "unos",
                                         "unas", "y",   "o",  "en", "con", "por", "para", "sobre", "al"};
    QStringList out;
    QString palabra;
    const QString texto = aTitulo + QLatin1Char(' ');
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_') {
            palabra += c;
            continue;
        }
        if (palabra.size() > 3 && !vacias.contains(palabra.toLower())) out << palabra;
        palabra.clear();
    }
    return out;
}

// A closed connection, a non-positive id and any SqlError all read as "no index".
bool TContextoCodigo::HayIndice(SqlDatabase& aConexion, int aIdProyecto) {
    if (!aConexion.isOpen() || aIdProyecto <= 0) return false;
    try {
        return aConexion
                   .scalar(QStringLiteral("SELECT COUNT(*) FROM CODEFILE WHERE IDPROJECT = ") +
                           QString::number(aIdProyecto))
                   .toLongLong() > 0;
    } catch (const SqlError&) {
        return false;
    }
}

QString TContextoCodigo::Arquitectura(SqlDatabase& aConexion, int aIdProyecto, int aMaxCaracteres) {
    if (!HayIndice(aConexion, aIdProyecto)) return QString();
    const QString id = QString::number(aIdProyecto);
    const qint64 archivos =
        aConexion.scalar(QStringLiteral("SELECT COUNT(*) FROM CODEFILE WHERE IDPROJECT = ") + id)
            .toLongLong();
    const qint64 simbolos =
        aConexion.scalar(QStringLiteral("SELECT COUNT(*) FROM CODESYMBOL WHERE IDPROJECT = ") + id)
            .toLongLong();
    QString s = Cabecera(archivos, simbolos);

    // Only types in the public section (PUBLICSEC = 1) of kinds 2, 3 and 4, ordered by path and
    // then line, so each file's types arrive together.
    SqlStatement tipos =
        aConexion.prepare(QStringLiteral("SELECT f.RELPATH, s.IDCODESYMBOL, s.KIND, s.NAME, s.ANCESTOR, "
                                         "s.LINENUM FROM CODESYMBOL s JOIN CODEFILE f "
                                         "ON f.IDCODEFILE = s.IDCODEFILE WHERE s.IDPROJECT = :p AND "
                                         "s.PUBLICSEC = 1 AND s.KIND IN (:k1,:k2,:k3) "
                                         "ORDER BY f.RELPATH, s.LINENUM"));
    tipos.bind(":p", aIdProyecto);
    tipos.bind(":k1", 2);
    tipos.bind(":k2", 3);
    tipos.bind(":k3", 4);
    // Prepared once and reset and rebound for each type; it takes kinds 5 and 6 with visibility 3,
    // 4 or 0.
    SqlStatement miembros = aConexion.prepare(QStringLiteral(
        "SELECT KIND, NAME, SIGNATURE FROM CODESYMBOL WHERE IDPARENT = :i AND KIND IN (:k1,:k2) "
        "AND VISIB IN (:v1,:v2,:v3) ORDER BY LINENUM"));
    bool cortado = false;
    QString anterior;
    bool primero = true;
    while (!cortado && tipos.next()) {
        const QString rel = tipos.text(0);
        // A file heading is written only when the path changes from the previous type's.
        if (primero || rel != anterior) {
            s += QLatin1Char('\n') + rel + QLatin1Char('\n');
            anterior = rel;
            primero = false;
        }
        s += QStringLiteral("  ") + KindWord(static_cast<int>(tipos.integer(2))) + QLatin1Char(' ') +
             tipos.text(3);
        const QString ancestro = tipos.text(4);
        if (!ancestro.isEmpty()) s += QLatin1Char('(') + ancestro + QLatin1Char(')');
        s += QLatin1Char('\n');

        // Resetting before binding lets the same statement run again for the next type.
        miembros.reset();
        miembros.bind(":i", tipos.integer(1));
        miembros.bind(":k1", 5);
        miembros.bind(":k2", 6);
        miembros.bind(":v1", 3);
        miembros.bind(":v2", 4);
        miembros.bind(":v3", 0);
        while (miembros.next()) {
            s += QStringLiteral("    ") + MemberText(miembros.text(2), miembros.text(1)) + QLatin1Char('\n');
            // Stops the member loop; the outer loop then ends through cortado.
            if (s.size() > aMaxCaracteres) {
                cortado = true;
                break;
            }
        }
        // Also catches a type line that crossed the budget on its own or has no members. With a
        // budget of 100, s at 95 and a 10-character type line, s reaches 105 and nothing more is
        // read.
        if (s.size() > aMaxCaracteres) cortado = true;
    }
    if (cortado) s += kCola;
    return s;
}

QString TContextoCodigo::Archivo(SqlDatabase& aConexion, int aIdArchivo, int aMaxCaracteres) {
    // An unknown file id gives an empty RELPATH and so an empty result.
    if (!aConexion.isOpen() || aIdArchivo <= 0) return QString();
    const QString ruta = aConexion
                             .scalar(QStringLiteral("SELECT RELPATH FROM CODEFILE WHERE IDCODEFILE = ") +
                                     QString::number(aIdArchivo))
                             .toString();
    if (ruta.isEmpty()) return QString();
    const QString cabecera = QStringLiteral("Archivo: ") + ruta + QLatin1Char('\n');
    SqlStatement q = aConexion.prepare(QStringLiteral(
        "SELECT KIND, NAME, FULLNAME, SIGNATURE, ANCESTOR, VISIB, IDPARENT, LINENUM, PUBLICSEC FROM CODESYMBOL "
        "WHERE IDCODEFILE = :i ORDER BY LINENUM"));
    q.bind(":i", aIdArchivo);

    struct Fila {
        QString texto;
        int prioridad; // 0 unit and interface types, 1 their public members and interface routines,
                       // 2 the rest of the interface, 3 the implementation
        bool local;    // the first declaration of the implementation's own
        int turno = 0; // among the public members: its place within its type (routines: the unit)
    };
    QList<Fila> filas;
    QStringList usadas;
    bool hayInterfaz = false;
    {
        struct Bruta {
            int kind, visib;
            qint64 padre, linea;
            bool publica;
            QString nombre, firma, ancestro;
        };
        QList<Bruta> brutas;
        // All rows are read first because hayInterfaz must be known before any row can be marked
        // as local.
        while (q.next())
            brutas.append({static_cast<int>(q.integer(0)), static_cast<int>(q.integer(5)), q.integer(6),
                           q.integer(7), q.integer(8) == 1, q.text(1), q.text(3), q.text(4)});
        // Any public-section row other than a unit (kind 0) means the file has an interface part.
        for (const Bruta& b : brutas)
            if (b.publica && b.kind != 0) hayInterfaz = true;
        bool marcada = false;
        QHash<qint64, int> porTipo; // public members met so far per type
        for (const Bruta& b : brutas) {
            // Kind 1 rows never become output rows; they only feed the "Depende de" line.
            if (b.kind == 1) {
                usadas << b.nombre;
                continue;
            }
            // Rows default to the implementation priority and are unmarked.
            Fila f{QString(), 3, false};
            if (b.kind == 0) {
                f.texto = QStringLiteral("unit ") + b.nombre + QLatin1Char('\n');
                f.prioridad = 0;
            } else {
                if (b.kind >= 2 && b.kind <= 4) {
                    f.texto = QLatin1Char('\n') + KindWord(b.kind) + QLatin1Char(' ') + b.nombre;
                    if (!b.ancestro.isEmpty()) f.texto += QLatin1Char('(') + b.ancestro + QLatin1Char(')');
                    f.texto += QStringLiteral("   [linea ") + QString::number(b.linea) + QStringLiteral("]\n");
                } else {
                    // Rows with a parent are indented under their type.
                    if (b.padre != 0) f.texto += QStringLiteral("  ");
                    // A field is its name and its type; its signature holds the type alone.
                    if (b.kind == 7 && !b.firma.trimmed().isEmpty())
                        f.texto += b.nombre + QStringLiteral(": ") + MemberText(b.firma, b.nombre);
                    else
                        f.texto += MemberText(b.firma, b.nombre);
                    f.texto += QStringLiteral("   [") + QString::number(b.linea) + QStringLiteral("]\n");
                }
                const bool publico = b.visib == 0 || b.visib == 3 || b.visib == 4;
                if (!b.publica) f.prioridad = 3;
                else if (b.kind >= 2 && b.kind <= 4) f.prioridad = 0;
                else if (b.kind == 8 || ((b.kind == 5 || b.kind == 6) && publico)) f.prioridad = 1;
                else f.prioridad = 2;
                // Members share a counter per parent, while kind 8 rows count under key 0 together
                // with parentless kind 5 and 6 rows. Type A members get turns 0, 1, 2 and type B
                // members 0, 1, so sorting by turn gives A0, B0, A1, B1, A2.
                if (f.prioridad == 1) f.turno = porTipo[b.kind == 8 ? 0 : b.padre]++;
                // Only the first parentless row outside the public section carries the marker
                // line, and only in files with an interface part.
                if (hayInterfaz && !b.publica && b.padre == 0 && !marcada) {
                    f.local = true;
                    marcada = true;
                }
            }
            filas.append(f);
        }
    }
    const QString marca =
        QStringLiteral("\nDeclaraciones locales de la implementacion (no forman parte de la interfaz):\n");
    // The marker is counted in the row's length in both the full pass and the cut pass.
    auto textoDe = [&marca](const Fila& f) { return f.local ? marca + f.texto : f.texto; };

    // Everything, in source order, when it fits.
    QString s = cabecera;
    bool cortado = false;
    for (const Fila& f : std::as_const(filas)) {
        s += textoDe(f);
        if (s.size() > aMaxCaracteres) {
            cortado = true;
            break;
        }
    }
    // Dependencies are listed only when every row fitted; a cut summary omits them.
    if (!cortado) {
        if (!usadas.isEmpty())
            s += QStringLiteral("\nDepende de: ") + usadas.join(QStringLiteral(", ")) + QLatin1Char('\n');
        return s;
    }
    // Too long: the unit's types first, then their public members and the
    // interface's routines, then the rest of the interface, then the
    // implementation; what is chosen is written in source order.
    // The public members are taken in turns, one of each type at a time, so
    // that a long first class does not leave the others without any.
    QList<qsizetype> orden;
    // Row indices are gathered by priority, each group in source order. Only the priority-1 group
    // is re-sorted by turn, and the stable sort keeps source order among equal turns.
    for (int prioridad = 0; prioridad <= 3; ++prioridad) {
        const qsizetype desde = orden.size();
        for (qsizetype k = 0; k < filas.size(); ++k)
            if (filas[k].prioridad == prioridad) orden.append(k);
        if (prioridad == 1)
            std::stable_sort(orden.begin() + desde, orden.end(),
                             [&filas](qsizetype x, qsizetype y) { return filas[x].turno < filas[y].turno; });
    }
    QList<bool> elegida(filas.size(), false);
    qsizetype largo = cabecera.size();
    // The row that crosses the budget is still chosen, then selection stops, matching the full
    // pass.
    for (const qsizetype k : std::as_const(orden)) {
        // The budget is compared after each row, as above.
        elegida[k] = true;
        largo += textoDe(filas[k]).size();
        if (largo > aMaxCaracteres) break;
    }
    // Chosen rows are rewritten in source order, whatever order they were chosen in.
    s = cabecera;
    for (qsizetype k = 0; k < filas.size(); ++k)
        if (elegida[k]) s += textoDe(filas[k]);
    // A cut file always ends with kCola.
    return s + kCola;
}

QString TContextoCodigo::Unidades(SqlDatabase& aConexion, int aIdProyecto, int aMaxCaracteres) {
    if (!HayIndice(aConexion, aIdProyecto)) return QString();
    // MIN(NAME) keeps one spelling for names differing only in case.
    SqlStatement q = aConexion.prepare(
        // Each unit once (the same unit may sit in several folders), sorted without regard to case.
        QStringLiteral("SELECT MIN(NAME) FROM CODESYMBOL WHERE IDPROJECT = :p AND KIND = :k "
                       "GROUP BY NAME COLLATE NOCASE ORDER BY NAME COLLATE NOCASE"));
    q.bind(":p", aIdProyecto);
    q.bind(":k", 0);
    QString s;
    bool alguna = false;
    bool cortado = false;
    while (q.next()) {
        // The first name brings the prefix, so s stays empty until a unit is found.
        s += alguna ? QStringLiteral(", ") : QStringLiteral("Unidades del proyecto: ");
        s += q.text(0);
        alguna = true;
        if (s.size() > aMaxCaracteres) {
            cortado = true;
            break;
        }
    }
    // No units at all gives an empty string rather than a bare prefix.
    if (!alguna) return QString();
    return s + (cortado ? QStringLiteral(", ...\n") : QStringLiteral(".\n"));
}

QString TContextoCodigo::Busca(SqlDatabase& aConexion, int aIdProyecto, const QString& aTexto,
                               int aMaxCaracteres) {
    const QString t = aTexto.trimmed();
    // A blank search text returns empty without querying.
    if (t.isEmpty() || !HayIndice(aConexion, aIdProyecto)) return QString();
    // The CASE puts rows whose NAME equals the text exactly first (SQLite '=' is case-sensitive,
    // LIKE is not for ASCII), then orders by path and line.
    SqlStatement q = aConexion.prepare(QStringLiteral(
        "SELECT f.RELPATH, s.KIND, s.FULLNAME, s.SIGNATURE, s.LINENUM FROM CODESYMBOL s JOIN CODEFILE f ON "
        "f.IDCODEFILE = s.IDCODEFILE WHERE s.IDPROJECT = :p AND s.NAME LIKE :n ORDER BY (CASE WHEN s.NAME = "
        ":e THEN "
        "0 ELSE 1 END), f.RELPATH, s.LINENUM"));
    q.bind(":p", aIdProyecto);
    q.bind(":n", QStringLiteral("%") + t + QStringLiteral("%"));
    q.bind(":e", t);
    QString s;
    bool cortado = false;
    while (q.next()) {
        // The heading is added only with the first match, so no match returns an empty string.
        if (s.isEmpty())
            s = QStringLiteral("Declaraciones que coinciden con \"") + t + QStringLiteral("\":\n");
        // Each line reads "path:line  text", with MemberText falling back to FULLNAME when the
        // signature is blank.
        s += QStringLiteral("  ") + q.text(0) + QLatin1Char(':') + QString::number(q.integer(4)) +
             QStringLiteral("  ") + MemberText(q.text(3), q.text(2)) + QLatin1Char('\n');
        if (s.size() > aMaxCaracteres) {
            cortado = true;
            break;
        }
    }
    if (cortado) s += kCola;
    return s;
}
