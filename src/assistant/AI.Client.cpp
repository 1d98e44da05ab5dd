/*
 * Builds, sends and reads the HTTP exchanges with the four providers: one prompt, or the list of
 * models. PreparaPregunta turns the settings into an Http::Request with address, key headers and a
 * provider-shaped JSON body. EnviaPregunta sends that request and folds the reply into a
 * TAIRespuesta, extracting and cleaning the answer text; Preguntar chains the two. ListarModelos
 * takes the same path with a GET and parses the list itself. Failures are caught and returned in
 * Status, Error and Incompleta, and a single process-wide TAITimeouts supplies the time-outs.
 */
#include "assistant/AI.Client.h"

#include "foundation/Utils.h"
#include "platform/Http.h"
#include "platform/Json.h"

#include <exception>

namespace {
QString withoutTrailingSlashes(QString url) {
    // Removes every trailing slash, so "…/v1beta//" becomes "…/v1beta" and appended paths never
    // hold a double slash.
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

// The provider's key headers.
void setAuthHeaders(TAIProvider aProv, const QString& aKey, Http::Request& req) {
    const QByteArray key = aKey.toUtf8();
    // Each provider reads its key from a different header. The Anthropic service also gets a fixed
    // API version header on every call.
    switch (aProv) {
    case aiAnthropic:
        req.addHeader("x-api-key", key);
        req.addHeader("anthropic-version", "2023-06-01");
        break;
    case aiGemini:
        req.addHeader("x-goog-api-key", key);
        break;
    case aiOpenAI:
    case aiCompatible:
        req.addHeader("Authorization", "Bearer " + key);
        break;
    }
}

const JsonValue* member(const JsonValue& o, const char* key) {
    // Returns null for a non-object or a missing key, so lookups on any reply shape can be chained
    // without exceptions.
    if (!o.is_object()) return nullptr;
    auto it = o.find(key);
    return it == o.end() ? nullptr : &*it;
}

const JsonValue* arrayMember(const JsonValue& o, const char* key) {
    const JsonValue* m = member(o, key);
    return m && m->is_array() ? m : nullptr;
}

bool parseObject(const QString& text, JsonValue& out) {
    try {
        // Any parse error gives false. Valid JSON that is not an object, such as an array or a
        // number, also gives false, although out then holds it.
        out = Json::parse(text);
    } catch (const std::exception&) {
        return false;
    }
    return out.is_object();
}

void fillFromResponse(const Http::Response& h, TAIRespuesta& r) {
    r.Status = h.status;
    r.StatusText = h.reason;
    r.Cuerpo = QString::fromUtf8(h.body);
    // Error is filled from the body whatever the status, so a 200 can carry a parsed error message
    // too.
    r.Error = TAIClient::MensajeError(r.Cuerpo);
}
} // namespace

TAITimeouts& TAIClient::Timeouts() {
    // There is one instance for the whole process. Its values are copied into each request when
    // the request is built, so a change reaches only later requests.
    static TAITimeouts timeouts;
    return timeouts;
}

QString TAIClient::EndpointUrl(JsonValue& setOp, TAIProvider aProv) {
    if (aProv != aiGemini) return TAI::Url(setOp, aProv);
    // Gemini names the model in the path, not in the body. Example: the default address and model
    // give "…/v1beta/models/gemini-2.5-flash:generateContent". Other providers use the stored
    // address unchanged, trailing slashes included.
    return withoutTrailingSlashes(TAI::Url(setOp, aProv)) + QStringLiteral("/models/") +
           TAI::Modelo(setOp, aProv) + QStringLiteral(":generateContent");
}

QString TAIClient::ModelsUrl(JsonValue& setOp, TAIProvider aProv) {
    QString url = withoutTrailingSlashes(TAI::Url(setOp, aProv));
    switch (aProv) {
    case aiAnthropic:
        // Replaces every "/messages" in the address, so the default "…/v1/messages" becomes
        // "…/v1/models". An address without that segment is kept as is.
        url.replace(QStringLiteral("/messages"), QStringLiteral("/models"));
        break;
    case aiOpenAI:
    case aiCompatible:
        // A chat address gives its sibling models path; a base address such as "…/v1" gets
        // "/models" appended.
        if (url.contains(QStringLiteral("/chat/completions")))
            url.replace(QStringLiteral("/chat/completions"), QStringLiteral("/models"));
        else
            url += QStringLiteral("/models");
        break;
    case aiGemini:
        url += QStringLiteral("/models");
        break;
    }
    return url;
}

QByteArray TAIClient::BuildRequestBody(JsonValue& setOp, TAIProvider aProv, const QString& aPrompt,
                                       bool aJson) {
    const std::string prompt = aPrompt.toStdString();
    JsonValue body = JsonValue::object();
    switch (aProv) {
    case aiOpenAI:
    case aiCompatible:
        body["model"] = TAI::Modelo(setOp, aProv).toStdString();
        if (aJson) body["response_format"] = JsonValue{{"type", "json_object"}};
        body["messages"] = JsonValue::array({JsonValue{{"role", "user"}, {"content", prompt}}});
        break;
    case aiAnthropic:
        body["model"] = TAI::Modelo(setOp, aProv).toStdString();
        // A fixed cap of 16000 output tokens; aJson has no effect on this provider's body.
        body["max_tokens"] = 16000;
        body["messages"] = JsonValue::array({JsonValue{{"role", "user"}, {"content", prompt}}});
        break;
    case aiGemini:
        body["contents"] =
            JsonValue::array({JsonValue{{"parts", JsonValue::array({JsonValue{{"text", prompt}}})}}});
        if (aJson) body["generationConfig"] = JsonValue{{"responseMimeType", "application/json"}};
        break;
    }
    return QByteArray::fromStdString(Json::dumpUtf8(body));
}

QString TAIClient::ExtractAnswerText(TAIProvider aProv, const QString& aCuerpo) {
    JsonValue root;
    // A body that is not a JSON object gives empty text, which EnviaPregunta reports as Ok false.
    if (!parseObject(aCuerpo, root)) return {};
    switch (aProv) {
    case aiAnthropic:
        if (const JsonValue* content = arrayMember(root, "content")) {
            // blocks of other types (thinking, tool use) come before the text
            for (const JsonValue& block : *content)
                if (block.is_object() && Json::str(block, "type") == QLatin1String("text"))
                    return Json::str(block, "text");
        }
        return {};
    case aiGemini: {
        const JsonValue* candidates = arrayMember(root, "candidates");
        // Only the first candidate is read, and the text of all its object parts is joined in
        // order.
        if (!candidates || candidates->empty()) return {};
        const JsonValue* content = member(candidates->front(), "content");
        const JsonValue* parts = content ? arrayMember(*content, "parts") : nullptr;
        QString text;
        if (parts)
            for (const JsonValue& part : *parts)
                if (part.is_object()) text += Json::str(part, "text");
        return text;
    }
    case aiOpenAI:
    case aiCompatible: {
        const JsonValue* choices = arrayMember(root, "choices");
        if (!choices || choices->empty()) return {};
        const JsonValue* message = member(choices->front(), "message");
        return message && message->is_object() ? Json::str(*message, "content") : QString();
    }
    }
    return {};
}

QString TAIClient::MensajeError(const QString& aCuerpo) {
    if (aCuerpo.trimmed().isEmpty()) return {};
    JsonValue root;
    if (!parseObject(aCuerpo, root)) return {};
    const JsonValue* error = member(root, "error");
    if (!error) return {};
    if (!error->is_object())
        return error->is_array() ? QString::fromStdString(Json::dumpUtf8(*error)) : Json::asStr(*error);
    const QString message = Json::str(*error, "message");
    QString code = Json::str(*error, "code");
    if (code.isEmpty()) code = Json::str(*error, "status");
    // Example: {"error":{"message":"Bad model","status":"INVALID_ARGUMENT"}} gives "Bad model
    // (INVALID_ARGUMENT)". When both are present, code takes precedence over status.
    return code.isEmpty() ? message : message + QStringLiteral(" (") + code + QLatin1Char(')');
}

Http::Request TAIClient::PreparaPregunta(JsonValue& setOp, TAIProvider aProv, const QString& aPrompt,
                                         bool aJson) {
    Http::Request req;
    req.method = "POST";
    req.url = EndpointUrl(setOp, aProv);
    req.connectTimeoutMs = Timeouts().Connect;
    req.totalTimeoutMs = Timeouts().Preguntar;
    req.addHeader("Content-Type", "application/json");
    QString keyError;
    // Clave clears keyError first, so a non-empty value after this call means this read failed.
    const QString key = TAI::Clave(setOp, aProv, &keyError);
    // Nothing is sent with a key that could not be read.
    if (!keyError.isEmpty()) throw std::runtime_error(keyError.toStdString());
    setAuthHeaders(aProv, key, req);
    req.body = BuildRequestBody(setOp, aProv, aPrompt, aJson);
    return req;
}

QString TAIClient::Legible(const QString& aTexto) {
    QString out = aTexto;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        // The replacement is one-for-one, so the length stays the same. C0 controls other than
        // line feed, carriage return and tab, DEL, and U+0080..U+009F become U+FFFD.
        if ((u < 0x20 && u != u'\n' && u != u'\r' && u != u'\t') || (u >= 0x7F && u <= 0x9F)) c = QChar(0xFFFD);
    }
    return out;
}

QString TAIClient::AnswerText(const QString& aTexto, bool aJson) {
    if (aJson) return TUtils::StripCodeFence(aTexto);
    const QString t = aTexto.trimmed();
    static const QString fence = QStringLiteral("```");
    // One block from the first line to the last: its fences are not part of the answer.
    if (t.startsWith(fence) && t.endsWith(fence) && t.size() >= 6 && t.indexOf(fence, 3) == t.size() - 3)
        return TUtils::StripCodeFence(t);
    return t;
}

TAIRespuesta TAIClient::EnviaPregunta(TAIProvider aProv, const Http::Request& aRequest, bool aJson) {
    TAIRespuesta r;
    try {
        const Http::Response h = Http::Send(aRequest);
        // No complete response: Status stays 0, Error holds the transport reason, and Incompleta
        // tells a cut answer apart from a failed connection.
        if (!h.received) {
            r.Error = h.error;
            r.Incompleta = h.answered;
            return r;
        }
        fillFromResponse(h, r);
        if (r.Status == 200) {
            r.Texto = AnswerText(ExtractAnswerText(aProv, r.Cuerpo), aJson);
            // A 200 with only blank text is not Ok, and AskAI then explains it with NoTextText.
            r.Ok = !r.Texto.trimmed().isEmpty();
        }
    } catch (const std::exception& e) {
        r.Ok = false;
        r.Error = QString::fromUtf8(e.what());
    }
    return r;
}

TAIRespuesta TAIClient::Preguntar(JsonValue& setOp, TAIProvider aProv, const QString& aPrompt, bool aJson) {
    Http::Request req;
    try {
        req = PreparaPregunta(setOp, aProv, aPrompt, aJson);
    } catch (const std::exception& e) {
        TAIRespuesta r;
        // A key that cannot be read comes back with Status 0, and nothing is sent.
        r.Error = QString::fromUtf8(e.what());
        return r;
    }
    return EnviaPregunta(aProv, req, aJson);
}

TAIRespuesta TAIClient::ListarModelos(JsonValue& setOp, TAIProvider aProv, QStringList& aModelos) {
    TAIRespuesta r;
    aModelos.clear();
    try {
        Http::Request req;
        req.method = "GET";
        req.url = ModelsUrl(setOp, aProv);
        req.connectTimeoutMs = Timeouts().Connect;
        req.totalTimeoutMs = Timeouts().ListarModelos;
        QString keyError;
        const QString key = TAI::Clave(setOp, aProv, &keyError);
        if (!keyError.isEmpty()) {
            r.Error = keyError;
            return r;
        }
        setAuthHeaders(aProv, key, req);

        const Http::Response h = Http::Send(req);
        if (!h.received) {
            r.Error = h.error;
            r.Incompleta = h.answered;
            return r;
        }
        fillFromResponse(h, r);
        JsonValue root;
        // A non-200 or unparsable body returns with Ok false but keeps Status, Cuerpo and Error
        // for ErrorText.
        if (r.Status != 200 || !parseObject(r.Cuerpo, root)) return r;
        const JsonValue* list = arrayMember(root, "models");
        if (!list) list = arrayMember(root, "data");
        if (!list) return r;
        for (const JsonValue& item : *list) {
            if (!item.is_object()) continue;
            QString name;
            if (aProv == aiGemini) {
                name = Json::str(item, "name");
                // "models/gemini-x" becomes "gemini-x", the form EndpointUrl places after
                // "/models/".
                if (name.startsWith(QStringLiteral("models/"))) name = name.mid(7);
                // A model that lists its methods is kept only if generateContent is among them. A
                // model without that member is kept.
                if (const JsonValue* methods = member(item, "supportedGenerationMethods")) {
                    bool generates = false;
                    if (methods->is_array())
                        for (const JsonValue& m : *methods)
                            if (m.is_string() && m.get<std::string>() == "generateContent") generates = true;
                    if (!generates) continue;
                }
            } else {
                name = Json::str(item, "id");
            }
            if (!name.trimmed().isEmpty()) aModelos.append(name);
        }
        // An empty list counts as a failure even with status 200.
        r.Ok = !aModelos.isEmpty();
    } catch (const std::exception& e) {
        aModelos.clear();
        r.Ok = false;
        r.Error = QString::fromUtf8(e.what());
    }
    return r;
}
