/*
 * Lists the language files of a folder, finds the current one among them and stores the chosen
 * file name in the settings.
 */
#include "editors/shared/Select.Lng.Core.h"

#include "platform/Json.h"

#include <QDir>
#include <QFile>

namespace LanguageFiles {

QList<Entry> List(const QString& folder, QStringList* skipped) {
    QList<Entry> out;
    const QDir dir(folder);
    // Files come in name order; only regular files ending in .json are taken.
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        JsonValue doc;
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            try {
                doc = Json::parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
            } catch (const std::exception&) {
                // A file that cannot be parsed is treated like one that is not an object, so it is
                // skipped.
                doc = JsonValue();
            }
        }
        if (!doc.is_object()) {
            if (skipped) *skipped << name;
            continue;
        }
        // The entry keeps the file name without the folder, together with the file's "language"
        // text.
        out << Entry{name, Json::str(doc, "language")};
    }
    return out;
}

int IndexOf(const QList<Entry>& entries, const QString& currentFile) {
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).file.compare(currentFile, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void Store(SqlDatabase& db, const QString& file) {
    // Only the settings row with IDSETTING 1 is updated; no row is created.
    SqlStatement st = db.prepare(QStringLiteral("UPDATE SETTING SET LNGFILE = ? WHERE IDSETTING = 1"));
    st.bind(1, file);
    st.run();
}

} // namespace LanguageFiles
