// The fonts that stored markup names and Debian lacks (Consolas in code
// listings, Tahoma in the "Code" style) drawn by the editor's web engine with
// the program's fallbacks: a monospace font for Consolas, a sans-serif one for
// Tahoma, the same fonts the page layout uses.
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
};

int main(int argc, char** argv) {
    // As the program does before its application object exists.
    Fonts::InstallFallbacks();
    QApplication app(argc, argv);
    TstDocFonts t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_doc_fonts.moc"
