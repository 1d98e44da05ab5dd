#pragma once
// The print preview of an HTML document: the document is laid out into print
// pages, which are shown one by one, two by two, in columns or continuously,
// fitted to the window or to the page width, and can be printed.
#include "platform/Paged.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QStringList>

class QAction;
class QLabel;
class QScrollArea;
class QToolButton;
class QWidget;

class THtPrintPreview : public QDialog {
    Q_OBJECT
public:
    enum ViewMode { vmContinuous, vmColumns, vmPages, vmTwoPages };
    enum ZoomMode { zmFitToWindow, zmPageWidth };

    // Texts of the view menu: entries 13 to 18 of lng.
    THtPrintPreview(const QString& html, const QStringList& lng, const QString& css, const QString& caption,
                    int width, int height, QWidget* parent = nullptr);
    // Lays the document out; false (with the reason shown) when it cannot be done.
    bool prepare(const Paged::Options& options = {});
    // Shows pdf, a layout of the document made elsewhere (behind a progress
    // box); false (with the reason shown) when it cannot be read.
    bool preparePdf(const QByteArray& pdf);
    int pageCount() const { return m_pdf.isEmpty() ? 0 : m_pageCount; }
    ViewMode viewMode() const { return m_view; }
    void setViewMode(ViewMode m);
    void setZoomMode(ZoomMode z);
    int currentPage() const { return m_page; }
    void nextPage();
    void previousPage();
    QToolButton* viewButton() const { return m_viewButton; }
    QList<QAction*> viewActions() const { return m_viewActions; }
    // Pages shown at the moment (0-based indexes).
    QList<int> shownPages() const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void rebuild();
    void print();
    QImage renderPage(int index, double scale) const;

    QString m_html, m_css;
    QStringList m_lng;
    QByteArray m_pdf;
    int m_pageCount = 0;
    QSizeF m_pagePoints;
    ViewMode m_view = vmContinuous;
    ZoomMode m_zoom = zmPageWidth;
    int m_page = 0;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_canvas = nullptr;
    QToolButton* m_viewButton = nullptr;
    QLabel* m_pageLabel = nullptr;
    QList<QAction*> m_viewActions;
};

// Shows the preview modally (the print command of a project).
void ShowHtPrintPreview(const QString& html, const QStringList& lng, const QString& css,
                        const QString& caption, int width, int height);
