#pragma once
// The places of a project's document that a link can point to: section
// titles, bibliography entries and requirements.
#include "platform/Sqlite.h"

#include <QList>
#include <QString>

// One node of the link picker: a group (Nivel 0) or a link target (Nivel 1).
struct TTBook {
    short Nivel = 0;
    QString Link; // "#" + element id; "" for a group
    QString Name;
    bool operator==(const TTBook&) const = default;
};

namespace Bookmarks {

struct Group {
    TTBook node;          // Name holds the caption id of the group
    QList<TTBook> links;  // in query order
};

// The four groups in their order ("prsTitle", "prsBibliography",
// "prsFuncReq", "prsNonFuncReq"), each with its targets in the project.
// A bibliography section whose data cannot be read is left out; its section
// id goes to *skipped when given.
QList<Group> Targets(SqlDatabase& db, int projectId, QList<int>* skipped = nullptr);

} // namespace Bookmarks
