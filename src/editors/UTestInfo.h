#pragma once
// The whole HTML of the section editor's document and its style sheet, as text;
// the HTML can be edited, the styles are shown only.
#include <QDialog>

class QPlainTextEdit;

class TFTestHeml : public QDialog {
    Q_OBJECT
public:
    explicit TFTestHeml(QWidget* parent = nullptr);
    void Iniciar(const QString& aCode, const QString& aStyles);
    QString HtmlTxt() const;
    QPlainTextEdit* MemInfo;
    QPlainTextEdit* MemStyles;
};
