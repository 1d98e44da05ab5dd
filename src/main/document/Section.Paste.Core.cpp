#include "main/document/Section.Paste.Core.h"

#include "main/document/Section.Html.h"
#include "main/document/Section.Insert.Core.h"
#include "platform/SafePath.h"
#include "platform/Sqlite.h"

#include <QFile>
#include <QRegularExpression>

namespace SectionPaste {

namespace {

using namespace SectionHtml;

struct TKindId {
    QString kind;
    int number = 0;
};

// The copied kinds and the number of an item id; an empty kind for any other id.
TKindId Parse(const QString& id) {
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

std::optional<QByteArray> ReadPicture(const QString& src, QString* error) {
    const QString file = SafePath::LocalFile(src, QStringLiteral("/"));
    QFile f(file);
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        if (error) *error = file.isEmpty() ? src : file;
        return std::nullopt;
    }
    return f.readAll();
}

} // namespace

QString RenameInStyle(const QString& css, const QString& from, const QString& to) {
    QString out = css;
    out.replace(QRegularExpression(QRegularExpression::escape(from) + QStringLiteral("(?![0-9])")), to);
    return out;
}

bool NeedsCopy(SqlDatabase& db, int idProject, int idSection, const TPastedItem& item) {
    const TKindId k = Parse(item.id);
    if (k.kind.isEmpty()) return false;
    const std::optional<TRow> row = RowOf(db, k);
    if (!row) return false;
    return item.repeated || row->project != idProject || row->section != idSection;
}

std::optional<TItemCopy> CopyItem(SqlDatabase& db, int idProject, int idSection, const TPastedItem& item,
                                  const QString& projectFolder, QString* error) {
    const TKindId k = Parse(item.id);
    if (k.kind.isEmpty()) return std::nullopt;
    const std::optional<TRow> row = RowOf(db, k);
    if (!row) return std::nullopt;
    TItemCopy copy;
    if (k.kind == kImg) {
        // The picture shown is the one copied (its row's file may lie in another project's folder).
        const QString source = SafePath::LocalFile(item.src, QStringLiteral("/"));
        const auto figure = SectionInsert::InsertImageFigure(db, idProject, idSection, row->first, source,
                                                             projectFolder, error);
        if (!figure) return std::nullopt;
        copy.number = figure->first;
        copy.src = projectFolder + figure->second;
    } else if (k.kind == kUml) {
        const std::optional<QByteArray> svg = ReadPicture(item.src, error);
        if (!svg) return std::nullopt;
        SqlTransaction tr(db);
        copy.number = SectionInsert::AppendPlantUml(db, idProject, idSection, row->first, row->second);
        copy.src = projectFolder + PlantUmlFileName(copy.number);
        if (!SectionInsert::WriteFileReplacing(copy.src, *svg, error)) return std::nullopt; // the row goes back
        tr.commit();
    } else if (k.kind == kPCO) {
        copy.number = SectionInsert::AppendCodeListing(db, idProject, idSection, row->number, row->second);
        if (copy.number <= 0) return std::nullopt;
    } else {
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
        copy.tableStyle = !row->second.isEmpty();
    }
    return copy;
}

} // namespace SectionPaste
