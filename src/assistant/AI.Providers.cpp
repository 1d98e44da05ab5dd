/*
 * Stores and reads the AI settings inside the program's JSON settings. Under ai.providers each
 * provider has a key, an address and a model, and the ai object also holds the text provider, the
 * image provider and a flag. Getters fall back to Def's defaults when a stored value is empty.
 * Because they go through providerObj, even a read can add a missing provider object to setOp.
 * Keys are encrypted with KeyProtection and stored as hex behind an "enc:" prefix.
 * MigrateLegacyKeys moves keys from older places into the OpenAI entry and re-encrypts any plain
 * key it finds.
 */
#include "assistant/AI.Providers.h"

#include "foundation/SettingsDefaults.h"
#include "platform/KeyProtection.h"

namespace {
const char* const kEntropy = "Qawnel.Zb.Kwestinax.q4";
const QString kEncPrefix = QStringLiteral("enc:");

JsonValue& aiObj(JsonValue& setOp) {
    JsonValue& ai = Json::obj(setOp, "ai");
    Json::obj(ai, "providers");
    return ai;
}

// The provider's object, created with its three members when missing.
JsonValue& providerObj(JsonValue& setOp, TAIProvider p) {
    JsonValue& providers = Json::obj(aiObj(setOp), "providers");
    const std::string id = TAI::Def(p).Id.toStdString();
    // A member that exists but is not an object is replaced too, so later reads always find an
    // object.
    if (!providers.contains(id) || !providers[id].is_object()) {
        JsonValue& o = Json::obj(providers, id);
        Json::set(o, "key", "");
        Json::set(o, "url", "");
        Json::set(o, "model", "");
    }
    return providers[id];
}

int hexDigit(QChar c) {
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

// Bytes of a hexadecimal text; empty for an odd count or a character that is no digit.
QByteArray fromHex(QStringView hex) {
    // Example: "0A" gives one byte of value 10, while "ABC" or "ZZ" gives empty.
    if (hex.size() % 2 != 0) return {};
    QByteArray out;
    out.reserve(hex.size() / 2);
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        const int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return {};
        out.append(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

// The object holding a legacy key: aRoot itself, or its member aObject.
JsonValue& legacyHolder(JsonValue& aRoot, const char* aObject) {
    return aObject ? Json::obj(aRoot, aObject) : aRoot;
}

// Moves one legacy key into aiOpenAI of setOp; true when the legacy value was
// emptied. The holder is looked up again after storing: storing may add
// members to the same settings object and move its contents.
bool migrateLegacy(JsonValue& setOp, JsonValue& aRoot, const char* aObject, const char* aMember) {
    const QString legacy = Json::str(legacyHolder(aRoot, aObject), aMember);
    if (legacy.isEmpty()) return false;
    // The legacy key is copied only when OpenAI has none yet. If OpenAI already has a key, the
    // legacy value is just emptied and the call still returns true.
    if (!TAI::TieneClave(setOp, aiOpenAI) && !TAI::SetClave(setOp, aiOpenAI, legacy))
        return false; // kept until it can be stored
    Json::set(legacyHolder(aRoot, aObject), aMember, "");
    return true;
}
} // namespace

TAIProviderDef TAI::Def(TAIProvider aProv) {
    switch (aProv) {
    case aiOpenAI:
        return {QStringLiteral("openai"), QStringLiteral("OpenAI"),
                QString::fromLatin1(SettingsDefaults::kOpenAIChatUrl), QStringLiteral("gpt-4o"), true};
    case aiAnthropic:
        return {QStringLiteral("anthropic"), QStringLiteral("Anthropic (Claude)"),
                QStringLiteral("https://api.anthropic.com/v1/messages"), QStringLiteral("claude-opus-5"),
                false};
    case aiGemini:
        return {QStringLiteral("gemini"), QStringLiteral("Google Gemini"),
                QStringLiteral("https://generativelanguage.googleapis.com/v1beta"),
                QStringLiteral("gemini-2.5-flash"), true};
    case aiCompatible:
        return {QStringLiteral("compatible"), QStringLiteral("Compatible OpenAI"), QString(), QString(),
                false};
    }
    return {};
}

TAIProvider TAI::DesdeId(const QString& aId) {
    for (TAIProvider p : kProviders) {
        const QString id = Def(p).Id;
        if (id.size() != aId.size()) continue;
        bool same = true;
        // Folds only ASCII letters, so "OpenAI" matches "openai"; all other characters must be
        // equal.
        for (qsizetype i = 0; i < id.size() && same; ++i) {
            ushort a = id[i].unicode(), b = aId[i].unicode();
            if (a >= 'A' && a <= 'Z') a += 32;
            if (b >= 'A' && b <= 'Z') b += 32;
            same = a == b;
        }
        if (same) return p;
    }
    // An unknown or empty id, including a missing "default" member, falls back to aiAnthropic.
    return aiAnthropic;
}

QString TAI::ProtegerClave(const QString& aClave, QString* aError) {
    const auto sealed = KeyProtection::Protect(aClave.toUtf8(), QByteArray(kEntropy), aError);
    if (!sealed) return {};
    // The sealed bytes become upper-case hex behind the prefix. On failure the result is empty,
    // which SetClave treats as failure.
    return kEncPrefix + QString::fromLatin1(sealed->toHex().toUpper());
}

QString TAI::DesprotegerClave(const QString& aStored, QString* aError) {
    // Without the exact, case-sensitive prefix, the stored value is returned as a plain key.
    if (!aStored.startsWith(kEncPrefix, Qt::CaseSensitive)) return aStored;
    const QByteArray bytes = fromHex(QStringView(aStored).mid(kEncPrefix.size()));
    const auto plain = KeyProtection::Unprotect(bytes, QByteArray(kEntropy), aError);
    // A failed unprotect gives an empty key, so TieneClave then reports no key.
    if (!plain) return {};
    return QString::fromUtf8(*plain);
}

QString TAI::Clave(JsonValue& setOp, TAIProvider aProv, QString* aError) {
    // Cleared first, so callers can take an empty aError as success.
    if (aError) aError->clear();
    return DesprotegerClave(Json::str(providerObj(setOp, aProv), "key"), aError);
}

bool TAI::SetClave(JsonValue& setOp, TAIProvider aProv, const QString& aClave, QString* aError) {
    QString stored;
    // An empty key is stored as empty text, which clears it. Only a non-empty key is encrypted,
    // and if that fails nothing is written.
    if (!aClave.isEmpty()) {
        stored = ProtegerClave(aClave, aError);
        if (stored.isEmpty()) return false;
    }
    Json::set(providerObj(setOp, aProv), "key", stored);
    return true;
}

bool TAI::TieneClave(JsonValue& setOp, TAIProvider aProv) {
    return !Clave(setOp, aProv).isEmpty();
}

QString TAI::Url(JsonValue& setOp, TAIProvider aProv) {
    const QString url = Json::str(providerObj(setOp, aProv), "url");
    // An empty stored address means the provider's default; for aiCompatible that default is empty
    // too.
    return url.isEmpty() ? Def(aProv).Url : url;
}

void TAI::SetUrl(JsonValue& setOp, TAIProvider aProv, const QString& aUrl) {
    Json::set(providerObj(setOp, aProv), "url", aUrl);
}

QString TAI::Modelo(JsonValue& setOp, TAIProvider aProv) {
    const QString model = Json::str(providerObj(setOp, aProv), "model");
    return model.isEmpty() ? Def(aProv).Model : model;
}

void TAI::SetModelo(JsonValue& setOp, TAIProvider aProv, const QString& aModelo) {
    Json::set(providerObj(setOp, aProv), "model", aModelo);
}

TAIProvider TAI::ProveedorTexto(JsonValue& setOp) {
    return DesdeId(Json::str(aiObj(setOp), "default"));
}

void TAI::SetProveedorTexto(JsonValue& setOp, TAIProvider aProv) {
    Json::set(aiObj(setOp), "default", Def(aProv).Id);
}

TAIProvider TAI::ProveedorImagen(JsonValue& setOp) {
    const QString id = Json::str(aiObj(setOp), "image");
    // An unset image provider means OpenAI, while an unset text provider ends in DesdeId's
    // Anthropic fallback.
    return id.isEmpty() ? aiOpenAI : DesdeId(id);
}

void TAI::SetProveedorImagen(JsonValue& setOp, TAIProvider aProv) {
    Json::set(aiObj(setOp), "image", Def(aProv).Id);
}

bool TAI::Optimiza(JsonValue& setOp) {
    return Json::boolean(aiObj(setOp), "optimiza");
}

void TAI::SetOptimiza(JsonValue& setOp, bool aValor) {
    Json::set(aiObj(setOp), "optimiza", aValor);
}

void TAI::MigrateLegacyKeys(JsonValue& setOp, JsonValue& setPro, JsonValue& setCode,
                            const std::function<void(TPantalla)>& save) {
    bool changed = false;
    if (migrateLegacy(setOp, setPro, nullptr, "apiKeyOpenAI")) changed = true;
    // setOp is both the target and the legacy holder here, which is why migrateLegacy looks the
    // holder up again after storing.
    if (migrateLegacy(setOp, setOp, "chatGPT", "key")) changed = true;
    // the code-editor settings carry the same legacy object
    bool codeChanged = false;
    // setCode is looked at only when it already holds a chatGPT object.
    if (setCode.is_object() && setCode.contains("chatGPT") && setCode["chatGPT"].is_object())
        codeChanged = migrateLegacy(setOp, setCode, "chatGPT", "key");
    for (TAIProvider p : kProviders) {
        const QString stored = Json::str(providerObj(setOp, p), "key");
        // Plain keys left in the provider entries are stored again, encrypted; values that already
        // carry the prefix are skipped.
        if (stored.isEmpty() || stored.startsWith(kEncPrefix, Qt::CaseSensitive)) continue;
        if (SetClave(setOp, p, stored)) changed = true;
    }
    if (!save) return;
    // Home and projects are both saved after any change, and the code screen only when its own
    // legacy key moved. Without a save callback, the changes exist only in memory.
    if (changed || codeChanged) {
        save(paHome);
        save(paProjects);
    }
    if (codeChanged) save(paCode);
}
