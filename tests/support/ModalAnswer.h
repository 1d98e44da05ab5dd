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

// Answers every modal dialog that shows while it lives: `answer` gets each
// dialog once and returns the result it closes with (a dialog that closed
// itself keeps its own).
class ModalScript {
public:
    explicit ModalScript(std::function<int(QDialog*)> answer) : m_answer(std::move(answer)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible() || d == m_current) return;
            m_current = d;
            const int result = m_answer(d);
            if (d->isVisible()) d->done(result);
            m_current = nullptr;
        });
        m_timer.start(20);
    }
    void set(std::function<int(QDialog*)> answer) { m_answer = std::move(answer); }

private:
    std::function<int(QDialog*)> m_answer;
    QTimer m_timer;
    QDialog* m_current = nullptr;
};
