/*
 * Stores diagram blocks as library files and reads them back. Store writes a control, together
 * with the lines between its own blocks from ConnectingLines, as one JSON file in a "dlib_" folder
 * that Folder finds. Items lists those files and parses each through ReadItem, and Insert adds a
 * read item to a diagram as one undo step. Library and caption names pass SafeName before they
 * become part of a path. Data read from files is bounded before use: group nesting by
 * BoundGroupNesting, stored positions by kMaxLibraryExtent.
 */
#include "platform/diagram/Diagram.Library.h"
#include "platform/diagram/Diagram.Scene.h"
#include "platform/SafePath.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>

#include <cmath>

namespace {
// Marker in the "format" field; ReadItem rejects any file whose format differs.
const char* const kBlockFormat = "murelo-block";
constexpr double kMaxLibraryExtent = 20000; // pixels, as for the blocks of a diagram
} // namespace

// Collects the block and all its nested members with a work list instead of recursion. It then
// keeps only top-level lines whose source and target both lie in that set, so a line with a loose
// end or an outside end is left out. Anything but a block gives an empty array.
JsonValue DLibrary::ConnectingLines(const TDiagram& d, QGraphicsItem* control) {
    JsonValue out = JsonValue::array();
    if (!control || control->type() != ctBlock) return out;
    QSet<const DBlock*> inside;
    QList<const DBlock*> todo{static_cast<const DBlock*>(control)};
    while (!todo.isEmpty()) {
        const DBlock* b = todo.takeLast();
        inside.insert(b);
        for (const DBlock* m : b->members())
            todo << m;
    }
    for (QGraphicsItem* it : d.controls()) {
        if (it->type() != ctLine) continue;
        auto* l = static_cast<DLine*>(it);
        if (l->source() && l->target() && inside.contains(l->source()) && inside.contains(l->target()))
            out.push_back(d.controlToJson(l));
    }
    return out;
}

bool DLibrary::SafeName(const QString& name) {
    // A leading dot or any ".." could name the current folder, the parent folder or a hidden file;
    // names that are blank after trimming are refused too.
    if (name.trimmed().isEmpty() || name.startsWith(u'.') || name.contains(QLatin1String(".."))) return false;
    for (QChar c : name)
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c)) return false;
    return true;
}

QString DLibrary::Folder(const QString& pathDraw, const QString& library) {
    // Library names come from folder names and settings: one that leaves the
    // drawing folder gives no folder.
    if (!SafeName(library)) return {};
    // InFolder yields an empty path when the result would not lie inside pathDraw; the slash is
    // added only to a real folder, so callers can append a file name directly.
    const QString folder = SafePath::InFolder(pathDraw, QStringLiteral("dlib_") + library);
    return folder.isEmpty() ? folder : folder + u'/';
}

QStringList DLibrary::Libraries(const QString& pathDraw) {
    QStringList out;
    for (const QString& d :
         QDir(pathDraw).entryList({QStringLiteral("dlib_*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        out << d.mid(5);
    return out;
}

bool DLibrary::ReadItem(const QString& file, DLibItem& item) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    try {
        // A parse failure throws JsonError, which the catch below turns into "not ours".
        JsonValue doc = Json::parse(f.readAll().toStdString());
        if (!doc.is_object() || Json::str(doc, "format") != QLatin1String(kBlockFormat) ||
            !doc.contains("control") || !doc["control"].is_object())
            return false;
        // Bounded before any field is read, so a deeply nested file cannot exhaust the stack when
        // it is later walked.
        BoundGroupNesting(doc["control"]);
        item.caption = Json::str(doc, "caption");
        item.category = Json::str(doc, "category");
        item.control = std::move(doc["control"]);
        // A file without a "lines" array leaves item.lines as it was.
        if (doc.contains("lines") && doc["lines"].is_array()) item.lines = std::move(doc["lines"]);
        item.file = file;
        return true;
    } catch (const JsonError&) {
        return false;
    }
}

QList<DLibItem> DLibrary::Items(const QString& pathDraw, const QString& library) {
    QList<DLibItem> out;
    const QString folder = Folder(pathDraw, library);
    if (folder.isEmpty()) return out;
    const QDir dir(folder);
    // Only ".dgo" files, in name order; unreadable or foreign files are skipped without notice.
    for (const QString& f : dir.entryList({QStringLiteral("*.dgo")}, QDir::Files, QDir::Name)) {
        DLibItem it;
        if (ReadItem(dir.filePath(f), it)) {
            it.library = library;
            out << it;
        }
    }
    return out;
}

QString DLibrary::Store(const QString& pathDraw, const QString& library, const QString& caption,
                        const QString& category, TDiagram& d, QGraphicsItem* control, QString* errorText) {
    // Sets the error text when the caller asked for it and yields the empty path that signals
    // failure.
    auto fail = [&](const QString& msg) {
        if (errorText) *errorText = msg;
        return QString();
    };
    if (!SafeName(library) || !SafeName(caption) || !control)
        return fail(QStringLiteral("Nombre no válido: ") + caption);
    const QString folder = Folder(pathDraw, library);
    if (!QDir().mkpath(folder)) return fail(QStringLiteral("No se ha podido crear la carpeta ") + folder);
    JsonValue doc = {{"format", kBlockFormat},
                     {"version", 1},
                     {"caption", caption.toStdString()},
                     {"category", category.toStdString()},
                     {"control", d.controlToJson(control)},
                     {"lines", ConnectingLines(d, control)}};
    // The caption names the file, so two blocks with the same caption in one library share one
    // path.
    const QString file = folder + caption + QStringLiteral(".dgo");
    QString error;
    if (!WholeFile::Write(file, QByteArray::fromStdString(Json::dumpUtf8(doc)), &error)) return fail(error);
    return file;
}

QGraphicsItem* DLibrary::Insert(TDiagram& d, const DLibItem& item, const QPointF& pos) {
    if (d.readOnly() || !item.control.is_object()) return nullptr;
    // The stored position only places the block at pos; an absurd one is bounded
    // like the positions read from a diagram.
    auto coordinate = [&](const char* key) {
        // A missing or non-numeric coordinate counts as 0.
        const double v = item.control.contains(key) && item.control[key].is_number()
                             ? item.control[key].get<double>()
                             : 0;
        // NaN and infinities become 0; other values are clamped to the range from -20000 to 20000
        // pixels.
        return std::isfinite(v) ? qBound(-kMaxLibraryExtent, v, kMaxLibraryExtent) : 0.0;
    };
    const double left = coordinate("left");
    const double top = coordinate("top");
    d.beginChange();
    JsonValue arr = JsonValue::array();
    arr.push_back(item.control);
    // Lines come after the blocks they link; one linked to no block of the item is left out.
    if (item.lines.is_array())
        for (const JsonValue& l : item.lines)
            if (l.is_object() && l.contains("source") && l.contains("target")) arr.push_back(l);
    // The offset moves the stored top-left onto the snapped drop point: a block stored at (100,
    // 40) and dropped at (300, 200) with snapping off gets the offset (200, 160).
    const QList<QGraphicsItem*> added = d.addControlsFromJson(arr, d.snapPoint(pos) - QPointF(left, top));
    d.selectOnly(added);
    d.endChange(QStringLiteral("insert"));
    return added.isEmpty() ? nullptr : added.first();
}
