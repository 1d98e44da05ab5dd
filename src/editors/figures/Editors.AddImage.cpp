/*
 * A dialog built in code that, on accept, reports a picture path, an alignment (0 inline, 1 left,
 * 2 right), a caption with its show flag and the picture's pixel size. Choosing a file runs
 * ChooseFile, then PickFile, then TakeFile, which reads the size through AddImage::PictureSize.
 * Alignment clicks run AlignChanged, which shows the caption fields only for inline pictures.
 * Cancel closes only when UnsavedGuard agrees.
 */
#include "editors/figures/Editors.AddImage.h"

#include "editors/figures/Editors.AddImage.Core.h"
#include "editors/shared/Editors.Unsaved.h"
#include "platform/Dialogs.h"
#include "foundation/UDM.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

TFAddImage::TFAddImage(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FAddImage"));
    setWindowTitle(DM->Lng(QStringLiteral("fdeAddImage")));

    auto* labFile = new QLabel(DM->Lng(QStringLiteral("fdeFile")), this);
    FileNameEdit = new QLineEdit(this);
    FileNameEdit->setObjectName(QStringLiteral("FileNameEdit"));
    FileNameEdit->setToolTip(DM->Lng(QStringLiteral("fdeFileHint")));
    FileNameEdit->setMinimumWidth(380);
    labFile->setBuddy(FileNameEdit);
    butFile = new QToolButton(this);
    butFile->setObjectName(QStringLiteral("butFile"));
    butFile->setText(QStringLiteral("..."));

    rgAlignImage = new QGroupBox(DM->Lng(QStringLiteral("fdeAlign")), this);
    rgAlignImage->setObjectName(QStringLiteral("rgAlignImage"));
    // Button ids follow the loop order, so ids 0, 1 and 2 are the inline, left and right choices
    // that AlignIndex and SetAlignIndex use.
    alignButtons = new QButtonGroup(this);
    auto* alignLay = new QHBoxLayout(rgAlignImage);
    int i = 0;
    for (const char* id : {"fdeInline", "fdeLeft", "fdeRight"}) {
        auto* rb = new QRadioButton(DM->Lng(QString::fromLatin1(id)), rgAlignImage);
        rb->setObjectName(QStringLiteral("rbAlign%1").arg(i));
        alignButtons->addButton(rb, i++);
        alignLay->addWidget(rb);
    }
    alignLay->addStretch(1);

    labTitle = new QLabel(DM->Lng(QStringLiteral("docTitle")), this);
    edTitle = new QLineEdit(this);
    edTitle->setObjectName(QStringLiteral("edTitle"));
    labTitle->setBuddy(edTitle);
    ckIncTitle = new QCheckBox(DM->Lng(QStringLiteral("docIncTitle")), this);
    ckIncTitle->setObjectName(QStringLiteral("ckIncTitle"));

    auto* box = new QDialogButtonBox(this);
    QPushButton* ok = box->addButton(DM->Lng(QStringLiteral("praAccept")), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("butAceptar"));
    ok->setDefault(true);
    box->addButton(DM->Lng(QStringLiteral("praCancel")), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("butCancelar"));

    auto* grid = new QGridLayout;
    grid->addWidget(labFile, 0, 0);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(FileNameEdit, 1);
    fileRow->addWidget(butFile);
    grid->addLayout(fileRow, 0, 1);
    grid->addWidget(rgAlignImage, 1, 0, 1, 2);
    grid->addWidget(labTitle, 2, 0);
    grid->addWidget(edTitle, 2, 1);
    grid->addWidget(ckIncTitle, 3, 1);
    grid->setColumnStretch(1, 1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addStretch(1);
    lay->addWidget(box);

    // The default picker starts in the folder FileFolders::Start gives for the current text and
    // passes its result, also an empty one from Cancel, to FileFolders::Remember.
    PickFile = [this](const QString& current, const QString& filter) {
        const QString file = QFileDialog::getOpenFileName(this, DM->Lng(QStringLiteral("fdeAddImage")),
                                                          FileFolders::Start(current), filter);
        FileFolders::Remember(file);
        return file;
    };
    connect(butFile, &QToolButton::clicked, this, &TFAddImage::ChooseFile);
    connect(alignButtons, &QButtonGroup::idClicked, this, [this] { AlignChanged(); });
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Cancel reaches reject() only when UnsavedGuard::MayDiscard returns true;
    // UnsavedGuard::Install below is handed accept() as its callback.
    connect(box, &QDialogButtonBox::rejected, this, [this] {
        if (UnsavedGuard::MayDiscard(this)) reject();
    });
    UnsavedGuard::Install(this, [this] { accept(); });
    // Checks the inline button and runs AlignChanged, so the dialog opens with the caption fields
    // visible.
    SetAlignIndex(0);
}

// Alignment and the stored size are left as they were; an empty aTitle leaves the caption checkbox
// unchecked.
void TFAddImage::Iniciar(const QString& aFile, const QString& aTitle) {
    edTitle->setText(aTitle);
    FileNameEdit->setText(aFile);
    ckIncTitle->setChecked(!aTitle.isEmpty());
}

// Only the file name is trimmed; the caption comes back as typed.
QString TFAddImage::FileName() const { return FileNameEdit->text().trimmed(); }
QString TFAddImage::Title() const { return edTitle->text(); }
bool TFAddImage::IncludeTitle() const { return ckIncTitle->isChecked(); }

// checkedId is -1 when no button is checked; qMax turns that into 0, the inline choice.
int TFAddImage::AlignIndex() const {
    return qMax(0, alignButtons->checkedId());
}

void TFAddImage::SetAlignIndex(int index) {
    // An index with no button leaves the checked one as it was, but the caption fields are still
    // shown or hidden to match.
    if (QAbstractButton* b = alignButtons->button(index)) b->setChecked(true);
    AlignChanged();
}

void TFAddImage::AlignChanged() {
    // A floated picture carries no caption.
    const bool inlinePicture = AlignIndex() == 0;
    labTitle->setVisible(inlinePicture);
    edTitle->setVisible(inlinePicture);
    ckIncTitle->setVisible(inlinePicture);
}

// An empty path, as from a cancelled picker, changes nothing.
void TFAddImage::ChooseFile() {
    const QString path =
        PickFile(FileNameEdit->text(), AddImage::PictureFilter(DM->Lng(QStringLiteral("fdeImageFiles"))));
    if (!path.isEmpty()) TakeFile(path);
}

void TFAddImage::TakeFile(const QString& path) {
    // The path is written first, so an unreadable file still stays in the edit; fWidth and fHeight
    // then keep their previous values, 0 until a picture is read.
    FileNameEdit->setText(path);
    const std::optional<QSize> size = AddImage::PictureSize(path);
    if (!size) {
        TDialogs::ShowError(DM->Lng(QStringLiteral("infImageNotRead")) + QLatin1Char(' ') + path);
        return;
    }
    fWidth = size->width();
    fHeight = size->height();
}
