// Listing CSS and editor looks from the code settings.
#include "foundation/CodeLanguages.h"
#include "foundation/SettingsDefaults.h"
#include "foundation/UTypes.h"
#include "foundation/Code.Style.h"
#include "platform/highlight/Highlight.h"

#include <QtTest>

namespace {
// Starts from the default code settings and clears every highlighter attribute to no colours and
// no styles, so each test sets only what it checks.
JsonValue plainAttrs() {
    JsonValue o = SettingsDefaults::SetCode();
    for (const QString& n : SettingsDefaults::HighlighterAttributes()) {
        JsonValue& a = o[n.toStdString()];
        a["fcolor"] = kNoColor;
        a["bcolor"] = kNoColor;
        a["bold"] = a["italic"] = a["underline"] = a["strikeout"] = false;
    }
    return o;
}
} // namespace

class TestCodeStyle : public QObject {
    Q_OBJECT
private slots:
    // Language 0 uses the asm1 class prefix. Each rule starts with CRLF, the rules come in key
    // order, and an attribute with nothing set gives an empty rule "{ }".
    void asmOnlyCommentItalic() {
        JsonValue o = plainAttrs();
        o["comment"]["italic"] = true;
        QCOMPARE(GetCssLng(o, 0), QStringLiteral("\r\n.asm1-comment { font-style: italic; }"
                                                 "\r\n.asm1-identifier { }\r\n.asm1-number { }"
                                                 "\r\n.asm1-reservedword { }\r\n.asm1-space { }"
                                                 "\r\n.asm1-string { }\r\n.asm1-symbol { }"));
    }

    // kNoColor writes no declaration at all. The declarations come in a fixed order
    // (background-color, color, font-weight, text-decoration), each ending in "; ".
    void attributeCss_data() {
        QTest::addColumn<qint64>("fcolor");
        QTest::addColumn<qint64>("bcolor");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("underline");
        QTest::addColumn<bool>("strikeout");
        QTest::addColumn<QString>("css");
        QTest::newRow("none") << kNoColor << kNoColor << false << false << false << "";
        // The stored integer keeps red in its lowest byte, so 0x0000FF gives #FF0000 and 0x804020
        // gives #204080.
        QTest::newRow("colours in red, green, blue order")
            << qint64(0x0000FF) << qint64(0x804020) << false << false << false
            << "background-color: #204080; color: #FF0000; ";
        // Zero is black, not a missing colour, so it still writes color: #000000.
        QTest::newRow("black is a colour")
            << qint64(0) << kNoColor << true << false << false << "color: #000000; font-weight: bold; ";
        // Each decoration writes its own text-decoration declaration.
        QTest::newRow("both decorations") << kNoColor << kNoColor << false << true << true
                                          << "text-decoration: underline; text-decoration: line-through; ";
        QTest::newRow("system colour")
            << qint64(-16777211) << kNoColor << false << false << false << "color: #FFFFFF; ";
    }
    void attributeCss() {
        QFETCH(qint64, fcolor);
        QFETCH(qint64, bcolor);
        QFETCH(bool, bold);
        QFETCH(bool, underline);
        QFETCH(bool, strikeout);
        QFETCH(QString, css);
        JsonValue o = plainAttrs();
        o["string"]["fcolor"] = fcolor;
        o["string"]["bcolor"] = bcolor;
        o["string"]["bold"] = bold;
        o["string"]["underline"] = underline;
        o["string"]["strikeout"] = strikeout;
        QCOMPARE(AttributeCss(o, QStringLiteral("string")), css);
    }

    // "attribute" is not a key of the settings: its rule has no declarations
    // (never black text on black); the others come from the settings.
    void jsonRulesWithoutSettings() {
        // Language 12 uses the json1 prefix. In the defaults, reservedword is bold and value has a
        // colour.
        const QString css = GetCssLng(SettingsDefaults::SetCode(), 12);
        QCOMPARE(
            css,
            QStringLiteral(
                "\r\n.json1-attribute { }\r\n.json1-number { }\r\n.json1-reservedword { font-weight: bold; }"
                "\r\n.json1-space { }\r\n.json1-symbol { }\r\n.json1-value { color: #0080FF; }"));
        // Language 21 produces no CSS at all.
        QCOMPARE(GetCssLng(SettingsDefaults::SetCode(), 21), QString());
    }

    void partialAttributeHasNoColour() {
        // An attribute object without its colour members gets no colour rules.
        JsonValue code = JsonValue::object();
        // The object starts empty rather than from plainAttrs, so most attributes and most of
        // their members are missing.
        code["comment"]["bold"] = true;
        code["string"]["fcolor"] = 255;
        const QString css = GetCssLng(code, 0);
        QVERIFY(css.contains(".asm1-comment { font-weight: bold; }"));
        QVERIFY(css.contains(".asm1-string { color: #FF0000; }"));
        // No attribute here has a colour of 0, so black in the output could only come from a
        // missing member read as zero.
        QVERIFY(!css.contains("#000000"));
    }

    // Language 13 uses the pas1 prefix, and the expected text fixes the full default look of every
    // Pascal attribute.
    void defaultPascalCss() {
        QCOMPARE(GetCssLng(SettingsDefaults::SetCode(), 13),
                 QStringLiteral(
                     "\r\n.pas1-assembler { }\r\n.pas1-character { }\r\n.pas1-comment { }"
                     "\r\n.pas1-datatype { font-weight: bold; }\r\n.pas1-float { color: #0000FF; }"
                     "\r\n.pas1-hexadecimal { }\r\n.pas1-identifier { }\r\n.pas1-number { }"
                     "\r\n.pas1-preprocessor { color: #800000; }\r\n.pas1-reservedword { font-weight: bold; }"
                     "\r\n.pas1-space { }\r\n.pas1-string { color: #808080; font-style: italic; }"
                     "\r\n.pas1-symbol { }"));
    }

    // The tokenizers use exactly the keys of the shared language table.
    void tokenizerKeysMatchTable() {
        // Walks every language index, so a key added only to the tokenizer or only to the table
        // fails here.
        for (int lng = 0; lng < kCodeLanguageCount; ++lng)
            QCOMPARE(Highlight::CssKeys(lng), CodeLanguageCssKeys().at(lng));
    }

    // Each row names an attribute of one language's tokenizer and the settings object that styles
    // it, which need not share its name.
    void editorLooks_data() {
        QTest::addColumn<int>("lng");
        QTest::addColumn<QString>("attr");
        QTest::addColumn<QString>("settingsKey"); // empty: fixed look
        QTest::newRow("c++ directive") << 2 << "preprocessor"
                                       << "Direc";
        QTest::newRow("c++ illegal") << 2 << "illegalchar"
                                     << "Invalid";
        QTest::newRow("css selector") << 4 << "reservedword"
                                      << "Selector";
        QTest::newRow("html entity") << 8 << "escapeampersand"
                                     << "And";
        QTest::newRow("ini key") << 9 << "key"
                                 << "reservedword";
        QTest::newRow("js special variable") << 11 << "specialvariable"
                                             << "SpecVar";
        QTest::newRow("python doc") << 16 << "documentation"
                                    << "DocString";
        QTest::newRow("tex braces") << 18 << "roundbracket"
                                    << "Brace";
        QTest::newRow("xml element") << 20 << "elementname"
                                     << "Element";
        QTest::newRow("php string") << 15 << "string"
                                    << "";
        QTest::newRow("json value") << 12 << "value"
                                    << "";
    }
    void editorLooks() {
        QFETCH(int, lng);
        QFETCH(QString, attr);
        QFETCH(QString, settingsKey);
        JsonValue o = plainAttrs();
        // AttributeIndex looks the attribute name up in that language's tokenizer, and a negative
        // result means there is no such attribute.
        const int idx = Highlight::AttributeIndex(lng, attr.toLatin1().constData());
        QVERIFY(idx >= 0);
        // This is the look under plain settings, kept to show that a fixed look does not change.
        const TAttrLook fixed = AttributeLook(o, lng, idx);
        if (settingsKey.isEmpty()) {
            // Not styled from the settings: a change to the same-named object shows nothing.
            o[attr.toStdString()]["fcolor"] = 255;
            QCOMPARE(AttributeLook(o, lng, idx), fixed);
            return;
        }
        // 255 is red in the stored byte order, so fore must be QColor(255, 0, 0). The background
        // stays invalid because plainAttrs set none.
        o[settingsKey.toStdString()]["fcolor"] = 255;
        o[settingsKey.toStdString()]["underline"] = true;
        const TAttrLook look = AttributeLook(o, lng, idx);
        QCOMPARE(look.fore, QColor(255, 0, 0));
        QVERIFY(look.underline);
        QVERIFY(!look.back.isValid());
    }
};

QTEST_GUILESS_MAIN(TestCodeStyle)
#include "tst_code_style.moc"
