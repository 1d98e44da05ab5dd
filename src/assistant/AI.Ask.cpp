/*
 * Runs one text request with up to kIntentos attempts and turns a failed outcome into a Spanish
 * message for the user. AskAI calls the sender, decides with IsRetryableAIError whether a failure
 * is worth another try, and spaces the attempts by PausaTras. The caller can follow the retries
 * through the notice callback and cancel them through the stop callback. The last response then
 * selects NoTextText or ErrorText. WaitSeconds is one waiter a caller can pass in; it runs the
 * program's events in short slices.
 */
#include "assistant/AI.Ask.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// Searches the whole raw body, so either marker counts wherever it appears. The result both ends
// the retries and selects the no-credit wording in ErrorText.
bool quotaExhausted(const QString& body) {
    return body.contains(QLatin1String("insufficient_quota")) ||
           body.contains(QLatin1String("credit_balance_exhausted"));
}
} // namespace

bool TAIAsk::IsRetryableAIError(const TAIRespuesta& r) {
    // Status 0 covers every case where no complete HTTP response came back, including a cut-short
    // answer. A 429 that names an exhausted balance is final, because another attempt would get
    // the same answer.
    const bool transient = r.Status == 0 || r.Status == 429 || (r.Status >= 500 && r.Status <= 599);
    return transient && !quotaExhausted(r.Cuerpo);
}

TAIAsk::Result TAIAsk::AskAI(JsonValue& setOp, TAIProvider aProv, const QString& aPrompt, bool aJson,
                             const Sender& aSend, const Waiter& aWait, const Notice& aNotice,
                             const Stop& aStop) {
    // With no sender given, every attempt goes through TAIClient::Preguntar, which reads provider,
    // key, address and model from setOp again each time.
    const Sender send = aSend ? aSend : Sender([&setOp](TAIProvider p, const QString& prompt, bool json) {
        return TAIClient::Preguntar(setOp, p, prompt, json);
    });
    Result res;
    // Example with a sender that always answers 503: attempt 1 fails and waits 3 s, attempt 2
    // fails and waits 8 s, and attempt 3 fails and ends the loop without waiting. The result has
    // Intentos 3 and Esperas {3, 8}.
    for (int attempt = 1; attempt <= kIntentos; ++attempt) {
        res.Intentos = attempt;
        res.Ultima = send(aProv, aPrompt, aJson);
        if (res.Ultima.Ok) break;
        if (attempt == kIntentos || !IsRetryableAIError(res.Ultima)) break;
        // This check runs before the pause is recorded, so a stop here leaves no Esperas entry for
        // a wait that never happened.
        if (aStop && aStop()) {
            res.Detenido = true;
            break;
        }
        const int pause = PausaTras(attempt);
        res.Esperas.append(pause);
        // The notice comes before the wait, so the caller can show RetryText during it. attempt +
        // 1 is the attempt about to run.
        if (aNotice) aNotice(attempt + 1, pause, res.Ultima);
        // With a null waiter the attempts follow each other at once, though the pause is still
        // recorded in Esperas.
        if (aWait) aWait(pause);
        if (aStop && aStop()) {
            res.Detenido = true;
            break;
        }
    }
    // A stopped run returns with Ok false and an empty Mensaje, so callers must check Detenido
    // before showing anything.
    if (res.Detenido) return res;
    if (res.Ultima.Ok) {
        res.Ok = true;
        res.Texto = res.Ultima.Texto;
    } else if (res.Ultima.Status == 200) {
        res.Mensaje = NoTextText(aProv, res.Ultima);
    } else {
        res.Mensaje = ErrorText(setOp, aProv, res.Ultima);
    }
    return res;
}

// aIntento is the attempt that follows. Example: a 503 before the second attempt gives the error
// sentence with 503, then "3 s" and "intento 2 de 3".
QString TAIAsk::RetryText(TAIProvider aProv, int aIntento, int aSegundos, const TAIRespuesta& aUltima) {
    const QString N = TAI::Def(aProv).Name;
    const QString why = aUltima.Status == 0
                            ? QStringLiteral("No se ha podido conectar con ") + N + QStringLiteral(".")
                            : N + QStringLiteral(" ha respondido con el error ") + QString::number(aUltima.Status) +
                                  QStringLiteral(".");
    return why + QStringLiteral(" Reintentando dentro de ") + QString::number(aSegundos) +
           QStringLiteral(" s (intento ") + QString::number(aIntento) + QStringLiteral(" de ") +
           QString::number(kIntentos) + QStringLiteral(")...");
}

QString TAIAsk::NoTextText(TAIProvider aProv, const TAIRespuesta& r) {
    return QStringLiteral("La respuesta de ") + TAI::Def(aProv).Name + QStringLiteral(" no trae ningun texto.") +
           kCrLf + kCrLf + QStringLiteral("Respuesta recibida:") + kCrLf +
           TAIClient::Legible(r.Cuerpo.trimmed().left(400));
}

QString TAIAsk::ErrorText(JsonValue& setOp, TAIProvider aProv, const TAIRespuesta& r, const QString& aExtra) {
    const QString N = TAI::Def(aProv).Name;
    const QString M = TAI::Modelo(setOp, aProv);
    // The service's parsed error message takes precedence over the raw body; otherwise the first
    // 300 characters of the trimmed body are used. In both cases control characters are replaced.
    const QString detail = TAIClient::Legible(r.Error.isEmpty() ? r.Cuerpo.trimmed().left(300) : r.Error);
    QString msg;
    // Incompleta comes with Status 0, so it is tested before the plain Status 0 case; otherwise a
    // cut answer would be blamed on the connection.
    if (r.Status == 0 && r.Incompleta) {
        // The service was reached: the connection is not what failed.
        msg = N + QStringLiteral(" ha respondido, pero su respuesta no se ha podido recibir entera (llegó cortada o "
                                 "era demasiado grande).") +
              kCrLf + kCrLf + QStringLiteral("Vuelve a intentarlo; si se repite, prueba con una petición más corta.");
        if (!aExtra.isEmpty()) msg += kCrLf + kCrLf + aExtra;
        return msg + kCrLf + kCrLf + QStringLiteral("Detalle:") + kCrLf + detail;
    }
    if (r.Status == 0) {
        msg = QStringLiteral("No se ha podido conectar con ") + N + QStringLiteral(".") + kCrLf + kCrLf +
              QStringLiteral("Comprueba la conexion a internet y que la URL del proveedor sea correcta en") + kCrLf +
              QStringLiteral("Ajustes del programa, apartado Proveedor IA.");
    } else if (r.Status == 400) {
        msg = N + QStringLiteral(" ha rechazado la peticion por un problema en los datos enviados.") + kCrLf + kCrLf +
              QStringLiteral("Lo mas habitual es que el modelo \"") + M + QStringLiteral("\" no admita alguna") + kCrLf +
              QStringLiteral("de las opciones usadas. Prueba con otro modelo en Ajustes del programa.");
    } else if (r.Status == 401 || r.Status == 403) {
        msg = QStringLiteral("La clave de API de ") + N + QStringLiteral(" no es valida, ha sido revocada o no tiene") +
              kCrLf + QStringLiteral("permiso para usar este modelo.") + kCrLf + kCrLf +
              QStringLiteral("Revisala en Ajustes del programa, apartado Proveedor IA.");
    } else if (r.Status == 404) {
        msg = QStringLiteral("El modelo \"") + M + QStringLiteral("\" no existe o no esta disponible para tu clave") +
              kCrLf + QStringLiteral("de ") + N + QStringLiteral(".") + kCrLf + kCrLf +
              QStringLiteral("Cambialo en Ajustes del programa, apartado Proveedor IA, campo Modelo.");
    } else if (r.Status == 429 && quotaExhausted(r.Cuerpo)) {
        msg = QStringLiteral("La cuenta de ") + N + QStringLiteral(" se ha quedado sin saldo.") + kCrLf + kCrLf +
              QStringLiteral("La clave es correcta, pero la cuenta no tiene credito, y sin credito el") + kCrLf +
              QStringLiteral("proveedor rechaza todas las peticiones. Anade saldo en el panel de ") + N +
              QStringLiteral(".") + kCrLf + kCrLf +
              QStringLiteral("Despues de recargar puede tardar unos minutos en quedar disponible.");
    } else if (r.Status == 429) {
        msg = QStringLiteral("Se han hecho demasiadas peticiones a ") + N + QStringLiteral(" en poco tiempo,") + kCrLf +
              QStringLiteral("o se ha agotado la cuota del periodo.") + kCrLf + kCrLf +
              QStringLiteral("Espera un momento y vuelve a intentarlo.");
    } else if (r.Status >= 500 && r.Status <= 599) {
        msg = QStringLiteral("El servicio de ") + N + QStringLiteral(" esta teniendo problemas en este momento.") +
              kCrLf + kCrLf +
              QStringLiteral("No es un fallo de Murelo ni de tu clave: vuelve a intentarlo dentro de un rato.");
    } else {
        msg = N + QStringLiteral(" ha rechazado la peticion.");
    }
    if (!aExtra.isEmpty()) msg += kCrLf + kCrLf + aExtra;
    if (!detail.isEmpty()) {
        if (r.Status == 0) {
            // No answer came: the detail is the connection's own (English) error.
            msg += kCrLf + kCrLf + QStringLiteral("El sistema ha dado este motivo para el fallo de la conexion:") +
                   kCrLf + detail;
        } else {
            // Example: Status 503 with reason " Service Unavailable " gives the heading "Detalle
            // del servidor (503 Service Unavailable):". An empty reason gives "(503):".
            const QString statusText = r.StatusText.trimmed();
            msg += kCrLf + kCrLf + QStringLiteral("Detalle del servidor (") + QString::number(r.Status) +
                   (statusText.isEmpty() ? QString() : QLatin1Char(' ') + statusText) + QStringLiteral("):") + kCrLf +
                   detail;
        }
    }
    return msg;
}

void TAIAsk::WaitSeconds(int aSegundos, bool aAllowInput, const std::function<bool()>& aCancelled) {
    // The deadline is fixed once, so time spent inside event handlers counts toward the wait. With
    // aSegundos 0 the function returns at once.
    const QDeadlineTimer deadline(qint64(aSegundos) * 1000);
    const QEventLoop::ProcessEventsFlags flags =
        aAllowInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
    while (!deadline.hasExpired()) {
        // Polled once per slice, so a cancellation is seen within about 100 ms plus the time that
        // slice's events take.
        if (aCancelled && aCancelled()) return;
        if (!QCoreApplication::instance()) {
            QThread::msleep(static_cast<unsigned long>(qMin<qint64>(100, deadline.remainingTime())));
            continue;
        }
        // Up to 100 ms of the program's events, then look at the clock again.
        QEventLoop loop;
        // The slice is clamped to 1..100 ms, so a nearly expired deadline still gets a positive
        // timer. The loop is the timer's context, so the quit is dropped if this loop is already
        // gone.
        QTimer::singleShot(int(qMin<qint64>(100, qMax<qint64>(1, deadline.remainingTime()))), &loop,
                           &QEventLoop::quit);
        loop.exec(flags);
    }
}
