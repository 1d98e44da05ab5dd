#pragma once
// The main of the web editor's benchmarks: one editor, shown offscreen and
// ready, reachable through `editor` while the benchmarks run.
#include "platform/HtmlEd.h"

#include <QApplication>
#include <benchmark/benchmark.h>

inline int RunEditorBenchmarks(int argc, char** argv, HtmlEd*& editor) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    HtmlEd ed;
    ed.resize(1000, 700);
    ed.show();
    if (!ed.waitReady()) return 1;
    editor = &ed;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    editor = nullptr;
    return 0;
}
