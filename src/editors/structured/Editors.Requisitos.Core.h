#pragma once
// The requirements of one section and kind as functions over the database:
// reading them in their order, adding, changing, deleting and exchanging two.
// Positions run 1..n within section and kind; the stored CODE of a row is kept
// equal to the code of its position whenever a position changes.
#include "foundation/UTypes.h"

#include <QList>
#include <QString>
#include <functional>

class SqlDatabase;

// The code of requirement number `pos` of kind 1 (functional) or 2 (non-functional).
using ReqCodeFn = std::function<QString(int kind, int pos)>;

namespace RequirementsCore {

// The requirements of kind `kind` of the section, ordered by position; each
// Code made from its position.
QList<TTReq> Load(SqlDatabase& db, int kind, int idSection, const ReqCodeFn& code);

// Stores title and text of requirement `id` with a new modification date.
// False when the row no longer exists. Throws SqlError.
bool Update(SqlDatabase& db, int id, const QString& title, const QString& descrip);

// Appends a requirement after the last position stored for section and kind
// and returns it with its new id. Throws SqlError.
TTReq Add(SqlDatabase& db, int kind, int idSection, const QString& title, const QString& descrip,
          const ReqCodeFn& code);

// Deletes requirement `id` of section and kind; the following ones move one
// position up and get the codes of their new positions (one transaction).
// False when the row does not exist. Throws SqlError.
bool Remove(SqlDatabase& db, int kind, int idSection, int id, const ReqCodeFn& code);

// Exchanges the positions of two requirements and rewrites both codes (one
// transaction). False when either row does not exist. Throws SqlError.
bool Exchange(SqlDatabase& db, int kind, int idA, int idB, const ReqCodeFn& code);

} // namespace RequirementsCore
