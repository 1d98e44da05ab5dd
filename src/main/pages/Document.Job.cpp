#include "main/pages/Document.Job.h"

#include "foundation/Shared.AsyncTask.h"
#include "foundation/Shared.Progress.h"
#include "platform/Sqlite.h"

#include <QAction>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <memory>

namespace DocumentJob {

Result Run(QWidget* window, const QString& databasePath, const QString& title, Work work) {
    auto stop = std::make_shared<std::atomic<bool>>(false);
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
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &box, [&box, stop] {
        if (box.Cancelado()) stop->store(true);
    });
    poll.start(50);

    Result result;
    QEventLoop loop;
    QObject context;
    Async::Run<ProjectDoc::TGenerated>(
        &context,
        [databasePath, work = std::move(work), stop] {
            SqlDatabase db;
            db.open(databasePath);
            return work(db, [stop] { return stop->load(); });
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
