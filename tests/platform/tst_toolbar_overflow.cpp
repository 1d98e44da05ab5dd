// The "»" pop-up of a tool bar too narrow for its commands: a bar with one
// of each kind of command, most of them pushed off by a wide first button.
#include "platform/ToolBarOverflow.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {
QAction* entry(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}
QStringList texts(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}
QMenu* opened(QMenu* sub) {
    emit sub->aboutToShow();
    return sub;
}
} // namespace

class TestToolBarOverflow : public QObject {
    Q_OBJECT
    QWidget window;
    QToolBar* bar = nullptr;
    QAction* wide = nullptr;
    QAction* plain = nullptr;
    QAction* groupA = nullptr;
    QAction* groupB = nullptr;
    QAction* listFace = nullptr;
    QToolButton* styleButton = nullptr;
    QComboBox* sizes = nullptr;
    int styleClicks = 0;
    int groupMenuShown = 0;

private slots:
    void initTestCase() {
        auto* lay = new QVBoxLayout(&window);
        bar = new QToolBar(&window);
        bar->setObjectName(QStringLiteral("bar"));
        ToolBarOverflow::Install(bar);
        lay->addWidget(bar);
        lay->addStretch();
        wide = bar->addAction(QStringLiteral("Un mandato de nombre largo"));
        // A button with a menu and no click of its own.
        auto* groups = new QToolButton(bar);
        groups->setText(QStringLiteral("Grupos y bloques"));
        groups->setPopupMode(QToolButton::InstantPopup);
        auto* groupMenu = new QMenu(groups);
        groupA = groupMenu->addAction(QStringLiteral("Agrupar"));
        groupB = groupMenu->addAction(QStringLiteral("Desagrupar"));
        connect(groupMenu, &QMenu::aboutToShow, this, [this] { ++groupMenuShown; });
        groups->setMenu(groupMenu);
        bar->addWidget(groups);
        bar->addSeparator();
        plain = bar->addAction(QStringLiteral("Enlazar imagen"));
        bar->addWidget(new QLabel(QStringLiteral("Ancho:"), bar));
        // A split button whose click is a command of its own, not in its menu.
        styleButton = new QToolButton(bar);
        styleButton->setText(QStringLiteral("Estilo"));
        styleButton->setPopupMode(QToolButton::MenuButtonPopup);
        auto* styleMenu = new QMenu(styleButton);
        styleMenu->addAction(QStringLiteral("Título 1"));
        styleButton->setMenu(styleMenu);
        connect(styleButton, &QToolButton::clicked, this, [this] { ++styleClicks; });
        bar->addWidget(styleButton);
        // A split button whose face is the first entry of its menu.
        auto* lists = new QToolButton(bar);
        lists->setPopupMode(QToolButton::MenuButtonPopup);
        auto* listMenu = new QMenu(lists);
        listFace = listMenu->addAction(QStringLiteral("Viñetas"));
        listMenu->addAction(QStringLiteral("Numerada"));
        lists->setMenu(listMenu);
        lists->setDefaultAction(listFace);
        bar->addWidget(lists);
        sizes = new QComboBox(bar);
        sizes->setToolTip(QStringLiteral("Tamaño de letra"));
        sizes->addItems({QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("12")});
        bar->addWidget(sizes);
        window.resize(260, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(ToolBarOverflow::ExtensionButton(bar)->isVisible());
    }

    // Opened by a click, the pop-up holds every command that fell off the
    // bar, in the bar's order; the caption is left out.
    void popUpHoldsEveryHiddenCommand() {
        QToolButton* more = ToolBarOverflow::ExtensionButton(bar);
        QStringList shown;
        QTimer::singleShot(200, this, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                shown = texts(menu);
                menu->close();
            }
        });
        QTest::mouseClick(more, Qt::LeftButton);
        QTRY_VERIFY(!shown.isEmpty());
        QCOMPARE(shown, (QStringList{QStringLiteral("Grupos y bloques"), QStringLiteral("-"),
                                     QStringLiteral("Enlazar imagen"), QStringLiteral("Estilo"),
                                     QStringLiteral("Viñetas"), QStringLiteral("Tamaño de letra")}));
    }

    // Each entry does what its button or list on the bar does.
    void entriesActLikeTheBar() {
        QMenu menu;
        ToolBarOverflow::FillHidden(bar, &menu);
        QVERIFY(entry(&menu, QStringLiteral("Enlazar imagen")) == plain);

        // The menu button: its own menu's entries, brought up to date first.
        QMenu* groups = entry(&menu, QStringLiteral("Grupos y bloques"))->menu();
        QVERIFY(groups);
        const int before = groupMenuShown;
        QCOMPARE(opened(groups)->actions(), (QList<QAction*>{groupA, groupB}));
        QCOMPARE(groupMenuShown, before + 1);

        // The split button: its click first, then its menu.
        QMenu* style = entry(&menu, QStringLiteral("Estilo"))->menu();
        QCOMPARE(texts(opened(style)), (QStringList{QStringLiteral("Estilo"), QStringLiteral("-"),
                                                    QStringLiteral("Título 1")}));
        style->actions().first()->trigger();
        QCOMPARE(styleClicks, 1);
        // Its face in its menu: the menu once.
        QMenu* lists = entry(&menu, QStringLiteral("Viñetas"))->menu();
        QCOMPARE(texts(opened(lists)), (QStringList{QStringLiteral("Viñetas"), QStringLiteral("Numerada")}));
        QCOMPARE(lists->actions().first(), listFace);

        // The list: its items, the current one checked; a choice is picked as from the list.
        QMenu* choices = entry(&menu, QStringLiteral("Tamaño de letra"))->menu();
        QCOMPARE(texts(opened(choices)), (QStringList{QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("12")}));
        QVERIFY(choices->actions()[0]->isChecked());
        QSignalSpy picked(sizes, &QComboBox::textActivated);
        choices->actions()[2]->trigger();
        QCOMPARE(sizes->currentIndex(), 2);
        QCOMPARE(picked.size(), 1);
        QCOMPARE(picked.first().first().toString(), QStringLiteral("12"));
    }

    // Wide enough for everything: nothing is offered twice.
    void nothingHiddenNothingOffered() {
        window.resize(1600, 120);
        QTRY_VERIFY(!ToolBarOverflow::ExtensionButton(bar)->isVisible());
        QMenu menu;
        ToolBarOverflow::FillHidden(bar, &menu);
        QVERIFY(menu.isEmpty());
        window.resize(260, 120);
    }
};

QTEST_MAIN(TestToolBarOverflow)
#include "tst_toolbar_overflow.moc"
