#pragma once
// The editor of a data-template section: a fields page where typed fields are
// added, changed, ordered and removed, and a records page where records are
// entered through controls made from the fields, with a read-only grid of all
// records. OK writes the section's DATA and re-renders the data tables bound
// to the template.
#include "foundation/UDM.Records.h"
#include "foundation/UDM.Tables.h"

#include <QDialog>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class SqlDatabase;

class TFEdDataTemplate : public QDialog {
    Q_OBJECT
public:
    explicit TFEdDataTemplate(QWidget* parent = nullptr);
    ~TFEdDataTemplate() override;
    // Reads the DATA of section idSection. False (after a message) when it
    // does not parse; the dialog is then not to be shown.
    bool Iniciar(SqlDatabase& db, int idSection, const DataTables::TableRenderContext& ctx);
    const JsonValue& Document() const { return jsonTem; }
    DataTemplate::TemplateRecordSet* Records() const { return m_records; }
    QWidget* EntryControl(int field) const;

    // Picks a picture file for an image field; tests replace it.
    std::function<QString(QWidget* parent)> PicturePicker;

    QTabWidget* pages = nullptr;
    QWidget *TabFields = nullptr, *TabData = nullptr;
    QAction *addField = nullptr, *delField = nullptr, *acepField = nullptr, *cancelField = nullptr,
            *upField = nullptr, *downField = nullptr;
    QTreeWidget* twFields = nullptr;
    QLineEdit *edIdent = nullptr, *edTitulo = nullptr, *edFormat = nullptr;
    QComboBox* cbType = nullptr;
    QPushButton* btList = nullptr;
    QSpinBox* seDecimals = nullptr;
    QLabel* lbFormat = nullptr;
    QScrollArea* panEntry = nullptr;
    QTableView* gridData = nullptr;

private:
    bool onFieldsPage() const;
    void fillFieldList();
    void setRow(QTreeWidgetItem* row, const DataTemplate::TemplateField& f);
    void showField(int pos);
    void clearEditor();
    void editorChanged();
    void typeChanged();
    void rowSelected();
    void restoreFieldActions();
    void updateMoveActions();

    void doAdd();
    void doDelete();
    void doAccept();
    void doCancel();
    void doMove(int delta);
    void acceptField();
    void editList();

    void pageChanged(int index);
    void syncRecords();
    void buildDataPage();
    void fillEntryControls();
    void recordStateChanged(bool changed = true);
    void choosePicture(int field);
    void butAceptar();
    // Whether the dialog holds something that OK would store: a field typed
    // and not accepted, a record being typed, or fields or records that
    // differ from those read.
    bool HasChanges();
    QList<QVector<QVariant>> currentRows() const;

    SqlDatabase* m_db = nullptr;
    int m_idSection = 0;
    DataTables::TableRenderContext m_ctx;
    JsonValue jsonTem;
    DataTemplate::TemplateRecordSet* m_records = nullptr;
    QList<QWidget*> m_controls; // entry control per field (null for none)
    QString m_listText;          // list text of the field in the editor

    int posFld = -1;
    bool fAdding = false;
    bool fHayCambio = false;
    bool fFillData = false;
    bool fCambioFields = false;
    bool fCambioData = false;
    QWidget* focusControl = nullptr;
    QStringList fCambioFlds;
    QString m_loadedFields;                     // the fields as read, as JSON text
    QList<QVector<QVariant>> m_loadedRecords;   // the records as read, by type
    QList<QVector<QVariant>> m_rowsAtBuild;     // the records when the data page was built
};
