// The dialogs of data templates, data tables, plain tables and list values,
// driven offscreen on their main paths, and the entry of data-template sections.
#include "editors/tables/Editors.DataTemplate.h"
#include "editors/tables/Editors.List.h"
#include "editors/tables/Editors.Table.h"
#include "editors/tables/Editors.TableND.h"
#include "main/special/Special.DataTemplate.h"
#include "platform/WholeFile.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Five fields and three records. CITY carries its list values as CRLF-separated text, which the
// record editor turns into a two-entry combo. In records, QTY quantities sum to 9 (3+1+5).
const char* kTemplate = R"({"flds":[
 {"id":"NAME","ti":"Nombre","ty":0,"de":0,"fo":""},
 {"id":"QTY","ti":"Cantidad","ty":2,"de":0,"fo":""},
 {"id":"PRICE","ti":"Precio","ty":3,"de":2,"fo":"0.00"},
 {"id":"CITY","ti":"Ciudad","ty":8,"de":0,"va":"Madrid\r\nBilbao\r\n","fo":""},
 {"id":"PAID","ti":"Pagado","ty":7,"de":0,"fo":""}],
 "data":[
 {"NAME":"Ana","QTY":3,"PRICE":2.5,"CITY":"Madrid","PAID":true},
 {"NAME":"Luis","QTY":1,"PRICE":10,"CITY":"Bilbao","PAID":false},
 {"NAME":"Eva","QTY":5,"PRICE":0.25,"CITY":"Madrid","PAID":true}],
 "filt":[]})";

// Runs on the data module that init() starts for each test function.
void Exec(const QString& sql) {
    DM->Db().exec(sql);
}

// Returns the first column of the first row as a string; tests use it to read stored JSON and HTML
// back.
QString Scalar(const QString& sql) {
    return DM->Db().scalar(sql).toString();
}

// Section 5 is the template. Section 7 is a second type-8 section with NULL data, which makes
// cbTemplates hold two entries. Section 6 is text whose table Tbd1 sits between two paragraphs.
// TABLEDATA row 1 binds that table to template 5 with NAME and QTY columns.
void SetupProject() {
    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME) VALUES (1,'P')");
    Exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,NAME,IDTIPO,POSIT,DATA) VALUES (5,1,'Clientes',8,1," +
         sqlQuote(kTemplate) + ")");
    Exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,NAME,IDTIPO,POSIT,DATA) VALUES (7,1,'Vacía',8,2,NULL)");
    Exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,NAME,IDTIPO,POSIT,HTML) VALUES (6,1,'Texto',0,3,"
         "'<p>Antes</p><table id=\"Tbd1\"><tr><td>viejo</td></tr></table><p>Después</p>')");
    Exec("INSERT INTO TABLEDATA (IDTABLEDATA,IDPROJECT,IDSECTION,IDSECDATA,VIEWDATA) VALUES (1,1,6,5,"
         "'{\"title\":\"Lista\",\"columns\":[{\"id\":\"NAME\",\"style\":{}},{\"id\":\"QTY\",\"style\":{}}]}')");
}

// Short form of a key click with optional modifiers, used on the list widget.
void Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(w, key, mods);
}

} // namespace

class TestDataDialogs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listValues();
    void plainTableNew();
    void plainTableReopen();
    void dataTableNew();
    void dataTableReopenAndSwitchTemplate();
    void dataTemplateFields();
    void dataTemplateRecords();
    void dataTemplateFieldEditorKeptAcrossPages();
    void dataTemplateTypedDates_data();
    void dataTemplateTypedDates();
    void dataTemplateAsksBeforeDiscarding_data();
    void dataTemplateAsksBeforeDiscarding();
    void dataTemplateEscapeInsideAField();
    void plainDialogsAskBeforeDiscarding();
    void specialEntry();
    void damagedTemplateDataIsSaid();
    void pictureOnFullDiskSaysWhy();

private:
    // Recreated by init() and destroyed by cleanup(), so each test function and each data row
    // starts from its own data module and project.
    std::unique_ptr<TestEnv> env;
};

// QtTest calls this before every test function and before each data row, so SetupProject always
// meets a fresh database.
void TestDataDialogs::init() {
    env = std::make_unique<TestEnv>();
    QVERIFY(env->startDataModule());
    SetupProject();
}

void TestDataDialogs::cleanup() {
    env.reset();
}

// Iniciar takes CRLF-separated text, and ListValues ends every value with CRLF, so "a\r\nb" comes
// back as "a\r\nb\r\n".
void TestDataDialogs::listValues() {
    TFEdList dlg;
    dlg.Iniciar("a\r\nb");
    QCOMPARE(dlg.lbList->count(), 2);
    QCOMPARE(dlg.ListValues(), QString("a\r\nb\r\n"));
    dlg.lbList->setCurrentRow(0);
    Key(dlg.lbList, Qt::Key_Up, Qt::ControlModifier); // first: nothing moves
    QVERIFY(!dlg.HayCambio());
    // Ctrl+Down swaps the current value with the next one, and the selection follows it to row 1.
    Key(dlg.lbList, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(dlg.ListValues(), QString("b\r\na\r\n"));
    QCOMPARE(dlg.lbList->currentRow(), 1);
    // Insert adds the default text "Nuevo valor" as row 2 and makes it current.
    Key(dlg.lbList, Qt::Key_Insert);
    QCOMPARE(dlg.lbList->count(), 3);
    QCOMPARE(dlg.lbList->item(2)->text(), QString("Nuevo valor"));
    QCOMPARE(dlg.lbList->currentRow(), 2);
    dlg.lbList->setCurrentRow(0);
    // Deleting row 0 removes "b", leaving "a" and the new value.
    Key(dlg.lbList, Qt::Key_Delete);
    QCOMPARE(dlg.ListValues(), QString("a\r\nNuevo valor\r\n"));
    dlg.findChild<QPushButton*>("butAceptar")->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));

    TFEdList same;
    // Empty input gives no items rather than one empty value.
    same.Iniciar("");
    QCOMPARE(same.lbList->count(), 0);
    same.findChild<QPushButton*>("butAceptar")->click();
    // Result 5, the same value plainTableReopen gets when nothing changed, is returned instead of
    // Accepted when OK is pressed on an untouched list.
    QCOMPARE(same.result(), 5);
}

void TestDataDialogs::plainTableNew() {
    ScriptedDialogs boxes;
    boxes.expect(DialogKind::Info, "necesita un título");
    TFTableND dlg;
    // A new plain table offers a column count of at least 1. A reopened one hides it
    // (plainTableReopen).
    QVERIFY(!dlg.SENumCols->isHidden());
    QCOMPARE(dlg.SENumCols->minimum(), 1);
    dlg.findChild<QPushButton*>("butAceptar")->click();
    // Without a title the info box is shown and the dialog stays open with result 0.
    QCOMPARE(dlg.result(), 0); // still open
    dlg.edTitle->setText("Datos");
    dlg.seTableWidth->setValue(50);
    dlg.seFrameWidth->setValue(3);
    dlg.findChild<QPushButton*>("butAceptar")->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // ViewData holds frame width, frame colour and the two colours. The table width of 50 is not
    // in it; it goes into the CSS instead.
    QCOMPARE(dlg.ViewData(), QString(R"({"fwidth":3,"fcolor":0,"color1":16777215,"color2":16777215})"));
    // The rule's width comes from seTableWidth (50%) and its border colour from fcolor 0 written
    // as #000000.
    QVERIFY(dlg.CssTable().startsWith(
        ".tb1{width: 50%;border-collapse: collapse;;border: solid #000000;margin-left: auto;margin-right: auto;}\r\n"));
    QVERIFY(boxes.failures().isEmpty());
    QVERIFY(boxes.allConsumed());
}

void TestDataDialogs::plainTableReopen() {
    // IDSECDATA 0: a plain table not bound to any template, with frame width 1 and a first colour
    // of 255.
    Exec("INSERT INTO TABLEDATA (IDTABLEDATA,IDPROJECT,IDSECTION,IDSECDATA,VIEWDATA) VALUES "
         "(9,1,6,0,'{\"fwidth\":1,\"fcolor\":0,\"color1\":255,\"color2\":16777215}')");
    auto open = [](TFTableND& d) { d.Iniciar(DM->Db(), "Datos", 9, 40, 2, 3); };
    {
        TFTableND d;
        open(d);
        // A reopened table hides the column count, and the frame width is read from the stored
        // VIEWDATA.
        QVERIFY(d.SENumCols->isHidden());
        QCOMPARE(d.seFrameWidth->value(), 1);
        d.findChild<QPushButton*>("butAceptar")->click();
        // OK without any change returns 5 rather than Accepted.
        QCOMPARE(d.result(), 5); // nothing changed
    }
    {
        TFTableND d;
        open(d);
        d.seTableWidth->setValue(60);
        d.findChild<QPushButton*>("butAceptar")->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // The width change alone makes the dialog Accepted, yet ViewData equals the stored JSON
        // because width is not part of it.
        QCOMPARE(d.ViewData(), QString(R"({"fwidth":1,"fcolor":0,"color1":255,"color2":16777215})"));
    }
    {
        TFTableND d;
        open(d);
        d.edTitle->setText("Otro título");
        d.findChild<QPushButton*>("butAceptar")->click();
        QCOMPARE(d.result(), int(QDialog::Accepted)); // a new title alone counts
    }
}

void TestDataDialogs::dataTableNew() {
    ScriptedDialogs boxes;
    TFEdTable dlg;
    // Id 0 makes a new table for project 1 in section 6. The template combo lists both template
    // sections and starts on the first one, Clientes, with its five fields.
    dlg.Iniciar(DM->Db(), 0, "", 1, 6, {});
    QCOMPARE(dlg.cbTemplates->count(), 2);
    QCOMPARE(dlg.cbTemplates->currentText(), QString("Clientes"));
    QCOMPARE(dlg.lbFields->count(), 5);
    auto* ok = dlg.findChild<QPushButton*>("butAceptar");

    // Pressing OK with no columns gives the info box and keeps the dialog open.
    boxes.expect(DialogKind::Info, "no tiene columnas");
    ok->click();
    // Selects the field by exact id and moves it from the field list into the columns.
    auto add = [&](const QString& id) {
        dlg.lbFields->setCurrentItem(dlg.lbFields->findItems(id, Qt::MatchExactly).value(0));
        dlg.btFieldRight->click();
    };
    add("NAME");
    add("QTY");
    add("CITY");
    // Moving three of the five fields leaves two in the list.
    QCOMPARE(dlg.lbFields->count(), 2);
    QCOMPARE(dlg.twColumns->topLevelItemCount(), 3);
    // No column selected: its settings are not offered.
    QVERIFY(!dlg.ckGroup->isEnabled() && !dlg.cbFootStyle->isEnabled());
    dlg.twColumns->setCurrentItem(dlg.twColumns->topLevelItem(0));
    QVERIFY(dlg.ckGroup->isEnabled() && dlg.cbFootStyle->isEnabled());
    // Widths 60 and 30 add up to 90, not 100, so OK is refused and the sum label turns red.
    dlg.seColWidth->setValue(60);
    dlg.twColumns->setCurrentItem(dlg.twColumns->topLevelItem(1));
    dlg.seColWidth->setValue(30);
    boxes.expect(DialogKind::Info, "debe ser 100");
    ok->click();
    QVERIFY(dlg.lbWidthSum->styleSheet().contains("#FF0000"));
    // After 60+40=100, CITY is made the group column. The label turns green, since the group
    // column is left out of the sum.
    dlg.seColWidth->setValue(40);
    // The group column does not count in the sum.
    dlg.twColumns->setCurrentItem(dlg.twColumns->topLevelItem(2));
    dlg.ckGroup->setChecked(true);
    QVERIFY(dlg.lbWidthSum->styleSheet().contains("#008000"));

    // A statistic on a text column is refused; on a number column it is taken.
    dlg.twColumns->setCurrentItem(dlg.twColumns->topLevelItem(0));
    // A footer statistic on NAME, a text column, is refused. The combo goes back to 0 and preview
    // rule 4 hides the footer.
    boxes.expect(DialogKind::Info, "campos numéricos");
    dlg.cbFootStyle->setCurrentIndex(1);
    QCOMPARE(dlg.cbFootStyle->currentIndex(), 0);
    QVERIFY(dlg.PreviewRules()[4].endsWith("{display: none;}"));
    dlg.twColumns->setCurrentItem(dlg.twColumns->topLevelItem(1));
    // QTY takes statistic 1 with the prefix "Total: ". Its footer cell later reads "Total: 9", the
    // sum 3+1+5 of the QTY values.
    dlg.cbFootStyle->setCurrentIndex(1);
    dlg.edPreFoot->setText("Total: ");
    dlg.ckColItalic->setChecked(true);
    // btSame copies the current column's italic style to the others, yet column 0 (NAME) keeps its
    // own width of 60.
    dlg.btSame->click();
    QVERIFY(dlg.TableJson()["columns"][0]["style"]["italic"].get<bool>());
    QCOMPARE(dlg.TableJson()["columns"][0]["style"]["width"].get<int>(), 60);
    // Moving keeps the moved column selected.
    dlg.btUpColumn->click();
    QCOMPARE(Json::str(dlg.TableJson()["columns"][0], "id"), QString("QTY"));
    QCOMPARE(dlg.seColWidth->value(), 40);
    dlg.btDownColumn->click();

    // The angle brackets check that the title is escaped in the HTML while staying raw in
    // VIEWDATA.
    dlg.edTitle->setText("Ventas <2024>");
    ok->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(boxes.failures().isEmpty());
    QVERIFY(boxes.allConsumed());
    const int id = dlg.IdTable();
    // TABLEDATA row 1 already exists, so the new table's id is above 1.
    QVERIFY(id > 1);
    // Ids are padded to five digits in CSS class names: id 2 gives "00002", as in .tb00002 and
    // tbFoot0100002.
    const QString n = QString::number(id).rightJustified(5, '0');
    const QString css = Scalar("SELECT TBSTYLE FROM TABLEDATA WHERE IDTABLEDATA = " + QString::number(id));
    QCOMPARE(css.split('\r').size(), 10);
    QVERIFY(css.startsWith(".tb" + n + "{width: 100%}\r"));
    // IDSECDATA is the template section (5) and IDSECTION the section passed to Iniciar (6).
    QCOMPARE(Scalar("SELECT IDSECDATA || '/' || IDSECTION FROM TABLEDATA WHERE IDTABLEDATA = " + QString::number(id)),
             QString("5/6"));
    const QString view = Scalar("SELECT VIEWDATA FROM TABLEDATA WHERE IDTABLEDATA = " + QString::number(id));
    QVERIFY(!view.contains("\"idx\""));
    QVERIFY(view.contains("\"title\":\"Ventas <2024>\""));
    const QString html = dlg.HtmlTable();
    QVERIFY2(html.startsWith("<table id=\"Tbd" + QString::number(id) + "\""), qPrintable(html));
    QVERIFY(html.contains("<td class=\"tbFoot01" + n + "\">Total: 9</td>"));
    // CITY is the group column, so each city is a header row spanning the two remaining columns
    // (NAME and QTY).
    QVERIFY(html.contains("<tr><td colspan=\"2\" class=\"tbCol02" + n + "\">Bilbao</td></tr>"));
    QVERIFY(html.contains("Ventas &lt;2024&gt;"));
}

void TestDataDialogs::dataTableReopenAndSwitchTemplate() {
    // The stored view has a GONE column the template lacks and a data width of 80.
    Exec("UPDATE TABLEDATA SET VIEWDATA = '{\"ver\":1,\"title\":\"Lista\",\"columns\":[{\"id\":\"NAME\",\"style\":"
         "{\"width\":50}},{\"id\":\"GONE\",\"style\":{\"width\":50}}],\"data\":{\"width\":80}}' WHERE IDTABLEDATA = 1");
    TFEdTable dlg;
    // The title passed to Iniciar replaces the "Lista" stored in VIEWDATA.
    dlg.Iniciar(DM->Db(), 1, "Título en la sección", 1, 6, {});
    QCOMPARE(dlg.edTitle->text(), QString("Título en la sección"));
    QCOMPARE(dlg.seWidth->value(), 80);
    // The column whose field the template lacks is dropped.
    QCOMPARE(dlg.twColumns->topLevelItemCount(), 1);
    // Four fields are left, since NAME is already a column.
    QCOMPARE(dlg.lbFields->count(), 4);
    // Section 7 has no data, so switching to it clears both columns and fields. Switching back
    // offers all five fields but does not bring the old column back.
    dlg.cbTemplates->setCurrentIndex(1);
    QCOMPARE(dlg.twColumns->topLevelItemCount(), 0);
    QCOMPARE(dlg.lbFields->count(), 0);
    dlg.cbTemplates->setCurrentIndex(0);
    QCOMPARE(dlg.twColumns->topLevelItemCount(), 0);
    QCOMPARE(dlg.lbFields->count(), 5);
}

void TestDataDialogs::dataTemplateFields() {
    ScriptedDialogs boxes;
    TFEdDataTemplate dlg;
    QVERIFY(dlg.Iniciar(DM->Db(), 5, {}));
    QCOMPARE(dlg.twFields->topLevelItemCount(), 5);
    // Nothing is selected yet, so delete is disabled.
    QVERIFY(!dlg.delField->isEnabled());

    dlg.addField->trigger();
    // The identifier is upper-cased with its blanks removed: "nombre cliente" becomes
    // NOMBRECLIENTE.
    dlg.edIdent->setText("nombre cliente");
    dlg.edTitulo->setText("Cliente");
    dlg.cbType->setCurrentIndex(0);
    dlg.acepField->trigger();
    QCOMPARE(dlg.twFields->topLevelItemCount(), 6);
    QCOMPARE(dlg.edIdent->text(), QString("NOMBRECLIENTE"));
    QCOMPARE(dlg.twFields->currentItem()->text(0), QString("NOMBRECLIENTE"));

    dlg.addField->trigger();
    // "NombreCliente" normalises to an existing identifier, so it is refused with the info box and
    // the field count stays at 6.
    dlg.edIdent->setText("NombreCliente");
    dlg.edTitulo->setText("Otro");
    dlg.cbType->setCurrentIndex(0);
    boxes.expect(DialogKind::Info, "Ya existe un campo");
    dlg.acepField->trigger();
    QCOMPARE(dlg.twFields->topLevelItemCount(), 6);
    dlg.cancelField->trigger();

    // Rename QTY: its values follow; change PRICE's type: its values are left alone until records change.
    dlg.twFields->setCurrentItem(dlg.twFields->topLevelItem(1));
    QCOMPARE(dlg.edIdent->text(), QString("QTY"));
    dlg.edIdent->clear();
    QTest::keyClicks(dlg.edIdent, "UNITS");
    dlg.acepField->trigger();
    // Renaming QTY to UNITS renames the key in every record, keeping its place and value.
    QCOMPARE(Json::dump(dlg.Document()["data"][0]),
             QString(R"({"NAME":"Ana","UNITS":3,"PRICE":2.5,"CITY":"Madrid","PAID":true})"));
    // Row 3 (CITY, a list field) shows the list button; row 2 (PRICE) hides it.
    dlg.twFields->setCurrentItem(dlg.twFields->topLevelItem(3));
    QVERIFY(!dlg.btList->isHidden());
    dlg.twFields->setCurrentItem(dlg.twFields->topLevelItem(2));
    QVERIFY(dlg.btList->isHidden());
    // PRICE's type changes to 0, but its stored value 10 stays a number, as the stored record
    // checked below shows.
    dlg.cbType->setCurrentIndex(0);
    dlg.acepField->trigger();

    // Up and down move the definitions.
    dlg.twFields->setCurrentItem(dlg.twFields->topLevelItem(5));
    dlg.upField->trigger();
    QCOMPARE(Json::str(dlg.Document()["flds"][4], "id"), QString("NOMBRECLIENTE"));
    // Answer 6 (yes) to the question deletes the selected field, bringing the count back to 5.
    boxes.expect(DialogKind::Question, "¿Eliminar el campo?", {6, {}});
    dlg.delField->trigger();
    QCOMPARE(dlg.twFields->topLevelItemCount(), 5);
    QCOMPARE(dlg.Document()["flds"].size(), size_t(5));

    dlg.findChild<QPushButton*>("butAceptar")->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(boxes.failures().isEmpty());
    const JsonValue stored = Json::parseObject(Scalar("SELECT DATA FROM SECTIONS WHERE IDSECTION = 5"));
    // The type change keeps PRICE's decimals and format.
    QCOMPARE(Json::dump(stored["flds"][2]), QString(R"({"id":"PRICE","ti":"Precio","ty":0,"de":2,"fo":"0.00"})"));
    QCOMPARE(Json::dump(stored["data"][1]), QString(R"({"NAME":"Luis","UNITS":1,"PRICE":10,"CITY":"Bilbao","PAID":false})"));
    // The bound table was re-rendered (its QTY column lost its field).
    const QString html = Scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 6");
    QVERIFY2(html.startsWith("<p>Antes</p><table id=\"Tbd1\" class=\"tb00001\">"), qPrintable(html));
    QVERIFY(html.endsWith("</table><p>Después</p>"));
    QVERIFY(html.contains("<th>Nombre</th><th></th>"));
}

void TestDataDialogs::dataTemplateRecords() {
    ScriptedDialogs boxes;
    TFEdDataTemplate dlg;
    QVERIFY(dlg.Iniciar(DM->Db(), 5, {}));
    dlg.show();
    dlg.pages->setCurrentWidget(dlg.TabData);
    DataTemplate::TemplateRecordSet* rs = dlg.Records();
    // On the data page, add, accept and delete act on records, and EntryControl(i) is the editor
    // for field i.
    QCOMPARE(rs->RecordCount(), 3);
    auto* name = qobject_cast<QLineEdit*>(dlg.EntryControl(0));
    QVERIFY(name);
    QCOMPARE(name->text(), QString("Ana"));
    QCOMPARE(qobject_cast<QCheckBox*>(dlg.EntryControl(4))->text(), QString("Pagado"));
    QCOMPARE(qobject_cast<QComboBox*>(dlg.EntryControl(3))->count(), 2);

    // Adding a record makes a fourth one and enables accept for posting it.
    dlg.addField->trigger();
    QCOMPARE(rs->RecordCount(), 4);
    QVERIFY(dlg.acepField->isEnabled());
    name->setFocus();
    QTest::keyClicks(name, "Marta");
    qobject_cast<QSpinBox*>(dlg.EntryControl(1))->setValue(7);
    dlg.acepField->trigger();
    // Posting returns the record set to Browse, and the new record is at index 3.
    QCOMPARE(rs->state(), DataTemplate::TemplateRecordSet::State::Browse);
    QCOMPARE(rs->valueAt(3, 0).toString(), QString("Marta"));

    // Delete the first record.
    rs->setCurrent(0);
    // Answer 6 (yes) deletes the current record, Ana.
    boxes.expect(DialogKind::Question, "¿Eliminar el registro?", {6, {}});
    dlg.delField->trigger();
    QCOMPARE(rs->RecordCount(), 3);

    // Edits survive a visit to the fields page.
    dlg.pages->setCurrentWidget(dlg.TabFields);
    dlg.pages->setCurrentWidget(dlg.TabData);
    QCOMPARE(rs->RecordCount(), 3);

    dlg.findChild<QPushButton*>("butAceptar")->click();
    QVERIFY(boxes.failures().isEmpty());
    const JsonValue stored = Json::parseObject(Scalar("SELECT DATA FROM SECTIONS WHERE IDSECTION = 5"));
    QCOMPARE(stored["data"].size(), size_t(3));
    // Ana's deletion moves Marta to index 2. The fields not entered are stored as PRICE 0.0, CITY
    // "" and PAID false.
    QCOMPARE(Json::dump(stored["data"][2]), QString(R"({"NAME":"Marta","QTY":7,"PRICE":0.0,"CITY":"","PAID":false})"));
    // The table bound in section 6 is rendered again with the new record.
    QVERIFY(Scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 6").contains(">Marta</td>"));
}

void TestDataDialogs::dataTemplateFieldEditorKeptAcrossPages() {
    ScriptedDialogs boxes;
    TFEdDataTemplate dlg;
    QVERIFY(dlg.Iniciar(DM->Db(), 5, {}));
    dlg.show();
    // A field being added survives a look at the records.
    dlg.addField->trigger();
    QTest::keyClicks(dlg.edIdent, "notas");
    QTest::keyClicks(dlg.edTitulo, "Notas");
    dlg.cbType->setCurrentIndex(1);
    dlg.pages->setCurrentWidget(dlg.TabData);
    // On the data page add acts on records, so it is enabled even though a field is being added.
    QVERIFY(dlg.addField->isEnabled()); // records can be added there
    dlg.pages->setCurrentWidget(dlg.TabFields);
    QCOMPARE(dlg.edIdent->text(), QString("notas"));
    // Back on the fields page, the pending field editor blocks add, and accept and cancel stay
    // available.
    QVERIFY(!dlg.addField->isEnabled());
    QVERIFY(dlg.acepField->isEnabled());
    QVERIFY(dlg.cancelField->isEnabled());
    dlg.acepField->trigger();
    QCOMPARE(dlg.twFields->topLevelItemCount(), 6);
    // The identifier is normalised to NOTAS when accepted and becomes the sixth field.
    QCOMPARE(Json::str(dlg.Document()["flds"][5], "id"), QString("NOTAS"));

    // Unaccepted changes of an existing field stay in the editor too.
    dlg.twFields->setCurrentItem(dlg.twFields->topLevelItem(0));
    dlg.edTitulo->clear();
    QTest::keyClicks(dlg.edTitulo, "Nombre completo");
    dlg.pages->setCurrentWidget(dlg.TabData);
    dlg.pages->setCurrentWidget(dlg.TabFields);
    QCOMPARE(dlg.edTitulo->text(), QString("Nombre completo"));
    QVERIFY(dlg.acepField->isEnabled());
    // Cancel puts back the stored title and disables accept and cancel again.
    dlg.cancelField->trigger();
    QCOMPARE(dlg.edTitulo->text(), QString("Nombre"));
    QVERIFY(!dlg.acepField->isEnabled() && !dlg.cancelField->isEnabled());
    QVERIFY(boxes.failures().isEmpty());
}

// Dates typed key by key into the record editor's date and date-time fields,
// as a user types them into a new record (which starts at 30/12/1899): with
// separators or without, after a Tab, a click or Ctrl+A. What is typed is what
// is stored, and the field shows its whole text.
void TestDataDialogs::dataTemplateTypedDates_data() {
    // Field 1 is DAY (a date) and field 2 is AT (a date and time). how joins the focus method with
    // optional shift, home or end. stored is the text expected in the JSON.
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("date, separators, tab") << 1 << "tab" << "12/12/2026" << "2026-12-12T00:00:00.0Z";
    QTest::newRow("date, select all") << 1 << "selectAll" << "11/12/2026" << "2026-12-11T00:00:00.0Z";
    // Digits only are read day, month, year: 05032027 gives 2027-03-05.
    QTest::newRow("date, digits only") << 1 << "tab" << "05032027" << "2027-03-05T00:00:00.0Z";
    QTest::newRow("date, click") << 1 << "click" << "20/03/2027" << "2027-03-20T00:00:00.0Z";
    QTest::newRow("date and time") << 2 << "tab" << "20/03/2027 10:30:15" << "2027-03-20T10:30:15.0Z";
    // Keyboards (the Spanish one) that need Shift for "/" and ":".
    QTest::newRow("date, shifted separators") << 1 << "tab, shift" << "12/12/2026" << "2026-12-12T00:00:00.0Z";
    QTest::newRow("date and time, shifted separators")
        << 2 << "selectAll, shift" << "20/03/2027 10:30:15" << "2027-03-20T10:30:15.0Z";
    // The caret put at the start with Home, nothing selected: the typed day
    // replaces the one shown (30/12/1899 of a new record), it is not kept.
    QTest::newRow("date, home") << 1 << "tab, home" << "10/12/2026" << "2026-12-10T00:00:00.0Z";
    QTest::newRow("date, home, digits only") << 1 << "tab, home" << "05032027" << "2027-03-05T00:00:00.0Z";
    QTest::newRow("date and time, home") << 2 << "tab, home" << "20/03/2027 10:30:15" << "2027-03-20T10:30:15.0Z";
    QTest::newRow("date, click, home") << 1 << "click, home" << "10/12/2026" << "2026-12-10T00:00:00.0Z";
    // After End the whole date typed is taken, not only its last part.
    QTest::newRow("date, end") << 1 << "tab, end" << "10/12/2026" << "2026-12-10T00:00:00.0Z";
    QTest::newRow("date and time, end") << 2 << "tab, end" << "20/03/2027 10:30:15" << "2027-03-20T10:30:15.0Z";
}

void TestDataDialogs::dataTemplateTypedDates() {
    QFETCH(int, field);
    QFETCH(QString, how);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    // Section 41 has a text field and both date kinds, with no records, so each row's record is
    // the first one.
    Exec(R"(INSERT INTO SECTIONS (IDSECTION,IDPROJECT,NAME,IDTIPO,POSIT,DATA) VALUES (41,1,'Hitos',8,4,'{"flds":[)"
         R"({"id":"NAME","ti":"Hito","ty":0,"de":0,"fo":""},{"id":"DAY","ti":"Fecha","ty":4,"de":0,"fo":""},)"
         R"({"id":"AT","ti":"Momento","ty":5,"de":0,"fo":""}],"data":[],"filt":[]}'))");
    ScriptedDialogs boxes;
    TFEdDataTemplate dlg;
    QVERIFY(dlg.Iniciar(DM->Db(), 41, {}));
    dlg.show();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.pages->setCurrentWidget(dlg.TabData);
    // Each row starts a new record, so the date fields begin at the default the comment above
    // gives.
    dlg.addField->trigger();
    auto* name = qobject_cast<QLineEdit*>(dlg.EntryControl(0));
    name->setFocus();
    QTest::keyClicks(name, "Entrega");
    auto* date = qobject_cast<QDateTimeEdit*>(dlg.EntryControl(field));
    QVERIFY(date);
    QLineEdit* box = date->findChild<QLineEdit*>();
    // As wide as the field asks to be to show its text and its button.
    QVERIFY2(date->width() >= date->sizeHint().width() &&
                 box->fontMetrics().horizontalAdvance(box->text()) < box->width(),
             qPrintable(QString("%1 in %2 pixels of %3").arg(box->text()).arg(box->width()).arg(date->width())));
    if (how.startsWith("click")) {
        // A click into the middle of the day, as a user aims at it.
        const QPoint at(box->fontMetrics().horizontalAdvance("0") + 3, box->height() / 2);
        QTest::mousePress(box, Qt::LeftButton, {}, at);
        QTest::mouseRelease(box, Qt::LeftButton, {}, at);
    } else {
        date->setFocus(Qt::TabFocusReason);
        // Ctrl+A selects the whole date before typing.
        if (how.startsWith("selectAll")) QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
    }
    // endsWith matches combined keys such as "tab, home" and "click, home".
    if (how.endsWith("home")) QTest::keyClick(date, Qt::Key_Home);
    if (how.endsWith("end")) QTest::keyClick(date, Qt::Key_End);
    if (how.endsWith("shift")) {
        for (const QChar c : typed) {
            if (c == '/' || c == ':') {
                // Shift goes down on its own before the separator's key.
                QTest::keyPress(date, Qt::Key_Shift);
                // The character is sent with Shift held, as a keyboard that needs Shift for "/"
                // and ":" sends it.
                QTest::keyClick(date, c.toLatin1(), Qt::ShiftModifier);
                QTest::keyRelease(date, Qt::Key_Shift, Qt::ShiftModifier);
            } else {
                QTest::keyClick(date, c.toLatin1());
            }
        }
    } else {
        QTest::keyClicks(date, typed);
    }
    // Posts the record, then OK stores the section.
    dlg.acepField->trigger();
    dlg.findChild<QPushButton*>("butAceptar")->click();
    QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
    const JsonValue data = Json::parseObject(Scalar("SELECT DATA FROM SECTIONS WHERE IDSECTION = 41"));
    QCOMPARE(data["data"].size(), size_t(1));
    // The key is picked from the field under test.
    QCOMPARE(Json::str(data["data"][0], field == 1 ? "DAY" : "AT"), stored);
}

// Typed fields and records are not thrown away without a question: Escape
// from a field, Cancelar and the close button ask when something changed;
// Yes stores as OK does, No drops, Cancel stays in the dialog. Without a
// change the dialog closes without a word.
void TestDataDialogs::dataTemplateAsksBeforeDiscarding_data() {
    QTest::addColumn<QString>("change"); // "", "record", "field", "typing"
    QTest::addColumn<QString>("how");    // "escape", "cancel", "close"
    QTest::addColumn<int>("answer");     // 6 yes, 7 no, 2 cancel
    QTest::addColumn<bool>("stays");
    QTest::addColumn<bool>("stored");
    // Answer 0 means no question is expected, and none is queued.
    QTest::newRow("nothing changed, escape") << "" << "escape" << 0 << false << false;
    QTest::newRow("nothing changed, cancel") << "" << "cancel" << 0 << false << false;
    QTest::newRow("nothing changed, close") << "" << "close" << 0 << false << false;
    // "browse" only moves between records and pages without editing, so Escape still closes
    // without a question.
    QTest::newRow("records looked at, escape") << "browse" << "escape" << 0 << false << false;
    QTest::newRow("record, escape, no") << "record" << "escape" << 7 << false << false;
    QTest::newRow("record, escape, cancel") << "record" << "escape" << 2 << true << false;
    QTest::newRow("record, escape, yes") << "record" << "escape" << 6 << false << true;
    QTest::newRow("record typed, not posted, escape, yes") << "typing record" << "escape" << 6 << false << true;
    QTest::newRow("field, cancel, no") << "field" << "cancel" << 7 << false << false;
    QTest::newRow("field, cancel, cancel") << "field" << "cancel" << 2 << true << false;
    QTest::newRow("field, close, yes") << "field" << "close" << 6 << false << true;
    QTest::newRow("field typed, not accepted, close, cancel") << "typing" << "close" << 2 << true << false;
}

void TestDataDialogs::dataTemplateAsksBeforeDiscarding() {
    QFETCH(QString, change);
    QFETCH(QString, how);
    QFETCH(int, answer);
    QFETCH(bool, stays);
    QFETCH(bool, stored);
    // Snapshot for the rows where nothing may be stored.
    const QString before = Scalar("SELECT DATA FROM SECTIONS WHERE IDSECTION = 5");
    ScriptedDialogs boxes;
    TFEdDataTemplate dlg;
    QVERIFY(dlg.Iniciar(DM->Db(), 5, {}));
    dlg.show();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // Escape goes to the field list unless a change branch moves the focus to an edited field.
    QWidget* focus = dlg.twFields;
    if (change == "field" || change == "typing") {
        dlg.addField->trigger();
        QTest::keyClicks(dlg.edIdent, "notas");
        QTest::keyClicks(dlg.edTitulo, "Notas");
        dlg.cbType->setCurrentIndex(0);
        // "typing" leaves the field editor unaccepted; Escape or close must still count it as a
        // change.
        if (change == "field") dlg.acepField->trigger();
        focus = dlg.edTitulo;
    } else if (change != "") {
        dlg.pages->setCurrentWidget(dlg.TabData);
        auto* name = qobject_cast<QLineEdit*>(dlg.EntryControl(0));
        if (change != "browse") {
            dlg.addField->trigger();
            name->setFocus();
            QTest::keyClicks(name, "Marta");
            if (change == "record") dlg.acepField->trigger();
        }
        // For "typing record" the record is still unposted when moving to record 1 and across the
        // pages, yet a yes answer stores Marta.
        dlg.Records()->setCurrent(1);
        dlg.pages->setCurrentWidget(dlg.TabFields);
        dlg.pages->setCurrentWidget(dlg.TabData);
        focus = name;
    }
    // The question is expected only when the row gives an answer.
    if (answer) boxes.expect(DialogKind::QuestionCancel, "¿Desea guardar los cambios?", {answer, {}});
    if (how == "escape") {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Escape);
    } else if (how == "cancel") {
        dlg.findChild<QPushButton*>("butCancel")->click();
    } else {
        // close() goes through the close event, as the window's close button does.
        dlg.close();
    }
    QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
    QVERIFY(boxes.allConsumed());
    QCOMPARE(dlg.isVisible(), stays);
    const QString after = Scalar("SELECT DATA FROM SECTIONS WHERE IDSECTION = 5");
    if (!stored) {
        QCOMPARE(after, before);
        return;
    }
    // Yes stores as OK does, so the dialog ends Accepted.
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(after.contains(change == "field" ? "\"NOTAS\"" : "\"Marta\""));
}

// Escape that belongs to a field ends nothing else: the list of a drop-down
// closes, a text of several lines keeps it, and the dialog stays with what was typed.
void TestDataDialogs::dataTemplateEscapeInsideAField() {
    // Section 42 has a list field and a NOTE field that the record editor shows as several-line
    // text.
    Exec(R"(INSERT INTO SECTIONS (IDSECTION,IDPROJECT,NAME,IDTIPO,POSIT,DATA) VALUES (42,1,'Notas',8,4,'{"flds":[)"
         R"({"id":"CITY","ti":"Ciudad","ty":8,"de":0,"va":"Madrid\r\nBilbao\r\n","fo":""},)"
         R"({"id":"NOTE","ti":"Nota","ty":1,"de":0,"fo":""}],"data":[{"CITY":"Madrid","NOTE":""}],"filt":[]}'))");
    ScriptedDialogs boxes;
    TFEdDataTemplate dlg;
    QVERIFY(dlg.Iniciar(DM->Db(), 42, {}));
    dlg.show();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.pages->setCurrentWidget(dlg.TabData);
    auto* note = qobject_cast<QPlainTextEdit*>(dlg.EntryControl(1));
    QVERIFY(note);
    note->setFocus();
    QTest::keyClicks(note, "Llamar antes");
    // The several-line field keeps Escape for itself: the dialog stays and no question is asked.
    QTest::keyClick(note, Qt::Key_Escape);
    QVERIFY(dlg.isVisible());
    QCOMPARE(note->toPlainText(), QString("Llamar antes"));

    auto* city = qobject_cast<QComboBox*>(dlg.EntryControl(0));
    city->setFocus();
    city->showPopup();
    // The popup opens and closes through the event loop, so QTRY waits for each change.
    QTRY_VERIFY(city->view()->isVisible());
    QTest::keyClick(city->view(), Qt::Key_Escape);
    QTRY_VERIFY(!city->view()->isVisible());
    QVERIFY(dlg.isVisible());
    QVERIFY2(boxes.shown().isEmpty(), "no question while a field takes its Escape");

    // Escape from a one-line field is the dialog's: it asks, and Yes stores.
    boxes.expect(DialogKind::QuestionCancel, "¿Desea guardar los cambios?", {6, {}});
    // Escape on the closed combo reaches the dialog. Yes stores the typed note, though the record
    // was not posted first.
    QTest::keyClick(city, Qt::Key_Escape);
    QVERIFY(!dlg.isVisible());
    QVERIFY(boxes.failures().isEmpty());
    QVERIFY(Scalar("SELECT DATA FROM SECTIONS WHERE IDSECTION = 42").contains("Llamar antes"));
}

// The other dialogs of typed values ask the same way: list values and plain tables.
void TestDataDialogs::plainDialogsAskBeforeDiscarding() {
    // One ScriptedDialogs serves all three blocks, and its expectations are used in the order
    // queued.
    ScriptedDialogs boxes;
    {
        TFEdList dlg;
        dlg.Iniciar("a\r\nb");
        dlg.show();
        // Nothing changed, so Escape closes the list without a question.
        QTest::keyClick(dlg.lbList, Qt::Key_Escape); // nothing changed
        QVERIFY(!dlg.isVisible());
    }
    {
        TFEdList dlg;
        dlg.Iniciar("a\r\nb");
        dlg.show();
        dlg.lbList->setCurrentRow(0);
        Key(dlg.lbList, Qt::Key_Insert);
        boxes.expect(DialogKind::QuestionCancel, "¿Desea guardar los cambios?", {2, {}});
        // Answer 2 (cancel) keeps the list open with its new value.
        dlg.findChild<QPushButton*>("butCancel")->click();
        QVERIFY(dlg.isVisible());
        boxes.expect(DialogKind::QuestionCancel, "¿Desea guardar los cambios?", {6, {}});
        QTest::keyClick(dlg.lbList, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        // Yes accepts, keeping the inserted value (three items).
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.lbList->count(), 3);
    }
    {
        TFTableND dlg;
        dlg.show();
        dlg.edTitle->setText("Datos");
        dlg.seTableWidth->setValue(50);
        // Answer 7 (no) drops the new table and closes it Rejected.
        boxes.expect(DialogKind::QuestionCancel, "¿Desea guardar los cambios?", {7, {}});
        dlg.close();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }
    QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
    QVERIFY(boxes.allConsumed());
}

void TestDataDialogs::specialEntry() {
    ScriptedDialogs boxes;
    // Damaged data makes the entry show the info box and return not accepted, without writing over
    // the stored text.
    Exec("UPDATE SECTIONS SET DATA = '{roto' WHERE IDSECTION = 7");
    boxes.expect(DialogKind::Info, "no se pueden leer");
    auto out = SpecialSections::EditDataTemplateSection(nullptr, DM->Db(), 7, {}, JsonValue::object());
    QVERIFY(!out.accepted);
    QCOMPARE(Scalar("SELECT DATA FROM SECTIONS WHERE IDSECTION = 7"), QString("{roto"));

    // The timer fires once the modal editor's own event loop runs inside EditDataTemplateSection,
    // and presses its OK.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TFEdDataTemplate*>(w)) d->findChild<QPushButton*>("butAceptar")->click();
    });
    out = SpecialSections::EditDataTemplateSection(nullptr, DM->Db(), 5, {}, JsonValue::object());
    QVERIFY(out.accepted);
    // The accepted entry returns the template's five fields.
    QCOMPARE(out.fields.size(), size_t(5));
    QVERIFY(boxes.failures().isEmpty());
    // The bound table in section 6 is rendered again with the field titles as headers.
    QVERIFY(Scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = 6").contains("<th>Nombre</th><th>Cantidad</th>"));
}

// Template data that cannot be read: the editor does not open and says why
// and where, in Spanish, not with the parser's own text.
void TestDataDialogs::damagedTemplateDataIsSaid() {
    Exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDTIPO,NAME,DATA) VALUES (40,1,8,'Rota','{\"flds\":[{\"id\"')");
    ScriptedDialogs boxes;
    // The message starts with the language text, then names the section in «» and the place where
    // the data ends.
    boxes.expect(DialogKind::Info, DM->Lng("infDataNotReadable"));
    TFEdDataTemplate dlg;
    QVERIFY(!dlg.Iniciar(DM->Db(), 40, {}));
    QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
    QCOMPARE(boxes.shown().size(), 1);
    QVERIFY2(boxes.shown()[0].text.endsWith("\n\n«Rota»: El texto JSON está incompleto (termina en la línea 1, columna 15)"),
             qPrintable(boxes.shown()[0].text));
    // The parser's own exception text is not shown to the user.
    QVERIFY(!boxes.shown()[0].text.contains("json.exception"));
}

// A picture of an image field that cannot be copied on a full disk is said as
// such, like every other file the program writes; the record keeps its value.
void TestDataDialogs::pictureOnFullDiskSaysWhy() {
    // Section 8 has a single image field with an empty value in its one record.
    Exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,NAME,IDTIPO,POSIT,DATA) VALUES (8,1,'Fotos',8,4,"
         "'{\"flds\":[{\"id\":\"FOTO\",\"ti\":\"Foto\",\"ty\":9,\"de\":0,\"fo\":\"\"}],"
         "\"data\":[{\"FOTO\":\"\"}],\"filt\":[]}')");
    QTemporaryDir dir;
    const QString source = dir.filePath("foto.png");
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(source));
    // The project folder that the picture would be copied into is created beforehand.
    const QString folder = dir.filePath("P0001") + "/";
    QVERIFY(QDir().mkpath(folder));
    DataTables::TableRenderContext ctx;
    ctx.projectFolder = folder;
    ScriptedDialogs boxes;
    TFEdDataTemplate dlg;
    QVERIFY(dlg.Iniciar(DM->Db(), 8, ctx));
    // Returns the source file directly, so no file dialog opens.
    dlg.PicturePicker = [source](QWidget*) { return source; };
    dlg.show();
    dlg.pages->setCurrentWidget(dlg.TabData);
    auto* pick = dlg.findChild<QToolButton*>("btImage");
    QVERIFY(pick);
    boxes.expect(DialogKind::Error, "no queda espacio en el disco");
    // Writes are limited to 10 bytes, fewer than the PNG needs, so the copy fails as on a full
    // disk. The limit is lifted with -1 right after the click.
    WholeFile::SetWriteLimitForTests(10);
    pick->click();
    WholeFile::SetWriteLimitForTests(-1);
    QVERIFY2(boxes.failures().isEmpty() && boxes.allConsumed(), qPrintable(boxes.failures().join('\n')));
    // The record keeps its empty value and no partial file is left in the folder.
    QCOMPARE(dlg.Records()->valueAt(0, 0).toString(), QString());
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
}

// QTEST_MAIN builds the QApplication that the dialogs and widgets need.
QTEST_MAIN(TestDataDialogs)
#include "tst_data_dialogs.moc"
