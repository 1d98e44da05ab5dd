#include "assistant/Code.Context.h"

#include "platform/Sqlite.h"

#include <QSet>

namespace {

const QString kCola =
    QStringLiteral("\n[...] Resumen recortado: el proyecto tiene mas codigo del que cabe aqui.\n");

} // namespace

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

QString TContextoCodigo::MemberText(const QString& aFirma, const QString& aNombre) {
    QString r = aFirma.trimmed();
    if (r.isEmpty()) r = aNombre;
    while (r.endsWith(QLatin1Char(';')))
        r.chop(1);
    return r;
}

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
    QString s = QStringLiteral("Codigo fuente indexado del proyecto: %1 archivos, %2 declaraciones.\n")
                    .arg(archivos)
                    .arg(simbolos);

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
    SqlStatement miembros = aConexion.prepare(QStringLiteral(
        "SELECT KIND, NAME, SIGNATURE FROM CODESYMBOL WHERE IDPARENT = :i AND KIND IN (:k1,:k2) "
        "AND VISIB IN (:v1,:v2,:v3) ORDER BY LINENUM"));
    bool cortado = false;
    QString anterior;
    bool primero = true;
    while (!cortado && tipos.next()) {
        const QString rel = tipos.text(0);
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

        miembros.reset();
        miembros.bind(":i", tipos.integer(1));
        miembros.bind(":k1", 5);
        miembros.bind(":k2", 6);
        miembros.bind(":v1", 3);
        miembros.bind(":v2", 4);
        miembros.bind(":v3", 0);
        while (miembros.next()) {
            s += QStringLiteral("    ") + MemberText(miembros.text(2), miembros.text(1)) + QLatin1Char('\n');
            if (s.size() > aMaxCaracteres) {
                cortado = true;
                break;
            }
        }
        if (s.size() > aMaxCaracteres) cortado = true;
    }
    if (cortado) s += kCola;
    return s;
}

QString TContextoCodigo::Archivo(SqlDatabase& aConexion, int aIdArchivo, int aMaxCaracteres) {
    if (!aConexion.isOpen() || aIdArchivo <= 0) return QString();
    const QString ruta = aConexion
                             .scalar(QStringLiteral("SELECT RELPATH FROM CODEFILE WHERE IDCODEFILE = ") +
                                     QString::number(aIdArchivo))
                             .toString();
    if (ruta.isEmpty()) return QString();
    QString s = QStringLiteral("Archivo: ") + ruta + QLatin1Char('\n');
    SqlStatement q = aConexion.prepare(QStringLiteral(
        "SELECT KIND, NAME, FULLNAME, SIGNATURE, ANCESTOR, VISIB, IDPARENT, LINENUM FROM CODESYMBOL "
        "WHERE IDCODEFILE = :i ORDER BY LINENUM"));
    q.bind(":i", aIdArchivo);
    bool cortado = false;
    while (q.next()) {
        const int kind = static_cast<int>(q.integer(0));
        const QString nombre = q.text(1);
        if (kind == 0) {
            s += QStringLiteral("unit ") + nombre + QLatin1Char('\n');
        } else if (kind >= 2 && kind <= 4) {
            s += QLatin1Char('\n') + KindWord(kind) + QLatin1Char(' ') + nombre;
            const QString ancestro = q.text(4);
            if (!ancestro.isEmpty()) s += QLatin1Char('(') + ancestro + QLatin1Char(')');
            s += QStringLiteral("   [linea ") + QString::number(q.integer(7)) + QStringLiteral("]\n");
        } else if (kind != 1) {
            if (q.integer(6) != 0) s += QStringLiteral("  ");
            s += MemberText(q.text(3), nombre) + QStringLiteral("   [") + QString::number(q.integer(7)) +
                 QStringLiteral("]\n");
        }
        if (s.size() > aMaxCaracteres) {
            cortado = true;
            break;
        }
    }
    if (cortado) return s + kCola;
    SqlStatement usa = aConexion.prepare(
        QStringLiteral("SELECT NAME FROM CODESYMBOL WHERE IDCODEFILE = :i AND KIND = :k ORDER BY LINENUM"));
    usa.bind(":i", aIdArchivo);
    usa.bind(":k", 1);
    QStringList nombres;
    while (usa.next())
        nombres << usa.text(0);
    if (!nombres.isEmpty())
        s += QStringLiteral("\nDepende de: ") + nombres.join(QStringLiteral(", ")) + QLatin1Char('\n');
    return s;
}

QString TContextoCodigo::Unidades(SqlDatabase& aConexion, int aIdProyecto, int aMaxCaracteres) {
    if (!HayIndice(aConexion, aIdProyecto)) return QString();
    SqlStatement q = aConexion.prepare(
        QStringLiteral("SELECT NAME FROM CODESYMBOL WHERE IDPROJECT = :p AND KIND = :k ORDER BY NAME"));
    q.bind(":p", aIdProyecto);
    q.bind(":k", 0);
    QString s;
    bool alguna = false;
    bool cortado = false;
    while (q.next()) {
        s += alguna ? QStringLiteral(", ") : QStringLiteral("Unidades del proyecto: ");
        s += q.text(0);
        alguna = true;
        if (s.size() > aMaxCaracteres) {
            cortado = true;
            break;
        }
    }
    if (!alguna) return QString();
    return s + (cortado ? QStringLiteral(", ...\n") : QStringLiteral(".\n"));
}

QString TContextoCodigo::ParaSeccion(SqlDatabase& aConexion, int aIdProyecto, const QString& aTitulo,
                                     int aMaxCaracteres) {
    if (!HayIndice(aConexion, aIdProyecto)) return QString();
    QString s = Unidades(aConexion, aIdProyecto, aMaxCaracteres / 3);
    const QStringList palabras = TitleWords(aTitulo);
    if (palabras.isEmpty()) return s;
    SqlStatement q = aConexion.prepare(QStringLiteral(
        "SELECT f.RELPATH, s.FULLNAME, s.SIGNATURE, s.LINENUM FROM CODESYMBOL s JOIN CODEFILE f ON "
        "f.IDCODEFILE = "
        "s.IDCODEFILE WHERE s.IDPROJECT = :p AND (s.NAME LIKE :n OR f.RELPATH LIKE :n) AND s.KIND IN "
        "(:k1,:k2,:k3,:k4) ORDER BY f.RELPATH, s.LINENUM LIMIT 40"));
    QSet<QString> vistas; // keys compared ignoring case
    bool cabecera = false;
    for (const QString& palabra : palabras) {
        if (s.size() > aMaxCaracteres) break;
        q.reset();
        q.bind(":p", aIdProyecto);
        q.bind(":n", QStringLiteral("%") + palabra + QStringLiteral("%"));
        q.bind(":k1", 2);
        q.bind(":k2", 3);
        q.bind(":k3", 4);
        q.bind(":k4", 5);
        while (s.size() <= aMaxCaracteres && q.next()) {
            const QString rel = q.text(0);
            const QString completo = q.text(1);
            const QString clave = (rel + QLatin1Char('|') + completo).toLower();
            if (vistas.contains(clave)) continue;
            vistas.insert(clave);
            if (!cabecera) {
                s += QStringLiteral("\nDeclaraciones relacionadas con esta seccion:\n");
                cabecera = true;
            }
            s += QStringLiteral("  ") + rel + QLatin1Char(':') + QString::number(q.integer(3)) +
                 QStringLiteral("  ") + MemberText(q.text(2), completo) + QLatin1Char('\n');
        }
    }
    return s;
}

QString TContextoCodigo::Busca(SqlDatabase& aConexion, int aIdProyecto, const QString& aTexto,
                               int aMaxCaracteres) {
    const QString t = aTexto.trimmed();
    if (t.isEmpty() || !HayIndice(aConexion, aIdProyecto)) return QString();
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
        if (s.isEmpty())
            s = QStringLiteral("Declaraciones que coinciden con \"") + t + QStringLiteral("\":\n");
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
