#pragma once
// The main window's two bibliography commands: editing the references of a
// bibliography section, and the bibliography formats of the current project.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace SpecialBiblio {

// Replaces the HTML of a section (the section editor's SetSectionHtml, which
// shows the current section again and marks the project document due).
using SetHtml = std::function<void(int idSection, const QString& html)>;
// Gives the project's new style sheet to the section editor.
using ApplyStyles = std::function<void(const QString& css)>;

// Opens the references editor on bibliography section idSection; when it
// reports a change, the list it returns becomes the section's HTML through
// setHtml (stored directly when setHtml is empty). True when stored.
bool EditBibliography(QWidget* parent, int idSection, const SetHtml& setHtml);

// The bibliography-format settings of project idProject (the current
// project, whose row the data module's project query holds), started from
// bibliography section idSection. When the formats were stored: the
// project's style sheet is rebuilt into PROJECTS.CSS and given to
// applyStyles, and every bibliography section of the project gets its list
// again with the new formats through setHtml. True when the formats were stored.
bool EditBiblioFormats(QWidget* parent, int idProject, int idSection, const ApplyStyles& applyStyles,
                       const SetHtml& setHtml);

// After the formats of idProject changed: rebuilds and stores its style
// sheet (returned; empty when the project query is on another project, in
// which case CSS is cleared so that it is made again when the project is
// opened) and the lists of its bibliography sections. A section whose data
// cannot be read keeps its list and is named in *skipped ("«name»: reason").
QString RebuildAfterFormats(int idProject, const SetHtml& setHtml, QStringList* skipped = nullptr);

} // namespace SpecialBiblio
