/*
 * Diagram settings dialog in which a list on the left switches a stacked widget of five pages:
 * editor, grid, left ruler, top ruler and page. Iniciar keeps the given DSettings as m_in and
 * m_result, fills the controls, and shows margins and paper size converted from millimetres into
 * the unit the dialog opened with. showPaperSize recomputes the read-only width and height when
 * the paper or the orientation changes. accept starts from m_in, overwrites the edited fields,
 * converts the margins back to millimetres, and stores the result in m_result. Colours live as a
 * "color" property on plain push buttons.
 */
#include "editors/settings/Settings.Draw.h"

#include "editors/shared/Editors.Unsaved.h"
#include "foundation/UDM.h"
#include "platform/Formats.h"
#include "platform/diagram/Diagram.View.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// With no DM the text id itself is returned, so the dialog still shows readable keys.
QString lng(const char* id) {
    return DM ? DM->Lng(QString::fromLatin1(id)) : QString::fromLatin1(id);
}

// Every button made by colorButton holds a colour from the start, because it is set to white when
// created.
QColor colorOf(QPushButton* b) {
    return b->property("color").value<QColor>();
}
// The property holds the colour, and the style sheet paints it using QColor::name(), which is
// #rrggbb, so any alpha is not shown.
void setColor(QPushButton* b, const QColor& c) {
    b->setProperty("color", c);
    b->setStyleSheet(QStringLiteral("background-color: %1; min-width: 50px;").arg(c.name()));
}
// A click opens the colour dialog at the current colour. Cancelling returns an invalid colour,
// which leaves the button unchanged.
QPushButton* colorButton(QWidget* parent, const char* name) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    setColor(b, Qt::white);
    QObject::connect(b, &QPushButton::clicked, b, [b] {
        const QColor c = QColorDialog::getColor(colorOf(b), b->window(), lng("fosMoreColors"));
        if (c.isValid()) setColor(b, c);
    });
    return b;
}
// Two decimals and a 0..max range. Larger values set later are clamped to max.
QDoubleSpinBox* number(QWidget* parent, const char* name, double max) {
    auto* s = new QDoubleSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setDecimals(2);
    s->setRange(0, max);
    return s;
}
// A value of the diagram settings object, read without creating anything.
const JsonValue* member(const JsonValue& o, const char* key) {
    // Checking contains first gives a null pointer for a missing key or a non-object, so nothing
    // is indexed that is not there.
    return o.is_object() && o.contains(key) ? &o[key] : nullptr;
}
} // namespace

// Offers eight fixed sizes as pairs of a display name and the PageSizeId as an int. The int
// becomes the combo item's data and is compared with paperId.
QList<QPair<QString, int>> TFSetDraw::Papers() {
    QList<QPair<QString, int>> out;
    for (QPageSize::PageSizeId id :
         {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::B5, QPageSize::Letter, QPageSize::Legal,
          QPageSize::Executive, QPageSize::Tabloid})
        out.append({QPageSize::name(id), static_cast<int>(id)});
    return out;
}

// Pages are added in the same order as the list items. currentRowChanged then maps row n directly
// to page n.
TFSetDraw::TFSetDraw(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FSetDraw"));
    setWindowTitle(lng("fosSetDiag"));
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    TVOp = new QListWidget(this);
    TVOp->setObjectName(QStringLiteral("TVOp"));
    TVOp->setFixedWidth(160);
    for (const char* id : {"fosEditor", "fosGrid", "fosLeftRuler", "fosTopRuler", "edbPage"})
        TVOp->addItem(lng(id));
    pages = new QStackedWidget(this);
    row->addWidget(TVOp);
    row->addWidget(pages, 1);
    top->addLayout(row, 1);
    connect(TVOp, &QListWidget::currentRowChanged, pages, &QStackedWidget::setCurrentIndex);

    auto* pEditor = new QWidget(pages);
    auto* f0 = new QFormLayout(pEditor);
    cbUnits = new QComboBox(pEditor);
    cbUnits->setObjectName(QStringLiteral("cbUnits"));
    // The item index is the unit value itself. Iniciar selects measUnit and accept stores
    // currentIndex.
    cbUnits->addItems({lng("docUnitCM"), lng("docUnitINCH"), lng("docUnitMM")});
    cbHandles = new QComboBox(pEditor);
    cbHandles->setObjectName(QStringLiteral("cbHandles"));
    cbHandles->addItems({lng("fosClassic"), lng("fosVisio")});
    butColEditor = colorButton(pEditor, "butColEditor");
    f0->addRow(lng("docUnits"), cbUnits);
    f0->addRow(lng("fosHandles"), cbHandles);
    f0->addRow(lng("fosColor"), butColEditor);
    pages->addWidget(pEditor);

    auto* pGrid = new QWidget(pages);
    auto* f1 = new QFormLayout(pGrid);
    ckGridActive = new QCheckBox(lng("fosActive"), pGrid);
    ckForce = new QCheckBox(lng("fosForce"), pGrid);
    ckGridVisible = new QCheckBox(lng("fosVisible"), pGrid);
    ckSnapToRuler = new QCheckBox(lng("fosSnapToRuler"), pGrid);
    ckGridActive->setObjectName(QStringLiteral("ckGridActive"));
    ckForce->setObjectName(QStringLiteral("ckForce"));
    ckGridVisible->setObjectName(QStringLiteral("ckGridVisible"));
    ckSnapToRuler->setObjectName(QStringLiteral("ckSnapToRuler"));
    butColPenGrid = colorButton(pGrid, "butColPenGrid");
    numGridSizeX = number(pGrid, "numGridSizeX", 500);
    numGridSizeY = number(pGrid, "numGridSizeY", 500);
    for (QCheckBox* c : {ckGridActive, ckForce, ckGridVisible, ckSnapToRuler})
        f1->addRow(c);
    f1->addRow(lng("fosGridColor"), butColPenGrid);
    f1->addRow(lng("fosSizeX"), numGridSizeX);
    f1->addRow(lng("fosSizeY"), numGridSizeY);
    pages->addWidget(pGrid);

    // The control pointers are passed by reference, so the lambda assigns the dialog's members. It
    // is called left then top, adding pages 2 and 3 to match the list.
    auto rulerPage = [this](QCheckBox*& vis, QPushButton*& col, QPushButton*& grid, QPushButton*& tick,
                            const char* v, const char* c, const char* g, const char* t) {
        auto* p = new QWidget(pages);
        auto* f = new QFormLayout(p);
        vis = new QCheckBox(lng("fosVisible"), p);
        vis->setObjectName(QString::fromLatin1(v));
        col = colorButton(p, c);
        grid = colorButton(p, g);
        tick = colorButton(p, t);
        f->addRow(vis);
        f->addRow(lng("fosColor"), col);
        f->addRow(lng("fosGridColor"), grid);
        f->addRow(lng("fosTickColor"), tick);
        pages->addWidget(p);
    };
    rulerPage(ckVisibleLeftRuler, butColLeftRuler, butColGridLeftRuler, butColTickLeftRuler,
              "ckVisibleLeftRuler", "butColLeftRuler", "butColGridLeftRuler", "butColTickLeftRuler");
    rulerPage(ckVisibleTopRuler, butColTopRuler, butColGridTopRuler, butColTickTopRuler, "ckVisibleTopRuler",
              "butColTopRuler", "butColGridTopRuler", "butColTickTopRuler");

    auto* pPage = new QWidget(pages);
    auto* f4 = new QFormLayout(pPage);
    cbPaperSize = new QComboBox(pPage);
    cbPaperSize->setObjectName(QStringLiteral("cbPaperSize"));
    for (const auto& p : Papers())
        cbPaperSize->addItem(p.first, p.second);
    // Iniciar blocks this signal while selecting the stored paper and then calls showPaperSize
    // itself.
    connect(cbPaperSize, &QComboBox::currentIndexChanged, this, &TFSetDraw::showPaperSize);
    edWidth = new QLineEdit(pPage);
    edHeight = new QLineEdit(pPage);
    edWidth->setObjectName(QStringLiteral("edWidth"));
    edHeight->setObjectName(QStringLiteral("edHeight"));
    // Width and height are only shown, derived from the paper and orientation, never read back.
    edWidth->setReadOnly(true);
    edHeight->setReadOnly(true);
    lbUnitW = new QLabel(pPage);
    lbUnitH = new QLabel(pPage);
    auto* wRow = new QHBoxLayout;
    wRow->addWidget(edWidth);
    wRow->addWidget(lbUnitW);
    auto* hRow = new QHBoxLayout;
    hRow->addWidget(edHeight);
    hRow->addWidget(lbUnitH);
    cbPageOrient = new QComboBox(pPage);
    cbPageOrient->setObjectName(QStringLiteral("cbPageOrient"));
    cbPageOrient->addItems({lng("docPortrait"), lng("docLandscape")});
    connect(cbPageOrient, &QComboBox::currentIndexChanged, this, &TFSetDraw::showPaperSize);
    f4->addRow(lng("docPageSize"), cbPaperSize);
    f4->addRow(lng("fdeWidth"), wRow);
    f4->addRow(lng("fdeHeight"), hRow);
    f4->addRow(lng("docOrientation"), cbPageOrient);
    // The title, with the unit symbol, is set in Iniciar.
    gbMargins = new QGroupBox(pPage);
    auto* fm = new QFormLayout(gbMargins);
    margPageTop = number(gbMargins, "margPageTop", 1000);
    margPageLeft = number(gbMargins, "margPageLeft", 1000);
    margPageRight = number(gbMargins, "margPageRight", 1000);
    margPageBot = number(gbMargins, "margPageBot", 1000);
    fm->addRow(QStringLiteral("↑"), margPageTop);
    fm->addRow(QStringLiteral("←"), margPageLeft);
    fm->addRow(QStringLiteral("→"), margPageRight);
    fm->addRow(QStringLiteral("↓"), margPageBot);
    f4->addRow(gbMargins);
    pages->addWidget(pPage);

    auto* box = new QDialogButtonBox(this);
    // Cancel asks UnsavedGuard::MayDiscard first, and the dialog closes only if discarding is
    // allowed.
    box->addButton(lng("praSave"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("butAceptar"));
    box->addButton(lng("praCancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("butCancelar"));
    connect(box, &QDialogButtonBox::accepted, this, &TFSetDraw::accept);
    connect(box, &QDialogButtonBox::rejected, this, [this] {
        if (UnsavedGuard::MayDiscard(this)) reject();
    });
    UnsavedGuard::Install(this, [this] { accept(); });
    top->addWidget(box);
    resize(560, 380);
}

// m_openUnit is fixed for this opening. Picking another unit in cbUnits does not convert the shown
// margins, and accept converts them back with the opening unit. With mmPerUnit 10, a 25 mm margin
// shows as 2.50.
void TFSetDraw::Iniciar(const DSettings& s) {
    m_in = s;
    m_result = s;
    m_openUnit = s.measUnit;
    const double mmPerUnit = MmPerUnit(s.measUnit);
    const QString sym = UnitSymbol(s.measUnit);
    // The last paper whose id matches is selected; none when the id is not offered.
    const QSignalBlocker block(cbPaperSize);
    int sel = -1;
    // The loop does not stop at a match, so the last matching item wins.
    for (int i = 0; i < cbPaperSize->count(); ++i)
        if (cbPaperSize->itemData(i).toInt() == s.paperId) sel = i;
    // An index of -1 leaves no paper selected. showPaperSize then returns without changing the
    // width and height, and accept keeps the old paperId.
    cbPaperSize->setCurrentIndex(sel);
    cbPageOrient->setCurrentIndex(s.orientation);
    lbUnitW->setText(sym);
    lbUnitH->setText(sym);
    gbMargins->setTitle(lng("docPageMarginsD") + QStringLiteral("  (") + sym + u')');
    // Called after the unit labels are set, because the blocker stopped the combo's own signal.
    showPaperSize();
    margPageTop->setValue(s.marginTop / mmPerUnit);
    margPageLeft->setValue(s.marginLeft / mmPerUnit);
    margPageRight->setValue(s.marginRight / mmPerUnit);
    margPageBot->setValue(s.marginBottom / mmPerUnit);
    cbUnits->setCurrentIndex(s.measUnit);
    cbHandles->setCurrentIndex(s.handlesStyle);
    setColor(butColEditor, s.background);
    ckGridActive->setChecked(s.snapGrid.active);
    ckForce->setChecked(s.snapGrid.force);
    ckGridVisible->setChecked(s.snapGrid.visible);
    ckSnapToRuler->setChecked(s.snapGrid.snapToRuler);
    setColor(butColPenGrid, s.snapGrid.penColor);
    numGridSizeX->setValue(s.snapGrid.sizeX);
    numGridSizeY->setValue(s.snapGrid.sizeY);
    ckVisibleLeftRuler->setChecked(s.leftRuler.visible);
    setColor(butColLeftRuler, s.leftRuler.color);
    setColor(butColGridLeftRuler, s.leftRuler.gridColor);
    setColor(butColTickLeftRuler, s.leftRuler.tickColor);
    ckVisibleTopRuler->setChecked(s.topRuler.visible);
    setColor(butColTopRuler, s.topRuler.color);
    setColor(butColGridTopRuler, s.topRuler.gridColor);
    setColor(butColTickTopRuler, s.topRuler.tickColor);
    // Opens on the editor page.
    TVOp->setCurrentRow(0);
}

// Divides the paper's size in millimetres by the opening unit's mmPerUnit and swaps the two for
// landscape (index 1). A4 is 210 × 297 mm; with mmPerUnit 10 it shows 21 and 29.7, or 29.7 and 21
// in landscape.
void TFSetDraw::showPaperSize() {
    if (cbPaperSize->currentIndex() < 0) return;
    const QSizeF mm = QPageSize(static_cast<QPageSize::PageSizeId>(cbPaperSize->currentData().toInt()))
                          .size(QPageSize::Millimeter);
    double w = mm.width() / MmPerUnit(m_openUnit), h = mm.height() / MmPerUnit(m_openUnit);
    if (cbPageOrient->currentIndex() == 1) std::swap(w, h);
    edWidth->setText(FormatFloat(QStringLiteral("0.##"), w));
    edHeight->setText(FormatFloat(QStringLiteral("0.##"), h));
}

void TFSetDraw::accept() {
    // Starting from m_in keeps every field this dialog does not show.
    DSettings s = m_in;
    // Margins were shown in the unit the dialog opened with.
    const double mm = MmPerUnit(m_openUnit);
    // For example, 2.5 shown with mmPerUnit 10 becomes 25 mm.
    const double top = margPageTop->value() * mm, left = margPageLeft->value() * mm,
                 right = margPageRight->value() * mm, bottom = margPageBot->value() * mm;
    s.measUnit = cbUnits->currentIndex();
    s.background = colorOf(butColEditor);
    s.handlesStyle = cbHandles->currentIndex();
    s.snapGrid.active = ckGridActive->isChecked();
    s.snapGrid.force = ckForce->isChecked();
    s.snapGrid.visible = ckGridVisible->isChecked();
    s.snapGrid.penColor = colorOf(butColPenGrid);
    // The grid pen style, pen width and grid style are taken from the stored diagram settings when
    // their objects exist. Missing keys fall back to 0, 1 and 0; without a SnapGrid object, m_in's
    // values stay.
    if (const JsonValue* grid = member(Opciones.setDraw, "SnapGrid")) {
        if (const JsonValue* pen = member(*grid, "Pen")) {
            s.snapGrid.penStyle = static_cast<int>(Json::asInt(pen->value("style", JsonValue(0))));
            s.snapGrid.penWidth = static_cast<int>(Json::asInt(pen->value("width", JsonValue(1))));
        }
        s.snapGrid.style = static_cast<int>(Json::asInt(grid->value("style", JsonValue(0))));
    }
    s.snapGrid.sizeX = numGridSizeX->value();
    s.snapGrid.sizeY = numGridSizeY->value();
    s.snapGrid.snapToRuler = ckSnapToRuler->isChecked();
    // The brace order is visible, colour, grid colour, tick colour.
    s.leftRuler = {ckVisibleLeftRuler->isChecked(), colorOf(butColLeftRuler), colorOf(butColGridLeftRuler),
                   colorOf(butColTickLeftRuler)};
    s.topRuler = {ckVisibleTopRuler->isChecked(), colorOf(butColTopRuler), colorOf(butColGridTopRuler),
                  colorOf(butColTickTopRuler)};
    // With no paper selected, the paperId from m_in is kept.
    if (cbPaperSize->currentIndex() >= 0) s.paperId = cbPaperSize->currentData().toInt();
    // Any index other than 1 is stored as portrait (0).
    s.orientation = cbPageOrient->currentIndex() == 1 ? 1 : 0;
    s.marginTop = top;
    s.marginLeft = left;
    s.marginRight = right;
    s.marginBottom = bottom;
    m_result = s;
    // Closes with QDialog::Accepted. m_result holds the new settings.
    QDialog::accept();
}
