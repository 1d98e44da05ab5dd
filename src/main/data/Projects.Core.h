#pragma once
// Project list and project commands over the database (no widgets).
#include "foundation/UTypes.h"

#include <QList>
#include <QString>

class SqlDatabase;

struct ProjectFields {
    int IdCat = 0;
    int State = 0;
    QString Code, Version, Name, Coment, Author;
};

namespace ProjectsCore {
// The list statement: mode 0 no text filter, 1 name contains the text; cat < 1 = all.
QString ListSql(const QString& text, int mode, int cat);
QList<TTPro> Load(SqlDatabase& db, const QString& text, int mode, int cat);
// Inserts a project with the given default styles; returns its id.
int Insert(SqlDatabase& db, const ProjectFields& f, const QString& styles, double now);
void Update(SqlDatabase& db, int id, const ProjectFields& f, double now);
ProjectFields Read(SqlDatabase& db, int id);
void SetState(SqlDatabase& db, int id, int state);
// The statements that delete a project with its rows, in order.
QStringList DeleteStatements(int id);
// Runs them in one transaction.
void Delete(SqlDatabase& db, int id);
// The project's file folder: projectsRoot (the folder of all projects, ending
// with "/") + "P" + id with at least four digits + "/".
QString Folder(const QString& projectsRoot, int id);
// The home page list: "<ul>" + one linked item per row + "</ul>".
QString HomeListHtml(SqlDatabase& db, const QString& sql);
// The stored document of a project (PROJECTS.HTML); empty when there is none.
QString StoredHtml(SqlDatabase& db, int id);
// Forgets the stored document of a project whose sections changed after it
// was made, so that the next opening makes it again instead of showing (and
// exporting) the old one.
void MarkDocumentDue(SqlDatabase& db, int id);
} // namespace ProjectsCore

namespace ProjectsCore {
bool Exists(SqlDatabase& db, int id);
// The project's stored style sheet (PROJECTS.CSS); empty when it has none.
QString StoredCss(SqlDatabase& db, int id);
void StoreCss(SqlDatabase& db, int id, const QString& css);
} // namespace ProjectsCore
