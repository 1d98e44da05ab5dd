#include "foundation/SharedTexts.h"

QStringList SectionTypeNames = QStringList(12);
QStringList LngDiagram = QStringList(19);

int SectionTypeImage(int tipo) {
    static const int images[] = {8, 13, 9, 12, 11, 4, 6, 10, 7, 5, 15, 18};
    return tipo >= 0 && tipo < 12 ? images[tipo] : -1;
}
