#pragma once
// The member text of a UML class block typed as plain lines ("- id", "+ Guardar()").
#include <QDialog>

class QPlainTextEdit;

class TFDataDiagram : public QDialog {
    Q_OBJECT
public:
    explicit TFDataDiagram(QWidget* parent = nullptr);
    void Iniciar(const QString& aText);
    QString Data() const;
    QPlainTextEdit* MemData;
};
