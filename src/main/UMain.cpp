/*
 * Sizes the main window from the saved width and height, using 1024 by 768 when a value is not
 * positive, and shows a centred label, with empty text when DM is missing.
 */
#include "main/UMain.h"

#include "foundation/Dialogs.h"
#include "foundation/UDM.h"

#include <QLabel>

TFMain::TFMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("FMain"));
    setWindowTitle(kMsgCaption);
    const int w = static_cast<int>(Json::integer(Opciones.setOp, "width"));
    const int h = static_cast<int>(Json::integer(Opciones.setOp, "height"));
    resize(w > 0 ? w : 1024, h > 0 ? h : 768);
    auto* label = new QLabel(DM ? DM->Lng(QStringLiteral("moHome")) : QString(), this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
}
