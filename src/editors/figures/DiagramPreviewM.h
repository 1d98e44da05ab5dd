#pragma once
// The print preview of a diagram: one page at a time, zoom, previous and next
// page, print.
#include <QDialog>
#include <QImage>
#include <QWidget>

class QLabel;
class QScrollArea;
class QToolButton;
class TDiagram;

class TPagePreviewM : public QWidget {
    Q_OBJECT
public:
    explicit TPagePreviewM(QWidget* parent = nullptr) : QWidget(parent) {}
    QImage FPage;

protected:
    void paintEvent(QPaintEvent*) override;
};

class TfmDiagramPreviewM : public QDialog {
    Q_OBJECT
public:
    explicit TfmDiagramPreviewM(QWidget* parent = nullptr);
    void SetDiagram(TDiagram* d);
    // Size of the page control for a paper (millimetres) at a zoom and a screen resolution.
    static QSize PageControlSize(const QSizeF& paperMm, int orientation, double zoom, double dpi);
    // Left (or top) of the page inside a client of the given extent.
    static int CentredOffset(int client, int page);

    void setZoom(double ratio);
    void nextPage();
    void previousPage();
    void printDiagram();
    int currentPage() const { return FCurPage; }
    double zoom() const { return FZoomRatio; }
    QLabel* pageLabel() const { return m_pageLabel; }
    QToolButton* zoomButton() const { return m_zoomButton; }
    TPagePreviewM* pagePreview() const { return FPagePreview; }
    // Screen resolution used for the page size (the widget's logical resolution unless set).
    double dpi = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void refresh();
    void centre();

    TDiagram* FDiagram = nullptr;
    TPagePreviewM* FPagePreview = nullptr;
    double FZoomRatio = 1.0;
    int FCurPage = 1;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_canvas = nullptr;
    QLabel* m_pageLabel = nullptr;
    QToolButton* m_zoomButton = nullptr;
};
