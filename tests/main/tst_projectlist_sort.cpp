// The project list sorts by a click on a column header, also after it has
// been filled.
#include "foundation/UDM.h"
#include "main/window/UMain.h"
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
};

QTEST_MAIN(TestProjectListSort)
#include "tst_projectlist_sort.moc"
