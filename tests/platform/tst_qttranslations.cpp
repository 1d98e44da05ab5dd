// Qt's own texts follow the language of the program's language file.
#include "platform/QtTranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QtTest>

class TestQtTranslations : public QObject {
    Q_OBJECT
private slots:
    void codeOfLanguageFile_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("code");
        QTest::newRow("spanish") << "murelo_es.json" << "es";
        QTest::newRow("region") << "murelo_pt_BR.json" << "pt_BR";
        QTest::newRow("capital extension") << "Murelo_EN.JSON" << "EN";
        QTest::newRow("no code") << "murelo.json" << "";
        QTest::newRow("empty") << "" << "";
    }
    void codeOfLanguageFile() {
        QFETCH(QString, file);
        QFETCH(QString, code);
        QCOMPARE(QtTranslations::CodeOfLanguageFile(file), code);
    }

    void standardButtonsFollowTheLanguage() {
        QVERIFY(QtTranslations::Apply(QStringLiteral("murelo_es.json")));
        {
            QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
            QCOMPARE(box.button(QDialogButtonBox::Yes)->text().remove('&'), QStringLiteral("Sí"));
            QCOMPARE(box.button(QDialogButtonBox::Cancel)->text().remove('&'), QStringLiteral("Cancelar"));
        }
        // Back to a language Qt has no texts for: the Spanish ones are removed.
        QVERIFY(!QtTranslations::Apply(QStringLiteral("murelo_xx.json")));
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text().remove('&'), QStringLiteral("Cancel"));
    }
};

QTEST_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
