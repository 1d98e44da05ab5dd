#include "main/document/Document.Generate.h"

#include "editors/figures/Formula.Core.h"
#include "foundation/SharedTexts.h"
#include "foundation/Utils.h"
#include "main/data/Sections.Core.h"
#include "main/document/Document.Builders.h"
#include "main/document/Document.Ids.h"
#include "main/document/Document.KeptPdf.h"
#include "main/document/Document.Splice.h"
#include "main/document/Section.Html.h"
#include "main/document/Section.Kinds.h"
#include "main/special/Special.Gantt.Core.h"
#include "platform/HtmlDoc.h"
#include "platform/Sqlite.h"

#include <QHash>
#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

namespace ProjectDoc {

namespace {

const QString kListStart =
    QStringLiteral("<table class=\"tbToc\" cellspacing=\"0\" cellpadding=\"0\"><tbody>");
const QString kListEnd = QStringLiteral("</tbody></table>");

QString N(qint64 v) {
    return QString::number(v);
}

const JsonValue& Member(const JsonValue& obj, const char* key) {
    static const JsonValue kEmpty = JsonValue::object();
    if (!obj.is_object()) return kEmpty;
    const auto it = obj.find(key);
    return it == obj.end() ? kEmpty : *it;
}

int Count(SqlDatabase& db, int projectId, SectionType type) {
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM SECTIONS WHERE IDPROJECT = ") + N(projectId) +
                QStringLiteral(" AND IDTIPO = ") + TypeSql(type) + QStringLiteral(" AND STATE = 1"))
        .toInt();
}

QString PageCell(const QString& id) {
    return QStringLiteral("</a></td><td class=\"tbTocPage TOCPage\">[") + id + QStringLiteral("]</td></tr>");
}

// Every id="..." value of text.
void CollectIds(const QString& text, QSet<QString>& ids) {
    const QString marker = QStringLiteral("id=\"");
    qsizetype pos = 0;
    while (true) {
        const qsizetype a = text.indexOf(marker, pos);
        if (a < 0) return;
        const qsizetype start = a + marker.size();
        const qsizetype b = text.indexOf(QLatin1Char('"'), start);
        if (b < 0) return;
        ids.insert(text.mid(start, b - start));
        pos = start;
    }
}

// Every "[#" + tag + "#]" of text whose tag is one of tags (letter case
// ignored; the first of equal tags counts) becomes the tag's value, in one
// pass: what a value brings in is never taken for a tag.
void FillTags(QString& text, const QList<QPair<QString, QString>>& tags) {
    if (tags.isEmpty()) return;
    QHash<QString, QString> values;
    for (const auto& [tag, value] : tags)
        if (!values.contains(tag.toCaseFolded())) values.insert(tag.toCaseFolded(), HtmlEscapeText(value));
    QString out;
    qsizetype copied = 0, from = 0;
    bool any = false;
    while (true) {
        const qsizetype open = IndexOfText(text, u"[#", from);
        if (open < 0) break;
        const qsizetype close = text.indexOf(QLatin1String("#]"), open + 2);
        if (close < 0) break;
        const auto it = values.constFind(text.mid(open + 2, close - open - 2).toCaseFolded());
        if (it == values.cend()) {
            from = open + 1;
            continue;
        }
        if (!any) out.reserve(text.size());
        any = true;
        out += QStringView(text).mid(copied, open - copied);
        out += *it;
        copied = from = close + 2;
    }
    if (!any) return;
    out += QStringView(text).mid(copied);
    text = out;
}

// Runs fn on every part, on several threads when there are many. The helpers
// are threads of the global pool that are free right now (never waited for
// while queued, so a caller that itself runs on the pool cannot block it);
// the calling thread works too.
template <typename Part, typename Fn> void ForEachPart(std::vector<Part>& parts, Fn fn) {
    const int threads = std::min<int>(std::max(1, QThread::idealThreadCount()), 8);
    if (parts.size() < 16 || threads < 2) {
        for (Part& p : parts)
            fn(p);
        return;
    }
    std::atomic<size_t> next{0};
    std::exception_ptr error;
    std::mutex errorLock;
    auto work = [&] {
        for (size_t i = next++; i < parts.size(); i = next++) {
            try {
                fn(parts[i]);
            } catch (...) {
                std::lock_guard<std::mutex> lock(errorLock);
                if (!error) error = std::current_exception();
            }
        }
    };
    QSemaphore finished;
    int helpers = 0;
    for (int t = 1; t < threads; ++t) {
        if (!QThreadPool::globalInstance()->tryStart([&] {
                work();
                finished.release();
            }))
            break;
        ++helpers;
    }
    work();
    finished.acquire(helpers);
    if (error) std::rethrow_exception(error);
}

// The first occurrence of what in text at or after from, remembered in cache
// (-2: not looked for yet, -1: none left). Searches only move forward, so each
// pattern is looked for over the text about once in all.
int NextOf(const QString& text, const QString& what, int from, int& cache) {
    if (cache == -1) return -1;
    if (cache == -2 || cache < from) cache = static_cast<int>(IndexOfText(text, what, from));
    return cache;
}

// The options with the project's name as the title of the PDF (unless one is
// given) and the project's folder as the folder its pictures are read from
// (unless one is given).
Paged::Options WithTitle(SqlDatabase& db, int projectId, const QString& projectFolder,
                         Paged::Options options) {
    if (options.baseFolder.isEmpty()) options.baseFolder = projectFolder;
    if (options.title.isEmpty())
        options.title =
            db.scalar(QStringLiteral("SELECT NAME FROM PROJECTS WHERE IDPROJECT = ") + N(projectId)).toString();
    return options;
}

} // namespace

QList<TIdTag> FindIdTags(const QString& html, const QStringList& tags) {
    // As TUtils::GetIdTag called in a loop, with each tag's next place
    // remembered, so that a tag the text lacks is not looked for again.
    QList<TIdTag> out;
    std::vector<int> at(static_cast<size_t>(tags.size()), -2);
    int from = 0;
    while (true) {
        int best = -1;
        qsizetype which = -1;
        for (qsizetype i = 0; i < tags.size(); ++i) {
            if (tags[i].isEmpty()) continue;
            const int p = NextOf(html, tags[i], from, at[static_cast<size_t>(i)]);
            if (p >= 0 && (best < 0 || p < best)) {
                best = p;
                which = i;
            }
        }
        if (best < 0) break;
        const int numStart = best + static_cast<int>(tags[which].size());
        const int quote = static_cast<int>(html.indexOf(QLatin1Char('"'), numStart));
        if (quote < 0) break;
        bool ok = false;
        const int id = html.mid(numStart, quote - numStart).toInt(&ok);
        if (ok && id > 0) {
            TIdTag t;
            t.aID = id;
            t.aTag = tags[which].mid(4);
            out << t;
        }
        from = quote + 8;
    }
    return out;
}

THeadingNumbers::THeadingNumbers(const QString& topLevel) {
    const int level = topLevel.mid(1).toInt();
    m_top = level >= 2 && level <= 5 ? level : 2;
}

QString THeadingNumbers::NumberTitle(const QString& level) {
    const int l = level.size() == 2 && level.at(0).toLower() == QLatin1Char('h') ? level.mid(1).toInt() : 0;
    if (l < m_top || l > 5) return NumberHeading(level, true);
    // A title is numbered one level below the nearest earlier title of a
    // higher level (the titles of its level or deeper close): an h3 before
    // any h2 counts as a first level, like the titles around it, and an h4
    // right under an h2 as the second, never with a zero in its number.
    while (!m_titles.empty() && m_titles.back() >= l)
        m_titles.pop_back();
    const int effective = std::min(l, m_top + static_cast<int>(m_titles.size()));
    m_titles.push_back(l);
    return NumberHeading(QStringLiteral("h") + QString::number(effective), true);
}

QString THeadingNumbers::NumberHeading(const QString& level, bool increment) {
    const int l = level.size() == 2 && level.at(0).toLower() == QLatin1Char('h') ? level.mid(1).toInt() : 0;
    if (l < 2 || l > 5) return {};
    if (increment) {
        ++m_c[l - 2];
        for (int i = l - 1; i < 4; ++i)
            m_c[i] = 0;
    }
    if (l < m_top) return {};
    QStringList parts;
    for (int i = m_top; i <= l; ++i)
        parts << N(m_c[i - 2]);
    return parts.join(QLatin1Char('.'));
}

namespace {

using namespace SectionHtml;

// Where the lists go in the document until they are complete.
const QString kTocPlace = QStringLiteral("[toc]");
const QString kFiguresPlace = QStringLiteral("[listFigures]");
const QString kTablesPlace = QStringLiteral("[listTables]");


// The settings of one assembly.
struct TRun {
    bool hasToc = false, hasFigures = false, hasTables = false; // the list sections printed
    QString top;                                                // the highest heading level used
    bool autoSec = false, autoHead = false;                     // number titles, headings
    QString symFigure, symTable;
};

// One printed section on its way into the document.
struct TPart {
    qint64 id = 0;
    int type = TypeId(SectionType::Normal);
    int pageBreak = 0; // 0 none, 1 portrait, 2 landscape
    bool printTitle = false;
    QString name, stored, level, title;
    QList<QPair<QString, QString>> tags;                  // tag, value
    QString H;                                            // the section's text in the document
    std::vector<std::pair<TDataTOC, qsizetype>> headings; // heading, start of its title (-1: unknown)
    QList<TIdTag> figures, tables;
    int firstFigure = 0, firstTable = 0;
    QString figureRows, tableRows;
    QStringList figureIds, tableIds;
    QStringList ids;                  // the element ids of its text
    TIdRenames renames;               // ids renamed in the document
};

// ---- reading ----

// 2 to 5 for the heading tags "h2" to "h5"; 0 for anything else.
int HeadingLevel(const QString& tag) {
    const int l = tag.size() == 2 && tag.at(0).toLower() == QLatin1Char('h') ? tag.mid(1).toInt() : 0;
    return l >= 2 && l <= 5 ? l : 0;
}

TRun ReadRun(SqlDatabase& db, int projectId, const JsonValue& setCurPro, const JsonValue& setPro) {
    TRun run;
    run.hasFigures = Count(db, projectId, SectionType::ListImages) > 0;
    run.hasTables = Count(db, projectId, SectionType::ListTables) > 0;
    run.hasToc = Count(db, projectId, SectionType::TableContents) > 0;
    run.top = db.scalar(QStringLiteral("SELECT HEADSTYLE FROM SECTIONS WHERE IDPROJECT = ") + N(projectId) +
                        QStringLiteral(" AND STATE = 1 AND HEADSTYLE IS NOT NULL AND HEADSTYLE <> '' ORDER BY "
                                       "HEADSTYLE ASC LIMIT 1"))
                  .toString();
    if (run.top.isEmpty()) run.top = QStringLiteral("h2");
    const JsonValue& doc = Member(setCurPro, "doc");
    run.autoSec = Json::boolean(doc, "autoNumbersSec");
    run.autoHead = Json::boolean(doc, "autoNumbersHead");
    run.symFigure = Json::str(setPro, "symFigure");
    run.symTable = Json::str(setPro, "symTable");
    return run;
}

// The printed sections in the order of the section tree: each parent before
// its children, siblings by position; a section whose parent is gone stands
// at the top level, as the tree shows it, and is titled and numbered as a
// top-level section (at the top heading level `top`, its subsections lifted
// with it). Each with the replacement tags it uses.
std::vector<TPart> ReadParts(SqlDatabase& db, int projectId, const QString& top) {
    const QString pid = N(projectId);
    QHash<qint64, QPair<QString, QString>> tags; // the project's tags by id
    {
        SqlStatement q = db.prepare(
            QStringLiteral("SELECT IDREPLACETAG,TAG,VALUE FROM REPLACETAG WHERE IDPROJECT = ") + pid);
        while (q.next())
            tags.insert(q.integer(0), {q.text(1), q.text(2)});
    }
    // Every section places the tree (a section not printed still holds its children).
    std::vector<TPart> rows;
    QList<TTSec> tree;
    SqlStatement q = db.prepare(QStringLiteral("SELECT IDSECTION,IDTIPO,PAGEBREAK,PRINTTITLE,NAME,"
                                               "CASE WHEN STATE = 1 THEN HTML END,HEADSTYLE,IDPARENT,STATE "
                                               "FROM SECTIONS WHERE IDPROJECT = ") +
                                pid + QStringLiteral(" ORDER BY IDPARENT,POSIT"));
    while (q.next()) {
        TPart p;
        p.id = q.integer(0);
        p.type = static_cast<int>(q.integer(1));
        p.pageBreak = static_cast<int>(q.integer(2));
        p.printTitle = q.integer(3) == 1;
        p.name = HtmlEscapeText(q.text(4));
        p.stored = q.text(5);
        p.level = q.text(6).trimmed();
        if (p.level.isEmpty()) p.level = QStringLiteral("h2");
        TTSec t;
        t.Id = static_cast<int>(p.id);
        t.IdParent = static_cast<int>(q.integer(7));
        t.State = static_cast<int>(q.integer(8));
        tree.append(t);
        rows.push_back(std::move(p));
    }
    std::vector<TPart> parts;
    SqlStatement rep = db.prepare(QStringLiteral("SELECT IDREPLACETAG FROM REPSECTION WHERE IDSECTION = ?"));
    const int topLevel = HeadingLevel(top);
    std::vector<int> lift(rows.size(), 0); // heading levels a section goes up by
    for (const SectionsCore::TTreeNode& node : SectionsCore::TreeOrder(tree)) {
        TPart& p = rows[static_cast<size_t>(node.row)];
        const int level = HeadingLevel(p.level);
        int& up = lift[static_cast<size_t>(node.row)];
        if (node.parent >= 0) up = lift[static_cast<size_t>(node.parent)];
        else if (tree[node.row].IdParent != 0 && level > 0 && topLevel > 0) up = std::max(0, level - topLevel);
        if (up > 0 && level > 0) p.level = QStringLiteral("h") + N(std::max(topLevel, level - up));
        if (tree[node.row].State != 1) continue;
        if (p.type == SectionType::Normal || p.type == SectionType::Title) {
            rep.reset();
            rep.clearBindings();
            rep.bind(1, p.id);
            while (rep.next()) {
                const auto it = tags.constFind(rep.integer(0));
                if (it != tags.cend()) p.tags << *it;
            }
        }
        parts.push_back(std::move(p));
    }
    return parts;
}

// ---- scanning ----

QStringList IdTags(std::initializer_list<QString> prefixes) {
    QStringList out;
    for (const QString& prefix : prefixes)
        out << QStringLiteral("id=\"") + prefix;
    return out;
}

// The section's text without its document tags, and the ids it holds.
void StripPart(TPart& p) {
    if (SectionKinds::IsList(p.type)) return;
    p.H = p.stored;
    for (const char* t : {"<html>", "</html>", "<body>", "</body>"})
        p.H.remove(QLatin1String(t));
    p.ids = ElementIds(p.H);
}

// Renames, for each section in order, the ids an earlier section already
// uses in the document and the repeats of an id inside the section (the
// stored sections keep theirs).
void MakeIdsUnique(std::vector<TPart>& parts) {
    std::vector<TSectionIds> sections;
    sections.reserve(parts.size());
    for (const TPart& p : parts) {
        TSectionIds s;
        s.key = N(p.id);
        s.ids = p.ids;
        if (p.printTitle && p.type != SectionType::Title) s.reserved << ElementId(kTIT, p.id);
        sections.push_back(std::move(s));
    }
    std::vector<TIdRenames> renames = UniqueIds(sections);
    for (size_t i = 0; i < parts.size(); ++i)
        parts[i].renames = std::move(renames[i]);
}

// Figures and tables whose id repeats get numbers of their own in the
// document (see TRepeatedItems); the stored sections keep theirs.
void RenumberRepeatedItems(std::vector<TPart>& parts) {
    std::vector<QStringList> ids;
    ids.reserve(parts.size());
    for (const TPart& p : parts)
        ids.push_back(SectionKinds::IsList(p.type) ? QStringList() : p.ids);
    const TRepeatedItems repeats(ids);
    if (!repeats.any()) return;
    for (size_t i = 0; i < parts.size(); ++i) {
        TPart& p = parts[i];
        QString H = repeats.Renumber(i, p.H);
        if (H == p.H) continue;
        p.H = std::move(H);
        p.stored = repeats.Renumber(i, p.stored);
        p.ids = ElementIds(p.H);
    }
}

// The element ids of the document: the sections' ids as the document names
// them and the ids of the title headings.
QSet<QString> DocumentIds(const std::vector<TPart>& parts) {
    QSet<QString> ids;
    for (const TPart& p : parts) {
        if (SectionKinds::IsList(p.type)) continue;
        for (const QString& id : p.ids)
            ids.insert(p.renames.first.value(id, id));
        for (const QStringList& names : p.renames.repeats)
            for (const QString& name : names)
                ids.insert(name);
        if (p.printTitle && p.type != SectionType::Title) ids.insert(ElementId(kTIT, p.id));
    }
    return ids;
}

// The section's headings (when listed), figures and tables, after its ids
// are made unique. Every section that is not a list numbers its figures and
// tables, whether or not a list of them is printed.
void ScanPart(TPart& p, const TRun& run, const QSet<QString>& documentIds) {
    static const QStringList figureTags = IdTags({kImg, kUml, kDrw, kUse});
    static const QStringList tableTags = IdTags({kTbd, kTbn});
    if (SectionKinds::IsList(p.type)) return;
    if (!p.renames.isEmpty()) p.H = RenameIds(p.H, p.renames);
    // An anchor named like an element id would take that element's links and page.
    p.H = DropRepeatedNames(p.H, documentIds);
    if (run.hasToc) {
        for (const THeadingAt& found : TUtils::FindHeadings(p.H)) {
            const TDataTOC& h = found.heading;
            // next is just past the closing "</hN>"; the title ends at its "<".
            const qsizetype titleEnd = found.next - 1 - (h.aType.size() + 3);
            const qsizetype titleStart = titleEnd - h.aTitle.size();
            const bool placed = titleStart >= 0 && QStringView(p.H).mid(titleStart, h.aTitle.size()) == h.aTitle;
            p.headings.push_back({h, placed ? titleStart : -1});
        }
    }
    p.figures = FindIdTags(p.stored, figureTags);
    p.tables = FindIdTags(p.stored, tableTags);
}

// ---- numbering ----

QString TocRow(const QString& level, const QString& id, const QString& title) {
    return QStringLiteral("<tr><td><a class=\"tbTocTitle TOC") + level + QStringLiteral("\" href=\"#") + id +
           QStringLiteral("\">") + title + PageCell(id);
}

// A section title after its number ("2.3.Diseño"); a level that takes no
// number (a stored "h1") leaves the title as it is, without a lone dot.
QString NumberedTitle(const QString& number, const QString& name) {
    return number.isEmpty() ? name : number + QLatin1Char('.') + name;
}

// The contents rows and heading numbers of one section; the section's
// headings get their numbers in its text. Returns the number of its contents
// row ("" when none).
QString NumberContents(TPart& p, const TRun& run, THeadingNumbers& numbers, QString& toc, QStringList& tocIds) {
    QString listedNumber;
    // A title section writes no heading: it has no contents row and takes no number.
    if (p.printTitle && p.type != SectionType::Title) {
        const QString titId = ElementId(kTIT, p.id);
        QString title = p.name;
        if (run.autoSec) {
            listedNumber = numbers.NumberTitle(p.level);
            title = NumberedTitle(listedNumber, p.name);
        }
        toc += TocRow(p.level, titId, title);
        tocIds << titId;
    }
    // The numbered text is built piece by piece: one copy of the section
    // however many headings it has.
    QString numbered;
    qsizetype copied = 0;
    for (const auto& [h, titleStart] : p.headings) {
        QString shown = h.aTitle;
        if (run.autoHead) {
            const QString number = numbers.NumberHeading(h.aType, true);
            if (!number.isEmpty()) {
                // The number goes before the title inside the heading itself,
                // whatever attributes the heading carries.
                const QString prefix = number + QLatin1Char(' ');
                shown = prefix + h.aTitle;
                if (titleStart >= 0) {
                    if (copied == 0) numbered.reserve(p.H.size() + p.H.size() / 16);
                    numbered += QStringView(p.H).mid(copied, titleStart - copied);
                    numbered += prefix;
                    copied = titleStart;
                }
            }
        }
        toc += TocRow(h.aType, h.aID, shown);
        tocIds << h.aID;
    }
    if (copied > 0) {
        numbered += QStringView(p.H).mid(copied);
        p.H = numbered;
    }
    return listedNumber;
}

// Numbers in document order: the contents rows, the headings, the titles and
// the first figure and table number of each section. Returns the contents rows.
QString NumberParts(std::vector<TPart>& parts, const TRun& run, QStringList& tocIds) {
    THeadingNumbers numbers(run.top);
    QString toc;
    int figureCounter = 0, tableCounter = 0;
    for (TPart& p : parts) {
        QString listedNumber;
        if (p.type == SectionType::TableContents) {
            p.H = kTocPlace;
        } else if (p.type == SectionType::ListImages) {
            p.H = kFiguresPlace;
        } else if (p.type == SectionType::ListTables) {
            p.H = kTablesPlace;
        } else {
            if (run.hasToc) listedNumber = NumberContents(p, run, numbers, toc, tocIds);
            p.firstFigure = figureCounter;
            figureCounter += static_cast<int>(p.figures.size());
            p.firstTable = tableCounter;
            tableCounter += static_cast<int>(p.tables.size());
        }
        // A listed section's heading shows the number of its contents row
        // (headings inside it may have been counted since). The contents
        // section and every section of a project without contents count a
        // number of their own. The lists of figures and tables have no row
        // in the contents and take no number, so the numbers run without a gap.
        const bool numbered = p.printTitle && p.type != SectionType::Title && run.autoSec &&
                              !(run.hasToc && (p.type == SectionType::ListImages || p.type == SectionType::ListTables));
        if (!numbered) {
            p.title = p.name;
        } else {
            const bool listed = run.hasToc && !SectionKinds::IsList(p.type);
            p.title = NumberedTitle(listed ? listedNumber : numbers.NumberTitle(p.level), p.name);
        }
    }
    return toc;
}

// ---- filling ----

// The elements of a parsed section as NumberItems edits them.
class TParsedItems {
public:
    explicit TParsedItems(const QString& html) : m_doc(HtmlDoc::parseFragment(html)) {}
    void setText(const QString& id, const QString& text) {
        if (HtmlNode* n = m_doc.firstElementById(id)) n->setText(text);
    }
    std::optional<QString> text(const QString& id) {
        if (HtmlNode* n = m_doc.firstElementById(id)) return n->text();
        return std::nullopt;
    }
    void setAttribute(const QString& id, const QString& name, const QString& value) {
        if (HtmlNode* n = m_doc.firstElementById(id)) n->setAttribute(name, value);
    }
    QString result() const { return m_doc.toHtml(); }

private:
    HtmlDoc m_doc;
};

// Numbers the figures (or tables) of one section from first + 1: the label
// element gets symbol + number + " ", a captioned one gets a list row and its page id.
template <typename Items>
void NumberItems(Items& doc, const QList<TIdTag>& found, const QString& symbol, const QString& rowClass,
                 bool figures, int first, QString& rows, QStringList& ids) {
    int c = first;
    for (const TIdTag& t : found) {
        const QString id = ElementId(t.aTag, t.aID);
        ++c;
        QString labelId, captionId;
        if (figures) {
            labelId = FigureLabelId(t.aTag, t.aID);
            captionId = FigureTitleId(t.aTag, t.aID);
        } else if (t.aTag == kTbd) {
            labelId = DataTableLabelId(t.aID);
            captionId = DataTableTitleId(t.aID);
        } else {
            labelId = TableLabelId(t.aID);
            captionId = TableTitleId(t.aID);
        }
        doc.setText(labelId, CaptionLabel(symbol, c));
        const std::optional<QString> caption = doc.text(captionId);
        if (!caption) continue;
        const QString& text = *caption;
        rows += QStringLiteral("<tr><td><a class=\"") + rowClass + QStringLiteral("\" href=\"#") + id +
                QStringLiteral("\">") + N(c) + QStringLiteral(". ") + HtmlEscapeText(text) + PageCell(id);
        ids << id;
        if (figures) doc.setAttribute(id, QStringLiteral("alt"), text);
    }
}

// The labels and list rows of one section's figures and tables in its text.
template <typename Items> QString NumberAllItems(TPart& p, const TRun& run, Items& items) {
    NumberItems(items, p.figures, run.symFigure, QStringLiteral("TOCImages"), true, p.firstFigure, p.figureRows,
                p.figureIds);
    NumberItems(items, p.tables, run.symTable, QStringLiteral("TOCTables"), false, p.firstTable, p.tableRows,
                p.tableIds);
    return items.result();
}

// The figure and table labels and list rows of one section, and its replacement tags.
// The few elements are spliced into the text where they are; a section whose
// markup that cannot follow for certain is parsed and written whole.
void FillPart(TPart& p, const TRun& run) {
    if (!p.figures.isEmpty() || !p.tables.isEmpty()) {
        TIdSplice spliced(p.H);
        QString H = NumberAllItems(p, run, spliced);
        if (!spliced.ok()) {
            p.figureRows.clear();
            p.tableRows.clear();
            p.figureIds.clear();
            p.tableIds.clear();
            TParsedItems parsed(p.H);
            H = NumberAllItems(p, run, parsed);
        }
        p.H = H;
    }
    FillTags(p.H, p.tags);
}

// ---- writing ----

QString PageBreak(int pageBreak) {
    return QStringLiteral("<div style=\"display: block;page-break-after: always\" orientation=\"") +
           (pageBreak == 1 ? QStringLiteral("portrait") : QStringLiteral("landscape")) + QStringLiteral("\"></div>");
}

// The sections one after another: a title section as it is, any other after
// its page break and title heading.
void WriteBody(QString& D, const std::vector<TPart>& parts) {
    for (const TPart& p : parts) {
        if (p.type == SectionType::Title) {
            D += p.H;
            continue;
        }
        if (p.pageBreak == 1 || p.pageBreak == 2) D += PageBreak(p.pageBreak);
        if (p.printTitle)
            D += QLatin1Char('<') + p.level + QStringLiteral(" id=\"") + ElementId(kTIT, p.id) +
                 QStringLiteral("\">") + p.title + QStringLiteral("</") + p.level + QLatin1Char('>');
        D += p.H;
    }
}

// The running header and footer, each band with its fields filled in.
void WriteBands(QString& D, SqlDatabase& db, int projectId) {
    SqlStatement p = db.prepare(
        QStringLiteral("SELECT NAME,AUTHOR,HEADER,FOOTER FROM PROJECTS WHERE IDPROJECT = ") + N(projectId));
    if (!p.next()) return;
    for (int col : {2, 3}) {
        QString band = p.text(col);
        if (band.isEmpty()) continue;
        band.replace(QStringLiteral("[title]"), HtmlEscapeText(p.text(0)));
        band.replace(QStringLiteral("[author]"), HtmlEscapeText(p.text(1)));
        band.replace(QStringLiteral("[p]"), QStringLiteral("<span class=\"page\"></span>"));
        band.replace(QStringLiteral("[pt]"), QStringLiteral("<span class=\"pagecount\"></span>"));
        D += band;
    }
}

// ---- lists ----

void PlaceLists(QString& D, const TRun& run, const QString& tocRows, const std::vector<TPart>& parts,
                TAssembly& a) {
    QString figureRows, tableRows;
    // Figures and tables are numbered in any case; only a printed list gives them rows and pages.
    for (const TPart& p : parts) {
        figureRows += p.figureRows;
        tableRows += p.tableRows;
        if (run.hasFigures) a.figureIds += p.figureIds;
        if (run.hasTables) a.tableIds += p.tableIds;
    }
    if (run.hasToc) D.replace(kTocPlace, kListStart + tocRows + kListEnd);
    if (run.hasFigures) D.replace(kFiguresPlace, kListStart + figureRows + kListEnd);
    if (run.hasTables) D.replace(kTablesPlace, kListStart + tableRows + kListEnd);
}

} // namespace

TAssembly Assemble(SqlDatabase& db, int projectId, const JsonValue& setCurPro, const JsonValue& setPro) {
    TAssembly a;
    if (projectId < 1) {
        a.html = kEmptyContent;
        return a;
    }
    const TRun run = ReadRun(db, projectId, setCurPro, setPro);
    a.hasLists = run.hasFigures || run.hasTables || run.hasToc;
    std::vector<TPart> parts = ReadParts(db, projectId, run.top);
    ForEachPart(parts, [&](TPart& p) { StripPart(p); });
    MakeIdsUnique(parts);
    RenumberRepeatedItems(parts);
    const QSet<QString> documentIds = DocumentIds(parts);
    ForEachPart(parts, [&](TPart& p) { ScanPart(p, run, documentIds); });
    const QString tocRows = NumberParts(parts, run, a.tocIds);
    ForEachPart(parts, [&](TPart& p) { FillPart(p, run); });
    QString D = QStringLiteral("<html><body>");
    WriteBody(D, parts);
    WriteBands(D, db, projectId);
    PlaceLists(D, run, tocRows, parts, a);
    a.html = D;
    return a;
}

TGenerated GenerateProject(SqlDatabase& db, int projectId, const QString& projectFolder,
                           const JsonValue& setCurPro, const JsonValue& setPro, const Paged::Options& options,
                           const TCancelled& cancelled) {
    TGenerated g;
    // A plan that a crash left without its picture is drawn before it is printed.
    g.pictureFailures =
        SpecialGantt::EnsureProjectPictures(db, projectId, projectFolder, SpecialGantt::PlanSettings(setCurPro));
    const TAssembly a = Assemble(db, projectId, setCurPro, setPro);
    g.html = a.html;
    if (projectId < 1) return g;
    QByteArray keyOfPdf;
    // Lists without a single entry have no page to find: no layout then.
    if (a.hasLists && !a.pageIds().isEmpty()) {
        const QString css =
            db.scalar(QStringLiteral("SELECT CSS FROM PROJECTS WHERE IDPROJECT = ") + N(projectId))
                .toString();
        Paged::Options o = WithTitle(db, projectId, projectFolder, options);
        if (cancelled) o.cancelled = cancelled;
        const Paged::Numbered n =
            Paged::NumberPages(Formula::WithDrawings(a.html, projectFolder), a.pageIds(), css, o);
        if (n.outcome.failure == Paged::Failure::Cancelled) {
            g.cancelled = true;
            return g;
        }
        if (!n.outcome.ok()) {
            g.paged = n.outcome;
            return g;
        }
        g.html = n.html;
        if (n.settled) {
            g.pdf = n.pdf;
            // Kept for an export of this very document (WriteProjectPdf).
            o.cancelled = {};
            keyOfPdf = LayoutKey(Formula::WithDrawings(g.html, projectFolder), css, o);
        }
    }
    if (cancelled && cancelled()) {
        g.cancelled = true;
        return g;
    }
    db.exec(QStringLiteral("UPDATE PROJECTS SET HTML = ") + sqlQuote(g.html) +
            QStringLiteral(" WHERE IDPROJECT = ") + N(projectId));
    g.stored = true;
    if (!keyOfPdf.isEmpty()) KeepPdf(projectId, keyOfPdf, g.pdf);
    g.purged = PurgeOrphans(db, projectId, g.html);
    return g;
}

bool HtmlHasId(const QString& value, const QString& text) {
    return text.contains(QStringLiteral("id=\"") + value + QLatin1Char('"'));
}

int PurgeOrphans(SqlDatabase& db, int projectId, const QString& documentHtml) {
    if (projectId < 1) return 0;
    const QString pid = N(projectId);
    QSet<QString> used;
    bool anySection = false;
    QStringList texts; // for the PlantUML figures shown without a caption (no id, only their file)
    {
        SqlStatement s =
            db.prepare(QStringLiteral("SELECT HTML,TEMPLATE FROM SECTIONS WHERE IDPROJECT = ") + pid);
        while (s.next()) {
            anySection = true;
            CollectIds(s.text(0), used);
            CollectIds(s.text(1), used);
            texts << s.text(0) << s.text(1);
        }
    }
    if (!anySection) return 0;
    CollectIds(documentHtml, used);
    QStringList deletes;
    {
        SqlStatement s = db.prepare(
            QStringLiteral("SELECT IDTABLEDATA,IDSECDATA FROM TABLEDATA WHERE IDPROJECT = ") + pid);
        while (s.next()) {
            const QString id = N(s.integer(0));
            const QString elementId = (s.integer(1) < 1 ? QStringLiteral("Tbn") : QStringLiteral("Tbd")) + id;
            if (!used.contains(elementId))
                deletes << QStringLiteral("DELETE FROM TABLEDATA WHERE IDTABLEDATA = ") + id;
        }
    }
    {
        const QString allText = texts.join(QString());
        SqlStatement s = db.prepare(QStringLiteral("SELECT IDCODEPRO FROM CODEPRO WHERE IDPROJECT = ") + pid +
                                    QStringLiteral(" AND TIPO = 2"));
        while (s.next())
            if (!used.contains(QStringLiteral("Uml") + N(s.integer(0))) &&
                !allText.contains(SectionHtml::PlantUmlFileName(s.integer(0))))
                deletes << QStringLiteral("DELETE FROM CODEPRO WHERE IDCODEPRO = ") + N(s.integer(0));
    }
    {
        SqlStatement s = db.prepare(QStringLiteral("SELECT IDFIGURE FROM FIGURES WHERE IDPROJECT = ") + pid +
                                    QStringLiteral(" AND IDDRAW = 0"));
        while (s.next())
            if (!used.contains(QStringLiteral("Img") + N(s.integer(0))))
                deletes << QStringLiteral("DELETE FROM FIGURES WHERE IDFIGURE = ") + N(s.integer(0));
    }
    {
        SqlStatement s = db.prepare(QStringLiteral("SELECT IDFIGURE,IDDRAW FROM FIGURES WHERE IDPROJECT = ") +
                                    pid + QStringLiteral(" AND IDDRAW > 0"));
        while (s.next())
            if (!used.contains(QStringLiteral("Drw") + N(s.integer(1))))
                deletes << QStringLiteral("DELETE FROM FIGURES WHERE IDFIGURE = ") + N(s.integer(0));
    }
    if (deletes.isEmpty()) return 0;
    SqlTransaction tr(db);
    for (const QString& sql : deletes)
        db.exec(sql);
    tr.commit();
    return static_cast<int>(deletes.size());
}

TGenerated RegenerateProject(SqlDatabase& db, int projectId, const QString& projectFolder,
                             const JsonValue& setCurPro, const JsonValue& setPro, const TLngDictionary& texts,
                             const std::function<QString(const QString&)>& bibliography,
                             const Paged::Options& options, const TCancelled& cancelled) {
    if (projectId < 1) return {};
    if (cancelled && cancelled()) {
        TGenerated g;
        g.cancelled = true;
        return g;
    }
    QList<QPair<int, int>> sections;
    {
        SqlStatement s =
            db.prepare(QStringLiteral("SELECT IDSECTION,IDTIPO FROM SECTIONS WHERE IDPROJECT = ") +
                       N(projectId) + QStringLiteral(" ORDER BY IDPARENT,POSIT"));
        while (s.next())
            sections << qMakePair(static_cast<int>(s.integer(0)), static_cast<int>(s.integer(1)));
    }
    const DocBuild::Context context{projectFolder, setPro, texts};
    {
        SqlTransaction tr(db);
        for (const auto& [id, type] : sections) {
            if (type == SectionType::Bibliography) {
                if (bibliography)
                    DocBuild::StoreSectionHtml(
                        db, id,
                        bibliography(
                            db.scalar(QStringLiteral("SELECT DATA FROM SECTIONS WHERE IDSECTION = ") + N(id))
                                .toString()));
                continue;
            }
            DocBuild::RebuildSection(db, id, type, context);
        }
        tr.commit();
    }
    return GenerateProject(db, projectId, projectFolder, setCurPro, setPro, options, cancelled);
}

QString PagedFailureText(const Paged::Outcome& outcome, const TLngDictionary& texts) {
    QString id;
    switch (outcome.failure) {
    case Paged::Failure::None:
    case Paged::Failure::Cancelled: // the user asked for it: nothing to tell
        return {};
    case Paged::Failure::EngineMissing:
        id = QStringLiteral("docPagedMissing");
        break;
    case Paged::Failure::EngineFailed:
        id = QStringLiteral("docPagedFailed");
        break;
    case Paged::Failure::EngineTimeout:
        id = QStringLiteral("docPagedTimeout");
        break;
    case Paged::Failure::BadOutput:
        id = QStringLiteral("docPagedOutput");
        break;
    case Paged::Failure::WriteFailed:
        id = QStringLiteral("docPagedWrite");
        break;
    case Paged::Failure::TooDeep:
        return outcome.detail;
    }
    QString text = LngText(texts, id);
    if (!outcome.detail.isEmpty()) text += QStringLiteral("\n\n") + outcome.detail;
    return text;
}

QString PictureFailureText(const QStringList& failures, const TLngDictionary& texts) {
    if (failures.isEmpty()) return {};
    return LngText(texts, QStringLiteral("docPlanNotDrawn")) + QStringLiteral("\n\n") +
           failures.join(QLatin1Char('\n'));
}

Paged::Outcome WriteProjectPdf(SqlDatabase& db, int projectId, const QString& projectFolder,
                               const QString& fileName, const Paged::Options& options) {
    SqlStatement s =
        db.prepare(QStringLiteral("SELECT HTML,CSS FROM PROJECTS WHERE IDPROJECT = ") + N(projectId));
    QString html, css;
    if (s.next()) {
        html = s.text(0);
        css = s.text(1);
    }
    const QString engineHtml = Formula::WithDrawings(html, projectFolder);
    const Paged::Options o = WithTitle(db, projectId, projectFolder, options);
    // The layout that numbered this very document, when nothing it was made from changed since.
    const QByteArray kept = KeptPdf(projectId, LayoutKey(engineHtml, css, o));
    if (!kept.isEmpty()) return Paged::SavePdf(kept, fileName);
    return Paged::WritePdf(engineHtml, css, fileName, o);
}

TGenerated ExportProjectPdf(SqlDatabase& db, int projectId, const QString& projectFolder, bool generate,
                            const JsonValue& setCurPro, const JsonValue& setPro, const QString& fileName,
                            const Paged::Options& options, const TCancelled& cancelled) {
    Paged::Options o = options;
    if (cancelled) o.cancelled = cancelled;
    TGenerated g;
    if (generate) {
        g = GenerateProject(db, projectId, projectFolder, setCurPro, setPro, o, cancelled);
        if (!g.paged.ok() || g.cancelled || !g.stored) return g;
    } else {
        g.pictureFailures = SpecialGantt::EnsureProjectPictures(db, projectId, projectFolder,
                                                                SpecialGantt::PlanSettings(setCurPro));
    }
    // The layout that numbered the pages is the document's PDF; a document
    // without lists was not laid out yet.
    g.paged = g.pdf.isEmpty() ? WriteProjectPdf(db, projectId, projectFolder, fileName, o)
                              : Paged::SavePdf(g.pdf, fileName);
    if (g.paged.failure == Paged::Failure::Cancelled) {
        g.paged = {};
        g.cancelled = true;
    }
    return g;
}

} // namespace ProjectDoc
