// The link target picker on a real project database, the language picker on
// a language folder, and the image dialog.
#include "editors/figures/Editors.AddImage.Core.h"
#include "editors/figures/Editors.AddImage.h"
#include "editors/figures/Select.Bookmark.h"
#include "editors/shared/Editors.Props.h"
#include "editors/shared/Select.Lng.Core.h"
#include "editors/shared/Select.Lng.h"
#include "support/TestEnv.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {
// Project 1 with every kind of target, project 2 with one section only.
void FillProjects(SqlDatabase& db) {
    // Section 10 has IDTIPO 1 and section 13 has PRINTTITLE 0, and neither appears among the title
    // targets. Section 15 holds cut-off JSON and section 18 an empty DATA. Requirement 15 belongs
    // to section 17 of project 2, so it shows only there.
    db.exec(QStringLiteral(
        "INSERT INTO PROJECTS (IDPROJECT, NAME) VALUES (1, 'Uno'), (2, 'Dos');"
        "INSERT INTO SECTIONS (IDSECTION, IDPROJECT, IDPARENT, IDTIPO, NAME, POSIT, PRINTTITLE, DATA) VALUES "
        " (10, 1, 0, 1, 'Portada', 0, 1, NULL),"
        " (11, 1, 0, 0, 'Introducción', 1, 1, NULL),"
        " (12, 1, 11, 0, 'Alcance', 0, 1, NULL),"
        " (13, 1, 0, 0, 'Sin título', 2, 0, NULL),"
        " (14, 1, 0, 7, 'Bibliografía', 3, 1,"
        "  '{\"references\":[{\"id\":3,\"title\":\"Refactoring\"},{\"id\":7,\"title\":\"Clean Code\"}]}'),"
        " (15, 1, 0, 7, 'Rota', 4, 1, '{\"references\":[{\"id\":1,'),"
        " (16, 1, 0, 2, 'Requisitos', 5, 1, NULL),"
        " (17, 2, 0, 0, 'Otra', 0, 1, NULL),"
        " (18, 2, 0, 7, 'Vacía', 1, 1, '');"
        "INSERT INTO FUNCREQ (IDFUNCREQ, IDSECTION, STYPE, POSIT, DESCRIP) VALUES "
        " (12, 16, 1, 1, 'Alta de usuarios'), (13, 16, 1, 0, 'Baja de usuarios'),"
        " (14, 16, 2, 0, 'Tiempo de respuesta'), (15, 17, 1, 0, 'De otro proyecto');"));
}

// One line per group, "node: name=link, ...", so a whole target tree compares as a single string.
QString Flatten(const QList<Bookmarks::Group>& groups) {
    QStringList out;
    for (const Bookmarks::Group& g : groups) {
        QStringList links;
        for (const TTBook& b : g.links) links << b.Name + QLatin1Char('=') + b.Link;
        out << g.node.Name + QStringLiteral(": ") + links.join(QStringLiteral(", "));
    }
    return out.join(QLatin1Char('\n'));
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class TestPickers : public QObject {
    Q_OBJECT
private slots:
    void bookmarkTargets() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        FillProjects(DM->Db());
        QList<int> skipped;
        // Top-level titles come in POSIT order, and the child Alcance follows all of them.
        // Requirements sort by POSIT, so 13 (POSIT 0) precedes 12 (POSIT 1). STYPE 1 goes to the
        // functional group and STYPE 2 to the non-functional one. Each link is a prefix plus the
        // row id.
        QCOMPARE(Flatten(Bookmarks::Targets(DM->Db(), 1, &skipped)),
                 QStringLiteral("prsTitle: Introducción=#TIT11, Bibliografía=#TIT14, Rota=#TIT15, Requisitos=#TIT16, "
                                "Alcance=#TIT12\n"
                                "prsBibliography: Refactoring=#BIB3, Clean Code=#BIB7\n"
                                "prsFuncReq: Baja de usuarios=#FUN13, Alta de usuarios=#FUN12\n"
                                "prsNonFuncReq: Tiempo de respuesta=#NFU14"));
        QCOMPARE(skipped, QList<int>({15})); // the unreadable bibliography
        // The empty DATA of section 18 adds no references. An unknown project still yields all
        // four groups, each empty.
        QCOMPARE(Flatten(Bookmarks::Targets(DM->Db(), 2)),
                 QStringLiteral("prsTitle: Otra=#TIT17, Vacía=#TIT18\nprsBibliography: \n"
                                "prsFuncReq: De otro proyecto=#FUN15\nprsNonFuncReq: "));
        QCOMPARE(Flatten(Bookmarks::Targets(DM->Db(), 99)),
                 QStringLiteral("prsTitle: \nprsBibliography: \nprsFuncReq: \nprsNonFuncReq: "));
    }

    void bookmarkDialog() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        FillProjects(DM->Db());
        TFSelBookmark dlg;
        // Accept stays off until a link is chosen.
        QVERIFY(!dlg.butAceptar->isEnabled());
        // An existing link to functional requirement 12: selected, group open, both buttons on.
        dlg.Iniciar(DM->Db(), 1, QStringLiteral("#FUN12"));
        // Four groups, shown in bold. The group holding the current link is expanded and the
        // others stay closed.
        QCOMPARE(dlg.tree->topLevelItemCount(), 4);
        QCOMPARE(dlg.tree->topLevelItem(0)->text(0), DM->Lng("prsTitle"));
        QVERIFY(dlg.tree->topLevelItem(0)->font(0).bold());
        QTreeWidgetItem* cur = dlg.tree->currentItem();
        QVERIFY(cur);
        QCOMPARE(cur->text(0), QStringLiteral("Alta de usuarios"));
        QVERIFY(!cur->font(0).bold());
        QVERIFY(cur->parent()->isExpanded());
        QVERIFY(!dlg.tree->topLevelItem(0)->isExpanded());
        QCOMPARE(dlg.SelLink(), QStringLiteral("#FUN12"));
        QVERIFY(dlg.butAceptar->isEnabled());
        QVERIFY(dlg.butRemove->isEnabled());

        // A group node empties the choice; a link node takes its link.
        dlg.tree->setCurrentItem(dlg.tree->topLevelItem(1));
        QCOMPARE(dlg.SelLink(), QString());
        QVERIFY(!dlg.butAceptar->isEnabled());
        // child(1) of the bibliography group is the second reference, id 7.
        dlg.tree->setCurrentItem(dlg.tree->topLevelItem(1)->child(1));
        QCOMPARE(dlg.SelLink(), QStringLiteral("#BIB7"));
        // A typed address wins when it comes last.
        dlg.edUrl->setFocus();
        QTest::keyClicks(dlg.edUrl, QStringLiteral("https://ejemplo.es/a?b=1"));
        QCOMPARE(dlg.SelLink(), QStringLiteral("https://ejemplo.es/a?b=1"));
        // The dialog stays usable after accept; the remove button gives the kRemoveLink result.
        dlg.butAceptar->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        dlg.butRemove->click();
        QCOMPARE(dlg.result(), TFSelBookmark::kRemoveLink);

        // A new link: nothing chosen, no removal; an outside address is not copied.
        TFSelBookmark fresh;
        fresh.Iniciar(DM->Db(), 1, QString());
        QVERIFY(!fresh.butRemove->isEnabled());
        QVERIFY(!fresh.butAceptar->isEnabled());
        TFSelBookmark outside;
        // An address that is not in the tree enables removal, but it selects nothing and leaves
        // edUrl empty.
        outside.Iniciar(DM->Db(), 1, QStringLiteral("https://x.org"));
        QVERIFY(outside.butRemove->isEnabled());
        QCOMPARE(outside.SelLink(), QString());
        QVERIFY(outside.edUrl->text().isEmpty());
    }

    void languagePicker() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        const QString folder = env.root() + QStringLiteral("/lng/");
        QVERIFY(QDir().mkpath(folder));
        // The folder holds two valid files, broken JSON, an array, an object without a language, a
        // text file and a directory named like JSON.
        WriteFile(folder + "murelo_es.json", R"({"language":"Español"})");
        WriteFile(folder + "murelo_en.json", R"({"language":"English"})");
        WriteFile(folder + "b_roto.json", R"({"language":"Roto",)");
        WriteFile(folder + "c_lista.json", R"([1,2])");
        WriteFile(folder + "sin.json", R"({"doc":[]})");
        WriteFile(folder + "notas.txt", "x");
        QVERIFY(QDir().mkpath(folder + "sub.json"));
        QStringList skipped;
        // Files are listed by file name. sin.json is kept with an empty language. The .txt file
        // and the directory are ignored. The broken file and the array are reported by name.
        const QList<LanguageFiles::Entry> entries = LanguageFiles::List(folder, &skipped);
        QStringList names;
        for (const auto& e : entries) names << e.file + QLatin1Char('=') + e.language;
        QCOMPARE(names, QStringList({"murelo_en.json=English", "murelo_es.json=Español", "sin.json="}));
        QCOMPARE(skipped, QStringList({"b_roto.json", "c_lista.json"}));

        TFSelectLng dlg;
        // The current file name matches regardless of case: MURELO_ES.json selects index 1.
        dlg.Iniciar(folder, QStringLiteral("MURELO_ES.json"), &DM->Db());
        QCOMPARE(dlg.cbLng->count(), 3);
        QCOMPARE(dlg.sel, 1);
        QCOMPARE(dlg.cbLng->currentText(), QStringLiteral("Español"));
        const QString before = DM->Db().scalar("SELECT LNGFILE FROM SETTING").toString();
        // Accepting the language that is already current returns 5 and leaves the setting alone.
        // Choosing English stores the file name both in SETTING and in Opciones.
        dlg.accept();
        QCOMPARE(dlg.result(), 5);
        QCOMPARE(DM->Db().scalar("SELECT LNGFILE FROM SETTING").toString(), before);
        dlg.cbLng->setCurrentIndex(0);
        dlg.accept();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(DM->Db().scalar("SELECT LNGFILE FROM SETTING").toString(), QStringLiteral("murelo_en.json"));
        QCOMPARE(Opciones.lngFile, QStringLiteral("murelo_en.json"));

        // A file name with a quote is stored as it is.
        LanguageFiles::Store(DM->Db(), QStringLiteral("o'neil.json"));
        QCOMPARE(DM->Db().scalar("SELECT LNGFILE FROM SETTING").toString(), QStringLiteral("o'neil.json"));

        // An empty folder: empty list, accept changes nothing.
        TFSelectLng none;
        // With no files, nothing is selected (-1), and accept returns 5, as for an unchanged
        // choice.
        none.Iniciar(env.root() + QStringLiteral("/nada/"), QStringLiteral("murelo_es.json"), &DM->Db());
        QCOMPARE(none.cbLng->count(), 0);
        QCOMPARE(none.sel, -1);
        none.accept();
        QCOMPARE(none.result(), 5);
    }

    void pictureSizes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        // The SVG size comes from its width and height attributes.
        QTest::newRow("svg") << "a.svg"
                             << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"45\"/>")
                             << QSize(120, 45);
        QTest::newRow("not a picture") << "b.png" << QByteArray("this is no png") << QSize();
        QTest::newRow("empty file") << "c.jpg" << QByteArray() << QSize();
    }
    void pictureSizes() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QTemporaryDir dir;
        WriteFile(dir.filePath(name), bytes);
        const std::optional<QSize> got = AddImage::PictureSize(dir.filePath(name));
        // value_or lets both an empty optional and an invalid size match the expected QSize().
        QCOMPARE(got.value_or(QSize()), size);
    }

    // The section properties and the picture dialog close quietly when
    // nothing was changed and ask when a value was typed.
    void propertyDialogsAskOnlyAboutChanges_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("change");
        QTest::newRow("section, nothing") << "section" << false;
        QTest::newRow("section, title typed") << "section" << true;
        QTest::newRow("picture, nothing") << "picture" << false;
        QTest::newRow("picture, caption typed") << "picture" << true;
    }
    void propertyDialogsAskOnlyAboutChanges() {
        QFETCH(QString, dialog);
        QFETCH(bool, change);
        TestEnv env;
        QVERIFY(env.startDataModule());
        DM->Db().exec("INSERT INTO PROJECTS (IDPROJECT,NAME) VALUES (1,'P')");
        ScriptedDialogs boxes;
        std::unique_ptr<QDialog> dlg;
        QLineEdit* typed = nullptr;
        if (dialog == "section") {
            auto* d = new TFSection;
            d->Iniciar(false, 1, 0);
            typed = d->EdTitulo;
            dlg.reset(d);
        } else {
            auto* d = new TFAddImage;
            d->Iniciar(QStringLiteral("/p/I00003.png"), QStringLiteral("Esquema"));
            typed = d->edTitle;
            dlg.reset(d);
        }
        dlg->show();
        dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        typed->setFocus();
        // Typing makes the dialog ask before it closes. After the scripted reply, the result is
        // still Rejected.
        if (change) {
            QTest::keyClicks(typed, "Alta");
            boxes.expect(DialogKind::QuestionCancel, "¿Desea guardar los cambios?", {7, {}});
        }
        QTest::keyClick(typed, Qt::Key_Escape);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        QVERIFY(boxes.allConsumed());
    }

    void imageDialog() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        ScriptedDialogs boxes;
        QTemporaryDir dir;
        // A real 64 x 30 PNG with a non-ASCII name, and a GIF holding only a fragment of a header.
        QImage img(64, 30, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        QVERIFY(img.save(dir.filePath("foto ñ.png")));
        WriteFile(dir.filePath("roto.gif"), "GIF89a?");

        TFAddImage dlg;
        // Before Iniciar, the alignment is inline (0) and the caption box is unchecked.
        QCOMPARE(dlg.AlignIndex(), 0);
        QVERIFY(!dlg.ckIncTitle->isChecked());
        // An existing figure with a caption.
        dlg.Iniciar(QStringLiteral("/p/I00003.png"), QStringLiteral("Esquema"));
        QCOMPARE(dlg.FileNameEdit->text(), QStringLiteral("/p/I00003.png"));
        QCOMPARE(dlg.edTitle->text(), QStringLiteral("Esquema"));
        QVERIFY(dlg.ckIncTitle->isChecked());
        QCOMPARE(dlg.ImgWidth(), 0); // typed or given paths are not read
        TFAddImage bare;
        // An empty caption leaves the caption box unchecked.
        bare.Iniciar(QStringLiteral("/p/x.png"), QString());
        QVERIFY(!bare.ckIncTitle->isChecked());

        // Floated pictures hide the caption; back to inline it returns as it was.
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Button 1 floats the picture and hides the caption widgets. Button 0 shows them again
        // with their text and check state kept.
        dlg.alignButtons->button(1)->click();
        QCOMPARE(dlg.AlignIndex(), 1);
        QVERIFY(!dlg.edTitle->isVisible());
        QVERIFY(!dlg.ckIncTitle->isVisible());
        QVERIFY(!dlg.labTitle->isVisible());
        dlg.alignButtons->button(0)->click();
        QVERIFY(dlg.edTitle->isVisible());
        QCOMPARE(dlg.edTitle->text(), QStringLiteral("Esquema"));
        QVERIFY(dlg.ckIncTitle->isChecked());

        // The file dialog: preset with the current path, the picture's size read.
        QString asked, filter;
        QString answer = dir.filePath("foto ñ.png");
        // PickFile stands in for the file dialog. It records the preset path and the filter, and
        // returns the chosen answer.
        dlg.PickFile = [&](const QString& current, const QString& f) {
            asked = current;
            filter = f;
            return answer;
        };
        dlg.butFile->click();
        QCOMPARE(asked, QStringLiteral("/p/I00003.png"));
        // The filter starts with the translated label and all five extensions, followed by one
        // entry per format.
        QVERIFY(filter.startsWith(DM->Lng("fdeImageFiles") + " (*.gif *.svg *.jpg *.jpeg *.png);;GIF (*.gif)"));
        QCOMPARE(dlg.FileNameEdit->text(), answer);
        QCOMPARE(QSize(dlg.ImgWidth(), dlg.ImgHeight()), QSize(64, 30));

        // An unreadable picture: a message, its path shown, the size kept.
        answer = dir.filePath("roto.gif");
        // An unreadable picture shows the error and keeps its path in the field, along with the
        // last size that was read, 64 x 30.
        boxes.expect(DialogKind::Error, DM->Lng("infImageNotRead"));
        dlg.butFile->click();
        QVERIFY(boxes.allConsumed());
        QCOMPARE(dlg.FileNameEdit->text(), answer);
        QCOMPARE(QSize(dlg.ImgWidth(), dlg.ImgHeight()), QSize(64, 30));
        // Cancelled file dialog: nothing changes.
        answer.clear();
        dlg.butFile->click();
        QCOMPARE(dlg.FileNameEdit->text(), dir.filePath("roto.gif"));
        QVERIFY2(boxes.failures().isEmpty(), qPrintable(boxes.failures().join('\n')));
        // The accept button is found by its object name.
        dlg.findChild<QPushButton*>("butAceptar")->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
