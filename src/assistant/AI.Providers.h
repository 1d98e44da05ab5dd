#pragma once
// The model services the assistant can talk to, and their settings (key,
// address, model, the default provider and the "optimiza" switch), kept in the
// object "ai" of the application options setOp that each function is given
// (the program passes its own). Keys are stored protected for the current
// user, as "enc:" followed by upper-case hexadecimal.
//
// The setters change the settings in memory only; the caller saves them.
// MigrateLegacyKeys saves through the function it is given.
#include "foundation/UTypes.h"
#include "platform/Json.h"

#include <QString>
#include <functional>

enum TAIProvider { aiOpenAI, aiAnthropic, aiGemini, aiCompatible };

struct TAIProviderDef {
    QString Id;    // key of the provider in the settings
    QString Name;  // shown to the user
    QString Url;   // default address
    QString Model; // default model
    bool GeneraImagenes = false;
};

class TAI {
public:
    static constexpr TAIProvider kProviders[] = {aiOpenAI, aiAnthropic, aiGemini, aiCompatible};

    static TAIProviderDef Def(TAIProvider aProv);
    // The provider whose Id equals aId ignoring ASCII case; aiAnthropic when none does.
    static TAIProvider DesdeId(const QString& aId);

    // The provider's key, unprotected; "" when none is stored or it cannot be
    // unprotected (damaged, or protected by another user).
    // With aError, why a stored key could not be unprotected (the message names
    // the key file); empty when there is a key or none is stored.
    // A setting read for the first time is created, empty, in setOp.
    static QString Clave(JsonValue& setOp, TAIProvider aProv, QString* aError = nullptr);
    // Stores the protected form of aClave ("" for an empty key). When the key
    // cannot be protected, the stored value stays as it was (nothing is ever
    // stored in plain text) and false is returned, with the reason in aError.
    static bool SetClave(JsonValue& setOp, TAIProvider aProv, const QString& aClave,
                         QString* aError = nullptr);
    static bool TieneClave(JsonValue& setOp, TAIProvider aProv);

    // The stored address / model, or the definition's default when empty.
    static QString Url(JsonValue& setOp, TAIProvider aProv);
    static void SetUrl(JsonValue& setOp, TAIProvider aProv, const QString& aUrl);
    static QString Modelo(JsonValue& setOp, TAIProvider aProv);
    static void SetModelo(JsonValue& setOp, TAIProvider aProv, const QString& aModelo);

    static TAIProvider ProveedorTexto(JsonValue& setOp);
    static void SetProveedorTexto(JsonValue& setOp, TAIProvider aProv);
    static TAIProvider ProveedorImagen(JsonValue& setOp);
    static void SetProveedorImagen(JsonValue& setOp, TAIProvider aProv);

    static bool Optimiza(JsonValue& setOp);
    static void SetOptimiza(JsonValue& setOp, bool aValor);

    // Moves plain-text keys of older versions (in setPro, setOp and setCode)
    // into the protected provider keys of setOp and saves the settings that
    // changed through save (paHome, paProjects, then paCode). A key already
    // held is never overwritten; a legacy key is emptied only once it is
    // safely stored.
    static void MigrateLegacyKeys(JsonValue& setOp, JsonValue& setPro, JsonValue& setCode,
                                  const std::function<void(TPantalla)>& save);

private:
    // The stored form of a key: "enc:" + hexadecimal, or "" when it cannot be protected.
    static QString ProtegerClave(const QString& aClave, QString* aError = nullptr);
    // The key of a stored form (see Clave).
    static QString DesprotegerClave(const QString& aStored, QString* aError = nullptr);
};
