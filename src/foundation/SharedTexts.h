#pragma once
// The two text arrays the main window fills from the language file and other
// units read: the section-type captions and the texts of the diagram components.
#include <QStringList>

// The 12 section-type captions, indexed by section type (filled from the language file).
extern QStringList SectionTypeNames;
// The 19 texts handed to the diagram components and their dialogs.
extern QStringList LngDiagram;
