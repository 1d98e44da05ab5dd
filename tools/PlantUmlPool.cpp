/*
 * Hands each request to a free PlantUmlPipe and, on a thread of its own, keeps the memory of the
 * server and its plantuml trees under one total. Render marks a slot busy under m_mutex, draws
 * with the lock released, then frees the slot and wakes one waiter. WatchMemory reads m_busy under
 * the same mutex, reads /proc without it, and stops the largest drawing while the total is over
 * m_totalBytes. The destructor sets m_stopping and wakes the watcher, then joins it.
 */
#include "PlantUmlPool.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

// How often the total is checked.
const auto kWatchEvery = std::chrono::milliseconds(25);

// The second field of statm is the resident size in pages: 1000 pages of 4096 bytes give 4096000.
// A file that cannot be opened, such as that of a process that has ended, counts as 0.
qint64 ResidentBytes(const QString& statm) {
    QFile f(statm);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = f.read(256).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

// The children of every thread of `pid` (a thread that started a program is its parent).
QList<pid_t> Children(pid_t pid) {
    QList<pid_t> out;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks + QLatin1Char('/') + tid + QStringLiteral("/children"));
        if (!f.open(QIODevice::ReadOnly)) continue;
        // The ids are separated by spaces; pieces that are not positive numbers, such as the empty
        // one after the last space, are skipped.
        for (const QByteArray& child : f.readAll().split(' ')) {
            bool ok = false;
            const pid_t c = pid_t(child.trimmed().toInt(&ok));
            if (ok && c > 0) out << c;
        }
    }
    return out;
}

} // namespace

PlantUmlPool::PlantUmlPool(const PlantUmlPipe::Options& options, int processes, int totalMemoryMb)
    : m_totalBytes(qint64(totalMemoryMb) * 1024 * 1024) {
    for (int i = 0; i < processes; ++i) m_pipes.push_back(std::make_unique<PlantUmlPipe>(options));
    m_busy.assign(m_pipes.size(), false);
    // The watcher runs only when a total was given; 0 means no limit and no thread.
    if (m_totalBytes > 0) m_watch = std::thread([this] { WatchMemory(); });
}

PlantUmlPool::~PlantUmlPool() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_stopWatch.notify_all();
    if (m_watch.joinable()) m_watch.join();
}

qint64 PlantUmlPool::TreeResidentBytes(pid_t pid) {
    qint64 total = 0;
    QList<pid_t> tree{pid};
    // Breadth-first walk: the children found are appended and visited in turn, and the walk stops
    // after 4096 processes.
    for (int k = 0; k < tree.size() && k < 4096; ++k) {
        total += ResidentBytes(QStringLiteral("/proc/%1/statm").arg(tree.at(k)));
        tree += Children(tree.at(k));
    }
    return total;
}

void PlantUmlPool::WatchMemory() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Wakes every 25 ms, and leaves the loop once m_stopping is set.
    while (!m_stopWatch.wait_for(lock, kWatchEvery, [this] { return m_stopping; })) {
        bool drawing = false;
        for (const bool busy : m_busy) drawing = drawing || busy;
        if (!drawing) continue;
        // Unlocked while /proc is read, so Render can take and free slots meanwhile.
        lock.unlock();
        // The server itself and every process it started, drawing or waiting.
        qint64 total = ResidentBytes(QStringLiteral("/proc/self/statm"));
        pid_t largest = -1;
        qint64 largestBytes = -1;
        PlantUmlPipe* largestPipe = nullptr;
        for (const std::unique_ptr<PlantUmlPipe>& pipe : m_pipes) {
            const pid_t pid = pipe->LastPid();
            if (pid <= 0) continue;
            const qint64 bytes = TreeResidentBytes(pid);
            total += bytes;
            const pid_t drawingPid = pipe->DrawingPid();
            // A waiting process adds to the total, but only a drawing under way in that same
            // process can be stopped.
            if (drawingPid == pid && bytes > largestBytes) {
                largest = pid;
                largestBytes = bytes;
                largestPipe = pipe.get();
            }
        }
        if (total > m_totalBytes && largestPipe) largestPipe->StopForMemory(largest);
        lock.lock();
    }
}

PlantUmlPipe::Result PlantUmlPool::WarmUp(const QByteArray& diagram) {
    for (const std::unique_ptr<PlantUmlPipe>& pipe : m_pipes) {
        QString error;
        // The processes are launched one by one, and the first failure is returned.
        if (!pipe->Launch(error)) return {PlantUmlPipe::Outcome::Failed, error.toUtf8()};
    }
    std::vector<PlantUmlPipe::Result> results(m_pipes.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < m_pipes.size(); ++i)
        threads.emplace_back([this, i, &results, &diagram] { results[i] = m_pipes[i]->Render(diagram); });
    for (std::thread& t : threads) t.join();
    for (const PlantUmlPipe::Result& r : results)
        if (r.outcome != PlantUmlPipe::Outcome::Svg) return r;
    // Every result is an SVG here.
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
        // findFree leaves in slot the lowest index that is free.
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
