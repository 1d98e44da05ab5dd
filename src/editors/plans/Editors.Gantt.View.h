#pragma once
// The drawing of the Gantt editor: the plan's tree rows with a bar per
// activity on the day scale, and the scale header above the tree.
#include "foundation/UTypes.h"

#include <QMetaType>
#include <QStyledItemDelegate>
#include <QWidget>

Q_DECLARE_METATYPE(TTGanttAc)

namespace GanttView {

// The day scale shared by the header and the rows: the first day and the
// pixels per day (0 when there is no range).
struct Scale {
    qint64 minDate = 0;
    qint64 maxDate = 0;
    double sizeD = 0;
};

// The row record of a tree item (stored under Qt::UserRole).
constexpr int RowRole = Qt::UserRole;

// Rows 28 pixels high: task groups on a light grey band with the name in bold
// italic; activities with their name and, under it, a bar from the start day
// to the end day in the activity's colour.
class RowDelegate : public QStyledItemDelegate {
public:
    RowDelegate(const Scale* scale, QObject* parent) : QStyledItemDelegate(parent), m_scale(scale) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const Scale* m_scale;
};

// The black band above the tree with "dd-mm" labels at day boundaries, far
// enough apart to stay readable however many days the plan has.
class ScaleHeader : public QWidget {
public:
    ScaleHeader(const Scale* scale, QWidget* parent);
    QSize sizeHint() const override { return {200, 20}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const Scale* m_scale;
};

// Days from the scale's first day to the whole day of d, whole days only.
qint64 DaysFromStart(const Scale& s, double d);

} // namespace GanttView
