#pragma once
// The built-in objects used when a settings column of the SETTING row is empty.
#include "platform/Json.h"

#include <QStringList>

namespace SettingsDefaults {
inline const char* const kPlantUmlUrl = "https://www.plantuml.com/plantuml";
inline const char* const kOpenAIChatUrl = "https://api.openai.com/v1/chat/completions";

JsonValue SetOp();
JsonValue SetPro();
JsonValue SetCode();
JsonValue SetDraw();
// The 75 highlighter attribute names of the code settings, in stored order.
const QStringList& HighlighterAttributes();
} // namespace SettingsDefaults
