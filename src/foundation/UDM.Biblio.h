#pragma once
// Bibliography formats: the default format of each kind of reference, the
// text of one data item of a reference, the block of one reference, and the
// list of a bibliography section. One list writer serves the references
// editor and the data module, so both writers of a section agree.
// Every value and every text before or after it is escaped where it enters markup.
#include "foundation/UTypes.h"
#include "platform/Json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class SqlDatabase;

namespace Biblio {

// Type names by index: article, book, ebook, web, thesis, journal.
const QStringList& TypeNames();
// Type index -> name; "" outside 0-5.
QString GetTextBiblioType(int iType);
// Type name (letter case ignored) -> index; 0 for any other name.
int GetIdBiblioType(const QString& aType);

// Data items of a format, in their default order.
const QStringList& ItemNames();
// Appends one default item (all keys, in order) to the format's "info".
void NewBiblioItem(JsonValue& format, const QString& item);
// The six default formats: book, web, article, ebook, thesis, journal.
JsonValue DefaultFormats();
// The parsed formats text, or the defaults when it is empty. Throws JsonError
// when the text is not a JSON array.
JsonValue GetJsonBiblio(const QString& setBiblio);
// The formats of a project (PROJECTS.SETBIBLIO).
JsonValue GetJsonBiblio(SqlDatabase& db, int idProject);
// The stored formats text of a project ("" when none).
QString StoredFormats(SqlDatabase& db, int idProject);

// The plain text of format item aJ for reference aD (pre + value + post); with
// no reference, a sample text (pre + label + post). sepAuthors goes between
// authors with a blank on each side.
QString GetTextBiblio(const JsonValue& aJ, const JsonValue* aD, const QString& sepAuthors);
// The separator of authors in the language texts (edbSepAuthors).
QString AuthorSeparator(const TLngDictionary& texts);

// "<pre class="bibliow">" + one span per visible item of the reference's
// format + "</pre>"; an empty block when its kind has no format. Authors are
// separated with the separator of the language texts.
QString GetTextData(const JsonValue& jSonData, const JsonValue& biblioStyle, const TLngDictionary& texts);
// The list item of one reference: <li id="BIBn" class="type">block</li>;
// extraClass (such as "select") goes before the type name.
QString ListItemHtml(const JsonValue& reference, const JsonValue& biblioStyle, const TLngDictionary& texts,
                     const QString& extraClass = QString());
// The list of a references document (object with "references").
QString ListHtml(const JsonValue& references, const JsonValue& biblioStyle, const TLngDictionary& texts);
// The list of a references JSON text; the empty list for an empty text.
// Throws JsonError when the text is not a JSON object.
QString FillDataBiblio(const QString& aData, const JsonValue& biblioStyle, const TLngDictionary& texts);
// The same with the formats of a project.
QString FillDataBiblio(SqlDatabase& db, int idProject, const QString& aData, const TLngDictionary& texts);
// The list of a bibliography section from its DATA and its project's formats.
QString FillDataBiblio(SqlDatabase& db, int idSection, const TLngDictionary& texts);

// One CSS rule for a format item: selector + "{font-family: ...;font-size: "
// + size + unit + ";" + bold, italic, underline + "}" + CR LF.
QString ItemRule(const QString& selector, const JsonValue& item, const QString& unit);
// ".type .data{...}" for every item of every format, in order.
QString FormatsCss(const JsonValue& biblioStyle, const QString& unit);
// The style sheet of the references editor's list panel.
QString PanelCss(const JsonValue& biblioStyle);
// The sample of one format: its style list (".data{...}" for every item,
// visible or not) and its HTML ("<p><pre>" + spans of the visible items + "</pre></p>").
QString SampleCss(const JsonValue& format);
QString SampleHtml(const JsonValue& format);

// Consultation dates of references, "yyyy-mm-ddThh:nn:ss.0Z": written with
// whole seconds, no time-zone conversion; read whatever the digits of the
// fraction. 1 January 1800 stands for no date.
QDateTime NoConsultDate();
QString ConsultToText(const QDateTime& dt);
// An unreadable text reads as no date.
QDateTime ConsultFromText(const QString& text);

} // namespace Biblio
