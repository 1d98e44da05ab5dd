/*
 * Collects the question for the AI commands in a modal box and hands it back through Question,
 * sending nothing itself. The constructor builds the label, editor and two buttons, and routes the
 * Save button to the overridden accept, so an empty question never closes the box. One event
 * filter on the editor and both buttons turns Ctrl+Enter into that same accept from wherever the
 * focus is.
 */
#include "assistant/Editors.ChatGPT.h"

#include "foundation/UDM.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Falls back to the key itself when DM is null, so the box can still be built without the language
// data.
QString text(const char* id) { return DM ? DM->Lng(QLatin1String(id)) : QLatin1String(id); }
} // namespace

TedChatGPT::TedChatGPT(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("edChatGPT"));
    setWindowTitle(text("proChatGPTTitle"));
    labQuestionChat = new QLabel(text("proChatGPTQuestion"), this);
    labQuestionChat->setObjectName(QStringLiteral("labQuestionChat"));
    labQuestionChat->setWordWrap(true);
    MemDescrip = new QPlainTextEdit(this);
    MemDescrip->setObjectName(QStringLiteral("MemDescrip"));
    MemDescrip->setTabChangesFocus(true);
    labQuestionChat->setBuddy(MemDescrip);
    butAceptar = new QPushButton(text("praSave"), this);
    butAceptar->setObjectName(QStringLiteral("butAceptar"));
    // Neither button is auto-default, so a plain Enter on a focused button does not close the box;
    // only Ctrl+Enter or a click does.
    butAceptar->setAutoDefault(false);
    butCancelar = new QPushButton(text("praCancel"), this);
    butCancelar->setObjectName(QStringLiteral("butCancelar"));
    butCancelar->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(butAceptar);
    buttons->addWidget(butCancelar);
    auto* main = new QVBoxLayout(this);
    main->addWidget(labQuestionChat);
    main->addWidget(MemDescrip, 1);
    main->addLayout(buttons);
    resize(560, 300);

    connect(butAceptar, &QPushButton::clicked, this, &TedChatGPT::accept);
    connect(butCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // The filter goes on each focusable child because key presses reach the focused widget, not
    // the dialog.
    for (QWidget* w : {static_cast<QWidget*>(MemDescrip), static_cast<QWidget*>(butAceptar),
                       static_cast<QWidget*>(butCancelar)})
        w->installEventFilter(this);
    MemDescrip->setFocus();
}

QString TedChatGPT::Question() const { return MemDescrip->toPlainText(); }

void TedChatGPT::accept() {
    // Only a literally empty text is refused; a question of blanks or line ends alone still closes
    // the box with OK.
    if (MemDescrip->toPlainText().isEmpty()) return;
    QDialog::accept();
}

bool TedChatGPT::eventFilter(QObject* obj, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            accept();
            // Consuming the key press keeps the editor from also inserting a line break.
            return true;
        }
    }
    return QDialog::eventFilter(obj, event);
}
