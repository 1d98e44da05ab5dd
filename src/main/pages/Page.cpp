#include "main/pages/Page.h"

#include "foundation/UDM.h"
#include "platform/Dialogs.h"

#include <QWidget>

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
