// The floor the program's start-up is held against: a bare main window holding
// one web view, ended as soon as the window has been painted once.
#include <QApplication>
#include <QMainWindow>
#include <QWebEngineView>

#include "app/QuitAfterFirstPaint.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    auto* view = new QWebEngineView(&window);
    window.setCentralWidget(view);
    window.resize(1024, 700);
    QuitAfterFirstPaint probe;
    app.installEventFilter(&probe);
    window.show();
    return app.exec();
}
