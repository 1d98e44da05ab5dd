#pragma once
// The editor of each kind of section that is not edited in place, in one map
// filled in Special.Editors.cpp. The rest of what a kind is lives in its row
// of main/document/Section.Kinds.h.
#include "platform/Json.h"

#include <QString>
#include <functional>

class QWidget;
class SqlDatabase;

namespace SpecialEditors {

// What an editor is given.
struct Request {
    QWidget* parent;
    SqlDatabase& db;
    int projectId;
    int sectionId;
    bool isCurrent;                   // the section is open in the section editor
    QString projectFolder;            // ending with "/"
    const JsonValue& projectSettings; // the project's settings
    QString word;                     // starts a new entry (glossary)
    std::function<void(int idSection, const QString& html)> setHtml; // shows the open section's new text
};

enum class Result {
    Unchanged,    // nothing was stored
    Rebuilt,      // the section's HTML was built and stored
    TemplateData, // a data template's data was accepted and its tables rendered again
};

using Editor = Result (*)(const Request& request);

// The editor of a kind; null for a kind edited in place or a number that
// names no kind.
Editor For(int typeId);

} // namespace SpecialEditors
