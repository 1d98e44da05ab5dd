// The project settings dialog: style groups, new, renamed and deleted styles,
// the preview and project style sheets, the document options, the header
// designer through its button, the replacement tags, Cancel, and the settings
// command's entry function that rebuilds the style sheet.
#include "editors/settings/Editors.HeadFoot.h"
#include "editors/settings/Settings.Common.h"
#include "editors/settings/Settings.Pro.Core.h"
#include "editors/settings/Settings.Pro.h"
#include "foundation/SharedTexts.h"
#include "main/special/Special.Settings.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace ProSettings;

namespace {
// kPro must match the literal 5 in the SQL of init() and the tests below.
constexpr int kPro = 5;

// The column name is pasted into the SQL, so only fixed literals are passed.
QString column(const char* name) {
    return DM->Db()
        .scalar(QStringLiteral("SELECT ") + name + " FROM PROJECTS WHERE IDPROJECT = " + QString::number(kPro))
        .toString();
}

// A linear search returns the index of the first style whose "type" matches, or -1. Indices shift
// after a delete, so callers look them up again.
int indexOfType(const JsonValue& styles, const QString& type) {
    const JsonValue& arr = styles["styles"];
    for (int i = 0; i < int(arr.size()); ++i)
        if (Json::str(arr[i], "type") == type) return i;
    return -1;
}

QStringList topLevel(QTreeWidget* t) {
    QStringList out;
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        out << t->topLevelItem(i)->text(0);
    return out;
}

// Runs `step` on the modal dialog that opens next.
template <class Dialog>
void onNextModal(const std::function<void(Dialog*)>& step) {
    // The zero-delay timer fires once the code under test has entered the modal's event loop. If
    // the active modal is of another class, it is closed so the test does not hang waiting for
    // input. With no modal open, nothing happens. Each call arms only one shot.
    QTimer::singleShot(0, qApp, [step] {
        auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (d) step(d);
        else if (QApplication::activeModalWidget()) QApplication::activeModalWidget()->close();
    });
}
} // namespace

class TestSettingsPro : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> env;
    // These are the project settings parsed at open and handed to the dialog. Tests read them back
    // to see what the dialog wrote into that object.
    JsonValue set;

    void openDialog(TFSettingsPro& dlg) {
        set = Json::parseObject(column("SETTINGS"));
        dlg.Iniciar(DM->Db(), kPro, set, Opciones.setPro, env->root() + "/P0005/");
    }

private slots:
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
        // init() inserts project 5, makes it current and loads its settings. It then writes those
        // settings and the default styles back, so SETTINGS and STYLES are filled before any
        // dialog opens.
        DM->Db().exec("INSERT INTO PROJECTS (IDPROJECT, NAME, STATE) VALUES (5, 'Doc', 0)");
        DM->State().CurProjectId = kPro;
        DM->State().setCurPro = TDM::GetJsonSettings(DM->Db(), kPro);
        DM->Db().exec("UPDATE PROJECTS SET SETTINGS = " + sqlQuote(Json::dump(DM->State().setCurPro)) + ", STYLES = " +
                      sqlQuote(Json::dump(TDM::DefaultStyles())) + " WHERE IDPROJECT = 5");
    }
    void cleanup() {
        // The current project is cleared before the environment goes away.
        DM->State().CurProjectId = 0;
        env.reset();
    }

    void previewCss() {
        JsonValue s;
        // Colours use a low-byte-red layout: 255 gives #FF0000, 16711680 gives #0000FF and
        // 16777215 gives #FFFFFF. line-height 1.25 is written as 1.3. A top-only border style
        // gives "solid none none none". In the :before text, quotes are escaped and "<" becomes
        // "\3C ".
        TDM::SeetingsStyle(s, "Nota", 12, psUser, true);
        s.merge_patch(Json::parse("{\"color\":255,\"bcolor\":16777215,\"align\":3,\"line-height\":1.25,"
                                  "\"margl\":4,\"padb\":2,\"bordstyt\":3,\"bordcot\":16711680,\"bordert\":1,"
                                  "\"post\":\"fin\"}"));
        s["pre"] = "Nota \"1\": <";
        QCOMPARE(PreviewCss(s),
                 QStringLiteral(".estilo{color: #FF0000;background-color: #FFFFFF;font-family: Tahoma;font-size: "
                                "12pt;font-weight: bold;text-align: justify;line-height: 1.3;margin-left: 4pt;"
                                "padding-bottom: 2pt;border-style: solid none none none;border-color: #0000FF "
                                "#000000 #000000 #000000;border-width: 1pt 0pt 0pt 0pt;}\r\n.estilo:before "
                                "{content: \"Nota \\\"1\\\": \\3C \";}\r\n.estilo:after {content: \"fin\";}"));
    }

    void groups_data() {
        QTest::addColumn<QList<int>>("sectionTypes");
        QTest::addColumn<QStringList>("groups");
        // Each row inserts sections of the given types. The matching style groups appear between
        // the basic and the user groups.
        QTest::newRow("no sections") << QList<int>{} << QStringList{"Estilos básicos", "Estilos de usuario"};
        QTest::newRow("glossary") << QList<int>{10} << QStringList{"Estilos básicos", "Estilos del glosario",
                                                                  "Estilos de usuario"};
        QTest::newRow("contents and requirements")
            << QList<int>{9, 3} << QStringList{"Estilos básicos", "Estilos de índices", "Estilos de requisitos",
                                               "Estilos de usuario"};
    }
    void groups() {
        QFETCH(QList<int>, sectionTypes);
        QFETCH(QStringList, groups);
        for (int t : sectionTypes)
            DM->Db().exec("INSERT INTO SECTIONS (IDPROJECT, IDTIPO, NAME) VALUES (5, " + QString::number(t) + ", 'S')");
        TFSettingsPro dlg;
        openDialog(dlg);
        QCOMPARE(topLevel(dlg.TVStyles), groups);
        // The first base style is selected and cannot be renamed or deleted.
        QCOMPARE(dlg.TVStyles->currentItem()->text(0), QStringLiteral("h1"));
        // h1 is a base style, so the delete button is disabled. Its size of 20 is loaded into the
        // size box.
        QVERIFY(!dlg.butDeleteStyle->isEnabled());
        QCOMPARE(dlg.seFontSize->value(), 20);
    }

    // Looking through the styles asks nothing; a page margin or a style
    // changed is asked about on Escape.
    void asksOnlyAboutChanges_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("nothing") << "";
        QTest::newRow("margin") << "margin";
        QTest::newRow("style") << "style";
    }
    void asksOnlyAboutChanges() {
        QFETCH(QString, change);
        const QString styles = column("STYLES"), settings = column("SETTINGS");
        ScriptedDialogs boxes;
        TFSettingsPro dlg;
        openDialog(dlg);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Only one change is made per row. The "nothing" row makes none.
        if (change == "margin") dlg.SEPMTop->setValue(dlg.SEPMTop->value() + 5);
        if (change == "style") dlg.seFontSize->setValue(dlg.seFontSize->value() + 2);
        // Another style shown in the style boxes is no change.
        QTreeWidgetItem* group = dlg.TVStyles->topLevelItem(0);
        // Selecting the last style of the first group is only a selection, not a change.
        dlg.TVStyles->setCurrentItem(group->child(group->childCount() - 1));
        if (!change.isEmpty())
            boxes.expect(DialogKind::QuestionCancel, "¿Desea guardar los cambios?", {7, {}});
        QTest::keyClick(dlg.TVStyles, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY(boxes.allConsumed());
        QCOMPARE(column("STYLES"), styles);
        QCOMPARE(column("SETTINGS"), settings);
    }

    void acceptWithoutChanges() {
        const QString styles = column("STYLES"), settings = column("SETTINGS");
        TFSettingsPro dlg;
        openDialog(dlg);
        dlg.accept();
        // An unchanged accept reports mrIgnore and leaves both columns as they were.
        QCOMPARE(dlg.result(), int(mrIgnore));
        QCOMPARE(column("STYLES"), styles);
        QCOMPARE(column("SETTINGS"), settings);
    }

    // A change of letter case only is a change.
    void letterCaseIsStored() {
        TFSettingsPro dlg;
        openDialog(dlg);
        // Both the font box and the style object are set to lower-case "tahoma". The stored value
        // then differs from the default only in letter case.
        dlg.SelectStyle(indexOfType(dlg.Styles(), "p"));
        dlg.RzFontList->setEditText("tahoma");
        dlg.RzFontList->setCurrentFont(QFont("tahoma"));
        JsonValue& s = const_cast<JsonValue&>(dlg.Styles())["styles"][indexOfType(dlg.Styles(), "p")];
        s["font"] = "tahoma";
        dlg.accept();
        QCOMPARE(dlg.result(), int(mrOk));
        // The stored JSON keeps the lower-case name, so case is not folded away.
        QVERIFY(column("STYLES").contains("\"type\":\"p\",\"font\":\"tahoma\""));
    }

    void addRenameDeleteStyles() {
        ScriptedDialogs boxes;
        // Four name boxes are queued. The second, with no text, adds nothing, so four AddStyle
        // calls yield three styles.
        boxes.expect(DialogKind::Input, "", {1, "Mi nota"});
        boxes.expect(DialogKind::Input, "", {2, ""}); // cancelled: nothing added
        boxes.expect(DialogKind::Input, "", {1, "B"});
        boxes.expect(DialogKind::Input, "", {1, "C"});
        TFSettingsPro dlg;
        openDialog(dlg);
        const int count = int(dlg.Styles()["styles"].size());
        dlg.AddStyle();
        dlg.AddStyle();
        dlg.AddStyle();
        dlg.AddStyle();
        QCOMPARE(int(dlg.Styles()["styles"].size()), count + 3);
        // "Mi nota" becomes the type "Minota", with the space removed. It is appended at the old
        // count as a user style of size 12.
        const int a = indexOfType(dlg.Styles(), "Minota");
        QCOMPARE(a, count);
        QCOMPARE(Json::integer(dlg.Styles()["styles"][a], "kind"), qint64(psUser));
        QCOMPARE(Json::integer(dlg.Styles()["styles"][a], "size"), qint64(12));
        // count + 2 is the third style added.
        QCOMPARE(dlg.CurrentStyle(), count + 2); // the last one added is selected
        QVERIFY(dlg.butDeleteStyle->isEnabled());

        // Deleting the middle user style: the others still edit their own objects.
        boxes.expect(DialogKind::Question, "", {6, {}});
        dlg.SelectStyle(indexOfType(dlg.Styles(), "B"));
        dlg.DeleteStyle();
        QCOMPARE(indexOfType(dlg.Styles(), "B"), -1);
        QCOMPARE(dlg.CurrentStyle(), a); // the entry above
        dlg.SelectStyle(indexOfType(dlg.Styles(), "C"));
        // After the delete, "C" moved down one index. Editing it must change only C, while the
        // style at a keeps size 12.
        dlg.seFontSize->setValue(30);
        dlg.edPre->setText("» ");
        QCOMPARE(Json::integer(dlg.Styles()["styles"][indexOfType(dlg.Styles(), "C")], "size"), qint64(30));
        QCOMPARE(Json::integer(dlg.Styles()["styles"][a], "size"), qint64(12));

        boxes.expect(DialogKind::Input, "", {1, "Nota final"});
        dlg.SelectStyle(a);
        dlg.RenameStyle();
        // The rename also drops the space: "Nota final" becomes "Notafinal".
        QCOMPARE(Json::str(dlg.Styles()["styles"][a], "type"), QStringLiteral("Notafinal"));

        // A base style cannot be deleted.
        boxes.expect(DialogKind::Question, "", {6, {}});
        // Deleting a base style is confirmed first and then refused with a warning.
        boxes.expect(DialogKind::Warning, "no se puede eliminar");
        dlg.SelectStyle(indexOfType(dlg.Styles(), "h1"));
        dlg.DeleteStyle();
        QVERIFY(indexOfType(dlg.Styles(), "h1") >= 0);

        dlg.accept();
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY(boxes.allConsumed());
        QCOMPARE(dlg.result(), int(mrOk));
        // The project style sheet has the new classes.
        const QString css = TDM::GetEstiloProject(DM->Db(), kPro, DM->State().setCurPro, Opciones.setCode);
        QVERIFY(css.contains(".Notafinal{color: #000000;font-family: Tahoma;font-size: 12pt;"));
        QVERIFY(css.contains(".C{color: #000000;font-family: Tahoma;font-size: 30pt;"));
        QVERIFY(css.contains("\r\nC:before {content: \"» \";}"));
        QVERIFY(!css.contains(".B{"));
    }

    void documentOptions() {
        // hourDay is set to 7.25 before opening to show that values whose controls are untouched
        // are not rounded on save.
        DM->State().setCurPro["Gantt"]["hourDay"] = 7.25;
        DM->Db().exec("UPDATE PROJECTS SET SETTINGS = " + sqlQuote(Json::dump(DM->State().setCurPro)) +
                      " WHERE IDPROJECT = 5");
        TFSettingsPro dlg;
        openDialog(dlg);
        QCOMPARE(dlg.cbPageSize->currentText(), QStringLiteral("A4"));
        dlg.edCSVTrueValue->setText("Sí");
        dlg.ckAutoNumbersHead->setChecked(false);
        dlg.accept();
        QCOMPARE(dlg.result(), int(mrOk));
        // Clearing autoNumbersHead sets NumberingChanged, but not HeadFootChanged.
        QVERIFY(dlg.NumberingChanged());
        QVERIFY(!dlg.HeadFootChanged());
        const JsonValue stored = Json::parseObject(column("SETTINGS"));
        QCOMPARE(Json::str(stored["csv"], "symTrue"), QStringLiteral("Sí"));
        // symFalse keeps its default "False".
        QCOMPARE(Json::str(stored["csv"], "symFalse"), QStringLiteral("False"));
        QVERIFY(!Json::boolean(stored["doc"], "autoNumbersHead"));
        // The Gantt controls were not touched: the stored hours stay exact.
        QCOMPARE(Json::number(stored["Gantt"], "hourDay"), 7.25);
        // The object handed to the dialog and the stored column end up identical.
        QCOMPARE(Json::dump(set), Json::dump(stored));
    }

    void pageOptions() {
        TFSettingsPro dlg;
        openDialog(dlg);
        dlg.cbPageSize->setEditText("letter");
        dlg.cbPageOrient->setCurrentIndex(1);
        dlg.SEPMTop->setValue(20);
        dlg.accept();
        const JsonValue stored = Json::parseObject(column("SETTINGS"));
        // The page object is compared whole, in key order. The size keeps the typed "letter",
        // orientation is 1 and margin-top is 20; the other margins are unchanged.
        QCOMPARE(Json::dump(stored["page"]),
                 QStringLiteral("{\"size\":\"letter\",\"orientation\":1,\"margin-top\":20,\"margin-bottom\":3,"
                                "\"margin-left\":10,\"margin-right\":3}"));
        // Page edits do not count as a numbering change.
        QVERIFY(!dlg.NumberingChanged());
    }

    // The header designed through its button is stored as soon as the
    // designer is accepted (columns and settings object); Cancel of the
    // settings dialog afterwards keeps it, OK stores the settings again.
    void headerThroughTheButton_data() {
        QTest::addColumn<bool>("acceptSettings");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }
    void headerThroughTheButton() {
        QFETCH(bool, acceptSettings);
        TFSettingsPro dlg;
        openDialog(dlg);
        // Row 1 of the field list is placed, the first page is included, and the designer is
        // accepted.
        onNextModal<TFEdHeadFoot>([](TFEdHeadFoot* d) {
            d->lbFlds->setCurrentRow(1); // title
            d->PlaceSelected();
            d->ckIncludeFirstPage->setChecked(true);
            d->accept();
        });
        dlg.EditBand(true);
        QVERIFY(dlg.HeadFootChanged());
        const QString header = QStringLiteral("<header><table style=\"width:100%;\"><tr><td class=\"headTitle\">"
                                              "[title]</td></tr></table></header>");
        // Stored before the settings dialog closes.
        QCOMPARE(column("HEADER"), header);
        // With the first page included, no "page: 2+;" rule is written to STYLEHEAD.
        QVERIFY(column("STYLEHEAD").startsWith("header {position: running(heading);width:100%;"));
        QVERIFY(!column("STYLEHEAD").contains("page: 2+;"));
        QCOMPARE(Json::integer(Json::parseObject(column("SETTINGS"))["header"], "postitle"), qint64(0));
        QVERIFY(Json::boolean(Json::parseObject(column("SETTINGS"))["doc"], "incHeadFirstPage"));
        // The designer also writes into the settings object the dialog holds.
        QCOMPARE(Json::integer(set["header"], "postitle"), qint64(0));
        // Other settings are not stored by the designer.
        dlg.edCSVTrueValue->setText("Sí");
        // The csv edit is not stored yet: the designer saved only its own part.
        QCOMPARE(Json::str(Json::parseObject(column("SETTINGS"))["csv"], "symTrue"), QStringLiteral("True"));

        if (acceptSettings) dlg.accept();
        else dlg.reject();
        QCOMPARE(dlg.result(), acceptSettings ? int(mrOk) : int(mrCancel));
        QCOMPARE(column("HEADER"), header);
        // The footer column stays empty after a header-only edit.
        QVERIFY(column("FOOTER").isEmpty());
        const JsonValue stored = Json::parseObject(column("SETTINGS"));
        QCOMPARE(Json::integer(stored["header"], "postitle"), qint64(0));
        // On cancel, the csv edit is lost but the header saved by the designer remains.
        QCOMPARE(Json::str(stored["csv"], "symTrue"), acceptSettings ? QStringLiteral("Sí") : QStringLiteral("True"));
        QCOMPARE(Json::integer(set["header"], "postitle"), qint64(0));
    }

    // A cancelled designer stores nothing.
    void headerDesignerCancelled() {
        const QString settings = column("SETTINGS");
        TFSettingsPro dlg;
        openDialog(dlg);
        onNextModal<TFEdHeadFoot>([](TFEdHeadFoot* d) {
            d->lbFlds->setCurrentRow(0);
            d->PlaceSelected();
            d->reject();
        });
        // EditBand(false) opens the designer for the footer. Rejecting it sets no change flag, and
        // the later accept reports mrIgnore.
        dlg.EditBand(false);
        QVERIFY(!dlg.HeadFootChanged());
        dlg.accept();
        QCOMPARE(dlg.result(), int(mrIgnore));
        QVERIFY(column("FOOTER").isEmpty());
        QCOMPARE(column("SETTINGS"), settings);
    }

    // A tag value is stored as soon as its cell is left, also when the
    // settings dialog is cancelled afterwards.
    void replacementTags_data() {
        QTest::addColumn<bool>("acceptSettings");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }
    void replacementTags() {
        QFETCH(bool, acceptSettings);
        // Two tags belong to project 5 and one to project 6. Only project 5's tags are listed,
        // sorted so that "cliente" comes first, and the tag name column is read-only.
        DM->Db().exec("INSERT INTO REPLACETAG (IDPROJECT, TAG, VALUE) VALUES (5, 'version', '1.0'), "
                      "(5, 'cliente', 'ACME'), (6, 'otro', 'x')");
        auto value = [](const char* tag) {
            return DM->Db().scalar(QStringLiteral("SELECT VALUE FROM REPLACETAG WHERE TAG = '") + tag + "'").toString();
        };
        TFSettingsPro dlg;
        openDialog(dlg);
        QCOMPARE(dlg.gridTags->rowCount(), 2);
        QCOMPARE(dlg.gridTags->item(0, 0)->text(), QStringLiteral("cliente"));
        QVERIFY(!(dlg.gridTags->item(0, 0)->flags() & Qt::ItemIsEditable));
        QVERIFY(!dlg.RepTagChanged());
        // Changing the value cell writes to the database at once. A value holding single quotes
        // round-trips intact.
        dlg.gridTags->item(1, 1)->setText("2.0 'beta'");
        QCOMPARE(value("version"), QStringLiteral("2.0 'beta'"));
        QCOMPARE(value("cliente"), QStringLiteral("ACME"));
        QVERIFY(dlg.RepTagChanged());
        if (acceptSettings) dlg.accept();
        else dlg.reject();
        // Tags alone are not settings: an accept without other changes is "no change".
        QCOMPARE(dlg.result(), acceptSettings ? int(mrIgnore) : int(mrCancel));
        QCOMPARE(value("version"), QStringLiteral("2.0 'beta'"));
        // The other project's tag is untouched.
        QCOMPARE(value("otro"), QStringLiteral("x"));
    }

    void closedProjectOnlyCancels() {
        // With STATE = 1, the OK and add-style buttons are hidden, while the header button stays
        // available.
        DM->Db().exec("UPDATE PROJECTS SET STATE = 1 WHERE IDPROJECT = 5");
        TFSettingsPro dlg;
        openDialog(dlg);
        QVERIFY(dlg.butAceptar->isHidden());
        QVERIFY(dlg.butAddStyle->isHidden());
        QVERIFY(!dlg.butHeader->isHidden());
    }

    // The settings command on the projects page: style sheet rebuilt, stored
    // and applied; the document flags set from what changed.
    void entryFunction() {
        // fChangeFigure is set beforehand to show that EditProjectSettings clears flags whose part
        // did not change.
        DM->State().fChangeFigure = true;
        QString applied;
        onNextModal<TFSettingsPro>([](TFSettingsPro* d) {
            d->SelectStyle(indexOfType(d->Styles(), "h2"));
            d->seFontSize->setValue(21);
            d->ckAutoNumbersSec->setChecked(false);
            d->accept();
        });
        // EditProjectSettings opens the dialog and rebuilds the style sheet. It stores the sheet
        // in PROJECTS.CSS and passes it to the callback.
        const int r = SpecialSettings::EditProjectSettings(nullptr, *DM, kPro, env->root() + "/P0005/",
                                                           [&applied](const QString& css) { applied = css; });
        QCOMPARE(r, int(mrOk));
        QVERIFY(applied.contains("h2{color: #000000;font-family: Tahoma;font-size: 21pt;"));
        QCOMPARE(column("CSS"), applied);
        // Clearing autoNumbersSec sets fChangeNumbering and is copied into DM->State().setCurPro.
        QVERIFY(DM->State().fChangeNumbering);
        QVERIFY(!DM->State().fChangeFigure && !DM->State().fChangeHeadFoot && !DM->State().fChangeRepTag);
        QVERIFY(!Json::boolean(DM->State().setCurPro["doc"], "autoNumbersSec"));

        // Cancelled: nothing applied.
        applied.clear();
        onNextModal<TFSettingsPro>([](TFSettingsPro* d) { d->reject(); });
        // On cancel, the callback is not called and the flags are cleared.
        QCOMPARE(SpecialSettings::EditProjectSettings(nullptr, *DM, kPro, {}, [&applied](const QString& css) {
                     applied = css;
                 }),
                 int(mrCancel));
        QVERIFY(applied.isEmpty());
        QVERIFY(!DM->State().fChangeNumbering && !DM->State().fChangeHeadFoot);

        // Cancelled after a footer was designed: the footer stays, its rules
        // reach the style sheet and the document is marked for rebuilding.
        onNextModal<TFSettingsPro>([](TFSettingsPro* d) {
            onNextModal<TFEdHeadFoot>([](TFEdHeadFoot* f) {
                f->lbFlds->setCurrentRow(0); // page number
                f->PlaceSelected();
                f->accept();
            });
            d->EditBand(false);
            d->reject();
        });
        QCOMPARE(SpecialSettings::EditProjectSettings(nullptr, *DM, kPro, env->root() + "/P0005/",
                                                      [&applied](const QString& css) { applied = css; }),
                 int(mrCancel));
        // Even though the settings dialog is cancelled, the footer saved by the designer marks the
        // document for rebuilding. Its rules reach the applied and stored sheet.
        QVERIFY(DM->State().fChangeHeadFoot);
        QVERIFY(!DM->State().fChangeNumbering);
        QVERIFY(column("FOOTER").contains("<td class=\"footPage\">[p]</td>"));
        QVERIFY(applied.contains("footer {position: running(footer);"));
        QCOMPARE(column("CSS"), applied);
        QCOMPARE(Json::integer(DM->State().setCurPro["footer"], "pospage"), qint64(0));
    }

    void whichDialog_data() {
        using D = SpecialSettings::TSettingsDialog;
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("project");
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("dialog");
        // Home opens the App dialog. On the projects list (tab 0), a project id is needed,
        // otherwise None.
        QTest::newRow("home") << int(paHome) << 0 << 0 << 0 << -1 << int(D::App);
        QTest::newRow("project list") << int(paProjects) << 0 << 3 << 0 << -1 << int(D::Project);
        QTest::newRow("project list, none") << int(paProjects) << 0 << 0 << 0 << -1 << int(D::None);
        // On tab 1, the section type decides the dialog. With no section selected, the result is
        // None.
        QTest::newRow("text section") << int(paProjects) << 1 << 3 << 8 << 0 << int(D::Project);
        QTest::newRow("glossary section") << int(paProjects) << 1 << 3 << 8 << 10 << int(D::Project);
        QTest::newRow("bibliography section") << int(paProjects) << 1 << 3 << 8 << 7 << int(D::Bibliography);
        QTest::newRow("gantt section") << int(paProjects) << 1 << 3 << 8 << 5 << int(D::None);
        QTest::newRow("no section") << int(paProjects) << 1 << 3 << 0 << -1 << int(D::None);
        QTest::newRow("diagrams") << int(paDiagram) << 0 << 0 << 0 << -1 << int(D::Diagram);
        QTest::newRow("code") << int(paCode) << 0 << 0 << 0 << -1 << int(D::Code);
    }
    void whichDialog() {
        QFETCH(int, page);
        QFETCH(int, tab);
        QFETCH(int, project);
        QFETCH(int, section);
        QFETCH(int, type);
        QFETCH(int, dialog);
        // The enum results are compared as int, so that they fit the int data column.
        QCOMPARE(int(SpecialSettings::DialogFor(TPantalla(page), tab, project, section, type)), dialog);
    }
};

QTEST_MAIN(TestSettingsPro)
#include "tst_settings_pro.moc"
