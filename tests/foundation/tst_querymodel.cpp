// A grid over a query: the view's current row and the query's cursor follow
// each other, and edits in the grid are written to the table.
#include "platform/QueryModel.h"
#include "support/TestEnv.h"

#include <QTableView>
#include <QtTest>

class TestQueryModel : public QObject {
    Q_OBJECT
private slots:
    void gridFollowsCursor() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        DM->Db().exec("INSERT INTO TASK (NAME) VALUES ('a'),('b'),('c')");
        // The query has no owner; locals are destroyed in reverse order, so the model and view
        // that use it go before it.
        Query task(&DM->Db(), "QyTask");
        task.SQL = QStringList{"SELECT * FROM TASK ORDER BY NAME"};
        task.setUpdateTable("TASK", "IDTASK");
        task.setUpdateWhere(UpdateWhere::AllColumns);
        Query* q = &task;
        q->Open();
        QTableView view;
        QueryModel model(q);
        // A third value of true makes a column read-only: IDTASK is not editable, NAME is.
        model.setColumns({{"IDTASK", "Id", true}, {"NAME", "Nombre", false}});
        // attach keeps the view's current row and the query's RecNo in step in both directions, as
        // the checks below show.
        model.attach(&view);
        QCOMPARE(view.currentIndex().row(), 0);
        q->Last();
        QCOMPARE(view.currentIndex().row(), 2);
        view.setCurrentIndex(model.index(1, 1));
        QCOMPARE(q->RecNo(), 2);
        QCOMPARE(q->FieldByName("NAME").asString(), QStringLiteral("b"));
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
        // Editing row 0 moves the cursor there first, so RecNo and the view's current row both
        // become the first row.
        QVERIFY(model.setData(model.index(0, 1), "a2"));
        QCOMPARE(q->RecNo(), 1);
        QCOMPARE(view.currentIndex().row(), 0);
        QCOMPARE(DM->Db().scalar("SELECT NAME FROM TASK WHERE IDTASK = 1").toString(), QStringLiteral("a2"));
        q->Close();
        // A closed query yields no rows.
        QCOMPARE(model.rowCount(), 0);
    }

    // A database error while editing in the grid is shown, never thrown out of the view.
    void gridEditErrorShown() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        DM->Db().exec("INSERT INTO DOTASK (TITLE,HASDO) VALUES ('t',0)");
        Query doTask(&DM->Db(), "QyDoTask");
        doTask.SQL = QStringList{"SELECT * FROM DOTASK", "WHERE", "IDDOTASK = 0 "};
        doTask.setUpdateTable("DOTASK", "IDDOTASK");
        doTask.setRequired("HASDO");
        Query* q = &doTask;
        q->setSqlLine(2, " IDDOTASK > 0");
        q->Open();
        QueryModel model(q);
        const int hasdo = q->FieldIndex("HASDO");
        // ScriptedDialogs answers the expected error box, which must mention HASDO, instead of a
        // real one; allConsumed confirms it was shown.
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Error, "HASDO");
        // An empty QVariant leaves the required HASDO unset, so the post fails: setData returns
        // false, the query is back in Browse and the stored 0 stays.
        QVERIFY(!model.setData(model.index(0, hasdo), QVariant()));
        QVERIFY(boxes.allConsumed());
        QCOMPARE(q->State(), QueryState::Browse);
        QCOMPARE(DM->Db().scalar("SELECT HASDO FROM DOTASK").toInt(), 0);
    }
};

QTEST_MAIN(TestQueryModel)
#include "tst_querymodel.moc"
