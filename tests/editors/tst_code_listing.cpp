// Code listings of sections: the highlighted HTML of a listing (spans by
// look, escapes, line breaks) and the listing dialog on a stored row.
#include "editors/shared/Code.Editor.h"
#include "editors/figures/Select.Code.Core.h"
#include "editors/figures/Select.Code.h"
#include "foundation/SettingsDefaults.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

namespace {
// Every non-empty listing starts with this prefix. Its CRLF line ends and the opening font span
// reappear in the stripped text that everyLanguageKeepsEveryCharacter expects.
const QString kHead = QStringLiteral("<pre>\r\n<code><span style=\"font: 10pt Consolas;\">");
// Closes the font span opened by kHead. After tag stripping it leaves two CRLFs, which is the
// "\r\n\r\n" at the end of the expected text in everyLanguageKeepsEveryCharacter.
const QString kTail = QStringLiteral("</span>\r\n</code></pre>\r\n");

// Code settings where only reserved words (bold) and comments (red, italic)
// have a look of their own.
JsonValue Looks() {
    // Every other token kind here has the same plain look (colour 0 only), so consecutive tokens
    // of those kinds share one span, as the "if a<b then" row shows.
    return Json::parse(R"({"reservedword":{"fcolor":0,"bold":true},"comment":{"fcolor":255,"italic":true},)"
                       R"("space":{"fcolor":0},"identifier":{"fcolor":0},"symbol":{"fcolor":0}})");
}
} // namespace

class TestCodeListing : public QObject {
    Q_OBJECT
private slots:
    // lng picks the language; the expected class prefixes show 13 as pas1, 2 as cpp1, 12 as json1
    // and 16 as python1. body is what must sit between kHead and kTail.
    void htmlCode_data() {
        QTest::addColumn<int>("lng");
        QTest::addColumn<bool>("looks");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("body");
        // The space, "a", "<", "b" and the next space all have the same plain look, so they share
        // the first token's span (pas1-space). "<" is escaped and each blank becomes &nbsp;.
        QTest::newRow("pascal spans by look, escapes")
            << 13 << true << QStringLiteral("if a<b then")
            << QStringLiteral("<span class=\"pas1-reservedword\">if</span><span class=\"pas1-space\">&nbsp;a&lt;b&nbsp;"
                              "</span><span class=\"pas1-reservedword\">then<br></span>");
        // With empty settings no token has a look of its own, so the whole line is one span named
        // after its first token, an identifier.
        QTest::newRow("same look shares the first token's span")
            << 13 << false << QStringLiteral("x := y;")
            << QStringLiteral("<span class=\"pas1-identifier\">x&nbsp;:=&nbsp;y;<br></span>");
        // A block comment crossing a line end stays in one span with a <br> inside it, instead of
        // being closed and reopened on the next line.
        QTest::newRow("span runs on across lines")
            << 2 << true << QStringLiteral("x; /* a\nb */ y")
            << QStringLiteral("<span class=\"cpp1-identifier\">x;&nbsp;</span><span class=\"cpp1-comment\">/*&nbsp;a<br>"
                              "b&nbsp;*/</span><span class=\"cpp1-space\">&nbsp;y<br></span>");
        // Each leading blank becomes its own &nbsp;, while the tab stays a raw tab character. The
        // last line's <br> goes inside the last span ("." as a symbol).
        QTest::newRow("indentation blanks, tabs pass")
            << 13 << true << QStringLiteral("begin\n    x;\n\ty;\nend.")
            << QStringLiteral("<span class=\"pas1-reservedword\">begin<br></span><span class=\"pas1-space\">"
                              "&nbsp;&nbsp;&nbsp;&nbsp;x;<br>\ty;<br></span><span class=\"pas1-reservedword\">end"
                              "</span><span class=\"pas1-symbol\">.<br></span>");
        // JSON gets attribute, value and symbol spans even with empty settings. &, ", < and > are
        // escaped to &amp;, &quot;, &lt; and &gt;.
        QTest::newRow("quotes and ampersand, fixed looks")
            << 12 << false << QStringLiteral("{\"a&b\": \"<x>\"}")
            << QStringLiteral("<span class=\"json1-symbol\">{</span><span class=\"json1-attribute\">&quot;a&amp;b&quot;"
                              "</span><span class=\"json1-symbol\">:&nbsp;</span><span class=\"json1-value\">&quot;"
                              "&lt;x&gt;&quot;</span><span class=\"json1-symbol\">}<br></span>");
        // Non-ASCII letters, the euro sign and a character outside the BMP are passed through as
        // they are, not as entities; only the blanks change.
        QTest::newRow("multi-byte text unchanged")
            << 16 << true << QStringLiteral("# año ñandú € 😀\npass")
            << QStringLiteral("<span class=\"python1-comment\">#&nbsp;año&nbsp;ñandú&nbsp;€&nbsp;😀<br></span>"
                              "<span class=\"python1-reservedword\">pass<br></span>");
        // Each CRLF is one <br>, and the empty middle line gives a second <br>. The trailing CRLF
        // adds no fourth line: a, empty line, b give exactly three breaks.
        QTest::newRow("empty lines keep their break, a last line end adds none")
            << 13 << true << QStringLiteral("a\r\n\r\nb\r\n")
            << QStringLiteral("<span class=\"pas1-identifier\">a<br><br>b<br></span>");
    }
    void htmlCode() {
        QFETCH(int, lng);
        QFETCH(bool, looks);
        QFETCH(QString, text);
        QFETCH(QString, body);
        // Rows with looks=false pass an empty object, so only the language decides the spans.
        const JsonValue setCode = looks ? Looks() : JsonValue::object();
        QCOMPARE(CodeListing::HTMLCode(lng, text, setCode), kHead + body + kTail);
    }

    // Inputs made only of line ends, or nothing at all, count as empty.
    void emptyTextGivesNoListing_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << QString();
        QTest::newRow("one empty line") << QStringLiteral("\n");
        QTest::newRow("only line ends") << QStringLiteral("\r\n\r\n");
    }
    void emptyTextGivesNoListing() {
        QFETCH(QString, text);
        // The result is an empty string, not kHead+kTail around nothing, so callers can tell there
        // is nothing to insert.
        QCOMPARE(CodeListing::HTMLCode(13, text, SettingsDefaults::SetCode()), QString());
    }

    void everyLanguageKeepsEveryCharacter() {
        // Whatever the language, stripping the markup gives the text back.
        const QString text = QStringLiteral("<a href=\"x&y\">ñ 'q' {b} /* c */ -- d # e ; f\n\t\"g\" 1.5e3 @h");
        // Runs the 21 language numbers 0..20, the same count the dialog's language combo holds in
        // dialogOpensStoredListing.
        for (int lng = 0; lng < 21; ++lng) {
            QString html = CodeListing::HTMLCode(lng, text, SettingsDefaults::SetCode());
            QVERIFY(html.startsWith(kHead));
            QVERIFY(html.endsWith(kTail));
            // Every opened span is closed, whatever the language's tokens.
            QCOMPARE(html.count(QStringLiteral("<span")), html.count(QStringLiteral("</span>")));
            // <br> is turned back into "\n" before tags are stripped, or the regex would drop the
            // line breaks with the other tags.
            html.replace(QStringLiteral("<br>"), QStringLiteral("\n"));
            // Tags are removed before entities are decoded, so the text's own "<a href...>", which
            // the listing holds as &lt;...&gt;, is not taken for markup.
            html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
            html.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
            html.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
            html.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
            html.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
            // &amp; is decoded last, so an escaped "&" followed by letters such as "lt;" cannot be
            // turned into a second character.
            html.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            // Worked out: kHead strips to "\r\n", the text follows, the last line's <br> gives
            // "\n", and kTail strips to "\r\n\r\n".
            QCOMPARE(html, QStringLiteral("\r\n") + text + QStringLiteral("\n\r\n\r\n"));
        }
    }

    // Escape in the code editor ends the dialog like the other insert
    // dialogs: at once when nothing was typed, after the question otherwise.
    void escapeFromTheCodeEditor() {
        // TestEnv must outlive the dialog, which reads its data through DM.
        TestEnv env;
        QVERIFY(env.startDataModule());
        ScriptedDialogs boxes;
        TFInsertCode dlg;
        // Id 0 opens a new, empty listing with language 13.
        dlg.Iniciar(DM->Db(), 0, 13, SettingsDefaults::SetCode());
        dlg.show();
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.SynEdit->setFocus();
        // Nothing was typed, so Escape closes the dialog at once and no question is queued.
        QTest::keyClick(dlg.SynEdit, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());

        // The same dialog is shown again after the first Escape hid it.
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.SynEdit->setFocus();
        QTest::keyClicks(dlg.SynEdit, QStringLiteral("x := 1;"));
        // Answer 2 (cancel in the legend of tst_data_dialogs) keeps the dialog open with the typed
        // text.
        boxes.expect(DialogKind::QuestionCancel, "¿Desea guardar los cambios?", {2, {}});
        QTest::keyClick(dlg.SynEdit, Qt::Key_Escape);
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.Text(), QStringLiteral("x := 1;"));
        // Answer 6 (yes) closes the dialog as OK would, hence Accepted.
        boxes.expect(DialogKind::QuestionCancel, "¿Desea guardar los cambios?", {6, {}});
        QTest::keyClick(dlg.SynEdit, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // Any question that did not match an expectation shows up in failures(). allConsumed()
        // then checks that both expected questions were asked.
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY(boxes.allConsumed());
    }

    void dialogOpensStoredListing() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        SqlDatabase& db = DM->Db();
        const QString code = QStringLiteral("def f(x):\n    return x  # año\n");
        // The stored row is Python (IDLNG 16), so the dialog must take the row's language over the
        // 13 passed to Iniciar.
        SqlStatement ins = db.prepare("INSERT INTO CODEPRO (IDPROJECT, IDSECTION, IDLNG, TIPO, CODE) VALUES (1, 1, 16, 1, ?)");
        ins.bind(1, code);
        ins.run();
        const int id = static_cast<int>(db.lastInsertId());

        TFInsertCode dlg;
        dlg.Iniciar(db, id, 13, SettingsDefaults::SetCode());
        QCOMPARE(dlg.CBTipoCodigo->count(), 21);
        QCOMPARE(dlg.CBTipoCodigo->currentText(), QStringLiteral("Python"));
        QCOMPARE(dlg.Language(), 16);
        QCOMPARE(dlg.SynEdit->CodeHighlighter(), 16);
        QCOMPARE(dlg.Text(), code);
        // Loading the stored text must not count as a user change.
        QVERIFY(!dlg.SynEdit->isModified());
        // The listing is built from the editor's text; the Python comment keeps its ñ and its line
        // break.
        QVERIFY2(dlg.HTMLCode().contains(QStringLiteral("#&nbsp;año<br>")), qPrintable(dlg.HTMLCode()));

        // Another language re-colours the editor and the listing.
        dlg.CBTipoCodigo->setCurrentIndex(2);
        // Changing the combo index sets the editor highlighter to the same language number.
        QCOMPARE(dlg.SynEdit->CodeHighlighter(), 2);
        QVERIFY(dlg.HTMLCode().contains(QStringLiteral("class=\"cpp1-")));
        QVERIFY(!dlg.HTMLCode().contains(QStringLiteral("python1-")));

        // Cancel: the stored row is as it was.
        dlg.SynEdit->setText(QStringLiteral("changed"));
        // The editor text was changed, but Cancel writes nothing back to CODEPRO.
        dlg.butCancelar->click();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        // Both the code and the language in the row are unchanged after Cancel.
        QCOMPARE(db.scalar(QStringLiteral("SELECT CODE FROM CODEPRO WHERE IDCODEPRO = %1").arg(id)).toString(), code);
        QCOMPARE(db.scalar(QStringLiteral("SELECT IDLNG FROM CODEPRO WHERE IDCODEPRO = %1").arg(id)).toInt(), 16);
    }

    void dialogNewAndMissingListings() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        {
            TFInsertCode dlg;
            dlg.Iniciar(DM->Db(), 0, 13, SettingsDefaults::SetCode());
            QCOMPARE(dlg.Language(), 13);
            QVERIFY(dlg.Text().isEmpty());
            // A new listing with no text gives an empty listing, the same as HTMLCode on empty
            // text.
            QCOMPARE(dlg.HTMLCode(), QString()); // nothing to insert
            dlg.SynEdit->setText(QStringLiteral("begin end."));
            // OK on the new listing accepts without a question, and HTMLCode then reflects the
            // typed Pascal.
            dlg.butAceptar->click();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QVERIFY(dlg.HTMLCode().startsWith(kHead + QStringLiteral("<span class=\"pas1-reservedword\">begin")));
        }
        {
            TFInsertCode dlg;
            // Id 999 matches no row: the language falls back to 0, not to the 13 passed in, and
            // the text is empty.
            dlg.Iniciar(DM->Db(), 999, 13, SettingsDefaults::SetCode());
            QCOMPARE(dlg.Language(), 0);
            QVERIFY(dlg.Text().isEmpty());
        }
    }
};

// QTEST_MAIN builds the QApplication that the dialogs and widgets need.
QTEST_MAIN(TestCodeListing)
#include "tst_code_listing.moc"
