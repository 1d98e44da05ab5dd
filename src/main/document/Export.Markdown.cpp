/*
 * Writes a project as a folder of Markdown files. It loads every section row, orders the rows as
 * the section tree, and keeps the sections in state 1 that are not lists. Each kept section gets
 * its repeated ids renumbered and its figure and table labels numbered, then it is converted and
 * written to its own file. One converter and one counter serve all sections, so sections must be
 * handled in document order. Pictures are synced last, and the index is written after them.
 */
#include "main/document/Export.Markdown.h"

#include "main/document/Document.Ids.h"

#include "main/data/Sections.Core.h"

#include "foundation/Utils.h"
#include "main/document/Export.Files.h"
#include "main/document/Export.Markdown.Html.h"
#include "main/document/Export.Markdown.Numbers.h"
#include "main/document/Section.Kinds.h"
#include "platform/Sqlite.h"

#include <QDir>
#include <QHash>

namespace {

const QLatin1String kCrLf("\r\n");

// Line ends become CRLF and the text is encoded as UTF-8 with a byte order mark, for section files
// and the index alike.
void WriteLines(const QString& fileName, const QString& text) {
    ExportFiles::WriteFileOrThrow(fileName, ExportFiles::Utf8WithBom(ExportFiles::CrLf(text)));
}

} // namespace

QString TExportMarkdown::Slug(const QString& title) {
    static const QString from = QStringLiteral("áàäâéèëêíìïîóòöôúùüûñçÁÀÄÂÉÈËÊÍÌÏÎÓÒÖÔÚÙÜÛÑÇ");
    static const QString to = QStringLiteral("aaaaeeeeiiiioooouuuuncAAAAEEEEIIIIOOOOUUUUNC");
    QString out;
    out.reserve(title.size());
    bool separator = false;
    // Example: "Índice General 2" becomes "indice-general-2". The accented "Í" maps to "I" and is
    // lowered, and each space adds one "-". Characters that are neither in the accent table nor
    // ASCII letters or digits act as separators, and separators before the first kept character
    // are dropped.
    for (QChar c : title) {
        const qsizetype at = from.indexOf(c);
        if (at >= 0) c = to.at(at);
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z')) {
            out += c;
            separator = false;
        } else if (u >= u'A' && u <= u'Z') {
            out += QChar(u + (u'a' - u'A'));
            separator = false;
        } else if (!separator && !out.isEmpty()) {
            out += QLatin1Char('-');
            separator = true;
        }
    }
    // The separator flag stops runs of "-", so at most one trailing "-" is left, from a title
    // ending in punctuation or spaces.
    while (out.endsWith(QLatin1Char('-')))
        out.chop(1);
    return out.isEmpty() ? QStringLiteral("seccion") : out;
}

QString TExportMarkdown::FileName(int count, const QString& title) {
    // Example: count 3 and "Intro" give "03-intro.md". The width of 2 is a minimum, so the 100th
    // file is "100-…".
    return QStringLiteral("%1-%2.md").arg(count, 2, 10, QLatin1Char('0')).arg(Slug(title));
}

bool TExportMarkdown::Proyecto(SqlDatabase& db, int aIdProyecto, const QString& aCarpeta, QStringList& aAvisos,
                               const QString& projectFolder) {
    TMarkdownOptions options;
    options.projectFolder = projectFolder;
    return Proyecto(db, aIdProyecto, aCarpeta, aAvisos, options);
}

bool TExportMarkdown::Proyecto(SqlDatabase& db, int aIdProyecto, const QString& aCarpeta, QStringList& aAvisos,
                               const TMarkdownOptions& options) {
    // A bad id or a blank folder is rejected before the database or the disk is touched.
    if (aIdProyecto <= 0 || aCarpeta.trimmed().isEmpty()) return false;
    const QString id = QString::number(aIdProyecto);
    QString name = db.scalar(QStringLiteral("SELECT NAME FROM PROJECTS WHERE IDPROJECT = ") + id).toString();
    if (name.isEmpty()) name = QStringLiteral("Proyecto ") + id;

    const QDir folder(aCarpeta);
    const QString images = folder.filePath(QStringLiteral("images"));
    // mkpath also creates aCarpeta itself when it is missing.
    if (!QDir().mkpath(images)) throw FileError(("No se puede crear la carpeta " + images).toStdString());

    QHash<QString, QString> copied;
    THtmlAMarkdown converter(options.projectFolder, images, QStringLiteral("images/"), copied, aAvisos);
    converter.SetCarpetasPermitidas(options.pictureFolders);
    // A single counter for the whole export, so figure and table numbers continue from one section
    // to the next.
    ItemNumbers::TCounters numbers;

    QString index = QStringLiteral("# ") + name + kCrLf;
    const QString comment =
        db.scalar(QStringLiteral("SELECT COMENT FROM PROJECTS WHERE IDPROJECT = ") + id).toString().trimmed();
    if (!comment.isEmpty()) index += comment + kCrLf;

    int count = 0;
    // The sections in the order of the tree (and of the document): children
    // right after their parent.
    struct TRow {
        int type = 0;
        QString name, html;
    };
    QList<TTSec> tree;
    std::vector<TRow> rows;
    SqlStatement q = db.prepare(QStringLiteral("SELECT IDSECTION,IDTIPO,IDPARENT,STATE,NAME,HTML FROM SECTIONS WHERE "
                                               "IDPROJECT = ") +
                                id + QStringLiteral(" ORDER BY IDPARENT,POSIT"));
    while (q.next()) {
        TTSec t;
        t.Id = static_cast<int>(q.integer(0));
        t.IdParent = static_cast<int>(q.integer(2));
        t.State = static_cast<int>(q.integer(3));
        tree.append(t);
        rows.push_back({static_cast<int>(q.integer(1)), q.text(4), q.text(5)});
    }
    // The printed sections in order; a figure or table whose id repeats is
    // numbered by itself, as the document numbers it.
    std::vector<const TRow*> printed;
    std::vector<QStringList> printedIds;
    for (const SectionsCore::TTreeNode& node : SectionsCore::TreeOrder(tree)) {
        if (tree[node.row].State != 1) continue;
        const TRow& row = rows[static_cast<size_t>(node.row)];
        if (SectionKinds::IsList(row.type)) continue;
        printed.push_back(&row);
        printedIds.push_back(ProjectDoc::ElementIds(row.html));
    }
    // It is built from the ids of every printed section before any is converted, because
    // Renumber(i, …) looks at the i-th entry of printedIds; i indexes printed, not the tree.
    const ProjectDoc::TRepeatedItems repeats(printedIds);
    for (size_t i = 0; i < printed.size(); ++i) {
        const TRow& row = *printed[i];
        const int type = row.type;
        QString title = row.name.trimmed();
        const QString html = repeats.Renumber(i, row.html);
        // Labels advance the counters for this section before conversion, so the converter can
        // write caption numbers.
        converter.SetEtiquetas(ItemNumbers::Labels(type, html, options.symFigure, options.symTable, numbers));
        const QString md = converter.Convierte(html);
        const bool hasContent = !md.trimmed().isEmpty();
        // A section with neither a title nor content gets no file and no number, so file numbers
        // run without gaps.
        if (title.isEmpty() && !hasContent) continue;
        ++count;
        if (title.isEmpty()) title = QStringLiteral("Seccion ") + QString::number(count);
        const QString file = FileName(count, title);
        QString text = QStringLiteral("# ") + title + kCrLf;
        if (hasContent) text += md;
        else aAvisos.append(QStringLiteral("La seccion \"") + title + QStringLiteral("\" no tiene contenido."));
        WriteLines(folder.filePath(file), text);
        index += QStringLiteral("- [") + title + QStringLiteral("](") + file + QLatin1Char(')') + kCrLf;
    }
    // When no section file was written, the pictures are not synced and no index is written.
    if (count == 0) return false;
    // The pictures are on the disk before the index that leads to them.
    QString failure;
    // A failed picture sync only adds a warning; the index is still written.
    if (!converter.Sincroniza(&failure)) aAvisos.append(failure);
    WriteLines(folder.filePath(QStringLiteral("index.md")), index);
    return true;
}
