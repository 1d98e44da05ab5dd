#pragma once
// The designer of the running page header or footer of a project: which
// items go in which column, their widths and fonts, the box, the rule line,
// the image and whether the band shows on the first page.
#include "editors/settings/Editors.HeadFoot.Core.h"
#include "platform/Json.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTextBrowser;
class QToolButton;
class QTreeWidget;
class TColorPick;

class TFEdHeadFoot : public QDialog {
    Q_OBJECT
public:
    explicit TFEdHeadFoot(QWidget* parent = nullptr);
    // IsHeader true designs the header, false the footer. setCurPro is the
    // project settings object: its band and "doc" first-page switch are read,
    // and written on accept. setPro gives the page word and separator;
    // projectFolder (ending with "/") holds the image.
    void Iniciar(bool IsHeader, JsonValue& setCurPro, const JsonValue& setPro, const QString& projectFolder);

    QString HTMLData() const { return m_html; }
    QString CSSData() const;
    // The band being edited.
    const JsonValue& Data() const { return m_data; }
    // The six rules of the preview: the box, then page, author, title, image, text.
    const QStringList& PreviewStyles() const { return m_styles; }

    QListWidget* lbFlds;
    QTreeWidget* lbCols;
    QToolButton *fieldRight, *fieldLeft, *upColumn, *downColumn;
    QCheckBox *ckVisible, *ckIncludeFirstPage;
    QSpinBox *seDataWidth, *seHeight, *seGridWidth;
    TColorPick *butBColor, *butLineColor;
    QGroupBox* gbColumn;
    QSpinBox *seColWidth, *seColFontSize, *edWidthImg, *edHeightImg;
    QFontComboBox* rzColFont;
    QComboBox *cbColAlign, *cbPageStyle;
    QCheckBox *ckColBold, *ckColItalic, *ckColUnderline;
    TColorPick* buColorColumn;
    QLineEdit* edText;
    QToolButton* butSelImage;
    QLabel *labWidth, *labImage;
    QTextBrowser* HtPanData;

    // The column commands.
    void PlaceSelected();
    void RemoveSelected();
    void MoveSelected(int delta);
    // Takes an image file as the image item's picture (the file button).
    bool ChooseImage(const QString& file);

public:
    void accept() override;

private:
    // Whether the band or the first-page choice differ from the stored ones.
    bool HasChanges() const;
    void selectColumn();
    void updateActions();
    void showWidthSum();
    void rebuildBox();
    void rebuildItem(int item);
    void rebuildHtml();
    void refreshPreview();
    void renumber();
    int currentItem() const;
    JsonValue& itemFont();
    int previewLine(int item) const;

    JsonValue* m_setCurPro = nullptr;
    JsonValue m_data = JsonValue::object();
    HeadFoot::TBandContext m_ctx;
    QString m_html;
    QStringList m_styles;
    bool m_reading = false;
    QString m_aData; // key of the selected column's item
};
