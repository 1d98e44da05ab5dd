// The canvas with the mouse and the keyboard: inserting by kind, snapping,
// drawing a line between two blocks, moving, resizing, editing text in place, zoom.
#include "platform/diagram/Diagram.View.h"

#include <QtTest>

namespace {
// Sends the press straight to the viewport with sendEvent, so the view handles it before the next
// test line runs. The global position is mapped from the same viewport point, so the local and
// global positions agree.
void press(QWidget* vp, const QPoint& p) {
    QMouseEvent e(QEvent::MouseButtonPress, p, vp->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
}
// The move reports Qt::LeftButton as held, so the view takes it as a drag following a press rather
// than a hover.
void move(QWidget* vp, const QPoint& p) {
    QMouseEvent e(QEvent::MouseMove, p, vp->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
}
// The release reports no button held, the state after the left button comes up.
void release(QWidget* vp, const QPoint& p) {
    QMouseEvent e(QEvent::MouseButtonRelease, p, vp->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
}
// Replays what a real double-click delivers: press, release, the double-click event, then a second
// release. The view therefore handles a first single click before the double-click arrives.
void dclick(QWidget* vp, const QPoint& p) {
    press(vp, p);
    release(vp, p);
    QMouseEvent e(QEvent::MouseButtonDblClick, p, vp->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
    release(vp, p);
}
} // namespace

// Each slot gets a fresh editor from init, which cleanup destroys, so blocks, selection and undo
// history never carry over from one test to the next.
class TestDiagramView : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TDiagramEditor> ed;
    TDiagram* d = nullptr;
    TDiagramView* v = nullptr;
    QWidget* vp = nullptr;
    // Maps scene coordinates to viewport pixels through the view's current transform, so the
    // events land on the intended scene point at any zoom or scroll.
    QPoint at(double x, double y) const { return v->mapFromScene(QPointF(x, y)); }

private slots:
    void init() {
        ed = std::make_unique<TDiagramEditor>();
        ed->resize(900, 700);
        ed->show();
        // Events are sent only once the window is exposed, so the view's geometry and scene
        // mapping are settled.
        QVERIFY(QTest::qWaitForWindowExposed(ed.get()));
        d = ed->diagram();
        v = ed->view();
        vp = v->viewport();
    }
    void cleanup() { ed.reset(); }

    void insertByClick_data() {
        QTest::addColumn<bool>("snap");
        QTest::addColumn<QPointF>("click");
        QTest::addColumn<QPointF>("expected");
        QTest::newRow("free") << false << QPointF(103, 97) << QPointF(103, 97);
        // With a 10 by 10 grid, the click at (103, 97) lands at the nearest grid point, (100,
        // 100); without snapping it stays where it is.
        QTest::newRow("snap grid") << true << QPointF(103, 97) << QPointF(100, 100);
    }
    void insertByClick() {
        QFETCH(bool, snap);
        QFETCH(QPointF, click);
        QFETCH(QPointF, expected);
        DSettings s;
        s.snapGrid.active = snap;
        s.snapGrid.sizeX = s.snapGrid.sizeY = 10;
        d->setSettings(s);
        QSignalSpy done(v, &TDiagramView::insertDone);
        v->setInsertKind("TUMLActorBlock");
        press(vp, at(click.x(), click.y()));
        release(vp, at(click.x(), click.y()));
        QCOMPARE(done.count(), 1);
        // After one insertion the insert kind is empty again, so a further click would not insert
        // a second block.
        QVERIFY(v->insertKind().isEmpty());
        QCOMPARE(d->controlCount(), 1);
        auto* b = static_cast<DBlock*>(d->controls().first());
        QCOMPARE(b->kindId, QStringLiteral("TUMLActorBlock"));
        // The 1.01 tolerance absorbs rounding from mapping scene points to whole viewport pixels.
        QVERIFY(QLineF(b->geometry().topLeft(), expected).length() < 1.01);
        QCOMPARE(d->undoStack()->count(), 1);
    }

    void drawLineBetweenBlocks() {
        DBlock* a = d->insertBlock("TRectangleBlock", {50, 50});
        DBlock* b = d->insertBlock("TDFSystem", {400, 200});
        // The undo stack is emptied after setup, so the count checked below counts only the drawn
        // line.
        d->undoStack()->clear();
        v->setInsertKind("TUMLGenericLine_uses");
        // The rectangle's box is 100 x 60 at (50, 50), so its right middle is (150, 80), 2 pixels
        // from the press.
        press(vp, at(148, 80)); // near the right middle of a
        move(vp, at(300, 150));
        move(vp, at(480, 260));
        release(vp, at(480, 260));
        QCOMPARE(d->controlCount(), 3);
        DLine* l = d->selectedLines().value(0);
        QVERIFY(l);
        QCOMPARE(l->source(), a);
        QCOMPARE(l->sourcePoint(), 1);
        QCOMPARE(l->target(), b);
        // The release at (480, 260) falls on the system block, and the line's end is placed on
        // (500, 200).
        QCOMPARE(l->points().last(), QPointF(500, 200)); // the system's only link point
        QCOMPARE(l->text, QStringLiteral("<<include>>"));
        QCOMPARE(d->undoStack()->count(), 1);
        d->undoStack()->undo();
        QCOMPARE(d->controlCount(), 2);
    }

    void lineByClickHasALength() {
        v->setInsertKind("TDiagramLine");
        // A click with no drag still gives a line: it runs 120 to the right, from (300, 300) to
        // (420, 300).
        press(vp, at(300, 300));
        release(vp, at(300, 300));
        DLine* l = d->selectedLines().value(0);
        QVERIFY(l);
        QCOMPARE(l->points().first(), QPointF(300, 300));
        QCOMPARE(l->points().last(), QPointF(420, 300));
        QCOMPARE(d->undoStack()->count(), 1);
    }

    void moveAndResizeWithTheMouse() {
        DBlock* a = d->insertBlock("TRectangleBlock", {100, 100});
        d->clearSelection();
        d->undoStack()->clear();
        press(vp, at(150, 130));
        move(vp, at(170, 160));
        move(vp, at(190, 190));
        release(vp, at(190, 190));
        // The press at (150, 130) lies inside the block at (100, 100), and the drag moves by (40,
        // 60), so the top-left becomes (140, 160).
        QCOMPARE(a->geometry().topLeft(), QPointF(140, 160));
        QCOMPARE(d->undoStack()->undoText(), QStringLiteral("move"));
        // Bottom-right handle of the selected block.
        QVERIFY(a->isSelected());
        const QPointF br = a->geometry().bottomRight();
        // The move leaves the block selected, so a press on its bottom-right corner takes the
        // resize handle. Dragging by (40, 20) grows it from 100 x 60 to 140 x 80.
        press(vp, at(br.x(), br.y()));
        move(vp, at(br.x() + 40, br.y() + 20));
        release(vp, at(br.x() + 40, br.y() + 20));
        QCOMPARE(a->geometry(), QRectF(140, 160, 140, 80));
        QCOMPARE(d->undoStack()->undoText(), QStringLiteral("resize"));
        d->undoStack()->undo();
        d->undoStack()->undo();
        // Two undos, of the resize and then the move, bring back the 100 x 60 box at (100, 100).
        QCOMPARE(static_cast<DBlock*>(d->controls().first())->geometry(), QRectF(100, 100, 100, 60));
        // A click that moves nothing is no step.
        d->undoStack()->clear();
        // (120, 120) lies inside the restored block; a press and release there, with no movement,
        // must add no undo step.
        press(vp, at(120, 120));
        release(vp, at(120, 120));
        QCOMPARE(d->undoStack()->count(), 0);
    }

    void editTextInPlace() {
        DBlock* uc = d->insertBlock("TUMLUseCaseBlock", {100, 100});
        d->undoStack()->clear();
        // The middle of the block, where its text cell lies, belongs to the block.
        QCOMPARE(d->items(QPointF(160, 125)).value(0), static_cast<QGraphicsItem*>(uc));
        dclick(vp, at(160, 125));
        QVERIFY(v->isEditingText());
        QCOMPARE(v->editedBlock(), uc);
        QTest::keyClicks(QApplication::focusWidget(), "Comprar");
        v->commitTextEdit();
        QCOMPARE(uc->cells[0].text, QStringLiteral("Comprar"));
        QCOMPARE(d->undoStack()->undoText(), QStringLiteral("text"));
        // Escape leaves the text as it was.
        d->selectOnly({uc});
        v->editSelectedText();
        QVERIFY(v->isEditingText());
        QTest::keyClicks(QApplication::focusWidget(), "xyz");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!v->isEditingText());
        QCOMPARE(uc->cells[0].text, QStringLiteral("Comprar"));
        // The stack still holds only the one step from the confirmed edit; Escape added none.
        QCOMPARE(d->undoStack()->count(), 1);
        // Class blocks are edited through their member text, not in place.
        DBlock* cls = d->insertBlock("TUMLClassBlock", {400, 100});
        QSignalSpy dbl(d, &TDiagram::controlDoubleClicked);
        dclick(vp, at(470, 150));
        QCOMPARE(dbl.count(), 1);
        // The signal carries the class block itself, and no in-place editor opens.
        QCOMPARE(dbl.first().first().value<QGraphicsItem*>(), static_cast<QGraphicsItem*>(cls));
        QVERIFY(!v->isEditingText());
    }

    void keysAndZoom() {
        DBlock* a = d->insertBlock("TRectangleBlock", {100, 100});
        d->selectOnly({a});
        v->setFocus();
        QTest::keyClick(vp, Qt::Key_Delete);
        QCOMPARE(d->controlCount(), 0);
        QTest::keyClick(vp, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(d->controlCount(), 1);
        v->setZoom(5);
        // The zoom is clamped: 5 rises to 10 and 1000 falls to 400. A zoom of 75 gives a scale of
        // 0.75, so the value is a percentage.
        QCOMPARE(v->zoom(), 10);
        v->setZoom(1000);
        QCOMPARE(v->zoom(), 400);
        v->setZoom(75);
        QCOMPARE(v->transform().m11(), 0.75);
    }

    void readOnlyCanvas() {
        // After bytes the diagram does not read are loaded, a click in insert mode must place
        // nothing.
        d->load(QByteArray("not ours"));
        v->setInsertKind("TRectangleBlock");
        press(vp, at(100, 100));
        release(vp, at(100, 100));
        QCOMPARE(d->controlCount(), 0);
    }
};

QTEST_MAIN(TestDiagramView)
#include "tst_diagramview.moc"
