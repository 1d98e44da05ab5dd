// The window style: readable selected entries in drop-down lists and
// disabled controls that look disabled.
#include "platform/Style.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QScreen>
#include <QImage>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {
// Share of the pixels of img inside r close to color.
double ShareOf(const QImage& img, const QRect& r, const QColor& color) {
    // Both edges of r are included. Pixels outside the image are skipped, so a rectangle reaching
    // past it still works, and one with no pixels inside gives 0.
    int hits = 0, all = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            if (!img.rect().contains(x, y)) continue;
            const QColor c = img.pixelColor(x, y);
            ++all;
            // A pixel counts as close when the summed RGB differences stay under 40. For example,
            // (0x30,0x80,0xD0) against (0x2D,0x7D,0xD2) gives 3+3+2=8.
            if (qAbs(c.red() - color.red()) + qAbs(c.green() - color.green()) + qAbs(c.blue() - color.blue()) < 40) ++hits;
        }
    return all ? double(hits) / all : 0;
}

// Whether the text of a widget painted into img (inside r) uses color.
bool HasTextIn(const QImage& img, const QRect& r, const QColor& color) {
    // The share times the area of r gives roughly the number of close pixels, and 8 or more is
    // taken to mean the text is painted in that color.
    return ShareOf(img, r, color) * r.width() * r.height() >= 8;
}
} // namespace

class TestStyle : public QObject {
    Q_OBJECT
private slots:
    // The style is applied once, before every test, and must report success.
    void initTestCase() { QVERIFY(ApplyWindowStyle(*qApp)); }

    // A dialog larger than the screen, or placed past its edge, shows whole.
    void dialogsFitTheScreen_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("pos");
        // The rows are sized from the primary screen's free area, excluding panels and task bars,
        // when the data is built.
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        QTest::newRow("too tall and wide") << QSize(free.width() + 400, free.height() + 300) << QPoint(0, 0);
        QTest::newRow("past the bottom right") << QSize(300, 200) << free.bottomRight();
        QTest::newRow("fits already") << QSize(300, 200) << QPoint(40, 60);
    }
    void dialogsFitTheScreen() {
        QFETCH(QSize, size);
        QFETCH(QPoint, pos);
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        QDialog dlg;
        dlg.resize(size);
        dlg.move(pos);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // The frame geometry includes the window decoration, and all of it must lie inside the
        // free area. On failure its position and size are printed.
        QVERIFY2(free.contains(dlg.frameGeometry()), qPrintable(QString("%1,%2 %3x%4")
                                                                    .arg(dlg.frameGeometry().x())
                                                                    .arg(dlg.frameGeometry().y())
                                                                    .arg(dlg.frameGeometry().width())
                                                                    .arg(dlg.frameGeometry().height())));
        // The size must stay as asked only when the requested rectangle, plus 32 pixels for a
        // title bar, already fits. For example, 300x200 at 40,60 does.
        if (free.contains(QRect(pos, size).adjusted(0, 0, 0, 32))) QCOMPARE(dlg.size(), size);
    }

    void comboPopupShowsTheSelectedEntry() {
        QComboBox combo;
        combo.addItems({QStringLiteral("Texto normal"), QStringLiteral("Título"), QStringLiteral("Glosario")});
        combo.setCurrentIndex(1);
        combo.resize(220, 28);
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        combo.showPopup();
        QAbstractItemView* view = combo.view();
        QTRY_VERIFY(view->isVisible());
        // A short pause lets the popup finish painting before it is grabbed.
        QTest::qWait(100);
        const QImage img = view->viewport()->grab().toImage();
        // When MURELO_SHOTS names a folder, the grab is saved there to be looked at.
        if (!qEnvironmentVariableIsEmpty("MURELO_SHOTS")) img.save(qEnvironmentVariable("MURELO_SHOTS") + "/combo.png");
        // The row rectangles are in viewport coordinates, the same as the viewport grab.
        const QRect selected = view->visualRect(view->model()->index(1, 0));
        const QRect other = view->visualRect(view->model()->index(2, 0));
        // The selected row has the highlight behind white text; the others white behind dark text.
        QVERIFY2(ShareOf(img, selected, QColor(0x2D, 0x7D, 0xD2)) > 0.5, "selected row not highlighted");
        QVERIFY2(HasTextIn(img, selected, Qt::white), "selected row has no white text");
        // Row 2 is not selected, so most of it must be the plain white background.
        QVERIFY2(ShareOf(img, other, Qt::white) > 0.5, "other row not white");
        QVERIFY2(HasTextIn(img, other, QColor(0x22, 0x2B, 0x36)), "other row has no dark text");
        combo.hidePopup();
    }

    void disabledButtonsLookDisabled() {
        // The first pass checks push buttons, the second tool buttons, each in a fresh parent.
        for (bool toolButton : {false, true}) {
            QWidget w;
            // The cast gives both branches of the conditional one pointer type.
            QAbstractButton* enabled = toolButton ? static_cast<QAbstractButton*>(new QToolButton(&w)) : new QPushButton(&w);
            QAbstractButton* disabled = toolButton ? static_cast<QAbstractButton*>(new QToolButton(&w)) : new QPushButton(&w);
            for (QAbstractButton* b : {enabled, disabled}) {
                b->setText(QStringLiteral("Guardar Negrita"));
                b->resize(160, 30);
            }
            // The disabled button is moved below the first so the two do not overlap.
            disabled->move(0, 40);
            disabled->setEnabled(false);
            w.resize(200, 80);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // Each button is grabbed on its own, so the color checks see only that button.
            const QImage on = enabled->grab().toImage();
            const QImage off = disabled->grab().toImage();
            if (!qEnvironmentVariableIsEmpty("MURELO_SHOTS")) w.grab().save(qEnvironmentVariable("MURELO_SHOTS") + "/buttons.png");
            const QColor dark(0x22, 0x2B, 0x36);
            QVERIFY(HasTextIn(on, on.rect(), dark));
            // The disabled button must not paint its text in the dark color the enabled one uses.
            // The message names which kind failed.
            QVERIFY2(!HasTextIn(off, off.rect(), dark), toolButton ? "tool button" : "push button");
        }
    }
};

QTEST_MAIN(TestStyle)
#include "tst_style.moc"
