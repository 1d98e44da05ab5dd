// Text typed into a diagram block in the real main window belongs to that
// block's diagram: a click on another diagram of the list, closing the window,
// exporting and printing take the typed text along (and the unsaved-change
// question is asked about it); it never lands in the diagram opened next.
// The clicks and keys are given offscreen, then once more through a private
// X server with a window manager.
#include "editors/figures/DiagramPreviewM.h"
#include "foundation/UDM.h"
#include "main/pages/UMain.Diagram.h"
#include "main/window/UMain.h"
#include "platform/diagram/Diagram.View.h"
#include "support/DiagramText.h"
#include "support/KeyTestMain.h"
#include "support/ModalAnswer.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsTextItem>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {
int addDraw(const QString& name, double date, const QByteArray& blob) {
    SqlStatement st = DM->Db().prepare(
        "INSERT INTO DRAWS (IDCATDRAW, STYPE, NAME, DATEMOD, DRAWING) VALUES (0, 1, ?, ?, ?)");
    st.bind(1, name);
    st.bind(2, date);
    st.bindBlob(3, blob);
    st.run();
    return static_cast<int>(DM->Db().lastInsertId());
}

QString storedText(int id) {
    SqlStatement st = DM->Db().prepare("SELECT DRAWING FROM DRAWS WHERE IDDRAW = ?");
    st.bind(1, id);
    return FirstBlockText(st.next() ? st.blob(0) : QByteArray());
}
QString shownText(TDiagram* d) {
    return FirstBlockText(d->save());
}

// The in-place editor's text, empty when none is open.
QString editorText(TDiagram* d) {
    for (QGraphicsItem* it : d->items())
        if (auto* t = dynamic_cast<QGraphicsTextItem*>(it)) return t->toPlainText();
    return {};
}
} // namespace

class TestDiagramTyping : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<TFMain> win;
    int idA = 0, idB = 0;

    TDiagramPage* page() const { return win->diagramPage(); }
    TDiagramView* view() const { return page()->editor()->view(); }
    QTreeWidget* list() const { return page()->list(); }
    QTreeWidgetItem* row(int id) const {
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            if (list()->topLevelItem(i)->data(0, Qt::UserRole + 1).toInt() == id) return list()->topLevelItem(i);
        return nullptr;
    }

    // A click as the user gives it: through the X server when there is one.
    void click(QWidget* w, const QPoint& at) {
        if (XSession::Inside()) {
            // Not taken as the second click of a double click with the last test's click there.
            QTest::qWait(QApplication::doubleClickInterval() + 50);
            QVERIFY(XSession::Click(w->mapToGlobal(at)));
        } else {
            QTest::mouseClick(w, Qt::LeftButton, {}, at);
        }
    }

    // Diagram A shown, its block selected by a click, "Editar texto", then
    // `typed` typed over its text.
    void typeIntoBlockOfA(const QString& typed) {
        QTreeWidgetItem* a = row(idA);
        QVERIFY(a);
        list()->setCurrentItem(a);
        QCOMPARE(DM->State().CurDrawId, idA);
        QVERIFY(!page()->changed());
        click(view()->viewport(), view()->mapFromScene(QPointF(140, 100)));
        QTRY_COMPARE(page()->diagram()->selectedBlocks().size(), 1);
        QTRY_VERIFY(view()->hasFocus());
        page()->action(QStringLiteral("acDiaEditText"))->trigger();
        QVERIFY(view()->isEditingText());
        if (XSession::Inside())
            QVERIFY(XSession::Type(typed));
        else
            QTest::keyClicks(QApplication::focusWidget(), typed);
        QTRY_COMPARE(editorText(page()->diagram()), typed);
        // Nothing is stored or marked yet: the text is still being typed.
        QCOMPARE(storedText(idA), QStringLiteral("Alfa"));
    }

private slots:
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
        DM->State() = TState();
        idA = addDraw(QStringLiteral("Alfa"), 45000, OneBlockDiagram(QStringLiteral("Alfa")));
        idB = addDraw(QStringLiteral("Beta"), 45001, OneBlockDiagram(QStringLiteral("Beta")));
        win = std::make_unique<TFMain>(DM->State());
        win->resize(1000, 700);
        win->show();
        win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(win.get()));
        win->action("moDiagrams")->trigger();
        QVERIFY(row(idA) && row(idB));
    }
    void cleanup() {
        win.reset();
        env.reset();
    }

    // Typing in a block of A, then a click on B in the list: the question is
    // about A and its text; B opens as it was stored. Escape before the
    // click takes the typing back and nothing is asked.
    void clickOnAnotherDiagram_data() {
        QTest::addColumn<bool>("escape");
        QTest::addColumn<int>("answer"); // 6 Yes, 7 No; 0: no question
        QTest::addColumn<QString>("storedA");
        QTest::newRow("yes stores it in A") << false << 6 << QStringLiteral("Nuevo texto");
        QTest::newRow("no drops it") << false << 7 << QStringLiteral("Alfa");
        QTest::newRow("escape: nothing to ask") << true << 0 << QStringLiteral("Alfa");
    }
    void clickOnAnotherDiagram() {
        QFETCH(bool, escape);
        QFETCH(int, answer);
        QFETCH(QString, storedA);
        typeIntoBlockOfA(QStringLiteral("Nuevo texto"));
        if (QTest::currentTestFailed()) return;
        if (escape) {
            if (XSession::Inside())
                QVERIFY(XSession::Key(QStringLiteral("Escape")));
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTRY_VERIFY(!view()->isEditingText());
        }
        ScriptedDialogs boxes;
        if (answer) boxes.expect(DialogKind::Question, DM->Lng("infChangesDrawing"), {answer, {}});
        QTreeWidgetItem* b = row(idB);
        click(list()->viewport(), list()->visualItemRect(b).center());
        QTRY_COMPARE(DM->State().CurDrawId, idB);
        // Whatever was queued on the way has run.
        QTest::qWait(100);
        // B shows what it holds, not the text typed into A.
        QCOMPARE(shownText(page()->diagram()), QStringLiteral("Beta"));
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY2(boxes.allConsumed(), "the question about the diagram being left was not asked");
        QCOMPARE(storedText(idA), storedA);
        QCOMPARE(storedText(idB), QStringLiteral("Beta"));
        QVERIFY(!view()->isEditingText());
        QVERIFY(!page()->changed());
        // Back on A: it shows what was stored, and nothing is asked about B.
        list()->setCurrentItem(row(idA));
        QCOMPARE(DM->State().CurDrawId, idA);
        QCOMPARE(shownText(page()->diagram()), storedA);
        QCOMPARE(storedText(idB), QStringLiteral("Beta"));
        QCOMPARE(boxes.shown().size(), answer ? 1 : 0);
    }

    // Closing the window while typing asks about the diagram; Yes stores the
    // text, Cancel keeps the window open with the text in its block.
    void closeWhileTyping_data() {
        QTest::addColumn<int>("answer"); // 6 Yes, 2 Cancel
        QTest::newRow("yes") << 6;
        QTest::newRow("cancel") << 2;
    }
    void closeWhileTyping() {
        QFETCH(int, answer);
        typeIntoBlockOfA(QStringLiteral("Cerrado"));
        if (QTest::currentTestFailed()) return;
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::QuestionCancel, DM->Lng("infChangesDrawing"), {answer, {}});
        QCOMPARE(win->close(), answer == 6);
        QTest::qWait(50);
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY2(boxes.allConsumed(), "closing did not ask about the diagram being typed in");
        if (answer == 6) {
            QCOMPARE(storedText(idA), QStringLiteral("Cerrado"));
        } else {
            QVERIFY(win->isVisible());
            QCOMPARE(storedText(idA), QStringLiteral("Alfa"));
            QCOMPARE(shownText(page()->diagram()), QStringLiteral("Cerrado"));
            QVERIFY(page()->changed());
        }
    }

    // The diagram file and the print preview show the text being typed, and
    // the diagram counts as changed afterwards.
    void exportAndPrintTakeTheTyping_data() {
        QTest::addColumn<bool>("print");
        QTest::newRow("diagram file") << false;
        QTest::newRow("print preview") << true;
    }
    void exportAndPrintTakeTheTyping() {
        QFETCH(bool, print);
        typeIntoBlockOfA(QStringLiteral("Llevado"));
        if (QTest::currentTestFailed()) return;
        QString out;
        if (print) {
            // The preview draws the diagram as it is when the preview opens.
            QObject ctx;
            connect(page()->diagram(), &TDiagram::modified, &ctx, [&] {
                if (!QApplication::activeModalWidget()) out = shownText(page()->diagram());
            });
            const auto met = AnswerNextDialog<TfmDiagramPreviewM>({});
            page()->PrintPreview();
            QVERIFY(*met);
        } else {
            QTemporaryDir dir;
            const QString file = dir.filePath(QStringLiteral("a.dgr"));
            page()->ExportDgr(file);
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            out = FirstBlockText(f.readAll());
        }
        QCOMPARE(out, QStringLiteral("Llevado"));
        QVERIFY(page()->changed());
    }
};

int main(int argc, char** argv) { return RunOffscreenAndUnderX<TestDiagramTyping>(argc, argv); }
#include "tst_diagram_typing.moc"
