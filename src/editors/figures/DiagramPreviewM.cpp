/*
 * Print preview of a diagram, one page at a time. TPagePreviewM paints a page image inside a frame
 * with a drop shadow. TfmDiagramPreviewM keeps the current page and zoom. It works out the control
 * size from the paper size, orientation, zoom and dpi, renders the page to that size, and centres
 * it on a canvas inside a scroll area. SetDiagram must be called before anything is shown, since
 * refresh and printing do nothing without a diagram. Zoom, page changes and resizes all lead back
 * to refresh or centre.
 */
#include "editors/figures/DiagramPreviewM.h"
#include "platform/diagram/Diagram.Image.h"
#include "platform/diagram/Diagram.Scene.h"
#include "platform/ToolBarOverflow.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

void TPagePreviewM::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor frame(0x05, 0xAA, 0x6E);
    const int w = width(), h = height();
    p.setPen(frame);
    p.setBrush(Qt::NoBrush);
    // A frame with a 3 px dark strip on the right and bottom edges. The top-right and bottom-left
    // corners are painted in the window colour so the strip looks offset like a shadow.
    p.drawRect(0, 0, w - 3, h - 3);
    p.fillRect(QRect(w - 3, 3, 3, h - 3), frame);
    p.fillRect(QRect(3, h - 3, w - 3, 3), frame);
    p.fillRect(QRect(w - 3, 0, 3, 3), palette().color(QPalette::Window));
    p.fillRect(QRect(0, h - 3, 3, 3), palette().color(QPalette::Window));
    // The page image is scaled into the inner area, clipped so it cannot cover the frame.
    const QRect target(1, 1, w - 4, h - 4);
    p.setClipRect(target);
    if (!FPage.isNull()) p.drawImage(target, FPage);
}

TfmDiagramPreviewM::TfmDiagramPreviewM(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmDiagramPreviewM"));
    setWindowTitle(QStringLiteral("Vista previa del diagrama"));
    setWindowState(Qt::WindowMaximized);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    auto* tb = new QToolBar(this);
    ToolBarOverflow::Install(tb);
    QAction* prev = tb->addAction(QStringLiteral("◀"), this, &TfmDiagramPreviewM::previousPage);
    prev->setToolTip(QStringLiteral("Página anterior"));
    m_pageLabel = new QLabel(tb);
    m_pageLabel->setObjectName(QStringLiteral("lbPage"));
    tb->addWidget(m_pageLabel);
    QAction* next = tb->addAction(QStringLiteral("▶"), this, &TfmDiagramPreviewM::nextPage);
    next->setToolTip(QStringLiteral("Página siguiente"));
    QAction* print = tb->addAction(QStringLiteral("Imprimir"), this, &TfmDiagramPreviewM::printDiagram);
    print->setToolTip(QStringLiteral("Imprimir"));
    m_zoomButton = new QToolButton(tb);
    m_zoomButton->setObjectName(QStringLiteral("butZoom"));
    m_zoomButton->setPopupMode(QToolButton::InstantPopup);
    auto* zm = new QMenu(m_zoomButton);
    for (int z : {500, 200, 150, 100, 75, 50, 25, 10})
        zm->addAction(QStringLiteral("%1%").arg(z), this, [this, z] { setZoom(z / 100.0); });
    m_zoomButton->setMenu(zm);
    tb->addWidget(m_zoomButton);
    QAction* close = tb->addAction(QStringLiteral("✕"), this, &QDialog::reject);
    close->setToolTip(QStringLiteral("Cerrar"));
    l->addWidget(tb);
    m_scroll = new QScrollArea(this);
    // The canvas is not resized by the scroll area; centre() sets its size so it can be larger
    // than the view and scroll.
    m_scroll->setWidgetResizable(false);
    m_canvas = new QWidget;
    FPagePreview = new TPagePreviewM(m_canvas);
    FPagePreview->setObjectName(QStringLiteral("PagePreview"));
    m_scroll->setWidget(m_canvas);
    // The viewport gets its size after the window's own resize (and again when
    // the scroll bars come or go): the page is centred each time.
    m_scroll->viewport()->installEventFilter(this);
    l->addWidget(m_scroll, 1);
    resize(1000, 700);
}

QSize TfmDiagramPreviewM::PageControlSize(const QSizeF& paperMm, int orientation, double zoom,
                                          double dpiValue) {
    // Paper millimetres are turned to pixels at the zoom and dpi, plus 5 px for the frame and
    // shadow. For A4 at 96 dpi and 100%: 210/25.4*96 ≈ 794 → 799 and 297/25.4*96 ≈ 1123 → 1128.
    // Orientation 1 swaps them.
    const int w = static_cast<int>(std::lround(paperMm.width() / 25.4 * zoom * dpiValue)) + 5;
    const int h = static_cast<int>(std::lround(paperMm.height() / 25.4 * zoom * dpiValue)) + 5;
    return orientation == 1 ? QSize(h, w) : QSize(w, h);
}

int TfmDiagramPreviewM::CentredOffset(int client, int page) {
    // The page is centred when it fits with 6 px to spare on each side; otherwise it sits 6 px in.
    // For example, client 800 and page 600 give 100, while page 790 gives 6.
    return page < client - 12 ? (client - page) / 2 : 6;
}

void TfmDiagramPreviewM::SetDiagram(TDiagram* d) {
    FDiagram = d;
    // A new diagram always starts on page 1 at 100%.
    FCurPage = 1;
    FZoomRatio = 1.0;
    refresh();
}

void TfmDiagramPreviewM::setZoom(double ratio) {
    FZoomRatio = ratio;
    refresh();
}

void TfmDiagramPreviewM::nextPage() {
    // Moving past the last page is ignored, and moving before page 1 is ignored below.
    if (FDiagram && FCurPage < FDiagram->pageCount()) {
        ++FCurPage;
        refresh();
    }
}

void TfmDiagramPreviewM::previousPage() {
    if (FCurPage > 1) {
        --FCurPage;
        refresh();
    }
}

void TfmDiagramPreviewM::refresh() {
    if (!FDiagram) return;
    m_pageLabel->setText(QString::asprintf("Página %d/%d", FCurPage, FDiagram->pageCount()));
    // The zoom text is truncated to whole percents.
    m_zoomButton->setText(QString::asprintf("%d%%", static_cast<int>(FZoomRatio * 100)));
    const DSettings& s = FDiagram->settings();
    const QSizeF mm = QPageSize(static_cast<QPageSize::PageSizeId>(s.paperId)).size(QPageSize::Millimeter);
    // A positive dpi member overrides the screen's logical dpi.
    const double res = dpi > 0 ? dpi : logicalDpiX();
    const QSize size = PageControlSize(mm, s.orientation, FZoomRatio, res);
    FPagePreview->resize(size);
    // The page is rendered without the 5 px border, so it fills only the inner area.
    FPagePreview->FPage = RenderDiagramPage(*FDiagram, FCurPage, QSize(size.width() - 5, size.height() - 5));
    centre();
    FPagePreview->update();
}

void TfmDiagramPreviewM::centre() {
    const QSize client = m_scroll->viewport()->size();
    const QSize page = FPagePreview->size();
    // The canvas is at least the view and at least the page plus a 6 px margin on both sides, so
    // the scroll bars show only when the page does not fit.
    m_canvas->resize(std::max(client.width(), page.width() + 12),
                     std::max(client.height(), page.height() + 12));
    FPagePreview->move(CentredOffset(client.width(), page.width()),
                       CentredOffset(client.height(), page.height()));
}

bool TfmDiagramPreviewM::eventFilter(QObject* o, QEvent* e) {
    if (m_scroll && o == m_scroll->viewport() && e->type() == QEvent::Resize) centre();
    // The event is always passed on, so the viewport still handles its own resize.
    return QDialog::eventFilter(o, e);
}

void TfmDiagramPreviewM::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    centre();
}

void TfmDiagramPreviewM::keyPressEvent(QKeyEvent* e) {
    // Shift switches the scroll keys to the horizontal bar.
    QScrollBar* bar = (e->modifiers() & Qt::ShiftModifier) ? m_scroll->horizontalScrollBar()
                                                           : m_scroll->verticalScrollBar();
    switch (e->key()) {
    case Qt::Key_PageUp:
        bar->setValue(bar->value() - bar->pageStep());
        return;
    case Qt::Key_PageDown:
        bar->setValue(bar->value() + bar->pageStep());
        return;
    case Qt::Key_Home:
        bar->setValue(bar->minimum());
        return;
    case Qt::Key_End:
        bar->setValue(bar->maximum());
        return;
    case Qt::Key_Up:
    case Qt::Key_Left:
        bar->setValue(bar->value() - bar->singleStep());
        return;
    case Qt::Key_Down:
    case Qt::Key_Right:
        bar->setValue(bar->value() + bar->singleStep());
        return;
    default:
        // Keys not listed here, Escape included, keep the dialog's usual handling.
        QDialog::keyPressEvent(e);
    }
}

void TfmDiagramPreviewM::printDiagram() {
    if (!FDiagram) return;
    QPrinter printer(QPrinter::HighResolution);
    const DSettings& s = FDiagram->settings();
    printer.setPageSize(QPageSize(static_cast<QPageSize::PageSizeId>(s.paperId)));
    printer.setPageOrientation(s.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Full-page mode lets the page rect below cover the whole sheet, not only the printable area.
    printer.setFullPage(true);
    QPrintDialog dlg(&printer, this);
    if (dlg.exec() != QDialog::Accepted) return;
    QPainter p(&printer);
    const int pages = FDiagram->pageCount();
    // All pages are printed, not only the one shown. A page break goes before every page after the
    // first.
    for (int i = 1; i <= pages; ++i) {
        if (i > 1) printer.newPage();
        const QRect r = printer.pageLayout().fullRectPixels(printer.resolution());
        p.drawImage(r, RenderDiagramPage(*FDiagram, i, r.size() / 2));
    }
}
