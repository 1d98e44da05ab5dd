#pragma once
// The 21 languages of code snippets and code listings, indexed by the number
// stored in CODE.IDLNG, CODEPRO.IDLNG and the option "lngCode". The lists are
// indexed alike: display name, CSS class prefix of highlighted listings, the
// highlighter attribute keys that become CSS rules (in order), the file
// extension and the open-file filter ("description|pattern").
#include <QString>
#include <QStringList>

constexpr int kCodeLanguageCount = 21;

struct TCodeLanguage {
    QString name;
    QString cssPrefix;
    QString cssKeys; // keys separated by ";"
    QString extension;
    QString filterDescription;
    QString filterPattern;
};

// The whole table, 21 entries.
const QList<TCodeLanguage>& CodeLanguages();

const QStringList& CodeLanguageNames();
const QStringList& CodeLanguageCssPrefixes();
const QStringList& CodeLanguageCssKeys(); // each entry keys separated by ";"
const QStringList& CodeLanguageExtensions();
const QStringList& CodeLanguageFilters(); // description + "|" + pattern

// True for 0..20.
bool IsCodeLanguage(int index);
// The keys of one language split at ";" (empty for an index outside 0..20).
QStringList CodeLanguageKeyList(int index);
