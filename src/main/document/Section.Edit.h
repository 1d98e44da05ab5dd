#pragma once
// Section editing and saving as functions over the database: saving a section with its replacement
// tags, replacing a section's HTML from code, heading ids and the paragraph
// style menus.
#include "platform/Sqlite.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace SectionEdit {

struct SectionRow {
    int idSection = 0;
    int idProject = 0;
    int tipo = 0;
    QString html; // null text when the column is null
    QString templ;
    double dateMod = 0;
};

struct ProjectRow {
    int idProject = 0;
    int state = 0;
    QString css;
    QString styles;
    int numHead = 0;
    double dateMod = 0;
};

std::optional<SectionRow> LoadSection(SqlDatabase& db, int idSection);
std::optional<ProjectRow> LoadProject(SqlDatabase& db, int idProject);

// The caret goes to the top after loading, except for bibliographies.
bool CaretToTopAfterLoad(int tipo);

struct SaveResult {
    bool saved = false;
    bool tagAdded = false;      // a REPLACETAG row was added: the tag menu is rebuilt
    bool templateSaved = false; // a data template was stored: it must be rendered again
    QStringList tags;           // the tag names found, in order of appearance
};

// Saves the editor's document into the section: project stamp, HTML or
// TEMPLATE, modification date, and the replacement tags of the section's HTML
// (names matched ignoring case, accented letters included). One transaction.
// Throws SqlError.
SaveResult SaveSection(SqlDatabase& db, int idProject, int idSection, const QString& editorHtml);

// Replaces the HTML of a section. For the current section the row gets the
// HTML and a new modification date; for another section only its HTML.
// Ids of 0 or below are ignored (false). Throws SqlError.
bool SetSectionHtml(SqlDatabase& db, int idSection, const QString& html, bool isCurrent);

// Increments the project's heading counter and returns the new heading id
// ("toc" + 5 digits); empty when the project does not exist.
QString NextHeadingId(SqlDatabase& db, int idProject);

// The two style menus from PROJECTS.STYLES: user styles (kind 4) and headings (kind 2),
// captioned with their "type", in array order. Bad JSON gives empty menus.
struct StyleMenus {
    QStringList userStyles;
    QStringList headings;
};
StyleMenus ParagraphStyleMenus(const QString& stylesJson);

} // namespace SectionEdit
