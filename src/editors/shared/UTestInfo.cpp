/*
 * Shows an HTML text and its style sheet in two tabs of plain text editors and gives the HTML back
 * as edited. Iniciar fills both tabs and sets whether the HTML may be changed; HtmlTxt reads the
 * HTML tab after the dialog ends.
 */
#include "editors/shared/UTestInfo.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TFTestHeml::TFTestHeml(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FTestHeml"));
    setWindowTitle(QStringLiteral("Prueba HTML"));
    auto* l = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    MemInfo = new QPlainTextEdit(tabs);
    MemInfo->setObjectName(QStringLiteral("MemInfo"));
    MemStyles = new QPlainTextEdit(tabs);
    MemStyles->setObjectName(QStringLiteral("MemStyles"));
    MemStyles->setReadOnly(true);
    // Without wrapping, each line of markup stays one line on screen, so the view's lines match
    // the text's lines.
    for (QPlainTextEdit* m : {MemInfo, MemStyles})
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
    tabs->addTab(MemInfo, QStringLiteral("Html"));
    tabs->addTab(MemStyles, QStringLiteral("Estilos"));
    l->addWidget(tabs);
    auto* box = new QDialogButtonBox(this);
    butAceptar = box->addButton(QStringLiteral("aceptar"), QDialogButtonBox::AcceptRole);
    butAceptar->setObjectName(QStringLiteral("butAceptar"));
    box->addButton(QStringLiteral("cancelar"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("butCancelar"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    l->addWidget(box);
    resize(900, 640);
}

void TFTestHeml::Iniciar(const QString& aCode, const QString& aStyles, bool editable) {
    MemInfo->setPlainText(aCode);
    // With editable false the HTML tab is read-only and the accept button is hidden, leaving
    // cancel to close the dialog.
    MemInfo->setReadOnly(!editable);
    butAceptar->setVisible(editable);
    // The styles tab was made read-only in the constructor, so it is only filled here.
    MemStyles->setPlainText(aStyles);
}

// Returns the HTML tab's current text with any edits, whichever button closed the dialog.
QString TFTestHeml::HtmlTxt() const {
    return MemInfo->toPlainText();
}
