#pragma once
// The values of a list field of a data template: typed, ordered and removed
// in an editable list (Insert adds, Delete removes, Ctrl+Up / Ctrl+Down move).
#include <QDialog>

class QListWidget;

class TFEdList : public QDialog {
    Q_OBJECT
public:
    explicit TFEdList(QWidget* parent = nullptr);
    // Fills the list with the lines of the list text.
    void Iniciar(const QString& aLista);
    // The values as list text, each line ended by CR LF.
    QString ListValues() const;
    bool HayCambio() const { return hayCambio; }

    QListWidget* lbList = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void butAceptar();
    bool ignoreChange = false;
    bool hayCambio = false;
};
