#include "main/special/Special.Gantt.h"

#include "editors/plans/Editors.Gantt.h"
#include "main/special/Special.Gantt.Core.h"

QString EditGanttSection(QWidget* parent, SqlDatabase& db, int sectionId, const QString& projectFolder,
                         const JsonValue& gantt) {
    if (sectionId <= 0) return {};
    TFGantt dlg(db, parent);
    dlg.Iniciar(sectionId, gantt);
    dlg.exec();
    // Every change was stored while the dialog was open: the picture follows
    // whatever way it was closed.
    return SpecialGantt::StoreSection(db, sectionId, projectFolder, dlg.GetSvg(), dlg.Data(),
                                      dlg.PictureWidth());
}
