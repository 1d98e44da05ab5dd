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

// The lines of one file in the architecture: its interface types with their
// public members (those of the types the section names first), and its
// routines when asked. An include file has no interface: all it holds is
// written (its method bodies are routines).
QList<Piece> architecturePieces(const QList<Decl>& decls, const TCodeRelevance& rel, bool withRoutines,
                                bool include) {
    QSet<qint64> types;
    QHash<qint64, int> turns;
    QList<Piece> pieces;
    for (const Decl& d : decls) {
        if (!d.Publica && !include) continue;
        if (d.Parent == 0 && d.isType()) {
            types.insert(d.Id);
            QString t = QStringLiteral("  ") + TContextoCodigo::KindWord(d.Kind) + QLatin1Char(' ') + d.Name;
            if (!d.Ancestro.isEmpty()) t += QLatin1Char('(') + d.Ancestro + QLatin1Char(')');
            pieces.append({0, 0, pieces.size(), t + QLatin1Char('\n'), QString()});
        } else if (d.Parent != 0 && types.contains(d.Parent) && d.isPublicMember()) {
            pieces.append({rel.Named.contains(d.Parent) ? 1 : 2, turns[d.Parent]++, pieces.size(),
                           QStringLiteral("    ") + TContextoCodigo::MemberText(d.Firma, d.Name) + QLatin1Char('\n'),
                           QString()});
        } else if (withRoutines && d.Parent == 0 && d.Kind == 8) {
            pieces.append({2, turns[0]++, pieces.size(),
                           QStringLiteral("  ") + TContextoCodigo::MemberText(d.Firma, d.Name) + QLatin1Char('\n'),
                           QString()});
        }
    }
    return pieces;
}

// The lines of one file among the declarations related to a section: its
// interface types and the declarations the section names, the public members
// of the types it names, then the other public members in turns and the
// interface's routines, then implementation rows the section names. An
// include file has no interface: all it holds counts as one.
QList<Piece> sectionPieces(const QList<Decl>& decls, const TCodeRelevance& rel, const QString& path, bool include) {
    QSet<qint64> types, named;
    QHash<qint64, int> turns;
    QList<Piece> pieces;
    for (const Decl& d : decls) {
        const bool isNamed = rel.Named.contains(d.Id);
        const bool inInterface = d.Publica || include;
        int tier = -1;
        int turn = 0;
        if (inInterface && d.isType()) {
            types.insert(d.Id);
            if (isNamed) named.insert(d.Id);
            tier = 0;
        } else if (inInterface && isNamed && (d.Kind == 5 || d.Kind == 6 || d.Kind == 8)) {
            tier = 0;
        } else if (inInterface && d.isPublicMember() && types.contains(d.Parent)) {
            tier = named.contains(d.Parent) ? 1 : 2;
            turn = turns[d.Parent]++;
        } else if (inInterface && d.Kind == 8) {
            tier = 2;
            turn = turns[0]++;
        } else if (!inInterface && isNamed && d.Kind >= 2 && d.Kind != 7) {
            tier = 3; // the implementation of what the section names
        }
        if (tier < 0) continue;
        pieces.append({tier, turn, pieces.size(),
                       QStringLiteral("  ") + path + QLatin1Char(':') + QString::number(d.Line) + QStringLiteral("  ") +
                           TContextoCodigo::MemberText(d.Firma, d.FullName) + QLatin1Char('\n'),
                       d.FullName.toLower()});
    }
    std::stable_sort(pieces.begin(), pieces.end(), before);
    return pieces;
}

// The length of a file's declaration lines (its first tier).
qsizetype firstTierLength(const QList<Piece>& pieces) {
    qsizetype n = 0;
    for (const Piece& p : pieces)
        if (p.Tier == 0) n += p.Text.size();
    return n;
}

// The room an include file leaves for the declaration lines of the unit that
// includes it, when that unit comes after it: their length, up to half the
// budget.
template <class Pieces>
int roomForUnit(const TCodeRelevance& rel, qsizetype at, const QSet<qint64>& written, int budget, Pieces unitPieces) {
    const TCodeRelevance::File& f = rel.Files[at];
    if (!f.Include || f.Unit <= 0 || written.contains(f.Unit)) return 0;
    for (const TCodeRelevance::File& u : rel.Files)
        if (u.Id == f.Unit)
            return int(qMin<qsizetype>(firstTierLength(unitPieces(u)) + u.Path.size() + 2, budget / 2));
    return 0;
}

// Whether the file at this place is the unit of the include file just before
// it: it is sent even when that file filled the budget.
bool unitOfPreviousInclude(const TCodeRelevance& rel, qsizetype at) {
    return at > 0 && rel.Files[at - 1].Include && rel.Files[at - 1].Unit == rel.Files[at].Id;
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
    QString s;
    auto piezasDe = [&](qint64 idFile, bool conRutinas, bool include) {
        return architecturePieces(fileDecls(aConexion, idFile), rel, conRutinas, include);
    };
    // A file's lines under its path: everything in source order when it fits
    // the budget, else its types first, then the members of the types the
    // section names, then the other members in turns and the routines. With
    // aEntera, only lines that fit whole (the budget leaves room for others).
    auto escribe = [&](const QString& ruta, const QList<Piece>& piezas, int presupuesto, bool aEntera = false) {
        if (piezas.isEmpty()) return;
        s += QLatin1Char('\n') + ruta + QLatin1Char('\n');
        qsizetype largo = s.size();
        for (const Piece& p : std::as_const(piezas)) largo += p.Text.size();
        QList<bool> elegida(piezas.size(), largo <= presupuesto);
        if (largo > presupuesto) {
            QList<qsizetype> orden(piezas.size());
            for (qsizetype k = 0; k < orden.size(); ++k) orden[k] = k;
            std::stable_sort(orden.begin(), orden.end(),
                             [&piezas](qsizetype a, qsizetype b) { return before(piezas[a], piezas[b]); });
            largo = s.size();
            for (const qsizetype k : std::as_const(orden)) {
                // The budget is compared after each line.
                if (aEntera && largo + piezas[k].Text.size() > presupuesto) break;
                elegida[k] = true;
                largo += piezas[k].Text.size();
                if (largo > presupuesto) break;
            }
        }
        for (qsizetype k = 0; k < piezas.size(); ++k)
            if (elegida[k]) s += piezas[k].Text;
    };
    // The whole architecture when nothing relates, or when it fits (it cannot
    // when its type lines alone, of ten characters at least, pass the budget),
    // with the method headings of the include files the section names, which
    // it does not hold.
    if (rel.Files.isEmpty() || rel.InterfaceTypeCount * 10 <= aMaxCaracteres) {
        const QString todo = Arquitectura(aConexion, aIdProyecto, aMaxCaracteres);
        if (rel.Files.isEmpty()) return todo;
        if (!todo.endsWith(Cola())) {
            s = todo;
            for (const TCodeRelevance::File& f : rel.Files)
                if (f.Include) escribe(f.Path, piezasDe(f.Id, true, true), aMaxCaracteres);
            if (s.size() <= aMaxCaracteres) return s;
        }
    }

    // The first line of the architecture, then the related files. An include
    // file leaves room for the declaration lines of the unit that includes
    // it, which is sent even when the include file filled the budget.
    s = Cabecera(rel.FileCount, rel.DeclarationCount);
    auto cabe = [&s, aMaxCaracteres] { return s.size() <= aMaxCaracteres; };
    QSet<qint64> escritos;
    for (qsizetype i = 0; i < rel.Files.size(); ++i) {
        const TCodeRelevance::File& f = rel.Files[i];
        if (!cabe() && !unitOfPreviousInclude(rel, i)) break;
        const int reserva = roomForUnit(rel, i, escritos, aMaxCaracteres, [&](const TCodeRelevance::File& u) {
            return piezasDe(u.Id, true, false);
        });
        escribe(f.Path, piezasDe(f.Id, true, f.Include), aMaxCaracteres - reserva, reserva > 0);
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
            escribe(ruta, piezasDe(id, false, false), aMaxCaracteres);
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
    QSet<qint64> escritos;
    // An include file leaves room for the declaration lines of the unit that
    // includes it, which is sent even when the include file filled the budget.
    for (qsizetype i = 0; i < rel.Files.size(); ++i) {
        const TCodeRelevance::File& f = rel.Files[i];
        const bool unidad = unitOfPreviousInclude(rel, i);
        if (s.size() > aMaxCaracteres && !unidad) break;
        const QList<Piece> piezas = sectionPieces(fileDecls(aConexion, f.Id), rel, f.Path, f.Include);
        const int presupuesto =
            aMaxCaracteres - roomForUnit(rel, i, escritos, aMaxCaracteres, [&](const TCodeRelevance::File& u) {
                return sectionPieces(fileDecls(aConexion, u.Id), rel, u.Path, false);
            });
        escritos.insert(f.Id);
        const QString encabezado = QStringLiteral("\nDeclaraciones relacionadas con esta seccion:\n");
        QSet<QString> vistas; // full names written from this file
        bool primera = true;
        for (const Piece& p : piezas) {
            // While within the budget; only lines that fit whole when it
            // leaves room for the unit.
            if (presupuesto < aMaxCaracteres
                    ? s.size() + p.Text.size() + (cabecera ? 0 : encabezado.size()) > presupuesto
                    : s.size() > presupuesto && !(unidad && primera))
                break;
            if (vistas.contains(p.Key)) continue;
            vistas.insert(p.Key);
            if (!cabecera) {
                s += encabezado;
                cabecera = true;
            }
            s += p.Text;
            primera = false;
        }
    }
    return s;
}
