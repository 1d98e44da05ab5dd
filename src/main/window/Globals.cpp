/*
 * Defines the main window's shared globals and maps a section type to its icon index.
 */
#include "main/window/Globals.h"

int CurProjectId = 0;
int CurSectionId = 0;
int CurCodeId = 0;
int CurDrawId = 0;

bool fChangeRepTag = false;
bool fChangeFigure = false;
bool fChangeHeadFoot = false;
bool fChangeNumbering = false;

QStringList SectionTypeNames = QStringList(12);
QStringList LngDiagram = QStringList(19);

int SectionTypeImage(int tipo) {
    static const int images[] = {8, 13, 9, 12, 11, 4, 6, 10, 7, 5, 15, 18};
    // Types outside 0 to 11 give -1; type 2, for example, gives 9.
    return tipo >= 0 && tipo < 12 ? images[tipo] : -1;
}
