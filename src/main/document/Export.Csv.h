#pragma once
// The records of a data template as CSV: a title line, then one line per
// record, values separated by ";", texts and dates in double quotes (inner
// quotes doubled), numbers and flags bare. Written in UTF-8 without a
// byte-order mark, lines ended by CR LF.
//
// The writer works on a small record structure of its own (fields with title,
// type and format; rows of values), so any reader of template records can feed it.
#include "platform/Json.h"

#include <QString>
#include <QVariant>
#include <vector>

namespace ExportCsv {

// Field types of a data template.
enum FieldType {
    ftText = 0,
    ftMultiLine = 1,
    ftInteger = 2,
    ftDecimal = 3,
    ftDate = 4,
    ftDateTime = 5,
    ftTime = 6,
    ftBoolean = 7,
    ftList = 8,
    ftImage = 9
};

struct TCsvField {
    QString title;
    int type = ftText;
    QString format; // number pattern (decimal) or date-time pattern (date, date-time, time)
};

// One value per field, in field order. Texts (types 0, 1, 8, 9) as strings,
// integers and decimals as numbers, dates as day counts (a null value: no
// date), flags as booleans. A row shorter than the fields reads the missing
// values as null (empty text, 0, false).
struct TCsvRecords {
    std::vector<TCsvField> fields;
    std::vector<std::vector<QVariant>> rows;
};

// The texts of a flag's two values.
struct TCsvSymbols {
    QString symTrue = QStringLiteral("True");
    QString symFalse = QStringLiteral("False");
};

// The symbols of a project's settings object ("csv": "symTrue", "symFalse");
// a missing or empty one keeps its default.
TCsvSymbols SymbolsFromSettings(const JsonValue& setCurPro);

// The records of a data-template document ("flds" and "data" arrays).
TCsvRecords RecordsFromTemplate(const JsonValue& data);

// The CSV text (lines ended by CR LF, the last one too).
QString CsvText(const TCsvRecords& records, const TCsvSymbols& symbols);
// A text value in double quotes, inner double quotes doubled.
QString Quoted(const QString& value);

// Writes the CSV of records to fileName in UTF-8 without a byte-order mark
// (through a temporary file); throws FileError when it cannot be written.
void WriteCsv(const QString& fileName, const TCsvRecords& records, const TCsvSymbols& symbols);

} // namespace ExportCsv
