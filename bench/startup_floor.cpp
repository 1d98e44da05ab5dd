// The floor the program's start-up is held against: a bare main window holding
// one web view, ended as soon as the window has been painted once.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <QWebEngineView>

namespace {
class QuitAfterFirstPaint : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        // The first paint of any widget of the window.
        if (e->type() == QEvent::Paint && o->isWidgetType() && !m_done) {
            m_done = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    bool m_done = false;
};
} // namespace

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
