// Shared helpers: colours, element ids, code languages, HTML scanners, words,
// code fences, hex and digests.
#include "foundation/CodeLanguages.h"
#include "foundation/Utils.h"

#include <QtTest>

class TestUtils : public QObject {
    Q_OBJECT
private slots:
    void cardinalRoundTrip_data() {
        QTest::addColumn<quint32>("cardinal");
        QTest::addColumn<qint32>("color");
        QTest::newRow("opaque") << 0xFF112233u << 0x00332211;
        QTest::newRow("red") << 0xFFFF0000u << 0x000000FF;
        QTest::newRow("white") << 0xFFFFFFFFu << 0x00FFFFFF;
        QTest::newRow("black") << 0xFF000000u << 0;
    }
    void cardinalRoundTrip() {
        QFETCH(quint32, cardinal);
        QFETCH(qint32, color);
        QCOMPARE(TUtils::CardinalToColor(cardinal), color);
        QCOMPARE(TUtils::CardinalToInt(cardinal), color);
        QCOMPARE(TUtils::ColorToCardinal(color), cardinal);
        QCOMPARE(TUtils::IntColorToCardinal(color), cardinal);
    }

    void cardinalDropsAlpha() {
        QCOMPARE(TUtils::CardinalToColor(0x80112233u), 0x00332211);
        QCOMPARE(TUtils::CardinalToColor(0x00112233u), 0x00332211);
    }

    void html_data() {
        QTest::addColumn<qint32>("color");
        QTest::addColumn<QString>("html1");
        QTest::addColumn<QString>("html2");
        QTest::newRow("red") << 0x0000FF << "#FF0000"
                             << "#FF0000";
        QTest::newRow("blue") << 0xFF0000 << "#0000FF"
                              << "#0000FF";
        QTest::newRow("mixed") << 0x0A0B0C << "#0C0B0A"
                               << "#0C0B0A";
        QTest::newRow("lower nibbles") << 0x00000F << "#0F0000"
                                       << "#0F0000";
        // System colours resolve through the fixed table before converting.
        QTest::newRow("window") << SystemColor(5) << "#FFFFFF"
                                << "#FFFFFF";
        QTest::newRow("button face") << SystemColor(15) << "#F0F0F0"
                                     << "#F0F0F0";
        QTest::newRow("highlight") << SystemColor(13) << "#3399FF"
                                   << "#3399FF";
        QTest::newRow("window text") << SystemColor(8) << "#000000"
                                     << "#000000";
    }
    void html() {
        QFETCH(qint32, color);
        QFETCH(QString, html1);
        QFETCH(QString, html2);
        QCOMPARE(TUtils::ColorToHtml1(color), html1);
        QCOMPARE(TUtils::ColorToHtml2(color), html2);
    }

    void systemColourToCardinal() {
        QCOMPARE(TUtils::ColorToCardinal(SystemColor(13)), 0xFF3399FFu);
        QCOMPARE(TUtils::ColorToRGB(SystemColor(200)), 0);
        QCOMPARE(TUtils::ColorToRGB(0x123456), 0x123456);
    }

    void htmlToColor_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<qint32>("color");
        QTest::newRow("red") << "#FF0000" << 0x0000FF;
        QTest::newRow("lower case") << "#a0b0c0" << 0xC0B0A0;
        QTest::newRow("black") << "#000000" << 0;
    }
    void htmlToColor() {
        QFETCH(QString, html);
        QFETCH(qint32, color);
        QCOMPARE(TUtils::HtmlToColor(html), color);
        QCOMPARE(TUtils::ColorToHtml1(color), html.toUpper());
    }

    void htmlToColorRejectsText_data() {
        QTest::addColumn<QString>("html");
        QTest::newRow("empty") << "";
        QTest::newRow("not hex") << "#GG0000";
        QTest::newRow("name") << "white";
    }
    void htmlToColorRejectsText() {
        QFETCH(QString, html);
        QVERIFY_THROWS_EXCEPTION(ConvertError, TUtils::HtmlToColor(html));
    }

    void contrasting_data() {
        QTest::addColumn<qint32>("color");
        QTest::addColumn<qint32>("expected");
        QTest::newRow("black") << 0 << 0xFFFFFF;
        QTest::newRow("white") << 0xFFFFFF << 0;
        QTest::newRow("green") << 0x00FF00 << 0;
        QTest::newRow("blue") << 0xFF0000 << 0xFFFFFF;
        QTest::newRow("red") << 0x0000FF << 0xFFFFFF;
        QTest::newRow("system window") << SystemColor(5) << 0;
        QTest::newRow("grey 128 boundary") << 0x808080 << 0xFFFFFF;
        QTest::newRow("grey 129") << 0x818181 << 0;
    }
    void contrasting() {
        QFETCH(qint32, color);
        QFETCH(qint32, expected);
        QCOMPARE(TUtils::GetContrastingColor(color), expected);
    }

    void elementIds() {
        QCOMPARE(TUtils::IdImage(3), QStringLiteral("Img3"));
        QCOMPARE(TUtils::IdPlantUml(40), QStringLiteral("Uml40"));
        QCOMPARE(TUtils::IdTable(7), QStringLiteral("Tbn7"));
        QCOMPARE(TUtils::IdTableData(12), QStringLiteral("Tbd12"));
        QCOMPARE(TUtils::IdDrawing(-5), QStringLiteral("Drw-5"));
    }

    void codeLanguages_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("keyCount");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("filter");
        QTest::newRow("asm") << 0 << "Asm"
                             << "asm1" << 7 << "asm"
                             << "Assembly Files|*.asm";
        QTest::newRow("c++") << 2 << "C++"
                             << "cpp1" << 15 << "cpp"
                             << "C/C++ Files|*.c";
        QTest::newRow("fortran as asm") << 6 << "Fortran"
                                        << "fortran1" << 7 << "for"
                                        << "Fortran Files|*.for";
        QTest::newRow("json") << 12 << "JSON"
                              << "json1" << 6 << "json"
                              << "JSON Files|*.json";
        QTest::newRow("pascal") << 13 << "Pascal"
                                << "pas1" << 13 << "pas"
                                << "Pascal|*.pas";
        QTest::newRow("sql") << 17 << "SQL"
                             << "sql1" << 19 << "sql"
                             << "SQL Files|*.sql";
        QTest::newRow("vb") << 19 << "Visual Basic"
                            << "vb1" << 7 << "bas"
                            << "Visual Basic Files|*.bas";
        QTest::newRow("xml") << 20 << "XML"
                             << "xml1" << 13 << "xml"
                             << "XML Files|*.xml";
    }
    void codeLanguages() {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QString, prefix);
        QFETCH(int, keyCount);
        QFETCH(QString, ext);
        QFETCH(QString, filter);
        QCOMPARE(CodeLanguageNames().size(), kCodeLanguageCount);
        QCOMPARE(CodeLanguageCssPrefixes().size(), kCodeLanguageCount);
        QCOMPARE(CodeLanguageNames().at(index), name);
        QCOMPARE(CodeLanguageCssPrefixes().at(index), prefix);
        QCOMPARE(CodeLanguageKeyList(index).size(), keyCount);
        QCOMPARE(CodeLanguageExtensions().at(index), ext);
        QCOMPARE(CodeLanguageFilters().at(index), filter);
    }

    void codeLanguageKeys() {
        QCOMPARE(CodeLanguageKeyList(12),
                 QStringList({"attribute", "number", "reservedword", "space", "symbol", "value"}));
        QCOMPARE(CodeLanguageKeyList(7), CodeLanguageKeyList(0));
        QVERIFY(CodeLanguageKeyList(21).isEmpty());
        QVERIFY(CodeLanguageKeyList(-1).isEmpty());
        for (const QString& keys : CodeLanguageCssKeys())
            QVERIFY2(!keys.contains(' ') && !keys.endsWith(';'), qPrintable(keys));
    }
};

QTEST_GUILESS_MAIN(TestUtils)
#include "tst_utils.moc"
