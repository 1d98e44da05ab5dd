#pragma once
// The logic of the data-template editor: checking a field before it is
// accepted, the placement of the entry controls of the records page, list
// texts, and the saving of the template with its bound tables.
#include "foundation/UDM.Records.h"
#include "foundation/UDM.Tables.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class SqlDatabase;

namespace DataTemplateEdit {

// Upper case, every blank removed.
QString NormalizeId(const QString& id);

enum class FieldCheck { Ok, EmptyIdentifier, RepeatedId, EmptyTitle, NoType };
// Checks a field about to be accepted; `id` is already normalised; `editing`
// is the index in "flds" of the field being edited (-1 when adding).
FieldCheck CheckField(const JsonValue& doc, const QString& id, const QString& title, int type, int editing);
// The language id of a refusal's message ("infEmptyIdentifier", ...).
QString MessageId(FieldCheck check);

// Where the label and the entry control of each field go on the records page:
// two columns at x 8 and 406 from y 8; a field goes left while the left column
// is still empty, then stays in the column of the previous field unless that
// would take it lower than the other column's next place. A field of a type
// outside 0-9 gets no place (empty rectangles).
struct Placement {
    QRect label;   // empty for check boxes
    QRect control;
};
QList<Placement> LayoutFields(const QList<DataTemplate::TemplateField>& fields);

// List texts: values one a line, each ended by CR LF.
QStringList ListValues(const QString& listText);
QString ListText(const QStringList& values);

// Writes the document into SECTIONS.DATA of the section and re-renders the
// tables bound to it (one transaction for the tables).
DataTables::UpdateResult SaveTemplate(SqlDatabase& db, int idSection, const JsonValue& doc,
                                      const DataTables::TableRenderContext& ctx);

} // namespace DataTemplateEdit
