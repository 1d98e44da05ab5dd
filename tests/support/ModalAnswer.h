#pragma once
// Answers the next modal dialog of a type, as a user would: once the dialog
// shows, `answer` drives its widgets; a dialog still open afterwards is
// closed. The returned flag tells whether the dialog was met at all.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <memory>

template <typename D>
std::shared_ptr<bool> AnswerNextDialog(std::function<void(D*)> answer, int timeoutMs = 20000) {
    auto met = std::make_shared<bool>(false);
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, met, clock, answer, timeoutMs] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) {
            if (clock->elapsed() > timeoutMs) timer->deleteLater();
            return;
        }
        timer->stop();
        timer->deleteLater();
        *met = true;
        if (answer) answer(d);
        if (d->isVisible()) d->close();
    });
    timer->start();
    return met;
}
