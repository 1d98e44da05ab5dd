#pragma once
class QApplication;
// Selects the window style of the program (Fusion with our light flat look).
// Returns false when the style could not be selected; the default look stays.
bool ApplyWindowStyle(QApplication& app);
