// Every editor window fits a 1366×768 screen (with room for its title bar), as
// made and at the smallest size its layout allows.
#include "editors/figures/DiagramPreviewM.h"
#include "editors/bibliography/Editors.Biblio.h"
#include "editors/tables/Editors.DataTemplate.h"
#include "editors/figures/Editors.Formula.h"
#include "editors/plans/Editors.Gantt.h"
#include "editors/structured/Editors.Glossary.h"
#include "editors/settings/Editors.HeadFoot.h"
#include "editors/structured/Editors.Requisitos.h"
#include "editors/tables/Editors.Table.h"
#include "editors/plans/Editors.Task.h"
#include "editors/structured/Editors.UserCase.h"
#include "editors/figures/Select.Code.h"
#include "editors/figures/Select.PlantUML.h"
#include "editors/settings/Settings.App.h"
#include "editors/bibliography/Settings.Biblio.h"
#include "editors/settings/Settings.Code.h"
#include "editors/settings/Settings.Draw.h"
#include "editors/settings/Settings.Pro.h"
#include "editors/shared/UTestInfo.h"
#include "foundation/UDM.h"
#include "support/TestEnv.h"

#include <QtTest>
#include <functional>
#include <memory>

// Registers the factory type as a metatype, which a QtTest data column needs before addColumn and
// QFETCH can carry it.
Q_DECLARE_METATYPE(std::function<QDialog*()>)

class TestDialogsFit : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private slots:
    // Starts the data module once before any row, since dialogs such as the Gantt one take
    // DM->Db() when built.
    void initTestCase() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
    }
    // Resets the environment only after every row has run.
    void cleanupTestCase() { env.reset(); }

    void fitsTheScreen_data() {
        using Make = std::function<QDialog*()>;
        // Each row carries a factory rather than a dialog, so each dialog is built inside its own
        // row.
        QTest::addColumn<Make>("make");
        QTest::newRow("data table") << Make([] { return new TFEdTable; });
        QTest::newRow("data template") << Make([] { return new TFEdDataTemplate; });
        QTest::newRow("use cases") << Make([] { return new TFUserCase; });
        QTest::newRow("gantt") << Make([] { return new TFGantt(DM->Db()); });
        QTest::newRow("bibliography") << Make([] { return new TFBiblio; });
        QTest::newRow("project settings") << Make([] { return new TFSettingsPro; });
        QTest::newRow("diagram preview") << Make([] { return new TfmDiagramPreviewM; });
        QTest::newRow("requirements") << Make([] { return new TFRequisitos; });
        QTest::newRow("glossary") << Make([] { return new TFGlossary; });
        QTest::newRow("plantuml") << Make([] { return new TFSelectPlantUML; });
        QTest::newRow("header and footer") << Make([] { return new TFEdHeadFoot; });
        QTest::newRow("code settings") << Make([] { return new TFSetCode; });
        QTest::newRow("html test") << Make([] { return new TFTestHeml; });
        QTest::newRow("bibliography settings") << Make([] { return new TFSetBiblio; });
        QTest::newRow("formula") << Make([] { return new TFFormula; });
        QTest::newRow("program settings") << Make([] { return new TFSettingsApp; });
        QTest::newRow("to-do task") << Make([] { return new TFAddTask; });
        QTest::newRow("diagram settings") << Make([] { return new TFSetDraw; });
        QTest::newRow("insert code") << Make([] { return new TFInsertCode; });
    }
    void fitsTheScreen() {
        QFETCH(std::function<QDialog*()>, make);
        // Owning the dialog here deletes it at the end of the row, including when a QVERIFY2
        // returns early.
        std::unique_ptr<QDialog> dlg(make());
        // The screen height minus 32 for the title bar leaves 1366×736.
        const QSize room(1366, 768 - 32);
        // The size as constructed, before any show().
        const QSize made = dlg->size();
        // Takes the larger of the layout's minimum hint and any explicit minimum in each
        // dimension: a hint of 400×300 and a minimum of 500×200 give 500×300.
        const QSize least = dlg->minimumSizeHint().expandedTo(dlg->minimumSize());
        // On failure, the message reports the offending size.
        QVERIFY2(made.width() <= room.width() && made.height() <= room.height(),
                 qPrintable(QString("made %1x%2").arg(made.width()).arg(made.height())));
        QVERIFY2(least.width() <= room.width() && least.height() <= room.height(),
                 qPrintable(QString("least %1x%2").arg(least.width()).arg(least.height())));
    }
};

QTEST_MAIN(TestDialogsFit)
#include "tst_dialogs_fit.moc"
