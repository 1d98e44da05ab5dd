// The project list sorts by a click on a column header, also after it has
// been filled.
#include "foundation/UDM.h"
#include "main/window/UMain.h"
#include "platform/Sqlite.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QHeaderView>
#include <QTreeWidget>
#include <QtTest>

class TestProjectListSort : public QObject {
    Q_OBJECT
private slots:
    void headerClickSorts() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        DM->Db().exec(QStringLiteral("INSERT INTO PROJECTS (CODE,NAME) VALUES ('B-2','Beta'),('A-9','Gamma'),('C-1','Alfa')"));
        TFMain win(DM->State());
        win.show();
        auto* projects = win.findChild<QAction*>(QStringLiteral("moProjects"));
        QVERIFY(projects);
        projects->trigger();
        auto* list = win.findChild<QTreeWidget*>(QStringLiteral("VSTP"));
        QVERIFY(list);
        QTRY_COMPARE(list->topLevelItemCount(), 3);
        QVERIFY(list->header()->sectionsClickable());
        const auto column = [&](int c) {
            QStringList out;
            for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(c);
            return out;
        };
        // Each header is a click on the header's section, as the user makes it.
        const auto clickHeader = [&](int c) {
            QHeaderView* h = list->header();
            const QPoint at(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2);
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
        };
        // The first click on a column shows the greatest values first; the next one turns the order.
        clickHeader(1);
        QCOMPARE(column(1), (QStringList{"Gamma", "Beta", "Alfa"}));
        clickHeader(1);
        QCOMPARE(column(1), (QStringList{"Alfa", "Beta", "Gamma"}));
        clickHeader(0);
        QCOMPARE(column(0), (QStringList{"C-1", "B-2", "A-9"}));
    }

    // Sorting keeps the selected project selected and in view, and the arrow
    // stays on the sorted column whatever header is clicked.
    void sortKeepsSelectionAndArrow() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        SqlTransaction tr(DM->Db());
        for (int i = 0; i < 80; ++i)
            DM->Db().exec(QStringLiteral("INSERT INTO PROJECTS (CODE,NAME,DATEMOD,VERS) VALUES ('K%1','Proyecto %2',%3,'%4')")
                              .arg(i, 3, 10, QLatin1Char('0'))
                              .arg(79 - i, 3, 10, QLatin1Char('0'))
                              .arg(i)
                              .arg(i % 3));
        tr.commit();
        TFMain win(DM->State());
        win.resize(1000, 700);
        win.show();
        win.findChild<QAction*>(QStringLiteral("moProjects"))->trigger();
        auto* list = win.findChild<QTreeWidget*>(QStringLiteral("VSTP"));
        QTRY_COMPARE(list->topLevelItemCount(), 80);
        QHeaderView* h = list->header();
        const auto clickHeader = [&](int c) {
            const QPoint at(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2);
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
        };
        const auto inView = [&](QTreeWidgetItem* it) {
            return list->viewport()->rect().contains(list->visualItemRect(it).center());
        };
        // The first row shown is selected; the list sorted the other way puts it at the end.
        QTreeWidgetItem* chosen = list->topLevelItem(0);
        list->setCurrentItem(chosen);
        const int id = DM->State().CurProjectId;
        QVERIFY(id > 0);
        for (int c : {0, 0, 1, 4}) {
            clickHeader(c);
            QCOMPARE(list->currentItem(), chosen);
            QVERIFY(chosen->isSelected());
            QVERIFY2(inView(chosen), qPrintable(QString("row %1 at %2 in %3")
                                                    .arg(list->indexOfTopLevelItem(chosen))
                                                    .arg(list->visualItemRect(chosen).y())
                                                    .arg(list->viewport()->height())));
            QCOMPARE(DM->State().CurProjectId, id);
        }
        QVERIFY(h->isSortIndicatorShown());
        QCOMPARE(h->sortIndicatorSection(), 4);
        // The version column does not sort: the arrow stays where the order comes from.
        const QStringList before = [&] {
            QStringList out;
            for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(0);
            return out;
        }();
        clickHeader(5);
        QCOMPARE(h->sortIndicatorSection(), 4);
        QCOMPARE(list->topLevelItem(0)->text(0), before.first());
    }
};

QTEST_MAIN(TestProjectListSort)
#include "tst_projectlist_sort.moc"
