#pragma once
// Controls bound to a field of a Query's current row, a navigator bar, and
// a grid column that picks a row of a lookup query and stores its key.
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

class Query;
class QLineEdit;
class QPlainTextEdit;
class QAction;

// Keeps a line edit or a memo equal to a field of the query's current row.
// Typing puts the row in edit state (an empty query gets a new row) and writes
// the field; the query is posted by whoever posts it. Memos keep CR LF line
// ends in the field.
class TFieldLink : public QObject {
    Q_OBJECT
public:
    TFieldLink(Query* query, const QString& field, QLineEdit* edit, int maxLength = 0);
    TFieldLink(Query* query, const QString& field, QPlainTextEdit* memo);
    // Reads the field into the control again.
    void load();

private:
    void connectQuery();
    void onUserEdit();

    Query* m_query;
    QString m_field;
    QPointer<QLineEdit> m_edit;
    QPointer<QPlainTextEdit> m_memo;
    bool m_loading = false;
    bool m_writing = false;
};

// Ends the cell editors open in the lists of rows under root (only those showing
// `query` when one is given): with commit the typed text goes into the row
// first, as Enter would; without, it is dropped. Run before a row is posted,
// deleted or given up and before a window of rows closes.
void FinishCellEdits(QWidget* root, Query* query, bool commit);

// First, last, insert, delete, edit, post, cancel, refresh over one query.
class TDBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { nbFirst, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh, nbCount };
    TDBNavigator(Query* query, const QString& name, QWidget* parent = nullptr);
    QAction* action(Button b) const { return m_actions[b]; }
    // Runs a button's command (the failure is shown).
    void run(Button b);
    void updateButtons();

private:
    Query* m_query;
    QAction* m_actions[nbCount] = {};
};

// A grid column showing a looked-up name: its editor is a drop-down of the
// lookup query's rows (`displayField`), and choosing one stores its
// `lookupKey` into `keyField` of the grid's query, posted at once.
class TLookupDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TLookupDelegate(Query* detail, const QString& keyField, Query* lookup, const QString& lookupKey,
                    const QString& displayField, QObject* parent = nullptr);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& opt, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // Stores the lookup row's key into the detail row `row` (0-based); false when refused.
    bool choose(int row, const QVariant& key) const;

private:
    Query* m_detail;
    QString m_keyField;
    Query* m_lookup;
    QString m_lookupKey, m_display;
};
