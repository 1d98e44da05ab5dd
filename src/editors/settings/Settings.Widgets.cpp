/*
 * Holds the helpers shared by the settings dialogs: language captions, a colour button and the
 * dialogs' Save/Cancel button box. The colour button keeps whatever value it was given until the
 * user picks a colour. Picking a colour drops its alpha, converts it, repaints the button and
 * emits colorPicked. Cancel rejects the dialog only after the unsaved-changes guard allows it.
 */
#include "editors/settings/Settings.Widgets.h"

#include "editors/shared/Editors.Unsaved.h"
#include "foundation/UDM.h"
#include "foundation/Utils.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>

// When DM is null the id itself is returned, so captions still work when no dictionary is loaded.
QString SetLng(const char* id) {
    return DM ? DM->Lng(QString::fromLatin1(id)) : QString::fromLatin1(id);
}

TColorPick::TColorPick(QWidget* parent, const QString& name) : QPushButton(parent) {
    setObjectName(name);
    setMinimumWidth(60);
    paintValue();
    connect(this, &QPushButton::clicked, this, [this] {
        // The colour dialog opens on the current value, converted with TUtils::IntColorToCardinal.
        const QColor start = QColor::fromRgba(TUtils::IntColorToCardinal(qint32(m_value)));
        const QColor c = QColorDialog::getColor(start, window(), SetLng("fosMoreColors"));
        // An invalid colour means the dialog was cancelled, so the stored value stays as it was.
        if (c.isValid()) pick(c);
    });
}

void TColorPick::setColorValue(qint64 value) {
    m_value = value;
    paintValue();
}

void TColorPick::pick(const QColor& c) {
    // Only the low 24 bits of the picked colour are kept, so no alpha ever reaches the stored
    // value.
    m_value = TUtils::CardinalToInt(TCardinalColor(c.rgb()) & 0x00FFFFFFu);
    paintValue();
    emit colorPicked(m_value);
}

void TColorPick::paintValue() {
    // -1 is how bands and styles store "no colour".
    const bool none = m_value == kClNone || m_value == -1;
    const QString css = none ? QStringLiteral("transparent") : TUtils::ColorToHtml1(TColor(m_value));
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid #8A96A3; "
                                 "min-height: 18px; }")
                      .arg(css));
    setText(none ? QStringLiteral("-") : QString());
}

QDialogButtonBox* SettingsButtons(QDialog* dlg) {
    auto* box = new QDialogButtonBox(dlg);
    QPushButton* ok = box->addButton(SetLng("praSave"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("butAceptar"));
    ok->setDefault(true);
    box->addButton(SetLng("praCancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("butCancelar"));
    // Cancel rejects the dialog only when UnsavedGuard::MayDiscard allows it.
    QObject::connect(box, &QDialogButtonBox::rejected, dlg, [dlg] {
        if (UnsavedGuard::MayDiscard(dlg)) dlg->reject();
    });
    return box;
}
