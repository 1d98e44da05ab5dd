#pragma once
// A project written as a folder of Markdown files: one numbered file per
// printed section from its stored HTML, an index that links them, and an
// "images" subfolder with one copy of each picture the sections show.
#include <QString>
#include <QStringList>

class SqlDatabase;

class TExportMarkdown {
public:
    // Writes the project's files into aCarpeta (created when missing);
    // projectFolder is the folder of relative picture paths (the project's
    // folder). Warnings for the user are added to aAvisos. True when at least
    // one section file was written. Throws FileError when a file cannot be
    // written (files written before stay).
    static bool Proyecto(SqlDatabase& db, int aIdProyecto, const QString& aCarpeta, QStringList& aAvisos,
                         const QString& projectFolder);

    // The file-name form of a title: accents dropped, lower case letters and
    // digits, every other run of characters as one "-"; "seccion" when nothing is left.
    static QString Slug(const QString& title);

    // The file name of the n-th section file ("01-" + slug + ".md").
    static QString FileName(int count, const QString& title);
};
