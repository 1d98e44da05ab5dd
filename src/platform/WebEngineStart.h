#pragma once
// What the web engine needs before the application object exists: its
// sandbox cannot run for root (the usual case in containers), so it is turned
// off there, and its start-up dump is kept out of standard error.
#include <QString>

namespace WebEngineStart {

// Call before QApplication is built. Started as root without the sandbox
// switches, turns the engine's sandbox off and says so in one line on stderr.
// Returns whether the sandbox was turned off here.
bool PrepareEnvironment();

// Call after QApplication is built, before the first web view. Empty when the
// engine can start; otherwise a Spanish message saying what stops it.
QString CheckCanStart();

} // namespace WebEngineStart
