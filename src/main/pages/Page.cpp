#include "main/pages/Page.h"

#include "foundation/UDM.h"
#include "platform/Dialogs.h"

#include <QMetaObject>
#include <QWidget>

TPage::LeavingScope::LeavingScope(TPage& page) : m_page(page) { ++m_page.m_leaving; }

TPage::LeavingScope::~LeavingScope() {
    if (--m_page.m_leaving > 0 || m_page.m_handling > 0) return;
    // Left from a command, not from a handler that runs what was held when it
    // ends: the held handlers run once the command is back in the event loop.
    QMetaObject::invokeMethod(&m_page, [page = &m_page] { page->RunHeld(); }, Qt::QueuedConnection);
}

void TPage::Settled(int kind, const std::function<void()>& fn) {
    if (m_leaving > 0) {
        for (auto& held : m_held)
            if (held.first == kind) {
                held.second = fn;
                return;
            }
        m_held.append({kind, fn});
        return;
    }
    struct Depth {
        int& n;
        explicit Depth(int& count) : n(count) { ++n; }
        ~Depth() { --n; }
    };
    {
        const Depth depth(m_handling);
        Guarded(fn);
    }
    if (m_handling > 0 || m_leaving > 0) return;
    if (m_held.isEmpty()) {
        emit settled();
        return;
    }
    // From the event loop: the event that started this handler (a click on a
    // row) is done with its widget first.
    QMetaObject::invokeMethod(this, [this] { RunHeld(); }, Qt::QueuedConnection);
}

void TPage::RunHeld() {
    if (m_leaving > 0 || m_handling > 0) return;
    if (m_held.isEmpty()) {
        emit settled();
        return;
    }
    const auto [kind, fn] = m_held.takeFirst();
    Settled(kind, fn); // and the rest once it has ended
}

namespace PageQuestions {

TAnswer AskUnsaved(QWidget* parent, TPage& page, const char* msgId, bool closing) {
    page.CommitOpenEdit();
    if (!page.HasUnsavedChanges()) return TAnswer::NotAsked;
    const QString title = parent ? parent->window()->windowTitle() : QString();
    const QString text = DM->Lng(QLatin1String(msgId));
    const int answer = closing ? TDialogs::ShowQuestionCancel(title, text)
                               : (TDialogs::ShowQuestion(title, text) ? 6 : 7);
    if (answer == 6) return (closing ? page.SaveBeforeClose() : page.Save()) ? TAnswer::Saved : TAnswer::Cancelled;
    if (answer == 7) {
        page.Discard();
        return TAnswer::Discarded;
    }
    return TAnswer::Cancelled;
}

} // namespace PageQuestions
