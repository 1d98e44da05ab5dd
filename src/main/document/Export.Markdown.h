#pragma once
// A project written as a folder of Markdown files: one numbered file per
// printed section from its stored HTML, an index that links them, and an
// "images" subfolder with one copy of each picture the sections show.
#include <QString>
#include <QStringList>

class SqlDatabase;

// Where an export takes its pictures from and how it labels captions.
struct TMarkdownOptions {
    QString projectFolder;      // the folder of relative picture paths (the project's folder)
    QStringList pictureFolders; // other folders whose pictures may be copied (the program's images, drawings)
    QString symFigure = QStringLiteral("Fig.");
    QString symTable = QStringLiteral("Table");
};

class TExportMarkdown {
public:
    // Writes the project's files into aCarpeta (created when missing).
    // Pictures are copied only from the project's folder and the other
    // picture folders; figures and tables are numbered as in the project
    // document. Warnings for the user are added to aAvisos. True when at least
    // one section file was written. Throws FileError when a file cannot be
    // written (files written before stay).
    static bool Proyecto(SqlDatabase& db, int aIdProyecto, const QString& aCarpeta, QStringList& aAvisos,
                         const TMarkdownOptions& options);
    // As above, with the pictures of projectFolder only and the default labels.
    static bool Proyecto(SqlDatabase& db, int aIdProyecto, const QString& aCarpeta, QStringList& aAvisos,
                         const QString& projectFolder);

    // The file-name form of a title: accents dropped, lower case letters and
    // digits, every other run of characters as one "-"; "seccion" when nothing is left.
    static QString Slug(const QString& title);

    // The file name of the n-th section file ("01-" + slug + ".md").
    static QString FileName(int count, const QString& title);
};
