/*
 * Collects the places a link can point to in a project's document, in four groups: section titles,
 * bibliography references and the two requirement kinds. Targets runs one query per group in a
 * fixed order and wraps each row as a level-1 node whose link is "#" plus a prefix and the row's
 * id. Requirements serves both requirement groups, which differ only by type number and prefix.
 * Bibliography entries are not rows of their own but come from the JSON data of each bibliography
 * section.
 */
#include "editors/figures/Select.Bookmark.Core.h"

#include "foundation/Section.Type.h"
#include "platform/Json.h"

namespace Bookmarks {

namespace {

// Every target is a level-1 node; the level-0 group nodes are built directly in Targets.
TTBook LinkNode(const QString& name, const QString& link) {
    return TTBook{1, link, name};
}

// Takes the requirements of one STYPE from all sections of the project, in POSIT order, each named
// by DESCRIP; prefix "FUN" and IDFUNCREQ 12 give the link "#FUN12".
QList<TTBook> Requirements(SqlDatabase& db, const QString& project, int type, const QString& prefix) {
    QList<TTBook> out;
    SqlStatement st = db.prepare(QStringLiteral("SELECT IDFUNCREQ,DESCRIP FROM FUNCREQ WHERE STYPE = ") +
                                 QString::number(type) +
                                 QStringLiteral(" AND IDSECTION IN (SELECT IDSECTION FROM SECTIONS WHERE "
                                                "IDPROJECT = ") +
                                 project + QStringLiteral(") ORDER BY POSIT"));
    while (st.next()) out << LinkNode(st.text(1), QLatin1Char('#') + prefix + QString::number(st.integer(0)));
    return out;
}

} // namespace

QList<Group> Targets(SqlDatabase& db, int projectId, QList<int>* skipped) {
    const QString project = QString::number(projectId);
    QList<Group> groups;

    // Rows come sorted by parent, then position, so siblings keep their order; only sections with
    // PRINTTITLE 1 that are not of the Title type get a "#TIT" + id link.
    Group titles{TTBook{0, {}, QStringLiteral("prsTitle")}, {}};
    SqlStatement st = db.prepare(QStringLiteral("SELECT IDSECTION,IDTIPO,PRINTTITLE,NAME FROM SECTIONS WHERE "
                                                "IDPROJECT = ") +
                                 project + QStringLiteral(" ORDER BY IDPARENT,POSIT"));
    while (st.next())
        if (st.integer(1) != TypeId(SectionType::Title) && st.integer(2) == 1)
            titles.links << LinkNode(st.text(3), QStringLiteral("#TIT") + QString::number(st.integer(0)));
    groups << titles;

    Group biblio{TTBook{0, {}, QStringLiteral("prsBibliography")}, {}};
    SqlStatement bs = db.prepare(
        QStringLiteral("SELECT IDSECTION, DATA FROM SECTIONS WHERE IDTIPO = ") + TypeSql(SectionType::Bibliography) +
        QStringLiteral(" AND IDSECTION IN (SELECT IDSECTION FROM SECTIONS WHERE IDPROJECT = ") + project +
        QStringLiteral(") "));
    while (bs.next()) {
        const QString data = bs.text(1);
        // A section with empty DATA is passed over quietly and is not reported in *skipped.
        if (data.isEmpty()) continue;
        JsonValue doc;
        try {
            // Text that fails to parse becomes a default JsonValue, which is not an object, so the
            // check below reports it like any other unreadable data.
            doc = Json::parse(data);
        } catch (const std::exception&) {
            doc = JsonValue();
        }
        // Unreadable means not an object, or a "references" key that is not an array; an object
        // without "references" is valid and simply adds nothing.
        if (!doc.is_object() || (doc.contains("references") && !doc.at("references").is_array())) {
            if (skipped) *skipped << static_cast<int>(bs.integer(0));
            continue;
        }
        if (!doc.contains("references")) continue;
        for (const JsonValue& item : doc.at("references")) {
            // Entries that are not objects are dropped without being reported; each object gives
            // "#BIB" plus its "id" text, named by its "title".
            if (!item.is_object()) continue;
            biblio.links << LinkNode(Json::str(item, "title"), QStringLiteral("#BIB") + Json::str(item, "id"));
        }
    }
    groups << biblio;

    // Type 1 fills the "prsFuncReq" group with "#FUN" links and type 2 fills the "prsNonFuncReq"
    // group with "#NFU" links.
    groups << Group{TTBook{0, {}, QStringLiteral("prsFuncReq")}, Requirements(db, project, 1, QStringLiteral("FUN"))};
    groups << Group{TTBook{0, {}, QStringLiteral("prsNonFuncReq")},
                    Requirements(db, project, 2, QStringLiteral("NFU"))};
    return groups;
}

} // namespace Bookmarks
