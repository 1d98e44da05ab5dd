// The diagram page as a user meets it: a class typed in the member dialog
// shows every member, the image export follows the type chosen in the save
// dialog and says in Spanish when it cannot write, the settings show the top
// ruler and swap the paper for landscape at once, the print preview centres
// its page and the number boxes show their arrows.
#include "editors/figures/DiagramPreviewM.h"
#include "editors/settings/Settings.Draw.h"
#include "main/pages/UMain.Diagram.h"
#include "platform/Style.h"
#include "platform/diagram/Diagram.Image.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QImageReader>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {
int addDraw(const QString& name) {
    SqlStatement st = DM->Db().prepare("INSERT INTO DRAWS (IDCATDRAW, STYPE, NAME, DATEMOD) VALUES (0, 1, ?, 1)");
    st.bind(1, name);
    st.run();
    return static_cast<int>(DM->Db().lastInsertId());
}

// The bounding box of the dark pixels of an image area.
QRect inkBox(const QImage& img, const QRect& area) {
    QRect box;
    const QRect a = area.intersected(img.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if (qGray(img.pixel(x, y)) < 110) box = box.united(QRect(x, y, 1, 1));
    return box;
}
} // namespace

class TestDiagramsPageUse : public QObject {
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

    // Five members typed into the member dialog of a new class block: the block
    // grows so that each one shows whole, on the canvas and in its picture.
    void classShowsWhatWasTyped() {
        addDraw("Clases");
        TDiagramPage page(DM->State());
        page.resize(1200, 800);
        page.show();
        page.classTextDialog = [](QString& text) {
            text = "- identificadorDelCliente\n- nombre\n+ correoElectronico\n+ GuardarEnLaBaseDeDatos()\n"
                   "# Cargar(id: Integer)";
            return true;
        };
        page.LoadDraws({}, 0, -1);
        TDiagramView* v = page.editor()->view();
        v->setInsertKind("TUMLClassBlock");
        const QPoint click = v->mapFromScene(QPointF(60, 60));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, click);
        QCOMPARE(page.diagram()->controlCount(), 1);
        auto* c = static_cast<DBlock*>(page.diagram()->controls().first());
        QCOMPARE(c->attributes.size() + c->operations.size(), size_t(5));
        const QFontMetricsF fm(c->font.toQFont());
        // Rows as the block shows them: attributes, then operations, each a line high, below the name.
        QStringList rows;
        for (const UmlMember& m : c->attributes)
            rows << UmlMemberText(m, false);
        for (const UmlMember& m : c->operations)
            rows << UmlMemberText(m, true);
        QCOMPARE(rows.size(), 5);
        const QRectF g = c->geometry();
        for (const QString& r : rows)
            QVERIFY2(fm.horizontalAdvance(r) + 2 * kTextMargin <= g.width(), qPrintable(r));
        QVERIFY(g.height() >= fm.height() * 7); // the name, five rows, the compartments' padding
        // The last operation is drawn inside the outline: the picture holds ink
        // in the lowest row band of the block, and none below its bottom edge.
        page.diagram()->clearSelection();
        const QImage img = RenderDiagram(*page.diagram(), 10);
        const QRect inImage = g.translated(QPointF(10, 10) - page.diagram()->contentRect().topLeft()).toRect();
        const int bottom = inImage.bottom();
        QVERIFY(!inkBox(img, QRect(inImage.left() + 4, bottom - int(fm.height()) - 4, inImage.width() - 8,
                                   int(fm.height())))
                     .isNull());
        QVERIFY(inkBox(img, QRect(0, bottom + 3, img.width(), img.height() - bottom - 3)).isNull());
        // One undo step takes the text and the size back together.
        QCOMPARE(page.diagram()->undoStack()->undoText(), QStringLiteral("class"));
    }

    // "Mapa de bits (*.bmp)" chosen in the save dialog, a name typed without
    // extension: a ".bmp" is written, nothing else.
    void exportFollowsTheChosenType() {
        addDraw("Flujo");
        TDiagramPage page(DM->State());
        page.LoadDraws({}, 0, -1);
        page.diagram()->insertBlock("TRectangleBlock", {20, 20});
        QTemporaryDir dir;
        bool met = false;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            met = true;
            dlg->setDirectory(dir.path());
            auto* types = dlg->findChild<QComboBox*>("fileTypeCombo");
            QVERIFY(types);
            types->setFocus();
            QTest::keyClick(types, Qt::Key_Down); // the user picks the second type
            QCOMPARE(types->currentText(), QStringLiteral("Mapa de bits (*.bmp)"));
            auto* name = dlg->findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(name);
            name->setText("dibujo");
            QMetaObject::invokeMethod(dlg, "accept");
        });
        page.ExportImage();
        QVERIFY(met);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"dibujo.bmp"});
        QImageReader r(dir.filePath("dibujo.bmp"));
        QCOMPARE(r.format(), QByteArray("bmp"));
        QCOMPARE(FilterSuffix("Gráfico vectorial SVG (*.svg)"), QStringLiteral("svg"));
        QCOMPARE(FilterSuffix("Todo"), QString());
    }

    // A picture that cannot be written: the user is told in Spanish.
    void unwritablePictureIsSaidInSpanish_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("png") << "x.png";
        QTest::newRow("bmp") << "x.bmp";
        QTest::newRow("svg") << "x.svg";
    }
    void unwritablePictureIsSaidInSpanish() {
        QFETCH(QString, name);
        addDraw("Flujo");
        TDiagramPage page(DM->State());
        page.LoadDraws({}, 0, -1);
        page.diagram()->insertBlock("TRectangleBlock", {20, 20});
        QTemporaryDir dir;
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Error, DM->Lng("infWriteFileFailed"));
        page.ExportImage(dir.filePath("no-such-folder/") + name);
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY(boxes.allConsumed());
    }

    // The top ruler shows when set visible, also when the diagram is opened again.
    void topRulerShows() {
        const int id = addDraw("Reglas");
        TDiagramPage page(DM->State());
        page.resize(1200, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.LoadDraws({}, 0, -1);
        QTRY_COMPARE(DM->State().CurDrawId, id);
        DSettings s = page.diagram()->settings();
        s.topRuler.visible = true;
        s.leftRuler.visible = false;
        page.diagram()->setSettings(s);
        page.editor()->refreshSettings();
        auto rulers = page.editor()->findChildren<TDiagramRuler*>();
        QCOMPARE(rulers.size(), 2);
        auto shown = [&](Qt::Orientation o) {
            for (TDiagramRuler* r : page.editor()->findChildren<TDiagramRuler*>())
                if ((r->width() > r->height()) == (o == Qt::Horizontal) && r->isVisible() && r->height() >= 15 &&
                    r->width() >= 15)
                    return true;
            return false;
        };
        QTRY_VERIFY(shown(Qt::Horizontal));
        QVERIFY(page.SaveDrawing());
        // Opened again (as after a restart): read from the stored diagram.
        page.diagram()->load(QByteArray());
        page.editor()->refreshSettings();
        QTRY_VERIFY(!shown(Qt::Horizontal));
        DM->State().CurDrawId = 0;
        page.LoadDraws({}, 0, -1);
        QTRY_COMPARE(DM->State().CurDrawId, id);
        QVERIFY(page.diagram()->settings().topRuler.visible);
        QTRY_VERIFY(shown(Qt::Horizontal));
    }

    // Landscape swaps the paper's width and height in the dialog at once.
    void landscapeSwapsAtOnce() {
        TFSetDraw dlg;
        DSettings s;
        s.measUnit = 2;
        dlg.Iniciar(s);
        QCOMPARE(dlg.edWidth->text(), QStringLiteral("210"));
        QCOMPARE(dlg.edHeight->text(), QStringLiteral("297"));
        dlg.cbPageOrient->setCurrentIndex(1);
        QCOMPARE(dlg.edWidth->text(), QStringLiteral("297"));
        QCOMPARE(dlg.edHeight->text(), QStringLiteral("210"));
        dlg.cbPageOrient->setCurrentIndex(0);
        QCOMPARE(dlg.edWidth->text(), QStringLiteral("210"));
    }

    // The preview's page sits in the middle of the window once it is shown.
    void previewCentresItsPage() {
        TDiagram d;
        d.insertBlock("TRectangleBlock", {20, 20});
        TfmDiagramPreviewM preview;
        preview.dpi = 96;
        preview.SetDiagram(&d);
        preview.setZoom(0.25);
        preview.show(); // maximised, as the print command shows it
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        auto* scroll = preview.findChild<QScrollArea*>();
        QVERIFY(scroll);
        TPagePreviewM* pg = preview.pagePreview();
        const QSize client = scroll->viewport()->size();
        QTRY_COMPARE(pg->x(), (client.width() - pg->width()) / 2);
        QCOMPARE(pg->y(), (scroll->viewport()->height() - pg->height()) / 2);
        preview.setWindowState(Qt::WindowNoState);
        preview.resize(700, 500);
        QTRY_COMPARE(pg->x(), (scroll->viewport()->width() - pg->width()) / 2);
        preview.setZoom(2.0); // larger than the window: at the margin of 6
        QTRY_COMPARE(pg->x(), 6);
        // Back to a small page: the scroll bars go, the viewport widens, the page is centred in it.
        preview.setZoom(0.25);
        QTest::qWait(50);
        QTRY_COMPARE(pg->x(), (scroll->viewport()->width() - pg->width()) / 2);
        QTRY_COMPARE(pg->y(), (scroll->viewport()->height() - pg->height()) / 2);
    }

    // Number boxes under the program's style draw their up and down arrows.
    void numberBoxesShowTheirArrows() {
        ApplyWindowStyle(*qApp);
        QDoubleSpinBox box;
        box.setRange(-100, 100);
        box.setValue(0); // both arrows enabled
        box.resize(120, 26);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QStyleOptionSpinBox opt;
        opt.initFrom(&box);
        opt.subControls = QStyle::SC_All;
        opt.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        const QRect up = box.style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxUp, &box);
        const QRect down = box.style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxDown, &box);
        QVERIFY(!up.isEmpty() && !down.isEmpty());
        const QImage img = box.grab().toImage();
        // An arrow is a triangle: rows of dark pixels that widen from its tip
        // (the button's frame lines are no arrow).
        auto widths = [&](const QRect& r) {
            QList<int> out;
            for (int y = r.top() + 1; y < r.bottom(); ++y) {
                int n = 0;
                for (int x = r.left() + 2; x < r.right() - 1; ++x)
                    if (qGray(img.pixel(x, y)) < 140) ++n;
                if (n > 0) out << n;
            }
            return out;
        };
        auto triangle = [](QList<int> w, bool up) {
            if (!up) std::reverse(w.begin(), w.end());
            return w.size() >= 3 && w.first() < w.last() && w.last() <= 12;
        };
        QVERIFY2(triangle(widths(up), true), "no up arrow");
        QVERIFY2(triangle(widths(down), false), "no down arrow");
        qApp->setStyleSheet(QString());
    }
};

QTEST_MAIN(TestDiagramsPageUse)
#include "tst_diagrams_page_use.moc"
