/*
 * Shows the built-in templates in a dialog so a new project's starting structure can be picked.
 * The list on the left holds the template names, and the read-only text on the right shows the
 * chosen one's description and sections. Seleccionada hands the choice back once the dialog ends.
 */
#include "foundation/Select.Template.h"

#include "foundation/UDM.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Button captions go through DM->Lng when DM is set; without it the id itself is the caption.
QString lng(const char* id) {
    return DM ? DM->Lng(QString::fromLatin1(id)) : QString::fromLatin1(id);
}
} // namespace

TFSelectTemplate::TFSelectTemplate(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FSelectTemplate"));
    setWindowTitle(QStringLiteral("Plantilla del proyecto"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(560, 400);
    labPlantilla = new QLabel(QStringLiteral("Elige una estructura de partida:"), this);
    labPlantilla->setObjectName(QStringLiteral("labPlantilla"));
    labSecciones = new QLabel(QStringLiteral("Secciones que se crearan:"), this);
    labSecciones->setObjectName(QStringLiteral("labSecciones"));
    lbPlantillas = new QListWidget(this);
    lbPlantillas->setObjectName(QStringLiteral("lbPlantillas"));
    memDescrip = new QPlainTextEdit(this);
    memDescrip->setObjectName(QStringLiteral("memDescrip"));
    memDescrip->setReadOnly(true);
    butAceptar = new QPushButton(lng("praSave"), this);
    butAceptar->setObjectName(QStringLiteral("butAceptar"));
    butAceptar->setDefault(true);
    butCancelar = new QPushButton(lng("praCancel"), this);
    butCancelar->setObjectName(QStringLiteral("butCancelar"));

    auto* left = new QVBoxLayout;
    left->addWidget(labPlantilla);
    left->addWidget(lbPlantillas, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(labSecciones);
    right->addWidget(memDescrip, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 2);
    top->addLayout(right, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(butAceptar);
    buttons->addWidget(butCancelar);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top, 1);
    lay->addLayout(buttons);

    connect(butAceptar, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    // Cancel ends with result 2 rather than QDialog::Rejected, and reject does the same, so
    // Escape, the close box and this button all give the same code.
    connect(butCancelar, &QPushButton::clicked, this, [this] { done(2); });
    connect(lbPlantillas, &QListWidget::currentRowChanged, this, &TFSelectTemplate::lbPlantillasClick);

    fPlantillas = TPlantillas::Todas();
    for (const TPlantilla& p : fPlantillas)
        lbPlantillas->addItem(p.Nombre);
    // Selecting row 0 fires currentRowChanged, which fills the text. The call after it also runs
    // when the list is empty, and there it returns at once.
    if (!fPlantillas.isEmpty()) lbPlantillas->setCurrentRow(0);
    lbPlantillasClick();
}

void TFSelectTemplate::lbPlantillasClick() {
    const int row = lbPlantillas->currentRow();
    // A row of -1 (nothing selected) or a row out of range leaves the text as it was.
    if (row < 0 || row >= fPlantillas.size()) return;
    const TPlantilla& p = fPlantillas[row];
    memDescrip->clear();
    QString text = p.Descripcion;
    // The sections follow the description after a blank line, one per line, indented by two
    // spaces. An empty template shows only its description.
    if (!p.Secciones.isEmpty()) {
        text += QStringLiteral("\n");
        for (const TSeccionPlantilla& s : p.Secciones)
            text += QStringLiteral("\n  ") + s.Titulo;
    }
    memDescrip->setPlainText(text);
}

void TFSelectTemplate::reject() {
    done(2);
}

TPlantilla TFSelectTemplate::Seleccionada() const {
    const int row = lbPlantillas->currentRow();
    if (row >= 0 && row < fPlantillas.size()) return fPlantillas[row];
    // With no templates the result is an empty TPlantilla, which TPlantillas::Aplica rejects and
    // answers with 0.
    return fPlantillas.isEmpty() ? TPlantilla() : fPlantillas.first();
}
