/*
 * Checks, lays out, converts and saves data-template fields for the editor. CheckField reads the
 * fields already in the document and reports the first rule a candidate field breaks, and
 * MessageId turns that result into a language id. LayoutFields gives each field a label and a
 * control rectangle across two columns. ListValues and ListText convert between a CR LF list text
 * and its values. SaveTemplate writes the document and re-renders the bound tables inside one
 * transaction.
 */
#include "editors/tables/Editors.DataTemplate.Core.h"

#include "platform/Sqlite.h"

namespace DataTemplateEdit {

using namespace DataTemplate;

// Removes every whitespace character, not only leading and trailing ones, and then upper-cases: "
// ab c " becomes "ABC".
QString NormalizeId(const QString& id) {
    QString out;
    out.reserve(id.size());
    for (const QChar c : id)
        if (!c.isSpace()) out += c;
    return out.toUpper();
}

// The checks run in a fixed order and the first failure is returned, so a field that has both a
// repeated id and an empty title reports RepeatedId.
FieldCheck CheckField(const JsonValue& doc, const QString& id, const QString& title, int type, int editing) {
    if (id.isEmpty()) return FieldCheck::EmptyIdentifier;
    const QList<TemplateField> fields = ReadFields(doc);
    // The match ignores case, and the field at index `editing` is skipped so a field can keep its
    // own id; with -1 every field is compared.
    for (int i = 0; i < fields.size(); ++i)
        if (i != editing && fields[i].id.compare(id, Qt::CaseInsensitive) == 0) return FieldCheck::RepeatedId;
    if (title.isEmpty()) return FieldCheck::EmptyTitle;
    if (type < 0 || type >= kFieldTypeCount) return FieldCheck::NoType;
    return FieldCheck::Ok;
}

// FieldCheck::Ok falls to the default branch and gives an empty id.
QString MessageId(FieldCheck check) {
    switch (check) {
    case FieldCheck::EmptyIdentifier:
        return QStringLiteral("infEmptyIdentifier");
    case FieldCheck::RepeatedId:
        return QStringLiteral("infRepeatId");
    case FieldCheck::EmptyTitle:
        return QStringLiteral("infEmptyTitle");
    case FieldCheck::NoType:
        return QStringLiteral("infAssignFieldType");
    default:
        return {};
    }
}

// Returns one Placement per field, in field order, so index i of the result belongs to field i.
// Example: a text line (height 48) goes to the left column at (8,8), and the left column's next
// place becomes 56. A boolean (30) would end at 86, below the right column's 8, so it switches to
// the right column at (406,8). A multi-line text (114) would then end at 152, below the left
// column's 56, so it switches back to (8,56).
QList<Placement> LayoutFields(const QList<TemplateField>& fields) {
    QList<Placement> out;
    const int x[2] = {8, 406};
    int y[2] = {8, 8};
    int col = 0;
    for (const TemplateField& f : fields) {
        if (f.ty < 0 || f.ty >= kFieldTypeCount) {
            out.append(Placement{});
            continue;
        }
        // Vertical space each field takes in its column, label included.
        const int h = f.ty == ftMultiText ? 114 : f.ty == ftBoolean ? 30 : 48;
        // y[0] stays 8 only until a field is placed in the left column, so every field goes left
        // until then.
        if (y[0] == 8)
            col = 0;
        else if (y[col] + h > y[1 - col])
            col = 1 - col;
        Placement p;
        int width = 390;
        switch (f.ty) {
        case ftInteger:
        case ftDecimal:
            width = 80;
            break;
        case ftDate:
        case ftTime:
            width = 100;
            break;
        case ftDateTime:
            width = 180;
            break;
        case ftBoolean:
        case ftList:
            width = 160;
            break;
        default:
            break;
        }
        // A check box carries its own caption, so it gets no label rectangle and only 22 pixels of
        // height.
        if (f.ty == ftBoolean) {
            p.control = QRect(x[col], y[col], width, 22);
        } else {
            p.label = QRect(x[col], y[col], 390, 18);
            p.control = QRect(x[col], y[col] + 18, width, f.ty == ftMultiText ? 89 : 24);
        }
        y[col] += h;
        out.append(p);
    }
    return out;
}

// Accepts LF or CR LF line ends, and drops one trailing empty entry. "a\r\nb\r\n" gives ["a","b"],
// and an empty text gives an empty list.
QStringList ListValues(const QString& listText) {
    QString t = listText;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList values = t.split(QLatin1Char('\n'));
    if (!values.isEmpty() && values.last().isEmpty()) values.removeLast();
    return values;
}

// Every value, the last one included, is followed by CR LF, so ListValues(ListText(v)) gives back
// v.
QString ListText(const QStringList& values) {
    QString out;
    for (const QString& v : values)
        out += v + QLatin1String("\r\n");
    return out;
}

DataTables::UpdateResult SaveTemplate(SqlDatabase& db, int idSection, const JsonValue& doc,
                                      const DataTables::TableRenderContext& ctx) {
    // The records and every table drawn from them are written together: a crash
    // never leaves the tables one save behind the records.
    SqlTransaction tr(db);
    {
        SqlStatement u = db.prepare(QStringLiteral("UPDATE SECTIONS SET DATA = ? WHERE IDSECTION = ?"));
        u.bind(1, Json::dump(doc));
        u.bind(2, idSection);
        u.run();
    }
    // The commit below runs only after both the update and the table rendering have returned.
    const DataTables::UpdateResult r = DataTables::ActualizaTablas(db, idSection, doc, ctx);
    tr.commit();
    return r;
}

} // namespace DataTemplateEdit
