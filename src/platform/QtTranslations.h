#pragma once
// Qt's own texts (standard buttons, file dialogs, editor menus) in the
// language of the program's language file.
#include <QString>

namespace QtTranslations {

// The language code of a language file name: "murelo_es.json" gives "es",
// "murelo_pt_BR.json" gives "pt_BR"; empty when the name carries none.
QString CodeOfLanguageFile(const QString& fileName);

// Replaces the Qt translations installed before by those of the language of
// fileName. Returns whether Qt's base texts were found for it ("en" and an
// unknown language leave Qt's English texts, and return false).
bool Apply(const QString& languageFileName);

} // namespace QtTranslations
