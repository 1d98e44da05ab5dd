#pragma once
// Runs one function on a thread of the global thread pool and hands its
// result, or its exception, back to the user-interface thread through the
// event queue. A result whose context object is gone by then is dropped; it is
// never delivered to a freed object. Callbacks run in the order the tasks end.
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QRunnable>
#include <QString>
#include <QThreadPool>
#include <exception>
#include <functional>
#include <memory>

// Receives the exception of a failed task and its message.
using TAsyncErrorCallback = std::function<void(std::exception_ptr error, const QString& message)>;

namespace Async {

// The message of an exception (what() of std::exception; a generic text otherwise).
QString ErrorMessage(std::exception_ptr error);
// The default error callback: the message in an error box.
void DefaultAsyncError(std::exception_ptr error, const QString& message);

namespace detail {
// Queues `call` to the user-interface thread; it runs only while `context`
// lives (a null context at the start means "no owner": always runs).
void Deliver(QPointer<QObject> context, bool hasContext, std::function<void()> call);
} // namespace detail

// Starts `work` on the pool. On success `onSuccess(result)` runs on the
// user-interface thread (no callback: the result is dropped); on an exception
// `onError` runs there, or DefaultAsyncError without one.
template <typename T>
void Run(QObject* context, std::function<T()> work, std::function<void(T)> onSuccess = {},
         TAsyncErrorCallback onError = {}) {
    QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    QThreadPool::globalInstance()->start([guard, hasContext, work = std::move(work),
                                          onSuccess = std::move(onSuccess),
                                          onError = std::move(onError)]() mutable {
        std::exception_ptr error;
        std::shared_ptr<T> result;
        try {
            result = std::make_shared<T>(work());
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            detail::Deliver(guard, hasContext, [error, onError] {
                const QString msg = ErrorMessage(error);
                if (onError)
                    onError(error, msg);
                else
                    DefaultAsyncError(error, msg);
            });
        } else if (onSuccess) {
            detail::Deliver(guard, hasContext, [result, onSuccess] { onSuccess(*result); });
        }
    });
}

} // namespace Async
