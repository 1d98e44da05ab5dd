/*
 * Reads and writes the CODEPRO, FIGURES, DRAWS, TABLEDATA, REPLACETAG and SECTIONS rows behind the
 * items a section editor inserts, and builds the small markup pieces those items need. Most
 * functions run one prepared statement, bound by position. The two inserts that also make a file,
 * InsertImageFigureBytes and InsertPlantUmlFigure, open a transaction. They let RowWithFreeName
 * append rows until a number's file name is free, then hand the row and the bytes to
 * StoreWithFile, which journals the file, writes it, commits and drops the journal entry.
 * SweepUnfinishedFiles reads that same journal at start and keeps a file only when the row its
 * entry names, found through RowPicture, points at it.
 */
#include "main/document/Section.Insert.Core.h"

#include "main/data/Projects.Core.h"
#include "main/document/Section.Html.h"
#include "platform/HtmlDoc.h"
#include "platform/Json.h"
#include "platform/PendingFiles.h"
#include "platform/SafePath.h"
#include "platform/WholeFile.h"
#include "platform/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace SectionInsert {

// Any kind outside the four enum values, such as 7 or -1, falls to the image prefix.
QString FigureKindPrefix(int kind) {
    switch (kind) {
    case fkUml: return SectionHtml::kUml;
    case fkDrw: return SectionHtml::kDrw;
    case fkUse: return SectionHtml::kUse;
    default: return SectionHtml::kImg;
    }
}

// Only withCaption picks the markup: align reaches the bare image alone, and kind only the
// captioned figure's prefix, so align has no effect once a caption is asked for.
QString FigureHtml(const QString& url, const QString& title, int, int, int id, int align, bool withCaption,
                   int kind) {
    if (withCaption) return SectionHtml::FigureHtml(FigureKindPrefix(kind), id, url, title);
    return SectionHtml::BareImageHtml(url, align);
}

namespace {
// True at the first character that is neither '\n' nor '\r'. Spaces and tabs count, so " \n" has
// characters while "\r\n\r\n" and "" do not.
bool HasCharacters(const QString& code) {
    for (const QChar c : code)
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r')) return true;
    return false;
}
} // namespace

int AppendCodeListing(SqlDatabase& db, int idProject, int idSection, int lng, const QString& code) {
    // A code of line ends only returns 0 before any statement is prepared, so no row is written.
    if (!HasCharacters(code)) return 0;
    SqlStatement st = db.prepare(QStringLiteral(
        "INSERT INTO CODEPRO (IDPROJECT, IDSECTION, IDLNG, TIPO, CODE) VALUES (?, ?, ?, 1, ?)"));
    st.bind(1, idProject);
    st.bind(2, idSection);
    st.bind(3, lng);
    st.bind(4, code);
    st.run();
    // The id is the connection's last insert, so it must be read right after run() and before any
    // other insert on db.
    return static_cast<int>(db.lastInsertId());
}

QString CodeListingMarkup(const QString& htmlCode, int n) {
    QString html = htmlCode;
    // For n = 4, "<pre>" becomes "<pre class="Code" id=" plus ElementId(kPCO, 4) plus a closing
    // quote and '>'. Only the exact text "<pre>" matches; a "<pre" tag with attributes is left as
    // it is.
    html.replace(QStringLiteral("<pre>"), QStringLiteral("<pre class=\"Code\" id=\"") +
                                              SectionHtml::ElementId(SectionHtml::kPCO, n) +
                                              QStringLiteral("\">"));
    return html;
}

QString CodeListingInner(const QString& htmlCode) {
    QString html = htmlCode;
    // Every occurrence of both tags goes, not only the outer pair.
    html.remove(QStringLiteral("<pre>"));
    html.remove(QStringLiteral("</pre>"));
    // The line end after "<pre>", which a parser drops when it reads the
    // whole listing, would stay as a first empty line of the edited one.
    if (html.startsWith(QLatin1String("\r\n"))) html.remove(0, 2);
    else if (html.startsWith(QLatin1Char('\n'))) html.remove(0, 1);
    return html;
}

// Only CODE and IDLNG change; the row's TIPO, project and section stay as they were.
void UpdateCodeListing(SqlDatabase& db, int idCodePro, int lng, const QString& code) {
    SqlStatement st = db.prepare(QStringLiteral("UPDATE CODEPRO SET CODE = ?, IDLNG = ? WHERE IDCODEPRO = ?"));
    st.bind(1, code);
    st.bind(2, lng);
    st.bind(3, idCodePro);
    st.run();
}

bool SameListing(const QString& shownText, const QString& code) {
    // Every QChar::isSpace character is dropped, so "a b\tc\n" and "abc" compare equal. Case and
    // every other character must match exactly.
    auto noBlanks = [](const QString& s) {
        QString out;
        out.reserve(s.size());
        for (const QChar c : s)
            if (!c.isSpace()) out += c;
        return out;
    };
    return noBlanks(shownText) == noBlanks(code);
}

TPlantUmlRow ReadPlantUml(SqlDatabase& db, int idCodePro) {
    TPlantUmlRow row;
    SqlStatement st = db.prepare(QStringLiteral("SELECT TITLE, CODE FROM CODEPRO WHERE IDCODEPRO = ?"));
    st.bind(1, idCodePro);
    // With no row of this id, found stays false and title and code stay empty. The query does not
    // test TIPO, so a listing's id also reads as found.
    if (!st.next()) return row;
    row.found = true;
    row.title = st.text(0);
    row.code = st.text(1);
    return row;
}

int AppendPlantUml(SqlDatabase& db, int idProject, int idSection, const QString& title, const QString& code) {
    // IDLNG is 0 and TIPO 2 here; RowPicture, and so the sweep, looks PlantUML rows up by TIPO =
    // 2, so the two must stay in step.
    SqlStatement st = db.prepare(QStringLiteral(
        "INSERT INTO CODEPRO (IDPROJECT, IDSECTION, IDLNG, TIPO, TITLE, CODE) VALUES (?, ?, 0, 2, ?, ?)"));
    st.bind(1, idProject);
    st.bind(2, idSection);
    st.bind(3, title);
    st.bind(4, code);
    st.run();
    return static_cast<int>(db.lastInsertId());
}

void UpdatePlantUml(SqlDatabase& db, int idCodePro, const QString& title, const QString& code) {
    SqlStatement st = db.prepare(QStringLiteral("UPDATE CODEPRO SET CODE = ?, TITLE = ? WHERE IDCODEPRO = ?"));
    st.bind(1, code);
    st.bind(2, title);
    st.bind(3, idCodePro);
    st.run();
}

TFigureRow ReadFigure(SqlDatabase& db, int idFigure) {
    TFigureRow row;
    SqlStatement st = db.prepare(QStringLiteral("SELECT IDDRAW, NAME, DESCRIP FROM FIGURES WHERE IDFIGURE = ?"));
    st.bind(1, idFigure);
    // Missing row: found false, idDraw 0 and empty texts.
    if (!st.next()) return row;
    row.found = true;
    row.idDraw = static_cast<int>(st.integer(0));
    row.name = st.text(1);
    row.descrip = st.text(2);
    return row;
}

int AppendImageFigure(SqlDatabase& db, int idProject, int idSection, const QString& title) {
    // NAME is left out. InsertImageFigureBytes fills it through SetFigure only after the file is
    // written, and IDDRAW 0 is what RowPicture requires of an image figure.
    SqlStatement st = db.prepare(QStringLiteral("INSERT INTO FIGURES (IDPROJECT, IDSECTION, IDUSER, IDDRAW, POSIT, "
                                                "DESCRIP) VALUES (?, ?, 0, 0, 0, ?)"));
    st.bind(1, idProject);
    st.bind(2, idSection);
    st.bind(3, title);
    st.run();
    return static_cast<int>(db.lastInsertId());
}

void SetFigure(SqlDatabase& db, int idFigure, const QString& name, const QString& descrip) {
    SqlStatement st = db.prepare(QStringLiteral("UPDATE FIGURES SET NAME = ?, DESCRIP = ? WHERE IDFIGURE = ?"));
    st.bind(1, name);
    st.bind(2, descrip);
    st.bind(3, idFigure);
    st.run();
}

bool WriteFileReplacing(const QString& path, const QByteArray& bytes, QString* error) {
    // All temporary-file handling lies in WholeFile::Write; this only forwards the path, bytes and
    // error pointer.
    return WholeFile::Write(path, bytes, error);
}

QString SuffixWithDot(const QString& name) {
    const QString suffix = QFileInfo(name).suffix();
    // QFileInfo::suffix is the text after the last dot of the file name, so "a/b.tar.gz" gives
    // ".gz", while "photo" and "photo." give an empty string.
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

QString PictureFileName(const QString& source, int idFigure) {
    // The name comes from the figure number and the source's extension only; the source's base
    // name is dropped.
    return SectionHtml::ImageFileName(idFigure, SuffixWithDot(source));
}

std::optional<TRowPicture> RowPicture(SqlDatabase& db, const QString& kind, int number, const QString& projectsRoot) {
    const bool uml = kind == SectionHtml::kUml;
    // Only the two kinds that own a file of their own are looked up; any other kind string returns
    // none before the database is touched.
    if (!uml && kind != SectionHtml::kImg) return std::nullopt;
    // The PlantUML query selects an empty second column so that both shapes read alike, because
    // its file name is derived from the number and not stored. The image query skips figures that
    // link a diagram (IDDRAW not 0).
    SqlStatement st = db.prepare(
        uml ? QStringLiteral("SELECT IDPROJECT, '' FROM CODEPRO WHERE IDCODEPRO = ? AND TIPO = 2")
            : QStringLiteral("SELECT IDPROJECT, NAME FROM FIGURES WHERE IDFIGURE = ? AND IDDRAW = 0"));
    st.bind(1, number);
    if (!st.next()) return std::nullopt;
    // The folder is derived from the row's own project, so a journal entry is checked against the
    // folder where that row's files belong.
    return TRowPicture{ProjectsCore::Folder(projectsRoot, static_cast<int>(st.integer(0))),
                       uml ? SectionHtml::PlantUmlFileName(number) : st.text(1)};
}

std::optional<QString> CopyPictureIn(const QString& source, const QString& projectFolder, int idFigure,
                                     const QString& replacing, QString* errorText) {
    // On each failure the path or reason goes to *errorText when it is given, and none is
    // returned; no later step runs.
    auto fail = [errorText](const QString& why) -> std::optional<QString> {
        if (errorText) *errorText = why;
        return std::nullopt;
    };
    const QString name = PictureFileName(source, idFigure);
    const QString target = projectFolder + name;
    // The source must be a regular file, and the error text is then the source path.
    if (!QFileInfo(source).isFile()) return fail(source);
    // ownFile holds when the target is the figure's current file, for example a new .png for a
    // figure whose file is already that .png. Comparing absolute paths makes "./p/I00003.png" and
    // "p/I00003.png" equal.
    const bool ownFile = !replacing.isEmpty() && QFileInfo(replacing).absoluteFilePath() == QFileInfo(target).absoluteFilePath();
    // Any other file already at the target name stops the copy, so it is never overwritten.
    if (QFileInfo::exists(target) && !ownFile) return fail(target);
    // mkpath also succeeds when the folder exists already.
    if (!QDir().mkpath(projectFolder)) return fail(projectFolder);
    // Written whole or not at all (the figure's own former file stays until
    // the new one takes its name); a full or read-only disk is said as such.
    QString why;
    if (!WholeFile::Copy(source, target, &why)) return fail(why);
    // The figure's former file goes only now that the new one is in place,
    // and only from the project folder: the name comes from the database.
    if (!replacing.isEmpty() && !ownFile && QFileInfo(replacing).isFile() &&
        SafePath::IsInside(projectFolder, QDir(projectFolder).absoluteFilePath(replacing)))
        QFile::remove(replacing);
    // Only the bare file name is returned; callers add projectFolder themselves.
    return name;
}

namespace {

// Empty by default, so Step does nothing unless a test sets a hook.
std::function<void(const char*)> g_stepHook;

void Step(const char* name) {
    if (g_stepHook) g_stepHook(name);
}

// The folder that holds projectFolder (and the other project folders).
QString ProjectsRootOf(const QString& projectFolder) {
    // cleanPath drops a trailing slash first, so "/r/p/" gives "/r/"; without it, absolutePath of
    // "/r/p/" would be "/r/p", the project folder itself.
    return QFileInfo(QDir::cleanPath(projectFolder)).absolutePath() + QLatin1Char('/');
}

QString FolderWithSlash(const QString& folder) {
    // Adds a '/' only when it is missing, so "a" and "a/" both become "a/".
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Whether a file of this name lies in the folder already, or a row of the
// project names it: a new item's file never takes its place.
bool NameTaken(SqlDatabase& db, int idProject, const QString& folder, const QString& name) {
    const QFileInfo info(folder + name);
    // A link whose target is missing reports exists() false, so any symlink at that name is
    // counted as taken too.
    if (info.exists() || info.isSymLink()) return true;
    // The name is looked up among the project's FIGURES rows, whichever table the new row goes
    // into.
    SqlStatement st = db.prepare(QStringLiteral("SELECT 1 FROM FIGURES WHERE IDPROJECT = ? AND NAME = ? LIMIT 1"));
    st.bind(1, idProject);
    st.bind(2, name);
    return st.next();
}

// The most rows given up for taken names before one insert stops with an error.
constexpr int kMaxTakenNames = 100000;

// Appends the new item's row (append() gives its number) until the number's
// file name (nameOf) is free. The rows of taken names are given up inside the
// caller's transaction; the numbers count up, so the first gap ends it.
std::optional<std::pair<int, QString>> RowWithFreeName(SqlDatabase& db, int idProject, const QString& folder,
                                                       const QString& table, const QString& key,
                                                       const std::function<int()>& append,
                                                       const std::function<QString(int)>& nameOf,
                                                       QString* errorText) {
    // The first row is appended before any check, because a number exists only once a row holds
    // it. If 12 and 13 name taken files, both rows are deleted and 14 is returned.
    int n = append();
    for (int tries = 0; NameTaken(db, idProject, folder, nameOf(n)); ++tries) {
        // After kMaxTakenNames deletions the last appended row is not deleted here; it is left
        // inside the caller's uncommitted transaction, and the path at fault is reported.
        if (tries == kMaxTakenNames) {
            if (errorText) *errorText = folder + nameOf(n);
            return std::nullopt;
        }
        // table and key come only from the two callers in this file, as fixed literals, so the
        // formatted statement is a delete on FIGURES by IDFIGURE or on CODEPRO by IDCODEPRO.
        SqlStatement st = db.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, key));
        st.bind(1, n);
        st.run();
        n = append();
    }
    return std::make_pair(n, nameOf(n));
}

// Writes the new row's file: recorded in the journal, written whole, then
// the row (already in tr, made complete by complete()) is committed and the
// file leaves the journal. False with *errorText set when nothing was kept.
bool StoreWithFile(SqlTransaction& tr, const QString& file, const QString& key,
                   const QByteArray& bytes, const std::function<void()>& complete, QString* errorText) {
    // The journal sits in the folder above the file's project folder, the same one
    // SweepUnfinishedFiles is given as projectsRoot.
    const QString journal = UnfinishedFilesJournal(ProjectsRootOf(QFileInfo(file).absolutePath()));
    const QString folder = QFileInfo(file).absolutePath();
    // The folder is made before anything is journaled, so a missing folder fails with nothing
    // recorded.
    if (!QDir().mkpath(folder)) {
        if (errorText) *errorText = folder;
        return false;
    }
    // The entry is written before the file exists, so a kill at any later step leaves an entry the
    // sweep can match. If adding it fails, nothing has been written.
    if (!PendingFiles::Add(journal, {file, key}, errorText)) return false;
    Step("recorded");
    if (!WholeFile::Write(file, bytes, errorText)) {
        // The file was not written, so its entry goes.
        PendingFiles::Remove(journal, file);
        return false; // the row goes back with the transaction
    }
    Step("written");
    // complete() runs just before commit and inside the try, so an exception from either removes
    // the new file and its entry before it is rethrown.
    try {
        complete();
        tr.commit();
    } catch (...) {
        QFile::remove(file);
        PendingFiles::Remove(journal, file);
        throw;
    }
    Step("stored");
    // A kill between commit and this line leaves an entry whose stored row names the file, and the
    // sweep keeps that file.
    PendingFiles::Remove(journal, file);
    return true;
}

} // namespace

void SetStepHookForTests(std::function<void(const char*)> hook) {
    // Replaces any earlier hook; an empty function turns the steps off again.
    g_stepHook = std::move(hook);
}

QString UnfinishedFilesJournal(const QString& projectsRoot) {
    // One journal file per projects root, shared by every project folder beneath it.
    return FolderWithSlash(projectsRoot) + QStringLiteral("pending-files.json");
}

std::optional<std::pair<int, QString>> InsertImageFigureBytes(SqlDatabase& db, int idProject, int idSection,
                                                              const QString& title, const QByteArray& picture,
                                                              const QString& suffix, const QString& projectFolder,
                                                              QString* errorText) {
    const QString folder = FolderWithSlash(projectFolder);
    // The transaction spans every append, every delete of a taken number and the final commit in
    // StoreWithFile.
    SqlTransaction tr(db);
    const auto row = RowWithFreeName(
        db, idProject, folder, QStringLiteral("FIGURES"), QStringLiteral("IDFIGURE"),
        [&] { return AppendImageFigure(db, idProject, idSection, title); },
        [&](int n) { return SectionHtml::ImageFileName(n, suffix); }, errorText);
    // errorText has already been set by RowWithFreeName.
    if (!row) return std::nullopt;
    const auto& [n, name] = *row;
    // The key "Img n" has the kind word, a space and the number, the shape the sweep splits apart.
    // NAME is set only in complete(), so the row names its file only when the file is written and
    // the commit follows.
    if (!StoreWithFile(tr, folder + name, QStringLiteral("Img %1").arg(n), picture,
                       [&, n = n, name = name] { SetFigure(db, n, name, title); }, errorText))
        return std::nullopt;
    return row;
}

std::optional<std::pair<int, QString>> InsertImageFigure(SqlDatabase& db, int idProject, int idSection,
                                                         const QString& title, const QString& source,
                                                         const QString& projectFolder, QString* errorText) {
    QFile in(source);
    // A missing source, a folder or an unreadable file all report the source path.
    if (!QFileInfo(source).isFile() || !in.open(QIODevice::ReadOnly)) {
        if (errorText) *errorText = source;
        return std::nullopt;
    }
    const QByteArray bytes = in.readAll();
    // readAll gives no error of its own, so the device is checked after reading.
    if (in.error() != QFileDevice::NoError) {
        if (errorText) *errorText = source;
        return std::nullopt;
    }
    // The suffix keeps the source's case, so "photo.JPG" gives ".JPG".
    return InsertImageFigureBytes(db, idProject, idSection, title, bytes, SuffixWithDot(source), projectFolder,
                                  errorText);
}

std::optional<std::pair<int, QString>> InsertPlantUmlFigure(SqlDatabase& db, int idProject, int idSection,
                                                            const QString& title, const QString& code,
                                                            const QByteArray& svg, const QString& projectFolder,
                                                            QString* errorText) {
    const QString folder = FolderWithSlash(projectFolder);
    SqlTransaction tr(db);
    const auto row = RowWithFreeName(
        db, idProject, folder, QStringLiteral("CODEPRO"), QStringLiteral("IDCODEPRO"),
        [&] { return AppendPlantUml(db, idProject, idSection, title, code); },
        [](int n) { return SectionHtml::PlantUmlFileName(n); }, errorText);
    if (!row) return std::nullopt;
    // The title and code are stored at append, and the file name is derived from the number, so
    // complete() has nothing to add. The key is "Uml n".
    if (!StoreWithFile(tr, folder + row->second, QStringLiteral("Uml %1").arg(row->first), svg, [] {}, errorText))
        return std::nullopt;
    return row;
}

QStringList SweepUnfinishedFiles(SqlDatabase& db, const QString& projectsRoot) {
    const QString root = FolderWithSlash(projectsRoot);
    const QString journal = UnfinishedFilesJournal(root);
    // With no journal there is nothing to sweep, and nothing is read from the database.
    if (!QFileInfo::exists(journal)) return {};
    // A file is kept when the row its entry was made for was stored and names it.
    return PendingFiles::Sweep(journal, [&db, &root](const PendingFiles::TEntry& e) {
        // "Img 42" splits into "Img" and 42. A key whose number part does not parse gives 0, and
        // its file is not kept.
        const int n = e.key.section(QLatin1Char(' '), 1, 1).toInt();
        if (n <= 0) return false;
        const std::optional<TRowPicture> row = RowPicture(db, e.key.section(QLatin1Char(' '), 0, 0), n, root);
        // Cleaned paths make "r//p/I00042.png" and "r/p/I00042.png" match. An image row whose NAME
        // is still empty keeps nothing.
        return row && !row->name.isEmpty() &&
               QDir::cleanPath(row->projectFolder + row->name) == QDir::cleanPath(e.file);
    });
}

std::optional<QString> DrawFigureName(SqlDatabase& db, int idSection, int idDraw) {
    SqlStatement st =
        db.prepare(QStringLiteral("SELECT NAME FROM FIGURES WHERE IDSECTION = ? AND IDDRAW = ? LIMIT 1"));
    st.bind(1, idSection);
    st.bind(2, idDraw);
    if (!st.next()) return std::nullopt;
    return st.text(0);
}

QString DrawName(SqlDatabase& db, int idDraw) {
    SqlStatement st = db.prepare(QStringLiteral("SELECT NAME FROM DRAWS WHERE IDDRAW = ?"));
    st.bind(1, idDraw);
    // An unknown diagram gives an empty name.
    return st.next() ? st.text(0) : QString();
}

bool DrawExists(SqlDatabase& db, int idDraw) {
    SqlStatement st = db.prepare(QStringLiteral("SELECT 1 FROM DRAWS WHERE IDDRAW = ?"));
    st.bind(1, idDraw);
    return st.next();
}

int AppendDrawFigure(SqlDatabase& db, int idProject, int idSection, int idDraw, const QString& drawName) {
    SqlStatement st = db.prepare(QStringLiteral("INSERT INTO FIGURES (IDPROJECT, IDSECTION, IDUSER, IDDRAW, POSIT, "
                                                "NAME, DESCRIP) VALUES (?, ?, 0, ?, 0, ?, ?)"));
    st.bind(1, idProject);
    st.bind(2, idSection);
    st.bind(3, idDraw);
    // NAME comes from idDraw, not from the new figure's id, so figures that link the same diagram
    // name the same file. DESCRIP takes drawName.
    st.bind(4, SectionHtml::DiagramFileName(idDraw));
    st.bind(5, drawName);
    st.run();
    return static_cast<int>(db.lastInsertId());
}

int AppendPlainTable(SqlDatabase& db, int idProject, int idSection, const QString& viewData) {
    SqlStatement st = db.prepare(QStringLiteral(
        "INSERT INTO TABLEDATA (IDPROJECT, IDSECTION, IDSECDATA, VIEWDATA) VALUES (?, ?, 0, ?)"));
    st.bind(1, idProject);
    st.bind(2, idSection);
    st.bind(3, viewData);
    st.run();
    return static_cast<int>(db.lastInsertId());
}

void UpdatePlainTable(SqlDatabase& db, int idTable, const QString& viewData, const QString& css) {
    SqlStatement st =
        db.prepare(QStringLiteral("UPDATE TABLEDATA SET VIEWDATA = ?, TBSTYLE = ? WHERE IDTABLEDATA = ?"));
    st.bind(1, viewData);
    st.bind(2, css);
    st.bind(3, idTable);
    st.run();
}

// rows 2 and cols 3 give two "<tr>" rows of three "<td>&nbsp;</td>" cells, then the caption row
// for 3 columns. A rows or cols of 0 or below gives no rows, or rows with no cells.
QString PlainTableInner(int n, int rows, int cols, const QString& title) {
    QString row = QStringLiteral("<tr>");
    for (int c = 0; c < cols; ++c) row += QStringLiteral("<td>&nbsp;</td>");
    row += QStringLiteral("</tr>");
    QString html;
    for (int r = 0; r < rows; ++r) html += row;
    return html + SectionHtml::PlainTableCaptionRow(n, cols, title);
}

QString PlainTableStyle(int widthPercent) {
    // 80 gives "width: 80%"; the value is not range-checked.
    return QStringLiteral("width: ") + QString::number(widthPercent) + QLatin1Char('%');
}

QStringList ReplaceTagMenu(SqlDatabase& db, int idProject) {
    QStringList tags;
    SqlStatement st = db.prepare(
        QStringLiteral("SELECT TAG FROM REPLACETAG WHERE IDPROJECT = ? AND TIPO = 1 ORDER BY IDREPLACETAG"));
    st.bind(1, idProject);
    while (st.next()) tags << st.text(0);
    return tags;
}

QList<TTemplateField> TemplateFieldMenu(const QString& data) {
    QList<TTemplateField> out;
    // Blank data returns an empty list without parsing.
    if (data.trimmed().isEmpty()) return out;
    JsonValue doc;
    try {
        doc = Json::parse(data);
    } catch (const std::exception&) {
        // Data that does not parse also gives an empty list.
        return out;
    }
    // Anything but an object with a "flds" array yields no fields.
    if (!doc.is_object() || !doc.contains("flds") || !doc["flds"].is_array()) return out;
    for (const JsonValue& f : doc["flds"]) {
        if (!f.is_object()) continue;
        TTemplateField field;
        field.id = Json::str(f, "id");
        field.type = static_cast<int>(Json::integer(f, "ty"));
        // Entries that are not objects, or that have an empty id, are skipped; the rest keep their
        // order.
        if (!field.id.isEmpty()) out << field;
    }
    return out;
}

QString TemplateFieldText(const TTemplateField& field) {
    return field.type == 7 ? SectionHtml::BoolFieldTag(field.id) : SectionHtml::FieldTag(field.id);
}

int FirstSectionOfType(SqlDatabase& db, int idProject, SectionType type) {
    SqlStatement st = db.prepare(
        QStringLiteral("SELECT IFNULL(IDSECTION,0) FROM SECTIONS WHERE IDPROJECT = ? AND IDTIPO = ? LIMIT 1"));
    st.bind(1, idProject);
    st.bind(2, TypeId(type));
    return st.next() ? static_cast<int>(st.integer(0)) : 0;
}

} // namespace SectionInsert
