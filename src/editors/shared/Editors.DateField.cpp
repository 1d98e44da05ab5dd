#include "editors/shared/Editors.DateField.h"

#include "platform/Formats.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {
// The separators of a display format: the text between one part and the next
// ("dd/MM/yyyy HH:mm" gives "/", "/", " ", ":").
QStringList FormatSeparators(const QString& format) {
    static const QString letters = QStringLiteral("dMyHhmszaApPt");
    QStringList out;
    QString between;
    bool inPart = false;
    QChar last;
    for (const QChar c : format) {
        if (letters.contains(c)) {
            if (inPart && c == last) continue;
            if (inPart || !out.isEmpty() || !between.isEmpty()) out << between;
            between.clear();
            inPart = true;
            last = c;
        } else {
            inPart = false;
            between += c;
        }
    }
    // The text before the first part is no separator.
    if (!out.isEmpty() && !format.isEmpty() && !letters.contains(format[0])) out.removeFirst();
    return out;
}

// Typing into a date field (see Setup).
class DateKeys : public QObject {
public:
    explicit DateKeys(QDateTimeEdit* edit) : QObject(edit), m_edit(edit) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        QDateTimeEdit* edit = m_edit;
        switch (e->type()) {
        case QEvent::FocusIn:
            if (o != edit) break;
            m_clicked = static_cast<QFocusEvent*>(e)->reason() == Qt::MouseFocusReason;
            m_advanced = false;
            m_typing = false;
            m_inRun = false;
            break;
        case QEvent::MouseButtonPress:
            if (m_inRun) ApplyRun(true);
            m_typing = false;
            m_inRun = false;
            break;
        case QEvent::FocusOut:
            if (o != edit) break;
            if (m_inRun) ApplyRun(true);
            m_inRun = false;
            break;
        case QEvent::MouseButtonRelease:
            // The click that brought the focus selects its section.
            if (m_clicked) {
                m_clicked = false;
                const QDateTimeEdit::Section s = edit->currentSection();
                if (s != QDateTimeEdit::NoSection) edit->setSelectedSection(s);
            }
            break;
        case QEvent::KeyPress: {
            if (m_inner || o != edit) break;
            // Shift (or AltGr) pressed for a separator on its own key does not
            // end the part just completed: the separator after it confirms it.
            switch (static_cast<QKeyEvent*>(e)->key()) {
            case Qt::Key_Shift:
            case Qt::Key_AltGr:
            case Qt::Key_Alt:
            case Qt::Key_Control:
            case Qt::Key_Meta:
            case Qt::Key_CapsLock:
                return QObject::eventFilter(o, e);
            default:
                break;
            }
            const QString text = static_cast<QKeyEvent*>(e)->text();
            const bool one = text.size() == 1 && text[0].isPrint();
            if (one && text[0].isDigit()) {
                const QLineEdit* box = edit->findChild<QLineEdit*>();
                if (!edit->specialValueText().isEmpty() && edit->dateTime() == edit->minimumDateTime()) {
                    // The field says it holds no date ("Sin fecha"): a date typed
                    // into it starts from today's, from its first part; after End,
                    // from its year (a year alone is that year of today's date).
                    const bool atEnd = box && !box->hasSelectedText() && box->cursorPosition() > 0 &&
                                       box->cursorPosition() >= box->text().size();
                    edit->setDateTime(QDateTime(Clock::today(), QTime(0, 0), edit->timeSpec()));
                    edit->setSelectedSection(atEnd ? YearOrLastSection() : edit->sectionAt(0));
                } else if (box && box->hasSelectedText() && box->selectedText() == box->text()) {
                    // Over the whole text selected (Ctrl+A), a date is typed from its first part.
                    edit->setSelectedSection(edit->sectionAt(0));
                } else if (!m_typing && box && !box->hasSelectedText() &&
                           edit->currentSection() != QDateTimeEdit::NoSection) {
                    // The caret was put somewhere (Home, End, the arrows) rather than a part
                    // selected: the first digit replaces the part it stands in, as after a click.
                    edit->setSelectedSection(edit->currentSection());
                }
                if (!m_inRun) {
                    // What the field held before this date was typed, and where the typing began.
                    m_inRun = true;
                    m_run.clear();
                    m_runBase = edit->dateTime();
                    m_runStart = SectionIndex(edit->currentSection());
                }
                m_run += text;
                const QDateTimeEdit::Section before = edit->currentSection();
                if (before == QDateTimeEdit::DaySection && box && box->hasSelectedText() &&
                    edit->date().daysInMonth() < 31) {
                    // A day is typed into a month of 31 days, so that the field
                    // takes any day; the month the run holds is put back as its
                    // parts are taken (ApplyRun).
                    const QDate d = edit->date();
                    edit->setDate(QDate(d.year(), 1, d.day()));
                    edit->setSelectedSection(QDateTimeEdit::DaySection);
                }
                m_inner = true;
                QCoreApplication::sendEvent(o, e);
                m_inner = false;
                m_advanced = edit->currentSection() != before;
                m_typing = true;
                if (m_advanced) m_run += kPartEnd;
                ApplyRun();
                return true;
            }
            m_typing = false;
            if (one && !text[0].isLetter() && m_inRun) {
                // A separator: with the separators typed so far the date may have
                // begun at another part than the caret's. Typed again from there.
                m_run += text;
                if (!m_replaying && RestartRun()) return true;
                ApplyRun();
            } else {
                if (m_inRun) ApplyRun(true);
                m_inRun = false;
            }
            if (one && !text[0].isLetter() && m_advanced) {
                // The full section moved on already: the separator only confirms it.
                m_advanced = false;
                return true;
            }
            m_advanced = false;
            break;
        }
        default:
            break;
        }
        return QObject::eventFilter(o, e);
    }

private:
    int SectionIndex(QDateTimeEdit::Section s) const {
        for (int i = 0; i < m_edit->sectionCount(); ++i)
            if (m_edit->sectionAt(i) == s) return i;
        return 0;
    }

    QDateTimeEdit::Section YearOrLastSection() const {
        const int n = m_edit->sectionCount();
        for (int i = 0; i < n; ++i)
            if (m_edit->sectionAt(i) == QDateTimeEdit::YearSection) return QDateTimeEdit::YearSection;
        return m_edit->sectionAt(qMax(0, n - 1));
    }

    // Whether the separators of the run fit the format's when the run begins
    // at part `start`.
    bool Fits(int start, const QString& typedSeparators) const {
        const QStringList seps = FormatSeparators(m_edit->displayFormat());
        if (start + typedSeparators.size() > seps.size()) return false;
        for (int j = 0; j < typedSeparators.size(); ++j)
            if (!seps[start + j].contains(typedSeparators[j])) return false;
        return true;
    }

    // The run typed so far (its last key a separator) begins at the part its
    // separators fit: when that is not where it began, the field goes back to
    // what it held and the run is typed again from that part. True when it was.
    bool RestartRun() {
        QString separators;
        for (const QChar c : m_run)
            if (!c.isDigit() && c != kPartEnd) separators += c;
        if (Fits(m_runStart, separators)) return false;
        int start = -1;
        for (int i = 0; i < m_edit->sectionCount() && start < 0; ++i)
            if (Fits(i, separators)) start = i;
        if (start < 0) return false;
        const QString keys = m_run;
        m_replaying = true;
        m_edit->setDateTime(m_runBase);
        m_edit->setSelectedSection(m_edit->sectionAt(start));
        m_run.clear();
        m_runStart = start;
        m_typing = true; // the part is selected: the first digit replaces it
        m_advanced = false;
        for (const QChar c : keys) {
            if (c == kPartEnd) continue;
            QKeyEvent key(QEvent::KeyPress, c.unicode(), Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(m_edit, &key);
        }
        m_replaying = false;
        return true;
    }

    // The parts typed whole so far, put into the date the field held before
    // the run, all at once: typed one by one, a day the month shown does not
    // have (29 over February, 31 over June) would be cut to that month's last
    // before the month typed after it came. A run of parts that make no date
    // (31/02) is left to the field.
    void ApplyRun(bool ended = false) {
        QStringList parts;
        QString part;
        for (const QChar c : m_run) {
            if (c.isDigit()) {
                part += c;
            } else if (!part.isEmpty()) {
                parts << part;
                part.clear();
            }
        }
        // The part being typed counts once it has all its digits, or once the run has ended.
        if (!part.isEmpty() && m_runStart + parts.size() < m_edit->sectionCount() &&
            (ended ||
             part.size() == (m_edit->sectionAt(m_runStart + int(parts.size())) == QDateTimeEdit::YearSection ? 4 : 2)))
            parts << part;
        if (parts.isEmpty() || m_runStart + parts.size() > m_edit->sectionCount()) return;
        int day = m_runBase.date().day(), month = m_runBase.date().month(), year = m_runBase.date().year();
        int hour = m_runBase.time().hour(), minute = m_runBase.time().minute(), second = m_runBase.time().second();
        for (int i = 0; i < parts.size(); ++i) {
            const int value = parts[i].toInt();
            switch (m_edit->sectionAt(m_runStart + i)) {
            case QDateTimeEdit::DaySection: day = value; break;
            case QDateTimeEdit::MonthSection: month = value; break;
            case QDateTimeEdit::YearSection:
                if (parts[i].size() != 4) return; // a short year is the field's to read
                year = value;
                break;
            case QDateTimeEdit::HourSection: hour = value; break;
            case QDateTimeEdit::MinuteSection: minute = value; break;
            case QDateTimeEdit::SecondSection: second = value; break;
            default: return;
            }
        }
        QDate date(year, month, day);
        // A day past the month's last (typed without its month, or 31/02) is
        // that month's last, as the field itself would take it.
        if (!date.isValid() && day > 28 && QDate(year, month, 1).isValid())
            date = QDate(year, month, QDate(year, month, 1).daysInMonth());
        const QTime time(hour, minute, second);
        if (!date.isValid() || !time.isValid()) return;
        const QDateTime typed(date, time, m_edit->timeSpec());
        if (typed < m_edit->minimumDateTime() || typed > m_edit->maximumDateTime()) return;
        if (typed == m_edit->dateTime()) return;
        const QDateTimeEdit::Section at = m_edit->currentSection();
        m_edit->setDateTime(typed);
        if (at != QDateTimeEdit::NoSection) m_edit->setSelectedSection(at);
    }

    // Marks in a run where the field moved on to its next part by itself.
    static constexpr QChar kPartEnd = u'|';

    QDateTimeEdit* m_edit;
    bool m_inner = false, m_advanced = false, m_clicked = false;
    bool m_typing = false; // the last key typed a digit into the current part
    // The digits and separators typed one after the other (a run): what the
    // field held before it, the part it began at, its keys.
    bool m_inRun = false, m_replaying = false;
    QDateTime m_runBase;
    int m_runStart = 0;
    QString m_run;
};
} // namespace

namespace DateField {

void Setup(QDateTimeEdit* edit, const QString& format) {
    edit->setDisplayFormat(format);
    if (edit->displayedSections() & QDateTimeEdit::DateSections_Mask) edit->setCalendarPopup(true);
    auto* keys = new DateKeys(edit);
    edit->installEventFilter(keys);
    // The clicks land on the field's text box.
    if (auto* text = edit->findChild<QLineEdit*>()) text->installEventFilter(keys);
    // Never narrower than its text: a layout or a fixed place may ask for less.
    edit->setMinimumWidth(edit->sizeHint().width());
}

} // namespace DateField
