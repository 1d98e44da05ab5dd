/*
 * Lets the user pick the program's language from the language files in the language folder and
 * store the choice. The constructor builds a combo box and calls Iniciar with the options' folder,
 * the file in use and the data module's database. Iniciar fills the combo with each file's
 * language value and the parallel list ln with its file name, so a combo index is also an index
 * into ln. accept maps the chosen index back to a file name, stores it, and ends the dialog with a
 * result that tells whether anything changed.
 */
#include "editors/shared/Select.Lng.h"

#include "editors/shared/Select.Lng.Core.h"
#include "foundation/UDM.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFSelectLng::TFSelectLng(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FSelectLng"));
    setWindowTitle(DM->Lng(QStringLiteral("proProgramLanguage")));
    cbLng = new QComboBox(this);
    cbLng->setObjectName(QStringLiteral("cbLng"));
    auto* form = new QFormLayout;
    form->addRow(DM->Lng(QStringLiteral("proLanguage")), cbLng);
    auto* box = new QDialogButtonBox(this);
    box->addButton(DM->Lng(QStringLiteral("praSave")), QDialogButtonBox::AcceptRole)->setObjectName("btnOk");
    box->addButton(DM->Lng(QStringLiteral("praCancel")), QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(box);
    resize(360, sizeHint().height());
    Iniciar(Opciones.pathLng, Opciones.lngFile, &DM->Db());
}

void TFSelectLng::Iniciar(const QString& folder, const QString& currentFile, SqlDatabase* db) {
    m_db = db;
    // Both lists are cleared so that a second call does not append to the first list and break the
    // index match between ln and the combo.
    ln.clear();
    cbLng->clear();
    const QList<LanguageFiles::Entry> entries = LanguageFiles::List(folder);
    for (const LanguageFiles::Entry& e : entries) {
        ln << e.file;
        cbLng->addItem(e.language);
    }
    // sel keeps the starting position so accept can tell a new choice from the old one; when the
    // file in use is not listed it is -1 and the combo starts with no item chosen.
    sel = LanguageFiles::IndexOf(entries, currentFile);
    cbLng->setCurrentIndex(sel);
}

void TFSelectLng::accept() {
    const int i = cbLng->currentIndex();
    // An unchanged choice (e.g. sel 2, i 2) or no choice at all (index -1) ends with 5 and stores
    // nothing.
    if (i == sel || i < 0) {
        done(5);
        return;
    }
    const QString name = ln.at(i);
    // With no database given, only the options change.
    if (m_db) LanguageFiles::Store(*m_db, name);
    Opciones.lngFile = name;
    done(QDialog::Accepted);
}
