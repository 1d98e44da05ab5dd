// The progress box: steps, totals, cancelling after the current step, no closing.
#include "foundation/Shared.Progress.h"
#include "main/pages/Document.Job.h"
#include "platform/Sqlite.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

class TestProgress : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a requested total with the bar maximum the test expects: a total of zero or
    // below still gives a maximum of 1, while the step label keeps the raw total, so -3 shows as
    // "0 de -3".
    void inicia_data() {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("maximum");
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("negative") << -3 << 1;
        QTest::newRow("five") << 5 << 5;
    }
    void inicia() {
        QFETCH(int, total);
        QFETCH(int, maximum);
        // Every slot builds its own TFProgreso on the stack, so labels and the cancel state never
        // carry over from one test to the next.
        TFProgreso f;
        f.Inicia("Rellenando proyecto", total);
        QCOMPARE(f.windowTitle(), QStringLiteral("Rellenando proyecto"));
        QCOMPARE(f.labTitulo->text(), QStringLiteral("Rellenando proyecto"));
        QCOMPARE(f.pbBarra->maximum(), maximum);
        QCOMPARE(f.pbBarra->value(), 0);
        QCOMPARE(f.labPaso->text(), QStringLiteral("0 de ") + QString::number(total));
        QCOMPARE(f.butCancelar->text(), QStringLiteral("Cancelar"));
        QVERIFY(f.labDetalle->text().isEmpty());
    }

    void steps() {
        TFProgreso f;
        f.Inicia("T", 3);
        QVERIFY(f.Paso("Sección uno", 1));
        QCOMPARE(f.labDetalle->text(), QStringLiteral("Sección uno"));
        QCOMPARE(f.labPaso->text(), QStringLiteral("1 de 3"));
        QCOMPARE(f.pbBarra->value(), 1);
        // A step past the total is still accepted and the label shows the raw "7 de 3";
        // QProgressBar ignores a value outside its range, so the bar keeps 1.
        QVERIFY(f.Paso("más allá", 7));
        QCOMPARE(f.labPaso->text(), QStringLiteral("7 de 3"));
        QCOMPARE(f.pbBarra->value(), 1);
    }

    void cancelAfterCurrentStep() {
        TFProgreso f;
        f.Inicia("T", 4);
        // The box is shown so that the simulated mouse click can reach the button.
        f.show();
        QVERIFY(f.Paso("uno", 1));
        // The click is handled while the loop processes events in the next step.
        QTimer::singleShot(0, f.butCancelar, [&f] { QTest::mouseClick(f.butCancelar, Qt::LeftButton); });
        // The zero-delay timer fires while Paso processes events, so this same step already
        // returns false, the detail label switches to the cancelling text and the button is
        // disabled.
        QVERIFY(!f.Paso("dos", 2));
        QCOMPARE(f.labDetalle->text(), QStringLiteral("Cancelando al terminar el paso en curso..."));
        QVERIFY(!f.butCancelar->isEnabled());
        // After a cancel, a later step is refused as well, until Inicia starts a new run.
        QVERIFY(!f.Paso("tres", 3));
        // A new run starts clean.
        f.Inicia("Otra", 2);
        // Inicia enables the button again and clears the cancel, as the step that follows
        // succeeds.
        QVERIFY(f.butCancelar->isEnabled());
        QVERIFY(f.Paso("a", 1));
    }

    void closeRefusedAndCancels() {
        TFProgreso f;
        f.Inicia("T", 2);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // close() is refused and the box stays visible, but the attempt counts as a cancel
        // request: Cancelado turns true and the next step is refused.
        QVERIFY(!f.close());
        QVERIFY(f.isVisible());
        QVERIFY(f.Cancelado());
        QVERIFY(!f.Paso("x", 1));
        // Escape does not close the box either.
        QTest::keyClick(&f, Qt::Key_Escape);
        QVERIFY(f.isVisible());
    }

    // When the box of a document job goes (it shows while the window's
    // commands are off), the window behind it and the widget that had the
    // keyboard get it back: the window's shortcuts work at once, without a click.
    void focusBackAfterDocumentJob() {
        // The temporary folder supplies the database path handed to the job and is removed when
        // dir goes out of scope.
        QTemporaryDir dir;
        QWidget win;
        auto* lay = new QVBoxLayout(&win);
        auto* first = new QLineEdit(&win);
        auto* second = new QLineEdit(&win);
        lay->addWidget(first);
        lay->addWidget(second);
        // Counts triggers of the Ctrl+K action; exactly one trigger shows the window's shortcut
        // works after the job.
        int shortcuts = 0;
        auto* act = new QAction(&win);
        act->setShortcut(QKeySequence(QStringLiteral("Ctrl+K")));
        win.addAction(act);
        connect(act, &QAction::triggered, [&shortcuts] { ++shortcuts; });
        win.show();
        win.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&win));
        second->setFocus();
        // QTRY_COMPARE waits, because focus changes arrive through the event loop.
        QTRY_COMPARE(QApplication::focusWidget(), second);
        // The 300 ms sleep keeps the job running for a while; the returned TGenerated is
        // default-built, since only the coming and going of the box matters here.
        const DocumentJob::Result r =
            DocumentJob::Run(&win, dir.filePath("m.db"), "Montando el documento", [](SqlDatabase&, const auto&) {
                QThread::msleep(300);
                return ProjectDoc::TGenerated();
            });
        QVERIFY(r.finished);
        QTRY_COMPARE(QApplication::activeWindow(), &win);
        QTRY_COMPARE(QApplication::focusWidget(), second);
        // The key goes to whichever widget holds focus, as a user's keystroke would, and the
        // counter rises only if the window's action is reached from there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(shortcuts, 1);
    }
};

QTEST_MAIN(TestProgress)
#include "tst_progress.moc"
