/*
 * Opens the data template editor on a section. It returns accepted with the document's field list,
 * or a default outcome when the id is not positive, the editor cannot start, or it is cancelled.
 */
#include "main/special/Special.DataTemplate.h"

#include "editors/tables/Editors.DataTemplate.h"
#include "foundation/UDM.Tables.h"

namespace SpecialSections {

DataTemplateOutcome EditDataTemplateSection(QWidget* parent, SqlDatabase& db, int idSection,
                                            const QString& projectFolder, const JsonValue& projectSettings) {
    DataTemplateOutcome out;
    if (idSection <= 0) return out;
    TFEdDataTemplate dlg(parent);
    if (!dlg.Iniciar(db, idSection, DataTables::TableRenderContext::FromSettings(projectFolder, projectSettings)))
        return out;
    if (dlg.exec() != QDialog::Accepted) return out;
    out.accepted = true;
    const JsonValue& doc = dlg.Document();
    // An accepted document without an object holding a "flds" array leaves fields at its default.
    if (doc.is_object() && doc.contains("flds") && doc["flds"].is_array()) out.fields = doc["flds"];
    return out;
}

} // namespace SpecialSections
