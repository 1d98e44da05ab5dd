// The diagram page as a user's first gestures meet it: the context menu of a
// line changes that line's arrows, a class grows with its font, the position
// boxes follow a class grown by its member dialog, the picture export opens
// in its own last folder, and Tab reaches the category of the diagram dialog.
#include "editors/shared/Editors.Props.h"
#include "main/pages/UMain.Diagram.h"
#include "platform/diagram/Diagram.Image.h"
#include "support/ContextClick.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {
int addDraw(const QString& name) {
    SqlStatement st = DM->Db().prepare("INSERT INTO DRAWS (IDCATDRAW, STYPE, NAME, DATEMOD) VALUES (0, 1, ?, 1)");
    st.bind(1, name);
    st.run();
    return static_cast<int>(DM->Db().lastInsertId());
}

// The horizontal extent of the dark pixels inside an area of an image (0 when none).
int inkWidth(const QImage& img, const QRect& area) {
    int left = INT_MAX, right = -1;
    const QRect a = area.intersected(img.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right < 0 ? 0 : right - left + 1;
}
} // namespace

class TestDiagramGestures : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private slots:
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
        DM->State().CurDrawId = 0;
        DM->State().CurSectionId = 0;
    }
    void cleanup() { env.reset(); }

    // Right-clicking a line, whatever was selected before, offers its arrow
    // shapes; the shape chosen goes to that line (and to the lines selected
    // with it), not to what was selected elsewhere. The empty canvas offers none.
    void lineContextMenu_data() {
        QTest::addColumn<QString>("selectedBefore"); // of "a" (block), "l1", "l2"
        QTest::addColumn<QString>("menu");           // "src" or "dst"
        QTest::addColumn<QPointF>("offset");         // from the middle of l1
        QTest::addColumn<QString>("changed");        // the lines that take the shape
        QTest::newRow("nothing selected") << "" << "dst" << QPointF(0, 0) << "l1";
        QTest::newRow("a block selected") << "a" << "dst" << QPointF(0, 0) << "l1";
        QTest::newRow("another line selected") << "l2" << "src" << QPointF(0, 0) << "l1";
        QTest::newRow("beside the line") << "a" << "src" << QPointF(0, 3) << "l1";
        QTest::newRow("the line itself selected") << "l1" << "dst" << QPointF(0, 0) << "l1";
        QTest::newRow("one of two selected lines") << "l1 l2" << "src" << QPointF(0, 0) << "l1 l2";
        // Off any line, on the empty canvas: no arrows to choose.
        QTest::newRow("empty canvas") << "l1" << "dst" << QPointF(0, 160) << "";
    }
    void lineContextMenu() {
        QFETCH(QString, selectedBefore);
        QFETCH(QString, menu);
        QFETCH(QPointF, offset);
        QFETCH(QString, changed);
        addDraw("Flechas");
        TDiagramPage page(DM->State());
        page.resize(1200, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.LoadDraws({}, 0, -1);
        TDiagram* d = page.diagram();
        DBlock* a = d->insertBlock("TRectangleBlock", {40, 40});
        DBlock* b = d->insertBlock("TEllipseBlock", {400, 40});
        DLine* l1 = d->insertLine("TDiagramLine", {0, 0}, {1, 1});
        l1->linkSource(a, 1);
        l1->linkTarget(b, 3);
        DLine* l2 = d->insertLine("TDiagramLine", {40, 300}, {400, 300});
        const QHash<QString, QGraphicsItem*> named = {{"a", a}, {"l1", l1}, {"l2", l2}};
        QList<QGraphicsItem*> before;
        for (const QString& n : selectedBefore.split(' ', Qt::SkipEmptyParts))
            before << named.value(n);
        d->selectOnly(before);
        const int l1Source = l1->sourceArrow, l1Target = l1->targetArrow;
        const int l2Source = l2->sourceArrow, l2Target = l2->targetArrow;

        TDiagramView* v = page.editor()->view();
        const QPointF mid = (l1->points().first() + l1->points().last()) / 2 + offset;
        RightClick(v->viewport(), v->mapFromScene(mid));
        auto* pop = page.findChild<QMenu*>("PopDrawing");
        QVERIFY(pop);
        QTRY_VERIFY(pop->isVisible());
        QAction* sub = page.action(menu == "src" ? "acHasSourceArrow" : "acHasTargetArrow");
        if (changed.isEmpty()) {
            QVERIFY(!sub->isEnabled());
            pop->hide();
            return;
        }
        QVERIFY(sub->isEnabled());
        QVERIFY(pop->actions().contains(sub));
        page.action(menu + "Ellipse")->trigger();
        pop->hide();

        const QStringList take = changed.split(' ');
        const int want = asEllipse;
        auto arrowOf = [&](DLine* l) { return menu == "src" ? l->sourceArrow : l->targetArrow; };
        QCOMPARE(arrowOf(l1), want);
        QCOMPARE(menu == "src" ? l1->targetArrow : l1->sourceArrow, menu == "src" ? l1Target : l1Source);
        if (take.contains("l2"))
            QCOMPARE(arrowOf(l2), want);
        else
            QVERIFY(l2->sourceArrow == l2Source && l2->targetArrow == l2Target);
        QCOMPARE(d->undoStack()->undoText(), QStringLiteral("arrow"));
    }

    // A class grows with its font as with its members: no operation is
    // folded into a row of dots, in the picture either; and the size boxes
    // show the grown block.
    void classGrowsWithItsFont_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("bold");
        QTest::newRow("14") << 14 << false;
        QTest::newRow("20") << 20 << false;
        QTest::newRow("36") << 36 << false;
        QTest::newRow("bold at 18") << 18 << true;
    }
    void classGrowsWithItsFont() {
        QFETCH(int, size);
        QFETCH(bool, bold);
        addDraw("Clases");
        TDiagramPage page(DM->State());
        page.resize(1200, 800);
        page.show();
        page.classTextDialog = [](QString& text) {
            text = "- id\n- nombre\n+ correo\n+ Guardar()\n# Cargar(id: Integer)\n+ Borrar()";
            return true;
        };
        page.LoadDraws({}, 0, -1);
        TDiagram* d = page.diagram();
        DBlock* c = d->insertBlock("TUMLClassBlock", {60, 60});
        c->cells[0].text = "Cliente";
        d->selectOnly({c});
        auto* box = page.findChild<QComboBox*>("cbFontSize");
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), QString::number(size));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QCOMPARE(c->font.size, size);
        if (bold) page.action("acDiaBold")->trigger();
        QCOMPARE(c->font.bold, bold);
        const QSizeF need = UmlClassMinimumSize(*c);
        QVERIFY2(c->width() >= need.width() && c->height() >= need.height(),
                 qPrintable(QString("%1x%2 < %3x%4").arg(c->width()).arg(c->height()).arg(need.width()).arg(need.height())));
        QCOMPARE(page.findChild<QDoubleSpinBox*>("sWidth")->value(), c->width());
        QCOMPARE(page.findChild<QDoubleSpinBox*>("sHeight")->value(), c->height());
        // The last row of the picture is the last operation, written out.
        d->clearSelection();
        const QImage img = RenderDiagram(*d, 10);
        const QFontMetricsF fm(c->font.toQFont());
        const double bottom = c->geometry().bottom() - d->contentRect().top() + 10;
        const QRect lastRow(12, int(bottom - 3 - fm.height()), img.width() - 24, int(fm.height()));
        QVERIFY2(inkWidth(img, lastRow) > fm.horizontalAdvance(QStringLiteral("+Borrar")) * 0.8,
                 qPrintable(QString::number(inkWidth(img, lastRow))));
    }

    // The member dialog grows a new class: the boxes show its new size at once.
    void boxesShowTheClassGrownByItsMembers() {
        addDraw("Clases");
        TDiagramPage page(DM->State());
        page.classTextDialog = [](QString& text) {
            text = "- identificadorDelClienteEnElSistema\n+ a\n+ b\n+ c\n+ d\n+ e\n+ GuardarEnLaBaseDeDatos()\n"
                   "+ f()\n+ g()";
            return true;
        };
        page.LoadDraws({}, 0, -1);
        DBlock* c = page.diagram()->insertBlock("TUMLClassBlock", {60, 60});
        QVERIFY(c->width() > 140 && c->height() > 100);
        QCOMPARE(page.findChild<QDoubleSpinBox*>("sWidth")->value(), c->width());
        QCOMPARE(page.findChild<QDoubleSpinBox*>("sHeight")->value(), c->height());
        QCOMPARE(page.findChild<QDoubleSpinBox*>("posX")->value(), c->geometry().left());
    }

    // The picture export opens where the last picture went, whatever folder
    // another dialog of the page used meanwhile.
    void pictureExportOpensInItsOwnFolder() {
        addDraw("Exportar");
        QTemporaryDir pictures, diagrams;
        TDiagramPage page(DM->State());
        page.LoadDraws({}, 0, -1);
        page.diagram()->insertBlock("TRectangleBlock", {10, 10});
        QStringList opened;
        QString answer;
        page.saveFileName = [&](const QString& dir, const QString&, const QString&) {
            opened << dir;
            return answer;
        };
        answer = pictures.filePath("primera.png");
        page.ExportImage();
        QVERIFY(QFile::exists(answer));
        answer = diagrams.filePath("copia.dgr");
        page.ExportDgr();
        QVERIFY(QFile::exists(answer));
        answer.clear(); // cancelled: the folder stays
        page.ExportImage();
        answer = pictures.filePath("segunda.svg");
        page.ExportImage();
        QCOMPARE(opened.size(), 4);
        QCOMPARE(QDir(opened.at(2)).canonicalPath(), QDir(pictures.path()).canonicalPath());
        QCOMPARE(QDir(opened.at(3)).canonicalPath(), QDir(pictures.path()).canonicalPath());
    }

    // Tab goes from the title to the category in the diagram's dialog, new
    // and edited, and in the other dialogs whose category box is built alike.
    void tabReachesTheCategory_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("edit");
        QTest::newRow("new diagram") << "diagram" << false;
        QTest::newRow("diagram properties") << "diagram" << true;
        QTest::newRow("code snippet") << "code" << false;
        QTest::newRow("project") << "project" << true;
    }
    void tabReachesTheCategory() {
        QFETCH(QString, dialog);
        QFETCH(bool, edit);
        DM->Db().exec("INSERT INTO CATDRAW (IDCATDRAW, NAME) VALUES (3, 'UML')");
        const int id = addDraw("Casos");
        DM->Db().exec(QString("UPDATE DRAWS SET IDCATDRAW = 3 WHERE IDDRAW = %1").arg(id));
        DM->Db().exec("INSERT INTO PROJECTS (IDPROJECT, NAME) VALUES (1, 'Tienda')");
        std::unique_ptr<TFCategorized> dlg;
        QLineEdit* title = nullptr;
        if (dialog == "diagram") {
            auto* d = new TFDraw;
            d->Iniciar(edit, id);
            title = d->EdTitulo;
            dlg.reset(d);
        } else if (dialog == "code") {
            auto* d = new TFCode;
            d->Iniciar(edit, 0);
            title = d->EdTitulo;
            dlg.reset(d);
        } else {
            auto* d = new TFProject;
            d->Iniciar(edit, 1);
            title = d->EdTitulo;
            dlg.reset(d);
        }
        dlg->show();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        title->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), title);
        QTest::keyClick(title, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        QVERIFY2(now == dlg->cbCate || now == dlg->cbCate->lineEdit(),
                 qPrintable(now ? now->objectName() + " " + now->metaObject()->className() : QString("none")));
        // The category's text is taken whole, so typing replaces it.
        QTest::keyClicks(now, "Flujos");
        QCOMPARE(dlg->Category(), QStringLiteral("Flujos"));
    }
};

QTEST_MAIN(TestDiagramGestures)
#include "tst_diagram_gestures.moc"
