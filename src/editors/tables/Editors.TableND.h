#pragma once
// Settings of a plain table: width, frame, the colours of odd and even rows and
// its title; for a new table also the number of columns and rows. Returns
// the settings as JSON (ViewData) and CSS (CssTable); the caller stores them.
#include "editors/tables/Editors.TableND.Core.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class SqlDatabase;

class TFTableND : public QDialog {
    Q_OBJECT
public:
    explicit TFTableND(QWidget* parent = nullptr);
    // Opens an existing table: its title, number, width, rows and columns; the
    // settings are read from its TABLEDATA row.
    void Iniciar(SqlDatabase& db, const QString& Title, int idTb, int aWidth, int aRows, int aCols);
    QString ViewData() const;
    QString CssTable() const;
    PlainTable::Settings CurrentSettings() const;
    // The title, the width in percent and, for a new table, its rows and columns.
    QString Title() const;
    int TableWidth() const;
    int Rows() const;
    int Cols() const;

    QLineEdit* edTitle = nullptr;
    QSpinBox* seTableWidth = nullptr;
    QSpinBox* SENumCols = nullptr;
    QSpinBox* SENumRows = nullptr;
    QSpinBox* seFrameWidth = nullptr;
    QPushButton* cbFrameColor = nullptr;
    QPushButton* cbColor1 = nullptr;
    QPushButton* cbColor2 = nullptr;

private:
    void butAceptar();
    bool isEdit = false;
    JsonValue jsonTb;
    int fIniWidth = 0;
    QString fIniTitle;
    QLabel* lbCols = nullptr;
    QLabel* lbRows = nullptr;
};
