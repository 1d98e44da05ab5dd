#pragma once
// Line-by-line styling for the custom lexers of the code editor and the
// PlantUML memo: each line is tokenized from the state the line before it
// ended in, kept as the editor's line state.
#include "platform/highlight/Highlight.h"

#include <QString>

#include <functional>
#include <vector>

class QsciLexerCustom;

// Tokenizes one line (without its end) starting in `state`; appends its runs
// and returns the state the line ends in.
using LineTokenizer = std::function<int(const QString& line, int state, std::vector<Highlight::Run>& runs)>;

// Styles `lexer`'s editor from the line holding `start`: each run with its
// attribute plus `styleOffset`, each line end with `eolStyle`. Past the line
// holding `end`, lines are restyled only while the state they start in keeps
// changing (an opened or closed comment runs on).
void StyleLinesByState(QsciLexerCustom& lexer, int start, int end, const LineTokenizer& tokenize, int styleOffset,
                       int eolStyle);
