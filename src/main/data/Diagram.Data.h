#pragma once
// The diagram library in the database: the list of library diagrams, their
// categories, new, renamed and deleted rows, the drawing blob, and the figure
// of a section that shows a diagram.
#include <QByteArray>
#include <QList>
#include <QPair>
#include "foundation/UTypes.h"

#include <QString>
#include <optional>

class SqlDatabase;


class TDrawData {
public:
    // The list statement: mode 1 filters by name, a category id of 1 or more by category.
    static QString ListSql(const QString& text, int mode, int idCat);
    static QList<TTData> List(SqlDatabase& db, const QString& text, int mode, int idCat);
    // Categories by name: (IDCATDRAW, NAME).
    static QList<QPair<int, QString>> Categories(SqlDatabase& db);
    static QString CategoryName(SqlDatabase& db, int idCat);
    // A new library diagram; returns its id.
    static int Append(SqlDatabase& db, int idCat, const QString& name);
    static void UpdateProps(SqlDatabase& db, int id, int idCat, const QString& name);
    static void Delete(SqlDatabase& db, int id);
    // The drawing of a diagram row; nullopt when the column is null or the row is missing.
    static std::optional<QByteArray> Drawing(SqlDatabase& db, int id);
    static QString Name(SqlDatabase& db, int id);
    // Stores the drawing and the modification date.
    static void SaveDrawing(SqlDatabase& db, int id, const QByteArray& data, double when);
    // NAME of the figure of section idSection that shows diagram idDraw; nullopt when there is none.
    static std::optional<QString> FigureName(SqlDatabase& db, int idDraw, int idSection);
};
