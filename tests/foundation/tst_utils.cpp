// Shared helpers: colours, element ids, code languages, HTML scanners, words,
// code fences, hex and digests.
#include "foundation/CodeLanguages.h"
#include "foundation/Utils.h"

#include <QTemporaryDir>
#include <QtTest>

class TestUtils : public QObject {
    Q_OBJECT
private slots:
    void cardinalRoundTrip_data() {
        QTest::addColumn<quint32>("cardinal");
        QTest::addColumn<qint32>("color");
        // The cardinal is read as 0xAARRGGBB and the colour as 0x00BBGGRR. For example, 0xFF112233
        // swaps its red and blue bytes and drops alpha to give 0x00332211. Converting back sets
        // alpha to 0xFF.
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

    // Any alpha byte, including 0x80 and 0x00, is discarded, so the round trip returns to 0xFF
    // only for opaque input.
    void cardinalDropsAlpha() {
        QCOMPARE(TUtils::CardinalToColor(0x80112233u), 0x00332211);
        QCOMPARE(TUtils::CardinalToColor(0x00112233u), 0x00332211);
    }

    // Both HTML forms turn the BGR integer into upper-case #RRGGBB with two digits per channel.
    // For example, 0x0A0B0C gives #0C0B0A and 0x00000F gives #0F0000.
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

    // A system colour also resolves through the table here (13 gives 0xFF3399FF). ColorToRGB maps
    // SystemColor(200) to 0, and leaves a plain colour such as 0x123456 unchanged.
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
    // HtmlToColor accepts lower-case hex ("#a0b0c0" gives 0xC0B0A0). Converting back always gives
    // upper case, hence the toUpper in the second comparison.
    void htmlToColor() {
        QFETCH(QString, html);
        QFETCH(qint32, color);
        QCOMPARE(TUtils::HtmlToColor(html), color);
        QCOMPARE(TUtils::ColorToHtml1(color), html.toUpper());
    }

    // Empty text, non-hex digits and colour names all throw ConvertError; none of them returns a
    // default colour.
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

    // The result is always black or white. Pure red and blue give white but pure green gives
    // black, so the channels do not count equally. The grey rows put the switch between 0x80
    // (white) and 0x81 (black).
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

    // Each id is a fixed prefix followed by the decimal number, and a negative number keeps its
    // minus sign ("Drw-5").
    void elementIds() {
        QCOMPARE(TUtils::IdImage(3), QStringLiteral("Img3"));
        QCOMPARE(TUtils::IdPlantUml(40), QStringLiteral("Uml40"));
        QCOMPARE(TUtils::IdTable(7), QStringLiteral("Tbn7"));
        QCOMPARE(TUtils::IdTableData(12), QStringLiteral("Tbd12"));
        QCOMPARE(TUtils::IdDrawing(-5), QStringLiteral("Drw-5"));
    }

    // The name, CSS prefix, key list, extension and filter are separate lists read at the same
    // index, and both lists checked here must hold kCodeLanguageCount entries.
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
        // Checked in every row, so a list that is too short fails even when the row's own index is
        // in range.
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
        // Index 7 returns the same key list as index 0. An index outside the table (21 or -1)
        // gives an empty list rather than failing.
        QCOMPARE(CodeLanguageKeyList(7), CodeLanguageKeyList(0));
        QVERIFY(CodeLanguageKeyList(21).isEmpty());
        QVERIFY(CodeLanguageKeyList(-1).isEmpty());
        // Every CSS key string must be free of blanks and must not end with a semicolon.
        for (const QString& keys : CodeLanguageCssKeys())
            QVERIFY2(!keys.contains(' ') && !keys.endsWith(';'), qPrintable(keys));
    }
    // Each tag is a search prefix that includes id=". The expected tag is the part after the
    // quote, paired with the numeric id. Matching is case-sensitive, and a non-numeric id gives
    // aID <= 0, which ends the loop before later matches.
    void getIdTag_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("found"); // "tag:id" joined by ","
        const QStringList fig{"id=\"Img", "id=\"Uml", "id=\"Drw", "id=\"Use"};
        QTest::newRow("figures in order")
            << "<div><img id=\"Img12\" src=\"a.png\"/><p>x</p><img id=\"Drw3\"/><img id=\"Uml7\"/></div>"
            << fig << "Img:12,Drw:3,Uml:7";
        QTest::newRow("accented text between")
            << "<p>Situación añadida</p><img id=\"Use4\"/><p>Más</p><img id=\"Img5\"/>" << fig
            << "Use:4,Img:5";
        QTest::newRow("case of the tag matters") << "<img ID=\"IMG3\"/><img id=\"Img8\"/>" << fig << "Img:8";
        QTest::newRow("not a number stops the loop") << "<img id=\"Imgx\"/><img id=\"Img2\"/>" << fig << "";
        QTest::newRow("unclosed quote") << "<img id=\"Img44" << fig << "";
        QTest::newRow("tables") << "<table id=\"Tbd2\"></table><table id=\"Tbn9\"></table>"
                                << QStringList{"id=\"Tbd", "id=\"Tbn"} << "Tbd:2,Tbn:9";
        QTest::newRow("none") << "<p>nothing</p>" << fig << "";
    }
    void getIdTag() {
        QFETCH(QString, html);
        QFETCH(QStringList, tags);
        QFETCH(QString, found);
        QStringList got;
        int pos = 1;
        // GetIdTag advances the 1-based pos itself. The guard of 20 ends the loop if pos ever
        // stops moving forward.
        for (int guard = 0; guard < 20; ++guard) {
            const TIdTag t = TUtils::GetIdTag(html, tags, pos);
            if (t.aID <= 0) break;
            got << t.aTag + ":" + QString::number(t.aID);
        }
        QCOMPARE(got.join(','), found);
    }

    // Here the match ends with the quote at 0-based index 16, so pos becomes 14+3+8 = 25. A search
    // that fails because the quote is never closed leaves pos at its starting 1.
    void getIdTagPosition() {
        int pos = 1;
        const QString html = "ab<img id=\"Img12\"/>";
        const TIdTag t = TUtils::GetIdTag(html, {"id=\"Img"}, pos);
        QCOMPARE(t.aID, 12);
        // Just past the closing quote + 8 (1-based).
        QCOMPARE(pos, html.indexOf("12\"") + 3 + 8);
        int pos2 = 1;
        TUtils::GetIdTag("<img id=\"Img5", {"id=\"Img"}, pos2);
        QCOMPARE(pos2, 1);
    }

    // Only h2 to h5 headings with a non-empty id are reported. Either quote style and blanks
    // around = are accepted, tag names are matched in any case, and inner markup stays in the
    // title. An unclosed heading is skipped.
    void getDataTag_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("found"); // "type|id|title" joined by "\n"
        QTest::newRow("double quotes") << "<h2 id=\"a1\">Alcance</h2>"
                                       << "h2|a1|Alcance";
        QTest::newRow("single quotes and blanks") << "<h3 class=\"x\" id=  'b2'>Título</h3>"
                                                  << "h3|b2|Título";
        QTest::newRow("no id skipped") << "<h2>Sin id</h2><h4 id=\"c\">Cuarto</h4>"
                                       << "h4|c|Cuarto";
        QTest::newRow("upper-case markup") << "<H2 ID=\"Up\">Mayús</H2>"
                                           << "h2|Up|Mayús";
        QTest::newRow("levels 1 and 6 ignored") << "<h1 id=\"x\">a</h1><h6 id=\"y\">b</h6><h5 id=\"z\">c</h5>"
                                                << "h5|z|c";
        QTest::newRow("unclosed heading skipped") << "<h2 id=\"u\">abierto<p>x</p><h3 id=\"v\">ok</h3>"
                                                  << "h3|v|ok";
        QTest::newRow("empty id skipped") << "<h2 id=\"\">a</h2><h2 id=\"d\">b</h2>"
                                          << "h2|d|b";
        QTest::newRow("sequence in order") << "<h2 id=\"a\">Uno</h2><p>t</p><h3 id=\"b\">1.2 Dos</h3>"
                                           << "h2|a|Uno\nh3|b|1.2 Dos";
        QTest::newRow("inner markup kept") << "<h2 id=\"m\"><b>Ñandú</b> 0 x</h2>"
                                           << "h2|m|<b>Ñandú</b> 0 x";
        QTest::newRow("nothing") << "<p>texto</p>"
                                 << "";
    }
    void getDataTag() {
        QFETCH(QString, html);
        QFETCH(QString, found);
        QStringList got;
        // The scan starts from 0, yet pos must end between 1 and size+1, so GetDataTag moves it to
        // a 1-based position even when nothing is found.
        int pos = 0;
        for (int guard = 0; guard < 20; ++guard) {
            const TDataTOC t = TUtils::GetDataTag(html, pos);
            if (!t.aFind) break;
            got << t.aType + "|" + t.aID + "|" + t.aTitle;
        }
        QCOMPARE(got.join('\n'), found);
        QVERIFY(pos >= 1 && pos <= html.size() + 1);
    }

    void extractText() {
        QStringList l{"old"};
        // "old" is gone from the result, so the list is cleared before filling. "[#UNO#]" is
        // dropped as a repeat of "Uno" ignoring case, and the unterminated "[#sin fin" adds
        // nothing.
        TUtils::ExtractText("a [#Uno#] b [#dos#] [#UNO#] [#sin fin", "[#", "#]", l);
        QCOMPARE(l, QStringList({"Uno", "dos"}));
        QCOMPARE(TUtils::ExtractText("[#a#][#b#]", "[#", "#]"), QStringList({"a", "b"}));
        QVERIFY(TUtils::ExtractText("no tags", "[#", "#]").isEmpty());
    }

    // Text is removed from each < to the next >. An unclosed < is kept with the rest ("a<b>c<d"
    // gives "ac<d"), a lone > stays, and entities are not decoded.
    void stripHtml_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("tags") << "<p>Hola <b>mundo</b></p>"
                              << "Hola mundo";
        QTest::newRow("entities kept") << "<i>a&amp;b&nbsp;</i>"
                                       << "a&amp;b&nbsp;";
        QTest::newRow("unclosed") << "a<b>c<d"
                                  << "ac<d";
        QTest::newRow("lone >") << "1 > 0 <br/>"
                                << "1 > 0 ";
        QTest::newRow("plain") << "sin marcas"
                               << "sin marcas";
    }
    void stripHtml() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(TUtils::StripHTML(in), out);
    }

    // Blanks may appear around the colon and before %, and "max-width" also matches. A pixel width
    // gives 0 even when a later property has a percentage, so the % must belong to the width value
    // itself.
    void widthStyle_data() {
        QTest::addColumn<QString>("style");
        QTest::addColumn<int>("width");
        QTest::newRow("plain") << "width:50%" << 50;
        QTest::newRow("blanks") << "margin: 0; width : 75 %;" << 75;
        QTest::newRow("max-width") << "max-width: 50%" << 50;
        QTest::newRow("pixels") << "width: 300px" << 0;
        QTest::newRow("pixels then percent") << "width: 300px; height: 10%" << 0;
        QTest::newRow("none") << "color: red" << 0;
    }
    void widthStyle() {
        QFETCH(QString, style);
        QFETCH(int, width);
        QCOMPARE(TUtils::GetWidthStyle(style), width);
    }

    // The content between the tag and "|]" is kept when the flag is true and dropped when it is
    // false, and every occurrence is handled. The tag is matched regardless of case ("[|A?" also
    // replaces "[|a?"). An unclosed tag, or an empty tag, leaves the text as it was.
    void replaceBoolTag_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QString>("out");
        QTest::newRow("true keeps content") << "[|3?"
                                            << "a [|3?Sí|] b" << true << "a Sí b";
        QTest::newRow("false removes") << "[|3?"
                                       << "a [|3?Sí|] b" << false << "a  b";
        QTest::newRow("every occurrence") << "[|3?"
                                          << "[|3?x|]-[|3?y|]" << true << "x-y";
        QTest::newRow("other case replaced too") << "[|A?"
                                                 << "[|A?u|] [|a?u|]" << true << "u u";
        QTest::newRow("no bar unchanged") << "[|3?"
                                          << "a [|3?abierto" << true << "a [|3?abierto";
        // The first tag has only "|" and no bracket after its content. It is left in place instead
        // of running on to the later "|]", which closes the second tag only.
        QTest::newRow("bar without bracket stays, next replaced")
            << "[|3?"
            << "[|3?uno| y [|3?dos|]" << true << "[|3?uno| y dos";
        QTest::newRow("absent") << "[|3?"
                                << "nada" << false << "nada";
        QTest::newRow("empty tag") << ""
                                   << "abc" << true << "abc";
    }
    void replaceBoolTag() {
        QFETCH(QString, tag);
        QFETCH(QString, data);
        QFETCH(bool, flag);
        QFETCH(QString, out);
        QCOMPARE(TUtils::ReplaceBoolTag(tag, data, flag), out);
    }

    // The tag is removed together with the word directly before it, back to but not including the
    // preceding blank: "uno dos|] tres" gives "uno  tres". With no blank before it, removal starts
    // at the beginning of the text. data is changed in place.
    void removeBoolTag_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("out");
        QTest::newRow("word before") << "|]"
                                     << "uno dos|] tres"
                                     << "uno  tres";
        QTest::newRow("no blank before") << "|]"
                                         << "dos|] tres"
                                         << " tres";
        QTest::newRow("several") << "#x"
                                 << "a b#x c d#x"
                                 << "a  c ";
        QTest::newRow("absent") << "#x"
                                << "a b"
                                << "a b";
    }
    void removeBoolTag() {
        QFETCH(QString, tag);
        QFETCH(QString, data);
        QFETCH(QString, out);
        TUtils::RemoveBoolTag(tag, data);
        QCOMPARE(data, out);
    }

    // Words are runs of letters in any script, and digits separate words ("a1b 2c" gives a, b and
    // c). CutString(text, 2) returns the length up to and including the character after the second
    // word: "uno dos" is 7 characters, giving 8. With fewer than two words it returns the whole
    // length ("sólo" gives 4, " ,;. " gives 5).
    void words_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("cutAt2");
        QTest::newRow("simple") << "uno dos tres" << 3 << 8;
        QTest::newRow("accented") << "Canción añeja, ñandú" << 3 << 14;
        QTest::newRow("digits separate") << "a1b 2c" << 3 << 4;
        QTest::newRow("fewer words") << "sólo" << 1 << 4;
        QTest::newRow("empty") << "" << 0 << 0;
        QTest::newRow("punctuation only") << " ,;. " << 0 << 5;
        QTest::newRow("greek and cyrillic") << "λόγος слово x" << 3 << 12;
    }
    void words() {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(int, cutAt2);
        QCOMPARE(TUtils::CountWords(text), count);
        QCOMPARE(TUtils::CutString(text, 2), cutAt2);
    }

    // Only the text between the first fence and the next one is returned, and the language word on
    // the opening line is dropped. Without a closing fence the rest of the text is taken, text
    // without any fence is trimmed, and CRLF line ends are handled like LF.
    void codeFence_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("language line") << "```json\n{\"a\":1}\n```"
                                       << "{\"a\":1}";
        QTest::newRow("text before dropped") << "Aquí está:\n```\nx = 1\n```\nfin"
                                             << "x = 1";
        QTest::newRow("no fence") << "  texto  "
                                  << "texto";
        QTest::newRow("unclosed") << "```py\nprint(1)\n"
                                  << "print(1)";
        // With no line break after the opening fence, nothing is taken as a language word, so
        // "abc" survives whole.
        QTest::newRow("single line") << "```abc```"
                                     << "abc";
        QTest::newRow("crlf") << "```sql\r\nSELECT 1;\r\n```"
                              << "SELECT 1;";
    }
    void codeFence() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(TUtils::StripCodeFence(in), out);
    }

    void smallText() {
        // "Año-2024_ok!" keeps only ASCII letters and digits ("ñ", "-", "_" and "!" are removed).
        // String2Hex writes two upper-case digits per byte.
        QCOMPARE(TUtils::OnlyAlpha("Año-2024_ok!"), QStringLiteral("Ao2024ok"));
        QCOMPARE(TUtils::String2Hex(QByteArray("\x00\xff"
                                               "Az",
                                               4)),
                 QStringLiteral("00FF417A"));
        QCOMPARE(TUtils::Hex2String("00ff417a"), QByteArray("\x00\xff"
                                                            "Az",
                                                            4));
        // Hex2String accepts lower case and ignores a trailing odd digit ("414" gives "A"). A pair
        // that is not hex gives a zero byte instead of an error ("zz41" gives 00 41).
        QCOMPARE(TUtils::Hex2String("414"), QByteArray("A"));
        QCOMPARE(TUtils::Hex2String("zz41"), QByteArray("\x00"
                                                        "A",
                                                        2));
        const QByteArray utf8 = QStringLiteral("@startuml\nÁ\n").toUtf8();
        // The round trip must preserve multi-byte UTF-8 and newlines byte for byte.
        QCOMPARE(TUtils::Hex2String(TUtils::String2Hex(utf8)), utf8);
    }

    // The digest is taken over the UTF-8 bytes of the text, so the file written as UTF-8 in md5()
    // must give the same value.
    void md5_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty") << ""
                               << "d41d8cd98f00b204e9800998ecf8427e";
        QTest::newRow("abc") << "abc"
                             << "900150983cd24fb0d6963f7d28e17f72";
        QTest::newRow("accent as utf-8") << "é"
                                         << "66ddcd97cfdeabb2f6fb8a999b4bc76f";
    }
    void md5() {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        QCOMPARE(TUtils::getMd5HashString(text), digest);
        QTemporaryDir dir;
        QFile f(dir.filePath("x.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        f.close();
        QCOMPARE(TUtils::getFileMd5HashString(f.fileName()), digest);
    }
    // A file that cannot be opened throws FileError rather than returning an empty or default
    // digest.
    void md5MissingFile() {
        QVERIFY_THROWS_EXCEPTION(FileError, TUtils::getFileMd5HashString("/nonexistent/none.bin"));
    }

    // Border styles are looked up by index 0 to 5, and -1 falls back to "none". Model index 3
    // falls back to the same name as index 0.
    void smallMaps() {
        const QStringList borders{"none", "dotted", "dashed", "solid", "double", "none"};
        for (int i = 0; i < borders.size(); ++i)
            QCOMPARE(TUtils::StyleBorder(i), borders[i]);
        QCOMPARE(TUtils::StyleBorder(-1), QStringLiteral("none"));
        QCOMPARE(TUtils::ChatGPTModel(0), QStringLiteral("gpt-4o-mini"));
        QCOMPARE(TUtils::ChatGPTModel(1), QStringLiteral("gpt-4o"));
        QCOMPARE(TUtils::ChatGPTModel(2), QStringLiteral("gpt-4-turbo"));
        QCOMPARE(TUtils::ChatGPTModel(3), QStringLiteral("gpt-4o-mini"));
    }

    // The version text must be non-empty, have no surrounding blanks and contain a dot.
    void version() {
        QVERIFY(!TConfig::GetVersionInfo().isEmpty());
        QCOMPARE(TConfig::GetVersionInfo(), TConfig::GetVersionInfo().trimmed());
        QVERIFY(TConfig::GetVersionInfo().contains('.'));
    }

    // The kept rectangle is the content plus a margin of up to 4 pixels before it, clipped by the
    // image. Where the margin does not fit before the content, the rectangle starts at the content
    // itself: "near left and top" keeps x 2, not 0. A single pixel gives itself, and an image with
    // nothing but white gives a 4x4 rectangle at the origin.
    void adjustPng_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("content");
        QTest::addColumn<QRect>("kept");
        // Content columns 20..29: 4 blank columns before, 3 after (the right edge is exclusive).
        QTest::newRow("middle") << QSize(100, 80) << QRect(20, 30, 10, 5) << QRect(16, 26, 17, 12);
        QTest::newRow("touching right and bottom")
            << QSize(50, 40) << QRect(30, 20, 20, 20) << QRect(26, 16, 24, 24);
        QTest::newRow("near left and top") << QSize(50, 40) << QRect(2, 3, 5, 5) << QRect(2, 3, 8, 8);
        QTest::newRow("just room for the margin")
            << QSize(49, 40) << QRect(40, 10, 5, 5) << QRect(36, 6, 12, 12);
        QTest::newRow("no room for the margin")
            << QSize(48, 18) << QRect(40, 10, 5, 5) << QRect(36, 6, 9, 9);
        QTest::newRow("one pixel") << QSize(1, 1) << QRect(0, 0, 1, 1) << QRect(0, 0, 1, 1);
        QTest::newRow("empty") << QSize(30, 30) << QRect() << QRect(0, 0, 4, 4);
    }
    void adjustPng() {
        QFETCH(QSize, size);
        QFETCH(QRect, content);
        QFETCH(QRect, kept);
        QImage img(size, QImage::Format_ARGB32);
        img.fill(Qt::white);
        // A null QRect means the image stays all white, the "empty" row.
        if (!content.isNull()) {
            for (int y = content.top(); y <= content.bottom(); ++y)
                for (int x = content.left(); x <= content.right(); ++x)
                    img.setPixel(x, y, qRgb(10, 20, 30));
        }
        QCOMPARE(TUtils::AdjustPngRect(img), kept);
        QTemporaryDir dir;
        const QString file = dir.filePath("d.png");
        // AdjustPng writes the image cropped to the same rectangle, so the file read back must
        // have the kept size.
        TUtils::AdjustPng(img, file);
        QImage back(file);
        QCOMPARE(back.size(), kept.size());
        if (!content.isNull()) {
            // The last content column and row survive.
            const QPoint last = content.bottomRight() - kept.topLeft();
            QCOMPARE(QColor(back.pixel(last)), QColor(10, 20, 30));
        }
    }
    // An unwritable path throws FileError instead of failing silently.
    void adjustPngUnwritable() {
        QImage img(10, 10, QImage::Format_RGB32);
        img.fill(Qt::black);
        QVERIFY_THROWS_EXCEPTION(FileError, TUtils::AdjustPng(img, "/nonexistent/dir/x.png"));
    }
};

QTEST_GUILESS_MAIN(TestUtils)
#include "tst_utils.moc"
