#include "main/document/Document.Ids.h"

#include <QRegularExpression>

namespace ProjectDoc {

namespace {

// An id or href attribute with its quoted value (captures: name, value).
const QRegularExpression& AttributeRe() {
    static const QRegularExpression re(QStringLiteral("\\s(id|href)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString Value(const QRegularExpressionMatch& m) {
    return m.capturedStart(2) >= 0 ? m.captured(2) : m.captured(3);
}

int ValueGroup(const QRegularExpressionMatch& m) {
    return m.capturedStart(2) >= 0 ? 2 : 3;
}

} // namespace

QStringList ElementIds(const QString& html) {
    QStringList out;
    if (!html.contains(QLatin1String("id"), Qt::CaseInsensitive)) return out;
    auto it = AttributeRe().globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1).compare(QLatin1String("id"), Qt::CaseInsensitive) == 0) {
            const QString v = Value(m);
            if (!v.isEmpty()) out << v;
        }
    }
    return out;
}

bool IsItemId(const QString& id) {
    static const QRegularExpression re(
        QStringLiteral("^(?:(?:Fg|Ti)?(?:Img|Uml|Drw|Use)|Tbd|Tbn|listTb|titTb|lTb|tTb)\\d+$"));
    return re.match(id).hasMatch();
}

QString TIdRenames::NameOf(const QString& id, int n) const {
    if (n == 0) return first.value(id, id);
    const auto it = repeats.constFind(id);
    return it != repeats.cend() && n - 1 < it->size() ? it->at(n - 1) : id;
}

std::vector<TIdRenames> UniqueIds(const std::vector<TSectionIds>& sections) {
    std::vector<TIdRenames> out(sections.size());
    QSet<QString> used; // every id of the document so far, and every name given
    QSet<QString> all;  // every id of every section, so that a new name takes none of them
    for (const TSectionIds& s : sections) {
        for (const QString& id : s.ids)
            all.insert(id);
        for (const QString& id : s.reserved) {
            all.insert(id);
            used.insert(id); // the document's own ids go first
        }
    }
    for (size_t i = 0; i < sections.size(); ++i) {
        const TSectionIds& s = sections[i];
        const auto newName = [&](const QString& id) {
            QString name = id + QLatin1Char('-') + s.key;
            for (int n = 2; used.contains(name) || all.contains(name); ++n)
                name = id + QLatin1Char('-') + s.key + QLatin1Char('-') + QString::number(n);
            used.insert(name);
            return name;
        };
        QSet<QString> own; // ids met in this section
        for (const QString& id : s.ids) {
            if (IsItemId(id)) { // repeated items are numbered apart (TRepeatedItems)
                used.insert(id);
                continue;
            }
            if (own.contains(id)) {
                out[i].repeats[id].append(newName(id));
                continue;
            }
            own.insert(id);
            if (!used.contains(id)) {
                used.insert(id);
                continue;
            }
            out[i].first.insert(id, newName(id));
        }
    }
    return out;
}

QString RenameIds(const QString& html, const TIdRenames& renames) {
    if (renames.isEmpty()) return html;
    QString out;
    out.reserve(html.size() + 64);
    qsizetype copied = 0;
    QHash<QString, int> met; // occurrences of each repeated id so far
    auto it = AttributeRe().globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const bool isId = m.captured(1).compare(QLatin1String("id"), Qt::CaseInsensitive) == 0;
        QString v = Value(m);
        if (!isId) {
            if (!v.startsWith(QLatin1Char('#'))) continue;
            v.remove(0, 1);
        }
        if (v.isEmpty()) continue;
        const int occurrence = isId && renames.repeats.contains(v) ? met[v]++ : 0;
        const QString name = renames.NameOf(v, occurrence);
        if (name == v) continue;
        const int g = ValueGroup(m);
        out += QStringView(html).mid(copied, m.capturedStart(g) - copied);
        out += isId ? name : QLatin1Char('#') + name;
        copied = m.capturedEnd(g);
    }
    out += QStringView(html).mid(copied);
    return out;
}

QString DropRepeatedNames(const QString& html, const QSet<QString>& ids) {
    if (ids.isEmpty()) return html;
    // A name attribute inside an "a" start tag (captures: the value in double
    // quotes, in single quotes, or bare).
    static const QRegularExpression nameRe(QStringLiteral("\\sname\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"),
                                           QRegularExpression::CaseInsensitiveOption);
    const auto blank = [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
    };
    // The start tags are found by their "<" alone: a search of the whole text
    // for a word, letter case aside, costs as much as the rest of the assembly.
    const QStringView text(html);
    QString out;
    qsizetype copied = 0;
    for (qsizetype lt = text.indexOf(u'<'); lt >= 0 && lt + 2 < text.size(); lt = text.indexOf(u'<', lt + 1)) {
        const QChar c = text[lt + 1];
        if ((c != u'a' && c != u'A') || !blank(text[lt + 2])) continue;
        const qsizetype gt = text.indexOf(u'>', lt + 2);
        if (gt < 0) break;
        const QRegularExpressionMatch n = nameRe.match(text.mid(lt, gt + 1 - lt));
        if (!n.hasMatch()) continue;
        QString value;
        for (int g = 1; g <= 3; ++g)
            if (n.capturedStart(g) >= 0) value = n.captured(g);
        if (!ids.contains(value)) continue;
        if (out.isEmpty()) out.reserve(html.size());
        out += text.mid(copied, lt + n.capturedStart() - copied);
        copied = lt + n.capturedEnd();
        lt = gt;
    }
    if (copied == 0) return html;
    out += text.mid(copied);
    return out;
}

namespace {

// An item id that can repeat ("Img4", "Tbn2"): its kind and number.
struct TItemId {
    QString kind;
    int number = 0;
};

TItemId ItemOf(const QString& id) {
    static const QRegularExpression re(QStringLiteral("^(Img|Uml|Drw|Use|Tbn|Tbd)([1-9]\\d{0,8})$"));
    const QRegularExpressionMatch m = re.match(id);
    if (!m.hasMatch()) return {};
    return {m.captured(1), m.captured(2).toInt()};
}

// The ids of an item's caption label and title.
QStringList PartPrefixes(const QString& kind) {
    if (kind == QLatin1String("Tbn")) return {QStringLiteral("lTb"), QStringLiteral("tTb")};
    if (kind == QLatin1String("Tbd")) return {QStringLiteral("listTb"), QStringLiteral("titTb")};
    return {QStringLiteral("Fg") + kind, QStringLiteral("Ti") + kind};
}

// The kind whose numbers an id uses: an item, or one of its caption parts.
TItemId NumberedOf(const QString& id) {
    static const QRegularExpression re(
        QStringLiteral("^(?:(?:Fg|Ti)?(Img|Uml|Drw|Use)|(Tbn|lTb|tTb)|(Tbd|listTb|titTb))([1-9]\\d{0,8})$"));
    const QRegularExpressionMatch m = re.match(id);
    if (!m.hasMatch()) return {};
    const QString kind = m.capturedStart(1) >= 0   ? m.captured(1)
                         : m.capturedStart(2) >= 0 ? QStringLiteral("Tbn")
                                                   : QStringLiteral("Tbd");
    return {kind, m.captured(4).toInt()};
}

} // namespace

TRepeatedItems::TRepeatedItems(const std::vector<QStringList>& sectionIds) {
    m_plan.resize(sectionIds.size());
    QHash<QString, int> highest; // per kind, the highest number the document uses
    for (const QStringList& ids : sectionIds)
        for (const QString& id : ids) {
            const TItemId n = NumberedOf(id);
            if (!n.kind.isEmpty()) highest[n.kind] = std::max(highest.value(n.kind), n.number);
        }
    QSet<QString> seen;
    for (size_t i = 0; i < sectionIds.size(); ++i) {
        for (const QString& id : sectionIds[i]) {
            const TItemId item = ItemOf(id);
            if (item.kind.isEmpty()) continue;
            int number = 0;
            if (seen.contains(id)) {
                number = ++highest[item.kind];
                m_any = true;
            }
            seen.insert(id);
            m_plan[i][id].append(number);
        }
    }
}

QString TRepeatedItems::Renumber(size_t section, const QString& html) const {
    if (section >= m_plan.size()) return html;
    const QHash<QString, QList<int>>& plan = m_plan[section];
    bool repeats = false;
    for (const QList<int>& numbers : plan)
        for (int n : numbers) repeats = repeats || n > 0;
    if (!repeats) return html;
    QHash<QString, int> seen;          // item id -> occurrences met so far
    QHash<QString, QString> partNames; // caption part id -> its new id, for the repeat met last
    QString out;
    out.reserve(html.size() + 64);
    qsizetype copied = 0;
    // An id attribute; a table caption's label has none but a quote before it (";"id="lTb3").
    static const QRegularExpression idRe(QStringLiteral("(?<=[\\s\"'])(id)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"),
                                         QRegularExpression::CaseInsensitiveOption);
    auto it = idRe.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString v = Value(m);
        QString name;
        const TItemId item = ItemOf(v);
        if (!item.kind.isEmpty() && plan.contains(v)) {
            const int k = seen[v]++;
            const QList<int>& numbers = plan[v];
            const int number = k < numbers.size() ? numbers[k] : 0;
            // The caption parts that follow belong to this occurrence.
            for (const QString& prefix : PartPrefixes(item.kind)) {
                const QString part = prefix + QString::number(item.number);
                if (number > 0) partNames.insert(part, prefix + QString::number(number));
                else partNames.remove(part);
            }
            if (number > 0) name = item.kind + QString::number(number);
        } else if (const auto p = partNames.constFind(v); p != partNames.cend()) {
            name = *p;
            partNames.erase(p);
        }
        if (name.isEmpty()) continue;
        const int g = ValueGroup(m);
        out += QStringView(html).mid(copied, m.capturedStart(g) - copied);
        out += name;
        copied = m.capturedEnd(g);
    }
    out += QStringView(html).mid(copied);
    return out;
}

} // namespace ProjectDoc
