/*
 * Presents a Query's records as a Qt table model whose columns are an explicit Column list or,
 * when that list is empty, every field of the query. The query's signals drive the model: a reset
 * rebuilds it, a row change repaints that row, and a cursor move moves the attached view. Edits
 * move the cursor to the row, then run Edit, set the field and Post. attach() also makes the
 * view's current row move the cursor, and m_syncing stops each move from echoing back.
 */
#include "platform/QueryModel.h"

#include "platform/Dialogs.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

QueryModel::QueryModel(Query* query, QObject* parent) : QAbstractTableModel(parent), m_query(query) {
    connect(query, &Query::rowsReset, this, [this] {
        beginResetModel();
        endResetModel();
        syncViewToCursor();
    });
    connect(query, &Query::rowChanged, this, [this](int row) {
        // Repaints the whole row, column 0 to the last; a negative row or a model with no columns
        // sends nothing.
        if (row >= 0 && columnCount() > 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(query, &Query::currentChanged, this, [this] { syncViewToCursor(); });
}

void QueryModel::setColumns(const QList<Column>& columns) {
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

QString QueryModel::fieldOf(int column) const {
    // Once columns are set, a column out of range gives an empty name instead of falling back to
    // the query's fields.
    if (!m_columns.isEmpty())
        return column >= 0 && column < m_columns.size() ? m_columns[column].field : QString();
    const QStringList names = m_query->FieldNames();
    return column >= 0 && column < names.size() ? names[column] : QString();
}

int QueryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_query->Active() ? 0 : m_query->RecordCount();
}

int QueryModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return m_columns.isEmpty() ? m_query->FieldCount() : int(m_columns.size());
}

QVariant QueryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const QVariant v = m_query->valueAt(index.row(), m_query->FieldIndex(fieldOf(index.column())));
    // Byte-array values are shown as UTF-8 text but handed to editors unchanged under EditRole.
    if (role == Qt::DisplayRole && v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v;
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    if (!m_columns.isEmpty())
        return section >= 0 && section < m_columns.size() ? m_columns[section].header : QVariant();
    return fieldOf(section);
}

Qt::ItemFlags QueryModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid()) return f;
    const bool ro = !m_columns.isEmpty() && m_columns[index.column()].readOnly;
    if (!ro) f |= Qt::ItemIsEditable;
    return f;
}

bool QueryModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    try {
        // RecNo is 1-based, so model row 4 is record 5; the cursor is moved only when it is
        // elsewhere.
        if (m_query->RecNo() != index.row() + 1) m_query->setRecNo(index.row() + 1);
        if (!m_query->Edit()) return false;
        m_query->FieldByName(fieldOf(index.column())).setValue(value);
        return m_query->Post();
    } catch (const std::exception& e) {
        // A failure at any step cancels the pending edit so the record is not left in edit mode,
        // then reports the error.
        m_query->Cancel();
        TDialogs::ShowError(QString::fromUtf8(e.what()));
        return false;
    }
}

void QueryModel::attach(QAbstractItemView* view) {
    m_view = view;
    view->setModel(this);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (m_syncing || !current.isValid() || !m_query->Active()) return;
                if (m_query->RecNo() == current.row() + 1) return;
                try {
                    m_query->setRecNo(current.row() + 1);
                } catch (const std::exception& e) {
                    TDialogs::ShowError(QString::fromUtf8(e.what()));
                }
            });
    syncViewToCursor();
}

void QueryModel::syncViewToCursor() {
    if (!m_view || !m_view->selectionModel()) return;
    const int row = m_query->RecNo() - 1;
    // A cursor with no record (RecNo 0 or less) or past the last row leaves the view where it is.
    if (row < 0 || row >= rowCount()) return;
    if (m_view->currentIndex().row() == row) return;
    m_syncing = true;
    // Keeps the view's column, or column 0 when the view has none (-1), and selects the whole row.
    const int col = qMax(0, m_view->currentIndex().column());
    m_view->selectionModel()->setCurrentIndex(index(row, col), QItemSelectionModel::ClearAndSelect |
                                                                   QItemSelectionModel::Rows);
    m_syncing = false;
}
