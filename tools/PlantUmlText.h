#pragma once
// What the local PlantUML server does with a diagram text before plantuml
// sees it: refuse the instructions that read files, addresses or the
// environment, and cut the text to the one diagram that is drawn.
#include <QByteArray>
#include <QString>

namespace PlantUmlText {

// A Spanish sentence naming the first instruction of `text` (UTF-8) that
// would read something besides the text itself, with its line; "" when
// there is none. This is the readable refusal: the confinement of the
// plantuml process is what holds when a text builds such an instruction
// in ways no line check can see.
QString Refusal(const QByteArray& text);

// The text as one diagram for `plantuml -pipe`: lines ended by "\n", no
// carriage returns, no "@@@format" lines (they would switch the output
// format of the running process), everything after the first line that
// starts with "@end" dropped, and an "@enduml" line added when there is none
// (plantuml reads one diagram up to such a line).
QByteArray OneDiagram(const QByteArray& text);

} // namespace PlantUmlText
