// The language dictionary of the data module.
#include "foundation/UDM.h"
#include "foundation/Dialogs.h"
#include "platform/SafePath.h"

#include <QFile>
#include <QFileInfo>

namespace {
const char* const kArrays[] = {"mainOptions", "mru",         "doc",          "proSections", "headGrids",     "fieldEditor",
                               "edGantt",     "edUseCases",  "proActions",   "editHints",   "formSettings",  "queDialogs",
                               "edBibliography", "infoDialogs", "proOptions", "edDiagrams"};
} // namespace

void TDM::LoadLanguage() {
    const QString file = SafePath::InFolder(Opciones.pathLng, Opciones.lngFile);
    if (file.isEmpty() && !Opciones.lngFile.isEmpty()) {
        // A stored name that leaves the language folder is not read.
        EnsureLngDictionary()->clear();
        TDialogs::ShowError(SafePath::RefusedText(Opciones.lngFile));
        return;
    }
    if (!QFileInfo::exists(file) && !Opciones.lngFile.isEmpty()) {
        // The Spanish file is part of the program: put it in place when missing.
        const QString builtIn = QStringLiteral(":/") + Opciones.lngFile;
        if (QFile::exists(builtIn) && QFile::copy(builtIn, file))
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    TLngDictionary* dict = EnsureLngDictionary();
    if (Opciones.lngFile.isEmpty() || !QFileInfo(file).isFile()) {
        dict->clear();
        return;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw JsonError(("No se puede leer el archivo de idioma " + file + ": " + f.errorString()).toStdString());
    const QByteArray bytes = f.readAll();
    // Parse into a new dictionary first, so that a broken file leaves the
    // texts already loaded in place.
    const JsonValue doc = Json::parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (!doc.is_object()) throw JsonError("El archivo de idioma no contiene un objeto JSON");
    TLngDictionary fresh;
    for (const char* name : kArrays) {
        auto it = doc.find(name);
        if (it == doc.end()) continue;
        if (!it->is_array()) throw JsonError(std::string("El miembro ") + name + " del archivo de idioma no es una lista");
        for (const JsonValue& e : *it) {
            if (!e.is_object()) throw JsonError(std::string("Un elemento de ") + name + " no es un objeto");
            const QString id = Json::str(e, "id");
            if (id.isEmpty()) continue;
            TLng entry;
            entry.aCaption = Json::str(e, "lng");
            entry.aHint = Json::has(e, "hint") ? Json::str(e, "hint") : entry.aCaption;
            fresh.insert(id, entry);
        }
    }
    Opciones.lngName = Json::str(doc, "language");
    dict->swap(fresh);
}

QString TDM::Lng(const QString& aId) const {
    const TLngDictionary* dict = LngDictionary();
    if (!dict) return aId;
    auto it = dict->constFind(aId);
    return it == dict->constEnd() ? aId : it->aCaption;
}

QString TDM::LngHint(const QString& aId) const {
    const TLngDictionary* dict = LngDictionary();
    if (!dict) return aId;
    auto it = dict->constFind(aId);
    return it == dict->constEnd() ? aId : it->aHint;
}
