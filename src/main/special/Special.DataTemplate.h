#pragma once
// Editing a data-template section as a whole (its fields and records).
#include "platform/Json.h"

#include <QString>

class QWidget;
class SqlDatabase;

namespace SpecialSections {

struct DataTemplateOutcome {
    // The dialog was accepted: the section's DATA is written and the data
    // tables bound to it are re-rendered in the stored sections. The caller
    // then sets needMakePro, rebuilds the template-field menu
    // (FillTemplateTagMenu), sets needGenerateTemplate, enables navSave, sets
    // fHayDataTemplate and enables InsertTableData.
    bool accepted = false;
    // The fields of the saved template (for the template-field menu).
    JsonValue fields = JsonValue::array();
};

// Opens the data-template editor on section idSection of the project whose
// folder (ending with "/") and settings are given. A DATA that does not parse
// gives a message and opens nothing.
DataTemplateOutcome EditDataTemplateSection(QWidget* parent, SqlDatabase& db, int idSection,
                                            const QString& projectFolder, const JsonValue& projectSettings);

} // namespace SpecialSections
