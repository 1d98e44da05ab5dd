#include "main/special/Special.Gantt.Core.h"

#include "editors/Gantt.Svg.h"
#include "foundation/UDM.h"
#include "foundation/Utils.h"
#include "main/document/Document.Builders.h"
#include "main/document/Section.Html.h"
#include "platform/Sqlite.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace SpecialGantt {

namespace {
QString WriteFailed(const QString& file, const QString& reason) {
    const QString text = DM ? DM->Lng(QStringLiteral("infWriteFileFailed")) : QStringLiteral("infWriteFileFailed");
    return text + QLatin1Char(' ') + QDir::toNativeSeparators(file) + QStringLiteral(" (") + reason +
           QLatin1Char(')');
}
} // namespace

QString PictureFile(const QString& projectFolder, int sectionId) {
    return projectFolder + SectionHtml::GanttFileName(sectionId);
}

void WritePicture(const QString& file, const QString& svg) {
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder)) throw FileError(WriteFailed(file, folder).toStdString());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) throw FileError(WriteFailed(file, out.errorString()).toStdString());
    out.write("\xEF\xBB\xBF", 3);
    out.write(svg.toUtf8());
    if (!out.commit()) throw FileError(WriteFailed(file, out.errorString()).toStdString());
}

QString StoreSection(SqlDatabase& db, int sectionId, const QString& projectFolder, const QString& svg,
                     const QString& data, int width) {
    if (sectionId <= 0) return {};
    const QString html = DocBuild::GanttHtml(width, sectionId, projectFolder);
    {
        SqlTransaction tr(db);
        SqlStatement st = db.prepare(QStringLiteral("UPDATE SECTIONS SET DATA = ? WHERE IDSECTION = ?"));
        st.bind(1, data);
        st.bind(2, sectionId);
        st.run();
        DocBuild::StoreSectionHtml(db, sectionId, html);
        tr.commit();
    }
    WritePicture(PictureFile(projectFolder, sectionId), svg);
    return html;
}

bool EnsurePicture(SqlDatabase& db, int sectionId, const QString& projectFolder, const JsonValue& gantt) {
    if (sectionId <= 0) return false;
    const QString file = PictureFile(projectFolder, sectionId);
    if (QFileInfo::exists(file)) return false;
    WritePicture(file, GanttPlan::Svg(db, sectionId, GanttPlan::PlanRange(db, sectionId), gantt));
    return true;
}

} // namespace SpecialGantt
