/*
 * A progress window for long steps run on the user-interface thread. Inicia sets the title and the
 * total. Each Paso updates the text and the bar, pumps events and reports whether to go on. The
 * cancel button, the close box and Escape only raise a flag that the next Paso returns. On hide,
 * the window gives activation and focus back to the window and widget that had them when it was
 * shown.
 */
#include "foundation/Shared.Progress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TFProgreso::TFProgreso(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FProgreso"));
    resize(470, 158);
    setWindowFlags((windowFlags() | Qt::WindowCloseButtonHint) & ~Qt::WindowContextHelpButtonHint);
    auto* lay = new QVBoxLayout(this);
    labTitulo = new QLabel(this);
    labTitulo->setObjectName(QStringLiteral("labTitulo"));
    QFont f = labTitulo->font();
    f.setBold(true);
    labTitulo->setFont(f);
    labDetalle = new QLabel(this);
    labDetalle->setObjectName(QStringLiteral("labDetalle"));
    labDetalle->setWordWrap(true);
    labDetalle->setMinimumHeight(labDetalle->fontMetrics().lineSpacing() * 2);
    labDetalle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pbBarra = new QProgressBar(this);
    pbBarra->setObjectName(QStringLiteral("pbBarra"));
    pbBarra->setTextVisible(false);
    labPaso = new QLabel(this);
    labPaso->setObjectName(QStringLiteral("labPaso"));
    butCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    butCancelar->setObjectName(QStringLiteral("butCancelar"));
    butCancelar->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(labPaso, 1);
    bottom->addWidget(butCancelar);
    lay->addWidget(labTitulo);
    lay->addWidget(labDetalle);
    lay->addWidget(pbBarra);
    lay->addLayout(bottom);
    connect(butCancelar, &QPushButton::clicked, this, &TFProgreso::butCancelarClick);
    fCancelado = false;
}

void TFProgreso::Inicia(const QString& aTitulo, int aTotal) {
    fCancelado = false;
    fTotal = aTotal;
    setWindowTitle(aTitulo);
    labTitulo->setText(aTitulo);
    pbBarra->setMinimum(0);
    // A total of 0 or less still gets a range of 0 to 1, so the bar stays an empty bar instead of
    // becoming Qt's busy indicator.
    pbBarra->setMaximum(aTotal <= 0 ? 1 : aTotal);
    pbBarra->setValue(0);
    labPaso->setText(QStringLiteral("0 de ") + QString::number(aTotal));
    butCancelar->setEnabled(true);
}

bool TFProgreso::Paso(const QString& aDetalle, int aHecho) {
    labDetalle->setText(aDetalle);
    labPaso->setText(QString::number(aHecho) + QStringLiteral(" de ") + QString::number(fTotal));
    // A count past the maximum leaves the bar where it was, though the step label still shows the
    // count.
    if (aHecho <= pbBarra->maximum()) pbBarra->setValue(aHecho);
    // Pumping events here is what lets a click on Cancel reach butCancelarClick between steps; a
    // false result tells the caller to stop.
    QApplication::processEvents();
    return !fCancelado;
}

void TFProgreso::butCancelarClick() {
    fCancelado = true;
    // Disabling the button keeps the request from being made twice; the flag stays set until the
    // next Inicia.
    butCancelar->setEnabled(false);
    labDetalle->setText(QStringLiteral("Cancelando al terminar el paso en curso..."));
    QApplication::processEvents();
}

void TFProgreso::closeEvent(QCloseEvent* event) {
    // The user can never close the window; closing only asks to cancel, and only once.
    event->ignore();
    if (!fCancelado) butCancelarClick();
}

void TFProgreso::reject() {
    // Escape counts as closing: refused, and asks to stop.
    if (!fCancelado) butCancelarClick();
}

void TFProgreso::showEvent(QShowEvent* event) {
    m_focusBefore = QApplication::focusWidget();
    m_windowBefore = QApplication::activeWindow();
    // With no active window, the parent's window is remembered instead. A focus widget inside this
    // dialog is not kept for restoring.
    if (!m_windowBefore && parentWidget()) m_windowBefore = parentWidget()->window();
    if (m_focusBefore && m_focusBefore->window() == this) m_focusBefore = nullptr;
    QDialog::showEvent(event);
}

void TFProgreso::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    QWidget* win = m_windowBefore;
    // Nothing is restored when the remembered window is gone, is this dialog or is hidden.
    if (!win || win == this || !win->isVisible()) return;
    win->activateWindow();
    win->raise();
    QWidget* focus = m_focusBefore;
    // The old focus widget gets focus back only while it is still in that window, visible and
    // enabled; otherwise the window itself takes focus.
    if (focus && focus->window() == win && focus->isVisible() && focus->isEnabled())
        focus->setFocus(Qt::OtherFocusReason);
    else
        win->setFocus(Qt::OtherFocusReason);
}
