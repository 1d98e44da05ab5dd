// The Gantt picture of a plan: whole documents for small plans and the parts
// that depend on dates, groups, links, flags and the text of the data.
#include "editors/plans/Gantt.Svg.h"
#include "foundation/Schema.h"
#include "platform/Formats.h"
#include "platform/Sqlite.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Tests GanttPlan's drawing: DayCount's inclusive day counts, PlanRange's bounds and Svg's output
// for plans written straight into an in-memory database built from Schema::CreationScript. Fill
// inserts TASK and GANTTACT rows from texts split on "|", adding times of day that the code must
// ignore. Each picture row is compared with a whole fixture file, or searched for expected
// fragments in order and for forbidden ones, and every result must parse as XML. kAllOn switches
// every label on and kAllOff every label off, both with working days.
const char* kAllOn =
    R"({"workingDays":true,"hourDay":8.0,"showHours":true,"showWorkers":true,"showDays":true,)"
    R"("symHour":"h","symWorker":"p","symDay":"d"})";
const char* kAllOff = R"({"workingDays":true,"showHours":false,"showWorkers":false,"showDays":false,)"
                      R"("symHour":"h","symWorker":"p","symDay":"d"})";

// Truncates to a whole day number, so the fractions added later are the only time of day.
qint64 Day(const QString& iso) {
    return static_cast<qint64>(DateTimeToDays(QDate::fromString(iso, Qt::ISODate)));
}

// One activity per text: "id|task|linked|name|start|end|persons|hours|colour".
void Fill(SqlDatabase& db, int section, const QStringList& rows, const QStringList& tasks) {
    // Tasks are "id|name" texts; each row text must carry all nine fields.
    for (const QString& t : tasks) {
        const QStringList f = t.split('|');
        SqlStatement st = db.prepare("INSERT INTO TASK (IDTASK,NAME) VALUES (?,?)");
        st.bind(1, f[0].toInt());
        st.bind(2, f[1]);
        st.run();
    }
    for (const QString& r : rows) {
        const QStringList f = r.split('|');
        SqlStatement st =
            db.prepare("INSERT INTO GANTTACT (IDGANTTACT,IDSECTION,IDTASK,IDLINKED,POSIT,NAME,DATEINI,"
                       "DATEFIN,PERSONS,HOURS,COLOR) VALUES (?,?,?,?,0,?,?,?,?,?,?)");
        st.bind(1, f[0].toInt());
        st.bind(2, section);
        st.bind(3, f[1].toInt());
        st.bind(4, f[2].toInt());
        st.bind(5, f[3]);
        // a time of day in the stored value is ignored everywhere
        st.bind(6, double(Day(f[4])) + 0.25);
        st.bind(7, double(Day(f[5])) + 0.75);
        st.bind(8, f[6].toInt());
        st.bind(9, f[7].toDouble());
        st.bind(10, f[8].toLongLong());
        st.run();
    }
}

// Reads an expected SVG from the fixtures folder; a missing file yields text no picture can equal,
// so the comparison fails and names it.
QString Fixture(const QString& name) {
    QFile f(QStringLiteral(MURELO_FIXTURES) + "/editors/" + name);
    if (!f.open(QIODevice::ReadOnly)) return "missing fixture " + name;
    return QString::fromUtf8(f.readAll());
}

// Análisis and its linked follower share task 1; the third has no task and a name with <, > and &
// that must be escaped.
const QStringList kGroupedRows = {
    "1|1|0|Análisis|2024-03-04|2024-03-08|1|40|255",
    "2|1|1|Diseño detallado|2024-03-11|2024-03-12|2|32|65280",
    "3|0|0|Revisión <final> & cierre|2024-03-13|2024-03-13|1|8|16711680",
};

} // namespace

class TstGanttSvg : public QObject {
    Q_OBJECT
private slots:
    void workingDays_data();
    void workingDays();
    void planRange();
    void picture_data();
    void picture();
    void otherSectionsAreNotDrawn();
};

void TstGanttSvg::workingDays_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("working");
    QTest::addColumn<int>("days");
    // Counts include both ends; with working days only Monday to Friday count, so Wednesday 6 to
    // Tuesday 12 March is Wed, Thu, Fri, Mon, Tue = 5.
    QTest::newRow("monday to friday") << "2024-03-04"
                                      << "2024-03-08" << true << 5;
    QTest::newRow("friday to monday") << "2024-03-08"
                                      << "2024-03-11" << true << 2;
    QTest::newRow("wednesday to tuesday") << "2024-03-06"
                                          << "2024-03-12" << true << 5;
    QTest::newRow("saturday to sunday") << "2024-03-09"
                                        << "2024-03-10" << true << 0;
    QTest::newRow("sunday to sunday") << "2024-03-10"
                                      << "2024-03-17" << true << 5;
    QTest::newRow("saturday to friday") << "2024-03-09"
                                        << "2024-03-15" << true << 5;
    QTest::newRow("friday to saturday") << "2024-03-08"
                                        << "2024-03-09" << true << 1;
    // Monday 4 to Monday 25 March is three full weeks of 5 plus the last Monday, 16.
    QTest::newRow("three weeks and a day") << "2024-03-04"
                                           << "2024-03-25" << true << 16;
    // Swapped dates give the same count as in order.
    QTest::newRow("reversed") << "2024-03-08"
                              << "2024-03-04" << true << 5;
    QTest::newRow("same day, all days") << "2024-03-09"
                                        << "2024-03-09" << false << 1;
    QTest::newRow("saturday to sunday, all days") << "2024-03-09"
                                                  << "2024-03-10" << false << 2;
    // Without working days every calendar day counts: 30 and 31 December, 1 and 2 January make 4.
    QTest::newRow("over new year, all days") << "2024-12-30"
                                             << "2025-01-02" << false << 4;
}

void TstGanttSvg::workingDays() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, working);
    QFETCH(int, days);
    // times of day do not change the count
    QCOMPARE(GanttPlan::DayCount(Day(from) + 0.9, Day(to) + 0.1, working), days);
}

void TstGanttSvg::planRange() {
    SqlDatabase db;
    db.open(":memory:");
    for (const QString& sql : Schema::CreationScript())
        db.exec(sql);
    // With no activities the range is today to tomorrow, and 15:30 is dropped.
    Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(15, 30)));
    GanttPlan::Range r = GanttPlan::PlanRange(db, 7);
    QCOMPARE(r.minDate, Day("2024-05-20"));
    QCOMPARE(r.maxDate, Day("2024-05-21"));
    Clock::setFixed(std::nullopt);
    Fill(db, 7, kGroupedRows, {});
    r = GanttPlan::PlanRange(db, 7);
    QCOMPARE(r.minDate, Day("2024-03-04"));
    // The earliest start is 4 March; the latest end is 13 March and the maximum is the day after.
    QCOMPARE(r.maxDate, Day("2024-03-14"));
}

void TstGanttSvg::picture_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("tasks");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("fixture");     // whole expected document, or empty
    QTest::addColumn<QStringList>("present"); // parts that must be there, in this order
    QTest::addColumn<QStringList>("absent");

    // Row 2 links to row 1 and row 3 has no task.
    QTest::newRow("grouped tasks, ungrouped activity and a link")
        << kGroupedRows << QStringList{"1|Diseño"} << kAllOn << "gantt_grouped.svg" << QStringList{}
        << QStringList{};
    QTest::newRow("labels off") << kGroupedRows << QStringList{"1|Diseño"} << kAllOff
                                << "gantt_labels_off.svg" << QStringList{} << QStringList{};
    // The empty plan is drawn over 4 to 5 March, the range set in picture().
    QTest::newRow("empty plan") << QStringList{} << QStringList{} << kAllOn << "gantt_empty.svg"
                                << QStringList{} << QStringList{};

    // A plan across a new year: one year band per year, months alternating between the monthon and
    // monthoff classes with their Spanish abbreviations, and labels for the first and last day.
    QTest::newRow("november to february")
        << QStringList{"1|0|0|Largo|2024-11-25|2025-02-03|1|8|0"} << QStringList{} << kAllOn << ""
        << QStringList{R"(<rect x="4" y="0" width="460" height="20" class="yearMo" /><text x="230" y="14" class="year1" text-anchor="middle" alignment-baseline="central">2024</text>)",
                       R"(<rect x="460" y="0" width="444" height="20" class="yearMo" /><text x="682" y="14" class="year1" text-anchor="middle" alignment-baseline="central">2025</text>)",
                       R"(<rect x="4" y="20" width="67" height="14" class="monthon" /><text x="33" y="32" class="monthd" text-anchor="middle" alignment-baseline="central">NOV</text>)",
                       R"(<rect x="67" y="20" width="393" height="14" class="monthoff" /><text x="263" y="32" class="monthd" text-anchor="middle" alignment-baseline="central">DIC</text>)",
                       R"(<rect x="460" y="20" width="393" height="14" class="monthon" /><text x="656" y="32" class="monthd" text-anchor="middle" alignment-baseline="central">ENE</text>)",
                       R"(<rect x="853" y="20" width="51" height="14" class="monthoff" /><text x="878" y="32" class="monthd" text-anchor="middle" alignment-baseline="central">FEB</text>)",
                       R"(<text x="4" y="44" class="fechaB">25</text>)",
                       R"(<text x="888" y="44" class="fechaB">04</text>)"}
        << QStringList{"yearRe\" /><text x=\"450\""};

    // A month too narrow for its abbreviation shows only its initial, D instead of DIC.
    QTest::newRow("narrow month shows its initial")
        << QStringList{"1|0|0|Año|2024-01-01|2024-12-01|1|8|0"} << QStringList{} << kAllOn << ""
        << QStringList{R"(<rect x="4" y="0" width="900" height="20" class="yearRe" />)",
                       R"(<rect x="899" y="20" width="5" height="14" class="monthoff" /><text x="901" y="32" class="monthd" text-anchor="middle" alignment-baseline="central">D</text>)"}
        << QStringList{">DIC<"};

    // Days where several bars start or end get a single marker, and the first day gets none.
    QTest::newRow("shared days give one marker; first day none, last end day one")
        << QStringList{"1|0|0|A|2024-03-04|2024-03-06|1|8|0", "2|0|0|B|2024-03-06|2024-03-08|1|8|0",
                       "3|0|0|C|2024-03-06|2024-03-07|1|8|0"}
        << QStringList{} << kAllOn << ""
        << QStringList{R"(<text x="4" y="44" class="fechaB">04</text><line x1="364" y1="54" x2="364" y2=")",
                       R"(alignment-baseline="central">6</text><line x1="544" y1="54")",
                       R"(alignment-baseline="central">7</text><line x1="724" y1="54")",
                       R"(alignment-baseline="central">8</text><text x="888" y="44" class="fechaB">09</text>)"}
        << QStringList{">4</text>", R"(<line x1="8" y1="92")"};

    // The link goes straight down from the predecessor's last day to a blue arrowhead, not across.
    QTest::newRow("link below its predecessor's last day")
        << QStringList{"1|0|0|A|2024-03-04|2024-03-06|1|8|0", "2|0|1|B|2024-03-06|2024-03-08|1|8|0"}
        << QStringList{} << kAllOn << ""
        << QStringList{R"(<line x1="364" y1="92" x2="364" y2="116" class="lineLink"/><polygon points="360,112 368,112 364,116" style="fill:blue" />)"}
        << QStringList{R"(y1="92" x2="364" y2="92" class="lineLink")"};

    // Activity 1 links to 9, which starts later and is drawn after it, so no link line or
    // arrowhead appears while both groups still show.
    QTest::newRow("predecessor drawn later gives no link")
        << QStringList{"1|2|9|Antes|2024-03-04|2024-03-06|1|8|0", "9|5|0|Despues|2024-03-06|2024-03-08|1|8|0"}
        << QStringList{"2|Uno", "5|Dos"} << kAllOn << "" << QStringList{">Uno: ", ">Dos: "}
        << QStringList{"class=\"lineLink\"", "polygon"};

    // Task 4 has no TASK row, so its group is labelled ---- and its bare id never shows; a
    // weekend-only activity counts 0 days and Sunday to Sunday 5.
    QTest::newRow("missing task row and weekend days")
        << QStringList{"1|4|0|Sabado y domingo|2024-03-09|2024-03-10|2|6|0",
                       "2|4|0|Domingo a domingo|2024-03-10|2024-03-17|1|10.5|0"}
        << QStringList{}
        << R"({"workingDays":true,"showDays":true,"showHours":false,"showWorkers":false,"symDay":"d"})"
        << ""
        << QStringList{R"(class="taskf">----: 5 d-> </text>)", ">Sabado y domingo: 0 d-> </text>",
                       ">Domingo a domingo: 5 d-> </text>", ">5 d-> </text>"}
        << QStringList{"[4]"};

    // The symbol <p> is escaped, and the group shows 7 persons, the larger of 3 and 7, not their
    // sum.
    QTest::newRow("only workers, own symbols escaped")
        << QStringList{"1|3|0|Tarea|2024-03-04|2024-03-08|3|40|0", "2|3|0|Otra|2024-03-05|2024-03-06|7|16|0"}
        << QStringList{"3|Grupo"}
        << R"({"showDays":false,"showHours":false,"showWorkers":true,"symWorker":"<p>"})"
        << ""
        << QStringList{">Grupo: 7 &lt;p&gt;</text>", ">Tarea: 3 &lt;p&gt;</text>",
                       ">Otra: 7 &lt;p&gt;</text>"}
        << QStringList{"yearRe\" /><text x=\"900\"", "<p>"};

    // The group's 0.1 + 0.2 prints as 0.3 and the total 0.3 + 2.5 as 2.8, each with the horas
    // symbol.
    QTest::newRow("hours with their symbol, summed per group and in total")
        << QStringList{"1|3|0|Tarea|2024-03-04|2024-03-08|3|0.1|0",
                       "2|3|0|Otra|2024-03-05|2024-03-06|1|0.2|0",
                       "3|0|0|Suelta|2024-03-05|2024-03-06|1|2.5|0"}
        << QStringList{"3|Grupo"}
        << R"({"showDays":false,"showHours":true,"showWorkers":false,"symHour":"horas"})"
        << ""
        << QStringList{">Suelta: 2.5 horas</text>", ">Grupo: 0.3 horas</text>", ">Tarea: 0.1 horas</text>",
                       "alignment-baseline=\"bottom\">2.8 horas</text>"}
        << QStringList{};

    // The CR LF pair in the name is kept and the \x01 control character is dropped, which the XML
    // check also needs.
    QTest::newRow("a name on two lines keeps its line break")
        << QStringList{"1|0|0|Dos\r\nlíneas\x01|2024-03-04|2024-03-05|1|8|0"} << QStringList{} << kAllOff
        << "" << QStringList{">Dos\r\nlíneas</text>"} << QStringList{"\x01"};

    // A bracketed number inside a name is kept, and the label is not written twice.
    QTest::newRow("a name with the group's number keeps it")
        << QStringList{"1|1|0|Fase [1]|2024-03-04|2024-03-08|1|40|0"} << QStringList{"1|Grupo [1]"} << kAllOn
        << "" << QStringList{">Grupo [1]: 5 d-> 40.0 h   1 p</text>", ">Fase [1]: 5 d-> 40.0 h   1 p</text>"}
        << QStringList{"]: 5 d-> 40.0 h   1 p: "};
}

void TstGanttSvg::picture() {
    QFETCH(QStringList, rows);
    QFETCH(QStringList, tasks);
    QFETCH(QString, settings);
    QFETCH(QString, fixture);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    SqlDatabase db;
    db.open(":memory:");
    for (const QString& sql : Schema::CreationScript())
        db.exec(sql);
    Fill(db, 12, rows, tasks);
    GanttPlan::Range range = GanttPlan::PlanRange(db, 12);
    // Without rows PlanRange would follow the real clock, so a fixed range keeps the empty picture
    // stable.
    if (rows.isEmpty()) range = {Day("2024-03-04"), Day("2024-03-05")};
    const QString svg = GanttPlan::Svg(db, 12, range, Json::parseObject(settings));
    if (!fixture.isEmpty()) QCOMPARE(svg, Fixture(fixture));
    // at moves past each match, so the present fragments must appear in the listed order.
    qsizetype at = 0;
    for (const QString& p : present) {
        const qsizetype i = svg.indexOf(p, at);
        QVERIFY2(i >= 0, qPrintable("missing or out of order: " + p + "\nin " + svg));
        at = i + p.size();
    }
    for (const QString& a : absent)
        QVERIFY2(!svg.contains(a), qPrintable("unexpected: " + a));
    // Every picture is well-formed XML.
    QXmlStreamReader xml(svg);
    while (!xml.atEnd())
        xml.readNext();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
}

void TstGanttSvg::otherSectionsAreNotDrawn() {
    SqlDatabase db;
    db.open(":memory:");
    for (const QString& sql : Schema::CreationScript())
        db.exec(sql);
    Fill(db, 12, kGroupedRows, {"1|Diseño"});
    // Section 13's activity spans January to June; reading it would widen the range and change the
    // picture from the fixture.
    Fill(db, 13, {"10|1|0|Ajena|2024-01-01|2024-06-01|1|8|0"}, {});
    const QString svg = GanttPlan::Svg(db, 12, GanttPlan::PlanRange(db, 12), Json::parseObject(kAllOn));
    QCOMPARE(svg, Fixture("gantt_grouped.svg"));
}

QTEST_GUILESS_MAIN(TstGanttSvg)
#include "tst_gantt_svg.moc"
