#pragma once
#include <QIcon>
#include <QString>

// Icons of the program, painted at run time (no image files needed).
namespace Icons {
// An icon of the 16-pixel image list by index (-1 gives an empty icon).
QIcon Image(int index);
// An action icon by action name (moHome, navAdd, ...).
QIcon Action(const QString& name);
} // namespace Icons
