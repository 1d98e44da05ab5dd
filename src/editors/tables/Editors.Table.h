#pragma once
// The designer of a data table: the template whose records it shows, the
// fields shown as columns (widths summing to 100, one optional group column),
// table, header, column and footer styles with a statistic per column, and a
// preview of the rules. OK writes the TABLEDATA row (VIEWDATA and TBSTYLE)
// and gives the table's HTML.
#include "foundation/UDM.Tables.h"
#include "platform/Json.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTextBrowser;
class QTreeWidget;
class SqlDatabase;

class TFEdTable : public QDialog {
    Q_OBJECT
public:
    explicit TFEdTable(QWidget* parent = nullptr);
    // IdTable 0 for a new table (created in section idSection of project
    // idProject); aTitle: the caption text shown in the section (may be empty).
    void Iniciar(SqlDatabase& db, int IdTable, const QString& aTitle, int idProject, int idSection,
                 const DataTables::TableRenderContext& ctx);
    // After OK: the table's HTML.
    QString HtmlTable() const { return m_html; }
    int IdTable() const { return fIdTable; }
    const JsonValue& TableJson() const { return jsonTable; }
    // The six preview rules (table, header, odd, even, footer, column).
    QStringList PreviewRules() const;

    QComboBox* cbTemplates = nullptr;
    QListWidget* lbFields = nullptr;
    QTreeWidget* twColumns = nullptr;
    QPushButton *btFieldRight = nullptr, *btFieldLeft = nullptr, *btUpColumn = nullptr, *btDownColumn = nullptr;
    QPushButton* btSame = nullptr;
    QLabel* lbWidthSum = nullptr;
    QLineEdit* edTitle = nullptr;
    // Table and header.
    QSpinBox *seWidth = nullptr, *seGridWidth = nullptr, *seTitSize = nullptr, *seTitBorderWidth = nullptr;
    QComboBox *cbAlign = nullptr, *cbTitFont = nullptr, *cbTitAlign = nullptr, *cbTitBorderStyle = nullptr;
    QPushButton *cbGridColor = nullptr, *cbColor1 = nullptr, *cbColor2 = nullptr, *cbTitColor = nullptr,
                *cbTitBackColor = nullptr, *cbTitBorderColor = nullptr;
    QCheckBox *ckTitBold = nullptr, *ckTitItalic = nullptr, *ckTitUnderline = nullptr;
    // Column and footer.
    QComboBox *cbColFont = nullptr, *cbColAlign = nullptr, *cbFootFont = nullptr, *cbFootAlign = nullptr,
              *cbFootStyle = nullptr;
    QSpinBox *seColSize = nullptr, *seColWidth = nullptr, *seFootSize = nullptr;
    QCheckBox *ckColBold = nullptr, *ckColItalic = nullptr, *ckColUnderline = nullptr, *ckColColor = nullptr,
              *ckGroup = nullptr, *ckFootBold = nullptr, *ckFootItalic = nullptr, *ckFootUnderline = nullptr,
              *ckFootColor = nullptr;
    QPushButton *cbColColor = nullptr, *cbColBackColor = nullptr, *cbFootColor = nullptr, *cbFootBackColor = nullptr;
    QLineEdit *edPreFoot = nullptr, *edFormatFoot = nullptr;
    QTextBrowser* preview = nullptr;
    QPlainTextEdit* memRules = nullptr;

private:
    void buildUi();
    QWidget* buildTableGroup();
    QWidget* buildColumnGroup();
    void bindData();
    void bindColumn();

    void fillFromTable();
    void fillColumnList();
    void fillColumnControls();
    void loadTemplate(int index);
    void updateActions();
    void checkWidthSum();
    void rebuildPreview();

    void fieldRight();
    void fieldLeft();
    void moveColumn(int delta);
    void groupChanged(bool checked);
    void footerStyleChanged(int style);
    void sameSettings();
    void butAceptar();

    JsonValue& data();
    JsonValue& columns();
    JsonValue* selectedStyle();

    SqlDatabase* m_db = nullptr;
    DataTables::TableRenderContext m_ctx;
    int fIdTable = 0;
    int fIdData = 0;
    int fIdFld = -1;
    int fIdxReadData = -1;
    int m_idProject = 0;
    int m_idSection = 0;
    JsonValue jsonTable;
    JsonValue jsonTem;
    bool fReading = false;
    bool fIni = false;
    QString m_html;
    QWidget* m_columnBox = nullptr;
    QWidget* m_footerBox = nullptr;
};
