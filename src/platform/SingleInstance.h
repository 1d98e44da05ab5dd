#pragma once
// The single-instance guard: a lock file named after the program in the
// user's runtime (or temporary) folder. A lock left by a dead process is taken over.
#include <QLockFile>
#include <QString>
#include <memory>

class SingleInstance {
public:
    explicit SingleInstance(const QString& name);
    // True when another running copy holds the guard.
    bool alreadyRunning() const { return m_running; }
    // False when the guard could not be created at all (the program then runs without it).
    bool valid() const { return m_valid; }
    QString lockPath() const { return m_path; }

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_path;
    bool m_running = false;
    bool m_valid = false;
};
