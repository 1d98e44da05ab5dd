/*
 * Keeps a Gantt section's stored plan, its HTML and its SVG picture file in step. StoreSection
 * runs three steps inside one transaction: it writes DATA and the HTML, then removes any former
 * picture. Only after the commit does it write the new picture. EnsurePicture and
 * EnsureProjectPictures draw pictures that are found missing, working from the stored plan. File
 * failures are thrown as FileError.
 */
#include "main/special/Special.Gantt.Core.h"

#include "editors/plans/Gantt.Svg.h"
#include "foundation/Utils.h"
#include "main/document/Document.Builders.h"
#include "main/document/Section.Html.h"
#include "foundation/Section.Type.h"
#include "platform/Sqlite.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace SpecialGantt {

QString PictureFile(const QString& projectFolder, int sectionId) {
    return projectFolder + SectionHtml::GanttFileName(sectionId);
}

void WritePicture(const QString& file, const QString& svg) {
    // mkpath creates every missing parent folder; its result is not checked, so a failure shows up
    // as the write error below.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QString error;
    // The mark is prepended as raw bytes ahead of the UTF-8 text of the SVG.
    if (!WholeFile::Write(file, QByteArrayLiteral("\xEF\xBB\xBF") + svg.toUtf8(), &error))
        throw FileError(error.toStdString());
}

QString StoreSection(SqlDatabase& db, int sectionId, const QString& projectFolder, const QString& svg,
                     const QString& data, int width) {
    // An id of 0 or less stores nothing and returns an empty string.
    if (sectionId <= 0) return {};
    // Built before the transaction begins, so a failure here leaves the database untouched.
    const QString html = DocBuild::GanttHtml(width, sectionId, projectFolder);
    const QString picture = PictureFile(projectFolder, sectionId);
    {
        // The DATA update, the HTML and the removal of the former picture share this transaction,
        // committed only once all three have succeeded.
        SqlTransaction tr(db);
        SqlStatement st = db.prepare(QStringLiteral("UPDATE SECTIONS SET DATA = ? WHERE IDSECTION = ?"));
        st.bind(1, data);
        st.bind(2, sectionId);
        st.run();
        DocBuild::StoreSectionHtml(db, sectionId, html);
        // The former picture goes before the plan changes: a crash at any point
        // leaves either a picture of the stored plan or none, and a missing one
        // is drawn again from the stored plan when the section is shown.
        if (QFileInfo::exists(picture) && !QFile::remove(picture))
            throw FileError(
                WholeFile::FailureText(picture, QStringLiteral("no se puede borrar la imagen anterior")).toStdString());
        tr.commit();
    }
    // Written after the commit: a failure here throws with DATA and HTML already stored, and
    // EnsurePicture later draws the missing file.
    WritePicture(picture, svg);
    return html;
}

bool EnsurePicture(SqlDatabase& db, int sectionId, const QString& projectFolder, const JsonValue& gantt) {
    if (sectionId <= 0) return false;
    const QString file = PictureFile(projectFolder, sectionId);
    // An existing file is kept as it is; false means nothing was written.
    if (QFileInfo::exists(file)) return false;
    // Draws the plan over the range PlanRange gives for this section, with the project's Gantt
    // settings.
    WritePicture(file, GanttPlan::Svg(db, sectionId, GanttPlan::PlanRange(db, sectionId), gantt));
    return true;
}

JsonValue PlanSettings(const JsonValue& projectSettings) {
    // Settings that are not a JSON object, or that lack "Gantt", give an empty object.
    if (projectSettings.is_object()) {
        const auto it = projectSettings.find("Gantt");
        if (it != projectSettings.end()) return *it;
    }
    return JsonValue::object();
}

QStringList EnsureProjectPictures(SqlDatabase& db, int projectId, const QString& projectFolder,
                                  const JsonValue& gantt) {
    QStringList failures;
    // No project or an empty folder gives an empty list without querying.
    if (projectId <= 0 || projectFolder.isEmpty()) return failures;
    // Rows are collected and the statement closed before any drawing, since EnsurePicture reads
    // the same database.
    QList<QPair<int, QString>> plans;
    {
        SqlStatement s = db.prepare(QStringLiteral("SELECT IDSECTION,NAME FROM SECTIONS WHERE IDPROJECT = ? "
                                                   "AND IDTIPO = ? AND STATE = 1 ORDER BY IDSECTION"));
        s.bind(1, projectId);
        s.bind(2, static_cast<int>(SectionType::Gantt));
        while (s.next())
            plans << qMakePair(static_cast<int>(s.integer(0)), s.text(1));
    }
    for (const auto& [id, name] : plans) {
        // Each section's failure is caught and recorded so the rest are still drawn; two failing
        // sections give two "name: reason" entries.
        try {
            EnsurePicture(db, id, projectFolder, gantt);
        } catch (const std::exception& e) {
            failures << name + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
    }
    return failures;
}

} // namespace SpecialGantt
