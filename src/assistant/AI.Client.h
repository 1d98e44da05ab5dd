#pragma once
// One prompt to the configured model service, or the list of its models.
// Provider, address, model and key are read from TAI at the start of each call.
// Nothing is thrown: every failure comes back in the result.
//
// A call blocks its caller until the answer or a time-out. Called on the
// thread of the application object, the transfer runs on a worker thread while
// a local event loop keeps the windows painted; user input (including closing
// a window) waits until the call returns, so no command can be re-entered.
#include "assistant/AI.Providers.h"
#include "platform/Http.h"

#include <QString>
#include <QStringList>

struct TAIRespuesta {
    bool Ok = false;    // the request produced something usable
    QString Texto;      // the answer text (Preguntar only)
    int Status = 0;     // HTTP status; 0 when no response arrived
    QString StatusText; // HTTP reason phrase
    QString Cuerpo;     // raw response body
    QString Error;      // the service's error message, or the transport failure
    bool Incompleta = false; // the service answered, but its answer was cut short or too large (Status 0)
};

// Time-outs of the transfers, in milliseconds.
struct TAITimeouts {
    int Connect = 15000;
    int Preguntar = 180000;
    int ListarModelos = 60000;
};

class TAIClient {
public:
    // One POST of aPrompt; aJson asks for JSON output where the provider's format allows it.
    static TAIRespuesta Preguntar(JsonValue& setOp, TAIProvider aProv, const QString& aPrompt, bool aJson);
    // Clears aModelos and fills it with the model names the service lists, in its order.
    static TAIRespuesta ListarModelos(JsonValue& setOp, TAIProvider aProv, QStringList& aModelos);
    // Preguntar in two halves, for a request sent on another thread: the
    // request made from the settings as they are now, and its sending (no
    // settings are read then). aJson as given to PreparaPregunta.
    static Http::Request PreparaPregunta(JsonValue& setOp, TAIProvider aProv, const QString& aPrompt,
                                         bool aJson);
    static TAIRespuesta EnviaPregunta(TAIProvider aProv, const Http::Request& aRequest, bool aJson);
    // The text of an answer. Asked for JSON: the content of its first fenced
    // code block when it has one (the data, without the words around it).
    // Otherwise the whole answer, prose and code blocks alike; only an
    // answer that is nothing but one fenced block loses its fence.
    static QString AnswerText(const QString& aTexto, bool aJson);
    // The error message found in a response body ("" when there is none).
    static QString MensajeError(const QString& aCuerpo);
    // The text as it can be shown: control characters (of a binary answer, say)
    // become U+FFFD; line ends and tabs stay.
    static QString Legible(const QString& aTexto);

    // The time-outs in force (tests shorten them).
    static TAITimeouts& Timeouts();

    // The steps of the two calls: request address, model-list address, request
    // body and answer text of a provider (public for the tests).
    static QString EndpointUrl(JsonValue& setOp, TAIProvider aProv);
    static QString ModelsUrl(JsonValue& setOp, TAIProvider aProv);
    static QByteArray BuildRequestBody(JsonValue& setOp, TAIProvider aProv, const QString& aPrompt,
                                       bool aJson);
    static QString ExtractAnswerText(TAIProvider aProv, const QString& aCuerpo);
};
