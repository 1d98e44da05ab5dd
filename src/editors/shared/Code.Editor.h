#pragma once
// The code editor of the code page and of the dialogs: a QScintilla editor
// whose colouring comes from the program's own tokenizers, with every option
// of the code settings.
#include "platform/Json.h"

#include <Qsci/qscilexercustom.h>
#include <Qsci/qsciscintilla.h>

// Colours the editor's text with the tokenizer of one language. Style 0 is
// the plain text; style n + 1 is attribute n of the language.
class TCodeLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    explicit TCodeLexer(QObject* parent = nullptr);
    void SetLanguage(int lng);
    int Language() const { return m_lng; }
    const char* language() const override { return "Murelo"; }
    QString description(int style) const override;
    void styleText(int start, int end) override;
    // Gives every style its look: the editor's font, colour and background,
    // then the language's attribute objects of the code settings.
    void ApplyLooks(const JsonValue& setCode, const QFont& font, const QColor& fore, const QColor& paper);

private:
    int m_lng = 0;
};

class TCodeEditor : public QsciScintilla {
    Q_OBJECT
public:
    explicit TCodeEditor(QWidget* parent = nullptr);

    // Selects the highlighter of a language; an index outside 0-20 leaves it unchanged.
    void SetCodeHighlighter(int lng);
    int CodeHighlighter() const { return m_lexer->Language(); }
    // Applies the "Editor" object and the highlighter attributes of the code settings.
    void ApplyEditorSettings(const JsonValue& setCode);
    // Change marks of the gutter: edited lines become saved lines; or all cleared.
    void MarkSaved();
    void ClearChangeMarks();
    // The text with "\n" line ends, and replacing it without counting as an edit.
    void LoadText(const QString& text);
    TCodeLexer* Lexer() const { return m_lexer; }
    // True while LoadText replaces the text.
    bool Loading() const { return m_loading; }
    // Line and column (from 1) of the caret.
    int CaretLine() const;
    int CaretColumn() const;

signals:
    // The caret moved to another line or column (both from 1).
    void caretMoved(int line, int column);

private:
    void onModified(int position, int type, int linesAdded);
    void GiveUpWindowKeys();
    // Width of the line numbers, following the number of lines.
    void UpdateNumberWidth();
    bool m_lineNumbers = false;
    // Whether the change marks have a margin to be drawn in. Scintilla draws
    // the marks of a hidden margin as line backgrounds, so without their
    // margin no mark is kept.
    bool m_changeMarks = false;
    int m_numberDigits = 0;
    TCodeLexer* m_lexer;
    JsonValue m_settings = JsonValue::object();
    bool m_loading = false;
    int m_lastLine = -1, m_lastCol = -1;
};
