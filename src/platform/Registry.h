#pragma once
// The program's few per-user values kept outside the data folder (the data
// folder itself): ~/.config/Murelo/Murelo.conf, following XDG_CONFIG_HOME at every call.
#include <QString>
#include <QVariant>

namespace Registry {
QString filePath();
QVariant value(const QString& key);
// Returns false when the value could not be written.
bool setValue(const QString& key, const QVariant& value);
} // namespace Registry
