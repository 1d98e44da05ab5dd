#pragma once
// The settings command of each page: which dialog it opens, and what follows
// an accepted dialog (the project style sheet rebuilt and applied, the code
// editor and the listing colours refreshed). The shell calls these with the
// page's state; saving SETPRO / SETCODE and regenerating the document on the
// document-change flags stay with the shell.
#include "foundation/UTypes.h"

#include <QString>
#include <functional>

class QWidget;
class TCodeEditor;
class TDM;

namespace SpecialSettings {

enum class TSettingsDialog { None, App, Project, Bibliography, Diagram, Code };

// The dialog the settings command opens on a page. projectTab: 0 project
// list, 1 sections; sectionType: IDTIPO of the open section (-1 none).
TSettingsDialog DialogFor(TPantalla page, int projectTab, int curProjectId, int curSectionId, int sectionType);

// Home page: the application settings. Returns the modal result.
int EditAppSettings(QWidget* parent);

// Gives the project's style sheet to the section editor and rebuilds its
// style menus.
using TApplyStyles = std::function<void(const QString& css)>;

// The style sheet of the open project idProject made again from its row and
// the settings the state holds, stored in PROJECTS.CSS and returned; empty
// (nothing stored) for another project.
QString RebuildProjectCss(TDM& dm, int idProject);

// Projects page: the settings of project idProject, whose settings are in
// Opciones.setCurPro and whose files are in projectFolder. Clears the four
// document-change flags, then sets those the dialog changed (a header, footer
// or tag value stored before a Cancel counts). On OK, or after a new header
// or footer, the style sheet is rebuilt, stored and applied. Returns the
// modal result.
int EditProjectSettings(QWidget* parent, TDM& dm, int idProject, const QString& projectFolder,
                        const TApplyStyles& applyStyles);

// Code page: the code-listing settings (Opciones.setCode). On OK the code
// editor takes them, and the open project (idProject > 0), when it has code
// listings, gets its style sheet rebuilt and applied so that its listings
// follow. Returns the modal result.
int EditCodeSettings(QWidget* parent, TDM& dm, TCodeEditor* editor, int idProject,
                     const TApplyStyles& applyStyles);

} // namespace SpecialSettings
