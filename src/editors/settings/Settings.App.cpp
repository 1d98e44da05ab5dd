/*
 * Builds the program options dialog and connects its fields to the AppSettings logic. Iniciar
 * fills the general fields, migrates legacy keys, and fills the provider combo with its signals
 * blocked. It then shows the default provider and only after that takes the snapshot. Later,
 * choosing another provider first stores the fields of the one shown, then shows the new one.
 * m_provActual names the provider the fields belong to, and m_cambioAI records whether any
 * provider edit was already stored. accept hands everything to AppSettings::Accept and closes with
 * its result; reject puts the snapshot back.
 */
#include "editors/settings/Settings.App.h"

#include "assistant/AI.Client.h"
#include "editors/settings/Settings.Common.h"
#include "editors/settings/Settings.Widgets.h"
#include "editors/shared/Editors.Unsaved.h"
#include "platform/Dialogs.h"
#include "foundation/UDM.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Creates a line edit owned by parent and gives it the object name passed in.
QLineEdit* edit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}
} // namespace

TFSettingsApp::TFSettingsApp(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FSettingsApp"));
    setWindowTitle(SetLng("proProgramOptions"));
    auto* top = new QVBoxLayout(this);

    auto* general = new QGroupBox(this);
    auto* fg = new QFormLayout(general);
    edPlantUMLUrl = edit(general, "edPlantUMLUrl");
    edFormatFR = edit(general, "edFormatFR");
    edFormatNFR = edit(general, "edFormatNFR");
    edSymbolFigure = edit(general, "edSymbolFigure");
    edSymbolTables = edit(general, "edSymbolTables");
    edSymPages = edit(general, "edSymPages");
    edPageSeparation = edit(general, "edPageSeparation");
    fg->addRow(SetLng("proPlantUMLUrl"), edPlantUMLUrl);
    fg->addRow(SetLng("fdeFormatFR"), edFormatFR);
    fg->addRow(SetLng("fdeFormatNFR"), edFormatNFR);
    fg->addRow(SetLng("proSymbolFigures"), edSymbolFigure);
    fg->addRow(SetLng("proSymbolTables"), edSymbolTables);
    fg->addRow(SetLng("proSymbolPages"), edSymPages);
    fg->addRow(SetLng("proSepPages"), edPageSeparation);
    top->addWidget(general);

    auto* ai = new QGroupBox(this);
    auto* fa = new QFormLayout(ai);
    cbAiProvider = new QComboBox(ai);
    cbAiProvider->setObjectName(QStringLiteral("cbAiProvider"));
    edAiKey = edit(ai, "edAiKey");
    edAiKey->setEchoMode(QLineEdit::Password);
    edAiKey->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    edAiUrl = edit(ai, "edAiUrl");
    cbAiModel = new QComboBox(ai);
    cbAiModel->setObjectName(QStringLiteral("cbAiModel"));
    // The model combo is editable with NoInsert: typed text is not added as an item but stays in
    // currentText, which is the value stored.
    cbAiModel->setEditable(true);
    cbAiModel->setInsertPolicy(QComboBox::NoInsert);
    butAiModelos = new QPushButton(QStringLiteral("Modelos..."), ai);
    butAiModelos->setObjectName(QStringLiteral("butAiModelos"));
    auto* modelRow = new QHBoxLayout;
    modelRow->addWidget(cbAiModel, 1);
    modelRow->addWidget(butAiModelos);
    ckAiDefault = new QCheckBox(QStringLiteral("Usar este proveedor por defecto para generar texto"), ai);
    ckAiDefault->setObjectName(QStringLiteral("ckAiDefault"));
    ckAiOptimiza = new QCheckBox(QStringLiteral("Optimizar peticiones a la IA"), ai);
    ckAiOptimiza->setObjectName(QStringLiteral("ckAiOptimiza"));
    auto* optInfo = new QLabel(
        QStringLiteral("Al generar un documento entero, envia a cada seccion solo las unidades y las\r\n"
                       "declaraciones relacionadas con su titulo, en vez de repetir toda la estructura\r\n"
                       "del codigo en cada peticion. Gasta bastante menos, con un contexto mas estrecho.")
            .replace(QStringLiteral("\r\n"), QStringLiteral(" ")),
        ai);
    optInfo->setWordWrap(true);
    optInfo->setStyleSheet(QStringLiteral("color: #5A6672;"));
    labAiUrl = new QLabel(QStringLiteral("URL"), ai);
    fa->addRow(QStringLiteral("Proveedor IA"), cbAiProvider);
    fa->addRow(QStringLiteral("Clave API"), edAiKey);
    fa->addRow(labAiUrl, edAiUrl);
    fa->addRow(QStringLiteral("Modelo"), modelRow);
    fa->addRow(ckAiDefault);
    fa->addRow(ckAiOptimiza);
    fa->addRow(optInfo);
    top->addWidget(ai);
    top->addStretch(1);

    QDialogButtonBox* box = SettingsButtons(this);
    connect(box, &QDialogButtonBox::accepted, this, &TFSettingsApp::accept);
    top->addWidget(box);

    // A negative index has no provider data, so the lambda returns. takeProvider must run before
    // showProvider, because it stores the fields into m_provActual while that still names the
    // provider that was shown.
    connect(cbAiProvider, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0) return;
        takeProvider();
        showProvider(TAIProvider(cbAiProvider->itemData(index).toInt()));
    });
    connect(butAiModelos, &QPushButton::clicked, this, &TFSettingsApp::ListModels);
    // The provider fields show the provider chosen: they count by what that
    // provider holds, not by what the dialog showed first.
    UnsavedGuard::Install(this, [this] { accept(); }, [this] {
        // Reports unsaved provider work: either an edit already stored (m_cambioAI) or a field
        // that differs from what TAI holds for m_provActual. The default box counts only when it
        // disagrees with whether p is the default.
        const TAIProvider p = m_provActual;
        return m_cambioAI || edAiKey->text() != TAI::Clave(Opciones.setOp, p) ||
               edAiUrl->text() != TAI::Url(Opciones.setOp, p) ||
               cbAiModel->currentText() != TAI::Modelo(Opciones.setOp, p) ||
               ckAiDefault->isChecked() != (p == TAI::ProveedorTexto(Opciones.setOp));
    })
        ->CountValues()
        ->IgnoreValuesOf(cbAiProvider)
        ->IgnoreValuesOf(edAiKey)
        ->IgnoreValuesOf(edAiUrl)
        ->IgnoreValuesOf(cbAiModel)
        ->IgnoreValuesOf(ckAiDefault);
    // Width is fixed at 620 and the height comes from the layout's size hint.
    resize(620, sizeHint().height());
}

void TFSettingsApp::Iniciar() {
    const AppSettings::TOptions o = AppSettings::Read(Opciones.setOp, Opciones.setPro);
    edPlantUMLUrl->setText(o.plantUmlUrl);
    edFormatFR->setText(o.formatReqF);
    edFormatNFR->setText(o.formatReqNF);
    edSymbolFigure->setText(o.symFigure);
    edSymbolTables->setText(o.symTable);
    edSymPages->setText(o.symPages);
    edPageSeparation->setText(o.symSepPages);
    ckAiOptimiza->setChecked(o.optimiza);
    // Migration runs, and may save, before the snapshot is taken, so a later Cancel keeps the
    // migrated keys.
    TAI::MigrateLegacyKeys(Opciones.setOp, Opciones.setPro, Opciones.setCode,
                           [](TPantalla p) { DM->SaveSettings(p); });
    // Starts each fill with no provider edits recorded as stored.
    m_cambioAI = false;
    {
        // Blocking stops the index-changed lambda while the combo is cleared and refilled.
        // Otherwise takeProvider would store the current fields into m_provActual.
        const QSignalBlocker block(cbAiProvider);
        cbAiProvider->clear();
        for (TAIProvider p : TAI::kProviders)
            cbAiProvider->addItem(TAI::Def(p).Name, int(p));
        // findData returns -1 when the default provider is not among the listed ones, and the
        // combo then has no current item.
        cbAiProvider->setCurrentIndex(cbAiProvider->findData(int(TAI::ProveedorTexto(Opciones.setOp))));
    }
    // Called directly because the blocked signal did not show the provider.
    showProvider(TAI::ProveedorTexto(Opciones.setOp));
    // Reading the provider settings creates their objects: the state to return to on Cancel.
    m_snapshot = AppSettings::Snapshot(Opciones.setOp);
}

// m_provActual is set first so the next takeProvider stores into this provider. Clearing the model
// list drops a list fetched for another provider; only the stored model name is shown as text.
void TFSettingsApp::showProvider(TAIProvider p) {
    m_provActual = p;
    edAiKey->setText(TAI::Clave(Opciones.setOp, p));
    edAiUrl->setText(TAI::Url(Opciones.setOp, p));
    cbAiModel->clear();
    cbAiModel->setEditText(TAI::Modelo(Opciones.setOp, p));
    ckAiDefault->setChecked(p == TAI::ProveedorTexto(Opciones.setOp));
    labAiUrl->setEnabled(true);
    edAiUrl->setEnabled(true);
}

// Stores the shown fields into the shown provider. m_cambioAI only turns on here; it is never
// cleared, except by Iniciar.
void TFSettingsApp::takeProvider() {
    const AppSettings::TProviderEdits e{edAiKey->text(), edAiUrl->text(), cbAiModel->currentText(),
                                        ckAiDefault->isChecked()};
    if (AppSettings::TakeProvider(Opciones.setOp, m_provActual, e)) m_cambioAI = true;
}

// Storing first lets TieneClave and ListarModelos see a key that was just typed but not yet
// stored.
void TFSettingsApp::ListModels() {
    takeProvider();
    const QString name = TAI::Def(m_provActual).Name;
    if (!TAI::TieneClave(Opciones.setOp, m_provActual)) {
        TDialogs::ShowInfo(QStringLiteral("Escribe primero la clave de ") + name + QLatin1Char('.'), true);
        return;
    }
    QStringList models;
    TAIRespuesta r;
    {
        // The request runs on a worker; the dialog takes no input meanwhile.
        setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // ListarModelos fills models and returns the response that is checked below.
        r = TAIClient::ListarModelos(Opciones.setOp, m_provActual, models);
        QApplication::restoreOverrideCursor();
        setEnabled(true);
    }
    if (!r.Ok) {
        TDialogs::ShowError(AppSettings::ModelListError(r, name));
        return;
    }
    AppSettings::SortModels(models);
    // The typed model is kept. If the fetched list contains it, that item is selected; if not, it
    // stays as edit text. Example: "gpt-4o" at position 3 selects item 3, and an empty text always
    // stays empty.
    const QString typed = cbAiModel->currentText();
    cbAiModel->clear();
    cbAiModel->addItems(models);
    const int at = typed.isEmpty() ? -1 : models.indexOf(typed);
    if (at >= 0) cbAiModel->setCurrentIndex(at);
    else cbAiModel->setEditText(typed);
    // The list opens only when the dialog is on screen.
    if (isVisible()) cbAiModel->showPopup();
}

// Collects every field and passes m_provActual and m_cambioAI, so that both the shown provider and
// earlier stored edits take part. The result is mrOk or mrIgnore and becomes the modal result
// through done.
void TFSettingsApp::accept() {
    AppSettings::TOptions e;
    e.plantUmlUrl = edPlantUMLUrl->text();
    e.formatReqF = edFormatFR->text();
    e.formatReqNF = edFormatNFR->text();
    e.symFigure = edSymbolFigure->text();
    e.symTable = edSymbolTables->text();
    e.symPages = edSymPages->text();
    e.symSepPages = edPageSeparation->text();
    e.optimiza = ckAiOptimiza->isChecked();
    const AppSettings::TProviderEdits p{edAiKey->text(), edAiUrl->text(), cbAiModel->currentText(),
                                        ckAiDefault->isChecked()};
    const int result = AppSettings::Accept(Opciones.setOp, Opciones.setPro, e, m_provActual, p, m_cambioAI,
                                           [](TPantalla t) { DM->SaveSettings(t); });
    done(result);
}

// Restore resets setOp's "ai" member to the snapshot and does not save.
void TFSettingsApp::reject() {
    // Provider edits taken while the dialog was open are given back.
    AppSettings::Restore(Opciones.setOp, m_snapshot);
    QDialog::reject();
}
