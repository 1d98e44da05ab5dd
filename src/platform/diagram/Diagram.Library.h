#pragma once
// Libraries of blocks: folders "dlib_" + library name under the drawings
// folder, one ".dgo" file per block in our own JSON format.
#include "platform/Json.h"

#include <QPointF>
#include <QString>
#include <QStringList>

class TDiagram;
class QGraphicsItem;

struct DLibItem {
    QString caption;
    QString category;
    QString library;
    QString file;      // full path of the ".dgo" file
    JsonValue control; // the block (a group or a single block) as stored
    JsonValue lines;   // the lines between its blocks (an array; may be missing in older files)
};

class DLibrary {
public:
    // A name usable as a file or folder name: not empty, no path separators,
    // no "..", no leading dot, no control characters or characters reserved for file names.
    static bool SafeName(const QString& name);
    static QString Folder(const QString& pathDraw, const QString& library);
    // Library names (without "dlib_"), sorted.
    static QStringList Libraries(const QString& pathDraw);
    // Blocks of one library, by caption.
    static QList<DLibItem> Items(const QString& pathDraw, const QString& library);
    // Reads one block file; false when it is not ours.
    static bool ReadItem(const QString& file, DLibItem& item);
    // Stores a control as a block; returns the file written, empty on failure (errorText set).
    static QString Store(const QString& pathDraw, const QString& library, const QString& caption,
                         const QString& category, TDiagram& d, QGraphicsItem* control, QString* errorText);
    // The lines of the diagram whose two ends are linked to blocks of control (or of its members).
    static JsonValue ConnectingLines(const TDiagram& d, QGraphicsItem* control);
    // Places a library block into the diagram at pos (one undo step); returns the inserted control.
    static QGraphicsItem* Insert(TDiagram& d, const DLibItem& item, const QPointF& pos);
};
