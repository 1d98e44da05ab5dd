#pragma once
// The question box of the AI commands: a label, the question and two buttons.
// Accepting (the button, or Ctrl+Enter anywhere in the box) closes it with OK
// only when the question is not empty. The box sends nothing itself.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TedChatGPT : public QDialog {
    Q_OBJECT
public:
    // Texts from the language file ("proChatGPTTitle", "proChatGPTQuestion");
    // callers may set other ones afterwards.
    explicit TedChatGPT(QWidget* parent = nullptr);
    QString Question() const;

    QLabel* labQuestionChat;
    QPlainTextEdit* MemDescrip;
    QPushButton* butAceptar;
    QPushButton* butCancelar;

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;
};
