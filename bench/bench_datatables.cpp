// Data tables bound to a template.
//
//   BM_UpdateTables/R   re-rendering every table bound to a template of R
//                       records (6 fields: text, integer, decimal, date, list,
//                       boolean) when 20 sections each show one of its 20
//                       tables (grouped, with footer statistics) among about
//                       20 KB of other text (aim for 10000: under 1 s; 100000
//                       at most 12 times the 10000 time)
//   BM_TableHtml/R      the markup of one such table
#include "foundation/Schema.h"
#include "foundation/UDM.Records.h"
#include "foundation/UDM.Tables.h"
#include "platform/Formats.h"
#include "platform/Sqlite.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

JsonValue MakeTemplate(int records) {
    JsonValue doc = Json::parse(R"({"flds":[
        {"id":"NAME","ti":"Nombre","ty":0,"de":0,"fo":""},
        {"id":"QTY","ti":"Cantidad","ty":2,"de":0,"fo":""},
        {"id":"PRICE","ti":"Precio","ty":3,"de":2,"fo":"#,##0.00"},
        {"id":"DAY","ti":"Fecha","ty":4,"de":0,"fo":"dd/mm/yyyy"},
        {"id":"CITY","ti":"Ciudad","ty":8,"de":0,"va":"Madrid\r\nBilbao\r\n","fo":""},
        {"id":"PAID","ti":"Pagado","ty":7,"de":0,"fo":""}],"data":[],"filt":[]})");
    JsonValue& data = doc["data"];
    static const char* cities[] = {"Madrid", "Bilbao", "Sevilla", "Valencia", "Oviedo"};
    for (int i = 0; i < records; ++i) {
        JsonValue r = JsonValue::object();
        r["NAME"] = "Cliente " + std::to_string(i);
        r["QTY"] = i % 97;
        r["PRICE"] = (i % 1000) / 7.0;
        r["DAY"] = DataTemplate::DateTimeToText(45000 + i % 365).toStdString();
        r["CITY"] = cities[i % 5];
        r["PAID"] = i % 3 == 0;
        data.push_back(std::move(r));
    }
    return doc;
}

QString View(int t) {
    return QString(R"({"ver":1,"title":"Tabla %1","showtitle":true,"columns":[
        {"id":"CITY","style":{"group":true,"footerStyle":0}},
        {"id":"NAME","style":{"group":false,"footerStyle":0}},
        {"id":"QTY","style":{"group":false,"footerStyle":%2}},
        {"id":"PRICE","style":{"group":false,"footerStyle":5,"formatFoot":"0.00"}},
        {"id":"DAY","style":{"group":false,"footerStyle":0}},
        {"id":"PAID","style":{"group":false,"footerStyle":0}}],"data":{}})")
        .arg(t)
        .arg(1 + t % 7);
}

void BM_UpdateTables(benchmark::State& state) {
    const int records = int(state.range(0));
    QTemporaryDir dir;
    SqlDatabase db;
    db.open(dir.path() + "/b.db");
    for (const QString& sql : Schema::CreationScript())
        db.exec(sql);
    const JsonValue templ = MakeTemplate(records);
    const DataTables::TableRenderContext ctx;
    QString filler;
    for (int i = 0; i < 100; ++i)
        filler += QStringLiteral("<p>Párrafo de texto %1 con <b>negrita</b> y algo más de contenido.</p>").arg(i);
    {
        SqlTransaction tr(db);
        for (int t = 1; t <= 20; ++t) {
            JsonValue view = Json::parseObject(View(t));
            const QString table = DataTables::GetTableHtml(t, view, templ, ctx);
            db.exec(QStringLiteral("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,NAME,HTML) VALUES (%1,1,'s',%2)")
                        .arg(t + 1)
                        .arg(sqlQuote(filler + table + filler)));
            db.exec(QStringLiteral("INSERT INTO TABLEDATA (IDTABLEDATA,IDPROJECT,IDSECTION,IDSECDATA,VIEWDATA) "
                                   "VALUES (%1,1,%2,1,%3)")
                        .arg(t)
                        .arg(t + 1)
                        .arg(sqlQuote(View(t))));
        }
        tr.commit();
    }
    for (auto _ : state) {
        const auto r = DataTables::ActualizaTablas(db, 1, templ, ctx);
        if (r.sectionsWritten != 20) state.SkipWithError("not every section was written");
    }
    // Every section shows every record once, the last one with its date.
    const QString last = QStringLiteral(">Cliente %1<").arg(records - 1);
    const QString lastDay = FormatDateTime(QStringLiteral("dd/mm/yyyy"), 45000 + (records - 1) % 365);
    for (int t = 1; t <= 20; ++t) {
        const QString html = db.scalar(QStringLiteral("SELECT HTML FROM SECTIONS WHERE IDSECTION = %1").arg(t + 1)).toString();
        const qsizetype rows = html.count(QStringLiteral("<tr class=\"tbRowOdd")) + html.count(QStringLiteral("<tr class=\"tbRowEven"));
        const qsizetype at = html.indexOf(last);
        const qsizetype rowEnd = at < 0 ? -1 : html.indexOf(QStringLiteral("</tr>"), at);
        if (rows != records || rowEnd < 0 || !QStringView(html).mid(at, rowEnd - at).contains(lastDay)) {
            state.SkipWithError("a table does not show its records");
            break;
        }
    }
}
BENCHMARK(BM_UpdateTables)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_TableHtml(benchmark::State& state) {
    const JsonValue templ = MakeTemplate(int(state.range(0)));
    const DataTables::TableRenderContext ctx;
    for (auto _ : state) {
        JsonValue view = Json::parseObject(View(3));
        benchmark::DoNotOptimize(DataTables::GetTableHtml(3, view, templ, ctx));
    }
}
BENCHMARK(BM_TableHtml)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
