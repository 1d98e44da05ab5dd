// The running header and footer: the band's HTML and style sheet, the image
// placed in the project folder, the designer driven offscreen, and the road
// of its output into the printed document.
#include "editors/settings/Editors.HeadFoot.Core.h"
#include "editors/settings/Editors.HeadFoot.h"
#include "editors/settings/Settings.Common.h"
#include "editors/settings/Settings.Widgets.h"
#include "main/document/Document.Generate.h"
#include "platform/Paged.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QToolButton>
#include <QListWidget>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace HeadFoot;

namespace {
// Every test starts from the default band of the chosen kind, so the golden strings below describe
// that default plus the merged changes.
JsonValue band(bool header) { return TDM::DefaultHeadFoot(header); }

// Word table passed to the designer; its two entries match the word and separator that ctx hands
// to Html, so designer output and direct Html output can be compared.
JsonValue setProWords() {
    JsonValue p = JsonValue::object();
    p["symPages"] = "Página";
    p["symSepPages"] = " de ";
    return p;
}

// Context for Html: the kind of band, the project folder that is put in front of an image name,
// and the page word and separator used for the page counter.
TBandContext ctx(bool header, const QString& folder = QStringLiteral("/p/P0001/")) {
    return {header, folder, QStringLiteral("Página"), QStringLiteral(" de ")};
}

// Returns an empty array when the file cannot be opened, so a missing file never compares equal to
// content that was written.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// QVERIFY returns only from this helper, not from the calling test; a failed open is still
// recorded as a failure of the running test.
void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}
} // namespace

class TestHeadFoot : public QObject {
    Q_OBJECT
private:
    // A fresh environment for each test function: init builds it and starts the data module, and
    // cleanup destroys it, so database rows and settings do not carry over between tests.
    std::unique_ptr<TestEnv> env;

private slots:
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
    }
    void cleanup() { env.reset(); }

    // The style chooses how much of the counter is spelled out: the number alone, with the word,
    // with the total, or both. Any other value, such as 7, falls back to the bare [p].
    void pageText_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "[p]";
        QTest::newRow("1") << 1 << "Página [p]";
        QTest::newRow("2") << 2 << "[p] de [pt]";
        QTest::newRow("3") << 3 << "Página [p] de [pt]";
        QTest::newRow("unknown") << 7 << "[p]";
    }
    void pageText() {
        QFETCH(int, style);
        QFETCH(QString, text);
        QCOMPARE(PageText(style, QStringLiteral("Página"), QStringLiteral(" de ")), text);
    }

    // Golden HTML and CSS of whole bands.
    void bands_data() {
        QTest::addColumn<bool>("header");
        QTest::addColumn<QString>("changes"); // JSON merged into the default band
        QTest::addColumn<bool>("firstPage");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("css");
        // A hidden band yields neither HTML nor CSS, whatever its other values.
        QTest::newRow("hidden") << true << R"({"visible":false,"pospage":0})" << false << "" << "";
        // Default header with nothing placed gives an empty row. Because firstPage is false, the
        // rule ends with page: 2+, so the band starts on the second page.
        QTest::newRow("new header")
            << true << "{}" << false << R"(<header><table style="width:100%;"><tr></tr></table></header>)"
            << "header {position: running(heading);width:100%;height:10mm;page: 2+;}";
        // Width 75 is centred with left (100 - 75) / 2 = 12.5, written as 12%. Colour integers are
        // read with red in the low byte: 255 gives #FF0000 and 16711680 gives #0000FF. A footer
        // draws its frame as border-top. With firstPage true there is no page: 2+.
        QTest::newRow("footer on the first page, narrow, rule above")
            << false << R"({"width":75,"bcolor":255,"framewidth":2,"framecolor":16711680,"pospage":0})" << true
            << R"(<footer><table style="width:100%;"><tr><td class="footPage">[p]</td></tr></table></footer>)"
            << "footer {position: running(footer);width:75%;height:10mm;left: 12%;background-color: #FF0000;"
               "border-top: solid #0000FF 2px;}"
               ".footPage{width:20%;font-family: Tahoma;font-size: 9pt;color: #000000;text-align: left;}";
        // Width 80 gives left 10%. White, 16777215, emits no background-color at all. The frame
        // keeps the default colour #000000 and, on a header, becomes border-bottom.
        QTest::newRow("white background, width 80")
            << true << R"({"width":80,"bcolor":16777215,"framewidth":1})" << false
            << R"(<header><table style="width:100%;"><tr></tr></table></header>)"
            << "header {position: running(heading);width:80%;height:10mm;left: 10%;"
               "border-bottom: solid #000000 1px;page: 2+;}";
        // Title and author both at column 0 share it, title first, while the CSS classes keep a
        // fixed order of their own. The image name is HTML-escaped (& becomes &amp;, the quote is
        // kept) and joined to the folder, and the free text is escaped too. Align 0, 1 and 2 give
        // left, right and center. wdtitle 30 and wdimage 10 override the default 20%.
        QTest::newRow("two items in one column, all five placed")
            << true
            << R"({"pospage":2,"postitle":0,"posautor":0,"posimage":1,"postext":3,"wdtitle":30,"wdimage":10,
                  "image":"logo 'a' & b.png","wimage":20,"himage":8,
                  "page":{"style":3,"bold":true,"cursive":true,"underline":true,"align":2,"color":255},
                  "autor":{"align":1,"font":"Arial","size":11},
                  "text":{"text":"R&D <b>"}})"
            << true
            << R"(<header><table style="width:100%;"><tr><td class="headTitle">[title]</td>)"
               R"(<td class="headAuthor">[author]</td><td class="headImage"><img src="/p/P0001/logo 'a' &amp; b.png")"
               R"( style="width:20mm;height:8mm;margin-left: auto;margin-right: auto;display: block;"></td>)"
               R"(<td class="headPage">Página [p] de [pt]</td><td class="headText">R&amp;D &lt;b&gt;</td>)"
               R"(</tr></table></header>)"
            << "header {position: running(heading);width:100%;height:10mm;}"
               ".headPage{width:20%;font-family: Tahoma;font-size: 9pt;color: #FF0000;font-weight: bold;"
               "font-style: italic;text-decoration: underline;text-align: center;}"
               ".headTitle{width:30%;font-family: Tahoma;font-size: 9pt;color: #000000;text-align: left;}"
               ".headAuthor{width:20%;font-family: Arial;font-size: 11pt;color: #000000;text-align: right;}"
               ".headImage{width:10%;}"
               ".headText{width:20%;font-family: Tahoma;font-size: 9pt;color: #000000;text-align: left;}";
    }
    void bands() {
        QFETCH(bool, header);
        QFETCH(QString, changes);
        QFETCH(bool, firstPage);
        QFETCH(QString, html);
        QFETCH(QString, css);
        // The changes are applied as a JSON merge patch, so nested objects such as page are
        // patched key by key rather than replaced.
        JsonValue b = band(header);
        b.merge_patch(Json::parse(changes));
        QCOMPARE(Html(b, ctx(header)), html);
        QCOMPARE(Css(b, header, firstPage), css);
    }

    void previewRules() {
        JsonValue b = band(true);
        // With these arguments the preview rule holds only width and height, without the running
        // position; for an invisible band it shrinks to the page rule alone.
        QCOMPARE(BoxRule(b, true, true, false), QStringLiteral("header {width:100%;height:10mm;}"));
        b["visible"] = false;
        QCOMPARE(BoxRule(b, false, false, false), QStringLiteral("footer {page: 2+;}"));
        // WidthSum counts placed items only. The default band places none, giving 0. Placing page
        // (default 20) and image at 55 gives 75.
        QCOMPARE(WidthSum(band(true)), 0);
        JsonValue placed = band(true);
        placed.merge_patch(Json::parse(R"({"pospage":0,"posimage":1,"wdimage":55})"));
        QCOMPARE(WidthSum(placed), 75);
    }

    void placeImage() {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/P0001/";
        QVERIFY(QDir().mkpath(folder));
        // The project folder already holds a logo.png with different content, so the copy must
        // overwrite it.
        writeFile(folder + "logo.png", "old");
        writeFile(dir.path() + "/logo.png", "new");
        QString name, error;
        // A file from elsewhere replaces the project's file of that name.
        QVERIFY(PlaceImage(dir.path() + "/logo.png", folder, name, error));
        QCOMPARE(name, QStringLiteral("logo.png"));
        QCOMPARE(readFile(folder + "logo.png"), QByteArray("new"));
        // No .part file may remain after a successful copy.
        QVERIFY(!QFile::exists(folder + "logo.png.part"));
        // The project's own file stays untouched.
        QVERIFY(PlaceImage(folder + "logo.png", folder, name, error));
        QCOMPARE(readFile(folder + "logo.png"), QByteArray("new"));
        // A file that cannot be read leaves the old one in place.
        QVERIFY(!PlaceImage(dir.path() + "/missing/logo.png", folder, name, error));
        // A failure returns false and fills the error message.
        QVERIFY(!error.isEmpty());
        QCOMPARE(readFile(folder + "logo.png"), QByteArray("new"));
    }

    // The designer on its main path: items placed, moved and removed, the
    // result stored into the settings on accept.
    void designer() {
        QTemporaryDir dir;
        // The dialog writes into this settings object only on accept, which the later comparisons
        // check.
        JsonValue set = TDM::GetJsonSettings(DM->Db(), 0);
        TFEdHeadFoot dlg;
        dlg.Iniciar(true, set, setProWords(), dir.path() + "/");
        // Five placeable items are listed and no column exists yet. The button that moves an item
        // to the right stays off until a row is selected.
        QCOMPARE(dlg.lbFlds->count(), 5);
        QCOMPARE(dlg.lbCols->topLevelItemCount(), 0);
        QVERIFY(!dlg.fieldRight->isEnabled());
        // Title, then page.
        dlg.lbFlds->setCurrentRow(1);
        QVERIFY(dlg.fieldRight->isEnabled());
        dlg.PlaceSelected();
        dlg.lbFlds->setCurrentRow(0);
        dlg.PlaceSelected();
        QCOMPARE(dlg.lbCols->topLevelItemCount(), 2);
        QCOMPARE(dlg.lbFlds->count(), 3);
        // Each placement appends a column: title went in first, so postitle is 0 and pospage 1.
        // Each item defaults to 20%, hence 40 %.
        QCOMPARE(Json::integer(dlg.Data(), "postitle"), 0);
        QCOMPARE(Json::integer(dlg.Data(), "pospage"), 1);
        QCOMPARE(dlg.labWidth->text(), QStringLiteral("40 %"));
        // Page style and width of the selected column.
        dlg.lbCols->setCurrentItem(dlg.lbCols->topLevelItem(1));
        // Column 1 is the last one, so it can move up but not down.
        QVERIFY(dlg.upColumn->isEnabled());
        QVERIFY(!dlg.downColumn->isEnabled());
        // Style index 1 gives "Página [p]". The width spin box updates the tree's second column
        // and the preview style sheet at once.
        dlg.cbPageStyle->setCurrentIndex(1);
        dlg.seColWidth->setValue(60);
        QCOMPARE(dlg.lbCols->topLevelItem(1)->text(1), QStringLiteral("60"));
        QCOMPARE(dlg.PreviewStyles().at(1).left(18), QStringLiteral(".headPage{width:60"));
        // Moving up by one swaps the two positions, both in Data and in the HTML order.
        dlg.MoveSelected(-1);
        QCOMPARE(Json::integer(dlg.Data(), "pospage"), 0);
        QCOMPARE(Json::integer(dlg.Data(), "postitle"), 1);
        QCOMPARE(dlg.HTMLData(), QStringLiteral("<header><table style=\"width:100%;\"><tr><td class=\"headPage\">"
                                                "Página [p]</td><td class=\"headTitle\">[title]</td></tr></table>"
                                                "</header>"));
        // Removing the first column renumbers the other.
        dlg.lbCols->setCurrentItem(dlg.lbCols->topLevelItem(0));
        dlg.RemoveSelected();
        QCOMPARE(Json::integer(dlg.Data(), "pospage"), -1);
        QCOMPARE(Json::integer(dlg.Data(), "postitle"), 0);
        // The removed page item goes back to the list of placeable items: 3 + 1 = 4.
        QCOMPARE(dlg.lbFlds->count(), 4);
        dlg.ckIncludeFirstPage->setChecked(true);
        // With the first-page box checked, the rule loses page: 2+.
        QVERIFY(!dlg.CSSData().contains("page: 2+"));
        // Accepting a changed band gives mrOk and writes the band into set["header"] and the
        // first-page switch into set["doc"]. The footer switch stays off.
        dlg.accept();
        QCOMPARE(dlg.result(), int(mrOk));
        QCOMPARE(Json::integer(set["header"], "postitle"), 0);
        QCOMPARE(Json::integer(set["header"]["page"], "style"), 1);
        QVERIFY(Json::boolean(set["doc"], "incHeadFirstPage"));
        QVERIFY(!Json::boolean(set["doc"], "incFootFirstPage"));

        // Reopened: the accepted choices show, and accepting again changes nothing.
        TFEdHeadFoot again;
        again.Iniciar(true, set, setProWords(), dir.path() + "/");
        QVERIFY(again.ckIncludeFirstPage->isChecked());
        QCOMPARE(again.lbCols->topLevelItemCount(), 1);
        // Accepting with no change reports mrIgnore and leaves the serialised settings byte for
        // byte the same.
        const QString before = Json::dump(set);
        again.accept();
        QCOMPARE(again.result(), int(mrIgnore));
        QCOMPARE(Json::dump(set), before);
    }

    // Looking at the designer asks nothing; a band changed is asked about.
    void asksOnlyAboutChanges_data() {
        QTest::addColumn<bool>("header");
        QTest::newRow("header") << true;
        QTest::newRow("footer") << false;
    }
    void asksOnlyAboutChanges() {
        QFETCH(bool, header);
        QTemporaryDir dir;
        // Message boxes are checked through failures() and allConsumed() at the end of the test.
        ScriptedDialogs boxes;
        JsonValue set = TDM::GetJsonSettings(DM->Db(), 0);
        const QString before = Json::dump(set);
        {
            TFEdHeadFoot dlg;
            dlg.Iniciar(header, set, setProWords(), dir.path() + "/");
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            // Only selecting a row is not a change, so Escape closes the dialog without a
            // question.
            dlg.lbFlds->setCurrentRow(1);
            QTest::keyClick(dlg.lbFlds, Qt::Key_Escape);
            QVERIFY(!dlg.isVisible());
        }
        {
            TFEdHeadFoot dlg;
            dlg.Iniciar(header, set, setProWords(), dir.path() + "/");
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            dlg.lbFlds->setCurrentRow(1);
            // Placing an item is a change, so Escape must raise the save question, which gets the
            // scripted reply.
            dlg.PlaceSelected();
            boxes.expect(DialogKind::QuestionCancel, "¿Desea guardar los cambios?", {7, {}});
            QTest::keyClick(dlg.lbFlds, Qt::Key_Escape);
            QVERIFY(!dlg.isVisible());
        }
        // Neither dialog may alter the settings.
        QCOMPARE(Json::dump(set), before);
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY(boxes.allConsumed());
    }

    void designerImageAndCancel() {
        QTemporaryDir dir;
        writeFile(dir.path() + "/pic.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
        // P0002 is not created beforehand, yet the chosen picture must still end up there.
        const QString folder = dir.path() + "/P0002/";
        JsonValue set = TDM::GetJsonSettings(DM->Db(), 0);
        const QString before = Json::dump(set);
        TFEdHeadFoot dlg;
        dlg.Iniciar(false, set, setProWords(), folder);
        dlg.lbFlds->setCurrentRow(3); // image
        dlg.PlaceSelected();
        dlg.lbCols->setCurrentItem(dlg.lbCols->topLevelItem(0));
        // An image column shows the size fields instead of the font controls.
        QVERIFY(!dlg.rzColFont->isVisibleTo(&dlg));
        QVERIFY(dlg.edWidthImg->isVisibleTo(&dlg));
        // Choosing the picture copies it into the project folder, and the HTML points to the copy
        // by its full path.
        QVERIFY(dlg.ChooseImage(dir.path() + "/pic.svg"));
        QVERIFY(QFile::exists(folder + "pic.svg"));
        QVERIFY(dlg.HTMLData().contains("<img src=\"" + folder + "pic.svg\""));
        // Rejecting leaves the settings unchanged, even though the file copy already happened.
        dlg.reject();
        QCOMPARE(Json::dump(set), before);
    }

    // What the designer produces is what the printed document uses: the
    // placeholders filled by the assembly, the first-page switch read by the
    // page layout.
    void printedDocumentUsesTheBand() {
        // The ampersand in the name checks that the assembly escapes the title it puts in.
        DM->Db().exec("INSERT INTO PROJECTS (IDPROJECT, NAME, AUTHOR, STATE) VALUES (3, 'Tom & Jerry', 'Ana', 0)");
        JsonValue b = band(true);
        // Style 2 gives "[p] de [pt]". The assembly turns the two markers into the page and
        // pagecount spans around the separator.
        b.merge_patch(Json::parse(R"({"postitle":0,"posautor":1,"pospage":2,"page":{"style":2}})"));
        const QString html = Html(b, ctx(true));
        const QString css = Css(b, true, false);
        // The HTML contains double quotes, so it goes into the statement through sqlQuote.
        DM->Db().exec("UPDATE PROJECTS SET HEADER = " + sqlQuote(html) + " WHERE IDPROJECT = 3");
        const ProjectDoc::TAssembly a =
            ProjectDoc::Assemble(DM->Db(), 3, TDM::GetJsonSettings(DM->Db(), 3), setProWords());
        QVERIFY(a.html.contains("<td class=\"headTitle\">Tom &amp; Jerry</td><td class=\"headAuthor\">Ana</td>"
                                "<td class=\"headPage\"><span class=\"page\"></span> de <span "
                                "class=\"pagecount\"></span></td>"));
        // With firstPage false, the print sheet keeps the running rule without page: 2+ and
        // instead empties @top-center on the first page. With firstPage true, no @page :first rule
        // is added.
        const QString print = Paged::PrintStyleSheet(css);
        QVERIFY(print.contains("header {position: running(heading);width:100%;height:10mm;}"));
        QVERIFY(print.contains("@page :first {@top-center {content: none;}}"));
        QVERIFY(!Paged::PrintStyleSheet(Css(b, true, true)).contains("@page :first"));
    }
};

QTEST_MAIN(TestHeadFoot)
#include "tst_headfoot.moc"
