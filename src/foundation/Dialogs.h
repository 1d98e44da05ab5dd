#pragma once
// The message boxes live with the other platform stand-ins; this name stays for
// code written against the earlier place.
#include "platform/Dialogs.h"
