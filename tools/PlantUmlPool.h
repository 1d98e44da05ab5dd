#pragma once
// A few confined plantuml processes (PlantUmlPipe) drawing side by side: a
// request goes to a process that is free, or waits for the first one that
// becomes free. One long drawing keeps one process busy while the others
// answer the short ones.
#include "PlantUmlPipe.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class PlantUmlPool {
public:
    PlantUmlPool(const PlantUmlPipe::Options& options, int processes);

    // Starts every process on the calling thread (which must live as long as
    // the server) and draws `diagram` in all of them at once, so that Java
    // starts in each; gives the first answer that is not an SVG, or an SVG.
    PlantUmlPipe::Result WarmUp(const QByteArray& diagram);

    // Draws one diagram in a free process. Callers on several threads.
    PlantUmlPipe::Result Render(const QByteArray& diagram);

private:
    std::vector<std::unique_ptr<PlantUmlPipe>> m_pipes;
    std::vector<bool> m_busy;
    std::mutex m_mutex;
    std::condition_variable m_freed;
};
