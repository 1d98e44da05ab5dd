// Built-in project templates: contents, inserting them into a project, and the picker.
#include "foundation/Project.Templates.h"
#include "foundation/Select.Template.h"
#include "platform/Formats.h"
#include "support/TestEnv.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {
// Scans TPlantillas::Todas() in order and returns the first template whose Nombre matches exactly.
// With no match it returns a default-constructed TPlantilla. templates() catches a misspelt row
// name through its first QCOMPARE on Nombre.
TPlantilla byName(const QString& name) {
    for (const TPlantilla& p : TPlantillas::Todas())
        if (p.Nombre == name) return p;
    return {};
}
} // namespace

class TestTemplates : public QObject {
    Q_OBJECT
private:
    // Owned by the test object and replaced for every test function, so each one starts with a
    // fresh data module and database.
    std::unique_ptr<TestEnv> env;

    // Inserts a project row with only a NAME and returns its rowid. Calling it twice gives two
    // distinct ids, which applyAfterExistingSections uses to keep another project's sections
    // apart.
    int newProject() {
        DM->Db().exec("INSERT INTO PROJECTS (NAME) VALUES ('P')");
        return int(DM->Db().lastInsertId());
    }

private slots:
    // Qt Test runs init before each test function and before each data row, so no sections or
    // triggers carry over from one case to the next.
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
    }
    // The fixed clock is cleared before the environment is destroyed, so the time fixed by
    // applyToNewProject cannot reach later tests.
    void cleanup() {
        Clock::setFixed(std::nullopt);
        env.reset();
    }

    // Each row gives a template name, its section count, and its first and last section titles.
    // The empty template has count 0, and templates() returns early for it, before first() and
    // last() would be called on an empty list.
    void templates_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("empty") << "Proyecto vacio" << 0 << ""
                               << "";
        QTest::newRow("desktop") << "Aplicacion de escritorio" << 15 << "Indice de contenidos"
                                 << "Bibliografia";
        QTest::newRow("web") << "Aplicacion web" << 17 << "Indice de contenidos"
                             << "Bibliografia";
        QTest::newRow("api") << "API REST" << 14 << "Indice de contenidos"
                             << "Glosario";
        QTest::newRow("database") << "Base de datos" << 12 << "Indice de contenidos"
                                  << "Glosario";
        QTest::newRow("library") << "Libreria o componentes" << 11 << "Indice de contenidos"
                                 << "Glosario";
        QTest::newRow("academic") << "Proyecto academico / TFG" << 19 << "Indice de contenidos"
                                  << "Bibliografia";
    }
    void templates() {
        QFETCH(QString, name);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);
        const TPlantilla p = byName(name);
        QCOMPARE(p.Nombre, name);
        QCOMPARE(p.Secciones.size(), count);
        if (count == 0) return;
        QCOMPARE(p.Secciones.first().Titulo, first);
        // Every non-empty template must start with a section of type 9.
        QCOMPARE(p.Secciones.first().Tipo, 9);
        QCOMPARE(p.Secciones.last().Titulo, last);
        // All sections of the built-in templates share the heading level "h2", unlike the custom
        // template in applyAfterExistingSections.
        for (const TSeccionPlantilla& s : p.Secciones)
            QCOMPARE(s.Nivel, QStringLiteral("h2"));
    }

    // Relies on the fixed order of Todas(). Index 6 is the academic template, which templates_data
    // gives 19 sections, so indices up to 18 are in range.
    void templateDetails() {
        const QList<TPlantilla> all = TPlantillas::Todas();
        QCOMPARE(all.size(), 7);
        QCOMPARE(all[2].Descripcion,
                 QStringLiteral("Añade a lo anterior el modelo cliente-servidor, la "
                                "autenticacion y los servicios que consume la aplicacion."));
        const TPlantilla tfg = all[6];
        QCOMPARE(tfg.Secciones[6].Titulo, QStringLiteral("Planificacion"));
        QCOMPARE(tfg.Secciones[6].Tipo, 5);
        QCOMPARE(tfg.Secciones[11].Titulo, QStringLiteral("Diseño"));
        QCOMPARE(tfg.Secciones[8].Tipo, 2);
        QCOMPARE(tfg.Secciones[9].Tipo, 3);
        QCOMPARE(tfg.Secciones[10].Tipo, 4);
        QCOMPARE(tfg.Secciones[17].Tipo, 10);
        QCOMPARE(tfg.Secciones[18].Tipo, 7);
    }

    void applyToNewProject() {
        // The clock is fixed so that DATEMOD can be compared exactly with the day value of the
        // same moment.
        Clock::setFixed(QDateTime(QDate(2024, 3, 1), QTime(12, 0)));
        const int id = newProject();
        const int n = TPlantillas::Aplica(&DM->Db(), id, byName("Base de datos"));
        QCOMPARE(n, 12);
        SqlStatement st = DM->Db().prepare(
            "SELECT IDPARENT,IDTIPO,STATE,NAME,POSIT,PAGEBREAK,PRINTTITLE,HTML,DATEMOD,HEADSTYLE FROM "
            "SECTIONS "
            "WHERE IDPROJECT = " +
            QString::number(id) + " ORDER BY POSIT");
        // Positions are expected to run 1, 2, 3 and so on without gaps, because the new project
        // has no sections before the template is applied.
        int pos = 1;
        while (st.next()) {
            QCOMPARE(st.integer(0), 0);
            QCOMPARE(st.integer(2), 1);
            QCOMPARE(st.integer(4), pos);
            QCOMPARE(st.integer(5), 0);
            QCOMPARE(st.integer(6), 1);
            // text() alone would also read a NULL column as an empty string. The isNull check on
            // the next line proves that HTML is stored as an empty string, not NULL.
            QCOMPARE(st.text(7), QString());
            QVERIFY(!st.isNull(7));
            QCOMPARE(st.real(8), DateTimeToDays(QDate(2024, 3, 1), QTime(12, 0)));
            QCOMPARE(st.text(9), QStringLiteral("h2"));
            if (pos == 1) QCOMPARE(st.integer(1), 9);
            if (pos == 12) QCOMPARE(st.text(3), QStringLiteral("Glosario"));
            ++pos;
        }
        // Reaching 13 proves that exactly 12 rows were read, matching the count Aplica returned.
        QCOMPARE(pos, 13);
    }

    // The project already has sections at POSIT 1 and 4, and another project has one at 9. New
    // sections continue after the project's own highest position: 4+1=5 and 4+2=6. They do not
    // follow the section count (2) or the other project's 9.
    void applyAfterExistingSections() {
        const int id = newProject();
        const int other = newProject();
        DM->Db().exec(
            QString("INSERT INTO SECTIONS (IDPROJECT,NAME,POSIT) VALUES (%1,'a',1),(%1,'b',4),(%2,'x',9)")
                .arg(id)
                .arg(other));
        TPlantilla t;
        t.Nombre = "t";
        // The apostrophe, double quotes and accent check that the title is stored verbatim. The
        // second section's type 2 and "h3" level check that values are taken per section.
        t.Secciones = {{"L'Hospitalet \"y\" más", 0, "h2"}, {"Segunda", 2, "h3"}};
        QCOMPARE(TPlantillas::Aplica(&DM->Db(), id, t), 2);
        // POSIT > 4 leaves out the two rows inserted by hand, so only the template's sections are
        // read.
        SqlStatement st = DM->Db().prepare("SELECT NAME,POSIT,HEADSTYLE FROM SECTIONS WHERE IDPROJECT = " +
                                           QString::number(id) + " AND POSIT > 4 ORDER BY POSIT");
        QVERIFY(st.next());
        QCOMPARE(st.text(0), QStringLiteral("L'Hospitalet \"y\" más"));
        QCOMPARE(st.integer(1), 5);
        QVERIFY(st.next());
        QCOMPARE(st.text(0), QStringLiteral("Segunda"));
        QCOMPARE(st.integer(1), 6);
        QCOMPARE(st.text(2), QStringLiteral("h3"));
        QVERIFY(!st.next());
    }

    // Three inputs for which Aplica must return 0 and insert nothing: a template without sections,
    // project id 0, and a null connection.
    void applyNothing_data() {
        QTest::addColumn<bool>("connection");
        QTest::addColumn<int>("project");
        QTest::addColumn<QString>("name");
        QTest::newRow("empty template") << true << 1 << "Proyecto vacio";
        QTest::newRow("no project") << true << 0 << "API REST";
        QTest::newRow("no connection") << false << 1 << "API REST";
    }
    void applyNothing() {
        QFETCH(bool, connection);
        QFETCH(int, project);
        QFETCH(QString, name);
        // A project exists in every row, so a zero result comes from the input under test and not
        // from a missing project. The count afterwards covers the whole SECTIONS table.
        newProject();
        QCOMPARE(TPlantillas::Aplica(connection ? &DM->Db() : nullptr, project, byName(name)), 0);
        QCOMPARE(DM->Db().scalar("SELECT COUNT(*) FROM SECTIONS").toInt(), 0);
    }

    // A failing insert leaves no section of the template behind.
    void failureInsertsNothing() {
        const int id = newProject();
        // The trigger aborts only the insert of the section named 'Arquitectura'. The API REST
        // template's first section has a different title, so the abort happens partway through the
        // template.
        DM->Db().exec(
            "CREATE TRIGGER stop_third BEFORE INSERT ON SECTIONS WHEN NEW.NAME = 'Arquitectura' BEGIN "
            "SELECT RAISE(ABORT, 'no'); END");
        // The SqlError has to reach the caller rather than turning into a 0 return. The zero count
        // afterwards shows that sections inserted before the abort are not kept.
        QVERIFY_THROWS_EXCEPTION(SqlError, TPlantillas::Aplica(&DM->Db(), id, byName("API REST")));
        QCOMPARE(DM->Db().scalar("SELECT COUNT(*) FROM SECTIONS").toInt(), 0);
        // After the throw, no transaction may be left open on the shared connection.
        QVERIFY(!DM->Db().inTransaction());
    }

    void picker() {
        TFSelectTemplate f;
        QCOMPARE(f.windowTitle(), QStringLiteral("Plantilla del proyecto"));
        // The captions come from the language file (a missing id would show the id).
        QCOMPARE(f.butAceptar->text(), QStringLiteral("Guardar"));
        QCOMPARE(f.butCancelar->text(), QStringLiteral("Cancelar"));
        QCOMPARE(f.labPlantilla->text(), QStringLiteral("Elige una estructura de partida:"));
        QCOMPARE(f.labSecciones->text(), QStringLiteral("Secciones que se crearan:"));
        QCOMPARE(f.lbPlantillas->count(), 7);
        QCOMPARE(f.lbPlantillas->item(6)->text(), QStringLiteral("Proyecto academico / TFG"));
        QCOMPARE(f.memDescrip->toPlainText(), QStringLiteral("Sin ninguna seccion. Empiezas de cero."));
        // With no row chosen by the user, the selection is the first template, the empty one.
        QCOMPARE(f.Seleccionada().Nombre, QStringLiteral("Proyecto vacio"));
        // Choosing row 5 rewrites memDescrip as a description line, a blank line, then one line
        // per section indented by two spaces: 2 + the 11 sections of the library template.
        f.lbPlantillas->setCurrentRow(5);
        const QStringList lines = f.memDescrip->toPlainText().split('\n');
        QCOMPARE(lines.size(), 2 + 11);
        QCOMPARE(lines[1], QString());
        QCOMPARE(lines[2], QStringLiteral("  Indice de contenidos"));
        QCOMPARE(lines.last(), QStringLiteral("  Glosario"));
        QCOMPARE(f.Seleccionada().Nombre, QStringLiteral("Libreria o componentes"));
    }

    // singleShot(0) fires once exec() has started its event loop. exec() returns 1 after the
    // accept button and 2 after the cancel button.
    void pickerResults() {
        {
            TFSelectTemplate f;
            QTimer::singleShot(0, &f, [&f] { f.butAceptar->click(); });
            QCOMPARE(f.exec(), 1);
            QCOMPARE(f.Seleccionada().Nombre, QStringLiteral("Proyecto vacio"));
        }
        {
            TFSelectTemplate f;
            QTimer::singleShot(0, &f, [&f] { f.butCancelar->click(); });
            QCOMPARE(f.exec(), 2);
        }
        {
            // Escape counts as the cancel button.
            TFSelectTemplate f;
            QTimer::singleShot(0, &f, [&f] { QTest::keyClick(&f, Qt::Key_Escape); });
            QCOMPARE(f.exec(), 2);
        }
    }
};

QTEST_MAIN(TestTemplates)
#include "tst_templates.moc"
