// The fonts that stored markup names and Debian lacks (Consolas in code
// listings, Tahoma in the paragraph styles, Verdana in data tables, Arial and
// Courier New in the table dialog and Gantt charts) drawn by the editor's web
// engine with the program's fallbacks: a monospace font for the mono names, a
// sans-serif one for the sans names, the same fonts the page layout uses.
#include "platform/Fonts.h"
#include "platform/HtmlEd.h"

#include <QApplication>
#include <QFile>
#include <QtTest>

class TstDocFonts : public QObject {
    Q_OBJECT
    HtmlEd* ed = nullptr;

    double width(const QString& id) {
        return ed->evaluate(QStringLiteral("document.getElementById('%1').getBoundingClientRect().width").arg(id))
            .toDouble();
    }

private slots:
    void initTestCase() {
        ed = new HtmlEd;
        ed->resize(800, 600);
        ed->show();
        QVERIFY(ed->waitReady());
    }
    void cleanupTestCase() { delete ed; }

    void configurationIsWritten() {
        const QString file = Fonts::ConfigFile();
        QVERIFY(!file.isEmpty());
        QCOMPARE(qEnvironmentVariable("FONTCONFIG_FILE"), file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.contains("<family>Consolas</family>"));
        QVERIFY(text.contains("/etc/fonts/fonts.conf"));
    }

    void storedFontNamesGetFallbacksOfTheirKind() {
        ed->loadHtml(QStringLiteral(
                         "<pre class=\"Code\"><code><span id=\"narrow\" style=\"font: 10pt Consolas;\">iiiiiiiiii</span>"
                         "<br><span id=\"wide\" style=\"font: 10pt Consolas;\">WWWWWWWWWW</span></code></pre>"
                         "<p><span id=\"tahoma\" style=\"font: 12pt Tahoma;\">Documento de iiii</span><br>"
                         "<span id=\"sans\" style=\"font: 12pt 'DejaVu Sans';\">Documento de iiii</span><br>"
                         "<span id=\"serif\" style=\"font: 12pt serif;\">Documento de iiii</span></p>"),
                     true);
        QTRY_VERIFY(width("wide") > 0);
        // Consolas is drawn monospace: ten narrow letters as wide as ten wide ones.
        QCOMPARE(qRound(width("narrow")), qRound(width("wide")));
        // Tahoma is drawn in the sans-serif font, not the default serif one.
        QCOMPARE(qRound(width("tahoma")), qRound(width("sans")));
        QVERIFY(qRound(width("tahoma")) != qRound(width("serif")));
    }

    // The other Windows font names of the program's own styles (data tables,
    // the table dialog, Gantt charts) are drawn in a font of their kind, never
    // in the default serif font.
    void windowsFontNamesDrawnInTheirKind_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("mono");
        QTest::newRow("Verdana") << "Verdana" << false;
        QTest::newRow("Arial") << "Arial" << false;
        QTest::newRow("Courier New") << "Courier New" << true;
    }
    void windowsFontNamesDrawnInTheirKind() {
        QFETCH(QString, family);
        QFETCH(bool, mono);
        const QString style = "font-family: '" + family + "'; font-size: 12pt;";
        ed->loadHtml("<p><span id=\"narrow\" style=\"" + style + "\">iiiiiiiiii</span><br>"
                     "<span id=\"wide\" style=\"" + style + "\">WWWWWWWWWW</span><br>"
                     "<span id=\"serif\" style=\"font-family: serif; font-size: 12pt;\">iiiiiiiiii</span><br>"
                     "<span id=\"mono\" style=\"font-family: monospace; font-size: 12pt;\">iiiiiiiiii</span></p>",
                     true);
        QTRY_VERIFY(width("wide") > 0);
        QVERIFY2(qRound(width("narrow")) != qRound(width("serif")), "drawn in the default serif font");
        if (mono) {
            QCOMPARE(qRound(width("narrow")), qRound(width("wide")));
        } else {
            QVERIFY(qRound(width("narrow")) < qRound(width("wide")));
            QVERIFY(qRound(width("narrow")) != qRound(width("mono")));
        }
    }
};

int main(int argc, char** argv) {
    // As the program does before its application object exists.
    Fonts::InstallFallbacks();
    QApplication app(argc, argv);
    TstDocFonts t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_doc_fonts.moc"
