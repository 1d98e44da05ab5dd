#include "main/document/Export.Csv.h"

#include "main/document/Document.Builders.h"
#include "main/document/Export.Files.h"
#include "platform/Formats.h"

#include <QLocale>

namespace ExportCsv {

namespace {

QString ValueText(const TCsvField& f, const QVariant& v, const TCsvSymbols& symbols) {
    switch (f.type) {
    case ftInteger:
        return QString::number(v.isValid() ? v.toLongLong() : 0);
    case ftDecimal: {
        const double d = v.isValid() ? v.toDouble() : 0;
        return f.format.isEmpty() ? QString::number(d, 'g', QLocale::FloatingPointShortest) : FormatFloat(f.format, d);
    }
    case ftDate:
    case ftDateTime:
    case ftTime: {
        if (!v.isValid() || v.isNull()) return Quoted(QString());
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
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

TCsvSymbols SymbolsFromSettings(const JsonValue& setCurPro) {
    TCsvSymbols s;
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
    std::vector<std::string> ids;
    const auto flds = data.find("flds");
    if (flds != data.end() && flds->is_array()) {
        for (const JsonValue& f : *flds) {
            r.fields.push_back({Json::str(f, "ti"), static_cast<int>(Json::integer(f, "ty")), Json::str(f, "fo")});
            ids.push_back(Json::str(f, "id").toStdString());
        }
    }
    const auto rows = data.find("data");
    if (rows == data.end() || !rows->is_array()) return r;
    for (const JsonValue& rec : *rows) {
        std::vector<QVariant> row;
        row.reserve(ids.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            const JsonValue* v = nullptr;
            if (rec.is_object()) {
                const auto it = rec.find(ids[i]);
                if (it != rec.end() && !it->is_null()) v = &*it;
            }
            if (!v) {
                row.emplace_back();
                continue;
            }
            switch (r.fields[i].type) {
            case ftInteger:
                row.emplace_back(v->is_number_integer() ? static_cast<qlonglong>(v->get<qint64>())
                                                        : static_cast<qlonglong>(Json::asNumber(*v)));
                break;
            case ftDecimal:
                row.emplace_back(Json::asNumber(*v));
                break;
            case ftDate:
            case ftDateTime:
            case ftTime: {
                double days = 0;
                row.emplace_back(DocBuild::TemplateDateTime(*v, days) ? QVariant(days) : QVariant());
                break;
            }
            case ftBoolean:
                row.emplace_back(Json::asBool(*v));
                break;
            default:
                row.emplace_back(Json::asStr(*v));
                break;
            }
        }
        r.rows.push_back(std::move(row));
    }
    return r;
}

QString CsvText(const TCsvRecords& records, const TCsvSymbols& symbols) {
    QString out;
    const QLatin1String crlf("\r\n");
    for (size_t i = 0; i < records.fields.size(); ++i) {
        if (i > 0) out += QLatin1Char(';');
        out += Quoted(records.fields[i].title);
    }
    out += crlf;
    for (const auto& row : records.rows) {
        for (size_t i = 0; i < records.fields.size(); ++i) {
            if (i > 0) out += QLatin1Char(';');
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
