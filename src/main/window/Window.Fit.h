#pragma once
// Keeps the main window inside the screen's available area (the screen less
// the panels of the desktop): at start, a stored size larger than the screen,
// or a window manager's frame around a window as large as the screen, would
// otherwise leave the status bar or the title bar out of reach.
#include <QMargins>
#include <QRect>

class QWidget;

namespace WindowFit {

// Where a window whose inside is `client`, with `frame` drawn around it by the
// window manager, goes so that all of it lies within `available`: as it is when
// it fits; otherwise no larger than the available area less the frame, and
// moved into the area by the least distance.
QRect FitInside(const QRect& client, const QMargins& frame, const QRect& available);

// Fits `window` into the available area of its screen now (with the frame it
// has so far), when it is first shown and once more when it is first activated,
// when the window manager has framed it.
void KeepOnScreen(QWidget* window);

} // namespace WindowFit
