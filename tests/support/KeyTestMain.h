#pragma once
// The main of a key test (widgets): see XSession.
#include "support/XSession.h"

#include <QApplication>
#include <QtTest>

// The main of a key test: its slots run offscreen, then once more inside the
// private X server; fails when either run fails.
template <typename Test>
int RunOffscreenAndUnderX(int argc, char** argv) {
    if (XSession::Inside()) {
        QApplication app(argc, argv);
        Test t;
        return QTest::qExec(&t, argc, argv);
    }
    int offscreen = 0;
    {
        QApplication app(argc, argv);
        Test t;
        offscreen = QTest::qExec(&t, argc, argv);
    }
    const int underX = XSession::RunInside(argc, argv);
    return offscreen != 0 ? offscreen : (underX != 0 ? 1 : 0);
}
