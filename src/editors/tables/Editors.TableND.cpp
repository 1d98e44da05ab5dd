/*
 * Edits the look of a plain table in a dialog. The controls hold the width, the frame width and
 * three colours, and CurrentSettings reads them back as PlainTable::Settings on every call. A new
 * table uses the dialog as built. Iniciar switches it to editing, hides the row and column
 * controls, and loads the frame and colours from the table's TABLEDATA.VIEWDATA into jsonTb. Save
 * runs butAceptar, which writes the controls into jsonTb and ends the dialog with Accepted only
 * when something changed, so ViewData holds the written settings only after that. CssTable always
 * follows the controls as they are.
 */
#include "editors/tables/Editors.TableND.h"

#include "editors/shared/Editors.Unsaved.h"
#include "editors/tables/Editors.Widgets.h"
#include "platform/Dialogs.h"
#include "foundation/UDM.h"
#include "platform/Sqlite.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace EditorWidgets;

TFTableND::TFTableND(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Lng("docInsertTable"));
    auto* lay = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    lay->addLayout(grid);
    edTitle = new QLineEdit(this);
    edTitle->setObjectName(QStringLiteral("edTitle"));
    edTitle->setMinimumWidth(300);
    grid->addWidget(new QLabel(Lng("docTitle"), this), 0, 0);
    grid->addWidget(edTitle, 0, 1, 1, 3);
    // The width is a percentage of the page, 10 to 100. The colour buttons below start at 0 and
    // 0xFFFFFF, the same values as the PlainTable::Settings defaults.
    seTableWidth = SpinBox(this, "seTableWidth", 10, 100);
    grid->addWidget(new QLabel(Lng("fdeWidth"), this), 1, 0);
    grid->addWidget(seTableWidth, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("%"), this), 1, 2);
    seFrameWidth = SpinBox(this, "seFrameWidth", 0, 10);
    grid->addWidget(new QLabel(Lng("docFrameWidth"), this), 2, 0);
    grid->addWidget(seFrameWidth, 2, 1);
    cbFrameColor = ColorButton(this, "cbFrameColor", 0);
    grid->addWidget(new QLabel(Lng("docFrameColor"), this), 3, 0);
    grid->addWidget(cbFrameColor, 3, 1);
    cbColor1 = ColorButton(this, "cbColor1", 0xFFFFFF);
    grid->addWidget(new QLabel(QStringLiteral("Color 1: "), this), 4, 0);
    grid->addWidget(cbColor1, 4, 1);
    cbColor2 = ColorButton(this, "cbColor2", 0xFFFFFF);
    grid->addWidget(new QLabel(QStringLiteral("Color 2: "), this), 5, 0);
    grid->addWidget(cbColor2, 5, 1);
    // A new table has at least one column but may have zero rows; both controls start at 1.
    SENumCols = SpinBox(this, "SENumCols", 1, 60);
    SENumCols->setValue(1);
    lbCols = new QLabel(Lng("fdeColumns"), this);
    grid->addWidget(lbCols, 6, 0);
    grid->addWidget(SENumCols, 6, 1);
    SENumRows = SpinBox(this, "SENumRows", 0, 60);
    SENumRows->setValue(1);
    lbRows = new QLabel(Lng("fdeRows"), this);
    grid->addWidget(lbRows, 7, 0);
    grid->addWidget(SENumRows, 7, 1);
    // Column 3 takes the spare width, so the title field, which spans columns 1 to 3, grows with
    // the dialog while the narrow controls keep their size.
    grid->setColumnStretch(3, 1);

    // Save and the unsaved-changes guard both end in butAceptar, so closing with pending changes
    // takes the same validation and change check as Save.
    lay->addWidget(SaveCancelButtons(this, [this] { butAceptar(); }));
    UnsavedGuard::Install(this, [this] { butAceptar(); });
}

void TFTableND::Iniciar(SqlDatabase& db, const QString& Title, int idTb, int aWidth, int aRows, int aCols) {
    isEdit = true;
    // Editing cannot change the shape of the table. The row and column controls are hidden, but
    // they are still set below so that Rows and Cols report the table's values.
    for (QWidget* w : {static_cast<QWidget*>(lbCols), static_cast<QWidget*>(SENumCols),
                       static_cast<QWidget*>(lbRows), static_cast<QWidget*>(SENumRows)})
        w->hide();
    SENumRows->setEnabled(false);
    edTitle->setText(Title);
    fIniTitle = Title;
    seTableWidth->setValue(aWidth);
    fIniWidth = aWidth;
    SENumCols->setValue(aCols);
    SENumRows->setValue(aRows);
    const QString view =
        db.scalar(QStringLiteral("SELECT VIEWDATA FROM TABLEDATA WHERE IDTABLEDATA = ") + QString::number(idTb))
            .toString();
    jsonTb = JsonValue::object();
    // A blank VIEWDATA leaves jsonTb an empty object, so the controls keep their defaults.
    if (!view.trimmed().isEmpty()) {
        try {
            jsonTb = Json::parseObject(view);
        } catch (const JsonError&) {
            // Unreadable settings: the controls keep their defaults and OK writes new ones.
            jsonTb = JsonValue::object();
        }
    }
    // Starting from the controls means members missing from the stored object keep the
    // constructor's defaults. Only the frame width and the colours go back to the controls; the
    // width stays aWidth.
    PlainTable::Settings s = CurrentSettings();
    PlainTable::ReadSettings(jsonTb, s);
    seFrameWidth->setValue(s.frameWidth);
    SetColorValue(cbFrameColor, s.frameColor);
    SetColorValue(cbColor1, s.color1);
    SetColorValue(cbColor2, s.color2);
}

PlainTable::Settings TFTableND::CurrentSettings() const {
    PlainTable::Settings s;
    s.width = seTableWidth->value();
    s.frameWidth = seFrameWidth->value();
    s.frameColor = ColorValue(cbFrameColor);
    s.color1 = ColorValue(cbColor1);
    s.color2 = ColorValue(cbColor2);
    return s;
}

QString TFTableND::Title() const { return edTitle->text(); }
int TFTableND::TableWidth() const { return seTableWidth->value(); }
int TFTableND::Rows() const { return SENumRows->value(); }
int TFTableND::Cols() const { return SENumCols->value(); }

QString TFTableND::ViewData() const {
    // Anything but an object is dumped as an empty object.
    return Json::dump(jsonTb.is_object() ? jsonTb : JsonValue::object());
}

QString TFTableND::CssTable() const {
    // Built from the controls, not from jsonTb, so it follows the current choices even before
    // Save.
    return PlainTable::CssTable(CurrentSettings());
}

void TFTableND::butAceptar() {
    if (edTitle->text().trimmed().isEmpty()) {
        TDialogs::ShowInfo(Lng("infTableNeedTitle"));
        edTitle->setFocus();
        return;
    }
    // A dialog that never ran Iniciar may hold a non-object here, so it is made an object before
    // WriteSettings fills it.
    if (!jsonTb.is_object()) jsonTb = JsonValue::object();
    // Dumping before and after lets an unchanged object compare equal, because WriteSettings keeps
    // the member order of an existing object. The table width is not among the written members, so
    // it is compared on its own.
    const QString before = Json::dump(jsonTb);
    PlainTable::WriteSettings(jsonTb, CurrentSettings());
    const QString after = Json::dump(jsonTb);
    // A new title alone is a change too: the caller takes the title only on OK.
    const bool changed = !isEdit || before != after || seTableWidth->value() != fIniWidth ||
                         edTitle->text() != fIniTitle;
    // Example: when editing, changing only the title from "A" to "B" leaves before equal to after
    // and the width unchanged, but the title differs, so the result is Accepted. With nothing
    // changed the dialog ends with 5, which the caller can tell apart from Accepted and from
    // Cancel's 2.
    done(changed ? QDialog::Accepted : 5);
}
