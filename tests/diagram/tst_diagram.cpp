// The diagram layer without a window: controls by kind id, groups, alignment,
// z-order, undo, clipboard, our file format, class members, the spiral, link
// points, cropping of images and block libraries.
#include "foundation/Utils.h"
#include "main/pages/Diagram.Export.h"
#include "platform/diagram/Diagram.Image.h"
#include "platform/diagram/Diagram.Library.h"
#include "platform/diagram/Diagram.Scene.h"

#include "platform/WholeFile.h"
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {
// Inserts a control of the given kind at the rectangle's top-left corner, then applies the full
// rectangle as its geometry. When insertBlock refuses the kind it returns null and no geometry is
// set, which undoRedoNamedSteps relies on with an unknown kind.
DBlock* block(TDiagram& d, const QString& kind, QRectF g) {
    DBlock* b = d.insertBlock(kind, g.topLeft());
    if (b) b->setGeometry(g);
    return b;
}

// One rectangle record in the saved format: a 20 x 20 block at top 10, with id and left filled
// into %1 and %2 in that order. For example, rectangleJson(2, 30) gives id 2 at left 30.
QString rectangleJson(int id, int left) {
    return QStringLiteral("{\"type\":\"block\",\"kind\":\"TRectangleBlock\",\"id\":%1,\"left\":%2,"
                          "\"top\":10,\"width\":20,\"height\":20}")
        .arg(id)
        .arg(left);
}

// Groups nested depth levels deep, each holding the next group, and every
// hundredth level (and the innermost) a rectangle too.
QByteArray nestedGroupsJson(int depth) {
    QString s;
    // Reserves room for the text of about 160 characters per level up front, since it grows with
    // every level.
    s.reserve(depth * 160);
    for (int i = 0; i < depth; ++i) {
        // Groups get the odd ids 1, 3, …, 2·depth−1. Extra rectangles get the even ids 2i+2, and
        // the innermost rectangle gets 2·depth+1, so no two records share an id.
        s += QStringLiteral("{\"type\":\"block\",\"kind\":\"TGroupBlock\",\"id\":%1,\"members\":[")
                 .arg(2 * i + 1);
        // Levels 0, 100, 200 … get a rectangle placed before the next group, at left 0, 30, 60 ….
        // The trailing comma makes the next group a sibling member of that rectangle.
        if (i % 100 == 0) s += rectangleJson(2 * i + 2, i / 100 * 30) + u',';
    }
    // The innermost rectangle closes the chain. With the extra ones this gives (depth+99)/100 + 1
    // plain blocks; for a depth of 250 that is the rectangles at levels 0, 100 and 200 plus this
    // one, so 4.
    s += rectangleJson(2 * depth + 1, 0);
    // Each "]}" closes one group's members array and its object, one per level opened above.
    for (int i = 0; i < depth; ++i)
        s += QStringLiteral("]}");
    return s.toUtf8();
}

// Levels of groups below the controls of d, and how many plain blocks there are in all.
void nesting(const TDiagram& d, int& levels, int& plain) {
    // Both outputs are reset, so the same variables can be reused across calls.
    levels = plain = 0;
    // An explicit work list walks the tree without recursion, so even 20000 levels do not deepen
    // the call stack.
    QList<std::pair<DBlock*, int>> todo;
    // Only top-level blocks are seeded, at level 1. Lines are skipped.
    for (QGraphicsItem* it : d.controls())
        if (it->type() == ctBlock) todo.append({static_cast<DBlock*>(it), 1});
    while (!todo.isEmpty()) {
        // Taking from the end walks depth first. The order does not matter, because only the
        // maximum level and a count are kept.
        const auto [b, level] = todo.takeLast();
        // Every non-group counts as plain, whether it sits at the top or inside a group, and it
        // never raises the level.
        if (!b->isGroup()) {
            ++plain;
            continue;
        }
        // Only groups set the level. A top-level group holding a group that holds a rectangle
        // gives levels 2 and plain 1.
        levels = std::max(levels, level);
        for (DBlock* m : b->members())
            todo.append({m, level + 1});
    }
}

// Renders each member as its visibility number followed by the name in brackets, joined by commas,
// for example "0[id],2[Nombre]". Type names are not included, and an empty list gives an empty
// string.
QString membersText(const std::vector<UmlMember>& ms) {
    QStringList out;
    for (const UmlMember& m : ms)
        out << QString::number(static_cast<int>(m.visibility)) + u'[' + m.name + u']';
    return out.join(u',');
}
} // namespace

// Qt Test fixture. Each private slot runs as one test, and a slot ending in _data supplies the
// rows that the slot of the same name reads with QFETCH.
class TestDiagram : public QObject {
    Q_OBJECT
private slots:
    // One row per registered block kind and per line kind, each with the item type it must
    // produce. A type of 0 marks a kind that insertControl must refuse.
    void insertById_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("type");
        // TGroupBlock is left out here because a row of its own below expects insertion to be
        // refused.
        for (const QString& id : DBlockRegistry::ids())
            if (id != QLatin1String("TGroupBlock")) QTest::newRow(qPrintable(id)) << id << int(ctBlock);
        for (const QString& id : LineKindIds())
            QTest::newRow(qPrintable(id)) << id << int(ctLine);
        QTest::newRow("unknown") << QStringLiteral("TNoSuchBlock") << 0;
        QTest::newRow("group is not inserted") << QStringLiteral("TGroupBlock") << 0;
    }
    void insertById() {
        QFETCH(QString, kind);
        QFETCH(int, type);
        TDiagram d;
        QSignalSpy inserted(&d, &TDiagram::controlInserted);
        QGraphicsItem* it = d.insertControl(kind, QPointF(40, 40));
        // When insertion is refused, neither a control nor an undo step may appear.
        if (type == 0) {
            QVERIFY(!it);
            QCOMPARE(d.controlCount(), 0);
            QCOMPARE(d.undoStack()->count(), 0);
            return;
        }
        QVERIFY(it);
        QCOMPARE(it->type(), type);
        QCOMPARE(d.controlCount(), 1);
        QCOMPARE(inserted.count(), 1);
        // The new control must become the whole selection.
        QCOMPARE(d.selection(), QList<QGraphicsItem*>{it});
        QCOMPARE(d.undoStack()->undoText(), QStringLiteral("insert"));
        // Both DBlock and DLine carry kindId, so the cast follows the type that was already
        // checked.
        const QString stored =
            type == ctBlock ? static_cast<DBlock*>(it)->kindId : static_cast<DLine*>(it)->kindId;
        QCOMPARE(stored, kind);
    }

    // QVERIFY2 reports the id that is missing. Block ids are checked against the registry, and
    // line ids through IsLineKind.
    void requiredKindsRegistered() {
        for (const char* id :
             {"TUMLActorBlock", "TUMLUseCaseBlock", "TUMLClassBlock", "TTextBlock", "TDFSystem", "TDFSpiral"})
            QVERIFY2(DBlockRegistry::find(QString::fromLatin1(id)), id);
        for (const char* id : {"TUMLGenericLine_comm", "TUMLGenericLine_extends", "TUMLGenericLine_uses"})
            QVERIFY2(IsLineKind(QString::fromLatin1(id)), id);
    }

    void groupAndUngroup() {
        TDiagram d;
        DBlock* a = block(d, "TRectangleBlock", {10, 10, 50, 30});
        DBlock* b = block(d, "TEllipseBlock", {100, 80, 40, 40});
        DBlock* c = block(d, "TUMLActorBlock", {300, 300, 30, 60});
        d.selectOnly({a});
        // A single selected block cannot be grouped, and groupSelection then returns null.
        QVERIFY(!d.canGroup());
        QVERIFY(!d.groupSelection());
        d.selectOnly({a, b});
        QVERIFY(d.canGroup());
        DBlock* g = d.groupSelection();
        QVERIFY(g && g->isGroup());
        // Three blocks become the new group plus c.
        QCOMPARE(d.controlCount(), 2);
        // The group is the bounding box of a (10..60, 10..40) and b (100..140, 80..120): from
        // 10,10 to 140,120, so 130 x 110.
        QCOMPARE(g->geometry(), QRectF(10, 10, 130, 110));
        QCOMPARE(a->geometry(), QRectF(10, 10, 50, 30));
        // Members keep their scene geometry when grouped.
        QCOMPARE(b->geometry(), QRectF(100, 80, 40, 40));
        QVERIFY(a->inGroup() && !c->inGroup());
        QCOMPARE(d.undoStack()->undoText(), QStringLiteral("group"));
        // Moving the group moves its members.
        g->setPos(g->pos() + QPointF(5, 7));
        // Moving the group by (5, 7) moves b from (100, 80) to (105, 87).
        QCOMPARE(b->geometry(), QRectF(105, 87, 40, 40));
        // A group inside a group cannot be ungrouped on its own.
        d.selectOnly({g, c});
        // The outer group wraps the inner group g together with c.
        DBlock* outer = d.groupSelection();
        QVERIFY(outer);
        QVERIFY(g->inGroup());
        d.selectOnly({outer});
        QVERIFY(d.canUngroup());
        // Ungrouping the outer group gives back g and c as two top-level controls.
        QVERIFY(d.ungroupSelection());
        QCOMPARE(d.controlCount(), 2);
        d.selectOnly({g});
        // With g at the top level now, ungrouping it releases a and b, making three controls.
        QVERIFY(d.ungroupSelection());
        QCOMPARE(d.controlCount(), 3);
        // a still carries the (5, 7) shift it got when its group was moved.
        QCOMPARE(a->geometry(), QRectF(15, 17, 50, 30));
        QVERIFY(!a->inGroup());
        // A released member becomes selectable on its own again.
        QVERIFY(a->flags() & QGraphicsItem::ItemIsSelectable);
        d.selectOnly({a});
        QVERIFY(!d.canUngroup());
    }

    void alignment_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<QRectF>>("expected");
        // Blocks (selected in this order): A (10,10,40,20), B (100,50,60,30), C (40,200,20,10).
        QTest::newRow("left") << int(alignLeftEdge)
                              << QList<QRectF>{{10, 10, 40, 20}, {10, 50, 60, 30}, {10, 200, 20, 10}};
        // A's right edge is at 50, so B (width 60) moves to −10 and C (width 20) moves to 30. A is
        // the reference in every row and never moves.
        QTest::newRow("right") << int(alignRightEdge)
                               << QList<QRectF>{{10, 10, 40, 20}, {-10, 50, 60, 30}, {30, 200, 20, 10}};
        QTest::newRow("top") << int(alignTopEdge)
                             << QList<QRectF>{{10, 10, 40, 20}, {100, 10, 60, 30}, {40, 10, 20, 10}};
        // A's bottom is at 30, so B (height 30) moves to top 0 and C (height 10) moves to top 20.
        QTest::newRow("bottom") << int(alignBottomEdge)
                                << QList<QRectF>{{10, 10, 40, 20}, {100, 0, 60, 30}, {40, 20, 20, 10}};
        // A's centre x is 30, so B's left becomes 30 − 30 = 0 and C's becomes 30 − 10 = 20.
        QTest::newRow("horizontal centres")
            << int(alignHorzCenter) << QList<QRectF>{{10, 10, 40, 20}, {0, 50, 60, 30}, {20, 200, 20, 10}};
        // A's centre y is 20, so B's top becomes 20 − 15 = 5 and C's becomes 20 − 5 = 15.
        QTest::newRow("vertical centres")
            << int(alignVertCenter) << QList<QRectF>{{10, 10, 40, 20}, {100, 5, 60, 30}, {40, 15, 20, 10}};
        // Only widths change, to A's 40. Positions and heights stay as they were.
        QTest::newRow("same width") << int(sameWidth)
                                    << QList<QRectF>{{10, 10, 40, 20}, {100, 50, 40, 30}, {40, 200, 40, 10}};
        // Both sides take A's size of 40 x 20, and the top-left corners stay where they were.
        QTest::newRow("same size") << int(sameSize)
                                   << QList<QRectF>{{10, 10, 40, 20}, {100, 50, 40, 20}, {40, 200, 40, 20}};
        // Sorted by left: A 10..50, C 40..60, B 100..160; total width 120 over span 150: gaps of 15.
        QTest::newRow("space horizontally")
            << int(spaceEquallyHorz) << QList<QRectF>{{10, 10, 40, 20}, {100, 50, 60, 30}, {65, 200, 20, 10}};
        // Sorted by top: A 10..30, B 50..80, C 200..210; heights 60 over span 200: gaps of 70.
        QTest::newRow("space vertically")
            << int(spaceEquallyVert)
            << QList<QRectF>{{10, 10, 40, 20}, {100, 100, 60, 30}, {40, 200, 20, 10}};
    }
    void alignment() {
        QFETCH(int, kind);
        QFETCH(QList<QRectF>, expected);
        TDiagram d;
        DBlock* a = block(d, "TRectangleBlock", {10, 10, 40, 20});
        DBlock* b = block(d, "TRectangleBlock", {100, 50, 60, 30});
        DBlock* c = block(d, "TRectangleBlock", {40, 200, 20, 10});
        // Selection is rebuilt one block at a time in the order A, B, C, matching the order the
        // rows assume.
        d.clearSelection();
        a->setSelected(true);
        b->setSelected(true);
        c->setSelected(true);
        // The saved bytes serve as a snapshot, so the single undo afterwards must restore every
        // block exactly.
        const QByteArray before = d.save();
        d.align(kind);
        QCOMPARE(a->geometry(), expected[0]);
        QCOMPARE(b->geometry(), expected[1]);
        QCOMPARE(c->geometry(), expected[2]);
        QCOMPARE(d.undoStack()->undoText(), QStringLiteral("align"));
        // All three moves form one undo step.
        d.undoStack()->undo();
        QCOMPARE(d.save(), before);
    }

    void textAlignmentAndNames() {
        TDiagram d;
        DBlock* a = block(d, "TRectangleBlock", {10, 10, 40, 20});
        d.selectOnly({a});
        // Text and vertical alignment go through the same align() entry point but change the first
        // cell's alignment rather than the geometry. The value 2 is read back for both.
        d.align(TextAlignRight);
        d.align(VertAlignBot);
        QCOMPARE(a->cells[0].hAlign, 2);
        QCOMPARE(a->cells[0].vAlign, 2);
        QSet<QString> names;
        // A name is collected for every id below DAlignCount. The set must end up with 19 entries,
        // none of them an empty string.
        for (int i = 0; i < DAlignCount; ++i)
            names << AlignName(i);
        QCOMPARE(names.size(), 19);
        QVERIFY(!names.contains(QString()));
    }

    void zOrder() {
        TDiagram d;
        DBlock* a = block(d, "TRectangleBlock", {0, 0, 10, 10});
        DBlock* b = block(d, "TRectangleBlock", {0, 0, 10, 10});
        DBlock* c = block(d, "TRectangleBlock", {0, 0, 10, 10});
        // controls() lists items back to front, so a front-most item comes last.
        QCOMPARE(d.controls(), (QList<QGraphicsItem*>{a, b, c}));
        d.selectOnly({a});
        d.bringToFront();
        // bringToFront moves a to the end of the list.
        QCOMPARE(d.controls(), (QList<QGraphicsItem*>{b, c, a}));
        d.selectOnly({c});
        d.sendToBack();
        // sendToBack moves c to the start.
        QCOMPARE(d.controls(), (QList<QGraphicsItem*>{c, b, a}));
        // The order survives saving and loading.
        TDiagram e;
        QCOMPARE(e.load(d.save()), DLoadResult::Ok);
        // Comparing the saved bytes of the reloaded diagram with the original checks that stacking
        // order survives the round trip.
        QCOMPARE(e.save(), d.save());
    }

    void undoRedoNamedSteps() {
        TDiagram d;
        const QByteArray empty = d.save();
        // An unknown kind yields null and records no step.
        DBlock* a = block(d, "TUseCaseMissing", {0, 0, 1, 1});
        QVERIFY(!a);
        a = block(d, "TUMLUseCaseBlock", {20, 20, 120, 50});
        const QByteArray inserted = d.save();
        // beginChange and endChange wrap a direct setGeometry so that it becomes one undo step
        // named "move".
        d.beginChange();
        a->setGeometry(QRectF(200, 100, 120, 50));
        d.endChange(QStringLiteral("move"));
        d.selectOnly({a});
        d.setSelectionAngle(100); // snapped to 90
        QCOMPARE(a->angle(), 90);
        // The three steps are insert, move and rotate.
        QCOMPARE(d.undoStack()->count(), 3);
        QCOMPARE(d.undoStack()->undoText(), QStringLiteral("rotate"));
        d.undoStack()->undo();
        // Undoing rotate and then move leaves the diagram exactly as it was saved right after the
        // insert.
        d.undoStack()->undo();
        QCOMPARE(d.save(), inserted);
        // The block is read through controls() rather than the earlier pointer a, so the check
        // holds whether undo kept the object or rebuilt it.
        auto* again = static_cast<DBlock*>(d.controls().first());
        QCOMPARE(again->geometry(), QRectF(20, 20, 120, 50));
        d.undoStack()->redo();
        QCOMPARE(static_cast<DBlock*>(d.controls().first())->geometry(), QRectF(200, 100, 120, 50));
        d.undoStack()->undo();
        // Undoing move and then insert leaves the original empty diagram.
        d.undoStack()->undo();
        QCOMPARE(d.save(), empty);
        QCOMPARE(d.controlCount(), 0);
        // A change that changes nothing is no step.
        d.undoStack()->clear();
        // A begin/end pair with nothing changed in between must add no step.
        d.beginChange();
        d.endChange(QStringLiteral("nothing"));
        QCOMPARE(d.undoStack()->count(), 0);
    }

    void deleteKeepsLinesUnlinked() {
        TDiagram d;
        DBlock* a = block(d, "TUMLActorBlock", {10, 10, 30, 60});
        DBlock* b = block(d, "TUMLUseCaseBlock", {200, 10, 120, 50});
        DLine* l = d.insertLine("TUMLGenericLine_comm", {0, 0}, {1, 1});
        // Link point 1 of the actor and link point 3 of the use case are used.
        l->linkSource(a, 1);
        l->linkTarget(b, 3);
        d.selectOnly({a});
        // Deleting the actor removes only the block. The line stays, its source is cleared and its
        // target is kept.
        d.deleteSelection();
        QCOMPARE(d.controlCount(), 2);
        QVERIFY(!l->source());
        QCOMPARE(l->target(), b);
        // One undo brings back both the actor and the line's link to it.
        d.undoStack()->undo();
        QCOMPARE(d.controlCount(), 3);
        // After undo the restored line is linked to the restored actor again.
        for (QGraphicsItem* it : d.controls())
            if (it->type() == ctLine) QVERIFY(static_cast<DLine*>(it)->source());
    }

    void linkedLineFollowsBlock() {
        TDiagram d;
        DBlock* sys = block(d, "TDFSystem", {100, 100, 200, 240});
        // A TDFSystem block exposes exactly one link point.
        QCOMPARE(sys->linkPoints().size(), size_t(1));
        DBlock* actor = block(d, "TUMLActorBlock", {0, 0, 30, 60});
        DLine* l = d.insertLine("TDiagramLine", {0, 0}, {1, 1});
        l->linkSource(actor, 2);
        l->linkTarget(sys, 0);
        // That point is the top centre: 100 + 200/2 = 200, at top 100.
        QCOMPARE(l->points().last(), QPointF(200, 100));
        sys->setGeometry(QRectF(300, 150, 100, 50));
        // After the box becomes (300, 150, 100, 50), the top centre is 300 + 50 = 350 at 150, and
        // the linked end moves with it.
        QCOMPARE(l->points().last(), QPointF(350, 150));
        // Actor link point 2 is the bottom centre of (0, 0, 30, 60), which is (15, 60).
        QCOMPARE(l->points().first(), QPointF(15, 60));
        // Spiral: the same single link point, on a stretched box.
        DBlock* sp = block(d, "TDFSpiral", {0, 400, 200, 100});
        // 0 + 200/2 = 100, at top 400.
        QCOMPARE(sp->linkPointScene(0), QPointF(100, 400));
    }

    void saveAndReloadGiveTheSameDiagram() {
        TDiagram d;
        // Non-default settings across units, snap grid, ruler, paper, orientation and margin, so
        // the reloaded settings can be compared as a whole.
        DSettings s;
        s.measUnit = 1;
        s.snapGrid.active = true;
        s.snapGrid.sizeX = 10;
        s.snapGrid.sizeY = 5;
        s.topRuler.visible = true;
        s.topRuler.color = QColor(10, 20, 30);
        s.paperId = QPageSize::Letter;
        s.orientation = 1;
        s.marginLeft = 12.5;
        d.setSettings(s);
        DBlock* cls = block(d, "TUMLClassBlock", {40, 40, 160, 120});
        // RebuildUMLClassBlock turns these lines into the attributes and operations lists.
        cls->stringData = QStringLiteral("- id\n+ Nombre\n+ Guardar()\n# Carga(x: Integer)");
        RebuildUMLClassBlock(*cls);
        // Non-ASCII characters and double quotes exercise the escaping in the saved text.
        cls->cells[0].text = QStringLiteral("Cliente «ñ» \"x\"");
        cls->shadow.visible = true;
        cls->shadow.hOffset = -6;
        // A pen colour with an alpha of 128 checks that transparency is saved.
        cls->pen.color = QColor(200, 0, 0, 128);
        cls->pen.width = 2;
        cls->brush.color = Qt::yellow;
        cls->font.bold = true;
        DBlock* uc = block(d, "TUMLUseCaseBlock", {300, 40, 120, 50});
        uc->setAngle(45);
        uc->cells[0].ownFont = true;
        uc->cells[0].font.size = 14;
        DBlock* a = block(d, "TRectangleBlock", {300, 300, 40, 40});
        DBlock* b = block(d, "TEllipseBlock", {400, 300, 40, 40});
        d.selectOnly({a, b});
        d.groupSelection();
        DLine* l = d.insertLine("TUMLGenericLine_extends", {0, 0}, {1, 1});
        // The middle point (250, 250) is a bend that must survive. The linked end points are then
        // set by the links.
        l->setPoints({{0, 0}, {250, 250}, {1, 1}});
        l->linkSource(cls, 1);
        l->linkTarget(b, 0);
        l->sourceArrow = asDiamond;
        const QByteArray saved = d.save();
        // isOurFormat must recognise the bytes that save() produces.
        QVERIFY(TDiagram::isOurFormat(saved));

        TDiagram e;
        QCOMPARE(e.load(saved), DLoadResult::Ok);
        QVERIFY(!e.readOnly());
        QCOMPARE(e.settings(), s);
        QCOMPARE(e.controlCount(), 4);
        // A byte-identical save after load is the main round-trip check. The checks below look at
        // particular fields.
        QCOMPARE(e.save(), saved);
        DBlock* cls2 = nullptr;
        DLine* l2 = nullptr;
        for (QGraphicsItem* it : e.controls()) {
            if (it->type() == ctBlock && static_cast<DBlock*>(it)->isUmlClass())
                cls2 = static_cast<DBlock*>(it);
            if (it->type() == ctLine) l2 = static_cast<DLine*>(it);
        }
        QVERIFY(cls2 && l2);
        QCOMPARE(membersText(cls2->attributes), membersText(cls->attributes));
        QCOMPARE(cls2->cells[0].text, cls->cells[0].text);
        QCOMPARE(cls2->pen, cls->pen);
        QCOMPARE(l2->source(), cls2);
        // The line's target b lies inside the group after reload, so links must resolve to group
        // members.
        QVERIFY(l2->target() && l2->target()->inGroup());
        QCOMPARE(l2->points().size(), 3);
        // The reloaded line still follows its block.
        cls2->setGeometry(QRectF(0, 0, 160, 120));
        // Link point 1 of (0, 0, 160, 120) is the right-middle point (160, 60).
        QCOMPARE(l2->points().first(), QPointF(160, 60));
    }

    void notOurFormat_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("result");
        // Only empty input gives Empty. Every other row, including a version of 99 and JSON cut
        // off mid-record, gives Foreign.
        QTest::newRow("empty") << QByteArray() << int(DLoadResult::Empty);
        QTest::newRow("binary of another program")
            << QByteArray("\x07TPF0\x0bTatDiagram\x00\x01", 16) << int(DLoadResult::Foreign);
        QTest::newRow("json array") << QByteArray("[1,2]") << int(DLoadResult::Foreign);
        QTest::newRow("other json") << QByteArray("{\"controls\":[]}") << int(DLoadResult::Foreign);
        QTest::newRow("newer version")
            << QByteArray("{\"format\":\"murelo-diagram\",\"version\":99,\"controls\":[]}")
            << int(DLoadResult::Foreign);
        QTest::newRow("cut short") << QByteArray(
                                          "{\"format\":\"murelo-diagram\",\"version\":1,\"controls\":[{\"ty")
                                   << int(DLoadResult::Foreign);
    }
    void notOurFormat() {
        QFETCH(QByteArray, data);
        QFETCH(int, result);
        TDiagram d;
        // The diagram starts with a block, so a failed load must still clear it.
        block(d, "TRectangleBlock", {0, 0, 10, 10});
        QCOMPARE(int(d.load(data)), result);
        QCOMPARE(d.controlCount(), 0);
        // Foreign input makes the diagram read-only, while empty input leaves it editable.
        QCOMPARE(d.readOnly(), result == int(DLoadResult::Foreign));
        // Loading leaves no undo steps behind.
        QCOMPARE(d.undoStack()->count(), 0);
        if (d.readOnly()) {
            // While read-only, both insertBlock and paste are refused.
            QVERIFY(!d.insertBlock("TRectangleBlock", {0, 0}));
            QVERIFY(!d.paste());
        }
        // Loading a diagram of ours afterwards makes it editable again.
        TDiagram ok;
        block(ok, "TTextBlock", {5, 5, 50, 20});
        QCOMPARE(d.load(ok.save()), DLoadResult::Ok);
        QVERIFY(!d.readOnly());
        QCOMPARE(d.controlCount(), 1);
    }

    void unknownKindsAreSkipped() {
        TDiagram d;
        const QByteArray data =
            "{\"format\":\"murelo-diagram\",\"version\":1,\"controls\":[\n"
            "            "
            "{\"type\":\"block\",\"kind\":\"TFuture\",\"id\":1,\"left\":0,\"top\":0,\"width\":5,\"height\":5}"
            ",\n"
            "            "
            "{\"type\":\"block\",\"kind\":\"TTextBlock\",\"id\":2,\"left\":10,\"top\":20,\"width\":50,"
            "\"height\":30,\"cells\":[{\"text\":\"hola\"}]},\n"
            "            {\"type\":\"line\",\"kind\":\"TDiagramLine\",\"id\":3,\"points\":[[0,0]]}]}";
        // Load reports Ok even though the TFuture block and the line with a single point are both
        // left out. Only the text block survives, with its text and geometry intact.
        QCOMPARE(d.load(data), DLoadResult::Ok);
        QCOMPARE(d.controlCount(), 1);
        auto* b = static_cast<DBlock*>(d.controls().first());
        QCOMPARE(b->cells[0].text, QStringLiteral("hola"));
        QCOMPARE(b->geometry(), QRectF(10, 20, 50, 30));
    }

    void damagedGeometryIsBounded() {
        TDiagram d;
        const QByteArray data = "{\"format\":\"murelo-diagram\",\"version\":1,\"controls\":["
                                "{\"type\":\"block\",\"kind\":\"TRectangleBlock\",\"id\":1,\"left\":-1e300,"
                                "\"top\":5,\"width\":1e12,\"height\":-7}]}";
        QCOMPARE(d.load(data), DLoadResult::Ok);
        auto* b = static_cast<DBlock*>(d.controls().first());
        // Damaged values are bounded: left −1e300 becomes −20000, width 1e12 becomes 20000, height
        // −7 becomes 1, and top 5 is kept.
        QCOMPARE(b->geometry(), QRectF(-20000, 5, 20000, 1));
    }

    void deepGroupsAreBounded_data() {
        QTest::addColumn<int>("depth");
        // Rows at the bound, one level past it, and far past it.
        QTest::newRow("within the bound") << kMaxGroupDepth;
        QTest::newRow("one level more") << kMaxGroupDepth + 1;
        QTest::newRow("20000 levels") << 20000;
    }
    void deepGroupsAreBounded() {
        QFETCH(int, depth);
        const QByteArray data =
            "{\"format\":\"murelo-diagram\",\"version\":1,\"controls\":[" + nestedGroupsJson(depth) + "]}";
        TDiagram d;
        // Load succeeds even when the groups are too deep.
        QCOMPARE(d.load(data), DLoadResult::Ok);
        // Said when groups were taken apart, and only then.
        QCOMPARE(d.flattened(), depth > kMaxGroupDepth);
        int levels = 0, plain = 0;
        nesting(d, levels, plain);
        // For 20000 levels this is 200 + 1 = 201 plain blocks, the same count nestedGroupsJson
        // builds.
        const int blocks = (depth + 99) / 100 + 1;
        // The kept depth is capped at kMaxGroupDepth.
        QCOMPARE(levels, std::min(depth, kMaxGroupDepth));
        QCOMPARE(plain, blocks); // no block is lost
        // What is saved reads back the same, and the clipboard and undo paths
        // take the same bound.
        const QByteArray saved = d.save();
        TDiagram e;
        QCOMPARE(e.load(saved), DLoadResult::Ok);
        // What was saved after flattening is already within the bound, so reloading it flattens
        // nothing.
        QVERIFY(!e.flattened());
        QCOMPARE(e.save(), saved);
        // Selecting every top-level control and copying puts the whole tree on the clipboard.
        d.selectOnly(d.controls());
        d.copy();
        TDiagram f;
        QVERIFY(f.paste());
        nesting(f, levels, plain);
        QCOMPARE(levels, std::min(depth, kMaxGroupDepth));
        QCOMPARE(plain, blocks);
        // The paste is one undo step. Undo empties f, and redo restores its single top-level
        // group.
        f.undoStack()->undo();
        QCOMPARE(f.controlCount(), 0);
        f.undoStack()->redo();
        QCOMPARE(f.controlCount(), 1);
    }

    void deepSceneIsSavedBounded() {
        // Groups nested in the scene by code, deeper than grouping allows.
        TDiagram d;
        DBlock* outer = nullptr;
        DBlock* parent = nullptr;
        const int depth = 3000;
        for (int i = 0; i < depth; ++i) {
            // The groups are built directly with new and setParentItem, bypassing groupSelection
            // and its depth check.
            auto* g = new DBlock(QStringLiteral("TGroupBlock"));
            if (parent) {
                g->setParentItem(parent);
            } else {
                // Only the outermost group is added to the scene. Every deeper group hangs from
                // its parent item.
                d.addItem(g);
                outer = g;
            }
            // Each level gets a rectangle leaf, so the plain count equals the depth.
            auto* leaf = new DBlock(QStringLiteral("TRectangleBlock"));
            leaf->setParentItem(g);
            parent = g;
        }
        QVERIFY(outer);
        TDiagram e;
        // Saving the 3000-level scene and loading it must give exactly kMaxGroupDepth levels while
        // keeping all 3000 rectangles.
        QCOMPARE(e.load(d.save()), DLoadResult::Ok);
        int levels = 0, plain = 0;
        nesting(e, levels, plain);
        QCOMPARE(levels, kMaxGroupDepth);
        QCOMPARE(plain, depth);
    }

    void groupingStopsAtTheBound() {
        TDiagram d;
        DBlock* g = block(d, "TRectangleBlock", {10, 10, 20, 20});
        // Each pass wraps the previous group and a new ellipse in a new group, one level deeper.
        // After the loop g is kMaxGroupDepth levels deep.
        for (int level = 1; level <= kMaxGroupDepth; ++level) {
            DBlock* b = block(d, "TEllipseBlock", {10.0 + 30 * level, 10, 20, 20});
            d.selectOnly({g, b});
            QVERIFY(d.canGroup());
            g = d.groupSelection();
            QVERIFY(g);
        }
        DBlock* b = block(d, "TEllipseBlock", {10, 100, 20, 20});
        d.selectOnly({g, b});
        // One more level is refused by both canGroup and groupSelection, leaving g and b as two
        // separate controls.
        QVERIFY(!d.canGroup());
        QVERIFY(!d.groupSelection());
        QCOMPARE(d.controlCount(), 2);
    }

    void hugeDiagramImageIsBounded() {
        TDiagram d;
        // The two blocks span 40050 units each way, far more than the image side allows.
        block(d, "TRectangleBlock", {-20000, -20000, 50, 50});
        block(d, "TRectangleBlock", {20000, 20000, 50, 50});
        QElapsedTimer t;
        t.start();
        const QImage img = RenderDiagram(d);
        QVERIFY(!img.isNull());
        // Each side may exceed kMaxImageSide by at most 20 pixels.
        QVERIFY(img.width() <= kMaxImageSide + 20 && img.height() <= kMaxImageSide + 20);
        // With 21 pixels taken off each side, the pixel count must stay within kMaxImagePixels.
        QVERIFY(double(img.width() - 21) * (img.height() - 21) <= kMaxImagePixels);
        // The content is square, so an equal width and height shows that the scaling kept its
        // proportions.
        QCOMPARE(img.width(), img.height()); // proportions kept
        // Rendering must take under 10 seconds, and the elapsed time is printed on failure.
        QVERIFY2(t.elapsed() < 10000, qPrintable(QString::number(t.elapsed())));
        // Both far corners are drawn.
        QVERIFY(TUtils::AdjustPngRect(img).width() > img.width() - 30);
    }

    void svgTitleIsEscaped() {
        QTemporaryDir dir;
        TDiagram d;
        block(d, "TRectangleBlock", {10, 10, 50, 50});
        // The file name holds the XML special characters <, >, & and ". The title is checked to be
        // this name without ".svg".
        const QString file = dir.filePath("a<b>&\"c\".svg");
        ExportDiagramSvg(d, file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&f);
        QString title;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("title"))
                title = xml.readElementText();
        }
        // The XML reader must parse the file without error, and the title must read back
        // unescaped, exactly as in the name.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(title, QStringLiteral("a<b>&\"c\""));
    }

    void copyAndPaste() {
        TDiagram d;
        DBlock* a = block(d, "TUMLActorBlock", {10, 10, 30, 60});
        DBlock* b = block(d, "TUMLUseCaseBlock", {200, 10, 120, 50});
        DLine* l = d.insertLine("TUMLGenericLine_comm", {0, 0}, {1, 1});
        l->linkSource(a, 1);
        l->linkTarget(b, 3);
        d.selectOnly({a, b, l});
        d.copy();
        // Paste adds copies of all three controls, which then become the selection.
        QVERIFY(d.paste());
        QCOMPARE(d.controlCount(), 6);
        QCOMPARE(d.selection().size(), 3);
        DLine* pasted = d.selectedLines().value(0);
        QVERIFY(pasted && pasted != l);
        // The pasted line links to the pasted actor, not the original one.
        QVERIFY(pasted->source() && pasted->source() != a);
        // The copy is offset by 16 on both axes, so the actor moves from (10, 10) to (26, 26).
        QCOMPARE(pasted->source()->geometry(), QRectF(26, 26, 30, 60));
        // Cut removes the three pasted controls as one step named "delete".
        d.cut();
        QCOMPARE(d.controlCount(), 3);
        QCOMPARE(d.undoStack()->undoText(), QStringLiteral("delete"));
        // The clipboard still holds the copy, so pasting again works.
        QVERIFY(d.paste());
        QCOMPARE(d.controlCount(), 6);
    }

    void classMembers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("operations");
        // Visibility: 0 private, 1 protected, 2 public.
        QTest::newRow("grouped by visibility") << "+ Nombre\n- id\n+ Guardar()\n# Carga(x: Integer)"
                                               << "0[id],2[Nombre]"
                                               << "1[ Carga],2[ Guardar]";
        // Blank and whitespace-only lines are skipped, and a trailing \r does not stay in a name.
        QTest::newRow("blank lines") << "- a\n\n   \n+ b\r\n\r\n# c()"
                                     << "0[a],2[b]"
                                     << "1[ c]";
        // An operation's name keeps the blank after its visibility mark and ends at "(". The ":
        // Integer" part does not become part of the name.
        QTest::newRow("operation keeps the blank") << "+ Suma(a, b): Integer"
                                                   << ""
                                                   << "2[ Suma]";
        // Attribute names are trimmed on both sides, and a duplicate is kept as a second entry.
        QTest::newRow("attribute trimmed") << "-nombre\n   - nombre   "
                                           << "0[nombre],0[nombre]"
                                           << "";
        // Lines starting with any character other than -, # or + are dropped, even one that looks
        // like an operation.
        QTest::newRow("other first characters") << "* nota\nx\n~ y()\n- ok"
                                                << "0[ok]"
                                                << "";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "";
        // The first "(" makes the line an operation, and the name keeps the space before it.
        QTest::newRow("parenthesis later") << "#lista (vacía"
                                           << ""
                                           << "1[lista ]";
    }
    void classMembers() {
        QFETCH(QString, text);
        QFETCH(QString, attributes);
        QFETCH(QString, operations);
        TDiagram d;
        DBlock* c = d.insertBlock("TUMLClassBlock", {0, 0});
        // An existing "old" attribute must vanish, because the expected results never contain it.
        c->attributes.push_back({QStringLiteral("old"), UmlVisibility::uvPublic, {}});
        c->stringData = text;
        RebuildUMLClassBlock(*c);
        QCOMPARE(membersText(c->attributes), attributes);
        QCOMPARE(membersText(c->operations), operations);
        // Operations get no typeName, even when a return type is written after the parenthesis.
        for (const UmlMember& m : c->operations)
            QVERIFY(m.typeName.isEmpty());
    }

    void spiralPoints() {
        const QList<QPointF> pts = SpiralPoints();
        // Points 0, 120 and 240 are checked at angles of 0, 15 and 30 radians and radii of 0, 25
        // and 50 around (50, 50).
        QCOMPARE(pts.size(), 241);
        QCOMPARE(pts.first(), QPointF(50, 50));
        QVERIFY(qFuzzyCompare(pts.last().x(), 50 + 50 * std::cos(30.0)));
        QVERIFY(qFuzzyCompare(pts.last().y(), 50 + 50 * std::sin(30.0)));
        // Point 120: half the radius at 15 radians.
        QVERIFY(qFuzzyCompare(pts[120].x(), 50 + 25 * std::cos(15.0)));
        // Every point stays inside the 100 x 100 box.
        for (const QPointF& p : pts)
            QVERIFY(p.x() >= 0 && p.x() <= 100 && p.y() >= 0 && p.y() <= 100);
    }

    void cropRect_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QRect>("expected");
        // A blank picture crops to the 4 x 4 rectangle at the origin.
        QTest::newRow("blank") << "blank.png" << QRect(0, 0, 4, 4);
        QTest::newRow("middle") << "middle.png" << QRect(6, 4, 12, 10);
        QTest::newRow("content on the edges is kept") << "edges.png" << QRect(0, 0, 12, 10);
        QTest::newRow("near the left") << "nearleft.png" << QRect(3, 2, 11, 12);
    }
    void cropRect() {
        QFETCH(QString, file);
        QFETCH(QRect, expected);
        // MURELO_FIXTURES gives the directory the fixture images are read from.
        QImage img(QStringLiteral(MURELO_FIXTURES "/diagram/") + file);
        QVERIFY(!img.isNull());
        QCOMPARE(TUtils::AdjustPngRect(img), expected);
    }

    void imagesOfADiagram() {
        QTemporaryDir dir;
        TDiagram d;
        DBlock* a = block(d, "TRectangleBlock", {100, 100, 50, 40});
        d.selectOnly({a});
        // The PNG is rendered from the diagram and cropped around its content.
        AdjustDiagramPng(d, dir.filePath("a.png"));
        const QImage png(dir.filePath("a.png"));
        // 50 x 40 block with a 1-pixel pen: content 51 x 41 at most, plus the margins.
        QVERIFY2(png.width() >= 55 && png.width() <= 61, qPrintable(QString::number(png.width())));
        QVERIFY(png.height() >= 45 && png.height() <= 51);
        // The top-left pixel lies in the margin and must be white.
        QCOMPARE(png.pixelColor(0, 0), QColor(Qt::white));
        QVERIFY(a->isSelected()); // the selection is back after rendering
        QVERIFY(ExportDiagramImage(d, dir.filePath("a.bmp")));
        // The BMP export has the same size as the PNG.
        QCOMPARE(QImage(dir.filePath("a.bmp")).size(), png.size());
        QVERIFY(ExportDiagramImage(d, dir.filePath("a.svg")));
        QFile svg(dir.filePath("a.svg"));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QVERIFY(svg.readAll().contains("<svg"));
        // An upper-case ".PNG" extension is refused, and no file is created.
        QVERIFY(!ExportDiagramImage(d, dir.filePath("a.PNG")));
        QVERIFY(!QFile::exists(dir.filePath("a.PNG")));
        // A missing directory is reported as an exception: FileError for the PNG and
        // DiagramImageError for the exported SVG.
        QVERIFY_THROWS_EXCEPTION(FileError, AdjustDiagramPng(d, dir.filePath("missing/dir/a.png")));
        QVERIFY_THROWS_EXCEPTION(DiagramImageError, ExportDiagramImage(d, dir.filePath("missing/dir/a.svg")));
        // An empty diagram gives the 4 x 4 picture.
        TDiagram empty;
        AdjustDiagramPng(empty, dir.filePath("e.png"));
        QCOMPARE(QImage(dir.filePath("e.png")).size(), QSize(4, 4));
    }

    void pages() {
        TDiagram d;
        QCOMPARE(d.pageCount(), 1);
        const QRectF pr = d.printablePixels();
        // At 96 pixels per inch, the 25.4 mm margin is 96 pixels.
        QVERIFY(qAbs(pr.left() - 96) < 0.01); // 25.4 mm margin
        // The page area starts at the origin and has the size of the printable area.
        QCOMPARE(d.pageArea(), QRectF(QPointF(0, 0), pr.size()));
        // Content in the first page's area, even near the origin, is on page 1.
        d.insertBlock("TRectangleBlock", {5, 5});
        QCOMPARE(d.pageCount(), 1);
        QCOMPARE(d.pageSceneRect(1).topLeft(), QPointF(0, 0));
        d.insertBlock("TRectangleBlock", {pr.width() + 10, 100});
        // A block placed just past the first page's width adds a second page, starting at
        // pr.width().
        QCOMPARE(d.pageCount(), 2);
        QCOMPARE(d.pageSceneRect(2).left(), pr.width());
        // Content left of the origin is not lost: the pages start there.
        d.insertBlock("TRectangleBlock", {-150, 100});
        QCOMPARE(d.pageCount(), 2); // the span is still under two page widths
        QVERIFY(d.pageSceneRect(1).left() < -150);
    }

    void safeLibraryNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        // A name with a space is allowed. Empty, blank, path-climbing, separator, leading-dot and
        // control-character names are refused.
        QTest::newRow("plain") << "Caja roja" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << "   " << false;
        QTest::newRow("parent") << ".." << false;
        QTest::newRow("climbs") << "../../etc/x" << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("hidden") << ".x" << false;
        QTest::newRow("control") << "a\tb" << false;
    }
    void safeLibraryNames() {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(DLibrary::SafeName(name), safe);
    }

    void libraryBlocks() {
        QTemporaryDir dir;
        // The draw directory is passed with a trailing slash, and the library folders are created
        // beneath it.
        const QString draw = dir.path() + u'/';
        TDiagram d;
        DBlock* a = block(d, "TRectangleBlock", {10, 10, 40, 20});
        DBlock* b = block(d, "TUMLActorBlock", {80, 10, 30, 60});
        d.selectOnly({a, b});
        DBlock* g = d.groupSelection();
        QString err;
        // A name that climbs out of the folder is refused with an empty path and an error text,
        // and nothing is written.
        QVERIFY(DLibrary::Store(draw, "Default", "../fuera", "Basic", d, g, &err).isEmpty());
        QVERIFY(!err.isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 0);
        // A disk that fills up: said, and no block file is left behind.
        WholeFile::SetWriteLimitForTests(10);
        QVERIFY(DLibrary::Store(draw, "Default", "Pareja", "Mis bloques", d, g, &err).isEmpty());
        WholeFile::SetWriteLimitForTests(-1);
        QVERIFY2(err.contains("no queda espacio en el disco"), qPrintable(err));
        // The failed store leaves no file in dlib_Default.
        QVERIFY(QDir(draw + "dlib_Default").entryList(QDir::Files).isEmpty());
        const QString file = DLibrary::Store(draw, "Default", "Pareja", "Mis bloques", d, g, &err);
        // A block is stored as dlib_<library>/<name>.dgo.
        QCOMPARE(file, draw + "dlib_Default/Pareja.dgo");
        QCOMPARE(DLibrary::Libraries(draw), QStringList{"Default"});
        // A file that cannot be read as a block is skipped by Items, so only one item is listed.
        QFile junk(draw + "dlib_Default/junk.dgo");
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a block");
        junk.close();
        const QList<DLibItem> items = DLibrary::Items(draw, "Default");
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].caption, QStringLiteral("Pareja"));
        QCOMPARE(items[0].category, QStringLiteral("Mis bloques"));
        TDiagram e;
        QGraphicsItem* it = DLibrary::Insert(e, items[0], QPointF(200, 300));
        QVERIFY(it && it->type() == ctBlock);
        auto* g2 = static_cast<DBlock*>(it);
        QVERIFY(g2->isGroup());
        QCOMPARE(g2->members().size(), 2);
        // Insert puts the group's top-left at (200, 300). Its size of 100 x 60 comes from a
        // (10..50, 10..30) and b (80..110, 10..70).
        QCOMPARE(g2->geometry(), QRectF(200, 300, 100, 60));
        // Inserting from the library is a single undo step.
        QCOMPARE(e.undoStack()->count(), 1);
    }

    void libraryBlockWithAbsurdPositions() {
        QTemporaryDir dir;
        const QString draw = dir.path() + u'/';
        QVERIFY(QDir().mkpath(draw + "dlib_Default"));
        QFile f(draw + "dlib_Default/Roto.dgo");
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A hand-written block file with a group and members at ±1e300 and ±1e308.
        f.write("{\"format\":\"murelo-block\",\"version\":1,\"caption\":\"Roto\",\"category\":\"\","
                "\"control\":{\"type\":\"block\",\"kind\":\"TGroupBlock\",\"id\":1,\"left\":1e300,"
                "\"top\":-1e300,\"members\":[" +
                rectangleJson(2, 0).toUtf8().replace("\"left\":0", "\"left\":-1e308") + "," +
                rectangleJson(3, 0).toUtf8().replace("\"left\":0", "\"left\":1e308") + "]}}");
        f.close();
        const QList<DLibItem> items = DLibrary::Items(draw, "Default");
        QCOMPARE(items.size(), 1);
        TDiagram e;
        QGraphicsItem* it = DLibrary::Insert(e, items[0], QPointF(200, 300));
        QVERIFY(it);
        for (const DBlock* b : static_cast<DBlock*>(it)->members()) {
            const QRectF g = b->geometry();
            // After insertion, every member's position lies within ±20000.
            QVERIFY2(qAbs(g.left()) <= 20000 && qAbs(g.top()) <= 20000,
                     qPrintable(QString("%1 %2").arg(g.left()).arg(g.top())));
        }
        // The scene stays of a size that can be shown and exported.
        QVERIFY(e.contentRect().width() <= 40100 && e.contentRect().height() <= 40100);
    }
};

// QTEST_MAIN supplies main() to run every test slot. Including the moc output is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestDiagram)
#include "tst_diagram.moc"
