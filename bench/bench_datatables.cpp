// Data tables bound to a template.
//
//   BM_UpdateTables/R   re-rendering every table bound to a template of R
//                       records (6 fields: text, integer, decimal, date, list,
//                       boolean) when 20 sections each show one of its 20
//                       tables (grouped, with footer statistics) among about
//                       20 KB of other text (aim for 10000: under 1 s; 100000
//                       at most 12 times the 10000 time)
//   BM_UpdateTablesGrowth  the 100000-record time over the 10000-record one,
//                       the median of rounds that run both back to back
//                       (counters growth, ms10000, ms100000; aim: <= 12)
//   BM_TableHtml/R      the markup of one such table
#include "foundation/Schema.h"
#include "foundation/UDM.Records.h"
#include "foundation/UDM.Tables.h"
#include "platform/Formats.h"
#include "platform/Sqlite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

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

// A project whose 20 sections each show one table of a template of the
// records asked for, among other text.
struct BoundTables {
    QTemporaryDir dir;
    SqlDatabase db;
    JsonValue templ;
    int records;
    const DataTables::TableRenderContext ctx;

    explicit BoundTables(int n) : templ(MakeTemplate(n)), records(n) {
        db.open(dir.path() + "/b.db");
        for (const QString& sql : Schema::CreationScript())
            db.exec(sql);
        QString filler;
        for (int i = 0; i < 100; ++i)
            filler += QStringLiteral("<p>Párrafo de texto %1 con <b>negrita</b> y algo más de contenido.</p>").arg(i);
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

    // Milliseconds to re-render every table; -1 when not every section was written.
    double update() {
        QElapsedTimer t;
        t.start();
        const auto r = DataTables::ActualizaTablas(db, 1, templ, ctx);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        return r.sectionsWritten == 20 ? ms : -1;
    }

    // Whether every section shows every record once, the last one with its date.
    bool showsRecords() {
        const QString last = QStringLiteral(">Cliente %1<").arg(records - 1);
        const QString lastDay = FormatDateTime(QStringLiteral("dd/mm/yyyy"), 45000 + (records - 1) % 365);
        for (int t = 1; t <= 20; ++t) {
            const QString html =
                db.scalar(QStringLiteral("SELECT HTML FROM SECTIONS WHERE IDSECTION = %1").arg(t + 1)).toString();
            const qsizetype rows =
                html.count(QStringLiteral("<tr class=\"tbRowOdd")) + html.count(QStringLiteral("<tr class=\"tbRowEven"));
            const qsizetype at = html.indexOf(last);
            const qsizetype rowEnd = at < 0 ? -1 : html.indexOf(QStringLiteral("</tr>"), at);
            if (rows != records || rowEnd < 0 || !QStringView(html).mid(at, rowEnd - at).contains(lastDay))
                return false;
        }
        return true;
    }
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_UpdateTables(benchmark::State& state) {
    BoundTables p(int(state.range(0)));
    for (auto _ : state) {
        if (p.update() < 0) state.SkipWithError("not every section was written");
    }
    if (!p.showsRecords()) state.SkipWithError("a table does not show its records");
}
BENCHMARK(BM_UpdateTables)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The 100000-record update over the 10000-record one, ratios taken in rounds
// that run both sizes back to back (which goes first alternates), so that a
// change of load on the machine weighs on both alike.
void BM_UpdateTablesGrowth(benchmark::State& state) {
    BoundTables small(10000), large(100000);
    std::vector<double> smallMs, largeMs, growth;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            const bool smallFirst = round % 2 == 0;
            const double a = (smallFirst ? small : large).update();
            const double b = (smallFirst ? large : small).update();
            if (a < 0 || b < 0) {
                state.SkipWithError("not every section was written");
                return;
            }
            const double s = smallFirst ? a : b, l = smallFirst ? b : a;
            smallMs.push_back(s);
            largeMs.push_back(l);
            growth.push_back(l / s);
        }
    }
    if (!small.showsRecords() || !large.showsRecords()) {
        state.SkipWithError("a table does not show its records");
        return;
    }
    state.counters["ms10000"] = Median(smallMs);
    state.counters["ms100000"] = Median(largeMs);
    state.counters["growth"] = Median(growth);
}
BENCHMARK(BM_UpdateTablesGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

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
