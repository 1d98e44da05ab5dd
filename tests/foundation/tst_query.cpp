// The query layer (write-back by key, filter line, events, master-detail,
// lookups) and the handlers of the data module's queries.
#include "foundation/SharedTexts.h"
#include "platform/Query.h"
#include "platform/QueryModel.h"
#include "support/TestEnv.h"

#include <QtTest>

namespace {
QString sqlText(SqlDatabase& db, const QString& sql) {
    return db.scalar(sql).toString();
}

// Records the events of a query as "Name" entries.
void record(Query* q, QStringList& log) {
    auto add = [&log](const char* n) { return [&log, n](Query&) { log << n; }; };
    q->BeforeOpen = add("BeforeOpen");
    q->AfterOpen = add("AfterOpen");
    q->BeforeClose = add("BeforeClose");
    q->AfterClose = add("AfterClose");
    q->BeforeScroll = add("BeforeScroll");
    q->AfterScroll = add("AfterScroll");
    q->BeforeInsert = add("BeforeInsert");
    q->AfterInsert = add("AfterInsert");
    q->OnNewRecord = add("NewRecord");
    q->BeforeEdit = add("BeforeEdit");
    q->AfterEdit = add("AfterEdit");
    q->BeforePost = add("BeforePost");
    q->AfterPost = add("AfterPost");
    q->BeforeCancel = add("BeforeCancel");
    q->AfterCancel = add("AfterCancel");
    q->BeforeDelete = add("BeforeDelete");
    q->AfterDelete = add("AfterDelete");
    q->OnStateChange = [&log](Query& x) { log << "State" + QString::number(int(x.State())); };
}

void unrecord(Query* q) {
    for (Query::Handler* h :
         {&q->BeforeOpen, &q->AfterOpen, &q->BeforeClose, &q->AfterClose, &q->BeforeScroll, &q->AfterScroll,
          &q->BeforeInsert, &q->AfterInsert, &q->OnNewRecord, &q->BeforeEdit, &q->AfterEdit, &q->BeforePost,
          &q->AfterPost, &q->BeforeCancel, &q->AfterCancel, &q->BeforeDelete, &q->AfterDelete,
          &q->OnStateChange})
        *h = nullptr;
}
} // namespace

class TestQuery : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> env;

private slots:
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
        DM->State().CurProjectId = 0;
        DM->State().CurSectionId = 0;
        DM->State().fChangeFigure = DM->State().fChangeRepTag = false;
    }
    void cleanup() { env.reset(); }

    void writeBackByKey() {
        SqlDatabase& db = DM->Db();
        db.exec("INSERT INTO PROJECTS (CODE,NAME) VALUES ('A','Uno'),('B','Dos')");
        Query* q = DM->QyProjects;
        QCOMPARE(q->SQL, QStringList({"SELECT * FROM PROJECTS", "WHERE", "IDPROJECT = 0 "}));
        q->Close();
        q->SQL[2] = " IDPROJECT = 2";
        q->Open();
        QCOMPARE(q->RecordCount(), 1);
        QCOMPARE(q->FieldByName("NAME").asString(), QStringLiteral("Dos"));
        QVERIFY(q->Edit());
        q->FieldByName("NAME").setValue("Dos d'Or");
        q->FieldByName("DATEMOD").setValue(45000.5);
        QVERIFY(q->Post());
        QCOMPARE(sqlText(db, "SELECT NAME FROM PROJECTS WHERE IDPROJECT = 2"), QStringLiteral("Dos d'Or"));
        QCOMPARE(sqlText(db, "SELECT NAME FROM PROJECTS WHERE IDPROJECT = 1"), QStringLiteral("Uno"));
        QCOMPARE(db.scalar("SELECT DATEMOD FROM PROJECTS WHERE IDPROJECT = 2").toDouble(), 45000.5);

        // A new row gets its key from the database; unset columns keep their defaults.
        q->Close();
        q->SQL[2] = " IDPROJECT = 0";
        q->Open();
        QVERIFY(q->IsEmpty());
        QVERIFY(q->Append());
        QVERIFY(q->FieldByName("IDPROJECT").isNull());
        q->FieldByName("NAME").setValue("Tres");
        QVERIFY(q->Post());
        QCOMPARE(q->FieldByName("IDPROJECT").asInteger(), 3);
        QCOMPARE(sqlText(db, "SELECT NAME FROM PROJECTS WHERE IDPROJECT = 3"), QStringLiteral("Tres"));

        // Delete removes only the row of the key.
        QVERIFY(q->Delete());
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM PROJECTS").toInt(), 2);
        QVERIFY(q->IsEmpty());
    }

    void cancelRestores() {
        SqlDatabase& db = DM->Db();
        db.exec("INSERT INTO CATCODE (NAME) VALUES ('Alfa')");
        Query* q = DM->QyCate;
        q->Open();
        QVERIFY(q->Edit());
        q->FieldByName("NAME").setValue("Beta");
        q->Cancel();
        QCOMPARE(q->FieldByName("NAME").asString(), QStringLiteral("Alfa"));
        QVERIFY(q->Append());
        QCOMPARE(q->RecordCount(), 2);
        q->Cancel();
        QCOMPARE(q->RecordCount(), 1);
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM CATCODE").toInt(), 1);
        QCOMPARE(q->FieldByName("NAME").asString(), QStringLiteral("Alfa"));
    }

    void writeOutsideEditFails() {
        DM->Db().exec("INSERT INTO CATCODE (NAME) VALUES ('Alfa')");
        DM->QyCate->Open();
        QVERIFY_THROWS_EXCEPTION(QueryError, DM->QyCate->FieldByName("NAME").setValue("x"));
        QVERIFY_THROWS_EXCEPTION(QueryError, DM->QyCate->FieldByName("NOPE"));
        // The key comes from the database only.
        QVERIFY(DM->QyCate->Edit());
        QVERIFY_THROWS_EXCEPTION(QueryError, DM->QyCate->FieldByName("IDCATCODE").setValue(9));
        DM->QyCate->Cancel();
        QVERIFY_THROWS_EXCEPTION(QueryError, DM->QyCode->First());
    }

    // Category rows are located by all their values as read: a row changed by
    // someone else since it was read is not overwritten.
    void allColumnsLocate() {
        SqlDatabase& db = DM->Db();
        db.exec("INSERT INTO CATCODE (NAME) VALUES ('Alfa'),('Beta')");
        Query* q = DM->QyCate;
        q->Open();
        QCOMPARE(q->FieldByName("NAME").asString(), QStringLiteral("Alfa"));
        db.exec("UPDATE CATCODE SET NAME = 'Gamma' WHERE IDCATCODE = 1");
        QVERIFY(q->Edit());
        q->FieldByName("NAME").setValue("Delta");
        QVERIFY_THROWS_EXCEPTION(QueryError, q->Post());
        q->Cancel();
        QCOMPARE(sqlText(db, "SELECT NAME FROM CATCODE WHERE IDCATCODE = 1"), QStringLiteral("Gamma"));
        q->Next();
        QVERIFY(q->Edit());
        q->FieldByName("NAME").setValue("Beta2");
        QVERIFY(q->Post());
        QCOMPARE(sqlText(db, "SELECT NAME FROM CATCODE WHERE IDCATCODE = 2"), QStringLiteral("Beta2"));
    }

    void cursor() {
        DM->Db().exec("INSERT INTO TASK (NAME) VALUES ('c'),('a'),('b')");
        Query* q = DM->QyTask;
        q->Open();
        QStringList names;
        for (q->First(); !q->Eof(); q->Next())
            names << q->FieldByName("NAME").asString();
        QCOMPARE(names, QStringList({"a", "b", "c"}));
        QCOMPARE(q->RecNo(), 3);
        q->Prior();
        QCOMPARE(q->FieldByName("NAME").asString(), QStringLiteral("b"));
        QVERIFY(q->Locate("NAME", "c"));
        QCOMPARE(q->RecNo(), 3);
        QVERIFY(!q->Locate("NAME", "zz"));
        QCOMPARE(q->RecNo(), 3);
        QCOMPARE(q->MoveBy(-5), -2);
        QVERIFY(q->Bof());
    }

    void typedFields() {
        SqlDatabase& db = DM->Db();
        db.exec("INSERT INTO CODE (IDLNG,NAME,DATEH,SOURCE) VALUES (13,'x',45123.25,X'C3A1')");
        Query* q = DM->QyCode;
        q->setSqlLine(2, " IDCODE = 1");
        q->Open();
        QCOMPARE(q->FieldByName("IDLNG").asInteger(), 13);
        QCOMPARE(q->FieldByName("idlng").asString(), QStringLiteral("13"));
        QCOMPARE(q->FieldByName("DATEH").asDateTime(), 45123.25);
        QCOMPARE(q->FieldByName("SOURCE").asBytes(), QByteArray("\xC3\xA1"));
        QCOMPARE(q->FieldByName("SOURCE").asString(), QStringLiteral("á"));
        QVERIFY(q->FieldByName("URL").isNull());
        QCOMPARE(q->FieldByName("URL").asString(), QString());
        QCOMPARE(q->FieldByName("URL").asInteger(), 0);
        QVERIFY(!q->FieldByName("IDCATCODE").asBoolean());
        QVERIFY(q->Edit());
        q->FieldByName("SOURCE").setValue(QByteArray("bin\0ary", 7));
        QVERIFY(q->Post());
        QCOMPARE(db.scalar("SELECT LENGTH(SOURCE) FROM CODE").toInt(), 7);
    }

    // The filter line is only text: a value with a quote goes in through sqlQuote.
    void filterLineQuoted() {
        DM->Db().exec("INSERT INTO PROJECTS (CODE,NAME) VALUES ('A','O''Neil'),('B','x')");
        Query* q = DM->QyProjects;
        q->setSqlLine(2, " NAME = " + sqlQuote("O'Neil"));
        q->Open();
        QCOMPARE(q->RecordCount(), 1);
        QCOMPARE(q->FieldByName("CODE").asString(), QStringLiteral("A"));
    }

    void eventsInOrder() {
        DM->Db().exec("INSERT INTO TASK (NAME) VALUES ('a'),('b')");
        Query* q = DM->QyTask;
        QStringList log;
        record(q, log);
        q->Open();
        QCOMPARE(log, QStringList({"BeforeOpen", "State1", "AfterOpen", "AfterScroll"}));
        log.clear();
        q->Next();
        QCOMPARE(log, QStringList({"BeforeScroll", "AfterScroll"}));
        log.clear();
        q->Append();
        QCOMPARE(log, QStringList({"BeforeInsert", "BeforeScroll", "State3", "NewRecord", "AfterInsert",
                                   "AfterScroll"}));
        log.clear();
        q->FieldByName("NAME").setValue("c");
        q->Post();
        QCOMPARE(log, QStringList({"BeforePost", "State1", "AfterPost"}));
        log.clear();
        q->Edit();
        q->Cancel();
        QCOMPARE(log,
                 QStringList({"BeforeEdit", "State2", "AfterEdit", "BeforeCancel", "State1", "AfterCancel"}));
        log.clear();
        q->Delete();
        QCOMPARE(log, QStringList({"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));
        log.clear();
        q->Close();
        QCOMPARE(log, QStringList({"BeforeClose", "State0", "AfterClose"}));
    }

    // Moving to another row posts a pending edit.
    void scrollPostsEdit() {
        DM->Db().exec("INSERT INTO TASK (NAME) VALUES ('a'),('b')");
        Query* q = DM->QyTask;
        q->Open();
        q->Edit();
        q->FieldByName("NAME").setValue("a2");
        q->Next();
        QCOMPARE(q->State(), QueryState::Browse);
        QCOMPARE(DM->Db().scalar("SELECT COUNT(*) FROM TASK WHERE NAME = 'a2'").toInt(), 1);
    }

    // Moving while a new row is pending and untouched drops that row first; the
    // cursor then lands on a real row, counted without the dropped one.
    void moveDropsUntouchedNewRow_data() {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<bool>("append"); // false: insert before the current row
        QTest::addColumn<QString>("move");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("recNo");
        QTest::newRow("last after append") << "a,b,c" << true << "last"
                                           << "c" << 3;
        QTest::newRow("first after append to empty") << "" << true << "first"
                                                     << "" << 0;
        QTest::newRow("last after append to empty") << "" << true << "last"
                                                    << "" << 0;
        QTest::newRow("locate after insert") << "a,b,c" << false << "locate"
                                             << "b" << 2;
        QTest::newRow("record number past the real rows") << "a,b,c" << false << "recno4"
                                                          << "a" << 1;
    }
    void moveDropsUntouchedNewRow() {
        QFETCH(QString, rows);
        QFETCH(bool, append);
        QFETCH(QString, move);
        QFETCH(QString, name);
        QFETCH(int, recNo);
        const QStringList names = rows.isEmpty() ? QStringList() : rows.split(',');
        for (const QString& n : names)
            DM->Db().exec("INSERT INTO TASK (NAME) VALUES (" + sqlQuote(n) + ")");
        Query* q = DM->QyTask;
        q->Open();
        QVERIFY(append ? q->Append() : q->Insert());
        QCOMPARE(q->RecordCount(), names.size() + 1);
        if (move == "first")
            q->First();
        else if (move == "last")
            q->Last();
        else if (move == "locate")
            QVERIFY(q->Locate("NAME", "b"));
        else
            q->setRecNo(4);
        QCOMPARE(q->State(), QueryState::Browse);
        QCOMPARE(q->RecordCount(), names.size());
        QCOMPARE(q->RecNo(), recNo);
        QCOMPARE(q->FieldByName("NAME").asString(), name);
        QCOMPARE(DM->Db().scalar("SELECT COUNT(*) FROM TASK").toInt(), names.size());
    }

    // A post refused by a handler keeps the new row pending and the cursor on it;
    // no other row takes its place (and is written as a copy) on the next post.
    void refusedPostKeepsPendingRow_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("prior") << "prior";
        QTest::newRow("first") << "first";
        QTest::newRow("locate") << "locate";
        QTest::newRow("record number") << "recno";
        QTest::newRow("append") << "append";
        QTest::newRow("refresh") << "refresh";
    }
    void refusedPostKeepsPendingRow() {
        QFETCH(QString, action);
        DM->Db().exec("INSERT INTO TASK (NAME) VALUES ('a'),('b'),('c')");
        Query* q = DM->QyTask;
        q->Open();
        QVERIFY(q->Append());
        q->FieldByName("NAME").setValue("d");
        q->BeforePost = [](Query&) { Query::Abort(); };
        if (action == "prior")
            q->Prior();
        else if (action == "first")
            q->First();
        else if (action == "locate")
            QVERIFY(!q->Locate("NAME", "a"));
        else if (action == "recno")
            q->setRecNo(1);
        else if (action == "append")
            QVERIFY(!q->Append());
        else
            q->Refresh();
        QCOMPARE(q->State(), QueryState::Insert);
        QCOMPARE(q->RecordCount(), 4);
        QCOMPARE(q->RecNo(), 4);
        QCOMPARE(q->FieldByName("NAME").asString(), QStringLiteral("d"));
        q->BeforePost = nullptr;
        QVERIFY(q->Post());
        QCOMPARE(DM->Db()
                     .scalar("SELECT GROUP_CONCAT(NAME) FROM (SELECT NAME FROM TASK ORDER BY IDTASK)")
                     .toString(),
                 QStringLiteral("a,b,c,d"));
    }

    // At an end of the rows a move in that direction leaves no row: no events.
    void noScrollEventsPastTheEnds() {
        DM->Db().exec("INSERT INTO TASK (NAME) VALUES ('a'),('b')");
        Query* q = DM->QyTask;
        QStringList log;
        q->Open();
        record(q, log);
        q->Next();
        QCOMPARE(log, QStringList({"BeforeScroll", "AfterScroll"}));
        log.clear();
        q->Next(); // leaves the last row: the end is reached
        QCOMPARE(log, QStringList({"BeforeScroll"}));
        QVERIFY(q->Eof());
        log.clear();
        q->Next();
        QCOMPARE(q->MoveBy(3), 0);
        QVERIFY(log.isEmpty());
        q->First();
        log.clear();
        q->Prior();
        QVERIFY(log.isEmpty());
        QCOMPARE(q->RecNo(), 1);
        // The handlers write into this function's log: nothing may fire later.
        unrecord(q);
    }

    // A refresh whose statement fails part way raises and keeps the rows and
    // the cursor as they were.
    void failedRefreshKeepsRows() {
        SqlDatabase& db = DM->Db();
        db.exec("INSERT INTO TASK (NAME) VALUES ('\"a\"'),('\"b\"'),('\"c\"')");
        Query* q = DM->FDQy;
        q->SQL =
            QStringList{"SELECT * FROM TASK", "WHERE", "json_extract(NAME, '$') IS NOT NULL ORDER BY IDTASK"};
        q->Open();
        q->Last();
        db.exec("UPDATE TASK SET NAME = 'x{' WHERE IDTASK = 2");
        QVERIFY_THROWS_EXCEPTION(SqlError, q->Refresh());
        QCOMPARE(q->RecordCount(), 3);
        QCOMPARE(q->RecNo(), 3);
        QCOMPARE(q->FieldByName("NAME").asString(), QStringLiteral("\"c\""));
        QVERIFY(q->Edit());
        q->FieldByName("NAME").setValue("\"c2\"");
        QVERIFY(q->Post());
        QCOMPARE(sqlText(db, "SELECT NAME FROM TASK WHERE IDTASK = 3"), QStringLiteral("\"c2\""));
    }

    void requiredField() {
        Query* q = DM->QyDoTask;
        q->Open();
        QVERIFY(q->Append());
        q->FieldByName("TITLE").setValue("t");
        QVERIFY_THROWS_EXCEPTION(QueryError, q->Post());
        QCOMPARE(q->State(), QueryState::Insert);
        q->FieldByName("HASDO").setValue(false);
        QVERIFY(q->Post());
        QCOMPARE(DM->Db().scalar("SELECT HASDO FROM DOTASK").toInt(), 0);
    }

    void tableDataHasNoNameField() {
        DM->Db().exec("INSERT INTO TABLEDATA (IDSECTION,NAME) VALUES (1,'keep')");
        Query* q = DM->QyTableData;
        q->setSqlLine(2, " IDTABLEDATA = 1");
        q->Open();
        QCOMPARE(q->FieldIndex("NAME"), -1);
        q->Edit();
        q->FieldByName("VIEWDATA").setValue("{}");
        q->Post();
        QCOMPARE(sqlText(DM->Db(), "SELECT NAME FROM TABLEDATA"), QStringLiteral("keep"));
    }

    void newActorGetsProject_data() {
        QTest::addColumn<int>("project");
        QTest::newRow("open project") << 7;
        QTest::newRow("no project") << 0;
    }
    void newActorGetsProject() {
        QFETCH(int, project);
        DM->State().CurProjectId = project;
        Query* q = DM->QyActors;
        q->Open();
        QVERIFY(q->Append());
        q->FieldByName("NAME").setValue("Usuario");
        QVERIFY(q->Post());
        QCOMPARE(DM->Db().scalar("SELECT IDPROJECT FROM ACTORS").toInt(), project);
    }

    void useCaseDetails() {
        SqlDatabase& db = DM->Db();
        DM->State().CurSectionId = 5;
        db.exec("INSERT INTO USECASE (IDUSECASE,IDSECTION,CODE,NAME) VALUES "
                "(1,5,'CU1','Alta'),(2,5,'CU2','Baja'),"
                "(3,5,'CU3','Consulta'),(4,9,'CU9','Otra sección')");
        db.exec("INSERT INTO ACTORS (IDACTOR,IDPROJECT,NAME) VALUES (1,1,'Cliente'),(2,1,'Sistema')");
        db.exec("INSERT INTO INCUSCASE (IDUSECASE,LINKUSERCASE) VALUES (1,2),(2,3)");
        db.exec("INSERT INTO EXTUSCASE (IDUSECASE,LINKUSERCASE) VALUES (2,1)");
        db.exec("INSERT INTO SEQUEUSCASE (IDUSECASE,IDACTOR,STEP,ACTION) VALUES "
                "(1,1,1,'a'),(1,2,2,'b'),(2,2,1,'c')");
        DM->QyActors->setSqlLine(2, " IDPROJECT = 1");
        DM->QyActors->Open();
        Query* uc = DM->QyUseCase;
        uc->setSqlLine(2, " IDSECTION = 5 ORDER BY IDUSECASE");
        uc->Open();
        QVERIFY(DM->QyIncUseCase->Active());
        QVERIFY(DM->QySequence->Active());

        auto otherIds = [] {
            QStringList ids;
            Query* o = DM->QyOtherUseCase;
            for (o->First(); !o->Eof(); o->Next())
                ids << o->FieldByName("IDUSECASE").asString();
            return ids.join(',');
        };
        QCOMPARE(DM->QyOtherUseCase->SQL.at(2), QStringLiteral("IDSECTION = 5 AND IDUSECASE <> 1"));
        QCOMPARE(otherIds(), QStringLiteral("2,3"));
        QCOMPARE(DM->QyIncUseCase->RecordCount(), 1);
        QCOMPARE(DM->QyIncUseCase->FieldByName("USERCASE").asString(), QStringLiteral("Baja"));
        QCOMPARE(DM->QySequence->RecordCount(), 2);
        QCOMPARE(DM->QySequence->FieldByName("ACTOR").asString(), QStringLiteral("Cliente"));
        QCOMPARE(DM->QyExtUseCase->RecordCount(), 0);

        uc->Next();
        QCOMPARE(otherIds(), QStringLiteral("1,3"));
        QCOMPARE(DM->QyIncUseCase->FieldByName("LINKUSERCASE").asInteger(), 3);
        QCOMPARE(DM->QyIncUseCase->FieldByName("USERCASE").asString(), QStringLiteral("Consulta"));
        QCOMPARE(DM->QyExtUseCase->FieldByName("USERCASE").asString(), QStringLiteral("Alta"));
        QCOMPARE(DM->QySequence->RecordCount(), 1);
        QCOMPARE(DM->QySequence->FieldByName("ACTOR").asString(), QStringLiteral("Sistema"));

        // A new step belongs to the current use case.
        QVERIFY(DM->QySequence->Append());
        DM->QySequence->FieldByName("STEP").setValue(2);
        QVERIFY(DM->QySequence->Post());
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM SEQUEUSCASE WHERE IDUSECASE = 2").toInt(), 2);

        uc->Close();
        QVERIFY(!DM->QyIncUseCase->Active());
        QVERIFY(!DM->QySequence->Active());
    }

    // Inserting a step, include or extend link without a use case is refused silently.
    void detailInsertRefusedWithoutUseCase_data() {
        QTest::addColumn<QString>("detail");
        QTest::newRow("include") << "QyIncUseCase";
        QTest::newRow("extend") << "QyExtUseCase";
        QTest::newRow("step") << "QySequence";
    }
    void detailInsertRefusedWithoutUseCase() {
        QFETCH(QString, detail);
        ScriptedDialogs boxes; // any box fails the test
        DM->QyUseCase->setSqlLine(2, " IDSECTION = 77");
        DM->QyUseCase->Open();
        Query* d = DM->findChild<Query*>(detail);
        QVERIFY(d);
        QVERIFY(d->Active());
        QVERIFY(!d->Append());
        QCOMPARE(d->State(), QueryState::Browse);
        QCOMPARE(d->RecordCount(), 0);
        QVERIFY(boxes.shown().isEmpty());
    }

    // A pending new use case is posted before its first step is added.
    void detailInsertPostsUseCase() {
        DM->State().CurSectionId = 3;
        Query* uc = DM->QyUseCase;
        uc->setSqlLine(2, " IDSECTION = 3");
        uc->Open();
        QVERIFY(uc->Append());
        uc->FieldByName("NAME").setValue("Nuevo");
        QVERIFY(DM->QySequence->Append());
        QCOMPARE(uc->State(), QueryState::Browse);
        const qint64 id = uc->FieldByName("IDUSECASE").asInteger();
        QVERIFY(id > 0);
        QCOMPARE(DM->QySequence->FieldByName("IDUSECASE").asInteger(), id);
        QVERIFY(DM->QySequence->Post());
        QCOMPARE(DM->Db().scalar("SELECT IDSECTION FROM USECASE").toInt(), 3);
        QCOMPARE(DM->Db().scalar("SELECT IDUSECASE FROM SEQUEUSCASE").toLongLong(), id);
    }

    void useCaseDrawNotifications() {
        DM->Db().exec("INSERT INTO USECASEDRAW (IDUSECASEDRAW,IDSECTION,NAME) VALUES (10,4,'a'),(11,4,'b')");
        QStringList log;
        DM->OnCambioRegistro = [&log](qint16 t, int v) { log << QString("%1:%2").arg(t).arg(v); };
        int diagramChanges = 0;
        DM->OnChangeDiagram = [&diagramChanges](QObject* sender) {
            QCOMPARE(sender, DM->QyUseCase);
            ++diagramChanges;
        };
        Query* q = DM->QyUseCaseDraw;
        q->setSqlLine(2, " IDSECTION = 4");
        q->Open();
        QCOMPARE(log, QStringList({"3:10", "1:10"}));
        log.clear();
        q->Next();
        QCOMPARE(log, QStringList({"0:10", "1:11"}));
        log.clear();
        DM->State().CurSectionId = 4;
        QVERIFY(q->Append());
        QCOMPARE(log.mid(0, 2), QStringList({"2:11", "0:11"}));
        q->Cancel();
        QVERIFY(diagramChanges >= 3);
        DM->OnCambioRegistro = nullptr;
        DM->OnChangeDiagram = nullptr;
        q->Prior(); // no listener: nothing fires, nothing fails
    }

    void documentFlags() {
        Query* f = DM->QyFigures;
        f->Open();
        f->Append();
        f->FieldByName("NAME").setValue("Fig");
        QVERIFY(!DM->State().fChangeFigure);
        f->Post();
        QVERIFY(DM->State().fChangeFigure);
        QVERIFY(!DM->State().fChangeRepTag);
        Query* r = DM->QyReplaceTag;
        r->Open();
        r->Append();
        r->FieldByName("TAG").setValue("cliente");
        r->Post();
        QVERIFY(DM->State().fChangeRepTag);
    }

    void exactSqlTexts() {
        const QList<QPair<Query*, QStringList>> texts = {
            {DM->QyCate, {"SELECT * FROM CATCODE ORDER BY NAME"}},
            {DM->QyDraw, {"SELECT * FROM DRAWS", "WHERE", "IDDRAW = 0 AND STYPE = 0"}},
            {DM->QySections, {"SELECT * FROM SECTIONS", "WHERE", "IDSECTION = 0 "}},
            {DM->QyOtherUseCase, {"SELECT IDUSECASE,CODE,NAME FROM USECASE", "WHERE", "IDUSECASE <> 0"}},
            {DM->QyIncUseCase, {"SELECT * FROM INCUSCASE", "WHERE IDUSECASE = :IDUSECASE"}},
            {DM->QySequence, {"SELECT * FROM SEQUEUSCASE", "WHERE", "IDUSECASE = :IDUSECASE"}},
            {DM->QyDoTask, {"SELECT * FROM DOTASK", "WHERE", "IDDOTASK = 0 "}},
        };
        for (const auto& [q, sql] : texts)
            QCOMPARE(q->SQL, sql);
        // Every query opens on a new database.
        for (Query* q : DM->Queries()) {
            if (q->SQL.isEmpty()) continue;
            q->Open();
            QVERIFY2(q->Active(), qPrintable(q->name()));
        }
    }

    void scratchQuery() {
        DM->Db().exec("INSERT INTO TASK (NAME) VALUES ('a')");
        Query* q = DM->FDQy;
        q->SQL = QStringList{"SELECT IDTASK, NAME FROM TASK"};
        q->Open();
        QCOMPARE(q->updateTable(), QStringLiteral("TASK"));
        QCOMPARE(q->keyFieldName(), QStringLiteral("IDTASK"));
        q->Edit();
        q->FieldByName("NAME").setValue("b");
        q->Post();
        QCOMPARE(sqlText(DM->Db(), "SELECT NAME FROM TASK"), QStringLiteral("b"));
        q->Close();
    }

    void tableModel() {
        DM->Db().exec("INSERT INTO TASK (NAME) VALUES ('a'),('b')");
        Query* q = DM->QyTask;
        q->Open();
        QueryModel m(q);
        m.setColumns({{"NAME", "Nombre", false}});
        QCOMPARE(m.rowCount(), 2);
        QCOMPARE(m.columnCount(), 1);
        QCOMPARE(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nombre"));
        QCOMPARE(m.data(m.index(1, 0)).toString(), QStringLiteral("b"));
        QVERIFY(m.setData(m.index(1, 0), "bb"));
        QCOMPARE(q->RecNo(), 2);
        QCOMPARE(sqlText(DM->Db(), "SELECT NAME FROM TASK WHERE IDTASK = 2"), QStringLiteral("bb"));
        QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
        q->Append();
        QCOMPARE(m.rowCount(), 3);
        q->Cancel();
        QCOMPARE(m.rowCount(), 2);
        QVERIFY(reset.count() >= 2);
    }
};

QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
