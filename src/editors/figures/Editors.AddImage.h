#pragma once
// The image dialog of section figures: the picture file, its alignment and
// its caption. It stores nothing: on accept the caller reads what was chosen.
#include <QDialog>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;

class TFAddImage : public QDialog {
    Q_OBJECT
public:
    explicit TFAddImage(QWidget* parent = nullptr);

    // An existing figure: its file and caption (the caption included when it is not empty).
    void Iniciar(const QString& aFile, const QString& aTitle);

    // The "..." button: picks a file and reads the picture's size.
    void ChooseFile();
    // Takes a chosen file: its path into FileNameEdit, then its size; an
    // unreadable picture gives a message and keeps the previous size.
    void TakeFile(const QString& path);

    // 0 inline, 1 left, 2 right.
    int AlignIndex() const;
    void SetAlignIndex(int index);

    // The picture file (trimmed), the caption and whether it is shown.
    QString FileName() const;
    QString Title() const;
    bool IncludeTitle() const;

    int ImgWidth() const { return fWidth; }
    int ImgHeight() const { return fHeight; }

    // The file dialog; tests replace it. Given the current path and the
    // filter, returns the chosen path ("" when cancelled).
    std::function<QString(const QString& current, const QString& filter)> PickFile;

    QLineEdit* FileNameEdit;
    QToolButton* butFile;
    QGroupBox* rgAlignImage;
    QButtonGroup* alignButtons;
    QLabel* labTitle;
    QLineEdit* edTitle;
    QCheckBox* ckIncTitle;

private:
    void AlignChanged();
    int fWidth = 0;
    int fHeight = 0;
};
