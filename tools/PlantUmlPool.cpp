#include "PlantUmlPool.h"

#include <thread>

PlantUmlPool::PlantUmlPool(const PlantUmlPipe::Options& options, int processes) {
    for (int i = 0; i < processes; ++i) m_pipes.push_back(std::make_unique<PlantUmlPipe>(options));
    m_busy.assign(m_pipes.size(), false);
}

PlantUmlPipe::Result PlantUmlPool::WarmUp(const QByteArray& diagram) {
    for (const std::unique_ptr<PlantUmlPipe>& pipe : m_pipes) {
        QString error;
        if (!pipe->Launch(error)) return {PlantUmlPipe::Outcome::Failed, error.toUtf8()};
    }
    std::vector<PlantUmlPipe::Result> results(m_pipes.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < m_pipes.size(); ++i)
        threads.emplace_back([this, i, &results, &diagram] { results[i] = m_pipes[i]->Render(diagram); });
    for (std::thread& t : threads) t.join();
    for (const PlantUmlPipe::Result& r : results)
        if (r.outcome != PlantUmlPipe::Outcome::Svg) return r;
    return results.front();
}

PlantUmlPipe::Result PlantUmlPool::Render(const QByteArray& diagram) {
    size_t slot = 0;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        auto findFree = [this, &slot] {
            for (slot = 0; slot < m_busy.size(); ++slot)
                if (!m_busy[slot]) return true;
            return false;
        };
        m_freed.wait(lock, findFree);
        m_busy[slot] = true;
    }
    PlantUmlPipe::Result r = m_pipes[slot]->Render(diagram);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_busy[slot] = false;
    }
    m_freed.notify_one();
    return r;
}
