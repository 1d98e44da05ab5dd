#pragma once
// Small pieces shared by the settings dialogs: texts of the language file and
// a colour button that keeps a colour value of the settings.
#include <QPushButton>
#include <QString>

class QDialog;
class QDialogButtonBox;

// The caption of a language id (the id itself when there is no dictionary).
QString SetLng(const char* id);

// A button showing a colour value of the settings (0x00BBGGRR, system colours
// negative). The stored value is kept as it is until the user picks a colour.
class TColorPick : public QPushButton {
    Q_OBJECT
public:
    explicit TColorPick(QWidget* parent, const QString& name);
    void setColorValue(qint64 value); // no signal
    qint64 colorValue() const { return m_value; }
    // Picks a colour as the user would (tests call it directly).
    void pick(const QColor& c);

signals:
    void colorPicked(qint64 value);

private:
    void paintValue();
    qint64 m_value = 0;
};

// "praSave" / "praCancel" buttons named butAceptar / butCancelar; accepted()
// calls `onAccept`, rejected() rejects the dialog.
QDialogButtonBox* SettingsButtons(QDialog* dlg);
