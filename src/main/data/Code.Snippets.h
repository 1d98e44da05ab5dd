#pragma once
// The commands of the code snippet page as functions over the database: the
// snippet list with its searches and filters, the snippet's source text and
// tags, adding, editing and deleting snippets, and importing a file.
#include "foundation/UTypes.h"
#include "platform/Sqlite.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace CodeSnippets {

// One row of the snippet list.
using Node = TTCode;

struct Tag {
    int Id = 0; // IDTAGSCODE; 0 for an entry not stored yet
    QString Text;
};

struct Category {
    int Id = 0;
    QString Name;
};

// Search modes of the list.
enum SearchMode { NoText = 0, ByName = 1, ByNameOrTag = 2 };

// The list statement: mode 0 no text filter, 1 name contains the text, 2 name
// or a tag contains it; idCat below 1 = every category; lng below 0 = every language.
QString LoadCodesSql(const QString& text, int mode, int idCat, int lng);
std::vector<Node> LoadCodes(SqlDatabase& db, const QString& text, int mode, int idCat, int lng);
// The categories by name.
std::vector<Category> Categories(SqlDatabase& db);

// Source text of a snippet ("" for a null or empty SOURCE).
QString ReadSource(SqlDatabase& db, int idCode);
// Stores the text as UTF-8 with "\r\n" line ends and DATEM := now.
void SaveSource(SqlDatabase& db, int idCode, const QString& text, double now);
// The text of stored or imported bytes: UTF-16 or UTF-8 with a byte-order
// mark, UTF-8, else the Western 8-bit code page. Line ends become "\n".
QString DecodeText(const QByteArray& bytes);
QByteArray EncodeText(const QString& text);

// New snippet row; returns its id.
int AddCode(SqlDatabase& db, int idCat, int lng, const QString& name, const QString& url, double now);
void EditCode(SqlDatabase& db, int idCode, int idCat, int lng, const QString& name, const QString& url,
              double now);
// Deletes the snippet with its tags and addresses in one transaction.
void DeleteCode(SqlDatabase& db, int idCode);
// The name of a snippet ("" when it does not exist).
QString CodeName(SqlDatabase& db, int idCode);

std::vector<Tag> LoadTags(SqlDatabase& db, int idCode);
// Stores a tag entry at once: inserted when its id is 0 or less (the entry
// then keeps the new id), otherwise renamed.
void SaveTag(SqlDatabase& db, int idCode, Tag& tag);
// Deletes a stored tag (ids of 0 or less have no row).
void DeleteTag(SqlDatabase& db, int idTag);

// Reads a file for import; false with `error` set when it cannot be read.
bool ReadFile(const QString& path, QString& text, QString& error);

} // namespace CodeSnippets
