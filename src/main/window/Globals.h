#pragma once
// The working state of the main window that the rest of the program reads:
// the current items (0 = none), the document-change flags and the shared text arrays.
#include <QStringList>

extern int CurProjectId;
extern int CurSectionId;
extern int CurCodeId;
extern int CurDrawId;

// Document-change flags: a replacement tag was posted, a figure row was posted,
// the header or footer changed, the numbering changed.
extern bool fChangeRepTag;
extern bool fChangeFigure;
extern bool fChangeHeadFoot;
extern bool fChangeNumbering;

// The 12 section-type captions, indexed by section type (filled from the language file).
extern QStringList SectionTypeNames;
// The 19 texts handed to the diagram components and their dialogs.
extern QStringList LngDiagram;

// Icon index of a section type in the 16-pixel image list (-1 for none).
int SectionTypeImage(int tipo);
