// The language dictionary of the data module.
#include "foundation/UDM.h"
#include "platform/Dialogs.h"
#include "platform/SafePath.h"

#include <QFile>
#include <QFileInfo>

namespace {
const char* const kArrays[] = {"mainOptions", "mru",         "doc",          "proSections", "headGrids",     "fieldEditor",
                               "edGantt",     "edUseCases",  "proActions",   "editHints",   "formSettings",  "queDialogs",
                               "edBibliography", "infoDialogs", "proOptions", "edDiagrams"};
} // namespace

namespace {
// Reads the entries of a language file into dict; the file's root object.
// Throws JsonError on a file that is not a language file.
JsonValue ReadLanguageInto(const QByteArray& bytes, TLngDictionary& dict, bool strict) {
    const JsonValue doc = Json::parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (!doc.is_object()) throw JsonError("El archivo de idioma no contiene un objeto JSON");
    for (const char* name : kArrays) {
        auto it = doc.find(name);
        if (it == doc.end()) continue;
        if (!it->is_array()) {
            if (strict) throw JsonError(std::string("El miembro ") + name + " del archivo de idioma no es una lista");
            continue;
        }
        for (const JsonValue& e : *it) {
            if (!e.is_object()) {
                if (strict) throw JsonError(std::string("Un elemento de ") + name + " no es un objeto");
                continue;
            }
            const QString id = Json::str(e, "id");
            if (id.isEmpty()) continue;
            TLng entry;
            entry.aCaption = Json::str(e, "lng");
            entry.aHint = Json::has(e, "hint") ? Json::str(e, "hint") : entry.aCaption;
            dict.insert(id, entry);
        }
    }
    return doc;
}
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
        throw LanguageFileError(
            QStringLiteral("No se puede abrir el archivo de idioma «%1»: %2.").arg(file, f.errorString()).toStdString());
    // Parse into a new dictionary first, so that a broken file leaves the
    // texts already loaded in place.
    TLngDictionary fresh;
    JsonValue doc;
    try {
        doc = ReadLanguageInto(f.readAll(), fresh, true);
    } catch (const JsonError& e) {
        throw LanguageFileError(
            QStringLiteral("El archivo de idioma «%1» está dañado: %2.").arg(file, e.message()).toStdString(),
            e.detail());
    }
    // A copy of one of the program's own files, put in the data folder by an
    // earlier version, lacks the texts added since: those come from the
    // program's copy, while the user's own texts are kept.
    QFile builtIn(QStringLiteral(":/") + Opciones.lngFile);
    if (builtIn.open(QIODevice::ReadOnly)) {
        TLngDictionary shipped;
        ReadLanguageInto(builtIn.readAll(), shipped, false);
        for (auto it = shipped.constBegin(); it != shipped.constEnd(); ++it)
            if (!fresh.contains(it.key())) fresh.insert(it.key(), it.value());
    }
    Opciones.lngName = Json::str(doc, "language");
    dict->swap(fresh);
}

QString TDM::Lng(const QString& aId) const {
    const TLngDictionary* dict = LngDictionary();
    return dict ? LngText(*dict, aId) : aId;
}

QString TDM::LngHint(const QString& aId) const {
    const TLngDictionary* dict = LngDictionary();
    if (!dict) return aId;
    auto it = dict->constFind(aId);
    return it == dict->constEnd() ? aId : it->aHint;
}
