#pragma once
#include <QStringList>

namespace Schema {
constexpr int kCurrentVersion = 4;
// The creation script of a new database, one statement per entry, in order
// (the SETTING table, its row, then the other tables with their indexes).
const QStringList& CreationScript();
} // namespace Schema
