/*
 * Turns a pasted item id such as "Tbn5" into a kind and a number, reads the source row for that
 * kind, and decides whether the paste needs a row of its own. CopyItem then makes that row.
 * Figures and PlantUML figures go through SourcePicture, which accepts a file only when its name
 * is plain, its real path lies in an allowed folder and its bytes are a picture. The checked bytes
 * are then handed to SectionInsert. Listings are appended through SectionInsert. Tables are
 * inserted here, with the style renamed to the copy's id, in one transaction.
 */
#include "main/document/Section.Paste.Core.h"

#include "main/document/Section.Html.h"
#include "main/document/Section.Insert.Core.h"
#include "platform/SafePath.h"
#include "platform/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace SectionPaste {

namespace {

using namespace SectionHtml;

// An empty kind marks an id that is not one of the copied items; number is then 0.
struct TKindId {
    QString kind;
    int number = 0;
};

// The copied kinds and the number of an item id; an empty kind for any other id.
TKindId Parse(const QString& id) {
    // The number must start with 1-9 and has at most nine digits, so toInt cannot overflow. "Tbn5"
    // gives {"Tbn", 5}, while "Img0" and "Img04" give no match.
    static const QRegularExpression re(QStringLiteral("^(Img|Uml|PCO|Tbn|Tbd)([1-9]\\d{0,8})$"));
    const QRegularExpressionMatch m = re.match(id);
    if (!m.hasMatch()) return {};
    return {m.captured(1), m.captured(2).toInt()};
}

// The row behind an item, read whole before anything is written.
struct TRow {
    int project = 0;
    int section = 0;
    QString first, second; // DESCRIP, NAME / TITLE, CODE / -, CODE / VIEWDATA, TBSTYLE
    int number = 0;        // IDLNG of a listing, IDSECDATA of a table
    QString name;          // a table's NAME
};

// Every query returns the same six columns, with 0 or '' filling the slots a kind lacks. Tbn and
// Tbd both read TABLEDATA and are told apart by IDSECDATA. An id used with the wrong kind
// therefore finds no row and gives none.
std::optional<TRow> RowOf(SqlDatabase& db, const TKindId& k) {
    QString sql;
    if (k.kind == kImg)
        sql = QStringLiteral("SELECT IDPROJECT, IDSECTION, DESCRIP, NAME, 0, '' FROM FIGURES "
                             "WHERE IDFIGURE = ? AND IDDRAW = 0");
    else if (k.kind == kUml)
        sql = QStringLiteral("SELECT IDPROJECT, IDSECTION, TITLE, CODE, 0, '' FROM CODEPRO "
                             "WHERE IDCODEPRO = ? AND TIPO = 2");
    else if (k.kind == kPCO)
        sql = QStringLiteral("SELECT IDPROJECT, IDSECTION, '', CODE, IDLNG, '' FROM CODEPRO "
                             "WHERE IDCODEPRO = ? AND TIPO = 1");
    else if (k.kind == kTbn)
        sql = QStringLiteral("SELECT IDPROJECT, IDSECTION, VIEWDATA, TBSTYLE, IDSECDATA, NAME FROM TABLEDATA "
                             "WHERE IDTABLEDATA = ? AND (IDSECDATA IS NULL OR IDSECDATA < 1)");
    else
        sql = QStringLiteral("SELECT IDPROJECT, IDSECTION, VIEWDATA, TBSTYLE, IDSECDATA, NAME FROM TABLEDATA "
                             "WHERE IDTABLEDATA = ? AND IDSECDATA > 0");
    SqlStatement st = db.prepare(sql);
    st.bind(1, k.number);
    if (!st.next()) return std::nullopt;
    return TRow{static_cast<int>(st.integer(0)), static_cast<int>(st.integer(1)), st.text(2), st.text(3),
                static_cast<int>(st.integer(4)), st.text(5)};
}

// The size check comes first, so a buffer shorter than at + size compares false instead of
// matching a truncated slice.
bool StartsWith(const QByteArray& bytes, const char* magic, int size, int at = 0) {
    return bytes.size() >= at + size && bytes.mid(at, size) == QByteArray(magic, size);
}

// Only the first 8192 bytes are examined, after a leading UTF-8 byte order mark is dropped.
bool IsSvg(const QByteArray& bytes) {
    QByteArray head = bytes.left(8192);
    if (head.startsWith("\xEF\xBB\xBF")) head.remove(0, 3);
    // Before the root element: white space, the XML declaration, processing
    // instructions, comments and a document type.
    for (;;) {
        qsizetype i = 0;
        while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) ++i;
        head.remove(0, i);
        const char* end = head.startsWith("<?") ? "?>" : head.startsWith("<!--") ? "-->"
                                                       : head.left(9).toUpper() == "<!DOCTYPE" ? ">" : nullptr;
        if (!end) break;
        const qsizetype close = head.indexOf(end);
        // A declaration, comment or doctype that does not close within the examined head means the
        // root is never reached, so the bytes are not taken as SVG.
        if (close < 0) return false;
        head.remove(0, close + qstrlen(end));
    }
    static const QRegularExpression root(QStringLiteral("^<svg[\\s>/]"));
    // The root must be "<svg" followed by white space, '>' or '/', so "<svgx" or "<svgfoo>" is
    // refused. The DOCTYPE test above is case-insensitive, but this one is not.
    return root.match(QString::fromLatin1(head.left(5))).hasMatch();
}

// A name read from a row, joined to its folder: a plain name inside it (no
// address, no drive, no parent folder).
QString NamedFile(const QString& folder, const QString& name) {
    // The folder and name are joined by plain concatenation, so the folder must already end with
    // its separator. An empty result means the name was refused.
    if (!SafePath::IsRelativeName(name) || name.contains(QLatin1Char(':'))) return {};
    return folder + name;
}

// Whether real (links followed) lies inside one of roots (each links followed).
bool InsideAny(const QString& real, const QStringList& roots) {
    for (const QString& root : roots) {
        const QString realRoot = QFileInfo(root).canonicalFilePath();
        if (!realRoot.isEmpty() && real.startsWith(realRoot + QLatin1Char('/'))) return true;
    }
    return false;
}

} // namespace

// SVG is tested first, so svgOnly still accepts a drawing. The raster signatures are tested only
// otherwise, and one of them is checked at offset 8 together with the RIFF header.
bool IsPicture(const QByteArray& bytes, bool svgOnly) {
    if (IsSvg(bytes)) return true;
    if (svgOnly) return false;
    return StartsWith(bytes, "\x89PNG\r\n\x1a\n", 8) || StartsWith(bytes, "\xFF\xD8\xFF", 3) ||
           StartsWith(bytes, "GIF87a", 6) || StartsWith(bytes, "GIF89a", 6) || StartsWith(bytes, "BM", 2) ||
           (StartsWith(bytes, "RIFF", 4) && StartsWith(bytes, "WEBP", 4, 8)) || StartsWith(bytes, "\0\0\1\0", 4) ||
           StartsWith(bytes, "II*\0", 4) || StartsWith(bytes, "MM\0*", 4);
}

// Each failure sets *error and returns none. The text is the element id when no row exists, the
// refusal text for an unusable or outside name, and the file path when the file is missing or
// cannot be read.
std::optional<QByteArray> SourcePicture(SqlDatabase& db, const QString& kind, int number,
                                        const TPictureFolders& folders, QString* suffix, QString* error) {
    auto fail = [error](const QString& why) -> std::optional<QByteArray> {
        if (error) *error = why;
        return std::nullopt;
    };
    const bool uml = kind == kUml;
    const std::optional<SectionInsert::TRowPicture> row = SectionInsert::RowPicture(db, kind, number, folders.projectsRoot);
    if (!row) return fail(ElementId(kind, number));
    const QString& projectFolder = row->projectFolder;
    const QString& name = row->name;
    const QString file = NamedFile(projectFolder, name);
    if (file.isEmpty()) return fail(SafePath::RefusedText(name));
    const QFileInfo info(file);
    // canonicalFilePath follows links and is empty for a missing file, so the InsideAny check
    // below applies to the real target, not to the link.
    const QString real = info.canonicalFilePath();
    if (real.isEmpty() || !QFileInfo(real).isFile()) return fail(file);
    if (!InsideAny(real, QStringList{projectFolder} + folders.others)) return fail(SafePath::RefusedText(name));
    QFile f(real);
    if (!f.open(QIODevice::ReadOnly)) return fail(file);
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) return fail(file);
    const QString ending = SectionInsert::SuffixWithDot(name);
    const bool svgNamed = ending.compare(QLatin1String(".svg"), Qt::CaseInsensitive) == 0;
    // A PlantUML figure or a file named .svg must hold an SVG drawing. Any other name must hold a
    // raster image that is not SVG, so SVG bytes stored as "x.png" are refused.
    if (!IsPicture(bytes, uml || svgNamed) || (!uml && !svgNamed && IsSvg(bytes)))
        return fail(QStringLiteral("«%1» no es una imagen").arg(QDir::toNativeSeparators(file)));
    // The suffix comes from the row's file name, not from the content.
    if (suffix) *suffix = ending;
    return bytes;
}

QString RenameInStyle(const QString& css, const QString& from, const QString& to) {
    QString out = css;
    // The negative lookahead stops a match before a following digit. With from "Tbn5" and to
    // "Tbn9", "#Tbn5 td" becomes "#Tbn9 td", while "#Tbn50" is left unchanged.
    out.replace(QRegularExpression(QRegularExpression::escape(from) + QStringLiteral("(?![0-9])")), to);
    return out;
}

// Returns false for an id that is not an item, has no row, or whose row belongs to a project other
// than the one the clipboard claims. Otherwise a copy is needed when the id repeats or when the
// row's project or section differs from the target.
bool NeedsCopy(SqlDatabase& db, int idProject, int idSection, const TPastedItem& item) {
    const TKindId k = Parse(item.id);
    if (k.kind.isEmpty()) return false;
    const std::optional<TRow> row = RowOf(db, k);
    if (!row || row->project != item.project) return false;
    return item.repeated || row->project != idProject || row->section != idSection;
}

std::optional<TItemCopy> CopyItem(SqlDatabase& db, int idProject, int idSection, const TPastedItem& item,
                                  const QString& projectFolder, const TPictureFolders& folders, QString* error) {
    // The same checks as NeedsCopy are repeated here; repeated is not consulted, so the decision
    // to copy is left to the caller.
    const TKindId k = Parse(item.id);
    if (k.kind.isEmpty()) return std::nullopt;
    const std::optional<TRow> row = RowOf(db, k);
    if (!row || row->project != item.project) return std::nullopt;
    TItemCopy copy;
    if (k.kind == kImg || k.kind == kUml) {
        QString suffix;
        const std::optional<QByteArray> picture = SourcePicture(db, k.kind, k.number, folders, &suffix, error);
        if (!picture) return std::nullopt;
        const auto figure =
            k.kind == kImg
                ? SectionInsert::InsertImageFigureBytes(db, idProject, idSection, row->first, *picture, suffix,
                                                        projectFolder, error)
                : SectionInsert::InsertPlantUmlFigure(db, idProject, idSection, row->first, row->second, *picture,
                                                      projectFolder, error);
        if (!figure) return std::nullopt;
        copy.number = figure->first;
        // The join adds a '/' only when projectFolder lacks one, so the address never holds a
        // doubled separator.
        copy.src = (projectFolder.endsWith(QLatin1Char('/')) ? projectFolder : projectFolder + QLatin1Char('/')) +
                   figure->second;
    } else if (k.kind == kPCO) {
        copy.number = SectionInsert::AppendCodeListing(db, idProject, idSection, row->number, row->second);
        // A number of 0 or below from AppendCodeListing counts as failure.
        if (copy.number <= 0) return std::nullopt;
    } else {
        // The insert and the style update commit together. The style can only be written after the
        // insert, because the renamed style needs the new IDTABLEDATA.
        SqlTransaction tr(db);
        SqlStatement ins = db.prepare(QStringLiteral(
            "INSERT INTO TABLEDATA (IDPROJECT, IDSECTION, IDSECDATA, VIEWDATA, NAME) VALUES (?, ?, ?, ?, ?)"));
        ins.bind(1, idProject);
        ins.bind(2, idSection);
        ins.bind(3, row->number);
        ins.bind(4, row->first);
        ins.bind(5, row->name);
        ins.run();
        copy.number = static_cast<int>(db.lastInsertId());
        SqlStatement css = db.prepare(QStringLiteral("UPDATE TABLEDATA SET TBSTYLE = ? WHERE IDTABLEDATA = ?"));
        css.bind(1, RenameInStyle(row->second, item.id, ElementId(k.kind, copy.number)));
        css.bind(2, copy.number);
        css.run();
        tr.commit();
        // This is set only when the source table had a style, so the project CSS is rebuilt only
        // then.
        copy.tableStyle = !row->second.isEmpty();
    }
    return copy;
}

} // namespace SectionPaste
