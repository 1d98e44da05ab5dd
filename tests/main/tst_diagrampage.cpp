// The diagram page in a real window (offscreen): list, search, new, edit,
// delete, import, save with the section figure, diagrams not in our format,
// UML class blocks; and the small dialogs around the editor.
#include "editors/figures/Diagram.LibItem.h"
#include "editors/figures/Diagram.Shadow.h"
#include "editors/figures/DiagramPreviewM.h"
#include "editors/shared/Editors.Props.h"
#include "editors/settings/Settings.Draw.h"
#include "foundation/SharedTexts.h"
#include "main/pages/UMain.Diagram.h"
#include "platform/diagram/Diagram.Library.h"
#include "platform/Formats.h"
#include "platform/WholeFile.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {
// A null blob is bound as SQL NULL and any other as a blob, so QByteArray("") stores an empty
// drawing while the default stores none.
int addDraw(const QString& name, double date, const QByteArray& blob = {}, int cat = 0) {
    SqlStatement st = DM->Db().prepare(
        "INSERT INTO DRAWS (IDCATDRAW, STYPE, NAME, DATEMOD, DRAWING) VALUES (?, 1, ?, ?, ?)");
    st.bind(1, cat);
    st.bind(2, name);
    st.bind(3, date);
    if (blob.isNull())
        st.bindNull(4);
    else
        st.bindBlob(4, blob);
    st.run();
    return static_cast<int>(DM->Db().lastInsertId());
}

// The stored DRAWING bytes of the row, or an empty array when no row has that id.
QByteArray blobOf(int id) {
    SqlStatement st = DM->Db().prepare("SELECT DRAWING FROM DRAWS WHERE IDDRAW = ?");
    st.bind(1, id);
    return st.next() ? st.blob(0) : QByteArray();
}

// Texts of column 0 of the top-level rows, in the order the list shows them.
QStringList titles(QTreeWidget* t) {
    QStringList out;
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        out << t->topLevelItem(i)->text(0);
    return out;
}

// Writes a screenshot only when MURELO_SHOTS names a folder.
void saveShot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("MURELO_SHOTS");
    if (!dir.isEmpty()) w->grab().save(dir + u'/' + name);
}

// A use-case diagram drawn as a user would: actors, a system, use cases, lines.
void drawUseCases(TDiagram& d) {
    DBlock* sys = d.insertBlock("TDFSystem", {150, 20});
    // insertBlock places the block at a point; setGeometry then gives it its final size.
    sys->setGeometry({150, 20, 260, 300});
    sys->cells[0].text = "Tienda";
    DBlock* client = d.insertBlock("TUMLActorBlock", {40, 110});
    client->cells[0].text = "Cliente";
    DBlock* admin = d.insertBlock("TUMLActorBlock", {480, 110});
    admin->cells[0].text = "Administrador";
    DBlock* buy = d.insertBlock("TUMLUseCaseBlock", {210, 70});
    buy->setGeometry({210, 70, 140, 50});
    buy->cells[0].text = "Comprar";
    DBlock* pay = d.insertBlock("TUMLUseCaseBlock", {210, 160});
    pay->setGeometry({210, 160, 140, 50});
    pay->cells[0].text = "Pagar";
    DBlock* coupon = d.insertBlock("TUMLUseCaseBlock", {210, 250});
    coupon->setGeometry({210, 250, 140, 50});
    coupon->cells[0].text = "Usar cupón";
    // Each line is created with throwaway ends, then bound to one link point of each block, which
    // puts its ends on the blocks.
    auto line = [&](const char* kind, DBlock* a, int pa, DBlock* b, int pb) {
        DLine* l = d.insertLine(kind, {0, 0}, {1, 1});
        l->linkSource(a, pa);
        l->linkTarget(b, pb);
    };
    // Points 1 and 3 are the pair a line dragged from a block on the left to one on its right
    // gets.
    line("TUMLGenericLine_comm", client, 1, buy, 3);
    line("TUMLGenericLine_comm", admin, 3, pay, 1);
    line("TUMLGenericLine_uses", buy, 2, pay, 0);
    line("TUMLGenericLine_extends", coupon, 0, pay, 2);
}

// Two class blocks and one line between them, three controls.
void drawClasses(TDiagram& d) {
    DBlock* a = d.insertBlock("TUMLClassBlock", {40, 40});
    a->setGeometry({40, 40, 180, 130});
    a->cells[0].text = "Cliente";
    a->stringData = "- id\n- nombre\n+ Guardar()\n# Carga(x: Integer)\n+ Borra()";
    // The member list is set as text and RebuildUMLClassBlock derives the attributes and
    // operations from it.
    RebuildUMLClassBlock(*a);
    DBlock* b = d.insertBlock("TUMLClassBlock", {320, 40});
    b->setGeometry({320, 40, 180, 110});
    b->cells[0].text = "Pedido";
    b->stringData = "- numero\n+ total\n+ Suma(a, b): Integer";
    RebuildUMLClassBlock(*b);
    // One class carries a shadow so screenshots and exports draw one.
    b->shadow.visible = true;
    DLine* l = d.insertLine("TDiagramLine", {0, 0}, {1, 1});
    l->linkSource(a, 1);
    l->linkTarget(b, 3);
    l->sourceArrow = asDiamond;
    l->targetArrow = asLineArrow;
}
} // namespace

class TestDiagramPage : public QObject {
    Q_OBJECT
private slots:
    // Each test gets a fresh environment and no current diagram or section; the pages are local to
    // each test.
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
        DM->State().CurDrawId = 0;
        DM->State().CurSectionId = 0;
        // LngDiagram is set to nineteen empty strings before any dialog reads it.
        LngDiagram = QStringList(19);
    }
    void cleanup() { env.reset(); }

    void listSearchAndSort() {
        DM->Db().exec("INSERT INTO CATDRAW (IDCATDRAW, NAME) VALUES (1, 'UML'), (2, 'Flujos')");
        addDraw("Beta", 45000, {}, 1);
        addDraw("alfa", 45002, {}, 2);
        // A title with an apostrophe, searched for below, so a quote in the search text must be
        // taken as plain text.
        addDraw("Gamma O'Neil", 45001, {}, 1);
        TDiagramPage page(DM->State());
        page.FillDrawCategories();
        auto* cb = page.findChild<QComboBox*>("cbFiltCatDraw");
        // Three entries: the two categories and one more at index 0, with "Flujos" at index 1,
        // before "UML".
        QCOMPARE(cb->count(), 3);
        QCOMPARE(cb->itemText(1), QStringLiteral("Flujos"));
        page.LoadDraws({}, 0, -1);
        // By default titles sort ordinally, capitals before lower case, so "alfa" comes last.
        QCOMPARE(titles(page.list()), (QStringList{"Beta", "Gamma O'Neil", "alfa"}));
        QCOMPARE(page.list()->topLevelItem(0)->text(1), QStringLiteral("UML"));
        QCOMPARE(page.list()->topLevelItem(0)->text(2), QStringLiteral("15-03-2023 00:00"));
        // Listing makes the first row current; the row keeps its diagram id in Qt::UserRole + 1.
        QCOMPARE(DM->State().CurDrawId, page.list()->topLevelItem(0)->data(0, Qt::UserRole + 1).toInt());
        page.LoadDraws("O'Ne", 1, -1);
        QCOMPARE(titles(page.list()), QStringList{"Gamma O'Neil"});
        // The third argument 2 keeps only category 2, "Flujos", which holds "alfa".
        page.LoadDraws({}, 0, 2);
        QCOMPARE(titles(page.list()), QStringList{"alfa"});
        page.LoadDraws({}, 0, 0);
        // Title column: the first click puts the greatest text first (ordinal: lower case after upper).
        emit page.list()->header()->sectionClicked(0);
        QCOMPARE(titles(page.list()), (QStringList{"alfa", "Gamma O'Neil", "Beta"}));
        emit page.list()->header()->sectionClicked(0);
        QCOMPARE(titles(page.list()), (QStringList{"Beta", "Gamma O'Neil", "alfa"}));
        // The date column puts the newest first: "alfa" (45002), "Gamma O'Neil" (45001), "Beta"
        // (45000).
        emit page.list()->header()->sectionClicked(2);
        QCOMPARE(titles(page.list()), (QStringList{"alfa", "Gamma O'Neil", "Beta"}));
    }

    void saveAndReopen() {
        const int a = addDraw("A", 45000);
        // B gets an empty but non-null blob, unlike A, which has none.
        const int b = addDraw("B", 45001, QByteArray(""));
        TDiagramPage page(DM->State());
        page.resize(1200, 800);
        page.show();
        QSignalSpy changed(&page, &TDiagramPage::changedChanged);
        page.LoadDraws({}, 0, -1);
        QCOMPARE(DM->State().CurDrawId, a);
        QVERIFY(!page.changed());
        drawUseCases(*page.diagram());
        // Inserting controls marks the page changed and emits changedChanged.
        QVERIFY(page.changed());
        QVERIFY(!changed.isEmpty());
        // Saving writes the current diagram's blob and clears the changed flag.
        page.SaveDrawing();
        QVERIFY(!page.changed());
        const QByteArray saved = blobOf(a);
        // What was stored is in the page's own format.
        QVERIFY(TDiagram::isOurFormat(saved));
        // Another diagram (empty blob) opens empty; back to the first gives the same drawing.
        page.list()->setCurrentItem(page.list()->topLevelItem(1));
        QCOMPARE(DM->State().CurDrawId, b);
        QCOMPARE(page.diagram()->controlCount(), 0);
        page.list()->setCurrentItem(page.list()->topLevelItem(0));
        // Reloaded from the database: the ten controls drawUseCases made, saving to the same
        // bytes.
        QCOMPARE(page.diagram()->controlCount(), 10);
        QCOMPARE(page.diagram()->save(), saved);
        page.diagram()->clearSelection();
        saveShot(&page, "usecases.png");
    }

    void unsavedChangesAreAskedFor() {
        const int a = addDraw("A", 45000);
        addDraw("B", 45001);
        TDiagramPage page(DM->State());
        page.LoadDraws({}, 0, -1);
        // An insert into A is an unsaved change, so leaving A asks first.
        page.diagram()->insertBlock("TRectangleBlock", {10, 10});
        ScriptedDialogs boxes;
        // The question is answered with 7, No, so the switch to B goes ahead.
        boxes.expect(DialogKind::Question, DM->Lng("infChangesDrawing"), {7, {}});
        page.list()->setCurrentItem(page.list()->topLevelItem(1));
        QVERIFY(boxes.failures().isEmpty());
        QVERIFY(blobOf(a).isEmpty()); // No: nothing stored
        page.diagram()->insertBlock("TRectangleBlock", {10, 10});
        // This time 6, Yes: the change to B is stored before A opens.
        boxes.expect(DialogKind::Question, DM->Lng("infChangesDrawing"), {6, {}});
        page.list()->setCurrentItem(page.list()->topLevelItem(0));
        QVERIFY(boxes.failures().isEmpty());
        QVERIFY(boxes.allConsumed());
    }

    // Saved on the way to another diagram: the saved diagram's row shows the
    // time of the save (as the database does); the row just chosen keeps its own.
    void savedOnSwitchShowsInItsOwnRow() {
        const int a = addDraw("A", 45000);
        const int b = addDraw("B", 45001);
        TDiagramPage page(DM->State());
        page.LoadDraws({}, 0, -1);
        QCOMPARE(DM->State().CurDrawId, a);
        QTreeWidgetItem* rowA = page.list()->topLevelItem(0);
        QTreeWidgetItem* rowB = page.list()->topLevelItem(1);
        QCOMPARE(rowB->data(0, Qt::UserRole + 1).toInt(), b);
        const QString timeB = rowB->text(2);
        // With the clock fixed, the save made on the way to B gets a known time to compare.
        Clock::setFixed(QDateTime(QDate(2026, 12, 10), QTime(17, 45)));
        page.diagram()->insertBlock("TRectangleBlock", {10, 10});
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Question, DM->Lng("infChangesDrawing"), {6, {}});
        page.list()->setCurrentItem(rowB);
        // Put back at once so nothing after the switch uses the fixed clock.
        Clock::setFixed(std::nullopt);
        QVERIFY2(boxes.failures().isEmpty() && boxes.allConsumed(), qPrintable(boxes.failures().join('\n')));
        QCOMPARE(DM->State().CurDrawId, b);
        QVERIFY(!blobOf(a).isEmpty());
        // Row A shows the time of the save just made; row B's text stays as it was listed.
        QCOMPARE(rowA->text(2), QStringLiteral("10-12-2026 17:45"));
        QCOMPARE(rowB->text(2), timeB);
        // The database holds the same moment as a day count, so the list and the table agree.
        QCOMPARE(DM->Db().scalar(QStringLiteral("SELECT DATEMOD FROM DRAWS WHERE IDDRAW = %1").arg(a)).toDouble(),
                 DateTimeToDays(QDate(2026, 12, 10), QTime(17, 45)));
    }

    void aRefusedSaveKeepsTheEdits() {
        const int a = addDraw("A", 45000);
        addDraw("B", 45001);
        TDiagramPage page(DM->State());
        page.LoadDraws({}, 0, -1);
        page.diagram()->insertBlock("TRectangleBlock", {10, 10});
        // The trigger makes every update of DRAWS fail with the message 'solo lectura', so saving
        // an existing drawing fails.
        DM->Db().exec(
            "CREATE TRIGGER keep BEFORE UPDATE ON DRAWS BEGIN SELECT RAISE(ABORT, 'solo lectura'); END");
        ScriptedDialogs boxes;
        // The database's message reaches the user in an error box.
        boxes.expect(DialogKind::Error, "solo lectura");
        QVERIFY(!page.SaveDrawing());
        QVERIFY(page.changed());
        // Moving to another diagram and answering Yes: the save fails, the drawing stays.
        boxes.expect(DialogKind::Question, DM->Lng("infChangesDrawing"), {6, {}});
        boxes.expect(DialogKind::Error, "solo lectura");
        page.list()->setCurrentItem(page.list()->topLevelItem(1));
        // A stays open with its row current, its one inserted block still there and still marked
        // changed.
        QCOMPARE(DM->State().CurDrawId, a);
        QCOMPARE(page.list()->currentItem(), page.list()->topLevelItem(0));
        QCOMPARE(page.diagram()->controlCount(), 1);
        QVERIFY(page.changed());
        QVERIFY(boxes.allConsumed());
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
    }

    void figureOfTheSectionIsRefreshed_data() {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("figureRow");
        QTest::addColumn<bool>("written");
        // Written only when the page was opened from a figure and a FIGURES row still names this
        // drawing in the current section.
        QTest::newRow("opened from a figure") << true << true << true;
        QTest::newRow("figure row gone") << true << false << false;
        QTest::newRow("opened from the list") << false << true << false;
    }
    void figureOfTheSectionIsRefreshed() {
        QFETCH(bool, linked);
        QFETCH(bool, figureRow);
        QFETCH(bool, written);
        QTemporaryDir pro;
        // Project folder given with a trailing slash; the figure file is written right under it.
        DM->State().pathCurPro = pro.path() + u'/';
        const int id = addDraw("A", 45000);
        // Section 7 is the one the FIGURES row below names.
        DM->State().CurSectionId = 7;
        if (figureRow)
            DM->Db().exec(
                QString("INSERT INTO FIGURES (IDPROJECT, IDSECTION, IDDRAW, NAME) VALUES (1, 7, %1, "
                        "'D00001.png')")
                    .arg(id));
        TDiagramPage page(DM->State());
        page.LoadDraws({}, 0, -1);
        // Marks the drawing as opened from a section figure, or not.
        page.setLinkedDrawToProject(linked);
        QSignalSpy refreshed(&page, &TDiagramPage::sectionFigureRefreshed);
        page.diagram()->insertBlock("TUMLUseCaseBlock", {50, 50});
        page.SaveDrawing();
        QCOMPARE(QFile::exists(pro.filePath("D00001.png")), written);
        QCOMPARE(refreshed.count(), written ? 1 : 0);
        // When no figure row is found the link is dropped, so the flag stays true only with both.
        QCOMPARE(page.linkedDrawToProject(), linked && figureRow);
        if (written) {
            const QImage img(pro.filePath("D00001.png"));
            QVERIFY(img.width() > 100 && img.width() < 140); // the 120-pixel use case, cropped
        }
    }

    // A stored figure name that leaves the project folder is refused with a
    // message; nothing is written outside the folder, the diagram is saved.
    void figureNameOutsideTheProjectFolder() {
        QTemporaryDir root;
        // The project folder is P0001 inside the temporary root, so "../fuera.png" would land in
        // the root itself.
        QVERIFY(QDir(root.path()).mkdir("P0001"));
        DM->State().pathCurPro = root.filePath("P0001") + u'/';
        const int id = addDraw("A", 45000);
        DM->State().CurSectionId = 7;
        DM->Db().exec(QString("INSERT INTO FIGURES (IDPROJECT, IDSECTION, IDDRAW, NAME) VALUES (1, 7, %1, "
                              "'../fuera.png')")
                          .arg(id));
        TDiagramPage page(DM->State());
        page.LoadDraws({}, 0, -1);
        page.setLinkedDrawToProject(true);
        ScriptedDialogs boxes;
        // The error box names the refused figure file.
        boxes.expect(DialogKind::Error, "../fuera.png");
        page.diagram()->insertBlock("TUMLUseCaseBlock", {50, 50});
        // Saving the diagram still succeeds; only the figure is skipped.
        QVERIFY(page.SaveDrawing());
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY(boxes.allConsumed());
        QVERIFY(!QFile::exists(root.filePath("fuera.png")));
        QVERIFY(!blobOf(id).isEmpty());
    }

    void notOurFormatIsNeverOverwritten() {
        const QByteArray old("\x07TPF0\x0bTatDiagram\x01\x02\x03", 16);
        const int id = addDraw("Antiguo", 45000, old);
        TDiagramPage page(DM->State());
        ScriptedDialogs boxes;
        // Opening a blob not in the page's own format warns, with "formato" in the message.
        boxes.expect(DialogKind::Warning, "formato");
        page.LoadDraws({}, 0, -1);
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY(page.diagram()->readOnly());
        // The diagram is read-only: inserting gives nullptr.
        QVERIFY(!page.diagram()->insertBlock("TRectangleBlock", {1, 1}));
        page.SaveDrawing();
        // Saving leaves the stored bytes untouched.
        QCOMPARE(blobOf(id), old);
        // Settings are disabled while the diagram is read-only.
        QVERIFY(!page.action("navSettings")->isEnabled());
        // A file that is not a diagram of ours is refused and changes nothing.
        QTemporaryDir dir;
        QFile bad(dir.filePath("x.dgr"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // "{}" is not a diagram, so the import is refused with an error naming the file.
        bad.write("{}");
        bad.close();
        boxes.expect(DialogKind::Error, "x.dgr");
        page.ImportDraw(bad.fileName());
        QVERIFY(page.diagram()->readOnly());
        // Importing a drawing of ours over it is saving a new drawing: then it is written.
        TDiagram other;
        drawClasses(other);
        QFile good(dir.filePath("c.dgr"));
        QVERIFY(good.open(QIODevice::WriteOnly));
        good.write(other.save());
        good.close();
        page.ImportDraw(good.fileName());
        // Importing a diagram of ours lifts read-only and marks the page changed, so the next save
        // overwrites the old blob with the imported bytes.
        QVERIFY(!page.diagram()->readOnly());
        QVERIFY(page.changed());
        page.SaveDrawing();
        QCOMPARE(blobOf(id), other.save());
        QVERIFY(boxes.failures().isEmpty());
    }

    // Groups nested deeper than the limit are taken apart on opening, and the
    // user is told before anything saves the diagram so.
    void flattenedDiagramIsSaid() {
        QByteArray groups;
        // Opens kMaxGroupDepth + 3 nested group blocks, each with a members array, three levels
        // past the limit.
        for (int i = 0; i < kMaxGroupDepth + 3; ++i)
            groups += "{\"type\":\"block\",\"kind\":\"TGroupBlock\",\"id\":" + QByteArray::number(i + 1) +
                      ",\"members\":[";
        // The innermost member is a single rectangle.
        groups += "{\"type\":\"block\",\"kind\":\"TRectangleBlock\",\"id\":900,\"left\":5,\"top\":10,"
                  "\"width\":20,\"height\":20}";
        // Closes each group's members array and object, as many as were opened.
        for (int i = 0; i < kMaxGroupDepth + 3; ++i)
            groups += "]}";
        // Wrapped in the diagram header, with the outermost group as the only top-level control.
        addDraw("Hondo", 45000, "{\"format\":\"murelo-diagram\",\"version\":1,\"controls\":[" + groups + "]}");
        TDiagramPage page(DM->State());
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Warning, "anidados a más de 32 niveles");
        page.LoadDraws({}, 0, -1);
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY2(boxes.allConsumed(), "the flattening was not said");
        // After the flattening the diagram counts one control.
        QCOMPARE(page.diagram()->controlCount(), 1);
    }

    void importAsksBeforeReplacing_data() {
        QTest::addColumn<int>("controls");
        QTest::addColumn<bool>("asked");
        // Two controls are replaced without a question; with three the page asks first.
        QTest::newRow("two controls") << 2 << false;
        QTest::newRow("three controls") << 3 << true;
    }
    void importAsksBeforeReplacing() {
        QFETCH(int, controls);
        QFETCH(bool, asked);
        addDraw("A", 45000);
        TDiagramPage page(DM->State());
        page.LoadDraws({}, 0, -1);
        for (int i = 0; i < controls; ++i)
            page.diagram()->insertBlock("TRectangleBlock", {10.0 + 120 * i, 10});
        QTemporaryDir dir;
        TDiagram other;
        // The file to import holds a single text block.
        other.insertBlock("TTextBlock", {0, 0});
        QFile f(dir.filePath("t.dgr"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(other.save());
        f.close();
        ScriptedDialogs boxes;
        // Answer 7, No, keeps the current drawing.
        if (asked) boxes.expect(DialogKind::Question, DM->Lng("infReplaceDraw"), {7, {}});
        page.ImportDraw(f.fileName());
        QVERIFY(boxes.allConsumed() && boxes.failures().isEmpty());
        // Asked and refused, the drawing keeps its own controls; not asked, it is replaced by the
        // single imported block.
        QCOMPARE(page.diagram()->controlCount(), asked ? controls : 1);
    }

    void newEditAndDelete() {
        DM->Db().exec("INSERT INTO CATDRAW (IDCATDRAW, NAME) VALUES (4, 'Casos')");
        TDiagramPage page(DM->State());
        // Stands in for the properties dialog: a new diagram gets "Nuevo", an edit appends " 2",
        // and both set category 4, "Casos".
        page.setPropertyDialog([](bool edit, TDrawProps& p) {
            p.Titulo = edit ? p.Titulo + " 2" : QStringLiteral("Nuevo");
            p.IdCate = 4;
            return true;
        });
        QSignalSpy caption(&page, &TDiagramPage::captionChanged);
        page.LoadDraws({}, 0, -1);
        QCOMPARE(page.list()->topLevelItemCount(), 0);
        // An empty library has nothing to save.
        QVERIFY(!page.action("navSave")->isEnabled());
        QVERIFY(!page.HasUnsavedChanges());
        // Adding inserts the row, lists it and makes it current.
        page.AddDraw();
        QCOMPARE(page.list()->topLevelItemCount(), 1);
        const int id = DM->State().CurDrawId;
        QVERIFY(id > 0);
        QCOMPARE(DM->Db().scalar(QString("SELECT STYPE FROM DRAWS WHERE IDDRAW = %1").arg(id)).toInt(), 1);
        QCOMPARE(page.list()->topLevelItem(0)->text(1), QStringLiteral("Casos"));
        QVERIFY(page.editor()->isEnabled());
        page.EditDraw();
        QCOMPARE(DM->Db().scalar(QString("SELECT NAME FROM DRAWS WHERE IDDRAW = %1").arg(id)).toString(),
                 QStringLiteral("Nuevo 2"));
        // The window caption follows the edited title.
        QCOMPARE(caption.last().first().toString(), kMsgCaption + " -> Diagramas: Nuevo 2");
        // A refused delete keeps the row and says why.
        DM->Db().exec(
            "CREATE TRIGGER keep BEFORE DELETE ON DRAWS BEGIN SELECT RAISE(ABORT, 'bloqueado'); END");
        ScriptedDialogs boxes;
        // Yes to the question, then the database's refusal shown as an error.
        boxes.expect(DialogKind::Question, DM->Lng("queRemoveDiagram"), {6, {}});
        boxes.expect(DialogKind::Error, "bloqueado");
        page.DeleteDraw();
        QCOMPARE(page.list()->topLevelItemCount(), 1);
        DM->Db().exec("DROP TRIGGER keep");
        boxes.expect(DialogKind::Question, DM->Lng("queRemoveDiagram"), {6, {}});
        // With the trigger dropped the delete goes through.
        page.DeleteDraw();
        QVERIFY(boxes.allConsumed() && boxes.failures().isEmpty());
        QCOMPARE(page.list()->topLevelItemCount(), 0);
        // With the last diagram gone there is no current one; the editor and the save, edit and
        // import actions are disabled.
        QCOMPARE(DM->State().CurDrawId, 0);
        QVERIFY(!page.editor()->isEnabled());
        QVERIFY(!page.action("navSave")->isEnabled());
        QVERIFY(!page.action("navEdit")->isEnabled());
        QVERIFY(!page.action("navImport")->isEnabled());
    }

    void newWithTheDiagramDialog() {
        TDiagramPage page(DM->State());
        page.LoadDraws({}, 0, -1);
        // Runs inside AddDraw's modal loop: fills in the real dialog and accepts it.
        QTimer::singleShot(0, [] {
            auto* dlg = qobject_cast<TFDraw*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            dlg->EdTitulo->setText("Flujo de pedidos");
            // A category name not yet in the table, typed into the combo.
            dlg->cbCate->setEditText("Procesos");
            dlg->accept();
        });
        page.AddDraw();
        QCOMPARE(page.list()->topLevelItemCount(), 1);
        QCOMPARE(page.list()->topLevelItem(0)->text(0), QStringLiteral("Flujo de pedidos"));
        QCOMPARE(page.list()->topLevelItem(0)->text(1), QStringLiteral("Procesos"));
        // The new category is offered by the filter.
        QVERIFY(page.findChild<QComboBox*>("cbFiltCatDraw")->findText("Procesos") > 0);
    }

    void classBlocksTakeTheirText() {
        addDraw("Clases", 45000);
        TDiagramPage page(DM->State());
        page.resize(1200, 800);
        page.show();
        QString offered;
        bool accept = true;
        // Stands in for the class text dialog: records what it is offered, returns a fixed text
        // and accepts or refuses as accept says.
        page.classTextDialog = [&](QString& text) {
            offered = text;
            text = "- id\n+ Guardar()";
            return accept;
        };
        page.LoadDraws({}, 0, -1);
        // Inserting a class block asks for its text at once, so it already has one attribute and
        // one operation.
        DBlock* c = page.diagram()->insertBlock("TUMLClassBlock", {60, 60});
        QCOMPARE(c->attributes.size(), size_t(1));
        QCOMPARE(c->operations.size(), size_t(1));
        QCOMPARE(c->stringData, QStringLiteral("- id\n+ Guardar()"));
        accept = false;
        page.diagram()->notifyDoubleClick(c);
        QCOMPARE(offered, QStringLiteral("- id\n+ Guardar()"));
        QCOMPARE(c->stringData, QStringLiteral("- id\n+ Guardar()"));
        // An empty byte array gives an empty diagram to draw the classes on.
        page.diagram()->load(QByteArray());
        drawClasses(*page.diagram());
        saveShot(&page, "classes.png");
    }

    void zoomMenu() {
        addDraw("A", 45000);
        TDiagramPage page(DM->State());
        QMenu* zoom = page.findChild<QMenu*>("PopZoom");
        QVERIFY(zoom);
        zoom->actions().at(0)->trigger(); // 10 % without a current diagram: nothing
        QCOMPARE(page.editor()->view()->zoom(), 100);
        page.LoadDraws({}, 0, -1);
        QSignalSpy shown(&page, &TDiagramPage::zoomChanged);
        // The fourth entry is 75 %; the zoom signal comes once and the button shows the new value.
        zoom->actions().at(3)->trigger();
        QCOMPARE(page.editor()->view()->zoom(), 75);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(page.findChild<QToolButton*>("butZoom")->text(), QStringLiteral("75%"));
        page.editor()->view()->setZoom(200); // from elsewhere (the status bar)
        // A zoom of 200 set on the view checks the ninth entry and unchecks the 75 % one.
        QVERIFY(zoom->actions().at(8)->isChecked());
        QVERIFY(!zoom->actions().at(3)->isChecked());
    }

    void boldWhileEditingTextChangesOnlyThatCell() {
        addDraw("A", 45000);
        TDiagramPage page(DM->State());
        page.show();
        page.LoadDraws({}, 0, -1);
        DBlock* uc = page.diagram()->insertBlock("TUMLUseCaseBlock", {50, 50});
        // Opens the in-place editor on cell 0, which becomes the current text cell.
        page.editor()->view()->editText(uc, 0);
        QCOMPARE(page.CurrentTextCell(), qMakePair(uc, 0));
        // Style 0 is bold: with the editor open only the edited cell gets it, as a font of its
        // own, and the editor is closed.
        page.ApplyFontStyle(0, true);
        QVERIFY(!page.editor()->view()->isEditingText());
        QVERIFY(uc->cells[0].ownFont);
        QVERIFY(uc->cells[0].font.bold);
        QVERIFY(!uc->font.bold);
        // Without editing, the block's font and the cells with a font of their own change.
        page.diagram()->selectOnly({uc});
        // Style 1 is italic: on a selected block it reaches the block font and the cell that now
        // has its own font.
        page.ApplyFontStyle(1, true);
        QVERIFY(uc->font.italic);
        QVERIFY(uc->cells[0].font.italic);
        // A hidden default cell is still the current one when no other cell is visible.
        uc->cells[0].visible = false;
        QCOMPARE(page.CurrentTextCell(), qMakePair(uc, 0));
        page.diagram()->clearSelection();
        // With nothing selected there is no current text cell.
        QCOMPARE(page.CurrentTextCell().first, nullptr);
    }

    // A font size typed on the bar reaches the members of a selected group,
    // cells with a font of their own included, in one undo step.
    void fontSizeReachesGroupMembers() {
        addDraw("A", 45000);
        TDiagramPage page(DM->State());
        page.show();
        page.LoadDraws({}, 0, -1);
        TDiagram* d = page.diagram();
        DBlock* a = d->insertBlock("TRectangleBlock", {30, 40});
        DBlock* b = d->insertBlock("TEllipseBlock", {300, 40});
        // Cell 0 of the ellipse has its own italic font, which the size change must reach without
        // losing the italic.
        b->cells[0].ownFont = true;
        b->cells[0].font.italic = true;
        d->selectOnly({a, b});
        // The two blocks become one group, which the bar then acts on.
        QVERIFY(d->groupSelection());
        const int steps = d->undoStack()->count();
        auto* size = page.findChild<QComboBox*>("cbFontSize");
        // Selecting the edit's text first makes the typed "16" replace the size shown.
        size->lineEdit()->selectAll();
        QTest::keyClicks(size->lineEdit(), "16");
        QTest::keyClick(size->lineEdit(), Qt::Key_Return);
        QCOMPARE(a->font.size, 16);
        QCOMPARE(b->font.size, 16);
        QCOMPARE(b->cells[0].font.size, 16);
        QVERIFY(b->cells[0].font.italic);
        // One undo step, named "font", for all members.
        QCOMPARE(d->undoStack()->count(), steps + 1);
        QCOMPARE(d->undoStack()->undoText(), QStringLiteral("font"));
    }

    void selectionFeedbackAndBoxes() {
        addDraw("A", 45000);
        TDiagramPage page(DM->State());
        page.LoadDraws({}, 0, -1);
        TDiagram* d = page.diagram();
        DBlock* a = d->insertBlock("TRectangleBlock", {30, 40});
        auto* posX = page.findChild<QDoubleSpinBox*>("posX");
        auto* sWidth = page.findChild<QDoubleSpinBox*>("sWidth");
        // A new block is selected and the boxes show it: left 30 as inserted, width 100 by
        // default.
        QCOMPARE(posX->value(), 30.0);
        QCOMPARE(sWidth->value(), 100.0);
        sWidth->setValue(150);
        QCOMPARE(a->width(), 150.0);
        posX->setValue(70);
        QCOMPARE(a->geometry().left(), 70.0);
        // The change of position is undone as a "move".
        QCOMPARE(d->undoStack()->undoText(), QStringLiteral("move"));
        // Bold follows the current text cell.
        QAction* bold = page.action("acDiaBold");
        // Enabled with a block selected, unchecked while its font is not bold.
        QVERIFY(bold->isEnabled());
        QVERIFY(!bold->isChecked());
        bold->trigger();
        QVERIFY(a->font.bold);
        QVERIFY(bold->isChecked());
        d->clearSelection();
        // Disabled once nothing is selected.
        QVERIFY(!bold->isEnabled());
        // One block selected: no grouping.
        DBlock* b = d->insertBlock("TEllipseBlock", {300, 40});
        d->selectOnly({b});
        // With one block neither grouping nor storing it as a library block is offered.
        QVERIFY(!page.action("acGroup")->isEnabled());
        QVERIFY(!page.action("acBlock")->isEnabled());
        d->selectOnly({a, b});
        QVERIFY(page.action("acGroup")->isEnabled());
        // With two blocks grouping is offered; arrow options stay disabled since no line is
        // selected.
        QVERIFY(!page.action("acHasSourceArrow")->isEnabled());
    }

    void exportsAndLinkedDiagram() {
        addDraw("A", 45000);
        const int b = addDraw("B", 45001);
        TDiagramPage page(DM->State());
        // Refuses any class text dialog, so the text drawClasses sets stands.
        page.classTextDialog = [](QString&) { return false; };
        page.LoadDraws({}, 0, -1);
        drawClasses(*page.diagram());
        QTemporaryDir dir;
        {
            // A disk that fills up while exporting: said in Spanish, nothing left under the name.
            ScriptedDialogs boxes;
            boxes.expect(DialogKind::Error, "x.dgr»: no queda espacio en el disco");
            boxes.expect(DialogKind::Error, "x.png»: no queda espacio en el disco");
            boxes.expect(DialogKind::Error, "x.svg»: no queda espacio en el disco");
            // Writes are limited to 10 bytes, so each of the three exports runs out of room and
            // says so.
            WholeFile::SetWriteLimitForTests(10);
            // A name without a suffix gets ".dgr", as the expected message shows.
            page.ExportDgr(dir.filePath("x"));
            page.ExportImage(dir.filePath("x.png"));
            page.ExportImage(dir.filePath("x.svg"));
            // -1 takes the limit away again.
            WholeFile::SetWriteLimitForTests(-1);
            QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
            QVERIFY(boxes.allConsumed());
            // No failed export leaves a file behind.
            QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
        }
        page.ExportDgr(dir.filePath("x"));
        QFile f(dir.filePath("x.dgr"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The exported file holds exactly the bytes save() gives.
        QCOMPARE(f.readAll(), page.diagram()->save());
        page.ExportImage(dir.filePath("x.bmp"));
        QVERIFY(!QImage(dir.filePath("x.bmp")).isNull());
        // An image name with no suffix is written as PNG.
        page.ExportImage(dir.filePath("y"));
        QVERIFY(QFile::exists(dir.filePath("y.png")));
        {
            // No metafiles here: the user is told, nothing is written.
            ScriptedDialogs boxes;
            boxes.expect(DialogKind::Error, DM->Lng("infDiagramImageFormat"));
            // A .wmf name is refused with the image-format message.
            page.ExportImage(dir.filePath("z.wmf"));
            QVERIFY(boxes.failures().isEmpty());
            QVERIFY(boxes.allConsumed());
            QVERIFY(!QFile::exists(dir.filePath("z.wmf")));
        }
        // A suffix in capitals is the same format.
        page.ExportImage(dir.filePath("W.PNG"));
        QVERIFY(!QImage(dir.filePath("W.PNG"), "PNG").isNull());
        // Only one file starts with "W.", so no second suffix was added and no hidden file is
        // left.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter("W."), QStringList{"W.PNG"});
        // Cleared so opening another diagram asks nothing.
        page.setChanged(false);
        // The link gives the diagram id as text.
        page.OpenLinkedDiagram(QString::number(b));
        QCOMPARE(DM->State().CurDrawId, b);
        // An id with no diagram leaves the current one open.
        page.OpenLinkedDiagram("999");
        QCOMPARE(DM->State().CurDrawId, b);
    }

    // A figure's diagram hidden by the list's search or category is opened
    // all the same: the list is shown whole again and the diagram shown is
    // the one asked for, never the one the filter left current.
    void linkedDiagramOpenedThroughAFilter() {
        DM->Db().exec("INSERT INTO CATDRAW (IDCATDRAW, NAME) VALUES (1, 'UML'), (2, 'Flujos')");
        const int uml = addDraw("Clases", 45000, {}, 1);
        addDraw("Alta de pedido", 45001, {}, 2);
        TDiagramPage page(DM->State());
        page.FillDrawCategories();
        page.LoadDraws({}, 0, -1);
        // Once through the search box, once through the category filter.
        for (const bool byCategory : {false, true}) {
            if (byCategory) {
                auto* cb = page.findChild<QComboBox*>("cbFiltCatDraw");
                // Choosing a category reloads the list with that category only.
                cb->setCurrentIndex(cb->findText("Flujos"));
            } else {
                page.findChild<QLineEdit*>("EdSearchDraw")->setText("pedido");
                page.SearchDraws();
            }
            QCOMPARE(titles(page.list()), QStringList{"Alta de pedido"});
            // The filter made the other diagram current.
            QVERIFY(DM->State().CurDrawId != uml);
            page.OpenLinkedDiagram(QString::number(uml));
            QCOMPARE(DM->State().CurDrawId, uml);
            QCOMPARE(page.list()->currentItem()->text(0), QStringLiteral("Clases"));
            // Opening the link clears search and category, so both rows are listed again with the
            // asked one current.
            QCOMPARE(page.list()->topLevelItemCount(), 2);
            QVERIFY(page.findChild<QLineEdit*>("EdSearchDraw")->text().isEmpty());
            QCOMPARE(page.findChild<QComboBox*>("cbFiltCatDraw")->currentIndex(), 0);
        }
    }

    void selectionStoredAsLibraryBlock() {
        QTemporaryDir draw;
        // Library blocks are written under this temporary folder.
        Opciones.pathDraw = draw.path() + u'/';
        addDraw("A", 45000);
        TDiagramPage page(DM->State());
        page.LoadDraws({}, 0, -1);
        TDiagram* d = page.diagram();
        DBlock* a = d->insertBlock("TRectangleBlock", {10, 10});
        DBlock* b = d->insertBlock("TEllipseBlock", {200, 10});
        // Queues a timer that, once the library item dialog is open, sets caption and category and
        // then accepts or cancels it.
        auto fill = [](const QString& caption, bool ok) {
            QTimer::singleShot(0, [caption, ok] {
                auto* dlg = qobject_cast<TfmLibItemEditor*>(QApplication::activeModalWidget());
                QVERIFY(dlg);
                dlg->edCaption->setText(caption);
                dlg->cbCategory->setCurrentText("Mis bloques");
                if (ok)
                    dlg->accept();
                else
                    dlg->reject();
            });
        };
        d->selectOnly({a, b});
        fill("Pareja", false);
        page.action("acBlock")->trigger();
        QCOMPARE(d->controlCount(), 2); // cancelled: the group is dissolved again
        QVERIFY(!QFile::exists(draw.filePath("dlib_Default/Pareja.dgo")));
        d->selectOnly({a, b});
        fill("Pareja", true);
        page.action("acBlock")->trigger();
        // Accepted, the block is stored as dlib_Default/<caption>.dgo under the drawing folder,
        // and the selection becomes one control.
        QVERIFY(QFile::exists(draw.filePath("dlib_Default/Pareja.dgo")));
        QCOMPARE(d->controlCount(), 1);
        auto* buttons = page.findChild<QTreeWidget*>("DiagramBut");
        // The new library block shows as one palette entry.
        QCOMPARE(buttons->findItems("Pareja", Qt::MatchRecursive).size(), 1);
        // Deleting it through the picker removes the file and the button.
        QTimer::singleShot(0, [] {
            auto* dlg = qobject_cast<TFDeleteBlock*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            // Picks the first stored block, the only one.
            dlg->cbBlocks->setCurrentIndex(0);
            dlg->accept();
        });
        page.action("acDelBlock")->trigger();
        QVERIFY(!QFile::exists(draw.filePath("dlib_Default/Pareja.dgo")));
        QCOMPARE(buttons->findItems("Pareja", Qt::MatchRecursive).size(), 0);
    }

    void previewSizes_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size");
        // The expected sizes are the paper at that scale, rounded, plus five: at 96 dpi 210 mm is
        // 793.7 pixels, at 10 % 79.4, rounded 79, plus five 84.
        QTest::newRow("10% portrait") << 0.1 << 0 << QSize(84, 117);
        // Landscape swaps width and height.
        QTest::newRow("10% landscape") << 0.1 << 1 << QSize(117, 84);
        QTest::newRow("100%") << 1.0 << 0 << QSize(799, 1128);
    }
    void previewSizes() {
        QFETCH(double, zoom);
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        QCOMPARE(TfmDiagramPreviewM::PageControlSize(QSizeF(210, 297), orientation, zoom, 96), size);
    }

    void previewWindow() {
        TDiagram d;
        d.insertBlock("TRectangleBlock", {100, 100});
        drawUseCases(d);
        TfmDiagramPreviewM w;
        // dpi is set before the diagram so the pages are sized for 96.
        w.dpi = 96;
        w.SetDiagram(&d);
        w.setWindowState(Qt::WindowNoState);
        w.resize(1000, 800);
        w.setZoom(0.5);
        saveShot(&w, "preview.png");
        w.setZoom(1.0);
        // The whole drawing fits on one page.
        QCOMPARE(w.pageLabel()->text(), QStringLiteral("Página 1/1"));
        QCOMPARE(w.zoomButton()->text(), QStringLiteral("100%"));
        w.setZoom(0.75);
        QCOMPARE(w.zoomButton()->text(), QStringLiteral("75%"));
        w.setZoom(0.1);
        // At 10 % the page control has the size PageControlSize gives for A4 portrait at 96 dpi.
        QCOMPARE(w.pagePreview()->size(), QSize(84, 117));
        w.nextPage();
        w.previousPage();
        w.previousPage();
        // With one page, going forward or back stays on page 1.
        QCOMPARE(w.currentPage(), 1);
        QCOMPARE(TfmDiagramPreviewM::CentredOffset(1000, 800), 100);
        QCOMPARE(TfmDiagramPreviewM::CentredOffset(800, 790), 6);
    }

    void shadowSelector_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("v");
        QTest::addColumn<bool>("visible");
        // Item 0 hides the shadow and keeps its offsets; items 1 to 4 keep the sizes 5 and 3 and
        // set the signs, up and left being negative.
        QTest::newRow("none") << 0 << 5 << -3 << false;
        QTest::newRow("1 up left") << 1 << -5 << -3 << true;
        QTest::newRow("2 up right") << 2 << 5 << -3 << true;
        QTest::newRow("3 down left") << 3 << -5 << 3 << true;
        QTest::newRow("4 down right") << 4 << 5 << 3 << true;
    }
    void shadowSelector() {
        QFETCH(int, item);
        QFETCH(int, h);
        QFETCH(int, v);
        QFETCH(bool, visible);
        DShadow s;
        s.visible = true;
        s.hOffset = 5;
        s.vOffset = -3;
        const DShadow out = TDgrShadowSelector::ShadowForItem(item, s);
        QCOMPARE(out.visible, visible);
        QCOMPARE(out.hOffset, h);
        QCOMPARE(out.vOffset, v);
        // A visible shadow maps back to the item that made it.
        if (visible) QCOMPARE(TDgrShadowSelector::ItemForShadow(out), item);
    }

    void shadowSettingsItem_data() {
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("v");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("item");
        QTest::newRow("invisible") << 6 << 6 << false << 0;
        // Offsets no item gives are sorted by sign: both zero is item 1, right with level or up is
        // 2, down with level or left is 3, right and down is 4.
        QTest::newRow("zero offsets") << 0 << 0 << true << 1;
        QTest::newRow("right and up") << 4 << -4 << true << 2;
        QTest::newRow("right, level") << 4 << 0 << true << 2;
        QTest::newRow("left and down") << -4 << 4 << true << 3;
        QTest::newRow("level, down") << 0 << 4 << true << 3;
        QTest::newRow("right and down") << 4 << 4 << true << 4;
    }
    void shadowSettingsItem() {
        QFETCH(int, h);
        QFETCH(int, v);
        QFETCH(bool, visible);
        QFETCH(int, item);
        TDiagram d;
        DBlock* a = d.insertBlock("TRectangleBlock", {0, 0});
        TDgrShadowSelector sel;
        // A chosen shadow is applied to the diagram's selection.
        connect(&sel, &TDgrShadowSelector::shadowChosen, &d,
                [&](const DShadow& s) { ApplyShadowToSelection(d, s); });
        // Stands in for the shadow dialog; the offsets and visibility set here become the shadow.
        sel.editShadow = [&](DShadow& s, const QStringList&) {
            s.hOffset = h;
            s.vOffset = v;
            s.visible = visible;
            return true;
        };
        // Entry 5 opens the dialog instead of giving a fixed shadow; true comes back when the
        // dialog is accepted.
        QVERIFY(sel.choose(5));
        QCOMPARE(sel.selectedItem(), item);
        QCOMPARE(a->shadow.hOffset, h);
        // The block changes in one undo step named "shadow".
        QCOMPARE(d.undoStack()->undoText(), QStringLiteral("shadow"));
        // Cancelling the dialog changes no block.
        const int steps = d.undoStack()->count();
        sel.editShadow = [](DShadow& s, const QStringList&) {
            s.hOffset = 99;
            return false;
        };
        QVERIFY(!sel.choose(5));
        QCOMPARE(a->shadow.hOffset, h);
        QCOMPARE(d.undoStack()->count(), steps);
    }

    void settingsDialog() {
        DSettings s;
        // Unit 0 is centimetres, as the margin box title shows; the margin of 25 is shown as 2.5.
        s.measUnit = 0;
        s.marginTop = 25;
        s.paperId = QPageSize::A4;
        TFSetDraw dlg;
        dlg.Iniciar(s);
        // Page 4 of the options tree, for the screenshot.
        dlg.TVOp->setCurrentRow(4);
        saveShot(&dlg, "settings.png");
        QCOMPARE(dlg.margPageTop->value(), 2.5);
        // A4 shown in centimetres, 21 by 29.7.
        QCOMPARE(dlg.edWidth->text(), QStringLiteral("21"));
        QCOMPARE(dlg.edHeight->text(), QStringLiteral("29.7"));
        QVERIFY(dlg.gbMargins->title().endsWith("  (cm)"));
        // The paper's width and height follow the orientation as it changes.
        dlg.cbPageOrient->setCurrentIndex(1);
        QCOMPARE(dlg.edWidth->text(), QStringLiteral("29.7"));
        QCOMPARE(dlg.edHeight->text(), QStringLiteral("21"));
        dlg.cbPageOrient->setCurrentIndex(0);
        QCOMPARE(dlg.edWidth->text(), QStringLiteral("21"));
        QCOMPARE(dlg.edHeight->text(), QStringLiteral("29.7"));
        dlg.cbUnits->setCurrentIndex(1); // inches
        dlg.accept();
        QCOMPARE(dlg.Result().measUnit, 1);
        // Changing the unit changes only how values are shown: the stored margin stays 25.
        QCOMPARE(dlg.Result().marginTop, 25.0);
        // The grid pen's style and width and the grid style come from the diagram settings object.
        Json::obj(Json::obj(Opciones.setDraw, "SnapGrid"), "Pen")["style"] = 2;
        Json::obj(Json::obj(Opciones.setDraw, "SnapGrid"), "Pen")["width"] = 3;
        Json::obj(Opciones.setDraw, "SnapGrid")["style"] = 1;
        TFSetDraw grid;
        grid.Iniciar(s);
        grid.accept();
        QCOMPARE(grid.Result().snapGrid.penStyle, 2);
        QCOMPARE(grid.Result().snapGrid.penWidth, 3);
        QCOMPARE(grid.Result().snapGrid.style, 1);
        // Put back to an empty object for the tests after this one.
        Opciones.setDraw = JsonValue::object();
        // Accepting without changes keeps every setting.
        TFSetDraw same;
        s.snapGrid.sizeX = 12.5;
        s.leftRuler.visible = true;
        same.Iniciar(s);
        same.accept();
        // Accepting unchanged gives back settings equal to those given.
        QCOMPARE(same.Result(), s);
        // A paper that is not offered: no selection, and the paper is kept.
        s.paperId = QPageSize::EnvelopeDL;
        TFSetDraw other;
        other.Iniciar(s);
        // A paper the combo does not offer leaves it with no selection, and accepting keeps that
        // paper.
        QCOMPARE(other.cbPaperSize->currentIndex(), -1);
        other.accept();
        QCOMPARE(other.Result().paperId, int(QPageSize::EnvelopeDL));
    }

    void libraryDialogs() {
        QTemporaryDir dir;
        const QString draw = dir.path() + u'/';
        {
            TFDeleteBlock del(draw);
            // An empty drawing folder: no blocks to delete, accept disabled, no name.
            QCOMPARE(del.cbBlocks->count(), 0);
            QVERIFY(!del.butAceptar->isEnabled());
            QVERIFY(del.BlockName().isEmpty());
        }
        TDiagram d;
        DBlock* a = d.insertBlock("TRectangleBlock", {0, 0});
        // Store returns a non-empty result when the block is written.
        QVERIFY(!DLibrary::Store(draw, "Default", "Caja", "Básicos", d, a, nullptr).isEmpty());
        TFDeleteBlock del(draw);
        QCOMPARE(del.cbBlocks->count(), 1);
        // Nothing is preselected, yet accept is enabled once there is a block.
        QCOMPARE(del.cbBlocks->currentIndex(), -1);
        QVERIFY(del.butAceptar->isEnabled());
        del.cbBlocks->setCurrentIndex(0);
        // The chosen block's name is its file under dlib_Default.
        QCOMPARE(del.BlockName(), draw + "dlib_Default/Caja.dgo");

        TfmLibItemEditor ed({"Default"}, "Default", true, LngDiagram);
        ed.pathDraw = draw;
        // validate checks title, category, a block of that name already stored, then the name
        // itself; the first failing check's message comes back, an empty string when all pass.
        QCOMPARE(ed.validate(), QStringLiteral("El título no puede quedar vacío."));
        ed.edCaption->setText("Caja");
        QCOMPARE(ed.validate(), QStringLiteral("La categoría no puede quedar vacía."));
        ed.cbCategory->setCurrentText("Básicos");
        // "Caja" in "Básicos" was stored above, so it already exists.
        QCOMPARE(ed.validate(), DM->Lng("infBlockExists"));
        ed.edCaption->setText("../Caja");
        // A caption leading out of the folder is refused.
        QCOMPARE(ed.validate(), DM->Lng("infInvalidBlockName"));
        ed.edCaption->setText("Otra");
        QVERIFY(ed.validate().isEmpty());
        QStringList buttons;
        for (QPushButton* b : ed.findChildren<QPushButton*>())
            buttons << b->text();
        buttons.sort();
        QStringList expected{DM->Lng("praSave"), DM->Lng("praCancel")};
        expected.sort();
        // Both lists are sorted, so only which buttons exist matters: Save and Cancel.
        QCOMPARE(buttons, expected);
        saveShot(&ed, "libitem.png");
    }

private:
    // Owned by the test object and reset in cleanup.
    std::unique_ptr<TestEnv> env;
};

QTEST_MAIN(TestDiagramPage)
#include "tst_diagrampage.moc"
