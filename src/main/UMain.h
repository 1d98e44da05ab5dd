#pragma once
#include <QMainWindow>

// The main window of the program.
class TFMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFMain(QWidget* parent = nullptr);
};
