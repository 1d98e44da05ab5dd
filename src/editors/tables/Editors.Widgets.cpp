/*
 * Builds the small widgets the table dialogs share and reads their values back. A colour button
 * keeps its colour in the dynamic property "colorValue". SetColorValue writes that property
 * together with the matching background, so ColorValue and the button's look stay in step, and the
 * click handler of ColorButton goes through SetColorValue too. The Save and Cancel buttons send
 * their clicks to the given save function and to the unsaved-changes question, not to the button
 * box's own accept and reject.
 */
#include "editors/tables/Editors.Widgets.h"

#include "editors/shared/Editors.Unsaved.h"
#include "platform/Dialogs.h"
#include "foundation/UDM.h"
#include "foundation/Utils.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <exception>

namespace EditorWidgets {

QString Lng(const char* id) {
    // Without DM the id text itself is shown; LngHint gives an empty hint instead.
    return DM ? DM->Lng(QString::fromLatin1(id)) : QString::fromLatin1(id);
}

QString LngHint(const char* id) {
    return DM ? DM->LngHint(QString::fromLatin1(id)) : QString();
}

QSpinBox* SpinBox(QWidget* parent, const char* name, int min, int max) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    return s;
}

qint32 ColorValue(const QPushButton* button) {
    // A button never given a colour holds no property and reads as 0.
    return button->property("colorValue").toInt();
}

void SetColorValue(QPushButton* button, qint32 color) {
    button->setProperty("colorValue", color);
    button->setStyleSheet(QStringLiteral("background-color: %1; min-width: 50px; min-height: 18px;")
                              .arg(TUtils::ColorToHtml1(color)));
}

QPushButton* ColorButton(QWidget* parent, const char* name, qint32 color, std::function<void()> changed) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    SetColorValue(b, color);
    // The button is the connection's context, so the handler goes away with the button.
    QObject::connect(b, &QPushButton::clicked, b, [b, changed] {
        const QColor c = QColorDialog::getColor(QColor::fromRgb(TUtils::IntColorToCardinal(ColorValue(b))),
                                                b->window(), Lng("fosMoreColors"));
        // Cancelling the colour dialog returns an invalid colour, so nothing changes and `changed`
        // is not called.
        if (!c.isValid()) return;
        SetColorValue(b, TUtils::CardinalToInt(c.rgb()));
        if (changed) changed();
    });
    return b;
}

QDialogButtonBox* SaveCancelButtons(QDialog* dlg, const std::function<void()>& save) {
    auto* buttons = new QDialogButtonBox(dlg);
    auto* ok = buttons->addButton(Lng("praSave"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("butAceptar"));
    auto* cancel = buttons->addButton(Lng("praCancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("butCancel"));
    // Clicks are wired directly, not through the box's accepted and rejected signals, so Save
    // never closes the dialog by itself; `save` decides with done().
    QObject::connect(ok, &QPushButton::clicked, dlg, [save] { Guarded(save); });
    QObject::connect(cancel, &QPushButton::clicked, dlg, [dlg] {
        if (UnsavedGuard::MayDiscard(dlg)) dlg->done(2);
    });
    return buttons;
}

} // namespace EditorWidgets
