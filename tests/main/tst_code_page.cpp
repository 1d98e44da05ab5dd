// The code snippet page offscreen: opening snippets, unsaved code before a
// search, tags edited in place, filters, deleting, new snippets, import, the
// caret position and the editor's colouring.
#include "foundation/SettingsDefaults.h"
#include "editors/shared/Code.Editor.h"
#include "foundation/SharedTexts.h"
#include "main/pages/UMain.Code.h"
#include "platform/Query.h"
#include "platform/highlight/Highlight.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

namespace {
const char* kPascal = "unit Strings;\n{ helpers }\ninterface\n\nfunction Trim(const S: string): string;\n\n"
                      "implementation\n\nfunction Trim(const S: string): string;\nvar\n  I: Integer;\nbegin\n"
                      "  Result := S; // TODO\n  I := $FF + 12;\nend;\n\nend.\n";
const char* kCpp =
    "#include <algorithm>\n/* sort helpers */\ntemplate <typename T>\nvoid Sort(T* a, int n) {\n"
    "    std::sort(a, a + n); // ascending\n    char c = 'x';\n}\n";

// Each test builds its own Fixture, so the database and the page start fresh every time. The page
// talks to its dialogs through boxes: a test queues the answer it expects with expect() before the
// action, then checks that allConsumed() and failures() agree.
struct Fixture {
    TestEnv env;
    ScriptedDialogs boxes;
    std::unique_ptr<TCodePage> page;
    // Returns false on any failed step, so QVERIFY(fx.start()) stops the test right there. The SQL
    // fixture must run first, because the two SaveSource calls then replace the source of snippets
    // 1 and 3. Setting CurCodeId to 0 before the page is built means no snippet is chosen up
    // front. That is why opensFocusedSnippet expects the first row, id 4, to be open.
    bool start() {
        if (!env.startDataModule()) return false;
        QFile f(QStringLiteral(MURELO_FIXTURES "/main/code_snippets.sql"));
        if (!f.open(QIODevice::ReadOnly)) return false;
        SqlDatabase& db = DM->Db();
        db.exec(QString::fromUtf8(f.readAll()));
        CodeSnippets::SaveSource(db, 1, QString::fromUtf8(kPascal), 45000.5);
        // editProperties relies on snippet 3 holding this value, since it later checks that
        // editing raised DATEM above 46000.
        CodeSnippets::SaveSource(db, 3, QString::fromUtf8(kCpp), 46000);
        DM->State().CurCodeId = 0;
        page = std::make_unique<TCodePage>(DM->State());
        page->resize(1000, 700);
        page->FillCodeCategories();
        page->LoadCodes(QString(), 0, 0, -1);
        return true;
    }
    // Matches column 1, the title, among the visible top-level rows only. A snippet that a search
    // or filter hides yields nullptr.
    QTreeWidgetItem* row(const QString& title) {
        for (int i = 0; i < page->VSTC->topLevelItemCount(); ++i)
            if (page->VSTC->topLevelItem(i)->text(1) == title) return page->VSTC->topLevelItem(i);
        return nullptr;
    }
    // Keeps the rows in display order, so comparing against a list also checks the order of the
    // rows after sorting or filtering.
    QStringList titles() {
        QStringList out;
        for (int i = 0; i < page->VSTC->topLevelItemCount(); ++i)
            out << page->VSTC->topLevelItem(i)->text(1);
        return out;
    }
    int count(const QString& sql) { return DM->Db().scalar(sql).toInt(); }
    // The stored name of the open snippet.
    QString currentName() {
        // CurCodeId is an int, so joining it straight into the SQL needs no quoting.
        return DM->Db().scalar("SELECT NAME FROM CODE WHERE IDCODE = " + QString::number(DM->State().CurCodeId)).toString();
    }
};
} // namespace

class TestCodePage : public QObject {
    Q_OBJECT
private slots:
    // The default open snippet, id 4, gets no source from start(), so its editor is empty and
    // unchanged.
    void opensFocusedSnippet() {
        Fixture fx;
        QVERIFY(fx.start());
        QCOMPARE(fx.titles(),
                 QStringList({"Orphan's unit", "Report query", "String helpers", "Sort helpers"}));
        QCOMPARE(DM->State().CurCodeId, 4); // the first row
        QVERIFY(fx.page->SynEdit->text().isEmpty());
        QVERIFY(!fx.page->IsChanged());
        QCOMPARE(fx.page->advListTags->count(), 1);
        // The spy is created after start(), so it sees only the switch to String helpers. That
        // switch must emit the caption exactly once.
        QSignalSpy caption(fx.page.get(), &TCodePage::captionChanged);
        fx.page->VSTC->setCurrentItem(fx.row("String helpers"));
        QCOMPARE(DM->State().CurCodeId, 1);
        QCOMPARE(fx.currentName(), QStringLiteral("String helpers"));
        QCOMPARE(fx.page->SynEdit->text(), QString::fromUtf8(kPascal));
        QCOMPARE(fx.page->SynEdit->CodeHighlighter(), 13);
        QVERIFY(!fx.page->IsChanged());
        // Row 2 is String helpers in the order checked above. Column 4 shows its stored
        // modification time and column 0 its language name.
        QCOMPARE(fx.page->VSTC->topLevelItem(2)->text(4), QStringLiteral("15-03-2023 12:00"));
        QCOMPARE(fx.page->VSTC->topLevelItem(2)->text(0), QStringLiteral("Pascal"));
        QCOMPARE(caption.size(), 1);
        QCOMPARE(caption.at(0).at(0).toString(), kMsgCaption + " -> Código: String helpers");
    }

    // A search never drops unsaved code: the question comes first and Yes saves it.
    void searchAsksAboutUnsavedCode() {
        Fixture fx;
        QVERIFY(fx.start());
        fx.page->VSTC->setCurrentItem(fx.row("String helpers"));
        QSignalSpy changed(fx.page.get(), &TCodePage::changedStateChanged);
        // Inserting at the very start makes IsChanged() true and emits changedStateChanged once. A
        // second emission for the same edit would fail the count below.
        fx.page->SynEdit->setCursorPosition(0, 0);
        fx.page->SynEdit->insert(QStringLiteral("// edited\n"));
        QVERIFY(fx.page->IsChanged());
        QCOMPARE(changed.size(), 1);
        // The question is queued before Return because the search asks it at once. The answer 6
        // leads to the edit being written to snippet 1 before the list is read again.
        fx.boxes.expect(DialogKind::Question, QStringLiteral("cambios sin guardar"), {6, {}});
        fx.page->EdSearchCode->setText(QStringLiteral("helpers"));
        QTest::keyClick(fx.page->EdSearchCode, Qt::Key_Return);
        QVERIFY2(fx.boxes.failures().isEmpty(), qPrintable(fx.boxes.failures().join('\n')));
        QVERIFY(fx.boxes.allConsumed());
        QVERIFY(CodeSnippets::ReadSource(DM->Db(), 1).startsWith(QStringLiteral("// edited\nunit Strings;")));
        // "helpers" matches the titles of snippets 1 and 3 only.
        QCOMPARE(fx.titles(), QStringList({"String helpers", "Sort helpers"}));
        // The open snippet was read again, so nothing is unsaved.
        QVERIFY(!fx.page->IsChanged());
        QCOMPARE(DM->State().CurCodeId, 1);
    }

    void searchesAndFilters() {
        Fixture fx;
        QVERIFY(fx.start());
        // "string" matches only one title, so Orphan's unit is hidden until tags are searched too.
        fx.page->EdSearchCode->setText(QStringLiteral("string"));
        QTest::keyClick(fx.page->EdSearchCode, Qt::Key_Return);
        QCOMPARE(fx.titles(), QStringList({"String helpers"}));
        // Ticking the box does not search by itself; the second Return applies it, and Orphan's
        // unit then matches through a tag.
        fx.page->ckIncludeTags->setChecked(true);
        QTest::keyClick(fx.page->EdSearchCode, Qt::Key_Return);
        QCOMPARE(fx.titles(), QStringList({"Orphan's unit", "String helpers"}));
        // A category choice filters at once, without Return, and keeps the text search active.
        fx.page->cbFiltCatCode->setCurrentIndex(
            fx.page->cbFiltCatCode->findText(QStringLiteral("Utilities")));
        QCOMPARE(fx.titles(), QStringList({"String helpers"}));
        fx.page->EdSearchCode->clear(); // clearing searches again without text
        QCOMPARE(fx.titles(), QStringList({"String helpers", "Sort helpers"}));
        // The language filter stacks with the Utilities category, which leaves the C++ snippet
        // alone.
        fx.page->cbTipoCode->setCurrentIndex(fx.page->cbTipoCode->findText(QStringLiteral("C++")));
        QCOMPARE(fx.titles(), QStringList({"Sort helpers"}));
        // Index 0 in both combos lifts the filters, and with the search text cleared all four
        // snippets return.
        fx.page->cbFiltCatCode->setCurrentIndex(0);
        fx.page->cbTipoCode->setCurrentIndex(0);
        QCOMPARE(fx.titles().size(), 4);
        QVERIFY(fx.boxes.failures().isEmpty());
    }

    // Tags are stored at once; a new tag keeps its id, so renaming and deleting act on its row.
    void tagsInPlace() {
        Fixture fx;
        QVERIFY(fx.start());
        fx.page->VSTC->setCurrentItem(fx.row("Sort helpers"));
        QCOMPARE(fx.page->advListTags->count(), 1);
        fx.page->edNewTag->setText(QStringLiteral("templates"));
        QTest::keyClick(fx.page->edNewTag, Qt::Key_Return);
        // Return on edNewTag writes the tag straight to TAGSCODE, with no save step, taking
        // snippet 3 from one tag to two.
        QCOMPARE(fx.count("SELECT COUNT(*) FROM TAGSCODE WHERE IDCODE = 3"), 2);
        QListWidgetItem* added = fx.page->advListTags->item(1);
        QCOMPARE(added->text(), QStringLiteral("templates"));
        // Changing the item's text renames the stored row rather than adding one, so the count
        // stays 2. The doubled quotes in the next query show the apostrophes are stored literally.
        added->setText(QStringLiteral("generic 'code'"));
        QCOMPARE(fx.count("SELECT COUNT(*) FROM TAGSCODE WHERE IDCODE = 3"), 2);
        QCOMPARE(fx.count("SELECT COUNT(*) FROM TAGSCODE WHERE TAG = 'generic ''code'''"), 1);
        fx.page->advListTags->setCurrentItem(added);
        // Delete on the current tag removes both its row and its list item.
        QTest::keyClick(fx.page->advListTags, Qt::Key_Delete);
        QCOMPARE(fx.count("SELECT COUNT(*) FROM TAGSCODE WHERE IDCODE = 3"), 1);
        QCOMPARE(fx.page->advListTags->count(), 1);
        // Nothing of this counts as an unsaved code edit.
        QVERIFY(!fx.page->IsChanged());
    }

    void caretAndAddress() {
        Fixture fx;
        QVERIFY(fx.start());
        fx.page->VSTC->setCurrentItem(fx.row("String helpers"));
        // The page is shown so the caret updates reach statusText. QTRY waits because the signal
        // may arrive later rather than inside setCursorPosition.
        fx.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(fx.page.get()));
        QSignalSpy status(fx.page.get(), &TCodePage::statusText);
        // Positions here are zero-based while the status text is one-based, so (1, 2) reads "Ln:2
        // Col:3".
        fx.page->SynEdit->setCursorPosition(1, 2);
        QTRY_VERIFY(!status.isEmpty());
        QCOMPARE(status.last().at(0).toInt(), 2);
        QCOMPARE(status.last().at(1).toString(), QStringLiteral("Ln:2 Col:3"));
        // Columns count characters, not the bytes of their encoding.
        fx.page->SynEdit->setCursorPosition(12, 0);
        fx.page->SynEdit->insert(QStringLiteral("ñé"));
        fx.page->SynEdit->setCursorPosition(12, 2);
        QTRY_COMPARE(status.last().at(1).toString(), QStringLiteral("Ln:13 Col:3"));
        // Clicking column 3 of the String helpers row must ask to open this address, the URL
        // stored for snippet 1. The click on column 1 must not add a second request.
        fx.boxes.expect(DialogKind::ShellOpen, QStringLiteral("https://example.org/a"));
        QTreeWidgetItem* item = fx.row("String helpers");
        emit fx.page->VSTC->itemClicked(item, 3);
        emit fx.page->VSTC->itemClicked(item, 1); // other columns open nothing
        QVERIFY(fx.boxes.allConsumed());
        QVERIFY(fx.boxes.failures().isEmpty());
    }

    void deleteNewAndImport() {
        Fixture fx;
        QVERIFY(fx.start());
        // An empty search right away leaves the page marked to read the open snippet again; the
        // delete below must still open its neighbour only once.
        QTest::keyClick(fx.page->EdSearchCode, Qt::Key_Return); // a search asks for reading again
        fx.page->VSTC->setCurrentItem(fx.row("String helpers"));
        fx.boxes.expect(DialogKind::Question, QStringLiteral("eliminar"), {6, {}});
        QSignalSpy opened(fx.page.get(), &TCodePage::captionChanged);
        // The answer 6 confirms deleting. Snippet 1 goes from the database and the list, and
        // Report query (id 2), the row above it, becomes the open snippet.
        fx.page->DeleteCode();
        QCOMPARE(opened.size(), 1); // the neighbour is opened once
        QCOMPARE(fx.count("SELECT COUNT(*) FROM CODE WHERE IDCODE = 1"), 0);
        QCOMPARE(fx.titles(), QStringList({"Orphan's unit", "Report query", "Sort helpers"}));
        QCOMPARE(DM->State().CurCodeId, 2); // the previous row
        QCOMPARE(fx.count("SELECT COUNT(*) FROM CODE WHERE IDCODE = 2"), 1);

        // NewCode calls this hook with edit false and fills TCodeProps from it. Returning false
        // for edit cancels any properties edit.
        fx.page->EditProperties = [](bool edit, TCodeProps& p) {
            if (edit) return false;
            p.IdCat = 2;
            p.Lng = 16;
            p.Name = QStringLiteral("Parser");
            p.Catego = QStringLiteral("Database");
            return true;
        };
        fx.page->NewCode();
        const int id = DM->State().CurCodeId;
        // Fixture ids run from 1 to 4, so a new snippet must get a larger one.
        QVERIFY(id > 4);
        QCOMPARE(CodeSnippets::CodeName(DM->Db(), id), QStringLiteral("Parser"));
        QCOMPARE(fx.page->SynEdit->CodeHighlighter(), 16);
        QVERIFY(fx.page->SynEdit->isEnabled());
        QCOMPARE(fx.page->VSTC->currentItem()->text(2), QStringLiteral("Database"));
        // The language picked for the new snippet is remembered as lngCode in Opciones.setOp.
        QCOMPARE(Json::integer(Opciones.setOp, "lngCode"), 16);

        QTemporaryFile file;
        QVERIFY(file.open());
        // The file uses CRLF line ends on purpose; the editor text checked below has plain LF, so
        // import turns CRLF into LF.
        file.write("def f():\r\n    return 1\r\n");
        file.close();
        QString askedFilter, askedExt;
        // The file filter and default extension come from the open snippet's language. For the
        // language 16 given to the new snippet they are the Python ones checked below.
        fx.page->PickFile = [&](const QString& filter, const QString& ext) {
            askedFilter = filter;
            askedExt = ext;
            return file.fileName();
        };
        fx.page->ImportCode(); // an empty editor is replaced without a question
        QCOMPARE(askedFilter, QStringLiteral("Python Files (*.py);;Any File (*.*)"));
        QCOMPARE(askedExt, QStringLiteral("py"));
        QCOMPARE(fx.page->SynEdit->text(), QStringLiteral("def f():\n    return 1\n"));
        QVERIFY(fx.page->IsChanged());
        // The editor now holds the imported text, so a second import asks first. The answer 7
        // leaves the text as it was.
        fx.boxes.expect(DialogKind::Question, QStringLiteral("reemplazarlo"), {7, {}});
        fx.page->ImportCode(); // now there is code: No keeps it
        QVERIFY(fx.boxes.allConsumed());
        // SaveCode clears IsChanged and stores the LF text under the new id.
        fx.page->SaveCode();
        QVERIFY(!fx.page->IsChanged());
        QCOMPARE(CodeSnippets::ReadSource(DM->Db(), id), QStringLiteral("def f():\n    return 1\n"));
        QVERIFY(fx.boxes.failures().isEmpty());
    }

    // Editing the properties updates the row, the list, the caption, the
    // highlighter and the data module's snippet query, and keeps unsaved code.
    void editProperties() {
        Fixture fx;
        QVERIFY(fx.start());
        fx.page->VSTC->setCurrentItem(fx.row("Sort helpers"));
        // This edit must survive the properties edit, which only rewrites the row and the stored
        // fields.
        fx.page->SynEdit->insert(QStringLiteral("// kept\n"));
        QVERIFY(fx.page->IsChanged());
        bool askedEdit = false;
        // EditCode must call the hook with edit true.
        fx.page->EditProperties = [&](bool edit, TCodeProps& p) {
            askedEdit = edit;
            p.IdCat = 2;
            p.Lng = 13;
            p.Name = QStringLiteral("Sorting");
            p.Url = QStringLiteral("https://example.org/s");
            p.Catego = QStringLiteral("Database");
            return true;
        };
        QSignalSpy caption(fx.page.get(), &TCodePage::captionChanged);
        fx.page->EditCode();
        QVERIFY(askedEdit);
        QTreeWidgetItem* item = fx.page->VSTC->currentItem();
        // Every visible column of the row follows the new properties. The language column shows
        // Pascal for Lng 13.
        QCOMPARE(QStringList({item->text(0), item->text(1), item->text(2), item->text(3), item->text(4)}),
                 QStringList({"Pascal", "Sorting", "Database", "https://example.org/s", "09-12-2025 00:00"}));
        QCOMPARE(caption.size(), 1);
        QCOMPARE(caption.at(0).at(0).toString(), kMsgCaption + " -> Código: Sorting");
        QCOMPARE(fx.page->SynEdit->CodeHighlighter(), 13);
        // One query checks that all changed fields were written together to snippet 3. It also
        // checks that DATEM rose above the 46000 that start() saved.
        QCOMPARE(fx.count("SELECT COUNT(*) FROM CODE WHERE IDCODE = 3 AND IDCATCODE = 2 AND IDLNG = 13 AND "
                          "NAME = 'Sorting' AND URL = 'https://example.org/s' AND DATEM > 46000"),
                 1);
        // CurCodeId still points at snippet 3, now under its new stored name.
        QCOMPARE(fx.currentName(), QStringLiteral("Sorting"));
        QVERIFY(fx.page->SynEdit->text().startsWith(QStringLiteral("// kept\n")));
        QVERIFY(fx.page->IsChanged());
        QVERIFY(fx.boxes.failures().isEmpty());
    }

    // Importing asks before replacing code of 3 characters or more; No keeps it.
    void importQuestion_data() {
        // The answer 0 means no question is expected, so nothing is queued.
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("answer"); // 0: no question expected
        QTest::addColumn<QString>("after");
        // Code of zero and two characters is replaced without asking. Three characters ask, and
        // only answer 6 replaces the code.
        QTest::newRow("empty") << "" << 0 << "imported";
        QTest::newRow("two characters") << "ab" << 0 << "imported";
        QTest::newRow("three characters, yes") << "abc" << 6 << "imported";
        QTest::newRow("three characters, no") << "abc" << 7 << "abc";
    }
    void importQuestion() {
        QFETCH(QString, code);
        QFETCH(int, answer);
        QFETCH(QString, after);
        Fixture fx;
        QVERIFY(fx.start());
        fx.page->VSTC->setCurrentItem(fx.row("Report query"));
        // setText gives the editor exactly the row's code before importing.
        fx.page->SynEdit->setText(code);
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write("imported");
        file.close();
        fx.page->PickFile = [&](const QString&, const QString&) { return file.fileName(); };
        // Only rows with an answer queue a question; for the rest, allConsumed and failures cover
        // the no-question cases.
        if (answer) fx.boxes.expect(DialogKind::Question, QStringLiteral("reemplazarlo"), {answer, {}});
        fx.page->ImportCode();
        QVERIFY(fx.boxes.allConsumed());
        QVERIFY2(fx.boxes.failures().isEmpty(), qPrintable(fx.boxes.failures().join('\n')));
        QCOMPARE(fx.page->SynEdit->text(), after);
    }

    // The editor's styles come from the tokenizer of the snippet's language.
    void editorColouring() {
        Fixture fx;
        QVERIFY(fx.start());
        fx.page->VSTC->setCurrentItem(fx.row("String helpers"));
        TCodeEditor* ed = fx.page->SynEdit;
        // SCI_COLOURISE from 0 to -1 styles the whole document now, so styles can be read without
        // painting the editor first.
        ed->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
        // Turns a line and index into a document position, then reads the style byte stored there.
        // The checks expect each style to equal AttributeIndex + 1 for that language.
        auto styleAt = [ed](int line, int col) {
            const long pos = ed->positionFromLineIndex(line, col);
            return static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, pos));
        };
        QCOMPARE(styleAt(0, 0), Highlight::AttributeIndex(13, "reservedword") + 1); // unit
        QCOMPARE(styleAt(1, 2), Highlight::AttributeIndex(13, "comment") + 1);      // { helpers }
        QCOMPARE(styleAt(13, 7), Highlight::AttributeIndex(13, "hexadecimal") + 1); // $FF
        // Opening a comment restyles the lines after it.
        ed->setCursorPosition(2, 0);
        ed->insert(QStringLiteral("(* "));
        ed->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
        QCOMPARE(styleAt(6, 0), Highlight::AttributeIndex(13, "comment") + 1); // implementation
        // Switching snippets asks about the edit; No drops it.
        fx.boxes.expect(DialogKind::Question, QStringLiteral("cambios"), {7, {}});
        fx.page->VSTC->setCurrentItem(fx.row("Sort helpers"));
        QVERIFY(fx.boxes.allConsumed());
        QVERIFY(fx.boxes.failures().isEmpty());
        QVERIFY(!CodeSnippets::ReadSource(DM->Db(), 1).contains(QStringLiteral("(* ")));
        QCOMPARE(ed->CodeHighlighter(), 2);
        ed->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
        QCOMPARE(styleAt(0, 0), Highlight::AttributeIndex(2, "preprocessor") + 1);
        QCOMPARE(styleAt(5, 13), Highlight::AttributeIndex(2, "character") + 1);
        // Characters of several bytes, inside and outside strings, keep the
        // styles after them in place, on their line and the next.
        ed->LoadText(QString::fromUtf8("s = \"ñ😀\"; 😀 int x;\nchar y; // é\n"));
        ed->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
        QCOMPARE(styleAt(0, 4), Highlight::AttributeIndex(2, "string") + 1);
        QCOMPARE(styleAt(0, 12), Highlight::AttributeIndex(2, "reservedword") + 1); // int
        QCOMPARE(styleAt(0, 16), Highlight::AttributeIndex(2, "identifier") + 1);   // x
        QCOMPARE(styleAt(1, 0), Highlight::AttributeIndex(2, "reservedword") + 1);  // char
        QCOMPARE(styleAt(1, 11), Highlight::AttributeIndex(2, "comment") + 1);
    }

    // The settings reach the editor: font, tab width, right edge, line numbers, insert mode.
    void editorSettings() {
        Fixture fx;
        QVERIFY(fx.start());
        // Starts from the default code settings and changes one key per editor feature. The other
        // keys keep their default values.
        JsonValue set = SettingsDefaults::SetCode();
        set["Editor"]["tabWidth"] = 3;
        // A right edge of 0 turns the edge line off, and insertMode false turns overwrite on.
        set["Editor"]["rightEdge"] = 0;
        set["Editor"]["insertMode"] = false;
        set["Editor"]["Gutter"]["showLineNumbers"] = false;
        set["Editor"]["Font"]["size"] = 14;
        set["Editor"]["activeLineColor"] = 255;
        // Colours are kept as 0x00BBGGRR, so 255 is pure red.
        set["reservedword"]["fcolor"] = 255;
        TCodeEditor* ed = fx.page->SynEdit;
        // The highlighter is chosen first so the font and colour settings have a lexer to apply
        // to.
        ed->SetCodeHighlighter(13);
        ed->ApplyEditorSettings(set);
        QCOMPARE(ed->tabWidth(), 3);
        QCOMPARE(ed->edgeMode(), QsciScintilla::EdgeNone);
        QVERIFY(ed->overwriteMode());
        QCOMPARE(ed->marginWidth(0), 0);
        QCOMPARE(ed->Lexer()->font(0).pointSize(), 14);
        QCOMPARE(ed->Lexer()->color(Highlight::AttributeIndex(13, "reservedword") + 1), QColor(255, 0, 0));
        QCOMPARE(ed->SendScintilla(QsciScintillaBase::SCI_GETCARETLINEVISIBLE), 1L);
        // Applying the defaults again must undo every change above: tab width 8, edge at 80,
        // insert mode and line numbers shown.
        ed->ApplyEditorSettings(SettingsDefaults::SetCode());
        QCOMPARE(ed->tabWidth(), 8);
        QCOMPARE(ed->edgeColumn(), 80);
        QVERIFY(!ed->overwriteMode());
        QVERIFY(ed->marginWidth(0) > 0);
        // The line numbers get wider with the number of lines.
        const int narrow = ed->marginWidth(0);
        // 123456 newlines make 123457 lines, a seven-digit number. So the margin must be at least
        // as wide as "1234567" in the line-number style.
        ed->LoadText(QString(123456, QLatin1Char('\n')));
        QVERIFY(ed->marginWidth(0) > narrow);
        QVERIFY(ed->marginWidth(0) >= ed->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH,
                                                        QsciScintillaBase::STYLE_LINENUMBER, "1234567"));
        // With one line the margin shrinks back to the width it had before.
        ed->LoadText(QStringLiteral("x"));
        QCOMPARE(ed->marginWidth(0), narrow);
        // Under the defaults, reserved words of highlighter 13 are bold.
        QVERIFY(ed->Lexer()->font(Highlight::AttributeIndex(13, "reservedword") + 1).bold());
    }

    // Header clicks sort; as in the project list an ascending sort shows the greatest value first.
    void sorting() {
        Fixture fx;
        QVERIFY(fx.start());
        QHeaderView* header = fx.page->VSTC->header();
        // The first click on the title column sorts ascending. That lists the greatest title
        // first, so String comes before Sort, Report and Orphan's.
        emit header->sectionClicked(1);
        QCOMPARE(fx.titles(),
                 QStringList({"String helpers", "Sort helpers", "Report query", "Orphan's unit"}));
        emit header->sectionClicked(1);
        QCOMPARE(fx.titles(),
                 QStringList({"Orphan's unit", "Report query", "Sort helpers", "String helpers"}));
        // Column 4 holds the modification times. Sort helpers (46000) comes above String helpers
        // (45000.5).
        emit header->sectionClicked(4);
        QCOMPARE(fx.titles(),
                 QStringList({"Sort helpers", "String helpers", "Report query", "Orphan's unit"}));
        // Ascending on the language names gives SQL, then Pascal, then C++, so Report query comes
        // first and Sort helpers last.
        emit header->sectionClicked(0); // language names: SQL, Pascal, Pascal, C++
        QCOMPARE(fx.titles().first(), QStringLiteral("Report query"));
        QCOMPARE(fx.titles().last(), QStringLiteral("Sort helpers"));
    }

    // Edited lines are marked in the gutter; saving turns them into saved lines.
    void changeMarks() {
        Fixture fx;
        QVERIFY(fx.start());
        JsonValue set = SettingsDefaults::SetCode();
        // Only the TrackChanges marks are switched on. Their margin, number 1, then takes a width
        // of 4.
        set["Editor"]["Gutter"]["TrackChanges"]["visible"] = true;
        TCodeEditor* ed = fx.page->SynEdit;
        ed->ApplyEditorSettings(set);
        QCOMPARE(ed->marginWidth(1), 4);
        fx.page->VSTC->setCurrentItem(fx.row("String helpers"));
        QCOMPARE(ed->markersAtLine(3), 0u);
        ed->setCursorPosition(3, 0);
        ed->insert(QStringLiteral("x"));
        QCOMPARE(ed->markersAtLine(3), 1u << 1);
        QCOMPARE(ed->markersAtLine(4), 0u);
        fx.page->SaveCode();
        // Saving swaps the edited mark for bit 2, the saved mark.
        QCOMPARE(ed->markersAtLine(3), 1u << 2);
        // A saved line edited again has its own mark, and is a saved line after the next save.
        ed->setCursorPosition(3, 0);
        ed->insert(QStringLiteral("y"));
        // Editing a saved line gives bit 3 in place of bit 2. The next save turns it back into bit
        // 2.
        QCOMPARE(ed->markersAtLine(3), 1u << 3);
        fx.page->SaveCode();
        QCOMPARE(ed->markersAtLine(3), 1u << 2);
        // The gutter ends in a line of its border colour (0x00BBGGRR as Scintilla keeps it).
        set["Editor"]["Gutter"]["borderColor"] = 0x123456;
        ed->ApplyEditorSettings(set);
        QCOMPARE(ed->marginWidth(2), 1);
        QCOMPARE(ed->SendScintilla(QsciScintillaBase::SCI_GETMARGINBACKN, 2), 0x123456L);
        // Hiding the gutter zeroes all three margins, the line numbers, the marks and the border.
        set["Editor"]["Gutter"]["visible"] = false;
        ed->ApplyEditorSettings(set);
        QCOMPARE(ed->marginWidth(0) + ed->marginWidth(1) + ed->marginWidth(2), 0);
        // 25 is refused, so the highlighter of String helpers, 13, stays.
        ed->SetCodeHighlighter(25); // not a language: unchanged
        QCOMPARE(ed->CodeHighlighter(), 13);
    }

    // With the change marks switched off (the default), an edit and a save
    // paint no line background in the marks' colours.
    void hiddenChangeMarksPaintNoLines() {
        Fixture fx;
        QVERIFY(fx.start());
        TCodeEditor* ed = fx.page->SynEdit;
        ed->ApplyEditorSettings(SettingsDefaults::SetCode());
        QCOMPARE(ed->marginWidth(1), 0);
        fx.page->VSTC->setCurrentItem(fx.row("String helpers"));
        ed->resize(500, 300);
        // Counts viewport pixels whose red, green and blue differ from c by less than 30 in total.
        // The counts are compared before and after, so pixels that already match do not matter.
        const auto countNear = [&](const QColor& c) {
            const QImage img = ed->viewport()->grab().toImage();
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QColor p = img.pixelColor(x, y);
                    if (qAbs(p.red() - c.red()) + qAbs(p.green() - c.green()) + qAbs(p.blue() - c.blue()) < 30) ++n;
                }
            return n;
        };
        // These are the colours of the edited and saved marks; with the marks hidden, no line may
        // be painted in them.
        const QColor modified(255, 223, 0), saved(51, 170, 51);
        const int modifiedBefore = countNear(modified), savedBefore = countNear(saved);
        for (int line : {0, 1, 2, 3}) {
            ed->setCursorPosition(line, 0);
            ed->insert(QStringLiteral("x"));
        }
        QCOMPARE(countNear(modified), modifiedBefore);
        fx.page->SaveCode();
        QCOMPARE(countNear(saved), savedBefore);
    }

    // Keys of the window's commands reach them from inside the editor: Ctrl+T
    // goes to the new-tag box instead of swapping two lines of code.
    void windowKeysWinInTheEditor() {
        Fixture fx;
        QVERIFY(fx.start());
        // The page is shown and the editor given focus so the key goes through the real shortcut
        // routing.
        fx.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(fx.page.get()));
        fx.page->VSTC->setCurrentItem(fx.row("String helpers"));
        TCodeEditor* ed = fx.page->SynEdit;
        const QString before = ed->text();
        ed->setFocus();
        ed->setCursorPosition(1, 0);
        QTRY_VERIFY(ed->hasFocus());
        QTest::keyClick(ed, Qt::Key_T, Qt::ControlModifier);
        // The text must stay the same and focus must move to edNewTag. QTRY waits for the focus
        // change.
        QCOMPARE(ed->text(), before);
        QTRY_VERIFY(fx.page->edNewTag->hasFocus());
    }

    // A home link opens its snippet, reading it again even when it is the open one.
    void homeLink() {
        Fixture fx;
        QVERIFY(fx.start());
        // OpenFromLink selects the row for id 3 and loads its source.
        fx.page->OpenFromLink(3);
        QCOMPARE(fx.page->VSTC->currentItem()->text(1), QStringLiteral("Sort helpers"));
        QCOMPARE(fx.page->SynEdit->text(), QString::fromUtf8(kCpp));
        // Snippet 3 is changed only in the database. The second link must show the new text even
        // though snippet 3 is already open.
        CodeSnippets::SaveSource(DM->Db(), 3, QStringLiteral("int x;"), 46001);
        fx.page->OpenFromLink(3);
        QCOMPARE(fx.page->SynEdit->text(), QStringLiteral("int x;"));
        // A page never shown reads its list first.
        TCodePage fresh(DM->State());
        DM->State().CurCodeId = 1;
        fresh.Activate();
        QVERIFY(fresh.readedCode);
        QCOMPARE(fresh.VSTC->currentItem()->text(1), QStringLiteral("String helpers"));
        QCOMPARE(fresh.SynEdit->text(), QString::fromUtf8(kPascal));
    }

    // Coming back to the page after a search focuses the open snippet again;
    // that must not read it again over unsaved edits.
    void returningKeepsUnsavedCode() {
        Fixture fx;
        QVERIFY(fx.start());
        fx.page->EdSearchCode->setText(QStringLiteral("helpers"));
        QTest::keyClick(fx.page->EdSearchCode, Qt::Key_Return);
        // A search leaves needReadCode set, so the next Activate would read the open snippet
        // again.
        QVERIFY(fx.page->needReadCode);
        fx.page->VSTC->setCurrentItem(fx.row("String helpers"));
        fx.page->SynEdit->setCursorPosition(0, 0);
        fx.page->SynEdit->insert(QStringLiteral("// unsaved\n"));
        QVERIFY(fx.page->IsChanged());
        // With unsaved edits Activate must not reload, even with needReadCode set.
        fx.page->Activate();
        QVERIFY(fx.page->SynEdit->text().startsWith(QStringLiteral("// unsaved\n")));
        QVERIFY(fx.page->IsChanged());
        // Without edits it is read again (another program may have changed it).
        fx.page->SaveCode();
        CodeSnippets::SaveSource(DM->Db(), 1, QStringLiteral("begin end."), 46002);
        fx.page->Activate();
        QCOMPARE(fx.page->SynEdit->text(), QStringLiteral("begin end."));
        QVERIFY(fx.boxes.failures().isEmpty());
    }

    // A link to a snippet the search or a filter hides must not leave the
    // editor showing another snippet under its id: a save would overwrite it.
    void homeLinkToHiddenSnippet_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("link");
        QTest::addColumn<QString>("opened");
        // Each row first leaves only Sort helpers visible, then links to a hidden snippet or to id
        // 99, which is not stored. For id 99 the first row, Orphan's unit, is opened.
        QTest::newRow("hidden by the search") << "sort"
                                              << "" << 1 << "String helpers";
        QTest::newRow("hidden by the language") << ""
                                                << "C++" << 2 << "Report query";
        QTest::newRow("no longer stored") << "sort"
                                          << "" << 99 << "Orphan's unit";
    }
    void homeLinkToHiddenSnippet() {
        QFETCH(QString, search);
        QFETCH(QString, language);
        QFETCH(int, link);
        QFETCH(QString, opened);
        Fixture fx;
        QVERIFY(fx.start());
        if (!search.isEmpty()) {
            fx.page->EdSearchCode->setText(search);
            QTest::keyClick(fx.page->EdSearchCode, Qt::Key_Return);
        }
        if (!language.isEmpty())
            fx.page->cbTipoCode->setCurrentIndex(fx.page->cbTipoCode->findText(language));
        QCOMPARE(fx.titles(), QStringList({"Sort helpers"}));
        fx.page->OpenFromLink(link);
        QVERIFY(fx.page->VSTC->currentItem());
        QCOMPARE(fx.page->VSTC->currentItem()->text(1), opened);
        // The open id must be the id stored in column 0 of the selected row, and the editor must
        // hold that id's stored source. Both must agree so a save targets the snippet that is
        // shown.
        QCOMPARE(DM->State().CurCodeId, fx.page->VSTC->currentItem()->data(0, Qt::UserRole).toInt());
        QCOMPARE(fx.page->SynEdit->text(), CodeSnippets::ReadSource(DM->Db(), DM->State().CurCodeId));
        QCOMPARE(fx.titles().size(), 4); // the search and filters were cleared
        QVERIFY(fx.page->EdSearchCode->text().isEmpty());
        QCOMPARE(fx.page->cbTipoCode->currentIndex(), 0);
        // Saving writes the shown text to the shown snippet only.
        fx.page->SynEdit->insert(QStringLiteral("x"));
        fx.page->SaveCode();
        QCOMPARE(CodeSnippets::ReadSource(DM->Db(), 3), QString::fromUtf8(kCpp));
        QVERIFY(fx.boxes.failures().isEmpty());
    }

    // The page as a user sees it with a Pascal and a C++ snippet open: the
    // reserved words are painted in the colour of the settings.
    void screenshot() {
        Fixture fx;
        QVERIFY(fx.start());
        // Opciones.setCode is the global code setting that ApplyEditorSettings(paCode) reads, so
        // it is set first.
        Opciones.setCode = SettingsDefaults::SetCode();
        Opciones.setCode["reservedword"]["fcolor"] = 255; // red
        fx.page->ApplyEditorSettings(paCode);
        fx.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(fx.page.get()));
        // Counts strongly red pixels: red above 200 with green and blue below 60.
        auto redPixels = [](const QImage& img) {
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QColor c = img.pixelColor(x, y);
                    if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++n;
                }
            return n;
        };
        for (const char* title : {"String helpers", "Sort helpers"}) {
            fx.page->VSTC->setCurrentItem(fx.row(QString::fromLatin1(title)));
            const QImage page = fx.page->grab().toImage();
            // A grab of the whole page is saved in the temp folder, named by the open id, for
            // viewing; the check only needs the save to succeed.
            QVERIFY(page.save(QDir::temp().filePath(QStringLiteral("murelo_code_%1.png").arg(DM->State().CurCodeId))));
            QVERIFY2(redPixels(fx.page->SynEdit->grab().toImage()) > 50, title);
        }
        // Without a colour for them the reserved words are drawn like the rest.
        Opciones.setCode = SettingsDefaults::SetCode();
        fx.page->ApplyEditorSettings(paCode);
        QCOMPARE(redPixels(fx.page->SynEdit->grab().toImage()), 0);
    }
};

// QTEST_MAIN builds the application and runs each private slot in turn, feeding the _data slots'
// rows to their tests.
QTEST_MAIN(TestCodePage)
#include "tst_code_page.moc"
