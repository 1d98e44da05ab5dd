/*
 * Draws the plan in two widgets that share one Scale by pointer: RowDelegate paints each tree row,
 * with a bar for each activity, and ScaleHeader paints the day labels above the tree. Both read
 * minDate, maxDate and sizeD when painting and store nothing of their own, so the owner must fill
 * the Scale and repaint both whenever the range or the width changes. A sizeD of 0 turns off the
 * bars and the labels.
 */
#include "editors/plans/Editors.Gantt.View.h"

#include "editors/plans/Gantt.Svg.h"
#include "foundation/Utils.h"
#include "platform/Formats.h"

#include <QPainter>
#include <cmath>

namespace GanttView {

namespace {
const QColor kGroupBack(240, 240, 240);
const QColor kTick(175, 225, 25);
// Used by sizeHint for every row, so task groups and activities have the same height.
constexpr int kRowHeight = 28;
constexpr int kGroupIndent = 16;

// Converts the stored colour to a QColor; only the exact tick colour of the header is replaced,
// every other colour is drawn as stored.
QColor BarColor(qint32 color) {
    const QColor c = QColor::fromRgb(TUtils::ColorToCardinal(color));
    // The tick colour of the scale stands out badly as a bar.
    if (c.red() == 175 && c.green() == 225 && c.blue() == 25) return QColor(192, 192, 192);
    return c;
}
} // namespace

// Whole days only: any time of day in d is dropped before the first day of the scale is
// subtracted.
qint64 DaysFromStart(const Scale& s, double d) {
    return GanttPlan::WholeDay(d) - s.minDate;
}

void RowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const TTGanttAc row = index.data(RowRole).value<TTGanttAc>();
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    p->save();
    // Level 0 is a task group, which gets a band and a name but no bar.
    if (row.Level == 0) {
        p->fillRect(r, selected ? option.palette.highlight().color().lighter(160) : kGroupBack);
        QFont f(QStringLiteral("Verdana"), 10);
        f.setBold(true);
        f.setItalic(true);
        p->setFont(f);
        p->setPen(Qt::black);
        p->drawText(r.adjusted(4, 2, -4, 0), Qt::AlignLeft | Qt::AlignTop, row.Name);
    } else {
        p->fillRect(r, selected ? option.palette.highlight() : option.palette.base());
        p->setFont(QFont(QStringLiteral("Verdana"), 9));
        p->setPen(selected ? Qt::white : Qt::black);
        // The tree has no indentation (the bars share one scale): an activity
        // of a task group is set in by hand, so that one without task does not
        // look like a member of the group above it.
        const int indent = row.Level == 1 ? 12 + kGroupIndent : 12;
        p->drawText(r.adjusted(indent, 2, -4, 0), Qt::AlignLeft | Qt::AlignTop, row.Name);
        // sizeD is 0 when the plan has no rows or no range, and no bar is drawn then.
        if (m_scale->sizeD > 0) {
            const double sz = m_scale->sizeD;
            // Example: with sizeD 10, a start 2 days and an end 4 days after minDate give x1 =
            // left+20 and x2 = left+40+10 = left+50, so the end day is covered in full.
            const int x1 = r.left() + static_cast<int>(std::trunc(DaysFromStart(*m_scale, row.Desde) * sz));
            const int x2 = r.left() + static_cast<int>(std::trunc(DaysFromStart(*m_scale, row.Hasta) * sz)) +
                           static_cast<int>(std::trunc(sz));
            // The max keeps the rectangle from turning inside out when the end lies before the
            // start.
            p->fillRect(QRect(QPoint(x1, r.bottom() - 7), QPoint(std::max(x1, x2 - 1), r.bottom() - 2)),
                        BarColor(row.Color));
        }
    }
    p->setPen(QColor(225, 225, 225));
    p->drawLine(r.bottomLeft(), r.bottomRight());
    p->restore();
}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(kRowHeight);
    return s;
}

// The height is fixed at 20 pixels, the same as sizeHint.
ScaleHeader::ScaleHeader(const Scale* scale, QWidget* parent) : QWidget(parent), m_scale(scale) {
    setMinimumHeight(20);
    setMaximumHeight(20);
}

void ScaleHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const double sz = m_scale->sizeD;
    if (sz <= 0) return;
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(10);
    p.setFont(f);
    const QFontMetrics fm(f);
    const int gap = fm.horizontalAdvance(QStringLiteral(" 00-00 "));
    // Labels every `step` days: the fewest days that keep them a label apart.
    const qint64 step = std::max<qint64>(1, static_cast<qint64>(std::ceil(gap / sz)));
    const qint64 days = m_scale->maxDate - m_scale->minDate;
    // Starts at the first step, so no label sits on the left edge; stops before the last day or
    // once x is past the widget.
    for (qint64 i = step; i < days; i += step) {
        const int x = static_cast<int>(std::trunc(i * sz));
        if (x > width()) break;
        const QString label = FormatDateTime(QStringLiteral("dd-mm"), static_cast<double>(m_scale->minDate + i));
        const int w = fm.horizontalAdvance(label);
        p.setPen(Qt::white);
        p.drawText(QRect(x - w / 2, 1, w, height() - 5), Qt::AlignCenter, label);
        p.setPen(kTick);
        p.drawLine(x, height() - 4, x, height() - 1);
    }
}

} // namespace GanttView
