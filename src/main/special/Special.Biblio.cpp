#include "main/special/Special.Biblio.h"

#include "editors/Editors.Biblio.h"
#include "editors/Settings.Biblio.h"
#include "platform/Dialogs.h"
#include "foundation/UDM.Biblio.h"
#include "foundation/UDM.h"
#include "main/document/Section.Edit.h"
#include "platform/Sqlite.h"

#include <QList>

namespace SpecialBiblio {

namespace {

void store(const SetHtml& setHtml, int idSection, const QString& html) {
    if (setHtml) setHtml(idSection, html);
    else SectionEdit::SetSectionHtml(DM->Db(), idSection, html, false);
}

} // namespace

bool EditBibliography(QWidget* parent, int idSection, const SetHtml& setHtml) {
    if (idSection <= 0 || !DM) return false;
    try {
        TFBiblio dlg(parent);
        if (!dlg.Iniciar(idSection)) return false;
        if (dlg.exec() != QDialog::Accepted) return false;
        store(setHtml, idSection, dlg.BiblioHTML());
        return true;
    } catch (const std::exception& e) {
        TDialogs::ShowError(QString::fromUtf8(e.what()));
        return false;
    }
}

QString RebuildAfterFormats(int idProject, const SetHtml& setHtml) {
    SqlDatabase& db = DM->Db();
    QString css;
    if (idProject > 0 && idProject == DM->State().CurProjectId) {
        // The open project: its style sheet is made from the stored formats.
        css = TDM::GetEstiloProject(db, idProject, DM->State().setCurPro);
        SqlStatement st = db.prepare(QStringLiteral("UPDATE PROJECTS SET CSS = ? WHERE IDPROJECT = ?"));
        st.bind(1, css);
        st.bind(2, idProject);
        st.run();
    } else {
        SqlStatement st = db.prepare(QStringLiteral("UPDATE PROJECTS SET CSS = NULL WHERE IDPROJECT = ?"));
        st.bind(1, idProject);
        st.run();
    }
    const JsonValue formats = Biblio::GetJsonBiblio(db, idProject);
    QList<QPair<int, QString>> sections;
    {
        SqlStatement st =
            db.prepare(QStringLiteral("SELECT IDSECTION, DATA FROM SECTIONS WHERE IDPROJECT = ? AND IDTIPO = 7"));
        st.bind(1, idProject);
        while (st.next())
            sections.append({int(st.integer(0)), st.isNull(1) ? QString() : st.text(1)});
    }
    // Every list is made before any is stored: unreadable data stores nothing.
    QList<QPair<int, QString>> lists;
    for (const auto& [id, data] : sections)
        lists.append({id, Biblio::FillDataBiblio(data, formats)});
    for (const auto& [id, html] : lists)
        store(setHtml, id, html);
    return css;
}

bool EditBiblioFormats(QWidget* parent, int idProject, int idSection, const ApplyStyles& applyStyles,
                       const SetHtml& setHtml) {
    if (idProject <= 0 || !DM) return false;
    try {
        TFSetBiblio dlg(parent);
        if (!dlg.Iniciar(idProject, idSection)) return false;
        if (dlg.exec() != TFSetBiblio::mrOk) return false;
        const QString css = RebuildAfterFormats(idProject, setHtml);
        if (applyStyles && !css.isEmpty()) applyStyles(css);
        return true;
    } catch (const std::exception& e) {
        TDialogs::ShowError(QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace SpecialBiblio
