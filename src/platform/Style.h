#pragma once
class QApplication;
class QWidget;
// Selects the window style of the program (Fusion with our light flat look).
// Returns false when the style could not be selected; the default look stays.
bool ApplyWindowStyle(QApplication& app);

// Shrinks and moves a window so that it fits, frame included, in the free
// area of its screen. The style applies it to every dialog as it shows.
void FitToScreen(QWidget* window);
