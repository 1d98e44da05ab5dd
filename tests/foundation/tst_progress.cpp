// The progress box: steps, totals, cancelling after the current step, no closing.
#include "foundation/Shared.Progress.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TestProgress : public QObject {
    Q_OBJECT
private slots:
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
        QVERIFY(f.Paso("más allá", 7));
        QCOMPARE(f.labPaso->text(), QStringLiteral("7 de 3"));
        QCOMPARE(f.pbBarra->value(), 1);
    }

    void cancelAfterCurrentStep() {
        TFProgreso f;
        f.Inicia("T", 4);
        f.show();
        QVERIFY(f.Paso("uno", 1));
        // The click is handled while the loop processes events in the next step.
        QTimer::singleShot(0, f.butCancelar, [&f] { QTest::mouseClick(f.butCancelar, Qt::LeftButton); });
        QVERIFY(!f.Paso("dos", 2));
        QCOMPARE(f.labDetalle->text(), QStringLiteral("Cancelando al terminar el paso en curso..."));
        QVERIFY(!f.butCancelar->isEnabled());
        QVERIFY(!f.Paso("tres", 3));
        // A new run starts clean.
        f.Inicia("Otra", 2);
        QVERIFY(f.butCancelar->isEnabled());
        QVERIFY(f.Paso("a", 1));
    }

    void closeRefusedAndCancels() {
        TFProgreso f;
        f.Inicia("T", 2);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QVERIFY(!f.close());
        QVERIFY(f.isVisible());
        QVERIFY(f.Cancelado());
        QVERIFY(!f.Paso("x", 1));
        QTest::keyClick(&f, Qt::Key_Escape);
        QVERIFY(f.isVisible());
    }
};

QTEST_MAIN(TestProgress)
#include "tst_progress.moc"
