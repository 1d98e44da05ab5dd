// The summaries of the code a section is about: the architecture with the
// related files first, and the declarations of the related files.
#include "assistant/Code.Context.h"
#include "assistant/Code.Relevance.h"

#include "platform/Sqlite.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// A declaration of one file.
struct Decl {
    qint64 Id = 0, Parent = 0, Line = 0;
    int Kind = 0, Visib = 0;
    bool Publica = false;
    QString Name, FullName, Firma, Ancestro;

    bool isType() const { return Kind == 2 || Kind == 3 || Kind == 4; }
    bool isPublicMember() const { return (Kind == 5 || Kind == 6) && (Visib == 0 || Visib == 3 || Visib == 4); }
};

// The declarations of a file in source order (one look-up through the file's index).
QList<Decl> fileDecls(SqlDatabase& db, qint64 idFile) {
    SqlStatement q = db.prepare(
        QStringLiteral("SELECT IDCODESYMBOL, IDPARENT, LINENUM, KIND, VISIB, PUBLICSEC, NAME, FULLNAME, SIGNATURE, "
                       "ANCESTOR FROM CODESYMBOL WHERE IDCODEFILE = :f ORDER BY LINENUM, IDCODESYMBOL"));
    q.bind(":f", idFile);
    QList<Decl> out;
    while (q.next())
        out.append({q.integer(0), q.integer(1), q.integer(2), static_cast<int>(q.integer(3)),
                    static_cast<int>(q.integer(4)), q.integer(5) == 1, q.text(6), q.text(7), q.text(8), q.text(9)});
    return out;
}

// A line that may go into a summary, with what decides whether it goes:
// its tier, then its turn (the public members are taken in turns, one of
// each type at a time, so that a long first class does not leave the others
// without any), then its place in the file.
struct Piece {
    int Tier = 0;
    int Turn = 0;
    qsizetype Order = 0;
    QString Text;
    QString Key; // lines of the same key are written once
};

bool before(const Piece& a, const Piece& b) {
    if (a.Tier != b.Tier) return a.Tier < b.Tier;
    if (a.Turn != b.Turn) return a.Turn < b.Turn;
    return a.Order < b.Order;
}

// The units of the project, each once: those of the related files first, in
// their order, then the others as Unidades lists them (sorted without regard
// to case, the same unit in several letter cases under its first name).
QString unitsFirst(const TCodeRelevance& rel, int budget) {
    auto folded = [](const QString& n) {
        QString k = n;
        for (QChar& c : k)
            if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + ('a' - 'A'));
        return k;
    };
    QHash<qint64, QStringList> byFile;
    QHash<QString, QString> byKey; // folded name -> the smallest of its spellings
    for (const auto& [file, name] : rel.Units) {
        byFile[file].append(name);
        const QString k = folded(name);
        const auto it = byKey.find(k);
        if (it == byKey.end()) byKey.insert(k, name);
        else if (name < *it) *it = name;
    }
    QStringList names;
    QSet<QString> seen;
    for (const TCodeRelevance::File& f : rel.Files)
        for (const QString& n : byFile.value(f.Id))
            if (!seen.contains(folded(n))) {
                seen.insert(folded(n));
                names << n;
            }
    QStringList keys = byKey.keys();
    std::sort(keys.begin(), keys.end());
    for (const QString& k : std::as_const(keys))
        if (!seen.contains(k)) names << byKey.value(k);
    if (names.isEmpty()) return QString();
    QString s = QStringLiteral("Unidades del proyecto: ");
    for (qsizetype k = 0; k < names.size(); ++k) {
        if (k > 0) s += QStringLiteral(", ");
        s += names[k];
        if (s.size() > budget) return s + QStringLiteral(", ...\n");
    }
    return s + QStringLiteral(".\n");
}

} // namespace

QString TContextoCodigo::ArquitecturaPara(SqlDatabase& aConexion, int aIdProyecto, const QString& aTitulo,
                                          int aMaxCaracteres) {
    return ArquitecturaPara(aConexion, aIdProyecto, aTitulo, QString(), aMaxCaracteres);
}

QString TContextoCodigo::ArquitecturaPara(SqlDatabase& aConexion, int aIdProyecto, const QString& aTitulo,
                                          const QString& aInstruccion, int aMaxCaracteres) {
    if (!HayIndice(aConexion, aIdProyecto)) return QString();
    const TCodeRelevance rel = TCodeRelevance::Rank(aConexion, aIdProyecto, aTitulo, aInstruccion);
    // The whole architecture when nothing relates, or when it fits (it cannot
    // when its type lines alone, of ten characters at least, pass the budget).
    if (rel.Files.isEmpty() || rel.InterfaceTypeCount * 10 <= aMaxCaracteres) {
        const QString todo = Arquitectura(aConexion, aIdProyecto, aMaxCaracteres);
        if (rel.Files.isEmpty() || !todo.endsWith(Cola())) return todo;
    }

    // The first line of the architecture, then the related files.
    QString s = Cabecera(rel.FileCount, rel.DeclarationCount);
    auto cabe = [&s, aMaxCaracteres] { return s.size() <= aMaxCaracteres; };
    // A file's interface types with their public members, and its routines
    // when asked; everything in source order when it fits what is left, else
    // its types first, then the members of the types the section names, then
    // the other members in turns and the routines. An include file has no
    // interface: all it holds is written (its method bodies are routines).
    auto escribe = [&](qint64 idFile, const QString& ruta, bool conRutinas, bool include) {
        const QList<Decl> decls = fileDecls(aConexion, idFile);
        QSet<qint64> tipos;
        QHash<qint64, int> turnos;
        QList<Piece> piezas;
        for (const Decl& d : decls) {
            if (!d.Publica && !include) continue;
            if (d.Parent == 0 && d.isType()) {
                tipos.insert(d.Id);
                QString t = QStringLiteral("  ") + KindWord(d.Kind) + QLatin1Char(' ') + d.Name;
                if (!d.Ancestro.isEmpty()) t += QLatin1Char('(') + d.Ancestro + QLatin1Char(')');
                piezas.append({0, 0, piezas.size(), t + QLatin1Char('\n'), QString()});
            } else if (d.Parent != 0 && tipos.contains(d.Parent) && d.isPublicMember()) {
                piezas.append({rel.Named.contains(d.Parent) ? 1 : 2, turnos[d.Parent]++, piezas.size(),
                               QStringLiteral("    ") + MemberText(d.Firma, d.Name) + QLatin1Char('\n'), QString()});
            } else if (conRutinas && d.Parent == 0 && d.Kind == 8) {
                piezas.append({2, turnos[0]++, piezas.size(),
                               QStringLiteral("  ") + MemberText(d.Firma, d.Name) + QLatin1Char('\n'), QString()});
            }
        }
        if (piezas.isEmpty()) return;
        s += QLatin1Char('\n') + ruta + QLatin1Char('\n');
        qsizetype largo = s.size();
        for (const Piece& p : std::as_const(piezas)) largo += p.Text.size();
        QList<bool> elegida(piezas.size(), largo <= aMaxCaracteres);
        if (largo > aMaxCaracteres) {
            QList<qsizetype> orden(piezas.size());
            for (qsizetype k = 0; k < orden.size(); ++k) orden[k] = k;
            std::stable_sort(orden.begin(), orden.end(),
                             [&piezas](qsizetype a, qsizetype b) { return before(piezas[a], piezas[b]); });
            largo = s.size();
            for (const qsizetype k : std::as_const(orden)) {
                // The budget is compared after each line.
                elegida[k] = true;
                largo += piezas[k].Text.size();
                if (largo > aMaxCaracteres) break;
            }
        }
        for (qsizetype k = 0; k < piezas.size(); ++k)
            if (elegida[k]) s += piezas[k].Text;
    };
    QSet<qint64> escritos;
    for (const TCodeRelevance::File& f : rel.Files) {
        if (!cabe()) break;
        escribe(f.Id, f.Path, true, f.Include);
        escritos.insert(f.Id);
    }
    // Then the types of the other files, in the order of their paths.
    if (cabe()) {
        QList<std::pair<qint64, QString>> otros;
        SqlStatement q = aConexion.prepare(
            QStringLiteral("SELECT IDCODEFILE, RELPATH FROM CODEFILE WHERE IDPROJECT = :p ORDER BY RELPATH"));
        q.bind(":p", aIdProyecto);
        while (q.next())
            if (!escritos.contains(q.integer(0))) otros.append({q.integer(0), q.text(1)});
        for (const auto& [id, ruta] : std::as_const(otros)) {
            if (!cabe()) break;
            escribe(id, ruta, false, false);
        }
    }
    return s + Cola();
}

QString TContextoCodigo::ParaSeccion(SqlDatabase& aConexion, int aIdProyecto, const QString& aTitulo,
                                     int aMaxCaracteres) {
    return ParaSeccion(aConexion, aIdProyecto, aTitulo, QString(), aMaxCaracteres);
}

QString TContextoCodigo::ParaSeccion(SqlDatabase& aConexion, int aIdProyecto, const QString& aTitulo,
                                     const QString& aInstruccion, int aMaxCaracteres) {
    if (!HayIndice(aConexion, aIdProyecto)) return QString();
    const TCodeRelevance rel = TCodeRelevance::Rank(aConexion, aIdProyecto, aTitulo, aInstruccion);
    // Without related files, the plain unit list.
    QString s = rel.Files.isEmpty() ? Unidades(aConexion, aIdProyecto, aMaxCaracteres / 3)
                                    : unitsFirst(rel, aMaxCaracteres / 3);
    bool cabecera = false;
    for (const TCodeRelevance::File& f : rel.Files) {
        if (s.size() > aMaxCaracteres) break;
        const QList<Decl> decls = fileDecls(aConexion, f.Id);
        QSet<qint64> tipos, nombrados;
        QHash<qint64, int> turnos;
        QList<Piece> piezas;
        for (const Decl& d : decls) {
            const bool nombrada = rel.Named.contains(d.Id);
            // An include file has no interface: all it holds counts as one.
            const bool publica = d.Publica || f.Include;
            int tier = -1;
            int turno = 0;
            if (publica && d.isType()) {
                tipos.insert(d.Id);
                if (nombrada) nombrados.insert(d.Id);
                tier = 0;
            } else if (publica && nombrada && (d.Kind == 5 || d.Kind == 6 || d.Kind == 8)) {
                tier = 0;
            } else if (publica && d.isPublicMember() && tipos.contains(d.Parent)) {
                tier = nombrados.contains(d.Parent) ? 1 : 2;
                turno = turnos[d.Parent]++;
            } else if (publica && d.Kind == 8) {
                tier = 2;
                turno = turnos[0]++;
            } else if (!publica && nombrada && d.Kind >= 2 && d.Kind != 7) {
                tier = 3; // the implementation of what the section names
            }
            if (tier < 0) continue;
            piezas.append({tier, turno, piezas.size(),
                           QStringLiteral("  ") + f.Path + QLatin1Char(':') + QString::number(d.Line) +
                               QStringLiteral("  ") + MemberText(d.Firma, d.FullName) + QLatin1Char('\n'),
                           d.FullName.toLower()});
        }
        std::stable_sort(piezas.begin(), piezas.end(), before);
        QSet<QString> vistas; // full names written from this file
        for (const Piece& p : std::as_const(piezas)) {
            if (s.size() > aMaxCaracteres) break;
            if (vistas.contains(p.Key)) continue;
            vistas.insert(p.Key);
            if (!cabecera) {
                s += QStringLiteral("\nDeclaraciones relacionadas con esta seccion:\n");
                cabecera = true;
            }
            s += p.Text;
        }
    }
    return s;
}
