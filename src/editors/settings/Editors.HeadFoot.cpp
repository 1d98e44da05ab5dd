/*
 * Dialog that edits one band, header or footer, of the project settings. Iniciar copies the band
 * into m_data and fills the widgets while m_reading is set, so the signals fired while filling
 * write nothing. Afterwards each control's handler writes its key into m_data and rebuilds one
 * part of the preview. The preview joins m_styles (slot 0 the box rule, slots 1 to 5 one item rule
 * each) with the markup from Html. The rows of lbCols are the placed columns, and renumber writes
 * their order back as positions. accept stores m_data and the first-page flag in the settings
 * object given to Iniciar.
 */
#include "editors/settings/Editors.HeadFoot.h"

#include "editors/settings/Settings.Common.h"
#include "editors/settings/Settings.Widgets.h"
#include "editors/shared/Editors.Unsaved.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace HeadFoot;

namespace {
// Role that holds an item's key, such as "title", on the rows of both lists; ItemOfKey turns it
// back into the item.
constexpr int kKeyRole = Qt::UserRole + 1;

QSpinBox* spin(QWidget* parent, const char* name, int min, int max) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    return s;
}
QCheckBox* check(QWidget* parent, const char* name, const QString& text) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}
QToolButton* tool(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setMinimumWidth(34);
    return b;
}
// These must build the same keys as the helpers in Editors.HeadFoot.Core.cpp, or the dialog and
// the generated HTML would read different members.
std::string posKey(int item) { return std::string("pos") + Item(item).key; }
std::string wdKey(int item) { return std::string("wd") + Item(item).key; }
QString caption(int item) { return SetLng(Item(item).captionId); }
} // namespace

// Only builds and wires the widgets; the values arrive with Iniciar.
TFEdHeadFoot::TFEdHeadFoot(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FEdHeadFoot"));
    auto* top = new QVBoxLayout(this);
    auto* upper = new QHBoxLayout;

    // Available items, the column commands and the placed columns.
    lbFlds = new QListWidget(this);
    lbFlds->setObjectName(QStringLiteral("lbFlds"));
    lbFlds->setFixedWidth(150);
    auto* moves = new QVBoxLayout;
    fieldRight = tool(this, "fieldRight", QStringLiteral("→"));
    fieldLeft = tool(this, "fieldLeft", QStringLiteral("←"));
    upColumn = tool(this, "upColumn", QStringLiteral("↑"));
    downColumn = tool(this, "downColumn", QStringLiteral("↓"));
    moves->addStretch();
    for (QToolButton* b : {fieldRight, fieldLeft, upColumn, downColumn})
        moves->addWidget(b);
    moves->addStretch();
    lbCols = new QTreeWidget(this);
    lbCols->setObjectName(QStringLiteral("lbCols"));
    lbCols->setColumnCount(2);
    // The second column shows each placed item's width in percent.
    lbCols->setHeaderLabels({SetLng("docColumns"), QStringLiteral("%")});
    lbCols->setRootIsDecorated(false);
    lbCols->header()->setStretchLastSection(false);
    lbCols->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lbCols->setFixedWidth(190);
    auto* colsBox = new QVBoxLayout;
    colsBox->addWidget(lbCols, 1);
    labWidth = new QLabel(this);
    labWidth->setObjectName(QStringLiteral("labWidth"));
    colsBox->addWidget(labWidth);
    upper->addWidget(lbFlds);
    upper->addLayout(moves);
    upper->addLayout(colsBox);

    // The box.
    auto* gbBox = new QGroupBox(this);
    auto* fb = new QFormLayout(gbBox);
    ckVisible = check(gbBox, "ckVisible", SetLng("fosVisible"));
    seDataWidth = spin(gbBox, "seDataWidth", 10, 100);
    seDataWidth->setSuffix(QStringLiteral(" %"));
    seHeight = spin(gbBox, "seHeight", 4, 80);
    seHeight->setSuffix(QStringLiteral(" mm"));
    butBColor = new TColorPick(gbBox, QStringLiteral("butBColor"));
    seGridWidth = spin(gbBox, "seGridWidth", 0, 10);
    seGridWidth->setSuffix(QStringLiteral(" px"));
    butLineColor = new TColorPick(gbBox, QStringLiteral("butLineColor"));
    ckIncludeFirstPage = check(gbBox, "ckIncludeFirstPage", SetLng("docIncFirstPage"));
    fb->addRow(ckVisible);
    fb->addRow(SetLng("fdeWidth"), seDataWidth);
    fb->addRow(SetLng("fdeHeight"), seHeight);
    fb->addRow(SetLng("fosBColor"), butBColor);
    fb->addRow(SetLng("docRuleLine"), seGridWidth);
    fb->addRow(SetLng("fosColor"), butLineColor);
    fb->addRow(ckIncludeFirstPage);
    upper->addWidget(gbBox);

    // The selected column.
    gbColumn = new QGroupBox(this);
    gbColumn->setObjectName(QStringLiteral("gbColumn"));
    auto* fc = new QFormLayout(gbColumn);
    seColWidth = spin(gbColumn, "seColWidth", 5, 100);
    seColWidth->setSuffix(QStringLiteral(" %"));
    rzColFont = new QFontComboBox(gbColumn);
    rzColFont->setObjectName(QStringLiteral("rzColFont"));
    seColFontSize = spin(gbColumn, "seColFontSize", 4, 72);
    cbColAlign = new QComboBox(gbColumn);
    cbColAlign->setObjectName(QStringLiteral("cbColAlign"));
    cbColAlign->addItems({SetLng("fdeLeft"), SetLng("fdeRight"), SetLng("fdeCenter")});
    ckColBold = check(gbColumn, "ckColBold", SetLng("docFontBold"));
    ckColItalic = check(gbColumn, "ckColItalic", SetLng("docFontItalic"));
    ckColUnderline = check(gbColumn, "ckColUnderline", SetLng("docFontUnderline"));
    auto* styleRow = new QHBoxLayout;
    styleRow->addWidget(ckColBold);
    styleRow->addWidget(ckColItalic);
    styleRow->addWidget(ckColUnderline);
    buColorColumn = new TColorPick(gbColumn, QStringLiteral("buColorColumn"));
    cbPageStyle = new QComboBox(gbColumn);
    cbPageStyle->setObjectName(QStringLiteral("cbPageStyle"));
    edText = new QLineEdit(gbColumn);
    edText->setObjectName(QStringLiteral("edText"));
    butSelImage = tool(gbColumn, "butSelImage", QStringLiteral("..."));
    labImage = new QLabel(gbColumn);
    auto* imgRow = new QHBoxLayout;
    imgRow->addWidget(labImage, 1);
    imgRow->addWidget(butSelImage);
    edWidthImg = spin(gbColumn, "edWidthImg", 5, 120);
    edWidthImg->setSuffix(QStringLiteral(" mm"));
    edHeightImg = spin(gbColumn, "edHeightImg", 5, 120);
    edHeightImg->setSuffix(QStringLiteral(" mm"));
    fc->addRow(SetLng("fdeWidth"), seColWidth);
    fc->addRow(SetLng("fosFont"), rzColFont);
    fc->addRow(SetLng("docFontSize"), seColFontSize);
    fc->addRow(SetLng("fdeAlign"), cbColAlign);
    fc->addRow(styleRow);
    fc->addRow(SetLng("fosColor"), buColorColumn);
    fc->addRow(SetLng("docPages"), cbPageStyle);
    fc->addRow(SetLng("docText"), edText);
    fc->addRow(SetLng("fdeImage"), imgRow);
    fc->addRow(SetLng("fdeImageWidth"), edWidthImg);
    fc->addRow(SetLng("fdeImageHeight"), edHeightImg);
    top->addLayout(upper);
    top->addWidget(gbColumn);

    HtPanData = new QTextBrowser(this);
    HtPanData->setObjectName(QStringLiteral("HtPanData"));
    HtPanData->setMaximumHeight(110);
    top->addWidget(HtPanData);

    QDialogButtonBox* box = SettingsButtons(this);
    connect(box, &QDialogButtonBox::accepted, this, &TFEdHeadFoot::accept);
    // UnsavedGuard gets accept as the save action and HasChanges as the test for unsaved edits.
    UnsavedGuard::Install(this, [this] { accept(); }, [this] { return HasChanges(); });
    top->addWidget(box);

    // Lists and column commands.
    connect(lbFlds, &QListWidget::currentRowChanged, this, [this] { updateActions(); });
    connect(lbCols, &QTreeWidget::currentItemChanged, this, [this] { selectColumn(); });
    connect(fieldRight, &QToolButton::clicked, this, &TFEdHeadFoot::PlaceSelected);
    connect(fieldLeft, &QToolButton::clicked, this, &TFEdHeadFoot::RemoveSelected);
    connect(upColumn, &QToolButton::clicked, this, [this] { MoveSelected(-1); });
    connect(downColumn, &QToolButton::clicked, this, [this] { MoveSelected(1); });

    // The box values.
    connect(ckVisible, &QCheckBox::toggled, this, [this](bool on) {
        if (m_reading) return;
        m_data["visible"] = on;
        rebuildHtml();
        rebuildBox();
    });
    // key points to a string literal, so the captured pointer stays valid. These values affect
    // only the box rule, not the markup.
    auto boxInt = [this](QSpinBox* s, const char* key) {
        connect(s, &QSpinBox::valueChanged, this, [this, key](int v) {
            if (m_reading) return;
            m_data[key] = v;
            rebuildBox();
        });
    };
    boxInt(seDataWidth, "width");
    boxInt(seHeight, "height");
    boxInt(seGridWidth, "framewidth");
    connect(butBColor, &TColorPick::colorPicked, this, [this](qint64 v) {
        if (m_reading) return;
        m_data["bcolor"] = v;
        rebuildBox();
    });
    connect(butLineColor, &TColorPick::colorPicked, this, [this](qint64 v) {
        if (m_reading) return;
        m_data["framecolor"] = v;
        rebuildBox();
    });
    // The first-page flag is not kept in m_data. It is read from the check box when the box rule
    // is rebuilt and when accept stores it under "doc".
    connect(ckIncludeFirstPage, &QCheckBox::toggled, this, [this] {
        if (!m_reading) rebuildBox();
    });

    // The values of the selected column.
    connect(seColWidth, &QSpinBox::valueChanged, this, [this](int v) {
        const int item = currentItem();
        if (m_reading || item < 0) return;
        m_data[wdKey(item)] = v;
        lbCols->currentItem()->setText(1, QString::number(v));
        showWidthSum();
        rebuildItem(item);
    });
    // Each font control writes its value under key in the selected item's format object. The image
    // has no format object, so it is skipped. read turns the widget's state into the stored value;
    // for the font that is the family name as a std::string.
    auto fontValue = [this](auto* w, auto signal, const char* key, auto read) {
        connect(w, signal, this, [this, key, read, w] {
            const int item = currentItem();
            if (m_reading || item < 0 || item == itImage) return;
            itemFont()[key] = read(w);
            rebuildItem(item);
        });
    };
    fontValue(rzColFont, &QFontComboBox::currentFontChanged, "font",
              [](QFontComboBox* w) { return w->currentFont().family().toStdString(); });
    fontValue(seColFontSize, &QSpinBox::valueChanged, "size", [](QSpinBox* w) { return w->value(); });
    fontValue(cbColAlign, &QComboBox::currentIndexChanged, "align", [](QComboBox* w) { return w->currentIndex(); });
    fontValue(ckColBold, &QCheckBox::toggled, "bold", [](QCheckBox* w) { return w->isChecked(); });
    fontValue(ckColItalic, &QCheckBox::toggled, "cursive", [](QCheckBox* w) { return w->isChecked(); });
    fontValue(ckColUnderline, &QCheckBox::toggled, "underline", [](QCheckBox* w) { return w->isChecked(); });
    fontValue(buColorColumn, &TColorPick::colorPicked, "color", [](TColorPick* w) { return w->colorValue(); });
    // The style goes into the "page" object, the same object itemFont gives for the page item; a
    // negative index, as when the combo is cleared, is ignored.
    connect(cbPageStyle, &QComboBox::currentIndexChanged, this, [this](int v) {
        if (m_reading || currentItem() != itPage || v < 0) return;
        Json::obj(m_data, "page")["style"] = v;
        rebuildHtml();
    });
    // Stored in the "text" format object, where Html reads the cell's text.
    connect(edText, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (m_reading || currentItem() != itText) return;
        Json::set(Json::obj(m_data, "text"), "text", t);
        rebuildHtml();
    });
    connect(edWidthImg, &QSpinBox::valueChanged, this, [this](int v) {
        if (m_reading || currentItem() != itImage) return;
        m_data["wimage"] = v;
        rebuildHtml();
    });
    connect(edHeightImg, &QSpinBox::valueChanged, this, [this](int v) {
        if (m_reading || currentItem() != itImage) return;
        m_data["himage"] = v;
        rebuildHtml();
    });
    // ChooseImage copies the chosen file into the project folder; a cancelled dialog gives an
    // empty name and changes nothing.
    connect(butSelImage, &QToolButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(
            this, SetLng("fdeImage"), FileFolders::Start(m_ctx.projectFolder), QStringLiteral("*.svg *.jpg *.jpeg *.png"));
        FileFolders::Remember(file);
        if (!file.isEmpty()) ChooseImage(file);
    });
    resize(900, 600);
}

// m_reading stays true for the whole fill, so the setValue and setChecked calls below fire
// handlers that return at once. m_data is a copy of the band, or an empty object when there is
// none; setCurPro itself is written only by accept.
void TFEdHeadFoot::Iniciar(bool IsHeader, JsonValue& setCurPro, const JsonValue& setPro,
                           const QString& projectFolder) {
    m_reading = true;
    m_setCurPro = &setCurPro;
    m_ctx.isHeader = IsHeader;
    m_ctx.projectFolder = projectFolder;
    m_ctx.symPages = Json::str(setPro, "symPages");
    m_ctx.symSepPages = Json::str(setPro, "symSepPages");
    setWindowTitle(SetLng(IsHeader ? "docHeader" : "docFooter"));
    const char* bandKey = IsHeader ? "header" : "footer";
    m_data = setCurPro.is_object() && setCurPro.contains(bandKey) && setCurPro[bandKey].is_object()
                 ? setCurPro[bandKey]
                 : JsonValue::object();
    const JsonValue& doc = setCurPro.is_object() && setCurPro.contains("doc") ? setCurPro["doc"] : JsonValue();
    // The first-page flag is kept in the "doc" object, apart from the band.
    ckIncludeFirstPage->setChecked(Json::boolean(doc, IsHeader ? "incHeadFirstPage" : "incFootFirstPage"));

    ckVisible->setChecked(Json::boolean(m_data, "visible"));
    seDataWidth->setValue(int(Json::integer(m_data, "width")));
    seHeight->setValue(int(Json::integer(m_data, "height")));
    butBColor->setColorValue(Json::integer(m_data, "bcolor"));
    seGridWidth->setValue(int(Json::integer(m_data, "framewidth")));
    butLineColor->setColorValue(Json::integer(m_data, "framecolor"));
    cbPageStyle->clear();
    // The four page styles are added in order, so the combo index equals the stored style value.
    for (int s = 0; s < 4; ++s)
        cbPageStyle->addItem(PageText(s, m_ctx.symPages, m_ctx.symSepPages));

    lbCols->clear();
    lbFlds->clear();
    // Placed columns are added in position order, the same walk Html makes. lbFlds gets only items
    // at -1, so an item stored at another position outside 0 to 4 is in neither list.
    for (int pos = 0; pos < kItemCount; ++pos) {
        for (int item = 0; item < kItemCount; ++item) {
            if (Json::integer(m_data, posKey(item)) != pos) continue;
            auto* row = new QTreeWidgetItem(lbCols, {caption(item), QString::number(Json::integer(m_data, wdKey(item)))});
            row->setData(0, kKeyRole, QString::fromLatin1(Item(item).key));
        }
    }
    for (int item = 0; item < kItemCount; ++item) {
        if (Json::integer(m_data, posKey(item)) != -1) continue;
        auto* row = new QListWidgetItem(caption(item), lbFlds);
        row->setData(kKeyRole, QString::fromLatin1(Item(item).key));
    }
    showWidthSum();
    // One slot for the box rule and one per item, all filled before the first preview.
    m_styles = QStringList(6, QString());
    rebuildBox();
    for (int item = 0; item < kItemCount; ++item)
        rebuildItem(item);
    rebuildHtml();
    // No column is selected yet, so the column group stays disabled until selectColumn enables it.
    gbColumn->setEnabled(false);
    updateActions();
    m_reading = false;
}

// m_aData holds the key of the selected column; an empty key gives -1.
int TFEdHeadFoot::currentItem() const {
    return m_aData.isEmpty() ? -1 : ItemOfKey(m_aData);
}

// Needs a selected column: with none, currentItem is -1 and Item would index outside kItems.
// Callers also keep the image item away from here.
JsonValue& TFEdHeadFoot::itemFont() {
    return Json::obj(m_data, Item(currentItem()).key);
}

// The m_styles slot for an item's rule. Slot 0 belongs to the box, so each item gets its own slot
// from 1 to 5.
int TFEdHeadFoot::previewLine(int item) const {
    switch (item) {
    case itPage:
        return 1;
    case itAuthor:
        return 2;
    case itTitle:
        return 3;
    case itImage:
        return 4;
    default:
        return 5;
    }
}

// With three columns and row 2 selected, left and up are enabled and down is not; right needs a
// selected row in lbFlds.
void TFEdHeadFoot::updateActions() {
    const int row = lbCols->currentItem() ? lbCols->indexOfTopLevelItem(lbCols->currentItem()) : -1;
    const int count = lbCols->topLevelItemCount();
    fieldLeft->setEnabled(row >= 0);
    upColumn->setEnabled(count >= 2 && row > 0);
    downColumn->setEnabled(count >= 2 && row >= 0 && row < count - 1);
    fieldRight->setEnabled(lbFlds->currentItem() != nullptr);
}

// Loading the column's values into the widgets must not write them back. So m_reading is set here
// and then restored to its earlier value, which keeps it true when this runs during Iniciar.
void TFEdHeadFoot::selectColumn() {
    updateActions();
    QTreeWidgetItem* row = lbCols->currentItem();
    if (!row) {
        m_aData.clear();
        gbColumn->setEnabled(false);
        return;
    }
    const bool was = m_reading;
    m_reading = true;
    m_aData = row->data(0, kKeyRole).toString();
    const int item = currentItem();
    gbColumn->setEnabled(true);
    gbColumn->setTitle(QStringLiteral("  ") + row->text(0) + QStringLiteral("  "));
    const bool isImage = item == itImage;
    // The font rows are hidden for the image. Bold, italic and underline share one nested row, so
    // each box is hidden on its own.
    auto* form = static_cast<QFormLayout*>(gbColumn->layout());
    for (QWidget* w : {static_cast<QWidget*>(rzColFont), static_cast<QWidget*>(seColFontSize),
                       static_cast<QWidget*>(cbColAlign), static_cast<QWidget*>(buColorColumn)})
        form->setRowVisible(w, !isImage);
    for (QWidget* w : {static_cast<QWidget*>(ckColBold), static_cast<QWidget*>(ckColItalic),
                       static_cast<QWidget*>(ckColUnderline)})
        w->setVisible(!isImage);
    form->setRowVisible(cbPageStyle, item == itPage);
    form->setRowVisible(edText, item == itText);
    form->setRowVisible(edWidthImg, isImage);
    form->setRowVisible(edHeightImg, isImage);
    // The image row's field is a layout, not a widget, so the row is found through the layout that
    // holds butSelImage.
    for (int r = 0; r < form->rowCount(); ++r) {
        QLayoutItem* f = form->itemAt(r, QFormLayout::FieldRole);
        if (f && f->layout() && f->layout()->indexOf(butSelImage) >= 0) form->setRowVisible(r, isImage);
    }
    if (isImage) {
        labImage->setText(Json::str(m_data, "image"));
        edWidthImg->setValue(int(Json::integer(m_data, "wimage")));
        edHeightImg->setValue(int(Json::integer(m_data, "himage")));
    } else {
        const JsonValue& f = itemFont();
        rzColFont->setCurrentFont(QFont(Json::str(f, "font")));
        rzColFont->setEditText(Json::str(f, "font"));
        seColFontSize->setValue(int(Json::integer(f, "size")));
        cbColAlign->setCurrentIndex(int(Json::integer(f, "align")));
        ckColBold->setChecked(Json::boolean(f, "bold"));
        ckColItalic->setChecked(Json::boolean(f, "cursive"));
        ckColUnderline->setChecked(Json::boolean(f, "underline"));
        buColorColumn->setColorValue(Json::integer(f, "color"));
        // For the page and text items the same format object also holds the page style and the
        // cell's text.
        if (item == itPage) cbPageStyle->setCurrentIndex(int(Json::integer(f, "style")));
        if (item == itText) edText->setText(Json::str(f, "text"));
    }
    seColWidth->setValue(int(Json::integer(m_data, wdKey(item))));
    m_reading = was;
    rebuildItem(item);
}

// Green only at exactly 100 %; any other sum, above or below, shows red.
void TFEdHeadFoot::showWidthSum() {
    const int sum = WidthSum(m_data);
    labWidth->setText(QString::number(sum) + QStringLiteral(" %"));
    labWidth->setStyleSheet(sum == 100 ? QStringLiteral("color: #1E8E3E; font-weight: bold;")
                                       : QStringLiteral("color: #D93025; font-weight: bold;"));
}

// The preview uses the non-final rule, without the running position.
void TFEdHeadFoot::rebuildBox() {
    m_styles[0] = BoxRule(m_data, m_ctx.isHeader, ckIncludeFirstPage->isChecked(), false);
    refreshPreview();
}

void TFEdHeadFoot::rebuildItem(int item) {
    if (item < 0) return;
    m_styles[previewLine(item)] = ItemRule(m_data, m_ctx.isHeader, item);
    refreshPreview();
}

void TFEdHeadFoot::rebuildHtml() {
    m_html = Html(m_data, m_ctx);
    refreshPreview();
}

// The default style sheet is set before the HTML because QTextDocument applies it only to content
// set afterwards; the six slots are joined in order.
void TFEdHeadFoot::refreshPreview() {
    HtPanData->document()->setDefaultStyleSheet(m_styles.join(QString()));
    HtPanData->setHtml(QStringLiteral("<!DOCTYPE html><html><head><title></title></head><body>") + m_html +
                       QStringLiteral("</body></html>"));
}

// Writes each row's index as the item's position, so positions run 0 to n-1 with no gaps: after
// removing the middle one of three columns, the other two get 0 and 1.
void TFEdHeadFoot::renumber() {
    for (int r = 0; r < lbCols->topLevelItemCount(); ++r) {
        const int item = ItemOfKey(lbCols->topLevelItem(r)->data(0, kKeyRole).toString());
        m_data[posKey(item)] = r;
    }
}

// The new column goes to the end with the width stored for it, which may still be 0. The available
// list keeps its selection on the same row, or on the last row when that row was the last.
void TFEdHeadFoot::PlaceSelected() {
    QListWidgetItem* sel = lbFlds->currentItem();
    if (!sel) return;
    const int item = ItemOfKey(sel->data(kKeyRole).toString());
    const int at = lbFlds->row(sel);
    auto* row = new QTreeWidgetItem(lbCols, {caption(item), QString::number(Json::integer(m_data, wdKey(item)))});
    row->setData(0, kKeyRole, QString::fromLatin1(Item(item).key));
    delete lbFlds->takeItem(at);
    lbFlds->setCurrentRow(std::min(at, lbFlds->count() - 1));
    m_data[posKey(item)] = lbCols->topLevelItemCount() - 1;
    showWidthSum();
    rebuildItem(item);
    rebuildHtml();
    updateActions();
}

// The item goes back to the end of the available list with position -1. Selecting a neighbouring
// column fires selectColumn; with no columns left, the selection is cleared and the column group
// is disabled.
void TFEdHeadFoot::RemoveSelected() {
    QTreeWidgetItem* row = lbCols->currentItem();
    if (!row) return;
    const int at = lbCols->indexOfTopLevelItem(row);
    const int item = ItemOfKey(row->data(0, kKeyRole).toString());
    m_data[posKey(item)] = -1;
    auto* back = new QListWidgetItem(caption(item), lbFlds);
    back->setData(kKeyRole, QString::fromLatin1(Item(item).key));
    delete lbCols->takeTopLevelItem(at);
    const int count = lbCols->topLevelItemCount();
    lbCols->setCurrentItem(count == 0 ? nullptr : lbCols->topLevelItem(std::min(at, count - 1)));
    // Closes the gap the removed column left in the positions.
    renumber();
    updateActions();
    showWidthSum();
    rebuildHtml();
}

// QSignalBlocker keeps the take and the reinsert from firing currentItemChanged, so selectColumn
// does not run and m_aData keeps the moved item. Moving row 2 up (delta -1) puts it at row 1, and
// renumber stores the new positions.
void TFEdHeadFoot::MoveSelected(int delta) {
    QTreeWidgetItem* row = lbCols->currentItem();
    if (!row) return;
    const int at = lbCols->indexOfTopLevelItem(row);
    const int to = at + delta;
    if (to < 0 || to >= lbCols->topLevelItemCount()) return;
    const QSignalBlocker block(lbCols);
    QTreeWidgetItem* taken = lbCols->takeTopLevelItem(at);
    lbCols->insertTopLevelItem(to, taken);
    lbCols->setCurrentItem(taken);
    renumber();
    rebuildHtml();
    updateActions();
}

// Only the file name is stored, since Html resolves it inside the project folder. On failure the
// message names the source file, the folder or the target that could not be written.
bool TFEdHeadFoot::ChooseImage(const QString& file) {
    QString name, error;
    if (!PlaceImage(file, m_ctx.projectFolder, name, error)) {
        TDialogs::ShowError(SetLng("errFileCopy") + QStringLiteral("\r\n") + error);
        return false;
    }
    Json::set(m_data, "image", name);
    labImage->setText(name);
    rebuildHtml();
    return true;
}

// The final rule for the printed document, unlike the rule the preview uses.
QString TFEdHeadFoot::CSSData() const {
    return Css(m_data, m_ctx.isHeader, ckIncludeFirstPage->isChecked());
}

// Compares by serialized JSON, so any difference in m_data or in the first-page flag counts.
// Before Iniciar there is nothing to compare.
bool TFEdHeadFoot::HasChanges() const {
    if (!m_setCurPro) return false;
    const char* bandKey = m_ctx.isHeader ? "header" : "footer";
    const char* firstKey = m_ctx.isHeader ? "incHeadFirstPage" : "incFootFirstPage";
    const JsonValue& set = *m_setCurPro;
    const JsonValue stored = set.is_object() && set.contains(bandKey) ? set[bandKey] : JsonValue();
    const bool storedFirst =
        set.is_object() && set.contains("doc") ? Json::boolean(set["doc"], firstKey) : false;
    return Json::dump(m_data) != Json::dump(stored) || ckIncludeFirstPage->isChecked() != storedFirst;
}

// Without changes the dialog ends with mrIgnore and the settings stay untouched. Otherwise the
// band replaces the stored one and the first-page flag goes into "doc".
void TFEdHeadFoot::accept() {
    if (!HasChanges()) {
        done(mrIgnore);
        return;
    }
    const char* bandKey = m_ctx.isHeader ? "header" : "footer";
    const char* firstKey = m_ctx.isHeader ? "incHeadFirstPage" : "incFootFirstPage";
    JsonValue& set = *m_setCurPro;
    set[bandKey] = m_data;
    Json::set(Json::obj(set, "doc"), firstKey, ckIncludeFirstPage->isChecked());
    done(mrOk);
}
