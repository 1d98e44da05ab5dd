#pragma once
#include <QDialog>

class QLabel;

// The about window: version, author line and the product's web address.
class TFInfo : public QDialog {
    Q_OBJECT
public:
    explicit TFInfo(QWidget* parent = nullptr);
    QLabel* lbLink;
    static QString WebAddress();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* obj, QEvent* event) override;
};
