#pragma once
// One question to the text provider with retries, and the words that explain
// a failed request to the user. The policy is a function of data: the sending
// and the waiting between attempts are passed in, so it runs the same against
// a real service, a fake one and a fake clock.
//
// Three attempts at most; after a retryable failure (no answer, 429 without a
// quota marker, 5xx) the next attempt waits 3 s after the first and 8 s after
// the second.
#include "assistant/AI.Client.h"

#include <QList>
#include <QString>
#include <functional>

class TAIAsk {
public:
    // Sends one request (TAIClient::Preguntar with the settings given to AskAI by default).
    using Sender = std::function<TAIRespuesta(TAIProvider aProv, const QString& aPrompt, bool aJson)>;
    // Waits a number of seconds between two attempts.
    using Waiter = std::function<void(int aSegundos)>;

    // Told before each wait: the attempt that follows (2 or 3), the seconds
    // to wait and the failed response.
    using Notice = std::function<void(int aIntento, int aSegundos, const TAIRespuesta& aUltima)>;
    // Asked before each new attempt and after each wait: true stops the
    // attempts (the user cancelled).
    using Stop = std::function<bool()>;

    struct Result {
        bool Ok = false;
        bool Detenido = false; // the attempts were stopped by aStop: no message
        QString Texto;         // the answer text when Ok
        TAIRespuesta Ultima;   // the last response received
        QString Mensaje;       // what to tell the user when not Ok
        int Intentos = 0;      // attempts made
        QList<int> Esperas;    // seconds waited between attempts, in order
    };

    static constexpr int kIntentos = 3;
    // Seconds to wait after attempt n (1-based) before the next one.
    static int PausaTras(int aIntento) { return aIntento == 1 ? 3 : 8; }

    // Asks aProv; a failure leaves its explanation in Mensaje.
    static Result AskAI(JsonValue& setOp, TAIProvider aProv, const QString& aPrompt, bool aJson,
                        const Sender& aSend, const Waiter& aWait, const Notice& aNotice = {},
                        const Stop& aStop = {});
    // What the user is shown while a retry waits: why, how long, which attempt.
    static QString RetryText(TAIProvider aProv, int aIntento, int aSegundos, const TAIRespuesta& aUltima);

    // Status 0, 429 or 5xx, unless the body carries "insufficient_quota" or
    // "credit_balance_exhausted" (the account has no credit: retrying is useless).
    static bool IsRetryableAIError(const TAIRespuesta& r);

    // The explanation of a failed request by its status, then aExtra, then the
    // server's detail (its error message, or the start of its body).
    static QString ErrorText(JsonValue& setOp, TAIProvider aProv, const TAIRespuesta& r,
                             const QString& aExtra = QString());
    // A 200 answer without any text, with the start of the body received.
    static QString NoTextText(TAIProvider aProv, const TAIRespuesta& r);

    // Waits aSegundos on the local clock while the program's events go on.
    // User input waits (so nothing can be closed or started meanwhile) unless
    // aAllowInput, used while a window-modal progress box keeps the input to
    // itself. aCancelled ends the wait early when it turns true.
    static void WaitSeconds(int aSegundos, bool aAllowInput = false,
                            const std::function<bool()>& aCancelled = {});
};
