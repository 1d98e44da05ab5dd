/*
 * Lets the user choose the program language among the JSON files of the language folder, listed by
 * file name. Each file is parsed to show its "language" value, and its name goes into ln at the
 * same position as its combo box entry. Accepting stores the chosen file name in the settings row
 * and in Opciones, or closes with 5 when the choice did not change.
 */
#include "editors/Select.Lng.h"

#include "foundation/UDM.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFSelectLng::TFSelectLng(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FSelectLng"));
    setWindowTitle(DM->Lng(QStringLiteral("proProgramLanguage")));
    cbLng = new QComboBox(this);
    cbLng->setObjectName(QStringLiteral("cbLng"));
    // Sorted by name, so the combo box order follows the file names rather than the shown language
    // names.
    const QStringList files = QDir(Opciones.pathLng).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        // pathLng is joined without a separator, so it must end with one.
        QFile f(Opciones.pathLng + name);
        QByteArray bytes;
        if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
        const JsonValue doc = Json::parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        ln << name;
        // Compared without case, so the file in use is found even when its stored name differs
        // only in case; with no match sel stays -1 and no entry is selected.
        if (name.compare(Opciones.lngFile, Qt::CaseInsensitive) == 0) sel = static_cast<int>(ln.size()) - 1;
        cbLng->addItem(Json::str(doc, "language"));
    }
    cbLng->setCurrentIndex(sel);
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
}

void TFSelectLng::accept() {
    const int i = cbLng->currentIndex();
    // Keeping the same file or choosing none stores nothing and closes with 5.
    if (i == sel || i < 0) {
        done(5);
        return;
    }
    const QString name = ln.at(i);
    // The name is quoted with sqlQuote because it is joined into the statement text.
    DM->Db().exec(QStringLiteral("UPDATE SETTING SET LNGFILE = ") + sqlQuote(name) +
                  QStringLiteral(" WHERE IDSETTING = 1"));
    Opciones.lngFile = name;
    // Accepted is 1, the value the callers read as another language stored.
    done(QDialog::Accepted);
}
