#pragma once
// A few confined plantuml processes (PlantUmlPipe) drawing side by side: a
// request goes to a process that is free, or waits for the first one that
// becomes free. One long drawing keeps one process busy while the others
// answer the short ones.
//
// The memory of the whole server is held to one total: forty times a second
// while something is drawn, the resident memory of the server and of all its plantuml
// processes with what they started (Graphviz's dot) is added up, and while
// it is over the total the drawing that uses the most is stopped (answered
// with `Outcome::TooBig`).
#include "PlantUmlPipe.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class PlantUmlPool {
public:
    // totalMemoryMb: the total for the server and every process it starts; 0: none.
    PlantUmlPool(const PlantUmlPipe::Options& options, int processes, int totalMemoryMb = 0);
    ~PlantUmlPool();

    // Starts every process and draws `diagram` in all of them at once, so
    // that Java starts in each; gives the first answer that is not an SVG, or an SVG.
    PlantUmlPipe::Result WarmUp(const QByteArray& diagram);

    // Draws one diagram in a free process. Callers on several threads.
    PlantUmlPipe::Result Render(const QByteArray& diagram);

    // The resident memory of a process and of all its descendants, in bytes.
    static qint64 TreeResidentBytes(pid_t pid);

private:
    void WatchMemory();

    std::vector<std::unique_ptr<PlantUmlPipe>> m_pipes;
    std::vector<bool> m_busy;
    std::mutex m_mutex;
    std::condition_variable m_freed;
    qint64 m_totalBytes = 0;
    bool m_stopping = false;            // guarded by m_mutex
    std::condition_variable m_stopWatch;
    std::thread m_watch;
};
