// The task runner: results and errors come back on the user-interface thread,
// and are dropped when their owner is gone.
#include "foundation/Shared.AsyncTask.h"
#include "support/TestEnv.h"

#include <QThread>
#include <QtTest>
#include <atomic>
#include <stdexcept>

class TestAsync : public QObject {
    Q_OBJECT
private slots:
    // The work runs on a pool thread while the success callback runs on the thread that called
    // Run.
    void resultOnUiThread() {
        QObject owner;
        QThread* workThread = nullptr;
        QThread* callbackThread = nullptr;
        QString got;
        Async::Run<QString>(
            &owner,
            [&workThread] {
                workThread = QThread::currentThread();
                return QStringLiteral("hecho");
            },
            [&](QString r) {
                callbackThread = QThread::currentThread();
                got = r;
            });
        // QTRY_COMPARE spins the event loop while it waits, which is what lets the queued result
        // reach the callback.
        QTRY_COMPARE(got, QStringLiteral("hecho"));
        QCOMPARE(callbackThread, QThread::currentThread());
        QVERIFY(workThread != QThread::currentThread());
    }

    void errorToCallback() {
        QObject owner;
        QString message;
        bool success = false;
        QThread* thread = nullptr;
        // An exception from the work reaches the error callback with its exception_ptr and its
        // message text, and the success callback is skipped.
        Async::Run<QString>(
            &owner, []() -> QString { throw std::runtime_error("fallo del servidor"); },
            [&](QString) { success = true; },
            [&](std::exception_ptr e, const QString& msg) {
                QVERIFY(e);
                thread = QThread::currentThread();
                message = msg;
            });
        QTRY_COMPARE(message, QStringLiteral("fallo del servidor"));
        QCOMPARE(thread, QThread::currentThread());
        QVERIFY(!success);
    }

    // With no owner and no error callback, the failure is shown as an error box, which
    // ScriptedDialogs answers.
    void errorWithoutCallbackShowsBox() {
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Error, "sin respuesta");
        bool success = false;
        Async::Run<QString>(
            nullptr, []() -> QString { throw std::runtime_error("sin respuesta"); },
            [&](QString) { success = true; });
        QTRY_VERIFY(boxes.allConsumed());
        QVERIFY(boxes.failures().isEmpty());
        QVERIFY(!success);
    }

    // Run works with only the work function, no callbacks at all.
    void noSuccessCallback() {
        std::atomic<bool> ran{false};
        Async::Run<QString>(nullptr, [&ran] {
            ran = true;
            return QStringLiteral("x");
        });
        QTRY_VERIFY(ran.load());
        // Waiting for the pool and then processing events keeps the work and any queued delivery
        // from outliving the captured local.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    // The owner is destroyed while the work runs: the callback never runs.
    void droppedWhenOwnerGone() {
        // The owner lives on the heap so it can be deleted while the work is still looping.
        auto* owner = new QObject;
        std::atomic<bool> release{false};
        std::atomic<bool> finished{false};
        int calls = 0;
        Async::Run<QString>(
            owner,
            [&] {
                while (!release.load())
                    QThread::msleep(1);
                finished = true;
                return QStringLiteral("tarde");
            },
            [&calls](QString) { ++calls; }, [&calls](std::exception_ptr, const QString&) { ++calls; });
        // The owner goes first and the work is released afterwards, so the result always finishes
        // after its owner is gone.
        delete owner;
        release = true;
        QTRY_VERIFY(finished.load());
        QThreadPool::globalInstance()->waitForDone();
        // Several rounds of events plus a short wait give any queued delivery every chance to run
        // before the count is checked.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QTest::qWait(20);
        QCOMPARE(calls, 0);
    }

    // The owner goes after the result was queued but before it is delivered.
    void droppedWhenOwnerGoesWhileQueued() {
        auto* owner = new QObject;
        int calls = 0;
        Async::Run<QString>(
            owner, [] { return QStringLiteral("r"); }, [&calls](QString) { ++calls; });
        QThreadPool::globalInstance()->waitForDone(); // result now queued
        delete owner;
        QTest::qWait(20);
        QCOMPARE(calls, 0);
    }

    // The first task blocks until released, so the second finishes first; callbacks follow
    // completion, not the order Run was called.
    void callbacksInOrderOfCompletion() {
        QObject owner;
        QStringList order;
        std::atomic<bool> releaseFirst{false};
        Async::Run<QString>(
            &owner,
            [&] {
                while (!releaseFirst.load())
                    QThread::msleep(1);
                return QStringLiteral("lento");
            },
            [&order](QString r) { order << r; });
        Async::Run<QString>(
            &owner, [] { return QStringLiteral("rápido"); }, [&order](QString r) { order << r; });
        // The fast result must have arrived before the slow task is let go, or the order check
        // would prove nothing.
        QTRY_COMPARE(order.size(), 1);
        releaseFirst = true;
        QTRY_COMPARE(order, QStringList({"rápido", "lento"}));
    }

    // A callback that throws does not escape the event loop.
    void throwingCallbackShowsBox() {
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Error, "en la ventana");
        // An exception thrown in the success callback is caught and shown as an error box instead
        // of leaving the event loop.
        Async::Run<QString>(
            nullptr, [] { return QString(); }, [](QString) { throw std::runtime_error("en la ventana"); });
        QTRY_VERIFY(boxes.allConsumed());
    }
};

// QTEST_GUILESS_MAIN gives the test a core application, so an event loop exists without any
// window.
QTEST_GUILESS_MAIN(TestAsync)
#include "tst_async.moc"
