// Qt's own texts follow the language of the program's language file.
#include "platform/QtTranslations.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QtTest>

class TestQtTranslations : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a file name with the expected code: the code is everything between the first
    // underscore and the extension, so a region like pt_BR stays whole. The letters keep their
    // case and an upper-case extension still counts. A name without an underscore, or no name at
    // all, gives an empty code.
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
            // The button texts are taken when the box is built, so it has to be made after Apply.
            // The '&' is dropped because a mnemonic marker may be added to the text.
            QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
            QCOMPARE(box.button(QDialogButtonBox::Yes)->text().remove('&'), QStringLiteral("Sí"));
            QCOMPARE(box.button(QDialogButtonBox::Cancel)->text().remove('&'), QStringLiteral("Cancelar"));
        }
        // Back to a language Qt has no texts for: the Spanish ones are removed.
        QVERIFY(!QtTranslations::Apply(QStringLiteral("murelo_xx.json")));
        // This box is built after the second Apply, whose false result means Qt has no texts for
        // that code, so Cancel must be back to English.
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text().remove('&'), QStringLiteral("Cancel"));
    }

    // Dates, calendars and file dialogs speak the program's language whatever the system locale says.
    void datesFollowTheLanguage_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("spanish file") << "murelo_es.json";
        QTest::newRow("file without code") << "murelo.json";
        QTest::newRow("language Qt does not know") << "murelo_xx.json";
    }
    void datesFollowTheLanguage() {
        QFETCH(QString, file);
        // Resetting the default locale to C before each row shows that Apply itself sets it. Every
        // row expects Spanish, so a file without a code, or with one Qt does not know, still
        // leaves Spanish as the default.
        QLocale::setDefault(QLocale::c());
        // The result is ignored because the unknown language returns false but must still change
        // the locale.
        QtTranslations::Apply(file);
        QCOMPARE(QLocale().language(), QLocale::Spanish);
        QCOMPARE(QLocale().monthName(12), QStringLiteral("diciembre"));
        // In QLocale, day 1 is Monday.
        QCOMPARE(QLocale().dayName(1, QLocale::ShortFormat), QStringLiteral("lun"));

        QCalendarWidget calendar;
        calendar.setSelectedDate(QDate(2026, 12, 13));
        calendar.show();
        QStringList buttons;
        for (QToolButton* b : calendar.findChildren<QToolButton*>()) buttons << b->text();
        // The month name is looked for among the calendar's tool buttons. On failure the joined
        // texts are printed.
        QVERIFY2(buttons.contains(QStringLiteral("diciembre")), qPrintable(buttons.join('|')));

        QDateEdit edit(QDate(2026, 12, 13));
        edit.setDisplayFormat(QStringLiteral("d MMM yyyy"));
        // MMM is the short month name of the default locale.
        QCOMPARE(edit.text(), QStringLiteral("13 dic 2026"));

        // The folder type name is a translated Qt text rather than locale data, so it is checked
        // only for the row whose file has Qt texts.
        if (file == QLatin1String("murelo_es.json")) {
            QTemporaryDir dir;
            QDir(dir.path()).mkdir(QStringLiteral("sub"));
            QFileSystemModel model;
            const QModelIndex root = model.setRootPath(dir.path());
            // The model fills in the folder in the background, so QTRY waits until the single sub
            // folder is listed.
            QTRY_COMPARE(model.rowCount(root), 1);
            QCOMPARE(model.type(model.index(0, 0, root)), QStringLiteral("Carpeta"));
        }
    }
};

QTEST_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
