// The diagram page used with the mouse and the keyboard, as a person draws:
// blocks taken from the palette and dropped on the canvas, lines dragged
// between blocks, texts typed in place, saved, reopened and exported.
#include "foundation/SharedTexts.h"
#include "main/pages/UMain.Diagram.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {
// Stores a drawing row under category 0 with STYPE 1 and no DRAWING value given, and returns the
// new IDDRAW taken from the database's last insert id.
int addDraw(const QString& name, double date) {
    SqlStatement st =
        DM->Db().prepare("INSERT INTO DRAWS (IDCATDRAW, STYPE, NAME, DATEMOD) VALUES (0, 1, ?, ?)");
    st.bind(1, name);
    st.bind(2, date);
    st.run();
    return static_cast<int>(DM->Db().lastInsertId());
}

// Grabs the widget only when MURELO_SHOTS names a folder; with the variable unset or empty nothing
// is written.
void saveShot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("MURELO_SHOTS");
    if (!dir.isEmpty()) w->grab().save(dir + u'/' + name);
}

// Walks every item of the palette tree, nested ones included, and returns the first whose
// Qt::UserRole data equals the block or line kind; nullptr when no entry carries it.
QTreeWidgetItem* paletteItem(QTreeWidget* palette, const QString& kind) {
    for (QTreeWidgetItemIterator it(palette); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == kind) return *it;
    return nullptr;
}

// Keeps the controls whose type() is ctBlock, in the order controls() gives them; the static_cast
// rests on that type check.
QList<DBlock*> blocksOf(TDiagram* d) {
    QList<DBlock*> out;
    for (QGraphicsItem* it : d->controls())
        if (it->type() == ctBlock) out << static_cast<DBlock*>(it);
    return out;
}

QList<DLine*> linesOf(TDiagram* d) {
    QList<DLine*> out;
    for (QGraphicsItem* it : d->controls())
        if (it->type() == ctLine) out << static_cast<DLine*>(it);
    return out;
}
} // namespace

// Each test builds a fresh environment and page in init; palette and view point into the page and
// are valid only until cleanup destroys it.
class TestDiagramDrawing : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<TDiagramPage> page;
    QTreeWidget* palette = nullptr;
    TDiagramView* view = nullptr;

    // Clicks a palette entry, then the canvas: the new block is the one returned.
    DBlock* drop(const QString& kind, const QPointF& scenePos) {
        // A kind missing from the palette gives nullptr before anything is clicked.
        QTreeWidgetItem* it = paletteItem(palette, kind);
        if (!it) return nullptr;
        // Scrolled into view first so that the entry's visual rectangle lies inside the viewport
        // and the click lands on it.
        palette->scrollToItem(it);
        QTest::mouseClick(palette->viewport(), Qt::LeftButton, {}, palette->visualItemRect(it).center());
        // Taken between the palette click and the canvas click, so the one block not in this list
        // is the one just dropped; if the canvas click creates nothing, nullptr comes back.
        const QList<DBlock*> before = blocksOf(page->diagram());
        // mapFromScene turns the scene point into viewport pixels, so the click falls where the
        // block should go whatever the zoom or scroll.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(scenePos));
        for (DBlock* b : blocksOf(page->diagram()))
            if (!before.contains(b)) return b;
        return nullptr;
    }

    // Double click on a block and type its text; a click on the empty page ends the editing.
    void typeText(DBlock* b, const QString& text) {
        // Aimed at the centre of the block's scene rectangle, so the double click lands inside the
        // block and opens its in-place editor.
        const QPoint at = view->mapFromScene(b->sceneBoundingRect().center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::keyClicks(view, text);
        // The point (700, 500) lies away from where these tests drop blocks, so this click hits
        // empty canvas and ends the editing with the typed text kept.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(QPointF(700, 500)));
    }

    // Picks a line kind and drags it from one block to another.
    DLine* link(const QString& kind, DBlock* from, DBlock* to, std::optional<QPointF> dropAt = {}) {
        QTreeWidgetItem* it = paletteItem(palette, kind);
        if (!it) return nullptr;
        palette->scrollToItem(it);
        QTest::mouseClick(palette->viewport(), Qt::LeftButton, {}, palette->visualItemRect(it).center());
        const QList<DLine*> before = linesOf(page->diagram());
        const QPoint a = view->mapFromScene(from->sceneBoundingRect().center());
        // Without dropAt the drag ends on the target's centre; dropAt lets it end elsewhere, for
        // instance just beside one of the target's link points.
        const QPoint b = view->mapFromScene(dropAt.value_or(to->sceneBoundingRect().center()));
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, a);
        // The pointer passes the midpoint before the end, so the view sees a press followed by
        // movement, as in a real drag.
        QTest::mouseMove(view->viewport(), (a + b) / 2);
        QTest::mouseMove(view->viewport(), b);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, b);
        for (DLine* l : linesOf(page->diagram()))
            if (!before.contains(l)) return l;
        return nullptr;
    }

    // Making a row current is what opens its diagram, as a click on the list would.
    void openRow(int row) { page->list()->setCurrentItem(page->list()->topLevelItem(row)); }

private slots:
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
        DM->State().CurDrawId = 0;
        DM->State().CurSectionId = 0;
        page = std::make_unique<TDiagramPage>(DM->State());
        page->resize(1200, 800);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        palette = page->findChild<QTreeWidget*>("DiagramBut");
        view = page->editor()->view();
        QVERIFY(palette && view);
    }
    // The page goes first, while the environment that started the data module it was built on
    // still exists.
    void cleanup() {
        page.reset();
        env.reset();
    }

    void useCasesDrawnSavedAndReopened() {
        const int id = addDraw("Casos de uso", 45000);
        addDraw("Otro", 46000);
        // Opens the first row: "Casos de uso" sorts before "Otro", so CurDrawId becomes its id.
        page->LoadDraws({}, 0, -1);
        QCOMPARE(DM->State().CurDrawId, id);
        DBlock* actor = drop("TUMLActorBlock", {60, 120});
        QVERIFY(actor);
        DBlock* useCase = drop("TUMLUseCaseBlock", {320, 120});
        QVERIFY(useCase);
        // The blocks must not overlap, or the line's drag would start and end on the same block.
        QVERIFY(!actor->collidesWithItem(useCase));
        typeText(actor, "Cliente");
        typeText(useCase, "Comprar");
        QCOMPARE(actor->cells[0].text, QStringLiteral("Cliente"));
        QCOMPARE(useCase->cells[0].text, QStringLiteral("Comprar"));
        DLine* comm = link("TUMLGenericLine_comm", actor, useCase);
        QVERIFY(comm);
        QCOMPARE(comm->source(), actor);
        QCOMPARE(comm->target(), useCase);
        // Dropped on the blocks' middles, the ends take the points that face each other.
        QCOMPARE(comm->sourcePoint(), 1);
        QCOMPARE(comm->targetPoint(), 3);
        QVERIFY(page->changed());
        page->diagram()->clearSelection();
        saveShot(page.get(), "drawn-usecases.png");

        page->action("navSave")->trigger();
        QVERIFY(!page->changed());
        // Snapshot of the saved drawing, compared byte for byte after reopening and after each
        // undo below.
        const QByteArray saved = page->diagram()->save();
        openRow(1);
        // "Otro" was stored with no drawing, so opening it shows an empty diagram.
        QCOMPARE(page->diagram()->controlCount(), 0);
        openRow(0);
        QCOMPARE(DM->State().CurDrawId, id);
        // Reloaded from the database, the diagram saves to the same bytes, so saving and loading
        // lose nothing.
        QCOMPARE(page->diagram()->save(), saved);
        const QList<DLine*> lines = linesOf(page->diagram());
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first()->source() && lines.first()->target());
        QCOMPARE(lines.first()->source()->cells[0].text, QStringLiteral("Cliente"));
        QCOMPARE(lines.first()->target()->cells[0].text, QStringLiteral("Comprar"));

        // Dragging the actor drags the line's end with it.
        DBlock* moved = lines.first()->source();
        // The line's first point is its source end, the one attached to the actor.
        const QPointF endBefore = lines.first()->points().first();
        const QPoint from = view->mapFromScene(moved->sceneBoundingRect().center());
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(view->viewport(), from + QPoint(0, 40));
        QTest::mouseMove(view->viewport(), from + QPoint(0, 80));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, from + QPoint(0, 80));
        // The drag is 80 pixels down; the line's end must follow by more than half of that.
        QVERIFY(lines.first()->points().first().y() > endBefore.y() + 40);
        QVERIFY(page->changed());
        // Undo puts it back.
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(page->diagram()->save(), saved);

        // F2 edits the text of the selected block: Escape keeps the old text, Ctrl+Enter takes the new one.
        DBlock* target = lines.first()->target();
        const QPoint onTarget = view->mapFromScene(target->sceneBoundingRect().center());
        // A plain click on the block selects it and only it, which F2 needs.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onTarget);
        QCOMPARE(page->diagram()->selectedBlocks(), QList<DBlock*>{target});
        QTest::keyClick(view, Qt::Key_F2);
        QTest::keyClicks(view, "Vender");
        QTest::keyClick(view, Qt::Key_Escape);
        QCOMPARE(target->cells[0].text, QStringLiteral("Comprar"));
        QTest::keyClick(view, Qt::Key_F2);
        QTest::keyClicks(view, "Vender");
        QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(target->cells[0].text, QStringLiteral("Vender"));
        // Delete removes the selection; undo brings back the block and its line.
        const QByteArray named = page->diagram()->save();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onTarget);
        QTest::keyClick(view, Qt::Key_Delete);
        // Before the delete there are three controls, two blocks and one line; removing the
        // selected block must leave fewer.
        QVERIFY(page->diagram()->controlCount() < 3);
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(page->diagram()->save(), named);
        QVERIFY(linesOf(page->diagram()).first()->target());
    }

    // What a pointer resting on a control of the editor's bars or on a palette entry shows.
    void barsAndPaletteSayWhatTheyAre() {
        // Collects the object names of bar controls that show neither a tooltip nor a word.
        QStringList unnamed;
        for (const char* bar : {"ToolBarDiagram", "ToolBarDiagram2"})
            for (QWidget* w : page->findChild<QToolBar*>(bar)->findChildren<QWidget*>()) {
                // Only visible direct children of the bar are checked; widgets nested inside them
                // are skipped.
                if (!w->isVisibleTo(page.get()) || w->parentWidget() != page->findChild<QToolBar*>(bar))
                    continue;
                if (!qobject_cast<QComboBox*>(w) && !qobject_cast<QToolButton*>(w)) continue;
                auto* tb = qobject_cast<QToolButton*>(w);
                const QString shown =
                    tb && tb->defaultAction() ? tb->defaultAction()->toolTip() : w->toolTip();
                // A button showing a word names itself.
                const bool wordShown =
                    tb && (tb->icon().isNull() || tb->toolButtonStyle() != Qt::ToolButtonIconOnly) &&
                    tb->text().contains(QRegularExpression("[A-Za-zÁÉÍÓÚáéíóúñ]{2}"));
                if (shown.trimmed().isEmpty() && !wordShown) unnamed << w->objectName();
            }
        // Compared with an empty list so that a failure prints the names of the unnamed controls.
        QCOMPARE(unnamed, QStringList());
        int entries = 0;
        for (QTreeWidgetItemIterator it(palette); *it; ++it) {
            // Entries with no kind, such as those grouping others, are not checked.
            if ((*it)->data(0, Qt::UserRole).toString().isEmpty()) continue;
            ++entries;
            QCOMPARE((*it)->toolTip(0), (*it)->text(0));
        }
        // Guards against an empty palette, where the loop would check nothing and pass.
        QVERIFY(entries > 0);
    }

    // The member text typed in the page's own dialog, accepted or cancelled with its buttons.
    void classTextInTheRealDialog_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("attributes");
        QTest::addColumn<int>("operations");
        // Of the four lines typed below, "- id" and "+ nombre" count as attributes, "+ Guardar()"
        // as the one operation and "* nota" as neither; Cancelar leaves both lists empty.
        QTest::newRow("aceptar") << "butAceptar" << 2 << 1;
        QTest::newRow("cancelar") << "butCancelar" << 0 << 0;
    }
    void classTextInTheRealDialog() {
        QFETCH(QString, button);
        QFETCH(int, attributes);
        QFETCH(int, operations);
        addDraw("Clases", 45000);
        page->LoadDraws({}, 0, -1);
        bool seen = false;
        // Queued before the drop: the canvas click opens the modal dialog, and this timer runs
        // inside the dialog's own event loop, types the members and presses the button.
        QTimer::singleShot(0, this, [&] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dlg) return;
            seen = true;
            auto* memo = dlg->findChild<QPlainTextEdit*>("MemData");
            QTest::keyClicks(memo, "- id");
            QTest::keyClick(memo, Qt::Key_Return);
            QTest::keyClicks(memo, "* nota");
            QTest::keyClick(memo, Qt::Key_Return);
            QTest::keyClicks(memo, "+ nombre");
            QTest::keyClick(memo, Qt::Key_Return);
            QTest::keyClicks(memo, "+ Guardar()");
            auto* b = dlg->findChild<QPushButton*>(button);
            if (b) QTest::mouseClick(b, Qt::LeftButton);
        });
        DBlock* c = drop("TUMLClassBlock", {80, 80});
        QVERIFY(c);
        QVERIFY(seen);
        QCOMPARE(int(c->attributes.size()), attributes);
        QCOMPARE(int(c->operations.size()), operations);
        // The block's text is kept only when the dialog was accepted.
        QCOMPARE(c->stringData.isEmpty(), attributes == 0);
    }

    void classDiagramDrawnAndExported() {
        addDraw("Clases", 45000);
        page->LoadDraws({}, 0, -1);
        QStringList offered;
        QString answer = "- id\n- nombre\n+ Guardar()\n# Carga(x: Integer)";
        // Stands in for the dialog: each call records the text offered, hands back answer and
        // accepts.
        page->classTextDialog = [&](QString& text) {
            offered << text;
            text = answer;
            return true;
        };
        DBlock* cliente = drop("TUMLClassBlock", {60, 60});
        QVERIFY(cliente);
        QCOMPARE(offered.size(), 1);
        answer = "- numero\n+ total\n+ Suma(a, b): Integer";
        DBlock* pedido = drop("TUMLClassBlock", {420, 60});
        QVERIFY(pedido);
        // cliente took the first answer: two attributes and two operations, "+ Guardar()" and "#
        // Carga(x: Integer)".
        QCOMPARE(cliente->attributes.size(), size_t(2));
        QCOMPARE(cliente->operations.size(), size_t(2));
        QCOMPARE(pedido->operations.size(), size_t(1));
        // A double click offers the block's own text again.
        answer = "- numero\n- fecha\n+ total\n+ Suma(a, b): Integer";
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                           view->mapFromScene(pedido->sceneBoundingRect().center()));
        // Two drops and the double click make three offers; the last one is pedido's stored text,
        // not the answer given back.
        QCOMPARE(offered.size(), 3);
        QCOMPARE(offered.last(), QStringLiteral("- numero\n+ total\n+ Suma(a, b): Integer"));
        // The new answer adds "- fecha", so pedido now has three attributes.
        QCOMPARE(pedido->attributes.size(), size_t(3));
        DLine* l = link("TDiagramLine", cliente, pedido);
        QVERIFY(l);
        QCOMPARE(l->source(), cliente);
        QCOMPARE(l->target(), pedido);
        QCOMPARE(l->sourcePoint(), 1);
        QCOMPARE(l->targetPoint(), 3);
        // Dropped right on a link point, the end takes that point.
        DLine* toTop = link("TDiagramLine", pedido, cliente, cliente->linkPointScene(0) + QPointF(2, 1));
        QVERIFY(toTop);
        QCOMPARE(toTop->target(), cliente);
        QCOMPARE(toTop->targetPoint(), 0);
        QCOMPARE(toTop->sourcePoint(), 3);
        page->diagram()->undoStack()->undo();
        page->diagram()->clearSelection();
        saveShot(page.get(), "drawn-classes.png");

        page->action("navSave")->trigger();
        QTemporaryDir dir;
        page->ExportImage(dir.filePath("clases.png"));
        const QImage png(dir.filePath("clases.png"));
        QVERIFY(!png.isNull());
        // Cropped to the drawing: both classes fit, the page around them does not.
        const QRectF content = page->diagram()->contentRect();
        // The image is at least as wide as the span from cliente's left edge to pedido's right
        // edge.
        QVERIFY(png.width() >= pedido->sceneBoundingRect().right() - cliente->sceneBoundingRect().left());
        // At most 40 pixels wider or taller than the drawing's content rectangle, so the empty
        // page around it is cut off.
        QVERIFY(png.width() <= content.width() + 40);
        QVERIFY(png.height() <= content.height() + 40);
        QCOMPARE(png.pixelColor(0, 0), QColor(Qt::white));
        if (!qEnvironmentVariable("MURELO_SHOTS").isEmpty())
            png.save(qEnvironmentVariable("MURELO_SHOTS") + "/exported-classes.png");
    }
};

QTEST_MAIN(TestDiagramDrawing)
#include "tst_diagramdrawing.moc"
