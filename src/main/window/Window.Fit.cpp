/*
 * Keeps a top-level window inside the available area of its screen. FitInside is pure geometry: it
 * clamps the client size to the area less the frame, then moves the outer rectangle in. FitNow
 * measures the frame from the difference between geometry and frameGeometry, skips maximized and
 * full-screen windows, and resizes or moves only when something changed. KeepOnScreen fits once at
 * once, then leaves a Keeper filter that fits again on the first Show and on the first
 * WindowActivate, and removes itself after that.
 */
#include "main/window/Window.Fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace WindowFit {

// Example: client (0,0,1920x1080), frame margins 1,30,1,1, available (0,0,1920x1040). Width
// becomes min(1920,1918)=1918 and height min(1080,1009)=1009. The outer left -1 clamps to 0 and
// the outer top -30 clamps to 0, giving (1,30,1918x1009).
QRect FitInside(const QRect& client, const QMargins& frame, const QRect& available) {
    const int frameWidth = frame.left() + frame.right(), frameHeight = frame.top() + frame.bottom();
    // The floor of 1 keeps a positive size even when the frame alone is larger than the available
    // area.
    const int width = std::max(1, std::min(client.width(), available.width() - frameWidth));
    const int height = std::max(1, std::min(client.height(), available.height() - frameHeight));
    // The outer rectangle, moved in by the least distance (left and top win
    // when it cannot fit at all).
    int left = client.left() - frame.left(), top = client.top() - frame.top();
    left = std::max(available.left(), std::min(left, available.left() + available.width() - (width + frameWidth)));
    top = std::max(available.top(), std::min(top, available.top() + available.height() - (height + frameHeight)));
    return QRect(left + frame.left(), top + frame.top(), width, height);
}

namespace {

void FitNow(QWidget* window) {
    if (window->isMaximized() || window->isFullScreen()) return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect inside = window->geometry();
    const QRect outside = window->frameGeometry();
    // Before the window manager has framed the window these margins can all be zero, which is why
    // Keeper fits again on activation.
    const QMargins frame(inside.left() - outside.left(), inside.top() - outside.top(),
                         outside.right() - inside.right(), outside.bottom() - inside.bottom());
    const QRect fitted = FitInside(inside, frame, screen->availableGeometry());
    if (fitted.size() != inside.size()) window->resize(fitted.size());
    // move() places the outer frame, so the fitted client corner is shifted back by the frame's
    // left and top.
    if (fitted.topLeft() != inside.topLeft()) window->move(fitted.topLeft() - QPoint(frame.left(), frame.top()));
}

// Fits the window at its first show and at its first activation, then goes.
class Keeper : public QObject {
public:
    // Parented to the window, so it is destroyed with the window if activation never comes.
    explicit Keeper(QWidget* window) : QObject(window) {}

protected:
    // Always returns false, so the window still receives every event it watches.
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* window = static_cast<QWidget*>(o);
        if (e->type() == QEvent::Show && !m_shown) {
            m_shown = true;
            FitNow(window);
        } else if (e->type() == QEvent::WindowActivate) {
            FitNow(window);
            deleteLater();
            window->removeEventFilter(this);
        }
        return false;
    }

private:
    bool m_shown = false;
};

} // namespace

void KeepOnScreen(QWidget* window) {
    FitNow(window);
    window->installEventFilter(new Keeper(window));
}

} // namespace WindowFit
