/*
 * Opens the row editors of requirements, use-case and glossary sections and, when they report a
 * change, rebuilds the section through RebuildStructured. That step looks the type up in
 * SectionKinds and runs the kind's builder with the folder, setPro and language texts. It then
 * saves the open section as the save command does, or stores only the HTML of any other.
 */
#include "main/special/Special.Structured.h"

#include "editors/structured/Editors.Glossary.h"
#include "editors/structured/Editors.Requisitos.h"
#include "editors/structured/Editors.UserCase.h"
#include "foundation/UDM.h"
#include "foundation/UTypes.h"
#include "main/document/Document.Builders.h"
#include "main/document/Section.Edit.h"
#include "main/document/Section.Kinds.h"
#include "platform/Sqlite.h"

namespace SpecialStructured {

Outcome RebuildStructured(SqlDatabase& db, int type, const Target& target) {
    Outcome out;
    if (target.sectionId <= 0) return out;
    const SectionKinds::Kind* kind = SectionKinds::Find(type);
    // Unknown types, and kinds without the structured flag or a builder, give rebuilt false and
    // empty html.
    if (!kind || !kind->structured || !kind->rebuild) return out;
    out.html = kind->rebuild(db, target.sectionId, {target.projectFolder, Opciones.setPro, LngTexts()});
    if (target.isCurrent)
        SectionEdit::SaveSection(db, target.projectId, target.sectionId, out.html);
    else
        DocBuild::StoreSectionHtml(db, target.sectionId, out.html);
    out.rebuilt = true;
    return out;
}

Outcome EditRequirementsSection(QWidget* parent, SqlDatabase& db, int kind, const Target& target) {
    if (target.sectionId <= 0) return {};
    TFRequisitos dlg(parent);
    dlg.Iniciar(db, static_cast<qint16>(kind), target.sectionId,
                [](int k, int pos) { return Opciones.ReqFunc(k, pos); });
    // A cancelled dialog rebuilds nothing.
    if (dlg.exec() != QDialog::Accepted) return {};
    // Kind 1 maps to FuncReq; any other value maps to NonFuncReq.
    return RebuildStructured(db, TypeId(kind == 1 ? SectionType::FuncReq : SectionType::NonFuncReq), target);
}

Outcome EditUseCaseSection(QWidget* parent, SqlDatabase& db, const Target& target) {
    if (target.sectionId <= 0) return {};
    {
        TFUserCase dlg(parent);
        dlg.Iniciar(db, target.projectId, target.sectionId, target.projectFolder);
        dlg.exec();
        // Edits still pending are posted when the dialog closes, before the rebuild.
    }
    return RebuildStructured(db, TypeId(SectionType::UseCases), target);
}

Outcome EditGlossarySection(QWidget* parent, SqlDatabase& db, const Target& target, const QString& word) {
    if (target.sectionId <= 0) return {};
    TFGlossary dlg(parent);
    dlg.Iniciar(db, target.projectId, target.sectionId, word);
    if (dlg.exec() != QDialog::Accepted) return {};
    return RebuildStructured(db, TypeId(SectionType::Glossary), target);
}

} // namespace SpecialStructured
