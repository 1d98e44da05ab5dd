#pragma once
// Section tree and section commands over the database (no widgets).
#include "foundation/UTypes.h"

#include <QList>
#include <QString>
#include <vector>

class SqlDatabase;

struct SectionFields {
    QString Name;
    int Tipo = 0;
    int State = 1;
    int PageBreak = 0;
    int PrintTitle = 1;
    QString HeadStyle = QStringLiteral("h2");
};

namespace SectionsCore {
// The rows of a project's tree, ordered by parent and position.
QList<TTSec> Load(SqlDatabase& db, int projectId);

// One row of the tree to build: rows[row] goes under rows[parent] (-1: at the top level).
struct TTreeNode {
    int row = 0;
    int parent = -1;
};
// The order in which to build the tree of rows, in time linear in their
// number: every parent before its children, siblings in the order of rows
// (whatever the order of the parents themselves). A row whose parent is not
// among the rows (or is itself, or whose parents form a loop) is placed at the
// top level. Every row appears once.
std::vector<TTreeNode> TreeOrder(const QList<TTSec>& rows);
// The position of a new section: the project's largest position + 1.
int NextPosition(SqlDatabase& db, int projectId);
int Insert(SqlDatabase& db, int projectId, const SectionFields& f, double now);
void Update(SqlDatabase& db, int id, const SectionFields& f, double now);
SectionFields Read(SqlDatabase& db, int id);
void SetState(SqlDatabase& db, int id, int state);
// Exchanges the positions of two sibling sections.
void SwapPositions(SqlDatabase& db, int idA, int posA, int idB, int posB);
// The dependent rows and the row of one section.
QStringList DeleteStatements(int id);
// The section `id` and every section under it (its subsections, theirs...),
// the section first; a loop of parents counts each section once.
QList<int> Subtree(SqlDatabase& db, int id);
// Deletes the section and its subsections with their dependent rows, in one
// transaction: no section is left behind with a parent that is gone.
void Delete(SqlDatabase& db, int id);
int CountDataTemplates(SqlDatabase& db, int projectId);
// A section's HTML can be edited for types 0, 1 and 8 of an open project (state 0).
bool Editable(int tipo, int projectState);
// The text shown for a section: TEMPLATE for data templates, else HTML; "<p>&nbsp;</p>" when null.
QString Content(SqlDatabase& db, int id, int tipo, bool* wasNull = nullptr);
} // namespace SectionsCore
