#include "platform/SingleInstance.h"

#include <QDir>
#include <QStandardPaths>

SingleInstance::SingleInstance(const QString& name) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    m_path = dir + '/' + name + QStringLiteral(".lock");
    m_lock = std::make_unique<QLockFile>(m_path);
    m_lock->setStaleLockTime(0); // only a lock of a process that is gone counts as stale
    if (m_lock->tryLock(0)) {
        m_valid = true;
        return;
    }
    if (m_lock->error() == QLockFile::LockFailedError) {
        m_valid = true;
        m_running = true;
    }
}
