/*
 * Runs the dialog for one PlantUML figure: the memo on the left, the SVG preview on the right, and
 * the title below them. syncData sends the text to the server through Async::Run, and
 * RequestFinished puts a good answer into the preview and records in m_drawn which text that
 * picture shows. Save compares the current text with m_drawn; when they differ it asks for a
 * drawing and sets m_acceptWhenDrawn, so the answer ends in Save again and then accept. m_pending
 * keeps one request out at a time, and m_serial, raised by every done, makes answers that arrive
 * after the dialog closed change nothing.
 */
#include "editors/figures/Select.PlantUML.h"

#include "editors/figures/Select.PlantUML.Core.h"
#include "editors/figures/Select.PlantUML.Memo.h"
#include "editors/shared/Editors.Unsaved.h"
#include "platform/Dialogs.h"
#include "foundation/Shared.AsyncTask.h"
#include "foundation/UDM.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const char* const kPlantUmlSite = "https://plantuml.com";

// Grey while the pointer is over the label and green otherwise; the event filter switches it on
// Enter and Leave.
void SetLinkColour(QLabel* label, bool hovered) {
    label->setStyleSheet(hovered ? QStringLiteral("color: #808080;") : QStringLiteral("color: #05AF6E;"));
}
} // namespace

// ---------------------------------------------------------------- preview

TSvgPanel::TSvgPanel(QWidget* parent) : QWidget(parent) {
    // The SVG is painted without filling, so the white palette is what shows around and behind it.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

// The bytes are parsed again on every paint, not here, so any bytes are stored as they are.
void TSvgPanel::SetSvg(const QByteArray& svg) {
    m_svg = svg;
    update();
}

void TSvgPanel::paintEvent(QPaintEvent*) {
    if (m_svg.isEmpty()) return;
    QSvgRenderer renderer(m_svg);
    if (!renderer.isValid()) return;
    QSizeF size = renderer.defaultSize();
    // Falls back to the view box when the SVG has no default size; when both are empty nothing is
    // drawn, which also keeps the divisions below away from zero.
    if (size.isEmpty()) size = renderer.viewBoxF().size();
    if (size.isEmpty()) return;
    const QRectF area = QRectF(rect()).adjusted(8, 8, -8, -8);
    // Scaled down to fit; never enlarged past its own size.
    const qreal scale = qMin(1.0, qMin(area.width() / size.width(), area.height() / size.height()));
    const QSizeF shown = size * scale;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The shown size is centred in the area inside the 8-pixel border.
    renderer.render(&p, QRectF(area.center() - QPointF(shown.width() / 2, shown.height() / 2), shown));
}

// ---------------------------------------------------------------- dialog

TFSelectPlantUML::TFSelectPlantUML(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FSelectPlantUML"));
    setWindowTitle(DM->Lng(QStringLiteral("plantUMLDraw")));

    butSync = new QToolButton(this);
    butSync->setObjectName(QStringLiteral("syncData"));
    butSync->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    butSync->setText(DM->Lng(QStringLiteral("plantUMLSync")));
    butSync->setToolTip(DM->LngHint(QStringLiteral("plantUMLSync")));
    butSync->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    butSync->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    labLink = new QLabel(QStringLiteral("plantuml.com"), this);
    labLink->setObjectName(QStringLiteral("labLink"));
    labLink->setCursor(Qt::PointingHandCursor);
    // The filter recolours the label on hover and opens the site when the mouse button is released
    // over it.
    labLink->installEventFilter(this);
    SetLinkColour(labLink, false);

    memPlant = new TPlantUmlMemo(this);
    memPlant->setObjectName(QStringLiteral("memPlant"));
    HtPanel = new TSvgPanel(this);
    HtPanel->setObjectName(QStringLiteral("HtPanel"));
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(memPlant);
    split->addWidget(HtPanel);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);

    auto* labTitle = new QLabel(DM->Lng(QStringLiteral("docTitle")), this);
    edTitle = new QLineEdit(this);
    edTitle->setObjectName(QStringLiteral("edTitle"));
    labTitle->setBuddy(edTitle);
    butAceptar = new QPushButton(DM->Lng(QStringLiteral("praSave")), this);
    butAceptar->setObjectName(QStringLiteral("butAceptar"));
    butAceptar->setToolTip(DM->LngHint(QStringLiteral("praSave")));
    butCancelar = new QPushButton(DM->Lng(QStringLiteral("praCancel")), this);
    butCancelar->setObjectName(QStringLiteral("butCancelar"));
    // With autoDefault off, a plain Return does not press Save or Cancel; saving by keyboard goes
    // through the Ctrl+Return shortcuts below.
    butAceptar->setAutoDefault(false);
    butCancelar->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(butSync);
    top->addStretch(1);
    top->addWidget(labLink);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(labTitle);
    bottom->addWidget(edTitle, 1);
    bottom->addSpacing(12);
    bottom->addWidget(butAceptar);
    bottom->addWidget(butCancelar);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(split, 1);
    lay->addLayout(bottom);
    resize(980, 600);

    connect(butSync, &QToolButton::clicked, this, &TFSelectPlantUML::syncData);
    connect(butAceptar, &QPushButton::clicked, this, &TFSelectPlantUML::Save);
    connect(butCancelar, &QPushButton::clicked, this, [this] {
        // The dialog is rejected only when UnsavedGuard::MayDiscard returns true.
        if (UnsavedGuard::MayDiscard(this)) reject();
    });
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* sc = new QShortcut(keys, this);
        connect(sc, &QShortcut::activated, this, &TFSelectPlantUML::Save);
    }
    // Only the title sets fCambio as it changes; memo edits are judged by comparing against
    // m_iniPlant.
    connect(edTitle, &QLineEdit::textChanged, this, [this] { fCambio = true; });
    // The guard's save action is Save, and its dirty test is a changed title or picture, or memo
    // text that differs from the loaded text.
    UnsavedGuard::Install(this, [this] { Save(); }, [this] { return fCambio || memPlant->text() != m_iniPlant; });
    connect(memPlant, &QsciScintilla::textChanged, this, &TFSelectPlantUML::onMemoChanged);
}

TFSelectPlantUML::~TFSelectPlantUML() = default;

void TFSelectPlantUML::Iniciar(const QByteArray& aSvg, const QString& aPlant, const QString& aTitle,
                               const QString& aServerUrl) {
    fCurDraw = cdNone;
    // Resets the word list that a Gantt text of an earlier figure may have switched.
    memPlant->SetCompletionWords(PlantUml::CompletionWords());
    m_serverUrl = aServerUrl;
    fSvg = aSvg;
    memPlant->LoadText(aPlant);
    // Read back from the memo after loading, so the dirty test compares the memo's text with the
    // memo's own earlier text.
    m_iniPlant = memPlant->text();
    if (!aSvg.isEmpty()) HtPanel->SetSvg(aSvg);
    // A given picture counts as the drawing of the initial text, so saving without edits fetches
    // nothing; with no picture m_drawn is empty and any text needs drawing first.
    m_drawn = aSvg.isEmpty() ? QString() : PlantUml::RequestText(m_iniPlant);
    m_acceptWhenDrawn = false;
    edTitle->setText(aTitle);
    // Must come after edTitle->setText, whose textChanged signal has just set fCambio.
    fCambio = false;
    memPlant->setModified(false);
    memPlant->setFocus();
}

void TFSelectPlantUML::onMemoChanged() {
    // Once Gantt, the Gantt word list stays until Iniciar resets fCurDraw; only the first line of
    // the memo is tested.
    if (fCurDraw == cdGantt) return;
    if (PlantUml::IsGanttText(memPlant->text(0))) {
        fCurDraw = cdGantt;
        memPlant->SetCompletionWords(PlantUml::GanttCompletionWords());
    }
}

void TFSelectPlantUML::syncData() {
    memPlant->setModified(false);
    const QString text = PlantUml::RequestText(memPlant->text());
    // The modified flag is cleared even when nothing is sent.
    if (text.isEmpty() || m_pending) return;
    const QString base = m_serverUrl;
    m_pending = true;
    m_requested = text;
    butSync->setEnabled(false);
    // The answer carries the serial of this opening; the server base and the text are captured by
    // value for the worker.
    const int serial = m_serial;
    Async::Run<PlantUml::Picture>(
        this, [base, text] { return PlantUml::FetchPicture(base, text); },
        [this, serial](PlantUml::Picture picture) { RequestFinished(serial, picture.svg, picture.detail, false); },
        // No answer at all (no connection, a time-out): the transport's reason is said.
        [this, serial](std::exception_ptr, const QString& why) { RequestFinished(serial, {}, why, true); });
}

void TFSelectPlantUML::RequestFinished(int serial, const QByteArray& svg, const QString& detail, bool failed) {
    // An answer to a dialog that has closed meanwhile changes nothing.
    if (serial != m_serial) return;
    // Failure or success, the request is no longer out and Sync works again.
    m_pending = false;
    butSync->setEnabled(true);
    if (failed || !PlantUml::IsSvg(svg)) {
        // A failed drawing cancels a waiting Save, so the dialog stays open with the error shown.
        m_acceptWhenDrawn = false;
        const QString message = DM->Lng(QStringLiteral("infErrorGetPlantUML"));
        TDialogs::ShowError(detail.isEmpty() ? message : message + QStringLiteral("\n\n") + detail);
        return;
    }
    // A new picture counts as a change even when the text itself is the one loaded.
    fCambio = true;
    HtPanel->SetSvg(svg);
    // The text that was sent, not the current memo text, so edits typed while waiting still differ
    // from m_drawn and the next Save fetches again.
    m_drawn = m_requested;
    if (m_acceptWhenDrawn) {
        m_acceptWhenDrawn = false;
        // Save checks again, so it either accepts or sends the newer text.
        Save();
    }
}

void TFSelectPlantUML::Save() {
    // Three cases follow: no text to draw, a text not drawn yet, or a drawn text that goes on to
    // accept.
    const QString text = PlantUml::RequestText(memPlant->text());
    if (text.isEmpty()) {
        // Nothing to draw: a figure whose text was typed away is not closed as unchanged.
        if (fCambio || memPlant->text() != m_iniPlant) {
            NoTextToDraw();
            return;
        }
    } else if (text != m_drawn || !PlantUml::IsSvg(SvgData())) {
        m_acceptWhenDrawn = true;
        // An earlier request still out is answered first; this one follows.
        if (!m_pending) syncData();
        return;
    }
    accept();
}

void TFSelectPlantUML::NoTextToDraw() {
    TDialogs::ShowError(DM->Lng(QStringLiteral("infPlantUMLNoText")));
    memPlant->setFocus();
}

void TFSelectPlantUML::accept() {
    // With neither title nor picture changed the dialog closes with 5, skipping the drawing and
    // title checks.
    if (!fCambio) {
        done(5);
        return;
    }
    // Only a figure with a drawing goes into the section: a title typed while
    // the drawing failed or never came would store an empty picture.
    if (!PlantUml::IsSvg(SvgData())) {
        // No drawing was asked for a figure without text; one asked for did not come.
        if (PlantUml::RequestText(memPlant->text()).isEmpty()) NoTextToDraw();
        else TDialogs::ShowError(DM->Lng(QStringLiteral("infPlantUMLNoDrawing")));
        return;
    }
    if (edTitle->text().isEmpty()) {
        TDialogs::ShowInfo(DM->Lng(QStringLiteral("infDiagramNeedTitle")), true);
        edTitle->setFocus();
        return;
    }
    // The drawing is checked before the title, so an empty title is only asked for once a picture
    // exists.
    done(QDialog::Accepted);
}

void TFSelectPlantUML::done(int result) {
    // Raising the serial makes every answer still out for this opening fail the serial test in
    // RequestFinished.
    ++m_serial;
    m_pending = false;
    butSync->setEnabled(true);
    QDialog::done(result);
}

QString TFSelectPlantUML::PlantText() const {
    return memPlant->text();
}

QString TFSelectPlantUML::Title() const {
    return edTitle->text();
}

// The preview's bytes: the last good answer, or the picture given to Iniciar.
QByteArray TFSelectPlantUML::SvgData() const {
    return HtPanel->Svg();
}

bool TFSelectPlantUML::eventFilter(QObject* watched, QEvent* event) {
    if (watched == labLink) {
        if (event->type() == QEvent::Enter) SetLinkColour(labLink, true);
        else if (event->type() == QEvent::Leave) SetLinkColour(labLink, false);
        else if (event->type() == QEvent::MouseButtonRelease) TDialogs::ShellOpen(QString::fromLatin1(kPlantUmlSite));
    }
    // The base filter still runs, so the label keeps getting its events.
    return QDialog::eventFilter(watched, event);
}
