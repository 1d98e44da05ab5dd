// Program entry: single instance, window style, data module, main window, loop.
#include "platform/Dialogs.h"
#include "foundation/UDM.h"
#include "main/window/UMain.h"
#include "platform/QtDialogs.h"
#include "platform/SingleInstance.h"
#include "platform/Style.h"

#include <QApplication>
#include <memory>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Murelo"));
    QApplication::setApplicationName(QStringLiteral("Murelo"));
    InstallQtDialogs();

    SingleInstance guard(QStringLiteral("MURELO"));
    if (guard.alreadyRunning()) {
        TDialogs::ShowMessage(QStringLiteral("Murelo"), QStringLiteral("Murelo ya esta abierto."));
        return 0;
    }

    ApplyWindowStyle(app);

    auto dm = std::make_unique<TDM>();
    DM = dm.get();
    if (!dm->DataModuleCreate()) {
        TDialogs::ShowError(dm->FLastError);
        return 1;
    }

    int rc = 0;
    {
        TFMain mainWindow(DM->State());
        mainWindow.show();
        rc = app.exec();
    }
    Opciones.Reset();
    dm.reset();
    return rc;
}
