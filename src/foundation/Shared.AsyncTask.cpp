/*
 * Turns a task's exception into a message and queues the callbacks of Async::Run onto the
 * user-interface thread.
 */
#include "foundation/Shared.AsyncTask.h"

#include "platform/Dialogs.h"

QString Async::ErrorMessage(std::exception_ptr error) {
    try {
        // A null pointer skips the rethrow and, like an exception not derived from std::exception,
        // yields the generic text.
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Error desconocido");
}

void Async::DefaultAsyncError(std::exception_ptr, const QString& message) {
    TDialogs::ShowError(message);
}

void Async::detail::Deliver(QPointer<QObject> context, bool hasContext, std::function<void()> call) {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object the call is dropped.
    if (!app) return;
    // The guard is read on the user-interface thread, where the context lives.
    QMetaObject::invokeMethod(
        app,
        [context, hasContext, call = std::move(call)] {
            if (hasContext && !context) return;
            try {
                call();
            } catch (const std::exception& e) {
                TDialogs::ShowError(QString::fromUtf8(e.what()));
            } catch (...) {
                TDialogs::ShowError(QStringLiteral("Error desconocido"));
            }
        },
        Qt::QueuedConnection);
}
