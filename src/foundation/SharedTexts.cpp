/*
 * Defines the two shared text arrays, with 12 and 19 empty entries.
 */
#include "foundation/SharedTexts.h"

QStringList SectionTypeNames = QStringList(12);
QStringList LngDiagram = QStringList(19);
