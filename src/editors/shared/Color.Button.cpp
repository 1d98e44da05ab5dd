/*
 * Keeps a colour as 0xAARRGGBB and paints the button with it through a style sheet. A click opens
 * the colour dialog, and a valid choice is stored and signalled.
 */
#include "editors/shared/Color.Button.h"

#include "foundation/UDM.h"

#include <QColorDialog>

TColorButton::TColorButton(QWidget* parent) : QPushButton(parent) {
    setMinimumWidth(60);
    // Only paints the starting colour: the value is unchanged, so no valueChanged is sent.
    SetValue(m_value);
    connect(this, &QPushButton::clicked, this, &TColorButton::choose);
}

void TColorButton::SetValue(quint32 argb) {
    const bool changed = argb != m_value;
    m_value = argb;
    // The alpha is forced to full for the swatch, so a transparent value still shows its colour.
    const QColor c = QColor::fromRgb(argb | 0xFF000000u);
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid #8A8A8A; "
                                 "border-radius: 3px; min-height: 20px; }")
                      .arg(c.name()));
    if (changed) emit valueChanged(m_value);
}

void TColorButton::choose() {
    const QString title = DM ? DM->Lng(QStringLiteral("fosMoreColors")) : QString();
    const QColor c = QColorDialog::getColor(QColor::fromRgb(m_value | 0xFF000000u), window(), title);
    if (c.isValid()) SetValue(c.rgba());
}
