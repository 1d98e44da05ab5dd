/*
 * Runs long document work on the thread pool behind a window-modal progress box, while a local
 * event loop keeps the program's events going. Run and RunSteps share state with the worker only
 * through atomics held by shared pointers: a stop flag the worker reads through its cancel
 * callback, and progress counters it writes. RunBoxed polls those every 50 ms and on Cancel. It
 * returns only after the done or failed callback has quit the loop.
 */
#include "main/pages/Document.Job.h"

#include "foundation/Shared.AsyncTask.h"
#include "foundation/Shared.Progress.h"
#include "foundation/UDM.h"
#include "platform/Sqlite.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <memory>

namespace DocumentJob {

namespace {

// With no translations module (DM null), the id itself is the text.
QString Lng(const char* id) {
    return DM ? DM->Lng(QLatin1String(id)) : QString::fromLatin1(id);
}

// Runs work on the thread pool while box shows and the events of the program
// go on; poll runs every 50 ms meanwhile. The window's commands wait for the
// work: the ones enabled now come back after it. done gets the result, failed
// the message of an exception.
template <typename T>
void RunBoxed(QWidget* window, TFProgreso& box, std::function<T()> work, const std::function<void()>& poll,
              const std::function<void(T)>& done, const std::function<void(const QString&)>& failed) {
    // Only the actions that are enabled now are disabled and remembered. Actions that were already
    // disabled stay so afterwards.
    QList<QPointer<QAction>> disabled;
    if (window)
        for (QAction* a : window->findChildren<QAction*>())
            if (a->isEnabled()) {
                a->setEnabled(false);
                disabled << a;
            }
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &box, poll);
    // A cancel is passed on at once.
    QObject::connect(box.butCancelar, &QPushButton::clicked, &box, poll);
    timer.start(50);
    QEventLoop loop;
    QObject context;
    // The callbacks capture loop and the results by reference; that holds because RunBoxed blocks
    // in loop.exec() until one of them has run.
    Async::Run<T>(
        &context, std::move(work),
        [&](T result) {
            done(std::move(result));
            loop.quit();
        },
        [&](std::exception_ptr, const QString& message) {
            failed(message);
            loop.quit();
        });
    box.show();
    loop.exec();
    timer.stop();
    box.hide();
    // The QPointer skips any action deleted while the work ran.
    for (const QPointer<QAction>& a : disabled)
        if (a) a->setEnabled(true);
}

} // namespace

Paged::Options WithJob(Paged::Options options, const Paged::Options& job) {
    options.cancelled = job.cancelled;
    options.progress = job.progress;
    return options;
}

Result Run(QWidget* window, const QString& databasePath, const QString& title, Work work) {
    // Shared pointers give the worker's copies and the poll's copies the same atomics.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto page = std::make_shared<std::atomic<int>>(0);
    TFProgreso box(window);
    box.setWindowModality(Qt::WindowModal);
    box.Inicia(title, 0);
    // No total is known: the bar runs and the step line names the page being laid out.
    box.pbBarra->setRange(0, 0);
    box.labPaso->clear();
    const QString pageText = Lng("docLayoutPage");
    int shown = 0;
    Result result;
    RunBoxed<ProjectDoc::TGenerated>(
        window, box,
        [databasePath, work = std::move(work), stop, page] {
            // The worker opens its own connection to databasePath; the caller's connection is not
            // touched from the pool thread.
            SqlDatabase db;
            db.open(databasePath);
            Paged::Options job;
            job.cancelled = [stop] { return stop->load(); };
            job.progress = [page](int n) { page->store(n); };
            return work(db, job);
        },
        [&box, stop, page, &shown, pageText] {
            // A cancel only sets the flag; the work sees it through job.cancelled at its next
            // check.
            if (box.Cancelado()) stop->store(true);
            const int now = page->load();
            // The step line is rewritten only when the page changed and no cancel is pending. For
            // example, a report of page 7 replaces "%1" in the translated text with "7".
            if (now != shown && !box.Cancelado()) {
                shown = now;
                box.labPaso->setText(QString(pageText).replace(QStringLiteral("%1"), QString::number(now)));
            }
        },
        [&result](ProjectDoc::TGenerated g) {
            result.generated = std::move(g);
            // finished is set only when the work returned; an exception leaves it false and fills
            // error.
            result.finished = true;
        },
        [&result](const QString& message) { result.error = message; });
    return result;
}

StepsResult RunSteps(QWidget* window, const QString& title, std::function<void(const Steps&)> work) {
    struct Shared {
        std::atomic<bool> stop{false};
        // done and total are stored separately, so a poll can pair a new total with an older done;
        // the clamp on setValue keeps the bar in range.
        std::atomic<int> done{0}, total{0};
    };
    auto shared = std::make_shared<Shared>();
    TFProgreso box(window);
    box.setWindowModality(Qt::WindowModal);
    box.Inicia(title, 0);
    // The bar runs until the work tells its total.
    box.pbBarra->setRange(0, 0);
    box.labPaso->clear();
    StepsResult result;
    RunBoxed<bool>(
        window, box,
        [work = std::move(work), shared] {
            Steps steps;
            steps.cancelled = [shared] { return shared->stop.load(); };
            steps.progress = [shared](int done, int total) {
                shared->total.store(total);
                shared->done.store(done);
            };
            work(steps);
            return true;
        },
        [&box, shared] {
            if (box.Cancelado()) shared->stop.store(true);
            const int total = shared->total.load(), done = shared->done.load();
            // Until a positive total arrives, the bar keeps its busy range. For example,
            // progress(3, 10) gives the range 0..10, the value 3 and the text "3 de 10".
            if (total <= 0 || box.Cancelado()) return;
            if (box.pbBarra->maximum() != total) box.pbBarra->setRange(0, total);
            box.pbBarra->setValue(std::min(done, total));
            box.labPaso->setText(QString::number(done) + QStringLiteral(" de ") + QString::number(total));
        },
        [&result](bool) { result.finished = true; },
        [&result](const QString& message) { result.error = message; });
    return result;
}

} // namespace DocumentJob
