// Drawing as a user does, through the real view: lines started and ended on
// link points and outlines stay attached when blocks move, lines take text
// by double-click and by the edit-text command, texts edited in place, class
// blocks that show every member, library blocks placed by a click, and the
// SVG picture beside the PNG one.
#include "foundation/Utils.h"
#include "platform/diagram/Diagram.Image.h"
#include "platform/diagram/Diagram.Library.h"
#include "platform/diagram/Diagram.View.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

namespace {
void press(QWidget* vp, const QPoint& p) {
    QMouseEvent e(QEvent::MouseButtonPress, p, vp->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
}
void move(QWidget* vp, const QPoint& p) {
    QMouseEvent e(QEvent::MouseMove, p, vp->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
}
void release(QWidget* vp, const QPoint& p) {
    QMouseEvent e(QEvent::MouseButtonRelease, p, vp->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
}
void dclick(QWidget* vp, const QPoint& p) {
    press(vp, p);
    release(vp, p);
    QMouseEvent e(QEvent::MouseButtonDblClick, p, vp->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
    release(vp, p);
}
bool near(const QPointF& a, const QPointF& b, double d = 1.01) {
    return QLineF(a, b).length() <= d;
}

// The bounding box of the pixels darker than mid-grey inside an area of an image.
QRect inkBox(const QImage& img, const QRect& area) {
    QRect box;
    const QRect a = area.intersected(img.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if (qGray(img.pixel(x, y)) < 128) box = box.united(QRect(x, y, 1, 1));
    return box;
}
} // namespace

class TestDiagramsDrawing : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TDiagramEditor> ed;
    TDiagram* d = nullptr;
    TDiagramView* v = nullptr;
    QWidget* vp = nullptr;
    QPoint at(const QPointF& p) const { return v->mapFromScene(p); }

    // A line drawn with the mouse from one scene point to another.
    DLine* drawLine(const QPointF& from, const QPointF& to) {
        v->setInsertKind("TDiagramLine");
        press(vp, at(from));
        move(vp, at((from + to) / 2));
        move(vp, at(to));
        release(vp, at(to));
        return d->selectedLines().value(0);
    }
    // A block dragged with the mouse by its middle.
    void dragBlock(DBlock* b, const QPointF& by) {
        d->clearSelection();
        const QPointF c = b->geometry().center();
        press(vp, at(c));
        move(vp, at(c + by / 2));
        move(vp, at(c + by));
        release(vp, at(c + by));
    }

private slots:
    void init() {
        ed = std::make_unique<TDiagramEditor>();
        ed->resize(1000, 800);
        ed->show();
        QVERIFY(QTest::qWaitForWindowExposed(ed.get()));
        d = ed->diagram();
        v = ed->view();
        vp = v->viewport();
    }
    void cleanup() { ed.reset(); }

    // Every kind of link point, and the outline between them: the line is
    // linked at both ends, and both ends follow their blocks when they are
    // moved with the mouse, aligned and resized.
    void linesStayAttached_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QPointF>("unit");  // where the line starts, in the block's 100 x 100 box
        QTest::addColumn<int>("point");     // the link point expected (-1: any)
        QTest::newRow("rectangle top") << "TRectangleBlock" << QPointF(50, 0) << 0;
        QTest::newRow("rectangle right edge") << "TRectangleBlock" << QPointF(100, 50) << 1;
        QTest::newRow("rectangle bottom edge") << "TRectangleBlock" << QPointF(50, 100) << 2;
        QTest::newRow("rectangle left edge") << "TRectangleBlock" << QPointF(0, 50) << 3;
        QTest::newRow("rhombus right tip") << "TDiamondBlock" << QPointF(100, 50) << 1;
        QTest::newRow("rhombus bottom tip") << "TDiamondBlock" << QPointF(50, 100) << 2;
        QTest::newRow("ellipse right") << "TEllipseBlock" << QPointF(100, 50) << 1;
        QTest::newRow("ellipse bottom") << "TEllipseBlock" << QPointF(50, 100) << 2;
        QTest::newRow("use case right") << "TUMLUseCaseBlock" << QPointF(100, 50) << 1;
        QTest::newRow("rounded bottom outline") << "TRoundRectBlock" << QPointF(20, 100) << -1;
        QTest::newRow("rectangle right outline") << "TRectangleBlock" << QPointF(100, 85) << -1;
        QTest::newRow("system top") << "TDFSystem" << QPointF(50, 0) << 0;
    }
    void linesStayAttached() {
        QFETCH(QString, kind);
        QFETCH(QPointF, unit);
        QFETCH(int, point);
        DBlock* a = d->insertBlock(kind, {100, 100});
        a->setGeometry({100, 100, 120, 80});
        DBlock* b = d->insertBlock("TRectangleBlock", {500, 400});
        d->clearSelection();
        const QPointF start(100 + unit.x() * 1.2, 100 + unit.y() * 0.8);
        DLine* l = drawLine(start, b->geometry().center());
        QVERIFY(l);
        QCOMPARE(l->source(), a);
        QCOMPARE(l->target(), b);
        if (point >= 0) QCOMPARE(l->sourcePoint(), point);
        QVERIFY(near(l->points().first(), a->linkPointScene(l->sourcePoint())));

        // Moved with the mouse, both ends follow.
        dragBlock(a, {60, 40});
        QCOMPARE(a->geometry().topLeft(), QPointF(160, 140));
        dragBlock(b, {-100, 30});
        QCOMPARE(b->geometry().topLeft(), QPointF(400, 430));
        QVERIFY(near(l->points().first(), a->linkPointScene(l->sourcePoint())));
        QVERIFY(near(l->points().last(), b->linkPointScene(l->targetPoint())));
        // Aligned and resized, too.
        d->selectOnly({b, a});
        d->align(alignTopEdge);
        QCOMPARE(a->geometry().top(), 430.0);
        a->setGeometry({160, 430, 200, 150});
        QVERIFY(near(l->points().first(), a->linkPointScene(l->sourcePoint())));
        QVERIFY(near(l->points().last(), b->linkPointScene(l->targetPoint())));
        // And after a save and a load, the links are still there.
        const QByteArray saved = d->save();
        const int lineId = l->id;
        d->load(saved);
        auto* l2 = static_cast<DLine*>(d->findById(lineId));
        QVERIFY2(l2 && l2->source() && l2->target(), saved.constData());
    }

    // A line ended on the right or bottom edge of a block is linked there too.
    void lineEndedOnAnEdge() {
        DBlock* a = d->insertBlock("TRectangleBlock", {100, 100});
        DBlock* b = d->insertBlock("TDiamondBlock", {400, 300});
        d->clearSelection();
        DLine* l = drawLine(a->geometry().center(), b->linkPointScene(2)); // the rhombus' bottom tip
        QVERIFY(l);
        QCOMPARE(l->target(), b);
        QCOMPARE(l->targetPoint(), 2);
        dragBlock(b, {50, -50});
        QVERIFY(near(l->points().last(), b->linkPointScene(2)));
    }

    // Lines take their text like blocks do: by a double-click and by the
    // edit-text command; Return confirms; the old text is not drawn meanwhile.
    void linesTakeText() {
        DLine* l = d->insertLine("TDiagramLine", {100, 300}, {400, 300});
        d->undoStack()->clear();
        dclick(vp, at({250, 300}));
        QVERIFY(v->isEditingText());
        QCOMPARE(v->editedLine(), l);
        QVERIFY(l->editingText);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("S"));
        QKeyEvent accent(QEvent::KeyPress, Qt::Key_Iacute, Qt::NoModifier, QStringLiteral("í"));
        QApplication::sendEvent(QApplication::focusWidget(), &accent);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!v->isEditingText());
        QVERIFY(!l->editingText);
        QCOMPARE(l->text, QStringLiteral("Sí"));
        QCOMPARE(d->undoStack()->undoText(), QStringLiteral("text"));
        // The text sits above the middle of the line and is inside what the line draws.
        const QRectF tr = l->textRect();
        QVERIFY(tr.bottom() <= 300 && tr.bottom() > 280);
        QVERIFY(std::abs(tr.center().x() - 250) < 1);
        QVERIFY(l->boundingRect().contains(tr));
        // Drawn whole, not shortened: the rectangle is measured to the text.
        for (const QString& t : {QStringLiteral("Sí"), QStringLiteral("No"), QStringLiteral("1..*")}) {
            l->text = t;
            const DTextLayout shown = LayoutText(l->font.toQFont(),
                                                 l->textRect().adjusted(kTextMargin, 0, -kTextMargin, 0), 1, 1, t);
            QCOMPARE(shown.lines.size(), 1);
            QCOMPARE(shown.lines.first().text, t);
        }
        l->text = QStringLiteral("Sí");

        d->selectOnly({l});
        v->editSelectedText(); // "Editar texto"
        QVERIFY(v->isEditingText());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1..*"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(l->text, QStringLiteral("Sí"));
        v->editSelectedText();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("No"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(l->text, QStringLiteral("No"));
        // Saved with the diagram.
        const int lineId = l->id;
        d->load(d->save());
        QCOMPARE(static_cast<DLine*>(d->findById(lineId))->text, QStringLiteral("No"));
    }

    // Renaming in place: the old text is hidden while the new one is typed;
    // Return confirms a one-line text, Shift+Return starts a new line, and in
    // a text of several lines Return adds one (Ctrl+Return confirms it).
    void renameInPlace() {
        DBlock* b = d->insertBlock("TRectangleBlock", {100, 100});
        b->cells[0].text = "Viejo";
        d->selectOnly({b});
        v->editSelectedText();
        QVERIFY(v->isEditingText());
        QCOMPARE(b->editedCell, 0);
        // The block draws no text while it is edited.
        {
            QImage img(120, 80, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            p.translate(10, 10);
            b->paint(&p, nullptr, nullptr);
            p.end();
            QVERIFY(inkBox(img, QRect(16, 16, 88, 48)).isNull());
        }
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Nuevo"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!v->isEditingText());
        QCOMPARE(b->cells[0].text, QStringLiteral("Nuevo"));
        QCOMPARE(b->editedCell, -1);

        v->editSelectedText();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Uno"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ShiftModifier);
        QVERIFY(v->isEditingText());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Dos"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(v->isEditingText());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Tres"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!v->isEditingText());
        QCOMPARE(b->cells[0].text, QStringLiteral("Uno\nDos\nTres"));
    }

    // Block text keeps a margin and is shortened with an ellipsis, never cut silently.
    void textFitsOrSaysSo() {
        const QFont f = DFont().toQFont();
        const QRectF r(0, 0, 80, 40);
        const DTextLayout shortText = LayoutText(f, r, 1, 1, QStringLiteral("Hola"));
        QCOMPARE(shortText.lines.size(), 1);
        QVERIFY(!shortText.elided);
        const DTextLayout longText =
            LayoutText(f, r, 0, 0, QStringLiteral("una frase bastante larga que no cabe en la caja pequeña"));
        QVERIFY(longText.elided);
        QVERIFY(longText.lines.last().text.endsWith(QChar(0x2026)));
        for (const auto& line : longText.lines)
            QVERIFY2(r.adjusted(-0.5, -0.5, 0.5, 0.5).contains(line.rect), qPrintable(line.text));
        // A word wider than the box is broken inside it, not cut at the edge.
        const DTextLayout word = LayoutText(f, QRectF(0, 0, 40, 200), 0, 0, QStringLiteral("Administrador"));
        QVERIFY(word.lines.size() > 1);
        QVERIFY(!word.elided);
        QCOMPARE(QStringList([&] {
                     QStringList parts;
                     for (const auto& l : word.lines)
                         parts << l.text;
                     return parts;
                 }())
                     .join(QString()),
                 QStringLiteral("Administrador"));
        // What a block draws stays inside it, a margin in from its edges.
        DBlock* b = d->insertBlock("TRectangleBlock", {0, 0});
        b->cells[0].text = "Texto de prueba muy largo para un bloque tan pequeño como este";
        b->cells[0].hAlign = 0;
        b->cells[0].vAlign = 0;
        d->clearSelection();
        QImage img(140, 100, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            p.translate(20, 20);
            b->paint(&p, nullptr, nullptr);
        }
        const QRect ink = inkBox(img, QRect(22, 22, 96, 56)); // inside the block's outline
        QVERIFY(!ink.isNull());
        QVERIFY2(ink.left() >= 20 + 2 + int(kTextMargin) - 1, qPrintable(QString::number(ink.left())));
        QVERIFY(ink.top() >= 20 + 2 + int(kTextMargin) - 1);
    }

    // A class block grows to its name and members; every member row lies inside it.
    void classBlockGrowsToItsMembers() {
        DBlock* c = d->insertBlock("TUMLClassBlock", {50, 50});
        c->cells[0].text = "PedidoDeCompraInternacional";
        c->stringData = "- identificador\n- fechaDeEntregaPrevista\n+ total\n+ CalcularImpuestosDelPedido()\n"
                        "# Cargar()";
        RebuildUMLClassBlock(*c);
        FitUMLClassBlock(*c);
        const QFontMetricsF fm(c->font.toQFont());
        const QStringList rows = {"-identificador", "-fechaDeEntregaPrevista", "+total",
                                  "# Cargar()", "+ CalcularImpuestosDelPedido()"};
        for (const QString& r : rows)
            QVERIFY2(fm.horizontalAdvance(r) + 2 * kTextMargin <= c->width(), qPrintable(r));
        QVERIFY(fm.horizontalAdvance("PedidoDeCompraInternacional") + 2 * kTextMargin <= c->width());
        // Header, three attribute rows and two operation rows, each a line high.
        QVERIFY(c->height() >= fm.height() * 6);
        // Drawn: the last operation's ink is inside the block, above its bottom edge.
        d->clearSelection();
        const QImage img = RenderDiagram(*d, 10);
        const QRect inImage =
            c->geometry().translated(QPointF(10, 10) - d->contentRect().topLeft()).toRect();
        // Ink in the band of the last row, and nothing below the outline.
        const QRect lastRow(inImage.left() + 3, inImage.bottom() - int(fm.height()) - 4, inImage.width() - 6,
                            int(fm.height()));
        QVERIFY(!inkBox(img, lastRow).isNull());
        QVERIFY(inkBox(img, QRect(0, inImage.bottom() + 3, img.width(), img.height())).isNull());
        // A block made smaller than its members shows that rows are missing.
        c->setSize({c->width(), fm.height() * 4});
        QImage small(int(c->width()) + 20, int(c->height()) + 20, QImage::Format_RGB32);
        small.fill(Qt::white);
        {
            QPainter p(&small);
            p.translate(10, 10);
            c->paint(&p, nullptr, nullptr);
        }
        QVERIFY(!inkBox(small, small.rect()).isNull());
        // It never shrinks a block the user made larger.
        c->setSize({600, 400});
        FitUMLClassBlock(*c);
        QCOMPARE(c->width(), 600.0);
        QCOMPARE(c->height(), 400.0);
    }

    // A line's text is written beside its line, never struck through by it,
    // whatever the line's direction: in the picture, the line alone leaves the
    // text's rectangle blank, and the text is drawn there, next to the line.
    void lineTextBesideItsLine_data() {
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QString>("text");
        QTest::newRow("level") << QPointF(60, 300) << QPointF(420, 300) << "<<include>>";
        QTest::newRow("steep upwards") << QPointF(200, 460) << QPointF(240, 60) << "<<include>>";
        QTest::newRow("steep downwards to the left") << QPointF(300, 60) << QPointF(250, 460) << "<<extend>>";
        QTest::newRow("upright") << QPointF(250, 60) << QPointF(250, 460) << "usa";
        QTest::newRow("diagonal") << QPointF(60, 460) << QPointF(440, 80) << "<<include>>";
        QTest::newRow("two rows on a steep line") << QPointF(220, 460) << QPointF(260, 60) << "pide\n1..*";
    }
    void lineTextBesideItsLine() {
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(QString, text);
        DLine* l = d->insertLine("TDiagramLine", from, to);
        l->text = text;
        l->pen.width = 2;
        l->targetArrow = asNone;
        d->clearSelection();
        const QRectF tr = l->textRect();
        // Measured to the text, and beside the middle of the line, within a line of text.
        const QFontMetricsF fm(l->font.toQFont());
        const QPointF mid = (from + to) / 2;
        const double away = std::hypot(std::max({tr.left() - mid.x(), 0.0, mid.x() - tr.right()}),
                                       std::max({tr.top() - mid.y(), 0.0, mid.y() - tr.bottom()}));
        QVERIFY2(away <= fm.height(), qPrintable(QString::number(away)));
        QPainterPath path(from);
        path.lineTo(to);
        QPainterPathStroker stroke;
        stroke.setWidth(l->pen.width);
        QVERIFY(!stroke.createStroke(path).intersects(tr));
        // The pictures, of the same area: with the text hidden and with it.
        const QRectF area(0, 0, 500, 520);
        auto picture = [&] {
            QImage img(area.size().toSize(), QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
            d->render(&p, QRectF(QPointF(0, 0), area.size()), area);
            return img;
        };
        const QRect inside = tr.toAlignedRect().adjusted(1, 1, -1, -1);
        const QImage with = picture();
        l->editingText = true; // drawn without its text
        const QImage without = picture();
        l->editingText = false;
        QVERIFY2(inkBox(without, inside).isNull(), qPrintable(QTest::currentDataTag()));
        QVERIFY(!inkBox(with, inside).isNull());
    }

    // An actor's name is written whole under the figure, on several lines
    // when it needs them, without widening the figure; the picture holds it.
    void actorNameWrittenWhole_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rows");
        QTest::newRow("short") << "Cliente" << 1;
        QTest::newRow("two words") << "Administrador general" << 2;
        QTest::newRow("long") << "Administrador del sistema de facturación electrónica" << 3;
        QTest::newRow("one long word") << "Administrador_de_contabilidad" << 1;
        QTest::newRow("typed on two lines") << "Jefe\nde compras" << 2;
    }
    void actorNameWrittenWhole() {
        QFETCH(QString, name);
        QFETCH(int, rows);
        DBlock* a = d->insertBlock("TUMLActorBlock", {200, 40});
        a->cells[0].text = name;
        d->clearSelection();
        QCOMPARE(a->width(), 30.0);
        QCOMPARE(a->height(), 60.0);
        const QFont f = a->font.toQFont();
        const QRectF cell = a->cellRect(0);
        const DTextLayout shown =
            LayoutText(f, cell.adjusted(kTextMargin, kTextMargin, -kTextMargin, -kTextMargin), 1, 1, name);
        QVERIFY(!shown.elided);
        QString drawn;
        for (const auto& line : shown.lines)
            drawn += line.text;
        QCOMPARE(drawn.remove(QRegularExpression("\\s")), QString(name).remove(QRegularExpression("\\s")));
        QVERIFY2(shown.lines.size() >= rows, qPrintable(QString::number(shown.lines.size())));
        // Under the figure, centred on it.
        QVERIFY(cell.top() >= a->height());
        QVERIFY(std::abs(cell.center().x() - a->width() / 2) < 0.5);
        // The picture: the name's ink lies under the figure, as many lines
        // high as it is laid out, and the picture's edge leaves it whole.
        const QImage img = RenderDiagram(*d, 10);
        const QRectF content = d->contentRect();
        const int figureBottom = int(a->geometry().bottom() - content.top()) + 10;
        const QRect ink = inkBox(img, QRect(0, figureBottom + 1, img.width(), img.height()));
        QVERIFY(!ink.isNull());
        const QFontMetricsF fm(f);
        QVERIFY2(ink.height() > fm.height() * (shown.lines.size() - 1),
                 qPrintable(QString("%1 %2").arg(ink.height()).arg(shown.lines.size())));
        QVERIFY(ink.left() > 2 && ink.right() < img.width() - 3 && ink.bottom() < img.height() - 3);
    }

    // A library block is placed by the next click on the canvas, where the
    // user clicks; the lines between its blocks come with it, linked.
    void libraryBlockPlacedByClick() {
        QTemporaryDir dir;
        DBlock* a = d->insertBlock("TRectangleBlock", {40, 40});
        DBlock* b = d->insertBlock("TEllipseBlock", {240, 40});
        DLine* l = d->insertLine("TDiagramLine", {0, 0}, {1, 1});
        l->linkSource(a, 1);
        l->linkTarget(b, 3);
        l->text = "usa";
        d->insertLine("TDiagramLine", {0, 300}, {50, 300})->linkSource(a, 2); // to nowhere: not stored
        d->selectOnly({a, b});
        DBlock* g = d->groupSelection();
        QVERIFY(g);
        QString err;
        const QString file = DLibrary::Store(dir.path() + u'/', "Default", "Pareja", "Mis bloques", *d, g, &err);
        QVERIFY2(!file.isEmpty(), qPrintable(err));
        d->load(QByteArray());

        DLibItem item;
        QVERIFY(DLibrary::ReadItem(file, item));
        QCOMPARE(int(item.lines.size()), 1);
        v->setInsertLibraryItem(item);
        QVERIFY(v->insertsLibraryItem());
        QCOMPARE(d->controlCount(), 0); // nothing until the click
        QSignalSpy done(v, &TDiagramView::insertDone);
        press(vp, at({300, 250}));
        release(vp, at({300, 250}));
        QCOMPARE(done.count(), 1);
        QVERIFY(!v->insertsLibraryItem());
        QCOMPARE(d->controlCount(), 2);
        QList<DBlock*> blocks;
        DLine* placed = nullptr;
        for (QGraphicsItem* it : d->controls()) {
            if (it->type() == ctBlock) blocks << static_cast<DBlock*>(it);
            if (it->type() == ctLine) placed = static_cast<DLine*>(it);
        }
        QCOMPARE(blocks.size(), 1);
        QCOMPARE(blocks.first()->geometry().topLeft(), QPointF(300, 250));
        QVERIFY(placed);
        QCOMPARE(placed->text, QStringLiteral("usa"));
        QVERIFY(placed->source() && placed->target());
        QCOMPARE(placed->source()->group(), blocks.first());
        QCOMPARE(placed->target()->group(), blocks.first());
        QVERIFY(near(placed->points().first(), placed->source()->linkPointScene(1)));
        // The group moved by the mouse takes the line along.
        dragBlock(blocks.first(), {40, 40});
        QVERIFY(near(placed->points().first(), placed->source()->linkPointScene(1)));
        QVERIFY(near(placed->points().last(), placed->target()->linkPointScene(3)));
    }

    // The SVG picture, rasterised, has the PNG's size and puts the texts
    // where the PNG has them; both declare the same physical size.
    void svgMatchesThePng() {
        DBlock* a = d->insertBlock("TRectangleBlock", {40, 40});
        a->setGeometry({40, 40, 160, 70});
        a->cells[0].text = "Validar pedido";
        DBlock* b = d->insertBlock("TDiamondBlock", {300, 40});
        b->setGeometry({300, 30, 140, 90});
        b->cells[0].text = "¿Stock?";
        DLine* l = d->insertLine("TDiagramLine", {0, 0}, {1, 1});
        l->linkSource(a, 1);
        l->linkTarget(b, 3);
        l->text = "Sí";
        d->clearSelection();
        QTemporaryDir dir;
        const QImage full = RenderDiagram(*d);
        // The PNG as the export writes it (cropped) and the SVG of the same area.
        // The PNG as the export writes it (cropped to the ink) and the SVG of the same area.
        const QRect crop = TUtils::AdjustPngRect(full);
        const QImage png = full.copy(crop);
        const QString svgFile = dir.filePath("d.svg");
        ExportDiagramSvg(*d, svgFile, DiagramImageToScene(*d, crop));
        QSvgRenderer svg(svgFile);
        QVERIFY(svg.isValid());
        // (The renderer reads millimetres at 90 per inch: the view box is the picture's pixel size.)
        QCOMPARE(svg.viewBoxF().size().toSize(), png.size());
        QImage raster(png.size(), QImage::Format_RGB32);
        raster.fill(Qt::white);
        {
            QPainter p(&raster);
            svg.render(&p);
        }
        // The physical size the SVG declares is that of the image at 96 per inch.
        QFile f(svgFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString head = QString::fromUtf8(f.read(2000));
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("width=\"([0-9.]+)mm\" height=\"([0-9.]+)mm\"")).match(head);
        QVERIFY2(m.hasMatch(), qPrintable(head));
        QVERIFY(std::abs(m.captured(1).toDouble() - png.width() * 25.4 / 96) < 0.5);
        QVERIFY(std::abs(m.captured(2).toDouble() - png.height() * 25.4 / 96) < 0.5);
        QCOMPARE(full.dotsPerMeterX(), kImageDotsPerMeter);
        // The text boxes: of the rectangle's text, the rhombus' and the line's.
        const QPointF origin = DiagramImageToScene(*d, crop).topLeft();
        auto areaOf = [&](const QRectF& scene) {
            return scene.translated(-origin).toAlignedRect().adjusted(2, 2, -2, -2);
        };
        const QList<QRect> areas = {areaOf(a->geometry().adjusted(4, 4, -4, -4)),
                                    areaOf(QRectF(b->geometry().center() - QPointF(40, 10), QSizeF(80, 20))),
                                    areaOf(l->textRect())};
        for (const QRect& area : areas) {
            const QRect inPng = inkBox(png, area), inSvg = inkBox(raster, area);
            QVERIFY(!inPng.isNull());
            QVERIFY(!inSvg.isNull());
            const auto close = [](int x, int y) { return std::abs(x - y) <= 3; };
            QVERIFY2(close(inPng.left(), inSvg.left()) && close(inPng.right(), inSvg.right()) &&
                         close(inPng.top(), inSvg.top()) && close(inPng.bottom(), inSvg.bottom()),
                     qPrintable(QStringLiteral("png %1,%2 %3x%4 svg %5,%6 %7x%8")
                                    .arg(inPng.x())
                                    .arg(inPng.y())
                                    .arg(inPng.width())
                                    .arg(inPng.height())
                                    .arg(inSvg.x())
                                    .arg(inSvg.y())
                                    .arg(inSvg.width())
                                    .arg(inSvg.height())));
        }
    }
};

QTEST_MAIN(TestDiagramsDrawing)
#include "tst_diagrams_drawing.moc"
