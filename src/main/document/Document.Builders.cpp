/*
 * Builds the stored HTML of structured sections from their database rows: requirements, glossary
 * entries, use cases with their diagram figures, a Gantt image, and data-template sections
 * rendered from a section's JSON data. The builders escape the user's text with Esc or Plain
 * before placing it in markup, and put ids into SQL as numbers. RebuildSection picks the builder
 * through the rebuild function that SectionKinds::Find returns for the section's type and writes
 * the result with StoreSectionHtml. RebuildTemplateSections re-renders all data-template sections
 * of a project in one transaction, collecting parse errors instead of stopping.
 */
#include "main/document/Document.Builders.h"

#include "foundation/UDM.Records.h"
#include "foundation/UTypes.h"
#include "foundation/Utils.h"
#include "main/document/Section.Html.h"
#include "main/document/Section.Kinds.h"
#include "platform/Formats.h"
#include "platform/HtmlDoc.h"
#include "platform/SafePath.h"
#include "platform/Sqlite.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <vector>

namespace DocBuild {

namespace {

QString Esc(const QString& s) {
    return HtmlEscapeText(s);
}

// Only "\r\n" pairs become "<br/>"; a lone "\n" or "\r" stays in the text unchanged.
QString Br(const QString& s) {
    QString out = s;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("<br/>"));
    return out;
}

// A plain text field: escaped, line breaks as "<br/>".
QString Plain(const QString& s) {
    // Escaping comes first so that the "<br/>" tags added afterwards are not escaped themselves.
    return Br(Esc(s));
}

QString N(qint64 v) {
    return QString::number(v);
}

// A value whose time part is exactly 00:00 shows only the date; any other time adds hours, minutes
// and seconds.
QString DateText(double days) {
    const QTime t = DaysToTime(days);
    if (t == QTime(0, 0)) return FormatDateTime(QStringLiteral("dd/mm/yyyy"), days);
    return FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), days);
}

} // namespace

// One heading paragraph and one text paragraph per FUNCREQ row of the given STYPE, ordered by
// POSIT. Kind 1 gives anchors "FUN" + id and any other kind "NFU" + id; the visible code comes
// from ReqCode with the row's POSIT. Returns an empty string for a non-positive id or when there
// are no rows.
QString ReqHtml(SqlDatabase& db, int kind, int idSection, const JsonValue& setPro) {
    if (idSection <= 0) return {};
    QString html;
    SqlStatement q = db.prepare(
        QStringLiteral("SELECT IDFUNCREQ,POSIT,CODE,TITLE,DESCRIP FROM FUNCREQ WHERE IDSECTION = ") +
        N(idSection) + QStringLiteral(" AND STYPE = ") + N(kind) + QStringLiteral(" ORDER BY POSIT"));
    while (q.next()) {
        html += (kind == 1 ? QStringLiteral("<p class=\"HeadFR\" id=\"FUN")
                           : QStringLiteral("<p class=\"HeadFR\" id=\"NFU")) +
                N(q.integer(0)) + QStringLiteral("\">") +
                Esc(ReqCode(setPro, kind, static_cast<int>(q.integer(1)))) + QStringLiteral(". ") +
                Esc(q.text(3)) + QStringLiteral("</p><p class=\"TextFR\">") + Plain(q.text(4)) +
                QStringLiteral("</p>");
    }
    return html;
}

// Entries are sorted by WORD, each with anchor "GLO" + id and the word in bold followed by ". ".
QString GlossaryHtml(SqlDatabase& db, int idSection) {
    if (idSection <= 0) return {};
    QString html;
    SqlStatement q =
        db.prepare(QStringLiteral("SELECT IDGLOSSARY,WORD,DESCRIP FROM GLOSSARY WHERE IDSECTION = ") +
                   N(idSection) + QStringLiteral(" ORDER BY WORD"));
    while (q.next())
        html += QStringLiteral("<p class=\"Glossary\" id=\"GLO") + N(q.integer(0)) +
                QStringLiteral("\"><b>") + Esc(q.text(1)) + QStringLiteral(". </b>") + Plain(q.text(2)) +
                QStringLiteral("</p>");
    return html;
}

// Each use case becomes a table preceded by "<hr>"; the diagram figures of the section follow
// after all the tables.
QString UseCaseHtml(SqlDatabase& db, int idSection, const QString& projectFolder,
                    const TLngDictionary& texts) {
    if (idSection <= 0) return {};
    const auto Lng = [&texts](const QString& id) { return LngText(texts, id); };
    QString html;
    SqlStatement q =
        db.prepare(QStringLiteral("SELECT IDUSECASE,POSIT,CODE,NAME,VERS,PRECOND,POSTCOND,DESCRIP FROM "
                                  "USECASE WHERE IDSECTION = ") +
                   N(idSection) + QStringLiteral(" ORDER BY POSIT"));
    auto row = [](const QString& label, const QString& value) {
        return QStringLiteral("<tr><th class=\"TitleUseCase\">") + label +
               QStringLiteral("</th><td class=\"TextUseCase\">") + value + QStringLiteral("</td></tr>");
    };
    auto list = [&](const QString& sql) {
        QString items;
        SqlStatement l = db.prepare(sql);
        while (l.next())
            items += QStringLiteral("<li class=\"TextUseCase\">") + Esc(l.text(0)) + QStringLiteral("</li>");
        return items;
    };
    while (q.next()) {
        const QString id = N(q.integer(0));
        // The labels are filled in first, while the only text in t is the program's own markup.
        QString t =
            QStringLiteral("<table class=\"tbUseCase\"><tr><th class=\"TitleUseCase\">[useCase]</th><td "
                           "class=\"TextUseCase\">[nom]</td>"
                           "</tr><tr><th class=\"TitleUseCase\">[actors]</th><td "
                           "class=\"TextUseCase\">[act]</td></tr><tr><th "
                           "class=\"TitleUseCase\">[resum]</th><td class=\"TextUseCase\">[des]</td></tr>");
        t.replace(QStringLiteral("[useCase]"), Esc(Lng(QStringLiteral("uscUseCase"))));
        t.replace(QStringLiteral("[resum]"), Esc(Lng(QStringLiteral("uscDescrip"))));
        // The precondition and postcondition rows appear only when their text is not empty, and
        // are appended after the description row.
        if (!q.text(5).isEmpty()) t += row(Esc(Lng(QStringLiteral("uscPreCond"))), Plain(q.text(5)));
        if (!q.text(6).isEmpty()) t += row(Esc(Lng(QStringLiteral("uscPostCond"))), Plain(q.text(6)));
        t.replace(QStringLiteral("[actors]"), Esc(Lng(QStringLiteral("uscActors"))));
        // The user's texts go in last, so that no placeholder is looked for inside them.
        const QString actors =
            list(QStringLiteral("SELECT DISTINCT ACTORS.NAME FROM SEQUEUSCASE INNER JOIN ACTORS ON "
                                "ACTORS.IDACTOR = SEQUEUSCASE.IDACTOR WHERE SEQUEUSCASE.IDUSECASE = ") +
                 id);
        // Each search starts just past the value inserted before, so a placeholder written inside
        // a user's text is never replaced. The calls must therefore follow the order in which the
        // placeholders appear in t: [nom], [act], [des].
        qsizetype at = 0;
        auto fill = [&](const QString& placeholder, const QString& value) {
            at = t.indexOf(placeholder, at);
            t.replace(at, placeholder.size(), value);
            at += value.size();
        };
        fill(QStringLiteral("[nom]"), Plain(q.text(3)));
        // A use case without actors shows "---" instead of an empty list.
        fill(QStringLiteral("[act]"), actors.isEmpty()
                                          ? QStringLiteral("---")
                                          : QStringLiteral("<ul>") + actors + QStringLiteral("</ul>"));
        fill(QStringLiteral("[des]"), Plain(q.text(7)));

        const QString inc =
            list(QStringLiteral("SELECT USECASE.NAME FROM INCUSCASE INNER JOIN USECASE ON "
                                "USECASE.IDUSECASE = INCUSCASE.LINKUSERCASE WHERE INCUSCASE.IDUSECASE = ") +
                 id);
        // The include and extend rows are added only when the use case links to at least one other
        // use case.
        if (!inc.isEmpty())
            t += QStringLiteral("<tr><th class=\"TitleUseCase\">") + Esc(Lng(QStringLiteral("uscInclude"))) +
                 QStringLiteral("</th><td><ul>") + inc + QStringLiteral("</ul></td></tr>");
        const QString ext =
            list(QStringLiteral("SELECT USECASE.NAME FROM EXTUSCASE INNER JOIN USECASE ON "
                                "USECASE.IDUSECASE = EXTUSCASE.LINKUSERCASE WHERE EXTUSCASE.IDUSECASE = ") +
                 id);
        if (!ext.isEmpty())
            t += QStringLiteral("<tr><th class=\"TitleUseCase\">") + Esc(Lng(QStringLiteral("uscExtend"))) +
                 QStringLiteral("</th><td><ul>") + ext + QStringLiteral("</ul></td></tr>");

        QString steps;
        SqlStatement s =
            db.prepare(QStringLiteral("SELECT SEQUEUSCASE.ACTION,SEQUEUSCASE.DESCRIP,ACTORS.NAME FROM "
                                      "SEQUEUSCASE INNER JOIN ACTORS ON ACTORS.IDACTOR = "
                                      "SEQUEUSCASE.IDACTOR WHERE SEQUEUSCASE.IDUSECASE = ") +
                       id);
        while (s.next())
            steps += QStringLiteral("<tr><td class=\"TextActorUseCase\"><b>") + Esc(s.text(2)) +
                     QStringLiteral(".</b>") + Esc(s.text(0)) +
                     QStringLiteral("</td><td class=\"TextUseCase\">") + Plain(s.text(1)) +
                     QStringLiteral("</td></tr>");
        // A flow-of-events heading and an actor/system header row precede the step rows, where
        // each step shows the actor's name in bold, then the action, then its description.
        t += QStringLiteral("<tr><th class=\"TitleCenterUseCase\" colspan=\"2\">") +
             Esc(Lng(QStringLiteral("uscFlowEvents"))) +
             QStringLiteral("</th></tr><tr><th class=\"TitleCenterUseCase\">") +
             Esc(Lng(QStringLiteral("uscActor"))) + QStringLiteral("</th><th class=\"TitleCenterUseCase\">") +
             Esc(Lng(QStringLiteral("uscSystem"))) + QStringLiteral("</th></tr>") + steps +
             QStringLiteral("</tr></table>");
        html += QStringLiteral("<hr>") + t;
    }
    // Diagram figures are ordered by POSIT; each one's image path is the project folder joined
    // with UseCaseDiagramFileName of the diagram's id.
    SqlStatement d = db.prepare(
        QStringLiteral("SELECT IDUSECASEDRAW,POSIT,CODE,NAME FROM USECASEDRAW WHERE IDSECTION = ") +
        N(idSection) + QStringLiteral(" ORDER BY POSIT"));
    while (d.next()) {
        const qint64 id = d.integer(0);
        html += SectionHtml::FigureHtml(SectionHtml::kUse, id,
                                        projectFolder + SectionHtml::UseCaseDiagramFileName(id), d.text(3));
    }
    return html;
}

// The image path is escaped as an attribute and the width is a percentage, so widthPercent 80
// gives width="80%".
QString GanttHtml(int widthPercent, int idSection, const QString& projectFolder) {
    if (idSection <= 0) return {};
    return QStringLiteral("<img class=\"centImg\" src=\"") +
           HtmlEscapeAttr(projectFolder + SectionHtml::GanttFileName(idSection)) +
           QStringLiteral("\" width=\"") + N(widthPercent) + QStringLiteral("%\">");
}

// Falls back to 100 for blank data, data that does not parse, or a width that is not positive; for
// example {"width":60} gives 60 and {"width":0} gives 100.
int GanttWidth(const QString& sectionData) {
    if (sectionData.trimmed().isEmpty()) return 100;
    try {
        const JsonValue j = Json::parse(sectionData);
        const qint64 w = Json::integer(j, "width");
        return w > 0 ? static_cast<int>(w) : 100;
    } catch (const JsonError&) {
        return 100;
    }
}

// The data is an object with a "flds" array of field descriptions and a "data" array of records;
// the result joins one filled copy of the template per record. It is empty when data is not an
// object or has no "data" array.
QString RenderDataTemplate(const QString& templateHtml, const JsonValue& data, const QString& projectFolder) {
    QString result;
    if (!data.is_object()) return result;
    const auto fldsIt = data.find("flds");
    const auto dataIt = data.find("data");
    if (dataIt == data.end() || !dataIt->is_array()) return result;
    struct Field {
        QString id;
        qint64 ty = 0;
        QString fo;
    };
    // The fields by id, letter case ignored; the first of equal ids counts.
    std::vector<Field> fields;
    QHash<QString, size_t> byId;
    if (fldsIt != data.end() && fldsIt->is_array()) {
        for (const JsonValue& f : *fldsIt) {
            const QString id = Json::str(f, "id");
            // Fields without an id are skipped; "Name" followed by "NAME" keeps only the first,
            // since the lookup key is case-folded.
            if (id.isEmpty() || byId.contains(id.toCaseFolded())) continue;
            byId.insert(id.toCaseFolded(), fields.size());
            fields.push_back({id, Json::integer(f, "ty"), Json::str(f, "fo")});
        }
    }
    auto valueText = [&](const Field& f, const JsonValue& v) {
        QString text;
        switch (f.ty) {
        case 3: {
            const double d = Json::asNumber(v);
            // With no format the shortest exact form is used, so 2.50 shows as "2.5".
            text = f.fo.isEmpty() ? QString::number(d, 'g', QLocale::FloatingPointShortest)
                                  : FormatFloat(f.fo, d);
            break;
        }
        case 4:
        case 5:
        case 6: {
            double days = 0;
            // A value that does not convert to a date leaves the text empty.
            if (DataTemplate::TextToDateTime(v, days)) text = f.fo.isEmpty() ? DateText(days) : FormatDateTime(f.fo, days);
            break;
        }
        case 9: {
            // A stored name that leaves the project folder shows no image.
            const QString file = SafePath::InFolder(projectFolder, Json::asStr(v));
            if (!file.isEmpty() && QFileInfo(file).isFile()) {
                text = QStringLiteral("<img src=\"") + HtmlEscapeAttr(file) + QLatin1Char('"');
                if (!f.fo.isEmpty())
                    text += QStringLiteral(" style=\"") + HtmlEscapeAttr(f.fo) + QLatin1Char('"');
                text += QLatin1Char('>');
            }
            break;
        }
        default:
            text = Esc(Json::asStr(v));
            break;
        }
        return text;
    };
    // Static, so the reference returned for a record that is not an object, or that lacks the
    // field, stays valid after the lambda returns.
    static const JsonValue kNull;
    // One pass over the template per record: "[|" + id + "|]" takes the
    // record's value, a flag field's "[|" + id + "|" + text + "|]" its text when
    // the value is true. What a value brings in is never taken for a tag.
    for (const JsonValue& rec : *dataIt) {
        auto valueOf = [&](const Field& f) -> const JsonValue& {
            if (!rec.is_object()) return kNull;
            const auto it = rec.find(f.id.toStdString());
            return it == rec.end() ? kNull : *it;
        };
        QString copy;
        copy.reserve(templateHtml.size());
        qsizetype pos = 0;
        // The scan finds "[|" and then the next "|", and looks up the text between them as a field
        // id. Only the template is scanned, never the copy being built, so inserted values are not
        // reread.
        while (true) {
            const qsizetype open = templateHtml.indexOf(QLatin1String("[|"), pos);
            if (open < 0) break;
            const qsizetype bar = templateHtml.indexOf(QLatin1Char('|'), open + 2);
            if (bar < 0) break;
            const auto it = byId.constFind(templateHtml.mid(open + 2, bar - open - 2).toCaseFolded());
            qsizetype end = -1; // just past the tag, when it is one
            QString with;
            if (it != byId.cend()) {
                const Field& f = fields[*it];
                // A flag field needs "[|id|text|]": the text between the second and third bars is
                // kept when the value is true and dropped otherwise. For example, "[|paid|Yes|]"
                // gives "Yes" when paid is true and "" when it is false.
                if (f.ty == 7) {
                    const qsizetype close = templateHtml.indexOf(QLatin1Char('|'), bar + 1);
                    if (close >= 0 && close + 1 < templateHtml.size() &&
                        templateHtml.at(close + 1) == QLatin1Char(']')) {
                        end = close + 2;
                        if (Json::asBool(valueOf(f))) with = templateHtml.mid(bar + 1, close - bar - 1);
                    }
                } else if (bar + 1 < templateHtml.size() && templateHtml.at(bar + 1) == QLatin1Char(']')) {
                    end = bar + 2;
                    with = valueText(f, valueOf(f));
                }
            }
            // When the text is not a tag, the copy takes it up to and including the "[" and
            // resumes one character later. For "[|a [|name|]" the id "a [" is unknown, so "[" is
            // copied and the scan goes on to find "[|name|]" at index 4.
            if (end < 0) {
                copy += QStringView(templateHtml).mid(pos, open + 1 - pos);
                pos = open + 1;
                continue;
            }
            copy += QStringView(templateHtml).mid(pos, open - pos);
            copy += with;
            pos = end;
        }
        // The rest of the template after the last tag, or after a "[|" with no closing bar, is
        // copied unchanged.
        copy += QStringView(templateHtml).mid(pos);
        result += copy;
    }
    return result;
}

QString TemplateSectionHtml(SqlDatabase& db, int idSection, const QString& projectFolder) {
    const QString data =
        db.scalar(QStringLiteral("SELECT DATA FROM SECTIONS WHERE IDSECTION = ") + N(idSection)).toString();
    // A section without data shows one empty paragraph, and its template is not read.
    if (data.isEmpty()) return QStringLiteral("<p>&nbsp;</p>");
    const QString tpl =
        db.scalar(QStringLiteral("SELECT TEMPLATE FROM SECTIONS WHERE IDSECTION = ") + N(idSection))
            .toString();
    return RenderDataTemplate(tpl, Json::parseObject(data), projectFolder);
}

QStringList RebuildTemplateSections(SqlDatabase& db, int idProject, const QString& projectFolder) {
    QList<QPair<int, QString>> sections;
    {
        // The ids and names are read in their own block, so that statement is finished before any
        // section is updated.
        SqlStatement st =
            db.prepare(QStringLiteral("SELECT IDSECTION,NAME FROM SECTIONS WHERE IDPROJECT = ? AND IDTIPO = ") +
                       TypeSql(SectionType::DataTemplate));
        st.bind(1, idProject);
        while (st.next()) sections.append({static_cast<int>(st.integer(0)), st.text(1)});
    }
    QStringList skipped;
    SqlTransaction tr(db);
    // When JSON parsing fails, the section keeps its old HTML and "«name»: message" is added to
    // the returned list. The sections that did render are committed together at the end.
    for (const auto& [id, name] : sections) {
        try {
            StoreSectionHtml(db, id, TemplateSectionHtml(db, id, projectFolder));
        } catch (const JsonError& e) {
            skipped << QStringLiteral("«%1»: %2").arg(name, e.message());
        }
    }
    tr.commit();
    return skipped;
}

QString TemplateDateText(double days) {
    return DateText(days);
}

// The HTML is quoted with sqlQuote into the statement; no modification date is written here.
void StoreSectionHtml(SqlDatabase& db, int idSection, const QString& html) {
    db.exec(QStringLiteral("UPDATE SECTIONS SET HTML = ") + sqlQuote(html) +
            QStringLiteral(" WHERE IDSECTION = ") + N(idSection));
}

// Returns false, and changes nothing, for a non-positive id, a type that SectionKinds::Find does
// not know, or a kind without a rebuild function; otherwise it stores the new HTML and returns
// true.
bool RebuildSection(SqlDatabase& db, int idSection, int type, const Context& context) {
    if (idSection <= 0) return false;
    const SectionKinds::Kind* kind = SectionKinds::Find(type);
    if (!kind || !kind->rebuild) return false;
    StoreSectionHtml(db, idSection, kind->rebuild(db, idSection, context));
    return true;
}

} // namespace DocBuild
