#pragma once
// A table model over a Query for grids: one row per record, the chosen fields
// as columns. Edits made in the grid are written to the current record and
// posted at once; the grid's current row and the query's cursor follow each
// other once a view is attached.
#include "platform/Query.h"

#include <QAbstractTableModel>
#include <QPointer>

class QAbstractItemView;

class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString header;
        bool readOnly = false;
    };

    explicit QueryModel(Query* query, QObject* parent = nullptr);
    // Without columns every field is shown under its own name.
    void setColumns(const QList<Column>& columns);
    Query* query() const { return m_query; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Keeps the view's current row and the query's cursor in step.
    void attach(QAbstractItemView* view);
    // The field name shown in a column.
    QString fieldOf(int column) const;

private:
    void syncViewToCursor();

    Query* m_query;
    QList<Column> m_columns;
    QPointer<QAbstractItemView> m_view;
    bool m_syncing = false;
};
