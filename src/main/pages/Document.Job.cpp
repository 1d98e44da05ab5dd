#include "main/pages/Document.Job.h"

#include "foundation/Shared.AsyncTask.h"
#include "foundation/Shared.Progress.h"
#include "foundation/UDM.h"
#include "platform/Sqlite.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <memory>

namespace DocumentJob {

Paged::Options WithJob(Paged::Options options, const Paged::Options& job) {
    options.cancelled = job.cancelled;
    options.progress = job.progress;
    return options;
}

Result Run(QWidget* window, const QString& databasePath, const QString& title, Work work) {
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto page = std::make_shared<std::atomic<int>>(0);
    // The window's commands wait for the work: the ones enabled now come back after it.
    QList<QPointer<QAction>> disabled;
    if (window)
        for (QAction* a : window->findChildren<QAction*>())
            if (a->isEnabled()) {
                a->setEnabled(false);
                disabled << a;
            }
    TFProgreso box(window);
    box.setWindowModality(Qt::WindowModal);
    box.Inicia(title, 0);
    // No total is known: the bar runs and the step line names the page being laid out.
    box.pbBarra->setRange(0, 0);
    box.labPaso->clear();
    const QString pageText = DM ? DM->Lng(QStringLiteral("docLayoutPage")) : QStringLiteral("docLayoutPage");
    QTimer poll;
    int shown = 0;
    QObject::connect(&poll, &QTimer::timeout, &box, [&box, stop, page, &shown, pageText] {
        if (box.Cancelado()) stop->store(true);
        const int now = page->load();
        if (now != shown && !box.Cancelado()) {
            shown = now;
            box.labPaso->setText(QString(pageText).replace(QStringLiteral("%1"), QString::number(now)));
        }
    });
    poll.start(50);

    Result result;
    QEventLoop loop;
    QObject context;
    Async::Run<ProjectDoc::TGenerated>(
        &context,
        [databasePath, work = std::move(work), stop, page] {
            SqlDatabase db;
            db.open(databasePath);
            Paged::Options job;
            job.cancelled = [stop] { return stop->load(); };
            job.progress = [page](int n) { page->store(n); };
            return work(db, job);
        },
        [&](ProjectDoc::TGenerated g) {
            result.generated = std::move(g);
            result.finished = true;
            loop.quit();
        },
        [&](std::exception_ptr, const QString& message) {
            result.error = message;
            loop.quit();
        });
    box.show();
    loop.exec();
    poll.stop();
    box.hide();
    for (const QPointer<QAction>& a : disabled)
        if (a) a->setEnabled(true);
    return result;
}

} // namespace DocumentJob
