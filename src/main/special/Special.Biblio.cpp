/*
 * Carries out the main window's two bibliography commands: editing one section's references, and
 * editing the project's formats, after which the style sheet and every bibliography list are
 * rebuilt. Every resulting list reaches its section through store, which uses the caller's setHtml
 * when given and writes straight to the database otherwise. Both commands return false when the
 * dialog fails to start or is cancelled, and on any std::exception, whose text is shown in an
 * error dialog.
 */
#include "main/special/Special.Biblio.h"

#include "editors/bibliography/Editors.Biblio.h"
#include "editors/bibliography/Settings.Biblio.h"
#include "platform/Dialogs.h"
#include "foundation/UDM.Biblio.h"
#include "foundation/Section.Type.h"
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
        // A dialog that cannot start is never shown.
        if (!dlg.Iniciar(idSection)) return false;
        if (dlg.exec() != QDialog::Accepted) return false;
        store(setHtml, idSection, dlg.BiblioHTML());
        return true;
    } catch (const std::exception& e) {
        TDialogs::ShowError(QString::fromUtf8(e.what()));
        return false;
    }
}

QString RebuildAfterFormats(int idProject, const SetHtml& setHtml, QStringList* skipped) {
    SqlDatabase& db = DM->Db();
    QString css;
    // The style sheet is made only for the project the data module has open; for any other project
    // CSS becomes NULL and the returned css stays empty.
    if (idProject > 0 && idProject == DM->State().CurProjectId) {
        // The open project: its style sheet is made from the stored formats.
        css = TDM::GetEstiloProject(db, idProject, DM->State().setCurPro, Opciones.setCode);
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
    struct Section {
        int id;
        QString name;
        QString data;
    };
    QList<Section> sections;
    {
        SqlStatement st =
            db.prepare(QStringLiteral("SELECT IDSECTION, NAME, DATA FROM SECTIONS WHERE IDPROJECT = ? AND IDTIPO = ") +
                       TypeSql(SectionType::Bibliography));
        st.bind(1, idProject);
        while (st.next())
            sections.append({int(st.integer(0)), st.text(1), st.isNull(2) ? QString() : st.text(2)});
    }
    // A list whose data cannot be read keeps its text and is named; the others are made.
    QList<QPair<int, QString>> lists;
    for (const Section& s : sections) {
        try {
            lists.append({s.id, Biblio::FillDataBiblio(s.data, formats, LngTexts())});
        } catch (const JsonError& e) {
            if (skipped) *skipped << QStringLiteral("«%1»: %2").arg(s.name, e.message());
        }
    }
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
        // Success here is mrOk, not QDialog::Accepted.
        if (dlg.exec() != TFSetBiblio::mrOk) return false;
        QStringList skipped;
        const QString css = RebuildAfterFormats(idProject, setHtml, &skipped);
        // An empty css, for a project that is not open, is never passed to applyStyles.
        if (applyStyles && !css.isEmpty()) applyStyles(css);
        if (!skipped.isEmpty())
            TDialogs::ShowError(DM->Lng(QStringLiteral("infBiblioSkipped")) + QStringLiteral("\n\n") +
                                skipped.join(QLatin1Char('\n')));
        return true;
    } catch (const std::exception& e) {
        TDialogs::ShowError(QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace SpecialBiblio
