// The references editor of a bibliography section and the bibliography
// format settings, driven offscreen, and the references document beneath them.
#include "editors/bibliography/Editors.Biblio.h"
#include "editors/bibliography/Settings.Biblio.h"
#include "foundation/UDM.Biblio.h"
#include "support/TestEnv.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFontComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>

using namespace BiblioEdit;

namespace {

// kProject and kSection must match the rows inserted in init() and the literal ids in the SQL of
// the helpers below (IDPROJECT = 1, IDSECTION = 5). If only one of them changes, the helpers
// silently read and write a different row.
const int kProject = 1;
const int kSection = 5;

// Returns the stored references document of the test section as text. Until something is stored,
// the DATA column is NULL and this gives a null QString.
QString sectionData() {
    return DM->Db().scalar("SELECT DATA FROM SECTIONS WHERE IDSECTION = 5").toString();
}

// Returns the raw stored format settings of the test project. They stay NULL until a settings
// dialog accepts a change, which cancelStoresNothing checks directly against the scalar.
QString storedFormats() {
    return DM->Db().scalar("SELECT SETBIBLIO FROM PROJECTS WHERE IDPROJECT = 1").toString();
}

// A document with references of the given ids (titles "T" + id, books).
QString docWithIds(const QList<int>& ids) {
    // Each reference carries only id, type 1 and title. For ids {1, 2} the titles are "T1" and
    // "T2", which the editor tests read back from edTitle after selecting a position.
    JsonValue d = JsonValue::object();
    d["references"] = JsonValue::array();
    for (int id : ids) {
        JsonValue r = JsonValue::object();
        r["id"] = id;
        r["type"] = 1;
        r["title"] = ("T" + QString::number(id)).toStdString();
        d["references"].push_back(r);
    }
    return Json::dump(d);
}

// Keeps the stored order, so tests check both which references remain and where they sit. For
// example, moving the first of {1, 2, 3} down twice makes this return {2, 3, 1}.
QList<int> idsOf(const QString& data) {
    QList<int> out;
    const JsonValue d = Json::parse(data);
    for (const JsonValue& r : d["references"])
        out << int(Json::integer(r, "id"));
    return out;
}

// A null QString is bound as an empty QVariant, which sets the column to SQL NULL rather than to
// an empty string.
void setSectionData(const QString& data) {
    SqlStatement st = DM->Db().prepare("UPDATE SECTIONS SET DATA = ? WHERE IDSECTION = 5");
    st.bind(1, data.isNull() ? QVariant() : QVariant(data));
    st.run();
}

// Types text as the user does (letters outside ASCII included).
void typeText(QWidget* w, const QString& text) {
    // ASCII characters go through keyClick with their Latin-1 code. Any other character, such as
    // "«" or "í", is sent as a key event carrying the character as text with Key_unknown, so the
    // widget still receives it as typed input.
    for (QChar c : text) {
        if (c.unicode() < 128) QTest::keyClick(w, c.toLatin1());
        else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Types a title into the editor (so accept becomes possible).
void typeTitle(TFBiblio& f, const QString& title) {
    // Clearing first makes the field hold exactly the typed text. Typing key by key, rather than
    // calling setText, takes the same edit path a user's keys take.
    f.edTitle->clear();
    typeText(f.edTitle, title);
}

void addAuthor(TFBiblio& f, const QString& first, const QString& last) {
    // The button appends a row, so the new author is always the last row. Columns 0 and 1 hold the
    // first and last name that end up as "first" and "last" in the stored JSON.
    QTest::mouseClick(f.butAddAuthor, Qt::LeftButton);
    const int r = f.gridAuthors->rowCount() - 1;
    f.gridAuthors->item(r, 0)->setText(first);
    f.gridAuthors->item(r, 1)->setText(last);
}

// Where the list item of a reference is drawn in the panel.
QPoint itemPoint(TFBiblio& f, int id) {
    // Walks every text fragment of the rendered list, looking for the anchor name "BIB" plus the
    // id, which is the id of that reference's li. It returns the center of the matching block's
    // layout rectangle, or (-1, -1) when no block has that anchor; callers check this through x()
    // >= 0.
    QTextDocument* doc = f.HtList->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains("BIB" + QString::number(id)))
                return doc->documentLayout()->blockBoundingRect(b).center().toPoint();
    return {-1, -1};
}

} // namespace

// Every test slot runs in a fresh environment. init starts the data module and inserts project 1
// and section 5, and cleanup fails the test if any scripted dialog went wrong or was left unused.
class TstBiblioEditor : public QObject {
    Q_OBJECT
private:
    // Owns the started data module; cleanup resets it after boxes.
    std::unique_ptr<TestEnv> env;
    // Scripted message boxes: each expect gives a kind, the text (whole or in part) and the answer
    // to return. A box that was not expected or does not match is recorded in failures().
    std::unique_ptr<ScriptedDialogs> boxes;

private slots:
    // QtTest runs init before every test function and every data row. So each row starts with
    // project 1 having no SETBIBLIO and section 5 having no DATA.
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
        boxes = std::make_unique<ScriptedDialogs>();
        DM->Db().exec("INSERT INTO PROJECTS (IDPROJECT,NAME) VALUES (1,'P')");
        DM->Db().exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDTIPO,NAME,HTML) VALUES (5,1,7,'Bib','<p>x</p>')");
    }
    void cleanup() {
        // These checks run before the teardown, so a box that was shown unexpectedly or never
        // shown fails the very test that caused it.
        QVERIFY2(boxes->failures().isEmpty(), qPrintable(boxes->failures().join('\n')));
        QVERIFY(boxes->allConsumed());
        boxes.reset();
        env.reset();
    }

    // ---- the references document ------------------------------------------------

    void nextId_data() {
        // Columns: the stored ids, the position to remove (-1 removes nothing), and the id the
        // document must hand out next.
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<int>("removeAt");
        QTest::addColumn<int>("next");
        // The rows fit "highest remaining id plus one, or 1 when empty". {7, 3} gives 8 rather
        // than 4, and removing id 6 from {1, 2, 5, 6} gives 6 again, because 5 is then the
        // highest.
        QTest::newRow("empty list") << QList<int>{} << -1 << 1;
        QTest::newRow("1, 2 and 5") << QList<int>{1, 2, 5} << -1 << 6;
        QTest::newRow("6 deleted") << QList<int>{1, 2, 5, 6} << 3 << 6;
        QTest::newRow("first deleted") << QList<int>{1, 2, 5} << 0 << 6;
        QTest::newRow("unordered") << QList<int>{7, 3} << -1 << 8;
    }
    void nextId() {
        QFETCH(QList<int>, ids);
        QFETCH(int, removeAt);
        QFETCH(int, next);
        TBiblioDoc d(docWithIds(ids));
        if (removeAt >= 0) d.Remove(removeAt);
        QCOMPARE(d.NextId(), next);
        // Two references added one after the other get different ids.
        const int a = d.IdAt(d.Add({}));
        const int b = d.IdAt(d.Add({}));
        QCOMPARE(a, next);
        QCOMPARE(b, next + 1);
    }

    // The expected text fixes the member order of a stored reference. It also shows an author
    // whose names are both blank, {"", " "}, being dropped, while {"", "Solo"} is kept. The
    // consult time is written with ".0Z", so its 600 milliseconds are not kept when it is read
    // back.
    void newReferenceMembersInOrder() {
        TBiblioDoc d;
        TBiblioRef r;
        r.type = 3;
        r.title = "T";
        r.authors = {{"Ana", "Gil"}, {"", " "}, {"", "Solo"}};
        r.consult = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 600), Qt::UTC);
        d.Add(r);
        QCOMPARE(d.Text(), QString("{\"references\":[{\"id\":1,\"type\":3,\"title\":\"T\",\"city\":\"\","
                                   "\"publisher\":\"\",\"year\":\"\",\"url\":\"\",\"pages\":\"\",\"authors\":"
                                   "[{\"first\":\"Ana\",\"last\":\"Gil\"},{\"first\":\"\",\"last\":\"Solo\"}],"
                                   "\"consult\":\"2024-01-02T03:04:05.0Z\",\"isbn\":\"\"}]}"));
        QCOMPARE(ReadRef(d.At(0)).consult, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
    }

    void brokenDocumentRaises() {
        // A top-level array and text cut off after a key both throw JsonError from the
        // constructor. A default-constructed document holds no references.
        QVERIFY_THROWS_EXCEPTION(JsonError, TBiblioDoc("[]"));
        QVERIFY_THROWS_EXCEPTION(JsonError, TBiblioDoc("{\"references\":"));
        QCOMPARE(TBiblioDoc().Count(), 0);
    }

    void selectionAfterDelete_data() {
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("selected");
        // The rows pin the rule. Normally the item before the removed one is selected: third of
        // three gives 1, second of three gives 0. Emptying the list gives -1. When the first item
        // is removed, 0 is selected only if one item is left, and -1 if two are.
        QTest::newRow("the only one") << 0 << 0 << -1;
        QTest::newRow("first of two") << 0 << 1 << 0;
        QTest::newRow("first of three") << 0 << 2 << -1;
        QTest::newRow("third of three") << 2 << 2 << 1;
        QTest::newRow("second of three") << 1 << 2 << 0;
    }
    void selectionAfterDelete() {
        QFETCH(int, removed);
        QFETCH(int, left);
        QFETCH(int, selected);
        QCOMPARE(SelectionAfterDelete(removed, left), selected);
    }

    // ---- the references editor ------------------------------------------------------

    // References that cannot be read: the editor does not open and names the
    // section and the place of the fault, in Spanish.
    void damagedReferencesAreSaid() {
        setSectionData("{\"references\":[{\"id\":1,\n\"title\":}]}");
        // The expected box joins the localized heading, the section name in « » and the parser's
        // position.
        boxes->expect(DialogKind::Error, DM->Lng("infBiblioUnreadable") +
                                             "\n«Bib»: El texto JSON no es válido en la línea 2, columna 9");
        TFBiblio f;
        // Iniciar returns false when the references cannot be read, so the dialog is not used.
        QVERIFY(!f.Iniciar(kSection));
    }

    void firstReferenceOfNewSection() {
        TFBiblio f;
        QVERIFY(f.Iniciar(kSection));
        // panelHtml is the list inside the dialog, and BiblioHTML is the section's output. For an
        // empty section both are an empty ol, and BiblioHTML ends with CRLF.
        QCOMPARE(f.panelHtml(), QString("<ol id=\"lista\" class=\"olBiblio\"></ol>"));
        QCOMPARE(f.BiblioHTML(), QString("<ol id=\"lista\" class=\"olBiblio\"></ol>\r\n"));
        QVERIFY(f.addBiblio->isEnabled());
        for (QAction* a : {f.aceptarBiblio, f.delBiblio, f.cancelBiblio, f.BiblioUp, f.BiblioDown})
            QVERIFY(!a->isEnabled());

        // While a new reference is being added, add is disabled and cancel is enabled. Accept only
        // becomes enabled once a title has been typed.
        f.addBiblio->trigger();
        QVERIFY(!f.addBiblio->isEnabled());
        QVERIFY(f.cancelBiblio->isEnabled());
        // Combo index 1 is stored as type 1 and rendered with class "book". Index 3, used for the
        // second reference, renders as "web".
        f.cbType->setCurrentIndex(1);
        typeTitle(f, "Dune");
        QTest::keyClicks(f.edYear, "1965");
        addAuthor(f, "Frank", "Herbert");
        addAuthor(f, "Ann", "Lee");
        QVERIFY(f.aceptarBiblio->isEnabled());
        f.aceptarBiblio->trigger();

        // The consult date was never set, so it is stored as 1800-01-01T00:00:00.0Z. The same
        // value is written when the date is cleared in editCancelAndAccept.
        const QString data = sectionData();
        QCOMPARE(data, QString("{\"references\":[{\"id\":1,\"type\":1,\"title\":\"Dune\",\"city\":\"\","
                               "\"publisher\":\"\",\"year\":\"1965\",\"url\":\"\",\"pages\":\"\",\"authors\":["
                               "{\"first\":\"Frank\",\"last\":\"Herbert\"},{\"first\":\"Ann\",\"last\":\"Lee\"}],"
                               "\"consult\":\"1800-01-01T00:00:00.0Z\",\"isbn\":\"\"}]}"));
        // The dialog's list and the data module's list of the stored document agree.
        QCOMPARE(f.BiblioHTML(), Biblio::FillDataBiblio(DM->Db(), kSection, LngTexts()) + "\r\n");
        // The rendered item puts the title, with ". " added, before the authors. Each author is
        // written "last, first", and the authors are joined with " y ".
        QVERIFY(f.BiblioHTML().startsWith("<ol id=\"lista\" class=\"olBiblio\"><li id=\"BIB1\" class=\"book\">"
                                          "<pre class=\"bibliow\"><span class=\"title\">Dune. </span><span "
                                          "class=\"author\">Herbert, Frank y Lee, Ann. </span>"));
        // Only the panel adds the "select" class to the selected reference. BiblioHTML never
        // contains it, as the check after the second reference confirms.
        QVERIFY(f.panelHtml().contains("<li id=\"BIB1\" class=\"select book\">"));
        QVERIFY(!f.aceptarBiblio->isEnabled());
        QVERIFY(f.addBiblio->isEnabled());
        QVERIFY(f.delBiblio->isEnabled());
        QCOMPARE(f.selectedPosition(), 0);

        // A second reference right after the first gets the next id.
        f.addBiblio->trigger();
        f.cbType->setCurrentIndex(3);
        typeTitle(f, "Sitio");
        f.aceptarBiblio->trigger();
        QCOMPARE(idsOf(sectionData()), QList<int>({1, 2}));
        QVERIFY(f.panelHtml().contains("<li id=\"BIB1\" class=\"book\">"));
        QVERIFY(f.panelHtml().contains("<li id=\"BIB2\" class=\"select web\">"));
        QVERIFY(f.BiblioHTML().contains("<li id=\"BIB2\" class=\"web\">"));
        QVERIFY(!f.BiblioHTML().contains("select"));

        // Closing after stored changes gives Accepted. Closing with nothing changed, as in
        // keysAndClicksOnTheList, gives Rejected.
        f.show();
        f.close();
        QCOMPARE(f.result(), int(QDialog::Accepted));
    }

    void editCancelAndAccept() {
        setSectionData(docWithIds({1, 2}));
        TFBiblio f;
        QVERIFY(f.Iniciar(kSection));
        // Selecting position 1 loads T2 into the fields. At the last position, up is offered and
        // down is not.
        f.selectPosition(1);
        QCOMPARE(f.edTitle->text(), QString("T2"));
        QVERIFY(f.BiblioUp->isEnabled());
        QVERIFY(!f.BiblioDown->isEnabled());
        typeTitle(f, "Cambiado");
        QVERIFY(f.cancelBiblio->isEnabled());
        // Cancel reloads the stored title and disables accept. The stored text still equals what
        // setSectionData wrote, so cancel writes nothing.
        f.cancelBiblio->trigger();
        QCOMPARE(f.edTitle->text(), QString("T2"));
        QVERIFY(!f.aceptarBiblio->isEnabled());
        QCOMPARE(sectionData(), docWithIds({1, 2}));

        // The angle brackets are stored raw in the JSON but escaped as &lt; and &gt; in the HTML.
        // The non-ASCII "í" is typed through typeText.
        typeTitle(f, "Nuevo <título>");
        f.dtConsult->setDateTime(QDateTime(QDate(2023, 5, 6), QTime(7, 8, 9), Qt::UTC));
        f.aceptarBiblio->trigger();
        const JsonValue stored = Json::parse(sectionData());
        QCOMPARE(Json::str(stored["references"][1], "title"), QString("Nuevo <título>"));
        QCOMPARE(Json::str(stored["references"][1], "consult"), QString("2023-05-06T07:08:09.0Z"));
        QVERIFY(f.BiblioHTML().contains("<span class=\"title\">Nuevo &lt;título&gt;. </span>"));

        // Cleared again: stored as no date.
        f.dtConsult->setDateTime(f.dtConsult->minimumDateTime());
        f.aceptarBiblio->trigger();
        QCOMPARE(Json::str(Json::parse(sectionData())["references"][1], "consult"),
                 QString("1800-01-01T00:00:00.0Z"));
    }

    // A consult date typed key by key is the one stored: into a field that
    // shows "Sin fecha", and after Home into one that holds a date.
    void typedConsultDate_data() {
        // Columns: whether a date is set before typing, how focus arrives plus an optional Home or
        // End key, the keys typed, and the consult text expected in storage.
        QTest::addColumn<bool>("dated");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // The typed text is day first. "10/12/2026 09:15:00" is stored as 2026-12-10T09:15:00.0Z,
        // with the same clock time and a Z suffix.
        QTest::newRow("no date, tab") << false << "tab" << "10/12/2026 09:15:00" << "2026-12-10T09:15:00.0Z";
        // Typing only digits, "05032027101112", still fills day 05, month 03, year 2027 and
        // 10:11:12, so the cursor moves from one section to the next without separators.
        QTest::newRow("no date, digits only") << false << "tab" << "05032027101112" << "2027-03-05T10:11:12.0Z";
        QTest::newRow("no date, click") << false << "click" << "10/12/2026 09:15:00" << "2026-12-10T09:15:00.0Z";
        QTest::newRow("dated, home") << true << "tab, home" << "10/12/2026 09:15:00" << "2026-12-10T09:15:00.0Z";
        // After End the whole date typed is taken, not only its last parts.
        QTest::newRow("dated, end") << true << "tab, end" << "10/12/2026 09:15:00" << "2026-12-10T09:15:00.0Z";
        QTest::newRow("no date, end") << false << "tab, end" << "10/12/2026 09:15:00" << "2026-12-10T09:15:00.0Z";
    }
    void typedConsultDate() {
        QFETCH(bool, dated);
        QFETCH(QString, how);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        setSectionData(docWithIds({1}));
        TFBiblio f;
        QVERIFY(f.Iniciar(kSection));
        f.show();
        f.activateWindow();
        // Key events only reach the date field once the window is active. qWaitForWindowActive
        // fails the row if that never happens.
        QVERIFY(QTest::qWaitForWindowActive(&f));
        f.selectPosition(0);
        // The date editor's inner line edit holds the shown text. For a reference from docWithIds,
        // which has no consult, it reads "Sin fecha".
        QLineEdit* box = f.dtConsult->findChild<QLineEdit*>();
        QCOMPARE(box->text(), QString("Sin fecha"));
        if (dated) f.dtConsult->setDateTime(QDateTime(QDate(2023, 5, 6), QTime(7, 8, 9), Qt::UTC));
        if (how.startsWith("click")) {
            // The click lands one "0" width plus 3 pixels from the left edge, halfway down, so the
            // cursor starts inside the first section of the date.
            const QPoint at(box->fontMetrics().horizontalAdvance("0") + 3, box->height() / 2);
            QTest::mousePress(box, Qt::LeftButton, {}, at);
            QTest::mouseRelease(box, Qt::LeftButton, {}, at);
        } else {
            f.dtConsult->setFocus(Qt::TabFocusReason);
        }
        if (how.endsWith("home")) QTest::keyClick(f.dtConsult, Qt::Key_Home);
        if (how.endsWith("end")) QTest::keyClick(f.dtConsult, Qt::Key_End);
        QTest::keyClicks(f.dtConsult, typed);
        f.aceptarBiblio->trigger();
        QCOMPARE(Json::str(Json::parse(sectionData())["references"][0], "consult"), stored);
    }

    // A reference typed and not accepted is asked about on Escape; Escape in
    // an author's cell only ends that cell's edit.
    void typedReferenceIsAskedAbout() {
        setSectionData(docWithIds({1}));
        TFBiblio f;
        QVERIFY(f.Iniciar(kSection));
        f.show();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        f.selectPosition(0);
        f.edTitle->setFocus();
        // Nothing has been typed, so Escape closes the dialog without a box. No expectation is
        // set, so any box shown here would be recorded as a failure.
        QTest::keyClick(f.edTitle, Qt::Key_Escape); // nothing typed: closes quietly
        QVERIFY(!f.isVisible());

        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        typeTitle(f, "Nuevo título");
        QTest::mouseClick(f.butAddAuthor, Qt::LeftButton);
        // Adding an author opens an editor on the new cell, which takes focus. The QPointer
        // becomes null once that editor widget is deleted.
        QPointer<QWidget> cell = QApplication::focusWidget();
        QVERIFY(cell && f.gridAuthors->isAncestorOf(cell));
        QTest::keyClicks(cell, "Ana");
        QTest::keyClick(cell, Qt::Key_Escape);
        QVERIFY(f.isVisible());
        // The cell editor is deleted through the event loop, so QTRY_VERIFY waits for it.
        QTRY_VERIFY(!cell); // the cell's editor is gone, its text not taken
        QCOMPARE(f.gridAuthors->item(0, 0)->text(), QString());
        QVERIFY(boxes->shown().isEmpty());

        // With answer 2 the save question leaves the dialog open. With answer 6, given before
        // close, the typed title is stored and the dialog closes as Accepted.
        boxes->expect(DialogKind::QuestionCancel, "¿Desea guardar los cambios?", {2, {}});
        // This Escape goes to the grid itself rather than to a cell editor, so it reaches the
        // dialog and triggers the question.
        QTest::keyClick(f.gridAuthors, Qt::Key_Escape);
        QVERIFY(f.isVisible());
        boxes->expect(DialogKind::QuestionCancel, "¿Desea guardar los cambios?", {6, {}});
        f.close();
        QVERIFY(!f.isVisible());
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(Json::str(Json::parse(sectionData())["references"][0], "title"), QString("Nuevo título"));
    }

    void deleteReferences_data() {
        QTest::addColumn<QList<int>>("ids");
        // Columns: the stored ids, the position to delete, the ids that must remain, and the
        // expected selection, following the same rule as SelectionAfterDelete.
        QTest::addColumn<int>("pos");
        QTest::addColumn<QList<int>>("left");
        QTest::addColumn<int>("selected");
        QTest::newRow("the only one") << QList<int>{4} << 0 << QList<int>{} << -1;
        QTest::newRow("first of three") << QList<int>{1, 2, 3} << 0 << QList<int>{2, 3} << -1;
        QTest::newRow("third of three") << QList<int>{1, 2, 3} << 2 << QList<int>{1, 2} << 1;
    }
    void deleteReferences() {
        QFETCH(QList<int>, ids);
        QFETCH(int, pos);
        QFETCH(QList<int>, left);
        QFETCH(int, selected);
        setSectionData(docWithIds(ids));
        TFBiblio f;
        QVERIFY(f.Iniciar(kSection));
        f.selectPosition(pos);
        // A "No" keeps everything.
        boxes->expect(DialogKind::Question, "eliminar la referencia", {7, {}});
        // Each delete asks a question whose text contains "eliminar la referencia". With answer 7
        // nothing is removed, and the stored ids are still the original ones.
        f.delBiblio->trigger();
        QCOMPARE(idsOf(sectionData()), ids);
        boxes->expect(DialogKind::Question, "eliminar la referencia", {6, {}});
        f.delBiblio->trigger();
        QCOMPARE(idsOf(sectionData()), left);
        QCOMPARE(f.selectedPosition(), selected);
        // Delete is disabled after deleting even when a neighbour becomes selected, so each delete
        // needs a new selection first.
        QVERIFY(!f.delBiblio->isEnabled());
        if (selected < 0) {
            QCOMPARE(f.edTitle->text(), QString());
            QVERIFY(!f.panelHtml().contains("select"));
            QVERIFY(!f.BiblioUp->isEnabled() && !f.BiblioDown->isEnabled());
        } else {
            // The selected neighbour is loaded into the fields. For "third of three", position 1
            // shows T2.
            QCOMPARE(f.edTitle->text(), "T" + QString::number(left[selected]));
            QVERIFY(f.panelHtml().contains("class=\"select book\""));
        }
        if (left.isEmpty()) QCOMPARE(f.BiblioHTML(), QString("<ol id=\"lista\" class=\"olBiblio\"></ol>\r\n"));
        f.show();
        f.close();
        QCOMPARE(f.result(), int(QDialog::Accepted));
    }

    void moveAndReopen() {
        // Every move is written to the section at once. The inner scope destroys the first dialog,
        // so the reopened one reads the order from the database.
        setSectionData(docWithIds({1, 2, 3}));
        {
            TFBiblio f;
            QVERIFY(f.Iniciar(kSection));
            f.selectPosition(0);
            QVERIFY(!f.BiblioUp->isEnabled());
            // Two Down moves carry reference 1 from position 0 to position 2, and the selection
            // follows it.
            f.BiblioDown->trigger();
            f.BiblioDown->trigger();
            QCOMPARE(f.selectedPosition(), 2);
            QVERIFY(!f.BiblioDown->isEnabled());
            // Down is disabled at the end, and the check below still sees {2, 3, 1}.
            f.BiblioDown->trigger(); // not offered at the end
            QCOMPARE(idsOf(sectionData()), QList<int>({2, 3, 1}));
            f.BiblioUp->trigger();
            QCOMPARE(idsOf(sectionData()), QList<int>({2, 1, 3}));
            QCOMPARE(f.edTitle->text(), QString("T1"));
            // After the moves, the dialog's output still equals the data module's rendering of the
            // stored document.
            QCOMPARE(f.BiblioHTML(), Biblio::FillDataBiblio(DM->Db(), kSection, LngTexts()) + "\r\n");
        }
        TFBiblio again;
        QVERIFY(again.Iniciar(kSection));
        QVERIFY(again.BiblioHTML().indexOf("BIB2") < again.BiblioHTML().indexOf("BIB1"));
        QVERIFY(again.BiblioHTML().indexOf("BIB1") < again.BiblioHTML().indexOf("BIB3"));
    }

    void keysAndClicksOnTheList() {
        TFBiblio f;
        QVERIFY(f.Iniciar(kSection));
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Nothing happens on an empty list.
        QTest::keyClick(f.HtList, Qt::Key_Down);
        QTest::keyClick(f.HtList, Qt::Key_Up);
        QCOMPARE(f.selectedPosition(), -1);
        f.close();

        setSectionData(docWithIds({1, 4, 9}));
        TFBiblio g;
        QVERIFY(g.Iniciar(kSection));
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QTest::keyClick(g.HtList, Qt::Key_Down); // nothing selected: the last one
        QCOMPARE(g.selectedPosition(), 2);
        QTest::keyClick(g.HtList, Qt::Key_Down); // the last one stays
        QCOMPARE(g.selectedPosition(), 2);
        // Up from the last position (2) moves to 1 and loads T4 into the title field.
        QTest::keyClick(g.HtList, Qt::Key_Up);
        QCOMPARE(g.selectedPosition(), 1);
        QCOMPARE(g.edTitle->text(), QString("T4"));

        // Clicks at the center of the BIB1 block. The x check makes sure the anchor was found,
        // rather than clicking at (-1, -1).
        const QPoint p = itemPoint(g, 1);
        QVERIFY(p.x() >= 0);
        QTest::mouseClick(g.HtList->viewport(), Qt::LeftButton, {}, p);
        QCOMPARE(g.selectedPosition(), 0);
        QCOMPARE(g.edTitle->text(), QString("T1"));
        QVERIFY(g.panelHtml().contains("<li id=\"BIB1\" class=\"select book\">"));
        // Below the list is no item.
        QTest::mouseClick(g.HtList->viewport(), Qt::LeftButton, {}, QPoint(5, g.HtList->viewport()->height() - 3));
        QCOMPARE(g.selectedPosition(), 0);
        g.close();
        QCOMPARE(g.result(), int(QDialog::Rejected)); // nothing changed
        QCOMPARE(sectionData(), docWithIds({1, 4, 9}));
    }

    void unreadableDataIsKept() {
        // The stored text is cut off, so reading fails. The error box only needs to contain "no se
        // pueden leer", and the stored text is left exactly as it was.
        setSectionData("{\"references\":[{\"id\":1");
        boxes->expect(DialogKind::Error, "no se pueden leer");
        TFBiblio f;
        QVERIFY(!f.Iniciar(kSection));
        QCOMPARE(sectionData(), QString("{\"references\":[{\"id\":1"));
    }

    // ---- the format settings ----------------------------------------------------------

    void emptyFormatsAcceptedAreStored() {
        TFSetBiblio f;
        QVERIFY(f.Iniciar(kProject, kSection));
        // The kind list has six entries, and row 1 is "Libro". With no item picked, neither up nor
        // down is offered.
        QCOMPARE(f.TVBiblio->count(), 6);
        QCOMPARE(f.TVBiblio->item(1)->text(), QString("Libro"));
        QVERIFY(!f.UpFormat->isEnabled() && !f.DownFormat->isEnabled());
        // Accepting with nothing stored writes DefaultFormats and returns mrOk. A second dialog
        // over those stored defaults changes nothing and returns mrIgnore.
        f.butAceptar->click();
        QCOMPARE(f.result(), TFSetBiblio::mrOk);
        QCOMPARE(storedFormats(), Json::dump(Biblio::DefaultFormats()));

        TFSetBiblio g;
        QVERIFY(g.Iniciar(kProject, kSection));
        g.butAceptar->click();
        QCOMPARE(g.result(), TFSetBiblio::mrIgnore);
    }

    void editFormatOfOneKind() {
        TFSetBiblio f;
        QVERIFY(f.Iniciar(kProject, kSection));
        f.show();
        // Row 1 ("Libro") edits the format whose type is "book", which is element 0 of the stored
        // array after accept. Its eight items open with the first one current.
        f.TVBiblio->setCurrentRow(1); // book
        QCOMPARE(f.ckListData->count(), 8);
        QCOMPARE(f.ckListData->currentRow(), 0);
        QCOMPARE(f.ckListData->item(1)->text(), QString("author"));
        QVERIFY(!f.UpFormat->isEnabled());
        QVERIFY(f.DownFormat->isEnabled());
        QVERIFY(f.sampleHtml().startsWith("<p><pre><span class=\"title\">Title. </span><span class=\"author\">"));

        // A family that is not installed is shown and kept as written.
        QCOMPARE(f.RzFontList->currentText(), QString("Tahoma"));
        f.ckBold->click();
        // The .title rule is built from the fields: family, size in px, then bold once ckBold is
        // checked. Each rule ends with CRLF.
        QVERIFY(f.sampleCss().startsWith(".title{font-family: Tahoma;font-size: 12px;font-weight: bold;}\r\n"));
        f.RzFontList->setEditText("Georgia");
        QVERIFY(f.sampleCss().startsWith(".title{font-family: Georgia;font-size: 12px;font-weight: bold;}\r\n"));
        f.seFontSize->setValue(14);
        typeText(f.edPre, "«");
        f.edPost->clear(); // the default format's separator
        typeText(f.edPost, "». ");
        // Pre and post wrap the item's text inside its span, so "«" and "». " turn "Title" into
        // "«Title». ".
        QVERIFY(f.sampleHtml().contains("<span class=\"title\">«Title». </span>"));
        // Hiding an item takes it out of the sample but keeps its rule.
        f.ckListData->item(1)->setCheckState(Qt::Unchecked);
        QVERIFY(!f.sampleHtml().contains("class=\"author\""));
        QVERIFY(f.sampleCss().contains(".author{"));
        // The title moves down one place.
        f.DownFormat->trigger();
        QCOMPARE(f.ckListData->currentRow(), 1);
        QCOMPARE(f.ckListData->item(0)->text(), QString("author"));
        // The style fields follow the moved item: title is still bold and still has "«" as pre.
        QVERIFY(f.ckBold->isChecked());
        QCOMPARE(f.edPre->text(), QString("«"));
        QVERIFY(f.UpFormat->isEnabled());
        // Another kind and back: the edits of the book format stay.
        f.TVBiblio->setCurrentRow(0);
        QCOMPARE(f.ckListData->item(0)->text(), QString("title"));
        QVERIFY(!f.ckBold->isChecked());
        f.TVBiblio->setCurrentRow(1);
        QCOMPARE(f.ckListData->item(0)->text(), QString("author"));
        QCOMPARE(f.ckListData->item(0)->checkState(), Qt::Unchecked);

        f.butAceptar->click();
        QCOMPARE(f.result(), TFSetBiblio::mrOk);
        // After the move, info[1] is the title with every member written out, and info[0] is the
        // author, stored as hidden.
        const JsonValue stored = Biblio::GetJsonBiblio(storedFormats());
        const JsonValue& book = stored[0];
        QCOMPARE(Json::str(book, "type"), QString("book"));
        QCOMPARE(Json::dump(book["info"][1]),
                 QString("{\"data\":\"title\",\"visible\":true,\"font\":\"Georgia\",\"size\":14,\"bold\":true,"
                         "\"cursive\":false,\"underline\":false,\"pre\":\"«\",\"post\":\"». \"}"));
        QCOMPARE(Json::boolean(book["info"][0], "visible"), false);
        QCOMPARE(Json::dump(stored[2]), Json::dump(Biblio::DefaultFormats()[2])); // article untouched
    }

    void kindWithoutFormatCannotBeEdited() {
        // Only the book format is stored, so the journal row has no format. The edits made while
        // it is shown leave the stored text unchanged, and the result is mrIgnore.
        JsonValue only = Biblio::DefaultFormats();
        only.erase(only.begin() + 1, only.end()); // book only
        // The UPDATE has no WHERE clause, and project 1 is the only project row.
        DM->Db().exec("UPDATE PROJECTS SET SETBIBLIO = " + sqlQuote(Json::dump(only)));
        TFSetBiblio f;
        QVERIFY(f.Iniciar(kProject, kSection));
        f.TVBiblio->setCurrentRow(1);
        QCOMPARE(f.ckListData->count(), 8);
        f.TVBiblio->setCurrentRow(5); // journal: no format
        QCOMPARE(f.ckListData->count(), 8);
        f.ckItalic->click();
        QTest::keyClicks(f.edPre, "x");
        f.ckListData->item(0)->setCheckState(Qt::Unchecked);
        f.butAceptar->click();
        QCOMPARE(f.result(), TFSetBiblio::mrIgnore);
        QCOMPARE(storedFormats(), Json::dump(only));
    }

    void letterCaseChangeIsStored() {
        JsonValue formats = Biblio::DefaultFormats();
        // The book's first item gets the pre "ed. ". Retyping it as "Ed. " changes only letter
        // case, yet it counts as a change: mrOk, and the new text is stored.
        formats[0]["info"][0]["pre"] = "ed. ";
        DM->Db().exec("UPDATE PROJECTS SET SETBIBLIO = " + sqlQuote(Json::dump(formats)));
        TFSetBiblio f;
        QVERIFY(f.Iniciar(kProject, kSection));
        f.TVBiblio->setCurrentRow(1);
        f.edPre->clear();
        QTest::keyClicks(f.edPre, "Ed. ");
        f.butAceptar->click();
        QCOMPARE(f.result(), TFSetBiblio::mrOk);
        QCOMPARE(Json::str(Json::parse(storedFormats())[0]["info"][0], "pre"), QString("Ed. "));
    }

    void cancelStoresNothing() {
        TFSetBiblio f;
        QVERIFY(f.Iniciar(kProject, kSection));
        f.show();
        f.TVBiblio->setCurrentRow(2);
        f.ckUnderline->click();
        // A changed format is asked about; No leaves it unstored.
        boxes->expect(DialogKind::QuestionCancel, "¿Desea guardar los cambios?", {7, {}});
        f.butCancelar->click();
        QCOMPARE(f.result(), TFSetBiblio::mrCancel);
        QVERIFY(DM->Db().scalar("SELECT SETBIBLIO FROM PROJECTS WHERE IDPROJECT = 1").isNull());
    }

    void unreadableFormatsAreKept() {
        // The stored settings are an object rather than the expected array, so reading fails.
        // Iniciar returns false after the error box, and accepting anyway gives mrIgnore and keeps
        // the text.
        DM->Db().exec("UPDATE PROJECTS SET SETBIBLIO = '{\"book\":1}'");
        boxes->expect(DialogKind::Error, "no se pueden leer");
        TFSetBiblio f;
        QVERIFY(!f.Iniciar(kProject, kSection));
        f.butAceptar->click();
        QCOMPARE(f.result(), TFSetBiblio::mrIgnore);
        QCOMPARE(storedFormats(), QString("{\"book\":1}"));
    }
};

// QTEST_MAIN creates the application object the widgets need and runs each private slot. The moc
// include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TstBiblioEditor)
#include "tst_biblio_editor.moc"
