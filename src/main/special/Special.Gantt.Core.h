#pragma once
// What a Gantt section keeps outside its plan rows: the picture file in the
// project folder ("gantt_" + id in 5 digits + ".svg", UTF-8 with a byte-order
// mark), the JSON with the picture width, and the section HTML showing it.
#include "platform/Json.h"

#include <QString>
#include <QStringList>

class SqlDatabase;

namespace SpecialGantt {

// The picture file of a section inside projectFolder (ending with "/").
QString PictureFile(const QString& projectFolder, int sectionId);

// Writes the picture as UTF-8 with a byte-order mark, replacing the file only
// once it is complete; creates the folder when missing. Throws FileError.
void WritePicture(const QString& file, const QString& svg);

// Stores what the plan editor left: the section's DATA, its HTML (the picture
// at `width` percent), then the picture file. Returns the HTML. Throws
// SqlError (nothing stored) or FileError (DATA and HTML stored).
QString StoreSection(SqlDatabase& db, int sectionId, const QString& projectFolder, const QString& svg,
                     const QString& data, int width);

// Draws and writes the picture of a Gantt section when its file is missing,
// with the "Gantt" object of the project's settings. True when it wrote one.
// Throws FileError when the file cannot be written.
bool EnsurePicture(SqlDatabase& db, int sectionId, const QString& projectFolder, const JsonValue& gantt);

// The "Gantt" object of a project's settings (an empty object when there is none).
JsonValue PlanSettings(const JsonValue& projectSettings);

// Draws the missing picture of every printed Gantt section of the project
// (a crash between a plan's commit and its picture leaves none), so that the
// document never prints a plan without its chart. Returns the sections whose
// picture could not be drawn, each as its name, ": " and why.
QStringList EnsureProjectPictures(SqlDatabase& db, int projectId, const QString& projectFolder,
                                  const JsonValue& gantt);

} // namespace SpecialGantt
