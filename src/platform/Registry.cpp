/*
 * Reads and writes single values in an INI file under the user's config location; each call opens
 * the file afresh, and setValue flushes it before reporting whether that worked.
 */
#include "platform/Registry.h"

#include <QSettings>
#include <QStandardPaths>

namespace Registry {
QString filePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Murelo/Murelo.conf");
}

QVariant value(const QString& key) {
    QSettings s(filePath(), QSettings::IniFormat);
    return s.value(key);
}

bool setValue(const QString& key, const QVariant& v) {
    QSettings s(filePath(), QSettings::IniFormat);
    s.setValue(key, v);
    s.sync();
    return s.status() == QSettings::NoError;
}
} // namespace Registry
