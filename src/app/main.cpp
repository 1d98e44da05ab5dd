// Program entry: single instance, window style, data module, main window, loop.
#include "assistant/AI.Providers.h"
#include "platform/Dialogs.h"
#include "platform/Fonts.h"
#include "foundation/Database.Check.h"
#include "foundation/Shared.AsyncTask.h"
#include "foundation/UDM.h"
#include "main/document/Section.Insert.Core.h"
#include "main/window/UMain.h"
#include "platform/QtDialogs.h"
#include "platform/QtTranslations.h"
#include "platform/SingleInstance.h"
#include "platform/Style.h"
#include "platform/WebEngineStart.h"
#include "app/QuitAfterFirstPaint.h"

#include <QApplication>
#include <QTimer>
#include <memory>

int main(int argc, char* argv[]) {
    WebEngineStart::PrepareEnvironment();
    Fonts::InstallFallbacks();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Murelo"));
    QApplication::setApplicationName(QStringLiteral("Murelo"));
    InstallQtDialogs();
    // Until the settings say otherwise, Qt's own texts follow the default language file.
    QtTranslations::Apply(QStringLiteral("murelo_es.json"));

    SingleInstance guard(QStringLiteral("MURELO"));
    if (guard.alreadyRunning()) {
        TDialogs::ShowMessage(QStringLiteral("Murelo"), QStringLiteral("Murelo ya esta abierto."));
        return 0;
    }

    ApplyWindowStyle(app);

    const QString engineProblem = WebEngineStart::CheckCanStart();
    if (!engineProblem.isEmpty()) {
        TDialogs::ShowError(engineProblem);
        return 1;
    }

    auto dm = std::make_unique<TDM>();
    DM = dm.get();
    if (!dm->DataModuleCreate()) {
        TDialogs::ShowError(dm->FLastError);
        return 1;
    }
    QtTranslations::Apply(Opciones.lngFile);
    // Pictures that an insert or a paste was making when the program was
    // stopped, and that no row came to name, go before anything is inserted.
    try {
        SectionInsert::SweepUnfinishedFiles(DM->Db(), Opciones.pathPro);
    } catch (const std::exception& e) {
        TDialogs::ShowError(QString::fromUtf8(e.what()));
    }
    // Keys that older versions kept in plain text are protected and erased now,
    // before anything can show or copy them.
    try {
        TAI::MigrateLegacyKeys(Opciones.setOp, Opciones.setPro, Opciones.setCode,
                               [](TPantalla p) { DM->SaveSettings(p); });
    } catch (const std::exception& e) {
        TDialogs::ShowError(QString::fromUtf8(e.what()));
    }

    int rc = 0;
    // The whole file is checked once the window has shown, on a thread and a
    // connection of its own that give way to the window's writes; damage is
    // said then. The check stops when the program ends.
    DatabaseCheck::WholeInBackground check;
    {
        TFMain mainWindow(DM->State());
        QuitAfterFirstPaint quitProbe;
        if (qEnvironmentVariableIsSet("MURELO_QUIT_AFTER_PAINT")) app.installEventFilter(&quitProbe);
        mainWindow.show();
        QTimer::singleShot(2000, &mainWindow, [&mainWindow, &check, path = DM->DatabasePath()] {
            check.Start(&mainWindow, path, [path](const QStringList& problems) {
                if (!problems.isEmpty())
                    TDialogs::ShowError(DatabaseCheck::DamagedText(path, problems, DM->Lng("infDatabaseDamaged")));
            });
        });
        rc = app.exec();
        check.Stop();
    }
    Opciones.Reset();
    dm.reset();
    return rc;
}
