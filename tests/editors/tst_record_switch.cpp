// The editors of a list beside the fields of the selected row (requirements,
// glossary, bibliography, use cases, actors): a change typed into the row
// shown and not accepted, then another row clicked in the list. The change
// is stored, or asked about as the close asks; nothing is asked when nothing
// really changed. Clicks and keys go straight to the widgets offscreen, then
// once more through a private X server (xdotool).
#include "editors/bibliography/Editors.Biblio.h"
#include "editors/shared/Editors.Cards.h"
#include "editors/structured/Editor.Actors.h"
#include "editors/structured/Editors.Glossary.h"
#include "editors/structured/Editors.Requisitos.h"
#include "editors/structured/Editors.UserCase.Data.h"
#include "editors/structured/Editors.UserCase.h"
#include "platform/Query.h"
#include "support/KeyTestMain.h"
#include "support/TestEnv.h"
#include "support/XSession.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTableView>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

using namespace EditorCards;

namespace {

constexpr int kYes = 6, kNo = 7, kCancel = 2, kStored = 0; // kStored: no question, stored at once
const char* const kQuestion = "¿Desea guardar los cambios?";

SqlDatabase& Db() { return DM->Db(); }

QString Text(const QString& sql) { return Db().scalar(sql).toString(); }

// A click as the user makes it: offscreen straight to the widget, under X
// through the server at that place of the screen.
void click(QWidget* w, const QPoint& at) {
    if (XSession::Inside()) {
        QVERIFY(XSession::Click(w->mapToGlobal(at)));
        QTest::qWait(300);
        return;
    }
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
}

void key(QWidget* w, Qt::Key k, const QString& xName) {
    if (XSession::Inside()) {
        QVERIFY(XSession::Key(xName));
        QTest::qWait(150);
        return;
    }
    QTest::keyClick(w, k);
}

void type(QWidget* w, const QString& text) {
    if (XSession::Inside()) {
        QVERIFY(XSession::Type(text));
        QTest::qWait(300);
        return;
    }
    QTest::keyClicks(w, text);
}

// One editor over two rows, ids 1 ("Uno") and 2 ("Dos").
struct Editor {
    std::unique_ptr<QDialog> owner; // the use-case editor of the actors
    QDialog* dlg = nullptr;
    // Where the row of a record is, in `view`.
    QWidget* view = nullptr;
    std::function<QPoint(int id)> rowAt;
    // The record in the fields, as the list has it selected.
    std::function<int()> current;
    // The field the change is typed into once its row is shown.
    std::function<QWidget*()> field;
    // The name the fields (or the row being edited) show now.
    std::function<QString()> shown;
    // The stored name of a record.
    std::function<QString(int id)> stored;
};

QPoint ListRow(QListWidget* list, int id) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(IdRole).toInt() == id) return list->visualItemRect(list->item(i)).center();
    return {-1, -1};
}

int ListCurrent(QListWidget* list) {
    return list->currentItem() ? list->currentItem()->data(IdRole).toInt() : -1;
}

int QueryRow(Query* q, int id, const QString& key) {
    for (int r = 0; r < q->RecordCount(); ++r)
        if (q->valueAt(r, q->FieldIndex(key)).toInt() == id) return r;
    return -1;
}

QPoint BiblioRow(TFBiblio* f, int id) {
    QTextDocument* doc = f->HtList->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains("BIB" + QString::number(id)))
                return doc->documentLayout()->blockBoundingRect(b).center().toPoint() -
                       QPoint(f->HtList->horizontalScrollBar()->value(), f->HtList->verticalScrollBar()->value());
    return {-1, -1};
}

Editor Open(const QString& which, const QString& folder) {
    Editor e;
    if (which == "requirements") {
        auto* d = new TFRequisitos;
        d->Iniciar(Db(), 1, 5, [](int kind, int pos) { return Opciones.ReqFunc(kind, pos); });
        e.owner.reset(d);
        e.dlg = d;
        e.view = d->VDR->viewport();
        e.rowAt = [d](int id) { return ListRow(d->VDR, id); };
        e.current = [d] { return ListCurrent(d->VDR); };
        e.field = [d] { return d->edTitle; };
        e.shown = [d] { return d->edTitle->text(); };
        e.stored = [](int id) { return Text(QString("SELECT TITLE FROM FUNCREQ WHERE IDFUNCREQ = %1").arg(id)); };
    } else if (which == "glossary") {
        auto* d = new TFGlossary;
        d->Iniciar(Db(), 2, 7, {});
        e.owner.reset(d);
        e.dlg = d;
        e.view = d->VDR->viewport();
        e.rowAt = [d](int id) { return ListRow(d->VDR, id); };
        e.current = [d] { return ListCurrent(d->VDR); };
        e.field = [d] { return d->edWord; };
        e.shown = [d] { return d->edWord->text(); };
        e.stored = [](int id) { return Text(QString("SELECT WORD FROM GLOSSARY WHERE IDGLOSSARY = %1").arg(id)); };
    } else if (which == "bibliography") {
        auto* d = new TFBiblio;
        d->Iniciar(6);
        e.owner.reset(d);
        e.dlg = d;
        e.view = d->HtList->viewport();
        e.rowAt = [d](int id) { return BiblioRow(d, id); };
        e.current = [d] { return d->selectedPosition() + 1; }; // ids 1 and 2 stand at positions 0 and 1
        e.field = [d] { return d->edTitle; };
        e.shown = [d] { return d->edTitle->text(); };
        e.stored = [](int id) {
            const JsonValue data = Json::parse(Text("SELECT DATA FROM SECTIONS WHERE IDSECTION = 6"));
            for (const JsonValue& r : data["references"])
                if (Json::integer(r, "id") == id) return Json::str(r, "title") + "|" + QString::number(Json::integer(r, "type"));
            return QString();
        };
    } else {
        auto* uc = new TFUserCase;
        uc->Iniciar(Db(), 2, 4, folder);
        e.owner.reset(uc);
        if (which == "use cases") {
            e.dlg = uc;
            Query* q = uc->Data()->QyUseCase;
            e.view = uc->gridUseCase->viewport();
            e.rowAt = [uc, q](int id) {
                return uc->gridUseCase->visualRect(uc->gridUseCase->model()->index(QueryRow(q, id, "IDUSECASE"), 2))
                    .center();
            };
            e.current = [uc] { return uc->Data()->CurrentUseCaseId(); };
            e.field = [uc] { return uc->edName; };
            e.shown = [uc] { return uc->edName->text(); };
            e.stored = [](int id) { return Text(QString("SELECT NAME FROM USECASE WHERE IDUSECASE = %1").arg(id)); };
        } else {
            auto* actors = new TFActors(uc->Data()->QyActors, uc);
            Query* q = uc->Data()->QyActors;
            e.dlg = actors;
            e.view = actors->gridActors->viewport();
            e.rowAt = [actors, q](int id) {
                return actors->gridActors->visualRect(actors->gridActors->model()->index(QueryRow(q, id, "IDACTOR"), 0))
                    .center();
            };
            e.current = [q] { return q->IsEmpty() ? -1 : int(q->FieldByName("IDACTOR").asInteger()); };
            // The cell's own editor, opened with F2 as the user opens it.
            e.field = [actors] {
                key(actors->gridActors, Qt::Key_F2, "F2");
                return actors->gridActors->indexWidget(actors->gridActors->currentIndex());
            };
            e.shown = [actors] {
                QWidget* cell = actors->gridActors->indexWidget(actors->gridActors->currentIndex());
                if (auto* line = qobject_cast<QLineEdit*>(cell)) return line->text();
                return actors->gridActors->currentIndex().data().toString();
            };
            e.stored = [](int id) { return Text(QString("SELECT NAME FROM ACTORS WHERE IDACTOR = %1").arg(id)); };
        }
    }
    return e;
}

} // namespace

class TestRecordSwitch : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<ScriptedDialogs> boxes;
    QTemporaryDir folder;

private slots:
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
        boxes = std::make_unique<ScriptedDialogs>();
        Db().exec("INSERT INTO PROJECTS (IDPROJECT,NAME) VALUES (2,'Taller')");
        Db().exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDTIPO,HTML) VALUES (5,2,2,''),(7,2,10,''),(4,2,4,''),"
                  "(6,2,7,'')");
        Db().exec("INSERT INTO FUNCREQ (IDFUNCREQ,IDSECTION,STYPE,POSIT,CODE,TITLE,DESCRIP) VALUES "
                  "(1,5,1,1,'RF-01','Uno','a'),(2,5,1,2,'RF-02','Dos','b')");
        Db().exec("INSERT INTO GLOSSARY (IDGLOSSARY,IDPROJECT,IDSECTION,WORD,DESCRIP) VALUES "
                  "(1,2,7,'Uno','a'),(2,2,7,'Dos','b')");
        Db().exec("UPDATE SECTIONS SET DATA = '{\"references\":[{\"id\":1,\"type\":1,\"title\":\"Uno\"},"
                  "{\"id\":2,\"type\":1,\"title\":\"Dos\"}]}' WHERE IDSECTION = 6");
        Db().exec("INSERT INTO USECASE (IDUSECASE,IDSECTION,CODE,NAME) VALUES (1,4,'CU-01','Uno'),(2,4,'CU-02','Dos')");
        Db().exec("INSERT INTO ACTORS (IDACTOR,IDPROJECT,NAME) VALUES (1,2,'Uno'),(2,2,'Dos')");
    }
    void cleanup() {
        const QStringList failures = boxes->failures();
        const bool consumed = boxes->allConsumed();
        boxes.reset();
        env.reset();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
        QVERIFY(consumed);
    }

    // A change of the row shown, then a click on another row: stored at
    // once, or asked about (Yes stores it, No drops it, Cancel stays on the
    // row with the change). A change typed back to what was stored, asks
    // nothing; a list choice alone is a change. Closing afterwards asks only
    // about a change still held.
    void changeKeptWhenAnotherRowIsClicked_data() {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("change"); // typed, typed back, list choice
        QTest::addColumn<int>("answer");     // the answer to the question; kStored: none asked
        for (const char* e : {"requirements", "glossary", "bibliography"}) {
            QTest::addRow("%s, yes", e) << e << "typed" << kYes;
            QTest::addRow("%s, no", e) << e << "typed" << kNo;
            QTest::addRow("%s, cancel", e) << e << "typed" << kCancel;
            QTest::addRow("%s, typed back", e) << e << "typed back" << kNo;
        }
        QTest::newRow("bibliography, list choice only") << "bibliography" << "list choice" << kYes;
        QTest::newRow("use cases") << "use cases" << "typed" << kStored;
        QTest::newRow("actors") << "actors" << "typed" << kStored;
    }
    void changeKeptWhenAnotherRowIsClicked() {
        QFETCH(QString, editor);
        QFETCH(QString, change);
        QFETCH(int, answer);
        Editor e = Open(editor, folder.path() + "/");
        e.dlg->show();
        e.dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(e.dlg));
        const QString kept = editor == "bibliography" ? "|1" : "";

        // The first row, chosen with a click.
        click(e.view, e.rowAt(1));
        QTRY_COMPARE(e.current(), 1);
        QCOMPARE(e.shown(), QString("Uno"));
        QWidget* field = e.field();
        QVERIFY(field);
        field->setFocus();
        if (change == "list choice") {
            auto* type = static_cast<TFBiblio*>(e.dlg)->cbType;
            type->setCurrentIndex(3);
        } else {
            key(field, Qt::Key_End, "End");
            type(field, " editado");
            if (change == "typed back")
                for (int i = 0; i < 8; ++i) key(field, Qt::Key_Backspace, "BackSpace");
        }
        const bool changed = change != "typed back";
        const QString edited = change == "typed" ? "Uno editado" : "Uno";
        if (changed && answer != kStored) boxes->expect(DialogKind::QuestionCancel, kQuestion, {answer, {}});

        // The second row clicked.
        click(e.view, e.rowAt(2));
        QTRY_VERIFY(boxes->allConsumed());
        if (answer == kCancel) {
            // Back on the changed row, the change still in the field.
            QTRY_COMPARE(e.current(), 1);
            QCOMPARE(e.shown(), edited);
            QCOMPARE(e.stored(1), "Uno" + kept);
        } else {
            QTRY_COMPARE(e.current(), 2);
            QTRY_COMPARE(e.shown(), QString("Dos"));
            const bool stores = changed && (answer == kYes || answer == kStored);
            const QString typeAfter = change == "list choice" && stores ? "|3" : kept;
            QTRY_COMPARE(e.stored(1), (stores ? edited : QString("Uno")) + typeAfter);
        }
        QCOMPARE(e.stored(2), "Dos" + kept);

        // Closing asks only about a change still held, and changes nothing stored.
        const QString stored = e.stored(1);
        if (answer == kCancel) boxes->expect(DialogKind::QuestionCancel, kQuestion, {kNo, {}});
        e.dlg->close();
        QVERIFY(!e.dlg->isVisible());
        QCOMPARE(e.stored(1), stored);
    }

    // Adding a new row empties the fields: a change of the row shown is
    // asked about first, as the close asks.
    void addAsksAboutTheChangeShown_data() {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<int>("answer");
        for (const char* e : {"requirements", "glossary", "bibliography"}) {
            QTest::addRow("%s, yes", e) << e << kYes;
            QTest::addRow("%s, cancel", e) << e << kCancel;
        }
    }
    void addAsksAboutTheChangeShown() {
        QFETCH(QString, editor);
        QFETCH(int, answer);
        Editor e = Open(editor, folder.path() + "/");
        e.dlg->show();
        e.dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(e.dlg));
        click(e.view, e.rowAt(1));
        QTRY_COMPARE(e.current(), 1);
        QWidget* field = e.field();
        field->setFocus();
        key(field, Qt::Key_End, "End");
        type(field, " editado");
        boxes->expect(DialogKind::QuestionCancel, kQuestion, {answer, {}});
        QAction* add = e.dlg->findChild<QAction*>(editor == "requirements" ? "addReq"
                                                  : editor == "glossary"  ? "addGlo"
                                                                          : "addBiblio");
        add->trigger();
        QVERIFY(boxes->allConsumed());
        const QString kept = editor == "bibliography" ? "|1" : "";
        QCOMPARE(e.stored(1), (answer == kYes ? "Uno editado" : "Uno") + kept);
        QCOMPARE(e.shown(), answer == kYes ? QString() : QString("Uno editado"));
    }
};

int main(int argc, char** argv) { return RunOffscreenAndUnderX<TestRecordSwitch>(argc, argv); }

#include "tst_record_switch.moc"
