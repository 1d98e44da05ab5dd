/*
 * Exports data-template records as semicolon-separated text. RecordsFromTemplate turns a template
 * JSON object into field descriptions and rows of QVariant. CsvText writes a quoted header line
 * and one line per row, each ended by CR LF, formatting every value by its field type with the
 * true and false symbols from SymbolsFromSettings. WriteCsv stores the result as UTF-8.
 */
#include "main/document/Export.Csv.h"

#include "foundation/UDM.Records.h"
#include "main/document/Document.Builders.h"
#include "main/document/Export.Files.h"
#include "platform/Formats.h"

#include <QLocale>

namespace ExportCsv {

namespace {

// Numbers and booleans are written unquoted, with a missing number as 0; dates and text are
// quoted; a type not listed here gives an empty field.
QString ValueText(const TCsvField& f, const QVariant& v, const TCsvSymbols& symbols) {
    switch (f.type) {
    case ftInteger:
        return QString::number(v.isValid() ? v.toLongLong() : 0);
    case ftDecimal: {
        const double d = v.isValid() ? v.toDouble() : 0;
        // Without a format, the shortest text that reads back as the same double, with a dot as
        // the decimal separator; 0.1 gives "0.1".
        return f.format.isEmpty() ? QString::number(d, 'g', QLocale::FloatingPointShortest) : FormatFloat(f.format, d);
    }
    case ftDate:
    case ftDateTime:
    case ftTime: {
        // A missing date gives "" instead of the text for day zero.
        if (!v.isValid() || v.isNull()) return Quoted(QString());
        // The variant holds a count of days, which both date formatters take.
        const double days = v.toDouble();
        return Quoted(f.format.isEmpty() ? DocBuild::TemplateDateText(days) : FormatDateTime(f.format, days));
    }
    case ftBoolean:
        return v.toBool() ? symbols.symTrue : symbols.symFalse;
    case ftText:
    case ftMultiLine:
    case ftList:
    case ftImage:
        return Quoted(v.toString());
    default:
        return {};
    }
}

} // namespace

QString Quoted(const QString& value) {
    QString q = value;
    // Inner quotes are doubled: a"b becomes "a""b".
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

TCsvSymbols SymbolsFromSettings(const JsonValue& setCurPro) {
    TCsvSymbols s;
    // Each symbol keeps its TCsvSymbols default unless the "csv" object gives a non-empty
    // replacement.
    if (!setCurPro.is_object()) return s;
    const auto it = setCurPro.find("csv");
    if (it == setCurPro.end() || !it->is_object()) return s;
    const QString t = Json::str(*it, "symTrue"), f = Json::str(*it, "symFalse");
    if (!t.isEmpty()) s.symTrue = t;
    if (!f.isEmpty()) s.symFalse = f;
    return s;
}

TCsvRecords RecordsFromTemplate(const JsonValue& data) {
    TCsvRecords r;
    if (!data.is_object()) return r;
    // The values as the data table reads them; a date that is missing or
    // cannot be read stays empty rather than showing the zero day.
    const DataTemplate::TemplateRecords table = DataTemplate::ReadRecords(data);
    for (const DataTemplate::TemplateField& f : table.fields)
        r.fields.push_back({f.ti, f.ty, f.fo});
    const auto stored = data.find("data");
    for (qsizetype i = 0; i < table.records.size(); ++i) {
        const JsonValue& rec = (*stored)[static_cast<size_t>(i)];
        std::vector<QVariant> row;
        row.reserve(static_cast<size_t>(table.fields.size()));
        for (qsizetype k = 0; k < table.fields.size(); ++k) {
            const DataTemplate::TemplateField& f = table.fields[k];
            const QVariant value = table.records[i].value(k);
            // For date fields, the stored JSON value is checked as well. The table's value is kept
            // only when the stored value is present, not null and readable by TextToDateTime.
            if (f.ty == ftDate || f.ty == ftDateTime || f.ty == ftTime) {
                double days = 0;
                const auto it = rec.is_object() ? rec.find(f.id.toStdString()) : rec.end();
                const bool readable = rec.is_object() && it != rec.end() && !it->is_null() &&
                                      DataTemplate::TextToDateTime(*it, days);
                // An invalid variant makes ValueText write "" for this field.
                row.push_back(readable ? value : QVariant());
                continue;
            }
            row.push_back(value);
        }
        r.rows.push_back(std::move(row));
    }
    return r;
}

QString CsvText(const TCsvRecords& records, const TCsvSymbols& symbols) {
    QString out;
    const QLatin1String crlf("\r\n");
    // Header titles are always quoted.
    for (size_t i = 0; i < records.fields.size(); ++i) {
        if (i > 0) out += QLatin1Char(';');
        out += Quoted(records.fields[i].title);
    }
    out += crlf;
    for (const auto& row : records.rows) {
        for (size_t i = 0; i < records.fields.size(); ++i) {
            if (i > 0) out += QLatin1Char(';');
            // A row shorter than the field list is padded with invalid values, which give 0 for
            // numbers and "" for dates.
            out += ValueText(records.fields[i], i < row.size() ? row[i] : QVariant(), symbols);
        }
        out += crlf;
    }
    return out;
}

void WriteCsv(const QString& fileName, const TCsvRecords& records, const TCsvSymbols& symbols) {
    ExportFiles::WriteFileOrThrow(fileName, CsvText(records, symbols).toUtf8());
}

} // namespace ExportCsv
