#pragma once
// Test support: runs a test program once more inside a private X server with
// a window manager, where keys are typed through the X server as a user types
// them (xdotool). Offscreen key events go straight to a widget; through X they
// take the way a real key takes (the window first, then the focused widget,
// and the web engine hands back what it did not use), which is where some
// faults only show.
#include <QPoint>
#include <QString>

namespace XSession {
// Whether this process runs inside the private X server.
bool Inside();
// Starts Xvfb on a free display (-displayfd) and openbox on it, then runs
// this program again there with the same arguments; gives its exit code.
// The server goes when the program ends. -1 when the server did not start
// (the reason goes to standard error).
int RunInside(int argc, char** argv);
// Sends keys through the X server to the focused window, xdotool's key names
// ("ctrl+p", "Tab", "shift+Tab"); true when xdotool ran.
bool Key(const QString& keys);
// Types text through the X server to the focused window.
bool Type(const QString& text);
// Clicks the left button through the X server at a point of the screen,
// with a key held down while it clicks when held is given ("ctrl").
bool Click(const QPoint& global, const QString& held = QString());
} // namespace XSession

