#pragma once
// Texts in the form the program's searches compare them (the LIKE of the
// database layer, Sqlite.cpp): letter case folded for every letter and accents
// dropped ("Gestión" -> "gestion", "CÓDIGO" -> "codigo"); the eñe stays a
// letter of its own.
#include <QString>

QString searchFolded(const QString& text);
