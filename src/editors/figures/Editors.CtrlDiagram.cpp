/*
 * A frameless dialog with one monospaced plain-text box and two buttons: Iniciar loads the text
 * and Data returns it unchanged after accept.
 */
#include "editors/figures/Editors.CtrlDiagram.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFDataDiagram::TFDataDiagram(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FDataDiagram"));
    auto* l = new QVBoxLayout(this);
    MemData = new QPlainTextEdit(this);
    MemData->setObjectName(QStringLiteral("MemData"));
    // The style hint lets Qt pick another monospaced family when DejaVu Sans Mono is not
    // installed.
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setStyleHint(QFont::Monospace);
    MemData->setFont(f);
    l->addWidget(MemData);
    auto* box = new QDialogButtonBox(this);
    // The button captions are fixed lowercase words and are not looked up through DM->Lng.
    box->addButton(QStringLiteral("aceptar"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("butAceptar"));
    box->addButton(QStringLiteral("cancelar"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("butCancelar"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    l->addWidget(box);
    resize(360, 260);
}

void TFDataDiagram::Iniciar(const QString& aText) {
    MemData->setPlainText(aText);
}

QString TFDataDiagram::Data() const {
    return MemData->toPlainText();
}
