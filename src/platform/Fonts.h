#pragma once
// Fallbacks of the fonts that stored markup names and Debian lacks: code
// listings name Consolas, the paragraph styles Tahoma, data tables Verdana,
// the table dialog's choices and Gantt charts Arial, Times New Roman and
// Courier New. A fontconfig file of the program (the system's configuration
// plus these aliases) is read by the editor's web engine and by the page
// layout alike, so both draw each name in the same font of its kind (sans,
// serif, mono) and the stored names stay as they are.
#include <QString>

namespace Fonts {

// The program's fontconfig file, written once per process to the temporary
// folder from the compiled-in copy (including the configuration in force
// before: FONTCONFIG_FILE or the system's); "" when it cannot be written.
QString ConfigFile();

// Makes this process and the processes it starts use ConfigFile. Call before
// the application object is built (before any font is looked up).
void InstallFallbacks();

} // namespace Fonts
