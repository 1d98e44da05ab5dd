#pragma once
// A button showing a colour and choosing another with the colour dialog. The
// dialog's own colours are shared by every picker of the program.
#include <QPushButton>

class TColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit TColorButton(QWidget* parent = nullptr);
    // The colour as the graphics components hold it: 0xAARRGGBB.
    quint32 Value() const { return m_value; }
    void SetValue(quint32 argb);
signals:
    void valueChanged(quint32 argb);

private:
    void choose();
    quint32 m_value = 0xFFFFFFFFu;
};
