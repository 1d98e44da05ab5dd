#pragma once
// Message texts are written with a line break every 80 characters or so, for
// the fixed-width boxes they were first shown in. A box that wraps by itself
// would break each of those lines again into one- and two-word lines, so the
// box is given flowing paragraphs instead.
#include <QString>

// Joins the lines of each paragraph that were broken only for width: a line
// of at least 50 characters that does not end a sentence (".", "!", "?") or
// announce data (":") runs on into the next line, unless that one is empty or
// indented. Everything after a line ending in ":" (a server's answer, a
// detail) is kept exactly. Line ends come out as "\n".
QString FlowMessageText(const QString& aText);
