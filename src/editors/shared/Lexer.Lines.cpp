/*
 * Restyles a Scintilla editor line by line through a custom lexer. Each line's tokenizer starts
 * from the state stored on the line before it and stores the state the line ends in. Styling is
 * written in sequence from the first line's start, so runs must cover each line in order. After
 * the requested range, styling goes on until a line ends in the same state as before.
 */
#include "editors/shared/Lexer.Lines.h"

#include <Qsci/qscilexercustom.h>
#include <Qsci/qsciscintilla.h>
#include <Qsci/qsciscintillabase.h>

#include <QByteArray>
#include <QStringView>

void StyleLinesByState(QsciLexerCustom& lexer, int start, int end, const LineTokenizer& tokenize, int styleOffset,
                       int eolStyle) {
    QsciScintilla* ed = lexer.editor();
    if (!ed) return;
    const long lineCount = ed->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    long line = ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
    const long lastLine =
        ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end));
    // The first line of the document always starts in state 0.
    int state =
        line > 0 ? static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, line - 1)) : 0;
    lexer.startStyling(static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line)));
    std::vector<Highlight::Run> runs;
    QByteArray bytes;
    for (; line < lineCount; ++line) {
        const long from = ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
        const long to = ed->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
        const long next =
            line + 1 < lineCount ? ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line + 1) : to;
        bytes.resize(to - from + 1); // the range is written with a terminating zero
        ed->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, from, to, bytes.data());
        bytes.chop(1);
        const QString text = QString::fromUtf8(bytes);
        runs.clear();
        const int newState = tokenize(text, state, runs);
        for (const Highlight::Run& r : runs) {
            // Runs count UTF-16 characters, but Scintilla styles bytes; for example, a run over
            // "é" styles 2 bytes.
            const int len = static_cast<int>(QStringView(text).mid(r.start, r.length).toUtf8().size());
            lexer.setStyling(len, r.attr + styleOffset);
        }
        // The line end is styled by its own length, for example 2 for "\r\n", so the next line
        // starts at the right position.
        if (next > to) lexer.setStyling(static_cast<int>(next - to), eolStyle);
        const int oldState = static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, line));
        ed->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, line, newState);
        state = newState;
        // Past the requested range, a line ending in its old state means the lines below already
        // start from the right state.
        if (line >= lastLine && oldState == newState) break;
    }
}
