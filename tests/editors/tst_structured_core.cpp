// The rows behind the requirement, glossary and use-case editors, and the
// rebuild of their sections, against a real database.
#include "editors/structured/Editors.Glossary.Core.h"
#include "editors/structured/Editors.Requisitos.Core.h"
#include "editors/structured/Editors.UserCase.Data.h"
#include "main/document/Document.Builders.h"
#include "main/special/Special.Structured.h"
#include "platform/Formats.h"
#include "support/TestEnv.h"

#include <QtTest>

namespace {

SqlDatabase& Db() {
    return DM->Db();
}

// The result of the statement is not checked, so a fixture insert that fails only shows up later
// as a wrong comparison.
void Exec(const QString& sql) {
    Db().exec(sql);
}

// Returns the first column of the first row; the rebuild test compares it with an empty QVariant
// when the query finds no row.
QVariant Scalar(const QString& sql) {
    return Db().scalar(sql);
}

// Passed to the cores as the code generator for a kind and position; the expectations below read
// it as RF-nn for kind 1 and RNF-nn for kind 2.
QString Code(int kind, int pos) {
    return Opciones.ReqFunc(kind, pos);
}

// "id:POSIT:CODE" of the rows of section 5 and kind 1, by position.
QString ReqRows(int kind = 1) {
    // Lists only section 5 rows of the given kind, ordered by POSIT, for example "1:1:RF-01
    // 2:2:RF-02", so rows of other sections or kinds never show up in the comparisons.
    QStringList out;
    SqlStatement q = Db().prepare("SELECT IDFUNCREQ,POSIT,CODE FROM FUNCREQ WHERE IDSECTION = 5 AND STYPE = " +
                                  QString::number(kind) + " ORDER BY POSIT");
    while (q.next())
        out << QString("%1:%2:%3").arg(q.integer(0)).arg(q.integer(1)).arg(q.text(2));
    return out.join(' ');
}

} // namespace

// init builds a new TestEnv for each slot and cleanup drops it, so rows inserted by one test never
// reach the next.
class TstStructuredCore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void requirementChanges_data();
    void requirementChanges();
    void requirementsOfGoneRows();
    void requirementTextsAreBound();

    void glossaryRows();
    void glossaryOrderIsOrdinal();

    void useCaseRoundTrip();
    void detailsNeedAUseCase();
    void linksOfferOnlyOtherUseCasesOfTheSection();
    void newRowsTakeTheGivenIds();
    void diagramRowNotifications();
    void newActorGetsProject_data();
    void newActorGetsProject();
    void useCaseDetails();
    void detailInsertRefusedWithoutUseCase_data();
    void detailInsertRefusedWithoutUseCase();
    void detailInsertPostsUseCase();
    void diagramNotificationsWhileEditing();
    void useCaseSqlTexts();
    void deletingAUseCaseDropsItsLinks();
    void diagramPicture();

    void rebuildStoresBySection_data();
    void rebuildStoresBySection();

private:
    // Owned environment holding the database under test; created in init and reset in cleanup.
    std::unique_ptr<TestEnv> env;
};

void TstStructuredCore::init() {
    env = std::make_unique<TestEnv>();
    QVERIFY(env->startDataModule());
    // The clock is frozen so that every DATEMOD written during a test can be compared exactly with
    // Clock::nowDays().
    Clock::setFixed(QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
}

void TstStructuredCore::cleanup() {
    // The fixed clock is released before the environment goes, so no later code sees the frozen
    // time.
    Clock::setFixed(std::nullopt);
    env.reset();
}

// ---------------------------------------------------------------- requirements

void TstStructuredCore::requirementChanges_data() {
    // The fixture is a list of (id,posit) pairs that requirementChanges expands into full FUNCREQ
    // rows; rows and html use N for the id of a row the database creates.
    QTest::addColumn<QString>("fixture"); // INSERT values (id,posit) for section 5, kind 1
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("html");

    const QString four = "(1,1),(2,2),(3,3),(4,4)";
    // Adding to four rows takes position 5 and code RF-05 while the existing rows keep their
    // positions and codes.
    QTest::newRow("add to four") << four << "add" << "1:1:RF-01 2:2:RF-02 3:3:RF-03 4:4:RF-04 N:5:RF-05"
                                 << "FUN1 RF-01|FUN2 RF-02|FUN3 RF-03|FUN4 RF-04|FUNN RF-05";
    // With positions 1 and 4 the new row gets 4 + 1 = 5, and the row at position 4 keeps RF-04:
    // adding does not close the gap.
    QTest::newRow("add after a gap takes the highest position + 1")
        << "(1,1),(2,4)" << "add" << "1:1:RF-01 2:4:RF-04 N:5:RF-05" << "FUN1 RF-01|FUN2 RF-04|FUNN RF-05";
    // An empty fixture inserts nothing, so the first added row lands at position 1 with RF-01.
    QTest::newRow("add to none") << "" << "add" << "N:1:RF-01" << "FUNN RF-01";
    // Removing id 2 moves ids 3 and 4 from positions 3 and 4 down to 2 and 3, and their codes are
    // recomputed from the new positions.
    QTest::newRow("delete second of four renumbers and recodes")
        << four << "del 2" << "1:1:RF-01 3:2:RF-02 4:3:RF-03" << "FUN1 RF-01|FUN3 RF-02|FUN4 RF-03";
    QTest::newRow("delete last") << four << "del 4" << "1:1:RF-01 2:2:RF-02 3:3:RF-03"
                                 << "FUN1 RF-01|FUN2 RF-02|FUN3 RF-03";
    // Exchange works on ids: ids 1 and 2 trade positions, and the codes follow the positions, not
    // the rows.
    QTest::newRow("move first down") << four << "swap 1 2" << "2:1:RF-01 1:2:RF-02 3:3:RF-03 4:4:RF-04"
                                     << "FUN2 RF-01|FUN1 RF-02|FUN3 RF-03|FUN4 RF-04";
    QTest::newRow("move last up") << four << "swap 4 3" << "1:1:RF-01 2:2:RF-02 4:3:RF-03 3:4:RF-04"
                                  << "FUN1 RF-01|FUN2 RF-02|FUN4 RF-03|FUN3 RF-04";
    // An update only rewrites title and description, so every row keeps its position and code.
    QTest::newRow("update keeps position") << four << "upd 3" << "1:1:RF-01 2:2:RF-02 3:3:RF-03 4:4:RF-04"
                                           << "FUN1 RF-01|FUN2 RF-02|FUN3 RF-03|FUN4 RF-04";
}

void TstStructuredCore::requirementChanges() {
    QFETCH(QString, fixture);
    QFETCH(QString, op);
    QFETCH(QString, rows);
    QFETCH(QString, html);
    // An empty fixture skips the insert, since a VALUES clause with no tuples would not be valid
    // SQL.
    if (!fixture.isEmpty()) {
        QString values = fixture;
        // Each pair becomes a full row: "(3,3)" turns into "(3,5,1,3,'RF-03','T3','D3')", i.e.
        // section 5, kind 1, and a code built from the position.
        values.replace(QRegularExpression("\\((\\d+),(\\d+)\\)"), "(\\1,5,1,\\2,'RF-0\\2','T\\1','D\\1')");
        Exec("INSERT INTO FUNCREQ (IDFUNCREQ,IDSECTION,STYPE,POSIT,CODE,TITLE,DESCRIP) VALUES " + values);
    }
    // A requirement of the other kind and one of another section never move.
    Exec("INSERT INTO FUNCREQ (IDFUNCREQ,IDSECTION,STYPE,POSIT,CODE,TITLE) VALUES (50,5,2,2,'RNF-02','N'),"
         "(60,6,1,3,'RF-03','S')");
    // op is a verb followed by ids: "add", "del <id>", "swap <id> <id>" or "upd <id>".
    const QStringList parts = op.split(' ');
    QString newId = "none";
    if (parts[0] == "add") {
        // Arguments are kind 1 then section 5; the returned row carries the id, position and code
        // the core assigned.
        const TTReq r = RequirementsCore::Add(Db(), 1, 5, "Nuevo", "Texto", Code);
        newId = QString::number(r.Id);
        QCOMPARE(r.Code, Code(1, r.Pos));
        // DATEMOD is stored in days and must equal the frozen clock, so the add stamps the row
        // with the current time.
        QCOMPARE(Scalar("SELECT DATEMOD FROM FUNCREQ WHERE IDFUNCREQ = " + QString::number(r.Id)).toDouble(),
                 Clock::nowDays());
    } else if (parts[0] == "del") {
        QVERIFY(RequirementsCore::Remove(Db(), 1, 5, parts[1].toInt(), Code));
    } else if (parts[0] == "swap") {
        // Exchange takes the kind and two row ids but no section.
        QVERIFY(RequirementsCore::Exchange(Db(), 1, parts[1].toInt(), parts[2].toInt(), Code));
    } else {
        QVERIFY(RequirementsCore::Update(Db(), parts[1].toInt(), "Cambiado", "Uno\r\nDos"));
        // The CRLF in the description must survive the round trip unchanged.
        QCOMPARE(Scalar("SELECT TITLE || '|' || DESCRIP FROM FUNCREQ WHERE IDFUNCREQ = " + parts[1]).toString(),
                 QString("Cambiado|Uno\r\nDos"));
    }
    // Codes in the rows and in the list always match the positions.
    // A new row's id is the database's: written N.
    const QRegularExpression fresh("\\b" + newId + ":");
    QCOMPARE(ReqRows().replace(fresh, "N:"), rows);
    // The kind 2 row at position 2 of the same section must be untouched by any kind 1 operation.
    QCOMPARE(ReqRows(2), QString("50:2:RNF-02"));
    // The kind 1 row of section 6 keeps position 3, so renumbering stays inside its section.
    QCOMPARE(Scalar("SELECT POSIT FROM FUNCREQ WHERE IDFUNCREQ = 60").toInt(), 3);
    QStringList listed;
    // Load must return the same ids, positions and codes as the table, in position order.
    for (const TTReq& r : RequirementsCore::Load(Db(), 1, 5, Code))
        listed << QString("%1:%2:%3").arg(r.Id).arg(r.Pos).arg(r.Code);
    QCOMPARE(listed.join(' ').replace(fresh, "N:"), rows);

    // The section HTML: heads in position order with the codes of the positions.
    const auto out = SpecialStructured::RebuildStructured(Db(), 2, {1, 5, false, "/p/"});
    QVERIFY(out.rebuilt);
    QStringList heads;
    // Captures the anchor id and the text up to the first dot, so a heading id="FUN3">RF-02.
    // yields "FUN3 RF-02".
    QRegularExpression head("id=\"(FUN\\d+)\">([^.]+)\\.");
    for (auto it = head.globalMatch(out.html); it.hasNext();) {
        const auto m = it.next();
        // Only the anchor of the added row is renamed, matching the N in the expected html column.
        heads << m.captured(1).replace("FUN" + newId, "FUNN") + " " + m.captured(2);
    }
    QCOMPARE(heads.join('|'), html);
    // Section 5 has no SECTIONS row, so the rebuilt HTML is only returned and nothing is stored.
    QCOMPARE(Scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 5"), QVariant()); // no such section row
}

void TstStructuredCore::requirementsOfGoneRows() {
    Exec("INSERT INTO FUNCREQ (IDFUNCREQ,IDSECTION,STYPE,POSIT,CODE,TITLE) VALUES (1,5,1,1,'RF-01','A'),"
         "(2,5,1,2,'RF-02','B')");
    // Id 9 does not exist, so update, remove and exchange all return false.
    QVERIFY(!RequirementsCore::Update(Db(), 9, "x", "y"));
    QVERIFY(!RequirementsCore::Remove(Db(), 1, 5, 9, Code));
    QVERIFY(!RequirementsCore::Exchange(Db(), 1, 1, 9, Code));
    // Exchanging a row with itself is refused as well, and the final check shows none of these
    // calls changed the rows.
    QVERIFY(!RequirementsCore::Exchange(Db(), 1, 1, 1, Code));
    QCOMPARE(ReqRows(), QString("1:1:RF-01 2:2:RF-02"));
}

void TstStructuredCore::requirementTextsAreBound() {
    // Quotes, a closing parenthesis and a statement separator must be stored verbatim, which only
    // works when the texts are passed as bound values rather than pasted into the SQL.
    const QString title = "O'Brien'); DROP TABLE FUNCREQ; --";
    const TTReq r = RequirementsCore::Add(Db(), 2, 5, title, "a'b", Code);
    // The first kind 2 row in section 5 gets position 1 and so code RNF-01.
    QCOMPARE(r.Code, QString("RNF-01"));
    QCOMPARE(Scalar("SELECT TITLE FROM FUNCREQ WHERE IDFUNCREQ = " + QString::number(r.Id)).toString(), title);
    QCOMPARE(Scalar("SELECT STYPE FROM FUNCREQ WHERE IDFUNCREQ = " + QString::number(r.Id)).toInt(), 2);
}

// ---------------------------------------------------------------- glossary

void TstStructuredCore::glossaryRows() {
    // Arguments are project 3, section 7, word and definition; the returned value is the new row
    // id.
    const int a = GlossaryCore::Add(Db(), 3, 7, "API", "Interfaz");
    // A 45-character word is stored cut to 40 characters, as the LENGTH check shows.
    const int b = GlossaryCore::Add(Db(), 3, 7, QString(45, 'w'), "Larga");
    const int c = GlossaryCore::Add(Db(), 3, 7, "D'Artagnan", "Con 'comillas'");
    // A row in section 8 must not appear when loading section 7.
    GlossaryCore::Add(Db(), 3, 8, "Otra", "Otra sección");
    QCOMPARE(Scalar("SELECT LENGTH(WORD) FROM GLOSSARY WHERE IDGLOSSARY = " + QString::number(b)).toInt(), 40);
    QCOMPARE(Scalar("SELECT IDPROJECT FROM GLOSSARY WHERE IDGLOSSARY = " + QString::number(a)).toInt(), 3);
    QVERIFY(GlossaryCore::Update(Db(), a, "Zeta", "Nueva\r\ndefinición"));
    QVERIFY(GlossaryCore::Remove(Db(), c));
    // Removing or updating an already removed row returns false.
    QVERIFY(!GlossaryCore::Remove(Db(), c));
    QVERIFY(!GlossaryCore::Update(Db(), c, "x", "y"));
    QStringList words;
    // Glossary rows come back as TTReq with the word in Code and the definition in Descrip.
    for (const TTReq& r : GlossaryCore::Load(Db(), 7))
        words << r.Code + "=" + r.Descrip;
    // "Zeta" sorts before the run of 'w' because the order compares character codes, and uppercase
    // Z comes before lowercase w.
    QCOMPARE(words, QStringList({"Zeta=Nueva\r\ndefinición", QString(40, 'w') + "=Larga"}));
    // Two type 10 sections exist for project 3; the lookup is expected to give 7, and 0 for a
    // project without one.
    Exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDTIPO) VALUES (7,3,10),(8,3,10)");
    QCOMPARE(GlossaryCore::GlossarySectionOf(Db(), 3), 7);
    QCOMPARE(GlossaryCore::GlossarySectionOf(Db(), 4), 0);
}

void TstStructuredCore::glossaryOrderIsOrdinal() {
    // Words are loaded in code point order, not by locale: uppercase ASCII first, then lowercase,
    // then Ñ and á after every ASCII letter.
    for (const char* w : {"beta", "Beta", "alfa", "Zulu", "Ñu", "árbol"})
        GlossaryCore::Add(Db(), 1, 7, QString::fromUtf8(w), "");
    QStringList words;
    for (const TTReq& r : GlossaryCore::Load(Db(), 7))
        words << r.Code;
    QCOMPARE(words, QStringList({"Beta", "Zulu", "alfa", "beta", QString::fromUtf8("Ñu"), QString::fromUtf8("árbol")}));
}

// ---------------------------------------------------------------- use cases

void TstStructuredCore::useCaseRoundTrip() {
    // Actor 3 belongs to project 9, so opening project 2 must list only the other two actors.
    Exec("INSERT INTO ACTORS (IDACTOR,IDPROJECT,NAME) VALUES (1,2,'Cliente'),(2,2,'Banco'),(3,9,'Ajeno')");
    {
        // Inner scope so this data object is destroyed before a second one reopens the same rows
        // from the database.
        TUseCaseData d(Db());
        // Arguments are project 2 and section 4; actors are filtered by project and use cases by
        // section.
        d.Open(2, 4);
        QCOMPARE(d.QyActors->RecordCount(), 2);
        QVERIFY(d.QyUseCase->Append());
        d.QyUseCase->FieldByName("CODE").setValue("CU-01");
        d.QyUseCase->FieldByName("VERS").setValue("1.0");
        d.QyUseCase->FieldByName("NAME").setValue("Pagar");
        d.QyUseCase->FieldByName("PRECOND").setValue("Sesión\r\nabierta");
        QVERIFY(d.QyUseCase->Post());
        QVERIFY(d.QyUseCase->Append());
        d.QyUseCase->FieldByName("NAME").setValue("Validar tarjeta");
        QVERIFY(d.QyUseCase->Post());
        // After the post the current row is the second use case, so its id is the one the first
        // will link to.
        const int second = d.CurrentUseCaseId();
        // Going back to the first row makes the include link and the step below belong to it.
        d.QyUseCase->First();
        // Steps and a link of the first use case; the step is left pending.
        QVERIFY(d.QyIncUseCase->Append());
        d.QyIncUseCase->FieldByName("LINKUSERCASE").setValue(second);
        QVERIFY(d.QyIncUseCase->Post());
        // After posting, the USERCASE field already shows the linked use case's name.
        QCOMPARE(d.QyIncUseCase->FieldByName("USERCASE").asString(), QString("Validar tarjeta"));
        QVERIFY(d.QySequence->Append());
        d.QySequence->FieldByName("IDACTOR").setValue(1);
        d.QySequence->FieldByName("ACTION").setValue("Pulsa pagar");
        d.QySequence->FieldByName("DESCRIP").setValue("Cobra");
        // The ACTOR name is resolved from IDACTOR before the step is posted.
        QCOMPARE(d.QySequence->FieldByName("ACTOR").asString(), QString("Cliente"));
        d.Close(); // posts what is pending
    }
    TUseCaseData d(Db());
    d.Open(2, 4);
    QCOMPARE(d.QyUseCase->RecordCount(), 2);
    d.QyUseCase->First();
    QCOMPARE(d.QyUseCase->FieldByName("CODE").asString(), QString("CU-01"));
    QCOMPARE(d.QyUseCase->FieldByName("PRECOND").asString(), QString("Sesión\r\nabierta"));
    QCOMPARE(d.QyUseCase->FieldByName("IDSECTION").asInteger(), 4);
    QCOMPARE(d.QySequence->RecordCount(), 1);
    QCOMPARE(d.QySequence->FieldByName("ACTOR").asString(), QString("Cliente"));
    QCOMPARE(d.QySequence->FieldByName("ACTION").asString(), QString("Pulsa pagar"));
    QCOMPARE(d.QyIncUseCase->RecordCount(), 1);
    QCOMPARE(d.QyIncUseCase->FieldByName("USERCASE").asString(), QString("Validar tarjeta"));
    QCOMPARE(d.QyExtUseCase->RecordCount(), 0);
    // Moving the master re-filters the detail queries, so the second use case shows no steps or
    // links.
    d.QyUseCase->Next(); // the details follow the current use case
    QCOMPARE(d.QySequence->RecordCount(), 0);
    QCOMPARE(d.QyIncUseCase->RecordCount(), 0);

    // The HTML for section 4 is built from the stored rows, so it shows the actor, the step and
    // the included use case.
    const QString html = DocBuild::UseCaseHtml(Db(), 4, "/p/", LngTexts());
    QVERIFY(html.contains("<li class=\"TextUseCase\">Cliente</li>"));
    QVERIFY(html.contains("<b>Cliente.</b>Pulsa pagar</td><td class=\"TextUseCase\">Cobra"));
    QVERIFY(html.contains("<li class=\"TextUseCase\">Validar tarjeta</li>"));
}

void TstStructuredCore::detailsNeedAUseCase() {
    TUseCaseData d(Db());
    d.Open(1, 4);
    // With no use case in section 4, every detail append is refused and nothing is written to the
    // detail tables.
    QVERIFY(d.QyUseCase->IsEmpty());
    QVERIFY(!d.QySequence->Append());
    QVERIFY(!d.QyIncUseCase->Append());
    QVERIFY(!d.QyExtUseCase->Append());
    QCOMPARE(Scalar("SELECT COUNT(*) FROM SEQUEUSCASE").toInt() + Scalar("SELECT COUNT(*) FROM INCUSCASE").toInt(), 0);
    // A use case being typed is posted before its first step.
    QVERIFY(d.QyUseCase->Append());
    d.QyUseCase->FieldByName("NAME").setValue("Nuevo");
    // Appending a step while a new use case is still being typed posts the use case first, which
    // gives the step a real IDUSECASE.
    QVERIFY(d.QySequence->Append());
    QCOMPARE(d.QyUseCase->State(), QueryState::Browse);
    QVERIFY(d.CurrentUseCaseId() > 0);
    QCOMPARE(d.QySequence->FieldByName("IDUSECASE").asInteger(), d.CurrentUseCaseId());
}

void TstStructuredCore::linksOfferOnlyOtherUseCasesOfTheSection() {
    // Three use cases in section 4 and one in section 5; the offered list is the section's use
    // cases minus the current one.
    Exec("INSERT INTO USECASE (IDUSECASE,IDSECTION,NAME) VALUES (1,4,'Uno'),(2,4,'Dos'),(3,4,'Tres'),(4,5,'Fuera')");
    TUseCaseData d(Db());
    d.Open(1, 4);
    auto offered = [&] {
        QStringList names;
        for (int r = 0; r < d.QyOtherUseCase->RecordCount(); ++r)
            names << d.QyOtherUseCase->valueAt(r, d.QyOtherUseCase->FieldIndex("NAME")).toString();
        return names;
    };
    // The current row is Uno, so Dos and Tres are offered; after Next it is Dos, so Uno and Tres.
    // Fuera is never offered.
    QCOMPARE(offered(), QStringList({"Dos", "Tres"}));
    d.QyUseCase->Next();
    QCOMPARE(offered(), QStringList({"Uno", "Tres"}));
}

void TstStructuredCore::newRowsTakeTheGivenIds() {
    TUseCaseData d(Db());
    // Project 6 and section 11 are given at open and must be written into the new actor, diagram
    // and use case rows.
    d.Open(6, 11);
    QVERIFY(d.QyActors->Append());
    d.QyActors->FieldByName("NAME").setValue("Operador");
    QVERIFY(d.QyActors->Post());
    QVERIFY(d.QyUseCaseDraw->Append());
    QVERIFY(d.QyUseCaseDraw->Post());
    QVERIFY(d.QyUseCase->Append());
    QVERIFY(d.QyUseCase->Post());
    QCOMPARE(Scalar("SELECT IDPROJECT FROM ACTORS WHERE NAME = 'Operador'").toInt(), 6);
    QCOMPARE(Scalar("SELECT IDSECTION FROM USECASEDRAW").toInt(), 11);
    QCOMPARE(Scalar("SELECT IDSECTION FROM USECASE").toInt(), 11);
}

void TstStructuredCore::diagramRowNotifications() {
    Exec("INSERT INTO USECASEDRAW (IDUSECASEDRAW,IDSECTION,NAME) VALUES (7,4,'A'),(8,4,'B')");
    TUseCaseData d(Db());
    QStringList events;
    // Records every (type, value) pair the data object reports for diagram rows, in the order they
    // fire.
    d.OnCambioRegistro = [&](qint16 t, int v) { events << QString("%1:%2").arg(t).arg(v); };
    d.Open(1, 4);
    // Opening reports 3 then 1, both with the first diagram's id 7.
    QCOMPARE(events, QStringList({"3:7", "1:7"})); // opening also reaches the first row
    events.clear();
    d.QyUseCaseDraw->Next();
    // Moving to the next row reports 0 for the row left, 7, then 1 for the row reached, 8.
    QCOMPARE(events, QStringList({"0:7", "1:8"}));
    events.clear();
    d.QyUseCaseDraw->Append();
    // Appending reports 2 then 0, both still carrying the id of the row that was current, 8.
    QCOMPARE(events, QStringList({"2:8", "0:8"}));
}

void TstStructuredCore::newActorGetsProject_data() {
    QTest::addColumn<int>("project");
    QTest::newRow("open project") << 7;
    // With no project the stored IDPROJECT must read as 0.
    QTest::newRow("no project") << 0;
}

void TstStructuredCore::newActorGetsProject() {
    QFETCH(int, project);
    TUseCaseData d(Db());
    // Section 0 is enough here, since only the actor row is written.
    d.Open(project, 0);
    QVERIFY(d.QyActors->Append());
    d.QyActors->FieldByName("NAME").setValue("Usuario");
    QVERIFY(d.QyActors->Post());
    QCOMPARE(Scalar("SELECT IDPROJECT FROM ACTORS").toInt(), project);
}

void TstStructuredCore::useCaseDetails() {
    Exec("INSERT INTO USECASE (IDUSECASE,IDSECTION,CODE,NAME) VALUES "
         "(1,5,'CU1','Alta'),(2,5,'CU2','Baja'),"
         "(3,5,'CU3','Consulta'),(4,9,'CU9','Otra sección')");
    Exec("INSERT INTO ACTORS (IDACTOR,IDPROJECT,NAME) VALUES (1,1,'Cliente'),(2,1,'Sistema')");
    Exec("INSERT INTO INCUSCASE (IDUSECASE,LINKUSERCASE) VALUES (1,2),(2,3)");
    Exec("INSERT INTO EXTUSCASE (IDUSECASE,LINKUSERCASE) VALUES (2,1)");
    Exec("INSERT INTO SEQUEUSCASE (IDUSECASE,IDACTOR,STEP,ACTION) VALUES "
         "(1,1,1,'a'),(1,2,2,'b'),(2,2,1,'c')");
    TUseCaseData d(Db());
    d.Open(1, 5);
    // Kept as a plain Query pointer because the test moves and closes the master through it.
    Query* uc = d.QyUseCase;
    QVERIFY(d.QyIncUseCase->Active());
    QVERIFY(d.QySequence->Active());

    auto otherIds = [&d] {
        QStringList ids;
        Query* o = d.QyOtherUseCase;
        for (o->First(); !o->Eof(); o->Next())
            ids << o->FieldByName("IDUSECASE").asString();
        return ids.join(',');
    };
    // The third SQL line is the filter, filled at open with the section and the current use case
    // id.
    QCOMPARE(d.QyOtherUseCase->SQL.at(2), QStringLiteral("IDSECTION = 5 AND IDUSECASE <> 1"));
    QCOMPARE(otherIds(), QStringLiteral("2,3"));
    QCOMPARE(d.QyIncUseCase->RecordCount(), 1);
    QCOMPARE(d.QyIncUseCase->FieldByName("USERCASE").asString(), QStringLiteral("Baja"));
    QCOMPARE(d.QySequence->RecordCount(), 2);
    QCOMPARE(d.QySequence->FieldByName("ACTOR").asString(), QStringLiteral("Cliente"));
    QCOMPARE(d.QyExtUseCase->RecordCount(), 0);

    uc->Next();
    QCOMPARE(otherIds(), QStringLiteral("1,3"));
    // After Next the include row of use case 2 points to 3, and its name is resolved as Consulta.
    QCOMPARE(d.QyIncUseCase->FieldByName("LINKUSERCASE").asInteger(), 3);
    QCOMPARE(d.QyIncUseCase->FieldByName("USERCASE").asString(), QStringLiteral("Consulta"));
    QCOMPARE(d.QyExtUseCase->FieldByName("USERCASE").asString(), QStringLiteral("Alta"));
    QCOMPARE(d.QySequence->RecordCount(), 1);
    QCOMPARE(d.QySequence->FieldByName("ACTOR").asString(), QStringLiteral("Sistema"));

    // A new step belongs to the current use case.
    QVERIFY(d.QySequence->Append());
    d.QySequence->FieldByName("STEP").setValue(2);
    QVERIFY(d.QySequence->Post());
    // The new step is stored under use case 2, the current one, next to its existing step.
    QCOMPARE(Scalar("SELECT COUNT(*) FROM SEQUEUSCASE WHERE IDUSECASE = 2").toInt(), 2);

    // Closing the master closes the include and step queries too.
    uc->Close();
    QVERIFY(!d.QyIncUseCase->Active());
    QVERIFY(!d.QySequence->Active());
}

// Inserting a step, include or extend link without a use case is refused silently.
void TstStructuredCore::detailInsertRefusedWithoutUseCase_data() {
    QTest::addColumn<QString>("detail");
    QTest::newRow("include") << "QyIncUseCase";
    QTest::newRow("extend") << "QyExtUseCase";
    QTest::newRow("step") << "QySequence";
}

void TstStructuredCore::detailInsertRefusedWithoutUseCase() {
    QFETCH(QString, detail);
    // Any dialog shown fails the test, so the refusal must happen without a message box.
    ScriptedDialogs boxes; // any box fails the test
    TUseCaseData d(Db());
    // Section 77 holds no use case, so there is no master row for a detail.
    d.Open(0, 77);
    // The detail queries are found by objectName, which matches the member names in the data rows.
    Query* q = d.findChild<Query*>(detail);
    QVERIFY(q);
    QVERIFY(q->Active());
    QVERIFY(!q->Append());
    // The refused append leaves the query browsing with no rows, not stuck in insert state.
    QCOMPARE(q->State(), QueryState::Browse);
    QCOMPARE(q->RecordCount(), 0);
    QVERIFY(boxes.shown().isEmpty());
}

// A pending new use case is posted before its first step is added.
void TstStructuredCore::detailInsertPostsUseCase() {
    TUseCaseData d(Db());
    d.Open(0, 3);
    Query* uc = d.QyUseCase;
    QVERIFY(uc->Append());
    uc->FieldByName("NAME").setValue("Nuevo");
    QVERIFY(d.QySequence->Append());
    QCOMPARE(uc->State(), QueryState::Browse);
    // The posted use case has an id from the database, and the new step is linked to that id.
    const qint64 id = uc->FieldByName("IDUSECASE").asInteger();
    QVERIFY(id > 0);
    QCOMPARE(d.QySequence->FieldByName("IDUSECASE").asInteger(), id);
    QVERIFY(d.QySequence->Post());
    QCOMPARE(Scalar("SELECT IDSECTION FROM USECASE").toInt(), 3);
    QCOMPARE(Scalar("SELECT IDUSECASE FROM SEQUEUSCASE").toLongLong(), id);
}

// The diagram listeners hear a new row and the state changes; without them
// nothing fires and nothing fails.
void TstStructuredCore::diagramNotificationsWhileEditing() {
    Exec("INSERT INTO USECASEDRAW (IDUSECASEDRAW,IDSECTION,NAME) VALUES (10,4,'a'),(11,4,'b')");
    TUseCaseData d(Db());
    QStringList log;
    d.OnCambioRegistro = [&log](qint16 t, int v) { log << QString("%1:%2").arg(t).arg(v); };
    int diagramChanges = 0;
    // Each diagram change must come from the drawing query; the counter checks the call count
    // below.
    d.OnChangeDiagram = [&diagramChanges, &d](QObject* sender) {
        QCOMPARE(sender, d.QyUseCaseDraw);
        ++diagramChanges;
    };
    d.Open(0, 4);
    Query* q = d.QyUseCaseDraw;
    QCOMPARE(log, QStringList({"3:10", "1:10"}));
    log.clear();
    q->Next();
    QCOMPARE(log, QStringList({"0:10", "1:11"}));
    log.clear();
    QVERIFY(q->Append());
    // Only the first two events are compared, since the append may report more after them.
    QCOMPARE(log.mid(0, 2), QStringList({"2:11", "0:11"}));
    q->Cancel();
    // At least three diagram changes are expected over the navigation, insert and cancel above.
    QVERIFY(diagramChanges >= 3);
    d.OnCambioRegistro = nullptr;
    d.OnChangeDiagram = nullptr;
    q->Prior(); // no listener: nothing fires, nothing fails
}

void TstStructuredCore::useCaseSqlTexts() {
    TUseCaseData d(Db());
    // The SQL texts are checked before Open; the filter still holds a placeholder id 0 and the
    // parameter :IDUSECASE.
    const QList<QPair<Query*, QStringList>> texts = {
        {d.QyOtherUseCase, {"SELECT IDUSECASE,CODE,NAME FROM USECASE", "WHERE", "IDUSECASE <> 0"}},
        {d.QyIncUseCase, {"SELECT * FROM INCUSCASE", "WHERE IDUSECASE = :IDUSECASE"}},
        {d.QySequence, {"SELECT * FROM SEQUEUSCASE", "WHERE", "IDUSECASE = :IDUSECASE"}},
    };
    for (const auto& [q, sql] : texts)
        QCOMPARE(q->SQL, sql);
    // Every query opens on a new database.
    for (Query* q : d.findChildren<Query*>()) {
        q->Open();
        QVERIFY2(q->Active(), qPrintable(q->objectName()));
    }
}

void TstStructuredCore::deletingAUseCaseDropsItsLinks() {
    Exec("INSERT INTO USECASE (IDUSECASE,IDSECTION,NAME) VALUES (1,4,'Uno'),(2,4,'Dos')");
    Exec("INSERT INTO SEQUEUSCASE (IDUSECASE,IDACTOR,ACTION) VALUES (1,1,'a'),(2,1,'b')");
    Exec("INSERT INTO INCUSCASE (IDUSECASE,LINKUSERCASE) VALUES (1,2),(2,1)");
    Exec("INSERT INTO EXTUSCASE (IDUSECASE,LINKUSERCASE) VALUES (2,1)");
    TUseCaseData d(Db());
    d.Open(1, 4);
    QCOMPARE(d.CurrentUseCaseId(), 1);
    // Deleting use case 1 also removes its steps and every include or extend row naming it on
    // either side, then moves to use case 2.
    QVERIFY(d.DeleteCurrentUseCase());
    QCOMPARE(d.CurrentUseCaseId(), 2);
    QCOMPARE(Scalar("SELECT COUNT(*) FROM USECASE").toInt(), 1);
    // Only the step of use case 2 remains; both link tables end up empty because each row referred
    // to use case 1.
    QCOMPARE(Scalar("SELECT GROUP_CONCAT(ACTION) FROM SEQUEUSCASE").toString(), QString("b"));
    QCOMPARE(Scalar("SELECT COUNT(*) FROM INCUSCASE").toInt() + Scalar("SELECT COUNT(*) FROM EXTUSCASE").toInt(), 0);
    // The details already follow use case 2 after the delete.
    QCOMPARE(d.QySequence->RecordCount(), 1);
    QCOMPARE(d.QyIncUseCase->RecordCount(), 0);
}

void TstStructuredCore::diagramPicture() {
    // The file name is the folder as given plus "USC", the id without padding and ".png".
    QCOMPARE(TUseCaseData::ImageFile("/datos/P0003/", 7), QString("/datos/P0003/USC7.png"));
    QCOMPARE(TUseCaseData::ImageFile("/d/", 1234), QString("/d/USC1234.png"));
}

// ---------------------------------------------------------------- storing

void TstStructuredCore::rebuildStoresBySection_data() {
    QTest::addColumn<bool>("current");
    QTest::newRow("current section is saved and stamped") << true;
    QTest::newRow("other section gets only its HTML") << false;
}

void TstStructuredCore::rebuildStoresBySection() {
    QFETCH(bool, current);
    // Section and project start with DATEMOD 1.0 so the test can tell whether the rebuild stamped
    // them.
    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME,DATEMOD) VALUES (1,'P',1.0)");
    Exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDTIPO,HTML,DATEMOD) VALUES (7,1,10,'<p>viejo</p>',1.0),"
         "(8,1,10,'<p>otra</p>',1.0)");
    GlossaryCore::Add(Db(), 1, 7, "API", "Interfaz");
    // Type 10 rebuilds the glossary of section 7; the current flag decides whether DATEMOD of the
    // section and project is also updated.
    const auto out = SpecialStructured::RebuildStructured(Db(), 10, {1, 7, current, "/p/"});
    QVERIFY(out.rebuilt);
    // The single glossary row in a fresh database gets id 1, which appears in the anchor GLO1.
    QCOMPARE(out.html, QString("<p class=\"Glossary\" id=\"GLO1\"><b>API. </b>Interfaz</p>"));
    // The HTML of section 7 is stored in both cases, while section 8 keeps its old HTML.
    QCOMPARE(Scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 7").toString(), out.html);
    QCOMPARE(Scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 8").toString(), QString("<p>otra</p>"));
    // When current, both DATEMOD values are the frozen time; otherwise they stay at 1.0.
    const double stamp = current ? Clock::nowDays() : 1.0;
    QCOMPARE(Scalar("SELECT DATEMOD FROM SECTIONS WHERE IDSECTION = 7").toDouble(), stamp);
    QCOMPARE(Scalar("SELECT DATEMOD FROM PROJECTS WHERE IDPROJECT = 1").toDouble(), stamp);
    // Type 5 is not rebuilt, and neither is a request for section 0.
    QVERIFY(!SpecialStructured::RebuildStructured(Db(), 5, {1, 7, current, "/p/"}).rebuilt);
    QVERIFY(!SpecialStructured::RebuildStructured(Db(), 10, {1, 0, current, "/p/"}).rebuilt);
}

QTEST_MAIN(TstStructuredCore)
#include "tst_structured_core.moc"
