#pragma once
// Small pieces shared by the data-table, plain-table and data-template
// dialogs: language texts, spin boxes, colour buttons holding a colour value
// (0x00BBGGRR), and the Save and Cancel buttons. The exception barrier of
// their slots is Guarded (platform/Dialogs.h).
#include "platform/Dialogs.h"

#include <QString>
#include <functional>

class QDialog;
class QDialogButtonBox;
class QPushButton;
class QSpinBox;
class QWidget;

namespace EditorWidgets {

QString Lng(const char* id);
QString LngHint(const char* id);
QSpinBox* SpinBox(QWidget* parent, const char* name, int min, int max);
// A button showing a colour; a click opens the colour dialog. `changed` is
// called after the user picked a colour.
QPushButton* ColorButton(QWidget* parent, const char* name, qint32 color,
                         std::function<void()> changed = {});
qint32 ColorValue(const QPushButton* button);
void SetColorValue(QPushButton* button, qint32 color);
// The Save ("butAceptar") and Cancel ("butCancel") buttons at the foot of a
// dialog: Save runs `save` behind the barrier, Cancel ends the dialog with 2
// (after the unsaved-changes question of a guarded dialog, see UnsavedGuard).
QDialogButtonBox* SaveCancelButtons(QDialog* dlg, const std::function<void()>& save);

} // namespace EditorWidgets
