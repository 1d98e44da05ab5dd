// The order in which the section tree is built from the rows of a project:
// parents before children whatever the query order, siblings in row order,
// orphans and loops of parents at the top level, every row once.
#include "main/data/Sections.Core.h"

#include <QtTest>
#include <functional>

namespace {

// Rows from "id:parent" pairs, in the given order.
QList<TTSec> Rows(const QString& spec) {
    QList<TTSec> rows;
    for (const QString& pair : spec.split(' ', Qt::SkipEmptyParts)) {
        TTSec r;
        r.Id = pair.section(':', 0, 0).toInt();
        r.IdParent = pair.section(':', 1, 1).toInt();
        rows << r;
    }
    return rows;
}

// The tree as text: "id(child child(grandchild))" for each top-level row.
QString Shape(const QList<TTSec>& rows, const std::vector<SectionsCore::TTreeNode>& order) {
    std::vector<std::vector<int>> children(static_cast<size_t>(rows.size()));
    std::vector<int> top;
    for (const auto& n : order)
        (n.parent < 0 ? top : children[static_cast<size_t>(n.parent)]).push_back(n.row);
    std::function<QString(int)> show = [&](int row) {
        QString s = QString::number(rows[row].Id);
        const auto& kids = children[static_cast<size_t>(row)];
        if (kids.empty()) return s;
        QStringList parts;
        for (int k : kids)
            parts << show(k);
        return s + '(' + parts.join(' ') + ')';
    };
    QStringList parts;
    for (int t : top)
        parts << show(t);
    return parts.join(' ');
}

} // namespace

class TstSectionTree : public QObject {
    Q_OBJECT
private slots:
    void treeOrder_data();
    void treeOrder();
    void largeTreesAreBuilt();
};

void TstSectionTree::treeOrder_data() {
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("shape");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("flat keeps the row order") << "3:0 1:0 2:0" << "3 1 2";
    QTest::newRow("children under their parents") << "1:0 2:0 3:1 4:1 5:2" << "1(3 4) 2(5)";
    // ORDER BY IDPARENT puts the children of section 9 before section 9
    // itself when 9 hangs from a section of a smaller id.
    QTest::newRow("parent later in the rows") << "1:0 5:1 7:9 8:9 9:5" << "1(5(9(7 8)))";
    QTest::newRow("deep chain in reverse order") << "5:4 4:3 3:2 2:1 1:0" << "1(2(3(4(5))))";
    QTest::newRow("orphan at the top level") << "1:0 2:77 3:2" << "1 2(3)";
    QTest::newRow("own parent") << "1:0 2:2" << "1 2";
    QTest::newRow("loop of parents") << "1:0 2:3 3:2 4:3" << "1 2(3(4))";
    QTest::newRow("duplicate id counts once as parent") << "1:0 1:0 2:1" << "1(2) 1";
}

void TstSectionTree::treeOrder() {
    QFETCH(QString, rows);
    QFETCH(QString, shape);
    const QList<TTSec> r = Rows(rows);
    const auto order = SectionsCore::TreeOrder(r);
    QCOMPARE(Shape(r, order), shape);
    // Every row once, each parent placed before its children.
    QCOMPARE(order.size(), size_t(r.size()));
    std::vector<char> seen(static_cast<size_t>(r.size()), 0);
    for (const auto& n : order) {
        QVERIFY(!seen[static_cast<size_t>(n.row)]);
        if (n.parent >= 0) QVERIFY(seen[static_cast<size_t>(n.parent)]);
        seen[static_cast<size_t>(n.row)] = 1;
    }
}

void TstSectionTree::largeTreesAreBuilt() {
    // Two levels of 4,000 sections in the query order (by parent): every
    // child under its own parent.
    QList<TTSec> rows;
    for (int i = 1; i <= 4000; ++i) {
        TTSec r;
        r.Id = i;
        rows << r;
    }
    for (int i = 1; i <= 4000; ++i) {
        TTSec r;
        r.Id = 4000 + i;
        r.IdParent = i;
        rows << r;
    }
    const auto order = SectionsCore::TreeOrder(rows);
    QCOMPARE(order.size(), size_t(8000));
    int top = 0;
    for (const auto& n : order) {
        if (n.parent < 0) {
            ++top;
            continue;
        }
        QCOMPARE(rows[n.row].IdParent, rows[n.parent].Id);
    }
    QCOMPARE(top, 4000);
}

QTEST_APPLESS_MAIN(TstSectionTree)
#include "tst_section_tree.moc"
