/*
 * Maps each section type that has its own editor to a function that opens that editor and turns
 * what it reports into a Result. Each wrapper adapts the Request to its editor's signature.
 * Structured kinds get a Target built from the request, Gantt gets the "Gantt" settings object,
 * and bibliography gets the setHtml callback. For looks the type number up in a map that is built
 * once, on first use.
 */
#include "main/special/Special.Editors.h"

#include "foundation/Section.Type.h"
#include "main/special/Special.Biblio.h"
#include "main/special/Special.DataTemplate.h"
#include "main/special/Special.Gantt.Core.h"
#include "main/special/Special.Gantt.h"
#include "main/special/Special.Structured.h"

#include <map>

namespace SpecialEditors {

namespace {

// Copies the four fields the structured editors need, in Target's member order.
SpecialStructured::Target target(const Request& r) {
    return {r.projectId, r.sectionId, r.isCurrent, r.projectFolder};
}

Result rebuiltIf(bool rebuilt) {
    return rebuilt ? Result::Rebuilt : Result::Unchanged;
}

Result funcReq(const Request& r) {
    // Kind 1 is what EditRequirementsSection turns into the functional-requirements type.
    return rebuiltIf(SpecialStructured::EditRequirementsSection(r.parent, r.db, 1, target(r)).rebuilt);
}

Result nonFuncReq(const Request& r) {
    // Kind 2 makes EditRequirementsSection rebuild as the non-functional type.
    return rebuiltIf(SpecialStructured::EditRequirementsSection(r.parent, r.db, 2, target(r)).rebuilt);
}

Result useCases(const Request& r) {
    return rebuiltIf(SpecialStructured::EditUseCaseSection(r.parent, r.db, target(r)).rebuilt);
}

Result glossary(const Request& r) {
    return rebuiltIf(SpecialStructured::EditGlossarySection(r.parent, r.db, target(r), r.word).rebuilt);
}

Result gantt(const Request& r) {
    // The Gantt editor stores data and picture whatever way its dialog closes, so this always
    // reports Rebuilt; SqlError and FileError it throws reach the caller.
    EditGanttSection(r.parent, r.db, r.sectionId, r.projectFolder, SpecialGantt::PlanSettings(r.projectSettings));
    return Result::Rebuilt;
}

Result bibliography(const Request& r) {
    // The editor panel stores the list and shows it when the section is open.
    return rebuiltIf(SpecialBiblio::EditBibliography(r.parent, r.sectionId, r.setHtml));
}

Result dataTemplate(const Request& r) {
    const SpecialSections::DataTemplateOutcome out =
        SpecialSections::EditDataTemplateSection(r.parent, r.db, r.sectionId, r.projectFolder, r.projectSettings);
    // Only accepted is used here; the outcome's fields are left to the editor.
    return out.accepted ? Result::TemplateData : Result::Unchanged;
}

const std::map<SectionType, Editor>& editors() {
    // A function-local static, initialised once on the first call.
    static const std::map<SectionType, Editor> map = {
        {SectionType::FuncReq, funcReq},
        {SectionType::NonFuncReq, nonFuncReq},
        {SectionType::UseCases, useCases},
        {SectionType::Gantt, gantt},
        {SectionType::Bibliography, bibliography},
        {SectionType::DataTemplate, dataTemplate},
        {SectionType::Glossary, glossary},
    };
    return map;
}

} // namespace

Editor For(int typeId) {
    // A number IsSectionType rejects is never converted; a valid type missing from the map, such
    // as one edited in place, also gives null.
    if (!IsSectionType(typeId)) return nullptr;
    const auto it = editors().find(ToSectionType(typeId));
    return it == editors().end() ? nullptr : it->second;
}

} // namespace SpecialEditors
