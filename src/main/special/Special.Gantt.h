#pragma once
// Editing a Gantt section as a whole: the plan editor, then the picture file,
// the section's JSON and its HTML.
#include "platform/Json.h"

#include <QString>

class QWidget;
class SqlDatabase;

// Opens the plan editor on section sectionId and, whatever way it is closed,
// writes the picture into projectFolder (ending with "/"), stores the section's
// DATA and HTML. `gantt` is the "Gantt" object of the project's settings.
// Returns the section's new HTML (for the editor when it is the current
// section). Database and file errors are thrown (SqlError, FileError).
QString EditGanttSection(QWidget* parent, SqlDatabase& db, int sectionId, const QString& projectFolder,
                         const JsonValue& gantt);
