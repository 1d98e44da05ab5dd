#pragma once
// The logic of the application settings dialog: what it shows, what it
// writes on accept and in which order, the model list and its messages.
// Works on the application options it is given (setOp, setPro; the program
// passes its own) and on the provider settings of TAI, which live in setOp.
#include "assistant/AI.Client.h"
#include "foundation/UTypes.h"
#include "platform/Json.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace AppSettings {

// The option edits of the dialog (not the provider ones).
struct TOptions {
    QString plantUmlUrl;
    QString formatReqF, formatReqNF;
    QString symFigure, symTable, symPages, symSepPages;
    bool optimiza = false;
};
TOptions Read(JsonValue& setOp, const JsonValue& setPro);

// The edits of the provider shown by the dialog.
struct TProviderEdits {
    QString key, url, model;
    bool isDefault = false;
};
TProviderEdits ReadProvider(JsonValue& setOp, TAIProvider aProv);
// Stores the edits that differ from the provider's settings in setOp (in
// memory); true when something was stored.
bool TakeProvider(JsonValue& setOp, TAIProvider aProv, const TProviderEdits& edits);

// Writes what differs into setPro and setOp (in memory) and saves the objects
// that changed through `save` (paProjects, then paHome). `aiChanged` says
// whether a provider setting was already taken during the dialog. Returns
// the modal result: mrOk when something was stored, else mrIgnore.
int Accept(JsonValue& setOp, JsonValue& setPro, const TOptions& edits, TAIProvider shown,
           const TProviderEdits& providerEdits, bool aiChanged, const std::function<void(TPantalla)>& save);

// The model names sorted without regard to letter case.
void SortModels(QStringList& models);
// The message of a model list that could not be fetched.
QString ModelListError(const TAIRespuesta& r, const QString& providerName);

// The provider settings and the default provider as they are now, to be put
// back when the dialog is cancelled.
struct TSnapshot {
    bool hadAi = false;
    JsonValue ai;
};
TSnapshot Snapshot(const JsonValue& setOp);
void Restore(JsonValue& setOp, const TSnapshot& s);

} // namespace AppSettings
