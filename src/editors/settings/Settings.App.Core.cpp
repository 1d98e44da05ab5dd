/*
 * Copies the application and project options into plain edit structs, and writes back only the
 * values that differ from what setOp and setPro already hold. Provider settings go through the TAI
 * accessors for one provider at a time: TakeProvider stores one provider's edits, and Accept
 * combines its result with a flag for changes stored earlier in the dialog. Accept then saves
 * through the callback in a fixed order, paProjects before paHome. Snapshot and Restore copy the
 * whole "ai" member of setOp so that a cancelled dialog can put it back or remove it.
 */
#include "editors/settings/Settings.App.Core.h"

#include "editors/settings/Settings.Common.h"

#include <algorithm>

namespace AppSettings {

namespace {
// Returns the named member only when it is an object. Otherwise it returns a shared empty object,
// so reads of a missing or malformed section never create it in setOp.
const JsonValue& member(const JsonValue& o, const char* key) {
    static const JsonValue kEmpty = JsonValue::object();
    if (!o.is_object()) return kEmpty;
    const auto it = o.find(key);
    return it != o.end() && it->is_object() ? *it : kEmpty;
}
} // namespace

TOptions Read(JsonValue& setOp, const JsonValue& setPro) {
    TOptions o;
    // The URL is read from the "plantuml" sub-object without creating that sub-object.
    o.plantUmlUrl = Json::str(member(setOp, "plantuml"), "url");
    o.formatReqF = Json::str(setPro, "formatReqF");
    o.formatReqNF = Json::str(setPro, "formatReqNF");
    o.symFigure = Json::str(setPro, "symFigure");
    o.symTable = Json::str(setPro, "symTable");
    o.symPages = Json::str(setPro, "symPages");
    o.symSepPages = Json::str(setPro, "symSepPages");
    o.optimiza = TAI::Optimiza(setOp);
    return o;
}

// isDefault is true only when aProv is the provider currently chosen for text.
TProviderEdits ReadProvider(JsonValue& setOp, TAIProvider aProv) {
    return {TAI::Clave(setOp, aProv), TAI::Url(setOp, aProv), TAI::Modelo(setOp, aProv),
            TAI::ProveedorTexto(setOp) == aProv};
}

// Each field is compared with the stored one and written only if it differs. The default flag only
// ever sets: an unchecked box never clears another provider's default, and a checked box for the
// provider that is already the default writes nothing. Example: only the URL edited means only
// SetUrl runs, and the result is true.
bool TakeProvider(JsonValue& setOp, TAIProvider aProv, const TProviderEdits& edits) {
    bool changed = false;
    if (edits.key != TAI::Clave(setOp, aProv)) {
        TAI::SetClave(setOp, aProv, edits.key);
        changed = true;
    }
    if (edits.url != TAI::Url(setOp, aProv)) {
        TAI::SetUrl(setOp, aProv, edits.url);
        changed = true;
    }
    if (edits.model != TAI::Modelo(setOp, aProv)) {
        TAI::SetModelo(setOp, aProv, edits.model);
        changed = true;
    }
    if (edits.isDefault && TAI::ProveedorTexto(setOp) != aProv) {
        TAI::SetProveedorTexto(setOp, aProv);
        changed = true;
    }
    return changed;
}

int Accept(JsonValue& setOp, JsonValue& setPro, const TOptions& edits, TAIProvider shown,
           const TProviderEdits& providerEdits, bool aiChanged, const std::function<void(TPantalla)>& save) {
    // result stays mrCancel until something is stored; the last line turns anything other than
    // mrOk into mrIgnore.
    int result = mrCancel;
    // The two formats are stored together when either one differs, and AdjustFormatReq runs after
    // both are in setPro.
    if (edits.formatReqF != Json::str(setPro, "formatReqF") ||
        edits.formatReqNF != Json::str(setPro, "formatReqNF")) {
        Json::set(setPro, "formatReqF", edits.formatReqF);
        Json::set(setPro, "formatReqNF", edits.formatReqNF);
        AdjustFormatReq(setPro);
        result = mrOk;
    }
    // Pairs each key with a pointer into edits, so the four words share one compare-and-set loop.
    const std::pair<const char*, const QString*> words[] = {{"symFigure", &edits.symFigure},
                                                             {"symTable", &edits.symTable},
                                                             {"symPages", &edits.symPages},
                                                             {"symSepPages", &edits.symSepPages}};
    for (const auto& [key, value] : words) {
        if (*value != Json::str(setPro, key)) {
            Json::set(setPro, key, *value);
            result = mrOk;
        }
    }
    // Stores the edits of the provider shown now; providers edited earlier in the dialog arrive
    // through aiChanged.
    if (TakeProvider(setOp, shown, providerEdits)) aiChanged = true;
    if (edits.optimiza != TAI::Optimiza(setOp)) {
        TAI::SetOptimiza(setOp, edits.optimiza);
        aiChanged = true;
    }
    // A change stored only in setOp still sets result to mrOk, so paProjects is saved in that case
    // too.
    if (aiChanged) result = mrOk;
    if (result == mrOk) save(paProjects);
    // The PlantUML URL is compared after the paProjects save; a change marks aiChanged, so it is
    // saved with paHome.
    JsonValue& plantuml = Json::obj(setOp, "plantuml");
    if (edits.plantUmlUrl != Json::str(plantuml, "url")) {
        Json::set(plantuml, "url", edits.plantUmlUrl);
        aiChanged = true;
        result = mrOk;
    }
    if (aiChanged) save(paHome);
    return result == mrOk ? mrOk : mrIgnore;
}

// stable_sort keeps names that differ only by case, such as "GPT-4" and "gpt-4", in their fetched
// order.
void SortModels(QStringList& models) {
    std::stable_sort(models.begin(), models.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}

// r.Error is preferred. When it is empty, the trimmed body is cut to 300 characters; for example,
// a body of " Unauthorized\n" gives "Unauthorized".
QString ModelListError(const TAIRespuesta& r, const QString& providerName) {
    QString detail = r.Error;
    if (detail.isEmpty()) detail = r.Cuerpo.trimmed().left(300);
    return QStringLiteral("No se ha podido obtener la lista de modelos de ") + providerName +
           QStringLiteral(".\r\n\r\nDetalle (") + QString::number(r.Status) + QLatin1Char(' ') + r.StatusText +
           QStringLiteral("):\r\n") + detail;
}

// hadAi records whether "ai" existed at all, so Restore can tell a missing member from one that
// was present.
TSnapshot Snapshot(const JsonValue& setOp) {
    TSnapshot s;
    if (setOp.is_object()) {
        const auto it = setOp.find("ai");
        if (it != setOp.end()) {
            s.hadAi = true;
            s.ai = *it;
        }
    }
    return s;
}

// A setOp that is not an object is left alone. With no "ai" in the snapshot, the member is erased,
// which drops objects created while the dialog was open.
void Restore(JsonValue& setOp, const TSnapshot& s) {
    if (!setOp.is_object()) return;
    if (s.hadAi) setOp["ai"] = s.ai;
    else setOp.erase("ai");
}

} // namespace AppSettings
