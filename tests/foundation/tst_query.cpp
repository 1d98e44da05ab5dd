// The query layer (write-back by key, filter line, events, required and
// excluded fields, the table model), on queries set up as the program's are.
#include "foundation/SharedTexts.h"
#include "platform/Query.h"
#include "platform/QueryModel.h"
#include "support/TestEnv.h"

#include <QtTest>

namespace {
// Reads a single value straight from the database as text, so tests check what reached the table
// without going through the Query under test.
QString sqlText(SqlDatabase& db, const QString& sql) {
    return db.scalar(sql).toString();
}

// Records the events of a query as "Name" entries.
void record(Query* q, QStringList& log) {
    // add makes a handler for one event name that appends that name; state changes append "State"
    // plus the numeric state, so a test can compare a whole event sequence. Every handler captures
    // log by reference, so the list must outlive them or be detached with unrecord.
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

// Clears every handler that record set, so nothing writes into a log after the function that owns
// it has returned.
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
    std::unique_ptr<QObject> owner;
    // All queries are children of owner and are deleted with it in cleanup.
    Query *FDQy = nullptr, *QyCate = nullptr, *QyTask = nullptr, *QyCode = nullptr, *QyProjects = nullptr;
    Query *QyTableData = nullptr, *QyDoTask = nullptr;

    // An empty table leaves the update table unset; scratchQuery shows such a query then takes its
    // table and key from its own SELECT on Open.
    Query* make(const QString& name, const QStringList& sql, const QString& table, const QString& key) {
        auto* q = new Query(&DM->Db(), name, owner.get());
        q->SQL = sql;
        if (!table.isEmpty()) q->setUpdateTable(table, key);
        return q;
    }

private slots:
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
        DM->State().CurProjectId = 0;
        DM->State().CurSectionId = 0;
        owner = std::make_unique<QObject>();
        // A scratch query, two catalogue lists written back by all columns,
        // rows by key and rows with a required or an excluded field.
        FDQy = make("FDQy", {}, {}, {});
        QyCate = make("QyCate", {"SELECT * FROM CATCODE ORDER BY NAME"}, "CATCODE", "IDCATCODE");
        QyTask = make("QyTask", {"SELECT * FROM TASK ORDER BY NAME"}, "TASK", "IDTASK");
        // These two locate rows on write-back by every column value as read; allColumnsLocate
        // shows the effect, while the other queries are exercised by key in writeBackByKey.
        for (Query* q : {QyCate, QyTask})
            q->setUpdateWhere(UpdateWhere::AllColumns);
        // The entry at index 2 of SQL is the filter that tests replace; "IDCODE = 0" matches no
        // row, so these queries open empty until it is changed.
        QyCode = make("QyCode", {"SELECT * FROM CODE", "WHERE", "IDCODE = 0"}, "CODE", "IDCODE");
        QyProjects =
            make("QyProjects", {"SELECT * FROM PROJECTS", "WHERE", "IDPROJECT = 0 "}, "PROJECTS", "IDPROJECT");
        QyTableData =
            make("QyTableData", {"SELECT * FROM TABLEDATA", "WHERE", "IDTABLEDATA = 0 "}, "TABLEDATA", "IDTABLEDATA");
        // NAME is left out of the query's fields; tableDataHasNoNameField checks that it is
        // neither read nor overwritten.
        QyTableData->setExcludedFields({"NAME"});
        QyDoTask = make("QyDoTask", {"SELECT * FROM DOTASK", "WHERE", "IDDOTASK = 0 "}, "DOTASK", "IDDOTASK");
        // HASDO must have a value before a post; requiredField shows an unset HASDO is refused.
        QyDoTask->setRequired("HASDO");
    }
    void cleanup() {
        // The queries, which hold the database of the environment, are destroyed before the
        // environment itself.
        owner.reset();
        env.reset();
    }

    void writeBackByKey() {
        SqlDatabase& db = DM->Db();
        db.exec("INSERT INTO PROJECTS (CODE,NAME) VALUES ('A','Uno'),('B','Dos')");
        Query* q = QyProjects;
        QCOMPARE(q->SQL, QStringList({"SELECT * FROM PROJECTS", "WHERE", "IDPROJECT = 0 "}));
        q->Close();
        // The filter is replaced while the query is closed and read again by Open; here it selects
        // the second inserted project, key 2.
        q->SQL[2] = " IDPROJECT = 2";
        q->Open();
        QCOMPARE(q->RecordCount(), 1);
        QCOMPARE(q->FieldByName("NAME").asString(), QStringLiteral("Dos"));
        QVERIFY(q->Edit());
        q->FieldByName("NAME").setValue("Dos d'Or");
        // A fractional value must come back unchanged through the write and the read.
        q->FieldByName("DATEMOD").setValue(45000.5);
        QVERIFY(q->Post());
        QCOMPARE(sqlText(db, "SELECT NAME FROM PROJECTS WHERE IDPROJECT = 2"), QStringLiteral("Dos d'Or"));
        // Row 1 is untouched: the update reaches only the row of the edited key.
        QCOMPARE(sqlText(db, "SELECT NAME FROM PROJECTS WHERE IDPROJECT = 1"), QStringLiteral("Uno"));
        QCOMPARE(db.scalar("SELECT DATEMOD FROM PROJECTS WHERE IDPROJECT = 2").toDouble(), 45000.5);

        // A new row gets its key from the database; unset columns keep their defaults.
        q->Close();
        q->SQL[2] = " IDPROJECT = 0";
        q->Open();
        QVERIFY(q->IsEmpty());
        QVERIFY(q->Append());
        // The key stays null until the post; the database then assigns 3, the next after the two
        // inserted rows, and the query reads it back.
        QVERIFY(q->FieldByName("IDPROJECT").isNull());
        q->FieldByName("NAME").setValue("Tres");
        QVERIFY(q->Post());
        QCOMPARE(q->FieldByName("IDPROJECT").asInteger(), 3);
        QCOMPARE(sqlText(db, "SELECT NAME FROM PROJECTS WHERE IDPROJECT = 3"), QStringLiteral("Tres"));

        // Delete removes only the row of the key.
        QVERIFY(q->Delete());
        // Two projects remain, and the query, whose only row was the deleted one, is empty.
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM PROJECTS").toInt(), 2);
        QVERIFY(q->IsEmpty());
    }

    void cancelRestores() {
        SqlDatabase& db = DM->Db();
        db.exec("INSERT INTO CATCODE (NAME) VALUES ('Alfa')");
        Query* q = QyCate;
        q->Open();
        QVERIFY(q->Edit());
        q->FieldByName("NAME").setValue("Beta");
        q->Cancel();
        // Cancel on an edit restores the values as read; Cancel on an appended row removes it from
        // the row set, and nothing reaches the table.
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
        QyCate->Open();
        // Setting a field in Browse state, asking for an unknown field, writing the key and moving
        // in a query never opened each raise QueryError.
        QVERIFY_THROWS_EXCEPTION(QueryError, QyCate->FieldByName("NAME").setValue("x"));
        QVERIFY_THROWS_EXCEPTION(QueryError, QyCate->FieldByName("NOPE"));
        // The key comes from the database only.
        QVERIFY(QyCate->Edit());
        QVERIFY_THROWS_EXCEPTION(QueryError, QyCate->FieldByName("IDCATCODE").setValue(9));
        QyCate->Cancel();
        QVERIFY_THROWS_EXCEPTION(QueryError, QyCode->First());
    }

    // Category rows are located by all their values as read: a row changed by
    // someone else since it was read is not overwritten.
    void allColumnsLocate() {
        SqlDatabase& db = DM->Db();
        db.exec("INSERT INTO CATCODE (NAME) VALUES ('Alfa'),('Beta')");
        Query* q = QyCate;
        q->Open();
        QCOMPARE(q->FieldByName("NAME").asString(), QStringLiteral("Alfa"));
        db.exec("UPDATE CATCODE SET NAME = 'Gamma' WHERE IDCATCODE = 1");
        QVERIFY(q->Edit());
        q->FieldByName("NAME").setValue("Delta");
        // The WHERE built from the values as read still holds Alfa, so it matches no row and Post
        // raises rather than overwriting Gamma.
        QVERIFY_THROWS_EXCEPTION(QueryError, q->Post());
        q->Cancel();
        QCOMPARE(sqlText(db, "SELECT NAME FROM CATCODE WHERE IDCATCODE = 1"), QStringLiteral("Gamma"));
        // Row 2 was not changed from outside, so its row is found and the post succeeds.
        q->Next();
        QVERIFY(q->Edit());
        q->FieldByName("NAME").setValue("Beta2");
        QVERIFY(q->Post());
        QCOMPARE(sqlText(db, "SELECT NAME FROM CATCODE WHERE IDCATCODE = 2"), QStringLiteral("Beta2"));
    }

    void cursor() {
        DM->Db().exec("INSERT INTO TASK (NAME) VALUES ('c'),('a'),('b')");
        Query* q = QyTask;
        q->Open();
        QStringList names;
        // ORDER BY NAME gives a, b, c; after the loop Eof is set and RecNo stays at 3, the last
        // real row.
        for (q->First(); !q->Eof(); q->Next())
            names << q->FieldByName("NAME").asString();
        QCOMPARE(names, QStringList({"a", "b", "c"}));
        QCOMPARE(q->RecNo(), 3);
        q->Prior();
        QCOMPARE(q->FieldByName("NAME").asString(), QStringLiteral("b"));
        QVERIFY(q->Locate("NAME", "c"));
        QCOMPARE(q->RecNo(), 3);
        // A failed Locate leaves the cursor where it was.
        QVERIFY(!q->Locate("NAME", "zz"));
        QCOMPARE(q->RecNo(), 3);
        // MoveBy returns the distance actually moved: from row 3, -5 stops after two steps on the
        // first row and sets Bof.
        QCOMPARE(q->MoveBy(-5), -2);
        QVERIFY(q->Bof());
    }

    void typedFields() {
        SqlDatabase& db = DM->Db();
        // The blob is checked both as raw bytes and as the text á, and IDCATCODE and URL are left
        // unset for the null checks below.
        db.exec("INSERT INTO CODE (IDLNG,NAME,DATEH,SOURCE) VALUES (13,'x',45123.25,X'C3A1')");
        Query* q = QyCode;
        q->setSqlLine(2, " IDCODE = 1");
        q->Open();
        QCOMPARE(q->FieldByName("IDLNG").asInteger(), 13);
        // Field names are matched without regard to case.
        QCOMPARE(q->FieldByName("idlng").asString(), QStringLiteral("13"));
        QCOMPARE(q->FieldByName("DATEH").asDateTime(), 45123.25);
        QCOMPARE(q->FieldByName("SOURCE").asBytes(), QByteArray("\xC3\xA1"));
        QCOMPARE(q->FieldByName("SOURCE").asString(), QStringLiteral("á"));
        // Unset fields read as null, empty text, zero and false.
        QVERIFY(q->FieldByName("URL").isNull());
        QCOMPARE(q->FieldByName("URL").asString(), QString());
        QCOMPARE(q->FieldByName("URL").asInteger(), 0);
        QVERIFY(!q->FieldByName("IDCATCODE").asBoolean());
        QVERIFY(q->Edit());
        // The value carries a zero byte inside it; a stored LENGTH of 7 shows the whole blob was
        // written, not cut at that byte.
        q->FieldByName("SOURCE").setValue(QByteArray("bin\0ary", 7));
        QVERIFY(q->Post());
        QCOMPARE(db.scalar("SELECT LENGTH(SOURCE) FROM CODE").toInt(), 7);
    }

    // The filter line is only text: a value with a quote goes in through sqlQuote.
    void filterLineQuoted() {
        // The doubled quote in the SQL literal stores O'Neil; the filter built with sqlQuote must
        // match exactly that one row.
        DM->Db().exec("INSERT INTO PROJECTS (CODE,NAME) VALUES ('A','O''Neil'),('B','x')");
        Query* q = QyProjects;
        q->setSqlLine(2, " NAME = " + sqlQuote("O'Neil"));
        q->Open();
        QCOMPARE(q->RecordCount(), 1);
        QCOMPARE(q->FieldByName("CODE").asString(), QStringLiteral("A"));
    }

    void eventsInOrder() {
        DM->Db().exec("INSERT INTO TASK (NAME) VALUES ('a'),('b')");
        Query* q = QyTask;
        QStringList log;
        record(q, log);
        q->Open();
        // State numbers as the sequences show them: 0 after Close, 1 after Open, Post or Cancel, 2
        // on Edit, 3 on Append.
        QCOMPARE(log, QStringList({"BeforeOpen", "State1", "AfterOpen", "AfterScroll"}));
        log.clear();
        q->Next();
        QCOMPARE(log, QStringList({"BeforeScroll", "AfterScroll"}));
        log.clear();
        q->Append();
        // Append leaves the current row, so its scroll events surround the switch to the new row.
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
        // Delete moves the cursor to another row, so scroll events surround AfterDelete.
        QCOMPARE(log, QStringList({"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));
        log.clear();
        q->Close();
        QCOMPARE(log, QStringList({"BeforeClose", "State0", "AfterClose"}));
    }

    // Moving to another row posts a pending edit.
    void scrollPostsEdit() {
        DM->Db().exec("INSERT INTO TASK (NAME) VALUES ('a'),('b')");
        Query* q = QyTask;
        q->Open();
        q->Edit();
        q->FieldByName("NAME").setValue("a2");
        q->Next();
        // Next posted the pending change: the state is back to Browse and the table holds a2.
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
        // Expected name and RecNo after the move; with no real rows the cursor ends on no row,
        // giving RecNo 0 and an empty NAME.
        QTest::newRow("last after append") << "a,b,c" << true << "last"
                                           << "c" << 3;
        QTest::newRow("first after append to empty") << "" << true << "first"
                                                     << "" << 0;
        QTest::newRow("last after append to empty") << "" << true << "last"
                                                    << "" << 0;
        // Insert puts the new row before row 1; once it is dropped, Locate finds b at 2, its
        // number without the dropped row.
        QTest::newRow("locate after insert") << "a,b,c" << false << "locate"
                                             << "b" << 2;
        // With three real rows left, the test expects setRecNo(4), past them, to land on row 1, a.
        QTest::newRow("record number past the real rows") << "a,b,c" << false << "recno4"
                                                          << "a" << 1;
    }
    void moveDropsUntouchedNewRow() {
        QFETCH(QString, rows);
        QFETCH(bool, append);
        QFETCH(QString, move);
        QFETCH(QString, name);
        QFETCH(int, recNo);
        // An empty string means no rows, since split would give one empty name.
        const QStringList names = rows.isEmpty() ? QStringList() : rows.split(',');
        for (const QString& n : names)
            DM->Db().exec("INSERT INTO TASK (NAME) VALUES (" + sqlQuote(n) + ")");
        Query* q = QyTask;
        q->Open();
        QVERIFY(append ? q->Append() : q->Insert());
        // The pending row counts until the move drops it.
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
        Query* q = QyTask;
        q->Open();
        QVERIFY(q->Append());
        q->FieldByName("NAME").setValue("d");
        // Query::Abort in BeforePost refuses every post while it is set, so each action below,
        // which would post the row first, must leave it pending.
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
        // The cursor stays on the pending row, fourth after a, b and c.
        QCOMPARE(q->RecNo(), 4);
        QCOMPARE(q->FieldByName("NAME").asString(), QStringLiteral("d"));
        q->BeforePost = nullptr;
        QVERIFY(q->Post());
        // Ordered by key, the table holds exactly one d after c and no copy of another row.
        QCOMPARE(DM->Db()
                     .scalar("SELECT GROUP_CONCAT(NAME) FROM (SELECT NAME FROM TASK ORDER BY IDTASK)")
                     .toString(),
                 QStringLiteral("a,b,c,d"));
    }

    // At an end of the rows a move in that direction leaves no row: no events.
    void noScrollEventsPastTheEnds() {
        DM->Db().exec("INSERT INTO TASK (NAME) VALUES ('a'),('b')");
        Query* q = QyTask;
        QStringList log;
        q->Open();
        // Recording starts after Open, so the open events are not logged.
        record(q, log);
        q->Next();
        QCOMPARE(log, QStringList({"BeforeScroll", "AfterScroll"}));
        log.clear();
        q->Next(); // leaves the last row: the end is reached
        QCOMPARE(log, QStringList({"BeforeScroll"}));
        QVERIFY(q->Eof());
        log.clear();
        // Next at Eof and MoveBy past the end move nothing and fire nothing; MoveBy reports 0.
        q->Next();
        QCOMPARE(q->MoveBy(3), 0);
        QVERIFY(log.isEmpty());
        q->First();
        log.clear();
        // Prior on the first row fires nothing and stays on row 1.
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
        // The names are JSON strings, so json_extract accepts each of them.
        db.exec("INSERT INTO TASK (NAME) VALUES ('\"a\"'),('\"b\"'),('\"c\"')");
        Query* q = FDQy;
        q->SQL =
            QStringList{"SELECT * FROM TASK", "WHERE", "json_extract(NAME, '$') IS NOT NULL ORDER BY IDTASK"};
        q->Open();
        q->Last();
        // "x{" is not valid JSON, so json_extract raises while the refresh reaches that row, after
        // other rows have been read.
        db.exec("UPDATE TASK SET NAME = 'x{' WHERE IDTASK = 2");
        QVERIFY_THROWS_EXCEPTION(SqlError, q->Refresh());
        QCOMPARE(q->RecordCount(), 3);
        QCOMPARE(q->RecNo(), 3);
        QCOMPARE(q->FieldByName("NAME").asString(), QStringLiteral("\"c\""));
        // The kept row still writes back by its key.
        QVERIFY(q->Edit());
        q->FieldByName("NAME").setValue("\"c2\"");
        QVERIFY(q->Post());
        QCOMPARE(sqlText(db, "SELECT NAME FROM TASK WHERE IDTASK = 3"), QStringLiteral("\"c2\""));
    }

    void requiredField() {
        Query* q = QyDoTask;
        q->Open();
        QVERIFY(q->Append());
        q->FieldByName("TITLE").setValue("t");
        // Post raises while HASDO is unset and the row stays in Insert; false is a value, so the
        // second post passes and stores 0.
        QVERIFY_THROWS_EXCEPTION(QueryError, q->Post());
        QCOMPARE(q->State(), QueryState::Insert);
        q->FieldByName("HASDO").setValue(false);
        QVERIFY(q->Post());
        QCOMPARE(DM->Db().scalar("SELECT HASDO FROM DOTASK").toInt(), 0);
    }

    void tableDataHasNoNameField() {
        DM->Db().exec("INSERT INTO TABLEDATA (IDSECTION,NAME) VALUES (1,'keep')");
        Query* q = QyTableData;
        q->setSqlLine(2, " IDTABLEDATA = 1");
        q->Open();
        // NAME is not among the fields, so the post cannot overwrite it and "keep" remains.
        QCOMPARE(q->FieldIndex("NAME"), -1);
        q->Edit();
        q->FieldByName("VIEWDATA").setValue("{}");
        q->Post();
        QCOMPARE(sqlText(DM->Db(), "SELECT NAME FROM TABLEDATA"), QStringLiteral("keep"));
    }

    void scratchQuery() {
        DM->Db().exec("INSERT INTO TASK (NAME) VALUES ('a')");
        Query* q = FDQy;
        q->SQL = QStringList{"SELECT IDTASK, NAME FROM TASK"};
        q->Open();
        // With no update table given, Open takes TASK and its key IDTASK from the SELECT itself,
        // so edits write back.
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
        Query* q = QyTask;
        q->Open();
        QueryModel m(q);
        // One column, NAME, titled Nombre; false leaves it editable, as setData below shows.
        m.setColumns({{"NAME", "Nombre", false}});
        QCOMPARE(m.rowCount(), 2);
        QCOMPARE(m.columnCount(), 1);
        QCOMPARE(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nombre"));
        QCOMPARE(m.data(m.index(1, 0)).toString(), QStringLiteral("b"));
        // setData moves the cursor to the row of the index, 2, and posts the value at once.
        QVERIFY(m.setData(m.index(1, 0), "bb"));
        QCOMPARE(q->RecNo(), 2);
        QCOMPARE(sqlText(DM->Db(), "SELECT NAME FROM TASK WHERE IDTASK = 2"), QStringLiteral("bb"));
        QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
        q->Append();
        QCOMPARE(m.rowCount(), 3);
        q->Cancel();
        QCOMPARE(m.rowCount(), 2);
        // Append and Cancel each change the row count through a model reset, so at least two
        // resets are seen.
        QVERIFY(reset.count() >= 2);
    }
};

QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
