#include "editors/shared/Editors.DateField.h"

#include "platform/Formats.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {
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
            break;
        case QEvent::MouseButtonPress:
            m_typing = false;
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
                    // into it starts from today's, from its first part.
                    edit->setDateTime(QDateTime(Clock::today(), QTime(0, 0), edit->timeSpec()));
                    edit->setSelectedSection(edit->sectionAt(0));
                } else if (box && box->hasSelectedText() && box->selectedText() == box->text()) {
                    // Over the whole text selected (Ctrl+A), a date is typed from its first part.
                    edit->setSelectedSection(edit->sectionAt(0));
                } else if (!m_typing && box && !box->hasSelectedText() &&
                           edit->currentSection() != QDateTimeEdit::NoSection) {
                    // The caret was put somewhere (Home, End, the arrows) rather than a part
                    // selected: the first digit replaces the part it stands in, as after a click.
                    edit->setSelectedSection(edit->currentSection());
                }
                const QDateTimeEdit::Section before = edit->currentSection();
                m_inner = true;
                QCoreApplication::sendEvent(o, e);
                m_inner = false;
                m_advanced = edit->currentSection() != before;
                m_typing = true;
                return true;
            }
            m_typing = false;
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
    QDateTimeEdit* m_edit;
    bool m_inner = false, m_advanced = false, m_clicked = false;
    bool m_typing = false; // the last key typed a digit into the current part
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
