#pragma once
#include "platform/Dialogs.h"

// Shows the program's boxes as real Qt dialogs.
DialogAnswer QtDialogHandler(const DialogRequest& req);
void InstallQtDialogs();
