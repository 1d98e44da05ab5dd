/*
 * Reads and changes SECTIONS rows. Load returns a project's rows ordered by parent and position,
 * and TreeOrder turns them into an order for building a tree in which each parent is placed before
 * its children. Insert adds a top-level section at NextPosition, and SwapPositions exchanges two
 * positions atomically. Delete collects the section's whole subtree with Subtree, then runs
 * DeleteStatements for each section inside one transaction. Editable and Content ask SectionKinds
 * whether a type is edited in place and which column holds its text.
 */
#include "main/data/Sections.Core.h"

#include "main/document/Section.Kinds.h"
#include "platform/Sqlite.h"

#include <QHash>
#include <QSet>

namespace SectionsCore {

QList<TTSec> Load(SqlDatabase& db, int projectId) {
    QList<TTSec> rows;
    // Ordering by IDPARENT then POSIT puts siblings in position order, and TreeOrder keeps that
    // order.
    SqlStatement st = db.prepare(
        QStringLiteral("SELECT IDSECTION,IDPARENT,IDAUTHOR,IDTIPO,NAME,POSIT,DATEMOD,VERS,STATE FROM SECTIONS WHERE "
                       "IDPROJECT = ") +
        QString::number(projectId) + QStringLiteral(" ORDER BY IDPARENT,POSIT"));
    while (st.next()) {
        TTSec r;
        r.Id = static_cast<int>(st.integer(0));
        r.IdParent = static_cast<int>(st.integer(1));
        r.Tipo = static_cast<int>(st.integer(3));
        r.Titulo = st.text(4);
        r.Pos = static_cast<int>(st.integer(5));
        r.FechaMod = st.real(6);
        r.State = static_cast<int>(st.integer(8));
        rows.append(r);
    }
    return rows;
}

std::vector<TTreeNode> TreeOrder(const QList<TTSec>& rows) {
    const int n = static_cast<int>(rows.size());
    QHash<int, int> rowOf; // section id -> its first row
    rowOf.reserve(n);
    // When an id appears twice, its first row stands for it as a parent.
    for (int i = 0; i < n; ++i)
        if (!rowOf.contains(rows[i].Id)) rowOf.insert(rows[i].Id, i);
    // Children of each row as a linked list in row order (first child, next sibling).
    std::vector<int> firstChild(static_cast<size_t>(n), -1), lastChild(static_cast<size_t>(n), -1),
        nextSibling(static_cast<size_t>(n), -1), parentOf(static_cast<size_t>(n), -1);
    // IDPARENT 0 marks a top-level row. A parent id that is not found, or that points at the row
    // itself, leaves parentOf at -1, so the row is placed at the top. Appending through lastChild
    // keeps siblings in row order. Example: rows A(id 1, parent 0), B(id 2, parent 1), C(id 3,
    // parent 1) give firstChild[0]=1 and nextSibling[1]=2.
    for (int i = 0; i < n; ++i) {
        const int parentId = rows[i].IdParent;
        if (parentId == 0) continue;
        const auto it = rowOf.constFind(parentId);
        if (it == rowOf.cend() || *it == i) continue;
        const int p = *it;
        parentOf[static_cast<size_t>(i)] = p;
        if (lastChild[static_cast<size_t>(p)] < 0) firstChild[static_cast<size_t>(p)] = i;
        else nextSibling[static_cast<size_t>(lastChild[static_cast<size_t>(p)])] = i;
        lastChild[static_cast<size_t>(p)] = i;
    }
    std::vector<TTreeNode> out;
    out.reserve(static_cast<size_t>(n));
    std::vector<char> placed(static_cast<size_t>(n), 0);
    std::vector<int> stack;
    // A row and everything under it, depth first, parents before children.
    auto placeFrom = [&](int root) {
        placed[static_cast<size_t>(root)] = 1;
        out.push_back({root, -1});
        stack.assign(1, root);
        std::vector<int> cursor; // the next child to visit of each row on the stack
        cursor.assign(1, firstChild[static_cast<size_t>(root)]);
        while (!stack.empty()) {
            const int child = cursor.back();
            if (child < 0) {
                stack.pop_back();
                cursor.pop_back();
                continue;
            }
            // The cursor is advanced before descending, so when the child's subtree is done, the
            // parent resumes at the next sibling.
            cursor.back() = nextSibling[static_cast<size_t>(child)];
            // This check ends a loop of parents. For X (parent Y) and Y (parent X), placeFrom(X)
            // outputs X, then Y under X, then meets X again and skips it.
            if (placed[static_cast<size_t>(child)]) continue;
            placed[static_cast<size_t>(child)] = 1;
            out.push_back({child, stack.back()});
            stack.push_back(child);
            cursor.push_back(firstChild[static_cast<size_t>(child)]);
        }
    };
    for (int i = 0; i < n; ++i)
        if (parentOf[static_cast<size_t>(i)] < 0 && !placed[static_cast<size_t>(i)]) placeFrom(i);
    // Rows left are in loops of parents: each loop hangs from its first row.
    for (int i = 0; i < n; ++i)
        if (!placed[static_cast<size_t>(i)]) placeFrom(i);
    return out;
}

int NextPosition(SqlDatabase& db, int projectId) {
    const QVariant v =
        db.scalar(QStringLiteral("SELECT MAX(POSIT) FROM SECTIONS WHERE IDPROJECT = ") + QString::number(projectId));
    // MAX returns NULL when the project has no sections, so the first position is 1. Positions 1
    // to 4 give 5.
    return (v.isNull() ? 0 : v.toInt()) + 1;
}

int Insert(SqlDatabase& db, int projectId, const SectionFields& f, double now) {
    const int pos = NextPosition(db, projectId);
    SqlStatement st = db.prepare(QStringLiteral(
        "INSERT INTO SECTIONS (IDPROJECT,IDPARENT,POSIT,NAME,IDTIPO,DATEMOD,STATE,PAGEBREAK,PRINTTITLE,HEADSTYLE) "
        "VALUES (?,0,?,?,?,?,?,?,?,?)"));
    // IDPARENT is the literal 0, so a new section always starts at the top level.
    st.bind(1, projectId);
    st.bind(2, pos);
    st.bind(3, f.Name);
    st.bind(4, f.Tipo);
    st.bind(5, now);
    st.bind(6, f.State);
    st.bind(7, f.PageBreak);
    st.bind(8, f.PrintTitle);
    st.bind(9, f.HeadStyle);
    st.run();
    return static_cast<int>(db.lastInsertId());
}

void Update(SqlDatabase& db, int id, const SectionFields& f, double now) {
    SqlStatement st = db.prepare(QStringLiteral(
        "UPDATE SECTIONS SET NAME = ?, IDTIPO = ?, DATEMOD = ?, STATE = ?, PAGEBREAK = ?, PRINTTITLE = ?, HEADSTYLE = ? "
        "WHERE IDSECTION = ?"));
    st.bind(1, f.Name);
    st.bind(2, f.Tipo);
    st.bind(3, now);
    st.bind(4, f.State);
    st.bind(5, f.PageBreak);
    st.bind(6, f.PrintTitle);
    st.bind(7, f.HeadStyle);
    st.bind(8, id);
    st.run();
}

SectionFields Read(SqlDatabase& db, int id) {
    SectionFields f;
    SqlStatement st = db.prepare(
        QStringLiteral("SELECT NAME,IDTIPO,STATE,PAGEBREAK,PRINTTITLE,HEADSTYLE FROM SECTIONS WHERE IDSECTION = ?"));
    st.bind(1, id);
    if (st.next()) {
        f.Name = st.text(0);
        f.Tipo = static_cast<int>(st.integer(1));
        f.State = static_cast<int>(st.integer(2));
        f.PageBreak = static_cast<int>(st.integer(3));
        f.PrintTitle = static_cast<int>(st.integer(4));
        f.HeadStyle = st.text(5);
    }
    return f;
}

void SetState(SqlDatabase& db, int id, int state) {
    db.exec(QStringLiteral("UPDATE SECTIONS SET STATE = %1 WHERE IDSECTION = %2").arg(state).arg(id));
}

void SwapPositions(SqlDatabase& db, int idA, int posA, int idB, int posB) {
    // Both updates commit together, so the two positions are exchanged as a pair: idA gets posB
    // and idB gets posA.
    SqlTransaction tx(db);
    db.exec(QStringLiteral("UPDATE SECTIONS SET POSIT = %1 WHERE IDSECTION = %2").arg(posB).arg(idA));
    db.exec(QStringLiteral("UPDATE SECTIONS SET POSIT = %1 WHERE IDSECTION = %2").arg(posA).arg(idB));
    tx.commit();
}

QStringList DeleteStatements(int id) {
    const QString s = QString::number(id);
    // The SECTIONS row is deleted last, after the rows that refer to it.
    return {QStringLiteral("DELETE FROM USECASE WHERE IDSECTION = ") + s,
            QStringLiteral("DELETE FROM USECASEDRAW WHERE IDSECTION = ") + s,
            QStringLiteral("DELETE FROM FUNCREQ  WHERE IDSECTION = ") + s,
            QStringLiteral("DELETE FROM GANTTACT WHERE IDSECTION = ") + s,
            QStringLiteral("DELETE FROM FIGURES WHERE IDSECTION = ") + s,
            QStringLiteral("DELETE FROM CODEPRO WHERE IDSECTION = ") + s,
            QStringLiteral("DELETE FROM REPSECTION WHERE IDSECTION = ") + s,
            QStringLiteral("DELETE FROM TABLEDATA WHERE IDSECTION = ") + s,
            QStringLiteral("DELETE FROM GLOSSARY WHERE IDSECTION = ") + s,
            QStringLiteral("DELETE FROM SECTIONS WHERE IDSECTION = ") + s};
}

QList<int> Subtree(SqlDatabase& db, int id) {
    // One read of the section's project (its index), then the children in memory.
    SqlStatement st = db.prepare(QStringLiteral("SELECT IDSECTION,IDPARENT FROM SECTIONS WHERE IDPROJECT = "
                                                "(SELECT IDPROJECT FROM SECTIONS WHERE IDSECTION = ?)"));
    st.bind(1, id);
    QMultiHash<int, int> children;
    while (st.next()) children.insert(static_cast<int>(st.integer(1)), static_cast<int>(st.integer(0)));
    QList<int> ids{id};
    QSet<int> seen{id};
    // A breadth-first walk that appends to `ids` while scanning it; `seen` keeps each section once
    // even when parents form a loop.
    for (qsizetype i = 0; i < ids.size(); ++i)
        for (auto it = children.constFind(ids[i]); it != children.cend() && it.key() == ids[i]; ++it)
            if (!seen.contains(*it)) {
                seen.insert(*it);
                ids.append(*it);
            }
    return ids;
}

void Delete(SqlDatabase& db, int id) {
    // The subtree is read before the transaction opens, so every section's rows are deleted in a
    // single commit.
    const QList<int> ids = Subtree(db, id);
    SqlTransaction tx(db);
    for (int section : ids)
        for (const QString& sql : DeleteStatements(section)) db.exec(sql);
    tx.commit();
}

int CountDataTemplates(SqlDatabase& db, int projectId) {
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM SECTIONS WHERE IDPROJECT = ") + QString::number(projectId) +
                QStringLiteral(" AND IDTIPO = ") + TypeSql(SectionType::DataTemplate))
        .toInt();
}

bool Editable(int tipo, int projectState) {
    // An unknown type has no Kind and is never editable; a known one is editable only when the
    // project state is 0.
    const SectionKinds::Kind* kind = SectionKinds::Find(tipo);
    return kind && kind->editedInPlace && projectState == 0;
}

QString Content(SqlDatabase& db, int id, int tipo, bool* wasNull) {
    // The column read depends on the section type, through SectionKinds::ContentColumn.
    SqlStatement st = db.prepare(QStringLiteral("SELECT ") + SectionKinds::ContentColumn(tipo) +
                                 QStringLiteral(" FROM SECTIONS WHERE IDSECTION = ?"));
    st.bind(1, id);
    const bool has = st.next();
    // A missing row counts as null, so `wasNull` is true and the placeholder paragraph is
    // returned.
    const bool isNull = !has || st.isNull(0);
    if (wasNull) *wasNull = isNull;
    return isNull ? QStringLiteral("<p>&nbsp;</p>") : st.text(0);
}

} // namespace SectionsCore
