/*
 * Runs blocking HTTP requests through libcurl and fills a Response. perform first rejects any
 * header name or value that holds CR, LF or NUL. It then builds the header list and sets up one
 * easy handle limited to HTTP/1.1 over http or https, with the caller's time-outs. The body is
 * collected through onBody and the last status line's reason phrase through onHeader. Send decides
 * where perform runs: directly when there is no application object or the caller is off its
 * thread, otherwise on a std::thread while a local QEventLoop spins until the worker queues quit.
 */
#include "platform/Http.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <algorithm>
#include <curl/curl.h>
#include <mutex>
#include <system_error>
#include <thread>

namespace Http {

namespace {
void globalInit() {
    // call_once makes curl_global_init run once per process even when several threads send their
    // first request at the same moment.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Passed to onBody through CURLOPT_WRITEDATA. body points at the Response's buffer and max is the
// byte cap. tooLarge records that a chunk was refused, so perform can tell a size stop from a
// network failure.
struct BodySink {
    QByteArray* body;
    qsizetype max;
    bool tooLarge = false;
};

// A chunk is taken only if all of it still fits. With max 10 and 8 bytes held, a 3-byte chunk is
// refused whole rather than cut to 2, so body never grows past max.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    const auto n = static_cast<qsizetype>(size * count);
    if (sink->body->size() + n > sink->max) {
        sink->tooLarge = true;
        return 0; // stops the transfer
    }
    sink->body->append(data, n);
    return size * count;
}

// Keeps the reason phrase of the last status line ("HTTP/1.1 429 Too Many Requests").
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    // libcurl calls this once per header line. Every line starting with HTTP/ overwrites the
    // reason, so after a 100 Continue or similar interim line the final status line wins.
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        const qsizetype first = line.indexOf(' ');
        // For "HTTP/1.1 429 Too Many Requests" the spaces sit at 8 and 12, giving "Too Many
        // Requests". "HTTP/2 200" has no second space, so the reason becomes empty.
        const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
        *static_cast<QString*>(user) =
            second < 0 ? QString() : QString::fromUtf8(line.mid(second + 1)).trimmed();
    }
    // Returning the full length is required: any other count makes libcurl abort the transfer.
    return size * count;
}

bool unsafe(const QByteArray& s) {
    return s.contains('\r') || s.contains('\n') || s.contains('\0');
}

// Header checks come before any libcurl call, so a bad header returns with only error set,
// received false and status 0.
Response perform(const Request& req) {
    Response res;
    for (const auto& h : req.headers) {
        // a line break would start another header or end the request head
        if (unsafe(h.first) || unsafe(h.second)) {
            res.error = QStringLiteral("La cabecera HTTP %1 contiene un salto de línea")
                            .arg(QString::fromUtf8(h.first));
            return res;
        }
    }
    globalInit();
    CURL* curl = curl_easy_init();
    if (!curl) {
        res.error = QStringLiteral("No se ha podido iniciar el cliente HTTP");
        return res;
    }
    // libcurl writes into errbuf during the transfer. Starting it zeroed lets the error path tell
    // whether libcurl left a detailed message.
    char errbuf[CURL_ERROR_SIZE] = {0};
    const QByteArray url = req.url.toUtf8();
    curl_slist* headers = nullptr;
    for (const auto& h : req.headers) {
        // "Name;" sends an empty header; "Name:" would remove it
        const QByteArray line = h.second.isEmpty() ? h.first + ';' : h.first + ": " + h.second;
        headers = curl_slist_append(headers, line.constData());
    }
    headers = curl_slist_append(headers, "Expect:"); // no 100-continue round trip for large bodies
    const bool hasType = std::any_of(req.headers.begin(), req.headers.end(), [](const auto& h) {
        return h.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
    });
    // Suppresses the Content-Type that libcurl would add for a POST body unless the caller
    // supplied one under any letter case.
    if (!hasType) headers = curl_slist_append(headers, "Content-Type:"); // only the caller's headers

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    // Transfers run on worker threads, and NOSIGNAL keeps libcurl from using signals for its
    // time-outs there.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(req.connectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(req.totalTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // A negative maxBodyBytes becomes 0, so any non-empty body is then refused as too large.
    BodySink sink{&res.body, std::max<qsizetype>(0, req.maxBodyBytes)};
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &res.reason);
    if (req.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // The explicit size sends a body containing NUL bytes whole. libcurl does not copy
        // POSTFIELDS, so req.body must stay unchanged until perform returns.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, req.body.constData());
    } else {
        // Every method other than "POST" is sent as GET.
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        // received means a complete response arrived, whatever its status; 404 or 500 still count
        // as received.
        res.received = true;
        res.status = static_cast<int>(status);
    } else {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        // libcurl's own detailed message is preferred, falling back to the generic text for the
        // code when errbuf is empty.
        const QString detail = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc)).trimmed();
        // Checked before status because a size stop also leaves the status line's code behind.
        if (sink.tooLarge) {
            res.error =
                QStringLiteral("La respuesta del servidor es demasiado grande (más de %1 MB) y se ha descartado.")
                    .arg(req.maxBodyBytes / (1024 * 1024));
            res.answered = true;
        } else if (status > 0) {
            // A status line arrived, then the transfer broke off.
            res.error = QStringLiteral("La respuesta del servidor ha llegado incompleta: la conexión se cortó antes "
                                       "del final (%1).")
                            .arg(detail);
            res.answered = true;
        } else {
            res.error = detail;
        }
        // Without a status line, status stays 0. Body and reason are cleared on every failure so a
        // partial answer is never read as complete.
        res.status = res.answered ? static_cast<int>(status) : 0;
        res.body.clear();
        res.reason.clear();
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return res;
}
} // namespace

Response Send(const Request& aRequest) {
    QCoreApplication* app = QCoreApplication::instance();
    // Off the application thread, or with no application object, nothing needs painting, so the
    // transfer simply blocks the caller.
    if (!app || QThread::currentThread() != app->thread()) return perform(aRequest);
    Response res;
    QEventLoop loop;
    std::thread worker;
    try {
        // res, loop and aRequest are captured by reference. They stay alive because the function
        // joins the worker before returning.
        worker = std::thread([&] {
            res = perform(aRequest);
            // Queued to loop's thread: if it is posted before exec starts, it waits in the queue
            // and ends the loop as soon as exec runs.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        return perform(aRequest); // no thread to be had: wait here
    }
    // Paint and timer events keep flowing, while mouse and key input is deferred until the loop
    // quits.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    return res;
}

} // namespace Http
