#include "assistant/AI.Providers.h"

#include "foundation/SettingsDefaults.h"
#include "foundation/UDM.h"
#include "platform/KeyProtection.h"

namespace {
const char* const kEntropy = "Qawnel.Zb.Kwestinax.q4";
const QString kEncPrefix = QStringLiteral("enc:");

JsonValue& aiObj() {
    JsonValue& ai = Json::obj(Opciones.setOp, "ai");
    Json::obj(ai, "providers");
    return ai;
}

// The provider's object, created with its three members when missing.
JsonValue& providerObj(TAIProvider p) {
    JsonValue& providers = Json::obj(aiObj(), "providers");
    const std::string id = TAI::Def(p).Id.toStdString();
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

// Moves one legacy key into aiOpenAI; true when the legacy value was emptied.
// The holder is looked up again after storing: storing may add members to
// the same settings object and move its contents.
bool migrateLegacy(JsonValue& aRoot, const char* aObject, const char* aMember) {
    const QString legacy = Json::str(legacyHolder(aRoot, aObject), aMember);
    if (legacy.isEmpty()) return false;
    if (!TAI::TieneClave(aiOpenAI) && !TAI::SetClave(aiOpenAI, legacy))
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
        for (qsizetype i = 0; i < id.size() && same; ++i) {
            ushort a = id[i].unicode(), b = aId[i].unicode();
            if (a >= 'A' && a <= 'Z') a += 32;
            if (b >= 'A' && b <= 'Z') b += 32;
            same = a == b;
        }
        if (same) return p;
    }
    return aiAnthropic;
}

QString TAI::ProtegerClave(const QString& aClave, QString* aError) {
    const auto sealed = KeyProtection::Protect(aClave.toUtf8(), QByteArray(kEntropy), aError);
    if (!sealed) return {};
    return kEncPrefix + QString::fromLatin1(sealed->toHex().toUpper());
}

QString TAI::DesprotegerClave(const QString& aStored, QString* aError) {
    if (!aStored.startsWith(kEncPrefix, Qt::CaseSensitive)) return aStored;
    const QByteArray bytes = fromHex(QStringView(aStored).mid(kEncPrefix.size()));
    const auto plain = KeyProtection::Unprotect(bytes, QByteArray(kEntropy), aError);
    if (!plain) return {};
    return QString::fromUtf8(*plain);
}

QString TAI::Clave(TAIProvider aProv, QString* aError) {
    if (aError) aError->clear();
    return DesprotegerClave(Json::str(providerObj(aProv), "key"), aError);
}

bool TAI::SetClave(TAIProvider aProv, const QString& aClave, QString* aError) {
    QString stored;
    if (!aClave.isEmpty()) {
        stored = ProtegerClave(aClave, aError);
        if (stored.isEmpty()) return false;
    }
    Json::set(providerObj(aProv), "key", stored);
    return true;
}

bool TAI::TieneClave(TAIProvider aProv) {
    return !Clave(aProv).isEmpty();
}

QString TAI::Url(TAIProvider aProv) {
    const QString url = Json::str(providerObj(aProv), "url");
    return url.isEmpty() ? Def(aProv).Url : url;
}

void TAI::SetUrl(TAIProvider aProv, const QString& aUrl) {
    Json::set(providerObj(aProv), "url", aUrl);
}

QString TAI::Modelo(TAIProvider aProv) {
    const QString model = Json::str(providerObj(aProv), "model");
    return model.isEmpty() ? Def(aProv).Model : model;
}

void TAI::SetModelo(TAIProvider aProv, const QString& aModelo) {
    Json::set(providerObj(aProv), "model", aModelo);
}

TAIProvider TAI::ProveedorTexto() {
    return DesdeId(Json::str(aiObj(), "default"));
}

void TAI::SetProveedorTexto(TAIProvider aProv) {
    Json::set(aiObj(), "default", Def(aProv).Id);
}

TAIProvider TAI::ProveedorImagen() {
    const QString id = Json::str(aiObj(), "image");
    return id.isEmpty() ? aiOpenAI : DesdeId(id);
}

void TAI::SetProveedorImagen(TAIProvider aProv) {
    Json::set(aiObj(), "image", Def(aProv).Id);
}

bool TAI::Optimiza() {
    return Json::boolean(aiObj(), "optimiza");
}

void TAI::SetOptimiza(bool aValor) {
    Json::set(aiObj(), "optimiza", aValor);
}

void TAI::MigrateLegacyKeys() {
    bool changed = false;
    if (migrateLegacy(Opciones.setPro, nullptr, "apiKeyOpenAI")) changed = true;
    if (migrateLegacy(Opciones.setOp, "chatGPT", "key")) changed = true;
    // the code-editor settings carry the same legacy object
    bool codeChanged = false;
    if (Opciones.setCode.is_object() && Opciones.setCode.contains("chatGPT") &&
        Opciones.setCode["chatGPT"].is_object())
        codeChanged = migrateLegacy(Opciones.setCode, "chatGPT", "key");
    for (TAIProvider p : kProviders) {
        const QString stored = Json::str(providerObj(p), "key");
        if (stored.isEmpty() || stored.startsWith(kEncPrefix, Qt::CaseSensitive)) continue;
        if (SetClave(p, stored)) changed = true;
    }
    if (changed || codeChanged) {
        DM->SaveSettings(paHome);
        DM->SaveSettings(paProjects);
    }
    if (codeChanged) DM->SaveSettings(paCode);
}
