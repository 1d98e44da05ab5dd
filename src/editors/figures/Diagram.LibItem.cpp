/*
 * Two dialogs for the diagram's block library. TfmLibItemEditor names a block and picks its
 * library and category. TDgrLibraryManager::CreateItemDlgMio fills that dialog through
 * EditLibraryItemMio, then writes the block with DLibrary::Store and reads the stored item back.
 * TFDeleteBlock lists the .dgo files of the "Default" library folder and returns the full path of
 * the one chosen. Checks run in done(), so both the OK button and the unsaved-changes guard's
 * accept path must pass validate() before the editor closes.
 */
#include "editors/figures/Diagram.LibItem.h"
#include "editors/shared/Editors.Unsaved.h"
#include "platform/Dialogs.h"
#include "foundation/UDM.h"
#include "platform/diagram/Diagram.Scene.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// An index past the end gives an empty text, so a short language list leaves labels blank instead
// of failing.
QString entry(const QStringList& l, int i) {
    return i < l.size() ? l[i] : QString();
}
// Without a DM object the id itself is shown, e.g. "praSave".
QString lng(const char* id) {
    return DM ? DM->Lng(QString::fromLatin1(id)) : QString::fromLatin1(id);
}
} // namespace

TfmLibItemEditor::TfmLibItemEditor(const QStringList& libraries, const QString& library, bool newItem,
                                   const QStringList& lng, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("fmLibItemEditor"));
    setWindowTitle(entry(lng, 7));
    auto* top = new QVBoxLayout(this);
    auto* libRow = new QFormLayout;
    cbLibrary = new QComboBox(this);
    cbLibrary->setObjectName(QStringLiteral("cbLibrary"));
    cbLibrary->addItems(libraries);
    // A library missing from the list gives index -1, so the combo starts with no selection.
    cbLibrary->setCurrentIndex(libraries.indexOf(library));
    // The library can only be changed for a new item; an existing one stays where it is.
    cbLibrary->setEnabled(newItem);
    libRow->addRow(entry(lng, 8), cbLibrary);
    top->addLayout(libRow);
    auto* data = new QGroupBox(entry(lng, 9), this);
    auto* form = new QFormLayout(data);
    edCaption = new QLineEdit(data);
    edCaption->setObjectName(QStringLiteral("edCaption"));
    cbCategory = new QComboBox(data);
    cbCategory->setObjectName(QStringLiteral("cbCategory"));
    cbCategory->setEditable(true);
    form->addRow(entry(lng, 10), edCaption);
    form->addRow(entry(lng, 11), cbCategory);
    top->addWidget(data);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(::lng("praSave"));
    box->button(QDialogButtonBox::Cancel)->setText(::lng("praCancel"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, [this] {
        // Cancel closes only if the unsaved-changes guard allows the edits to be dropped.
        if (UnsavedGuard::MayDiscard(this)) reject();
    });
    // The guard's save path calls accept(), which reaches done() and so runs the same validation
    // as OK.
    UnsavedGuard::Install(this, [this] { accept(); });
    top->addWidget(box);
}

QString TfmLibItemEditor::caption() const {
    return edCaption->text().trimmed();
}
QString TfmLibItemEditor::category() const {
    return cbCategory->currentText().trimmed();
}
QString TfmLibItemEditor::library() const {
    return cbLibrary->currentText();
}

QString TfmLibItemEditor::validate() const {
    if (caption().isEmpty()) return QStringLiteral("El título no puede quedar vacío.");
    if (category().isEmpty()) return QStringLiteral("La categoría no puede quedar vacía.");
    // Checks run in order, and only the first failure is reported: empty caption, empty category,
    // unsafe name, then an existing file.
    if (!DLibrary::SafeName(caption())) return lng("infInvalidBlockName");
    // The existence check is skipped while pathDraw is empty. The folder string is joined directly
    // to the caption and ".dgo".
    if (!pathDraw.isEmpty() && QFileInfo::exists(DLibrary::Folder(pathDraw, library()) + caption() + ".dgo"))
        return lng("infBlockExists");
    return {};
}

void TfmLibItemEditor::done(int r) {
    // Only acceptance is checked; a rejection always closes.
    if (r == QDialog::Accepted) {
        const QString msg = validate();
        if (!msg.isEmpty()) {
            TDialogs::ShowInfo(msg, true);
            return; // the dialog stays open
        }
    }
    QDialog::done(r);
}

bool TfmLibItemEditor::EditLibraryItemMio(DLibItem& aItem, const QStringList& libraries,
                                          const QStringList& lang, QString& aLibrary, const QString& pathDraw,
                                          QWidget* parent) {
    // An item with no library counts as new, which enables the library combo.
    TfmLibItemEditor dlg(libraries, aLibrary, aItem.library.isEmpty(), lang, parent);
    dlg.pathDraw = pathDraw;
    dlg.edCaption->setText(aItem.caption);
    QStringList cats;
    // Categories from every library are gathered once each, in the order first met, as choices for
    // the editable combo.
    for (const QString& lib : libraries)
        for (const DLibItem& it : DLibrary::Items(pathDraw, lib))
            if (!cats.contains(it.category)) cats << it.category;
    dlg.cbCategory->addItems(cats);
    dlg.cbCategory->setCurrentText(aItem.category);
    // On cancel, aItem and aLibrary are left as they were.
    if (dlg.exec() != QDialog::Accepted) return false;
    aItem.caption = dlg.caption();
    aItem.category = dlg.category();
    aLibrary = dlg.library();
    return true;
}

std::optional<DLibItem> TDgrLibraryManager::CreateItemDlgMio(TDiagram& d, DBlock* aDControl,
                                                             const QStringList& lang, const QString& pathDraw,
                                                             QWidget* parent) {
    // The control must belong to this diagram; a null or foreign block stops here before any
    // dialog is shown.
    if (!aDControl || aDControl->scene() != &d) return std::nullopt;
    QStringList libraries = DLibrary::Libraries(pathDraw);
    // With no library on disk, "Default" is offered, so the list is never empty.
    if (libraries.isEmpty()) libraries << QStringLiteral("Default");
    QString library = libraries.first();
    DLibItem item;
    if (!TfmLibItemEditor::EditLibraryItemMio(item, libraries, lang, library, pathDraw, parent))
        return std::nullopt;
    QString err;
    const QString file = DLibrary::Store(pathDraw, library, item.caption, item.category, d, aDControl, &err);
    // Store reports failure with an empty path and puts its reason in err.
    if (file.isEmpty()) {
        TDialogs::ShowError(err);
        return std::nullopt;
    }
    DLibrary::ReadItem(file, item);
    // The library is set after ReadItem, so the returned item names the library chosen in the
    // dialog.
    item.library = library;
    return item;
}

TFDeleteBlock::TFDeleteBlock(const QString& pathDraw, QWidget* parent)
    : QDialog(parent), m_folder(DLibrary::Folder(pathDraw, QStringLiteral("Default"))) {
    setObjectName(QStringLiteral("FDeleteBlock"));
    setWindowTitle(lng("objDeleteBlock"));
    auto* form = new QFormLayout(this);
    cbBlocks = new QComboBox(this);
    cbBlocks->setObjectName(QStringLiteral("cbBlocks"));
    // Only files matching *.dgo, sorted by name. completeBaseName drops only the last suffix, so
    // "a.b.dgo" is listed as "a.b".
    for (const QString& f : QDir(m_folder).entryList({QStringLiteral("*.dgo")}, QDir::Files, QDir::Name))
        cbBlocks->addItem(QFileInfo(f).completeBaseName());
    // Nothing is chosen at first, so BlockName stays empty until the user picks a block.
    cbBlocks->setCurrentIndex(-1);
    form->addRow(lng("edbName"), cbBlocks);
    auto* box = new QDialogButtonBox(this);
    butAceptar = box->addButton(lng("praSave"), QDialogButtonBox::AcceptRole);
    butAceptar->setObjectName(QStringLiteral("butAceptar"));
    box->addButton(lng("praCancel"), QDialogButtonBox::RejectRole);
    // With no block files, OK is disabled.
    butAceptar->setEnabled(cbBlocks->count() > 0);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(box);
}

QString TFDeleteBlock::BlockName() const {
    if (cbBlocks->currentIndex() < 0) return {};
    return m_folder + cbBlocks->currentText() + QStringLiteral(".dgo");
}
