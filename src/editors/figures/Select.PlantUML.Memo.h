#pragma once
// The text editor of PlantUML figures: word groups coloured, completion list
// on Ctrl+Space, abbreviations such as "@s" expanded when a blank or line end
// follows them, line numbers with marks on edited lines.
#include <Qsci/qscilexercustom.h>
#include <Qsci/qsciscintilla.h>

#include <QStringList>

class TPlantUmlLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    explicit TPlantUmlLexer(QObject* parent = nullptr);
    const char* language() const override { return "PlantUML"; }
    QString description(int style) const override;
    void styleText(int start, int end) override;
};

class TPlantUmlMemo : public QsciScintilla {
    Q_OBJECT
public:
    explicit TPlantUmlMemo(QWidget* parent = nullptr);

    void SetCompletionWords(const QStringList& words) { m_words = words; }
    const QStringList& CompletionWords() const { return m_words; }
    // Shows the completion words that begin with the word before the caret.
    void ShowCompletion();
    // Replaces the text without marking lines as edited.
    void LoadText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void onCharAdded(int ch);
    void onModified(int position, int type, int linesAdded);
    // Start of the word that ends at `pos`.
    int WordStart(int pos);
    QStringList m_words;
    bool m_loading = false;
};
