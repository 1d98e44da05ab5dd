#pragma once
#include <QStringList>

namespace Schema {
constexpr int kCurrentVersion = 6;
// The creation script of a new database, one statement per entry, in order
// (the SETTING table, its row, then the other tables with their indexes).
const QStringList& CreationScript();
// The tables and indexes of the code index (created by the upgrade to version 4;
// the index of the members by their type's declaration by the upgrade to version 5).
const QStringList& CodeIndexScript();
} // namespace Schema
