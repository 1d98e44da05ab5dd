// The main window's bibliography commands: editing a bibliography section's
// references, and the bibliography formats with the rebuilt style sheet and lists.
#include "editors/bibliography/Editors.Biblio.h"
#include "editors/bibliography/Settings.Biblio.h"
#include "foundation/UDM.Biblio.h"
#include "foundation/SharedTexts.h"
#include "main/special/Special.Biblio.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Reads one value back from the test database as text, so the checks can compare what is stored in
// HTML, DATA and CSS.
QString column(const QString& sql) {
    return DM->Db().scalar(sql).toString();
}

// Runs fn on the modal dialog of type T once it is shown.
template <typename T>
void whenShown(std::function<void(T&)> fn) {
    // A zero-delay timer runs only once the event loop turns, and that happens inside the modal
    // dialog's own loop, so the dialog is the active modal widget by then. If no dialog of type T
    // is active, QVERIFY records the failure and leaves only this lambda, and fn is skipped.
    QTimer::singleShot(0, [fn] {
        auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
        QVERIFY(d);
        fn(*d);
    });
}

// A single reference (id 2, type 1, one author). Sections 6 and 8 hold it, and one test checks
// that section 6 still holds exactly this text after a cancelled edit.
const QString kData =
    "{\"references\":[{\"id\":2,\"type\":1,\"title\":\"Dune\",\"authors\":[{\"first\":\"F\",\"last\":\"H\"}]}]}";

} // namespace

// init and cleanup give each test slot a new TestEnv and data module, so rows inserted by one slot
// never reach the next.
class TstSpecialBiblio : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> env;
    // Each call to the setter made by recorder() appends here in call order, so the checks can
    // count the calls and see which section each call was for.
    QList<QPair<int, QString>> stored;
    // Gives a setter that records the section id and the HTML instead of writing them. A test that
    // passes {} in its place shows that the HTML then goes into SECTIONS.HTML.
    SpecialBiblio::SetHtml recorder() {
        return [this](int id, const QString& html) { stored.append({id, html}); };
    }

private slots:
    // Project 1 has two sections with IDTIPO 7 (5 with no DATA, 6 with kData) and one with IDTIPO
    // 0 (7). Project 2 has one IDTIPO 7 section (8). The CSS values 'viejo' and 'otro' let the
    // tests see whether a project's style sheet was rewritten.
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
        stored.clear();
        SqlDatabase& db = DM->Db();
        db.exec("INSERT INTO PROJECTS (IDPROJECT,NAME,STYLES,CSS) VALUES (1,'P','','viejo'),(2,'Q','','otro')");
        db.exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDTIPO,HTML,DATA) VALUES (5,1,7,'<p>x</p>',NULL),"
                "(6,1,7,'<p>y</p>'," + sqlQuote(kData) + "),(7,1,0,'<p>z</p>',NULL),(8,2,7,'<p>w</p>'," +
                sqlQuote(kData) + ")");
        // Project 1 becomes the current project and its settings are loaded, because the
        // style-sheet check later builds the expected CSS from setCurPro.
        DM->State().CurProjectId = 1;
        DM->State().setCurPro = TDM::GetJsonSettings(DM->Db(), 1);
    }
    void cleanup() { env.reset(); }

    // The new reference is the first in section 5, which has no DATA, so it gets the id BIB1 and
    // the class "article".
    void editorStoresTheListOnChange() {
        whenShown<TFBiblio>([](TFBiblio& d) {
            d.addBiblio->trigger();
            QTest::keyClicks(d.edTitle, "Primero");
            d.aceptarBiblio->trigger();
            d.close();
        });
        QVERIFY(SpecialBiblio::EditBibliography(nullptr, 5, recorder()));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].first, 5);
        // FillDataBiblio runs after the edit and reads the DATA the edit saved, so the setter must
        // have received the list built from the saved references plus a trailing CRLF.
        QCOMPARE(stored[0].second, Biblio::FillDataBiblio(DM->Db(), 5, LngTexts()) + "\r\n");
        QVERIFY(stored[0].second.contains("<li id=\"BIB1\" class=\"article\">"));

        // Without a setter the HTML is written to the row.
        whenShown<TFBiblio>([](TFBiblio& d) {
            // With one reference in the list, moving it down has nowhere to go. The later add is
            // the change that makes the call return true.
            d.selectPosition(0);
            d.BiblioDown->trigger(); // nothing to move: no change
            d.addBiblio->trigger();
            QTest::keyClicks(d.edTitle, "Segundo");
            d.aceptarBiblio->trigger();
            d.close();
        });
        // With an empty setter the list is written to the section row, and the check reads it back
        // from SECTIONS.
        QVERIFY(SpecialBiblio::EditBibliography(nullptr, 5, {}));
        QCOMPARE(column("SELECT HTML FROM SECTIONS WHERE IDSECTION = 5"),
                 Biblio::FillDataBiblio(DM->Db(), 5, LngTexts()) + "\r\n");
    }

    // A title typed but never accepted leads to the save question on close. Declining it makes
    // EditBibliography return false, no setter call is made, and both HTML and DATA of section 6
    // keep their old values.
    void closingWithoutChangeKeepsTheSection() {
        // The typed title is asked about; No drops it.
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::QuestionCancel, "¿Desea guardar los cambios?", {7, {}});
        whenShown<TFBiblio>([](TFBiblio& d) {
            d.selectPosition(0);
            QTest::keyClicks(d.edTitle, " sin aceptar");
            d.close();
        });
        QVERIFY(!SpecialBiblio::EditBibliography(nullptr, 6, recorder()));
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY(boxes.allConsumed());
        QVERIFY(stored.isEmpty());
        QCOMPARE(column("SELECT HTML FROM SECTIONS WHERE IDSECTION = 6"), QString("<p>y</p>"));
        QCOMPARE(column("SELECT DATA FROM SECTIONS WHERE IDSECTION = 6"), kData);
    }

    // Row 1 of the format list gets bold. Accepting writes the rebuilt CSS to project 1 and passes
    // the same text to the apply callback. The lists of the IDTIPO 7 sections of project 1 are
    // rebuilt and go through the setter.
    void formatsRebuildStyleSheetAndLists() {
        QString applied;
        whenShown<TFSetBiblio>([](TFSetBiblio& d) {
            d.TVBiblio->setCurrentRow(1); // book, title
            d.ckBold->click();
            d.butAceptar->click();
        });
        QVERIFY(SpecialBiblio::EditBiblioFormats(
            nullptr, 1, 6, [&applied](const QString& css) { applied = css; }, recorder()));
        const QString css = column("SELECT CSS FROM PROJECTS WHERE IDPROJECT = 1");
        QCOMPARE(applied, css);
        // Only the title rule gains the bold weight. The author rule of the same kind keeps its
        // family and size without a weight.
        QVERIFY2(css.contains(".book .title{font-family: Tahoma;font-size: 12pt;font-weight: bold;}\r\n"
                              ".book .author{font-family: Tahoma;font-size: 12pt;}\r\n"),
                 qPrintable(css));
        // The stored sheet must equal the one built from the project's settings and the code
        // options, so the formats are part of the regular project style sheet.
        QCOMPARE(css, TDM::GetEstiloProject(DM->Db(), 1, DM->State().setCurPro, Opciones.setCode));
        // Both bibliography sections of the project, none of the other project.
        QCOMPARE(stored.size(), 2);
        // Section 5 has no DATA, so its list is an empty ol. Unlike the text stored by
        // EditBibliography, these lists carry no trailing CRLF.
        QCOMPARE(stored[0], qMakePair(5, QString("<ol id=\"lista\" class=\"olBiblio\"></ol>")));
        QCOMPARE(stored[1].first, 6);
        QCOMPARE(stored[1].second, Biblio::FillDataBiblio(DM->Db(), 6, LngTexts()));
        QCOMPARE(column("SELECT CSS FROM PROJECTS WHERE IDPROJECT = 2"), QString("otro"));
    }

    // SETBIBLIO is set to the default formats for every project, so accepting the dialog untouched
    // counts as no change. The call returns false, the apply callback and the setter are never
    // called, and CSS stays 'viejo'.
    void formatsUnchangedDoNothing() {
        DM->Db().exec("UPDATE PROJECTS SET SETBIBLIO = " + sqlQuote(Json::dump(Biblio::DefaultFormats())));
        bool called = false;
        whenShown<TFSetBiblio>([](TFSetBiblio& d) { d.butAceptar->click(); });
        QVERIFY(!SpecialBiblio::EditBiblioFormats(
            nullptr, 1, 6, [&called](const QString&) { called = true; }, recorder()));
        QVERIFY(!called);
        QVERIFY(stored.isEmpty());
        QCOMPARE(column("SELECT CSS FROM PROJECTS WHERE IDPROJECT = 1"), QString("viejo"));
    }

    // A project that is not the one of the project query: its style sheet is
    // made again when it is opened.
    void otherProjectSheetIsRemade() {
        // Project 2 is not CurProjectId, so the call returns an empty string and sets CSS to NULL
        // instead of writing a sheet. Its one bibliography section, 8, is still rebuilt through
        // the setter.
        const QString css = SpecialBiblio::RebuildAfterFormats(2, recorder());
        QVERIFY(css.isEmpty());
        QVERIFY(DM->Db().scalar("SELECT CSS FROM PROJECTS WHERE IDPROJECT = 2").isNull());
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].first, 8);
    }

    // One list that cannot be read keeps its text and is named; the other
    // bibliography of the project is still made.
    void unreadableListIsSkippedAndNamed() {
        // The DATA of section 6 is cut off in the middle of its array, and the section is given a
        // name so that the skip message can name it.
        DM->Db().exec("UPDATE SECTIONS SET DATA = '{\"references\":[roto', NAME = 'Fuentes' WHERE IDSECTION = 6");
        QStringList skipped;
        // The optional list collects one entry per section that could not be read: the section
        // name in guillemets, then the JSON error with the line and column where reading stopped.
        SpecialBiblio::RebuildAfterFormats(1, recorder(), &skipped);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0], qMakePair(5, QString("<ol id=\"lista\" class=\"olBiblio\"></ol>")));
        QCOMPARE(skipped, QStringList{"«Fuentes»: El texto JSON no es válido en la línea 1, columna 16"});
    }

    // Accepting formats past an unreadable list: one box names it, the rest is stored.
    void formatsAcceptedPastUnreadableList() {
        // The unreadable list makes one error box appear, whose text starts with the
        // infBiblioSkipped language text. The CSS is still stored, and section 5 still gets its
        // list.
        DM->Db().exec("UPDATE SECTIONS SET DATA = '[roto', NAME = 'Fuentes' WHERE IDSECTION = 6");
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Error, "«Fuentes»: El texto JSON");
        whenShown<TFSetBiblio>([](TFSetBiblio& d) {
            d.TVBiblio->setCurrentRow(1);
            d.ckBold->click();
            d.butAceptar->click();
        });
        // Passing no apply callback does not stop the call: it still returns true and writes the
        // new CSS.
        QVERIFY(SpecialBiblio::EditBiblioFormats(nullptr, 1, 5, {}, recorder()));
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY(boxes.allConsumed());
        QVERIFY(boxes.shown()[0].text.startsWith(DM->Lng("infBiblioSkipped")));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].first, 5);
        QVERIFY(column("SELECT CSS FROM PROJECTS WHERE IDPROJECT = 1").contains("font-weight: bold"));
    }

    // Unreadable formats are named with their project, in Spanish.
    void unreadableFormatsAreNamed() {
        // Incomplete SETBIBLIO text. GetJsonBiblio must throw a JsonError whose message names
        // project 'P', and QFAIL catches the case where nothing is thrown.
        DM->Db().exec("UPDATE PROJECTS SET SETBIBLIO = '[{\"kind\":' WHERE IDPROJECT = 1");
        try {
            Biblio::GetJsonBiblio(DM->Db(), 1);
            QFAIL("no error");
        } catch (const JsonError& e) {
            QCOMPARE(e.message(), QString("No se pueden leer los formatos de bibliografía del proyecto «P»: "
                                          "El texto JSON está incompleto (termina en la línea 1, columna 10)."));
        }
    }
};

QTEST_MAIN(TstSpecialBiblio)
#include "tst_special_biblio.moc"
