// The main window inside the screen's available area: the placement worked
// out for a window and its frame, and the window itself started with a stored
// size larger than the screen.
#include "main/window/UMain.h"
#include "main/window/Window.Fit.h"
#include "support/TestEnv.h"

#include <QScreen>
#include <QtTest>

class TstWindowFit : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a client rectangle, its frame margins and the screen's available area, and
    // the client rectangle expected back. In "bottom off the screen moves up", the bottom of the
    // frame lies at 400 + 600 + 4 = 1004, below 768; moving the client to y = 164 puts it at 164 +
    // 600 + 4 = 768.
    void fitInside_data() {
        QTest::addColumn<QRect>("client");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        const QMargins frame(2, 24, 2, 4);
        const QRect screen(0, 0, 1024, 768);
        QTest::newRow("fits: left as it is") << QRect(100, 80, 800, 600) << frame << screen << QRect(100, 80, 800, 600);
        // A 1024 x 768 client plus a frame of 4 x 28 does not fit, so the client shrinks to 1020 x
        // 740 and the frame fills the screen from 0,0.
        QTest::newRow("screen-sized window with a frame")
            << QRect(2, 24, 1024, 768) << frame << screen << QRect(2, 24, 1020, 740);
        QTest::newRow("stored size larger than the screen")
            << QRect(0, 0, 1600, 1200) << QMargins() << screen << QRect(0, 0, 1024, 768);
        QTest::newRow("bottom off the screen moves up")
            << QRect(50, 400, 800, 600) << frame << screen << QRect(50, 164, 800, 600);
        QTest::newRow("left of the screen moves right")
            << QRect(-300, 100, 800, 600) << frame << screen << QRect(2, 100, 800, 600);
        // The area starts at 48,30, so the client starts at 50,54 (48 + 2, 30 + 24) and is 976 - 4
        // wide and 738 - 28 high.
        QTest::newRow("a panel at the top and one at the left")
            << QRect(0, 0, 1024, 768) << frame << QRect(48, 30, 976, 738) << QRect(50, 54, 972, 710);
        // The client is left at x = 1200 on a screen that starts at 1024; only y moves down to 24,
        // so that the frame's top reaches 0.
        QTest::newRow("second screen to the right")
            << QRect(1200, 0, 1024, 768) << frame << QRect(1024, 0, 1280, 1024) << QRect(1200, 24, 1024, 768);
    }
    void fitInside() {
        QFETCH(QRect, client);
        QFETCH(QMargins, frame);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        const QRect got = WindowFit::FitInside(client, frame, available);
        QCOMPARE(got, expected);
        // Beyond the exact rectangle, the frame around the result must lie wholly inside the
        // available area.
        QVERIFY(available.contains(got.marginsAdded(frame)));
    }

    // A size stored on a larger screen: the window opens inside this one.
    void storedSizeLargerThanTheScreen() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect available = screen->availableGeometry();
        // The stored size is 600 wider and 400 higher than the available area, so the window can
        // only fit if the stored size is cut down on start.
        Json::set(Opciones.setOp, "width", available.width() + 600);
        Json::set(Opciones.setOp, "height", available.height() + 400);
        TFMain win(DM->State());
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        QVERIFY2(available.contains(win.frameGeometry()),
                 qPrintable(QString("%1,%2 %3x%4")
                                .arg(win.frameGeometry().x())
                                .arg(win.frameGeometry().y())
                                .arg(win.frameGeometry().width())
                                .arg(win.frameGeometry().height())));
    }
};

QTEST_MAIN(TstWindowFit)
#include "tst_window_fit.moc"
