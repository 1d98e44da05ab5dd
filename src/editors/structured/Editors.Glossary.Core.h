#pragma once
// The terms of a glossary section as functions over the database. A word is
// kept to the column's 40 characters.
#include "foundation/UTypes.h"

#include <QList>
#include <QString>

class SqlDatabase;

namespace GlossaryCore {

constexpr int kMaxWord = 40;

// The terms of the section ordered by word: Id = IDGLOSSARY, Code = the word,
// Descrip = the definition.
QList<TTReq> Load(SqlDatabase& db, int idSection);

// Adds a term and returns its id. Throws SqlError.
int Add(SqlDatabase& db, int idProject, int idSection, const QString& word, const QString& descrip);

// Stores word and definition of term `id`; false when the row no longer exists.
bool Update(SqlDatabase& db, int id, const QString& word, const QString& descrip);

// Deletes term `id`; false when it did not exist.
bool Remove(SqlDatabase& db, int id);

// Orders cards by word, ordinal and case-sensitive (upper case before lower case).
void SortByWord(QList<TTReq>& list);

// The first glossary section of a project (0 when it has none).
int GlossarySectionOf(SqlDatabase& db, int idProject);

} // namespace GlossaryCore
