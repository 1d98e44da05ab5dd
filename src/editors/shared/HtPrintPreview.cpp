/*
 * Lays out an HTML document as PDF and shows its pages in a scrollable grid, then prints them. The
 * PDF bytes in m_pdf are the shared state: prepare or preparePdf fills them, and every rebuild,
 * page render and print reloads the document from them. View mode, zoom mode and the current page
 * choose which pages rebuild draws and at what scale. rebuild replaces the whole canvas each time
 * it runs.
 */
#include "editors/shared/HtPrintPreview.h"
#include "platform/Dialogs.h"
#include "foundation/UDM.h"
#include "platform/ToolBarOverflow.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <poppler/qt6/poppler-qt6.h>

namespace {
// An index past the end of the language texts gives an empty text, so a short list leaves menu
// entries blank instead of failing.
QString entry(const QStringList& l, int i) {
    return i < l.size() ? l[i] : QString();
}
} // namespace

THtPrintPreview::THtPrintPreview(const QString& html, const QStringList& lng, const QString& css,
                                 const QString& caption, int width, int height, QWidget* parent)
    : QDialog(parent), m_html(html), m_css(css), m_lng(lng) {
    setObjectName(QStringLiteral("HtPrintPreview"));
    setWindowTitle(caption);
    resize(width, height);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    auto* tb = new QToolBar(this);
    ToolBarOverflow::Install(tb);
    tb->addAction(QStringLiteral("Imprimir"), this, &THtPrintPreview::print)
        ->setToolTip(QStringLiteral("Imprimir"));
    tb->addAction(QStringLiteral("◀"), this, &THtPrintPreview::previousPage);
    m_pageLabel = new QLabel(tb);
    tb->addWidget(m_pageLabel);
    tb->addAction(QStringLiteral("▶"), this, &THtPrintPreview::nextPage);
    m_viewButton = new QToolButton(tb);
    m_viewButton->setObjectName(QStringLiteral("butViewMode"));
    m_viewButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_viewButton);
    auto add = [&](int idx, const std::function<void()>& f) {
        QAction* a = menu->addAction(entry(m_lng, idx), this, f);
        m_viewActions << a;
    };
    // Each entry index here must match the table in setViewMode so that the button shows the
    // chosen mode's text.
    add(13, [this] { setZoomMode(zmFitToWindow); });
    add(14, [this] { setViewMode(vmColumns); });
    add(15, [this] { setViewMode(vmPages); });
    add(16, [this] { setViewMode(vmContinuous); });
    add(17, [this] { setZoomMode(zmPageWidth); });
    add(18, [this] { setViewMode(vmTwoPages); });
    m_viewButton->setMenu(menu);
    tb->addWidget(m_viewButton);
    l->addWidget(tb);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setBackgroundRole(QPalette::Dark);
    l->addWidget(m_scroll, 1);
    // Runs after m_scroll and m_pageLabel exist, because rebuild uses them.
    setViewMode(vmContinuous);
}

bool THtPrintPreview::prepare(const Paged::Options& options) {
    // The wait cursor is restored before any error box, so the box is not shown under it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Paged::Outcome out = Paged::RenderPdf(m_html, m_css, m_pdf, options);
    QApplication::restoreOverrideCursor();
    if (!out.ok()) {
        // A cleared m_pdf makes pageCount() zero, which turns paging, resizing and printing into
        // no-ops.
        m_pdf.clear();
        TDialogs::ShowError((DM ? DM->Lng(QStringLiteral("infPreviewFailed")) : QString()) +
                            QStringLiteral("\n") + out.detail);
        return false;
    }
    return preparePdf(m_pdf);
}

bool THtPrintPreview::preparePdf(const QByteArray& pdf) {
    m_pdf = pdf;
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(m_pdf);
    if (!doc || doc->isLocked() || doc->numPages() < 1) {
        m_pdf.clear();
        TDialogs::ShowError(DM ? DM->Lng(QStringLiteral("infPreviewFailed")) : QString());
        return false;
    }
    m_pageCount = doc->numPages();
    // Pages are fitted by the largest one, so that landscape pages among
    // portrait ones fit as well.
    m_pagePoints = QSizeF();
    // For example, with a 595×842 portrait page and an 842×595 landscape page, the fitting size is
    // 842×842.
    for (int i = 0; i < doc->numPages(); ++i)
        if (std::unique_ptr<Poppler::Page> page = doc->page(i))
            m_pagePoints = m_pagePoints.expandedTo(page->pageSizeF());
    m_page = 0;
    rebuild();
    return true;
}

void THtPrintPreview::setViewMode(ViewMode m) {
    m_view = m;
    // Indexed by ViewMode's order: continuous, columns, pages, two pages.
    const int idx[] = {16, 14, 15, 18};
    m_viewButton->setText(entry(m_lng, idx[m]));
    rebuild();
}

void THtPrintPreview::setZoomMode(ZoomMode z) {
    m_zoom = z;
    rebuild();
}

void THtPrintPreview::nextPage() {
    const int step = m_view == vmTwoPages ? 2 : 1;
    // For example, with 5 pages in two-page view, page 2 moves to 4, but page 4 stays because 6 is
    // not below 5.
    if (m_page + step < pageCount()) {
        m_page += step;
        rebuild();
    }
}

void THtPrintPreview::previousPage() {
    const int step = m_view == vmTwoPages ? 2 : 1;
    if (m_page > 0) {
        // Clamped at 0, so from page 1 in two-page view the view goes back to page 0.
        m_page = std::max(0, m_page - step);
        rebuild();
    }
}

QList<int> THtPrintPreview::shownPages() const {
    QList<int> out;
    const int n = pageCount();
    if (m_view == vmPages) {
        if (m_page < n) out << m_page;
    } else if (m_view == vmTwoPages) {
        for (int i = m_page; i < std::min(n, m_page + 2); ++i)
            out << i;
    } else {
        // Continuous and column views show every page, whatever the current page is.
        for (int i = 0; i < n; ++i)
            out << i;
    }
    return out;
}

QImage THtPrintPreview::renderPage(int index, double scale) const {
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(m_pdf);
    if (!doc) return {};
    doc->setRenderHint(Poppler::Document::Antialiasing);
    doc->setRenderHint(Poppler::Document::TextAntialiasing);
    std::unique_ptr<Poppler::Page> page = doc->page(index);
    // PDF sizes are in points, 72 to the inch, so a scale of 1 renders one pixel per point.
    return page ? page->renderToImage(72.0 * scale, 72.0 * scale) : QImage();
}

void THtPrintPreview::rebuild() {
    auto* canvas = new QWidget;
    auto* grid = new QGridLayout(canvas);
    grid->setSpacing(12);
    const QList<int> pages = shownPages();
    m_pageLabel->setText(pageCount() ? QString::asprintf("%d/%d", m_page + 1, pageCount()) : QString());
    if (!pages.isEmpty() && !m_pagePoints.isEmpty()) {
        // Continuous and single-page views use one column, two-page view two, and column view
        // three.
        const int cols = m_view == vmContinuous || m_view == vmPages ? 1 : m_view == vmTwoPages ? 2 : 3;
        const QSize vp = m_scroll->viewport()->size();
        // Each column's width is the viewport minus the 12-pixel gaps on both sides of the
        // columns. For example, an 800-pixel viewport with one column gives 776, and a 595-point
        // page then gets a scale of about 1.30.
        const double availW = (vp.width() - 12.0 * (cols + 1)) / cols;
        double scale = availW / m_pagePoints.width();
        // For example, a 600-pixel-high viewport and an 842-point page limit the scale to about
        // 0.68.
        if (m_zoom == zmFitToWindow) scale = std::min(scale, (vp.height() - 24.0) / m_pagePoints.height());
        // A tiny or empty viewport still gives a visible, non-zero scale.
        scale = std::max(scale, 0.05);
        for (int i = 0; i < pages.size(); ++i) {
            auto* label = new QLabel(canvas);
            label->setPixmap(QPixmap::fromImage(renderPage(pages[i], scale)));
            grid->addWidget(label, i / cols, i % cols, Qt::AlignHCenter | Qt::AlignTop);
        }
    }
    // An empty stretching row under the pages keeps them at the top.
    grid->setRowStretch(grid->rowCount(), 1);
    // QScrollArea deletes the canvas it held before, so each rebuild drops the old images.
    m_scroll->setWidget(canvas);
    m_canvas = canvas;
}

void THtPrintPreview::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // The scroll area gets its new size from the layout after this event: the
    // pages are fitted to it once that has happened.
    QMetaObject::invokeMethod(
        this, [this] {
            if (pageCount() > 0) rebuild();
        },
        Qt::QueuedConnection);
}

void THtPrintPreview::print() {
    if (pageCount() == 0) return;
    QPrinter printer(QPrinter::HighResolution);
    // The whole paper is used, and each page image is stretched to the full page rectangle.
    printer.setFullPage(true);
    QPrintDialog dlg(&printer, this);
    if (dlg.exec() != QDialog::Accepted) return;
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(m_pdf);
    if (!doc) return;
    QPainter p(&printer);
    for (int i = 0; i < doc->numPages(); ++i) {
        if (i > 0) printer.newPage();
        const QRect r = printer.pageLayout().fullRectPixels(printer.resolution());
        const QImage img = doc->page(i)->renderToImage(printer.resolution(), printer.resolution());
        p.drawImage(r, img);
    }
}

void ShowHtPrintPreview(const QString& html, const QStringList& lng, const QString& css,
                        const QString& caption, int width, int height) {
    // Parented to the active window, so the modal preview sits over the window that asked for it.
    THtPrintPreview w(html, lng, css, caption, width, height, QApplication::activeWindow());
    if (!w.prepare()) return;
    w.exec();
}
