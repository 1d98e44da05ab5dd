#pragma once
// The kinds of section, as stored in SECTIONS.IDTIPO. What each kind is and
// does is told by its row in main/document/Section.Kinds.h.
#include <QString>

enum class SectionType : int {
    Normal = 0,
    Title = 1,
    FuncReq = 2,
    NonFuncReq = 3,
    UseCases = 4,
    Gantt = 5,
    ListImages = 6,
    Bibliography = 7,
    DataTemplate = 8,
    TableContents = 9,
    Glossary = 10,
    ListTables = 11,
};
constexpr int kSectionTypeCount = 12;

// The number stored in SECTIONS.IDTIPO.
constexpr int TypeId(SectionType t) {
    return static_cast<int>(t);
}
// The number as SQL text, for conditions such as "IDTIPO = 8".
inline QString TypeSql(SectionType t) {
    return QString::number(TypeId(t));
}
// Whether a stored number names a kind.
constexpr bool IsSectionType(int id) {
    return id >= 0 && id < kSectionTypeCount;
}
// A stored number as a kind (only for numbers IsSectionType accepts).
constexpr SectionType ToSectionType(int id) {
    return static_cast<SectionType>(id);
}
// Comparing a stored number with a kind.
constexpr bool operator==(int id, SectionType t) {
    return id == TypeId(t);
}
