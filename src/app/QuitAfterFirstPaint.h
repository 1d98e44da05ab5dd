#pragma once
// Ends the application as soon as any widget has been painted once: the
// start-up benchmark times whole processes up to their first painted window
// (the program with MURELO_QUIT_AFTER_PAINT set, and its bare floor).
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

class QuitAfterFirstPaint : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType() && !m_done) {
            m_done = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    bool m_done = false;
};
