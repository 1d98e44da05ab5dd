/*
 * Holds one fixed record per section type, indexed by the type's number, and answers the rest of
 * the program's per-type questions from that table. Lookups by int go through Find, which checks
 * IsSectionType, so an unknown number gets a neutral answer instead of an out-of-range read. Of
 * takes a SectionType and indexes without that check. Types whose content is generated point at a
 * rebuild function that passes the database, the section id and parts of the build Context to a
 * DocBuild builder.
 */
#include "main/document/Section.Kinds.h"

#include "main/document/Document.Builders.h"
#include "platform/Sqlite.h"

#include <QStringList>
#include <array>

namespace SectionKinds {

namespace {

using DocBuild::Context;

QString funcReqs(SqlDatabase& db, int idSection, const Context& c) {
    // Passes 1 where nonFuncReqs passes 2; both hand on the Context's setPro.
    return DocBuild::ReqHtml(db, 1, idSection, c.setPro);
}
QString nonFuncReqs(SqlDatabase& db, int idSection, const Context& c) {
    return DocBuild::ReqHtml(db, 2, idSection, c.setPro);
}
QString glossary(SqlDatabase& db, int idSection, const Context&) {
    return DocBuild::GlossaryHtml(db, idSection);
}
QString useCases(SqlDatabase& db, int idSection, const Context& c) {
    return DocBuild::UseCaseHtml(db, idSection, c.projectFolder, c.texts);
}
QString dataTemplate(SqlDatabase& db, int idSection, const Context& c) {
    return DocBuild::TemplateSectionHtml(db, idSection, c.projectFolder);
}
QString gantt(SqlDatabase& db, int idSection, const Context& c) {
    // The section's DATA is read here, with the id placed into the SQL as a number, and only the
    // width GanttWidth derives from it is passed on.
    const QString data =
        db.scalar(QStringLiteral("SELECT DATA FROM SECTIONS WHERE IDSECTION = ") + QString::number(idSection))
            .toString();
    return DocBuild::GanttHtml(DocBuild::GanttWidth(data), idSection, c.projectFolder);
}

using enum SectionType;
using R = SettingsRoute;
// The two content column names; kHtml is also ContentColumn's answer for an unknown type.
constexpr const char* kHtml = "HTML";
constexpr const char* kTemplate = "TEMPLATE";
constexpr std::nullopt_t none = std::nullopt;

// Indexed by type number.
// clang-format off
const std::array<Kind, kSectionTypeCount> kKinds = {{
    // type         caption             once   column     tags   list   structured        settings         rebuild       in place icon
    {Normal,        "prsNormal",        false, kHtml,     true,  false, none,             R::Project,      nullptr,      true,     8},
    {Title,         "prsTitle",         false, kHtml,     true,  false, none,             R::None,         nullptr,      true,    13},
    {FuncReq,       "prsFuncReq",       false, kHtml,     false, false, esReqFuncional,   R::Project,      funcReqs,     false,    9},
    {NonFuncReq,    "prsNonFuncReq",    false, kHtml,     false, false, esReqNoFuncional, R::Project,      nonFuncReqs,  false,   12},
    {UseCases,      "prsUseCases",      false, kHtml,     false, false, esCasosUso,       R::Project,      useCases,     false,   11},
    {Gantt,         "prsGantt",         false, kHtml,     false, false, none,             R::None,         gantt,        false,    4},
    {ListImages,    "prsListImages",    true,  kHtml,     false, true,  none,             R::None,         nullptr,      false,    6},
    {Bibliography,  "prsBibliography",  false, kHtml,     false, false, none,             R::Bibliography, nullptr,      false,   10},
    {DataTemplate,  "prsDataTemplate",  false, kTemplate, true,  false, none,             R::None,         dataTemplate, true,     7},
    {TableContents, "prsTableContents", true,  kHtml,     false, true,  none,             R::None,         nullptr,      false,    5},
    {Glossary,      "prsGlossary",      false, kHtml,     false, false, esGlosario,       R::Project,      glossary,     false,   15},
    {ListTables,    "prsListTables",    true,  kHtml,     false, true,  none,             R::None,         nullptr,      false,   18},
}};
// clang-format on

} // namespace

const Kind& Of(SectionType type) {
    // No range check: the type must map to an index below kSectionTypeCount.
    return kKinds[static_cast<size_t>(TypeId(type))];
}

const Kind* Find(int typeId) {
    // The index is taken only after IsSectionType accepts it, so out-of-range numbers give
    // nullptr.
    return IsSectionType(typeId) ? &kKinds[static_cast<size_t>(typeId)] : nullptr;
}

const QStringList& CaptionKeys() {
    // Built once, in table order, so entry i is the caption key of type number i.
    static const QStringList keys = [] {
        QStringList k;
        for (const Kind& kind : kKinds) k << QLatin1String(kind.caption);
        return k;
    }();
    return keys;
}

bool IsOnce(int typeId) {
    const Kind* k = Find(typeId);
    return k && k->oncePerProject;
}

bool IsList(int typeId) {
    const Kind* k = Find(typeId);
    return k && k->isList;
}

QString ContentColumn(int typeId) {
    const Kind* k = Find(typeId);
    // An unknown type reads as the "HTML" column.
    return QLatin1String(k ? k->contentColumn : kHtml);
}

bool RecordsReplaceTags(int typeId) {
    const Kind* k = Find(typeId);
    return k && k->recordsReplaceTags;
}

int Icon(int typeId) {
    const Kind* k = Find(typeId);
    // An unknown type gives -1.
    return k ? k->icon : -1;
}

SettingsRoute Settings(int typeId) {
    const Kind* k = Find(typeId);
    return k ? k->settings : SettingsRoute::None;
}

bool Structured(int typeId, TTipoEstructurada& kind) {
    const Kind* k = Find(typeId);
    const bool admitted = k && k->structured.has_value();
    // kind is always written: esReqFuncional when no structured kind is admitted, so callers must
    // check the return value and not kind.
    kind = admitted ? *k->structured : esReqFuncional;
    return admitted;
}

QString StructuredTypesSql() {
    QStringList ids;
    // Only FuncReq, NonFuncReq, UseCases and Glossary carry a structured kind, so their TypeSql
    // texts are joined with commas in table order.
    for (const Kind& kind : kKinds)
        if (kind.structured) ids << TypeSql(kind.type);
    return ids.join(QLatin1Char(','));
}

} // namespace SectionKinds
