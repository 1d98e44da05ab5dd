#pragma once
// The whole HTML of the section editor's document and its style sheet, as text;
// the HTML can be edited, the styles are shown only.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TFTestHeml : public QDialog {
    Q_OBJECT
public:
    explicit TFTestHeml(QWidget* parent = nullptr);
    // editable false: the HTML is shown only and the dialog just closes.
    void Iniciar(const QString& aCode, const QString& aStyles, bool editable = true);
    QString HtmlTxt() const;
    QPlainTextEdit* MemInfo;
    QPlainTextEdit* MemStyles;
    QPushButton* butAceptar = nullptr;
};
