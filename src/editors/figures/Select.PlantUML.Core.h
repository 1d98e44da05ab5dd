#pragma once
// PlantUML figures: the request for the SVG picture of a text, and the word
// groups of the text editor.
#include "platform/highlight/Highlight.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace PlantUml {

// The editor's text as it is sent: every line ended by CR LF ("" for no text).
QString RequestText(const QString& editorText);
// The UTF-8 bytes of the text, two upper-case hexadecimal digits each.
QByteArray HexText(const QString& text);
// base + "/svg/~h" + HexText(text).
QString RequestUrl(const QString& base, const QString& text);

// One GET of url: the body when the status is 200, "" for any other status.
// Throws std::runtime_error with the transport error when no answer came.
// Blocking: meant for a worker thread.
QByteArray FetchSvg(const QString& url);

// The answer to a picture request: the SVG, or "" with the server's own
// explanation when it sent a short plain text one ("" otherwise).
struct Picture {
    QByteArray svg;
    QString detail;
};
// Longest address sent as a GET; a longer text goes as the body of a POST
// to base + "/svg" (servers and proxies refuse request lines past about 8 KB).
inline constexpr qsizetype kMaxGetUrl = 8000;
// The picture of a text (as RequestText gives it): one GET of RequestUrl,
// or a POST when that address is too long or the server answers 414 (URI
// too long). Throws std::runtime_error with the transport error when no
// answer came. Blocking: meant for a worker thread.
Picture FetchPicture(const QString& base, const QString& text);
// True when the bytes are an SVG document (what a drawing must be).
bool IsSvg(const QByteArray& data);

// Completion words of the editor: the plain list, and the one of Gantt texts.
const QStringList& CompletionWords();
const QStringList& GanttCompletionWords();
// True when a text with this first line is a Gantt text.
bool IsGanttText(QStringView firstLine);
// What a typed abbreviation ("@s", "@eg", ...) becomes; "" when it is none.
QString Replacement(QStringView word);

// The looks of the editor's text, the attr of each run.
enum Style {
    stDefault = 0,
    stKeyword,
    stDirection,
    stGantt,
    stColour,
    stDoubleString,
    stComment,
    stNumber,
    stSymbol,
    stCount
};
// Runs of one line (without its line end) starting in `state` (1 inside a
// "/' ... '/" comment, 0 otherwise); returns the state at its end.
int TokenizeLine(QStringView line, int state, std::vector<Highlight::Run>& out);

} // namespace PlantUml
