/*
 * Builds the code listing dialog: a language combo box above a code editor, with save and cancel
 * buttons. Iniciar loads a stored listing or starts a new one, setting the combo and the
 * highlighter to the same language index; after that, changing the combo re-highlights the editor.
 * HTMLCode renders the current language and text with the code settings kept by Iniciar, so those
 * settings apply only once Iniciar has run.
 */
#include "editors/figures/Select.Code.h"

#include "editors/shared/Code.Editor.h"
#include "editors/shared/Editors.Unsaved.h"
#include "editors/figures/Select.Code.Core.h"
#include "foundation/CodeLanguages.h"
#include "foundation/UDM.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

TFInsertCode::TFInsertCode(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FInsertCode"));
    setWindowTitle(DM->Lng(QStringLiteral("moCode")));
    auto* label = new QLabel(DM->Lng(QStringLiteral("fdeLanguage")), this);
    CBTipoCodigo = new QComboBox(this);
    CBTipoCodigo->setObjectName(QStringLiteral("CBTipoCodigo"));
    CBTipoCodigo->addItems(CodeLanguageNames());
    // Every language shows at once in the drop-down, without scrolling.
    CBTipoCodigo->setMaxVisibleItems(kCodeLanguageCount);
    label->setBuddy(CBTipoCodigo);
    SynEdit = new TCodeEditor(this);
    SynEdit->setObjectName(QStringLiteral("SynEdit"));
    butAceptar = new QPushButton(DM->Lng(QStringLiteral("praSave")), this);
    butAceptar->setObjectName(QStringLiteral("butAceptar"));
    butAceptar->setToolTip(DM->LngHint(QStringLiteral("praSave")));
    butAceptar->setDefault(true);
    butCancelar = new QPushButton(DM->Lng(QStringLiteral("praCancel")), this);
    butCancelar->setObjectName(QStringLiteral("butCancelar"));

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(CBTipoCodigo);
    top->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(butAceptar);
    buttons->addWidget(butCancelar);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(SynEdit, 1);
    lay->addLayout(buttons);
    resize(760, 520);

    // The combo index is the language number, so it goes straight to the highlighter.
    connect(CBTipoCodigo, &QComboBox::currentIndexChanged, this,
            [this](int index) { SynEdit->SetCodeHighlighter(index); });
    connect(butAceptar, &QPushButton::clicked, this, &QDialog::accept);
    // Cancel asks the unsaved-changes guard first; when MayDiscard says no, the dialog stays open.
    connect(butCancelar, &QPushButton::clicked, this, [this] {
        if (UnsavedGuard::MayDiscard(this)) reject();
    });
    // The guard's save action clicks the save button, so it ends the dialog the same way a user's
    // click does.
    UnsavedGuard::Install(this, [this] { butAceptar->click(); });
    // Ctrl+Enter accepts from inside the editor too.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* sc = new QShortcut(keys, this);
        // The window context lets the shortcut fire while focus is in the editor; like the save
        // button, it accepts without asking the guard.
        sc->setContext(Qt::WindowShortcut);
        connect(sc, &QShortcut::activated, this, &QDialog::accept);
    }
}

void TFInsertCode::Iniciar(SqlDatabase& db, int IdProCode, int defaultLng, const JsonValue& setCode) {
    // A settings value that is not an object is replaced by an empty object, so lookups in it find
    // no keys.
    m_setCode = setCode.is_object() ? setCode : JsonValue::object();
    SynEdit->ApplyEditorSettings(m_setCode);
    // An unknown language falls back to index 0.
    int lng = IsCodeLanguage(defaultLng) ? defaultLng : 0;
    QString code;
    if (IdProCode > 0) {
        const CodeListing::Row row = CodeListing::Read(db, IdProCode);
        // A stored row's language overrides defaultLng; a missing row reads as language 0 with no
        // code, so an empty listing opens.
        lng = IsCodeLanguage(row.lng) ? row.lng : 0;
        if (row.hasCode) code = row.code;
    }
    CBTipoCodigo->setCurrentIndex(lng);
    // Also set directly: when the index already equals lng, setCurrentIndex emits no change and
    // the highlighter would keep its old language.
    SynEdit->SetCodeHighlighter(lng);
    SynEdit->LoadText(code);
    SynEdit->setFocus();
}

int TFInsertCode::Language() const {
    return CBTipoCodigo->currentIndex();
}

QString TFInsertCode::Text() const {
    return SynEdit->text();
}

QString TFInsertCode::HTMLCode() const {
    return CodeListing::HTMLCode(Language(), Text(), m_setCode);
}
