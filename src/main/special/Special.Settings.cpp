/*
 * Decides which settings dialog each page's settings command opens, and runs the app, project and
 * code settings dialogs. After the project and code dialogs it rebuilds the open project's style
 * sheet when their result calls for it. RebuildProjectCss is the shared step. It regenerates
 * PROJECTS.CSS from the project row and the settings the state holds, but only for the project the
 * state has open. It returns the text so that the caller's applyStyles can hand it to the section
 * editor.
 */
#include "main/special/Special.Settings.h"

#include "editors/settings/Settings.App.h"
#include "editors/settings/Settings.Code.h"
#include "editors/settings/Settings.Common.h"
#include "editors/settings/Settings.Pro.h"
#include "foundation/UDM.h"
#include "editors/shared/Code.Editor.h"
#include "foundation/SharedTexts.h"
#include "main/document/Section.Kinds.h"

namespace SpecialSettings {

namespace {
// idProject is the open project (whose settings the state holds) and its row exists.
bool projectRowReady(TDM& dm, int idProject) {
    // Ids of 0 or less, and any project other than the state's current one, are refused, since the
    // sheet is built from the state's setCurPro.
    if (idProject <= 0 || idProject != dm.State().CurProjectId) return false;
    SqlStatement st = dm.Db().prepare(QStringLiteral("SELECT 1 FROM PROJECTS WHERE IDPROJECT = ?"));
    st.bind(1, idProject);
    // True only when the SELECT yields a row.
    return st.next();
}
} // namespace

TSettingsDialog DialogFor(TPantalla page, int projectTab, int curProjectId, int curSectionId, int sectionType) {
    switch (page) {
    case paHome:
        return TSettingsDialog::App;
    case paDiagram:
        return TSettingsDialog::Diagram;
    case paCode:
        return TSettingsDialog::Code;
    case paProjects:
        // Tab 0 is the project list: the project dialog opens only while a project is open.
        if (projectTab == 0) return curProjectId > 0 ? TSettingsDialog::Project : TSettingsDialog::None;
        // On the sections tab, nothing opens without an open section.
        if (curSectionId <= 0) return TSettingsDialog::None;
        // The open section's kind picks the dialog through its settings route.
        switch (SectionKinds::Settings(sectionType)) {
        case SectionKinds::SettingsRoute::Project:
            return curProjectId > 0 ? TSettingsDialog::Project : TSettingsDialog::None;
        case SectionKinds::SettingsRoute::Bibliography:
            return TSettingsDialog::Bibliography;
        case SectionKinds::SettingsRoute::None:
            return TSettingsDialog::None;
        }
        // Reached only for a route value outside the three cases above.
        return TSettingsDialog::None;
    default:
        return TSettingsDialog::None;
    }
}

int EditAppSettings(QWidget* parent) {
    TFSettingsApp dlg(parent);
    dlg.Iniciar();
    return dlg.exec();
}

QString RebuildProjectCss(TDM& dm, int idProject) {
    // An empty return means nothing was stored; callers then skip applyStyles.
    if (!projectRowReady(dm, idProject)) return {};
    // Combines the project row with setCurPro and the global code settings, so code-settings
    // changes also reach this sheet.
    const QString css = TDM::GetEstiloProject(dm.Db(), idProject, dm.State().setCurPro, Opciones.setCode);
    SqlStatement st = dm.Db().prepare(QStringLiteral("UPDATE PROJECTS SET CSS = ? WHERE IDPROJECT = ?"));
    st.bind(1, css);
    st.bind(2, idProject);
    st.run();
    return css;
}

int EditProjectSettings(QWidget* parent, TDM& dm, int idProject, const QString& projectFolder,
                        const TApplyStyles& applyStyles) {
    TState& state = dm.State();
    // Cleared before the dialog so that afterwards the flags show only what this run changed.
    state.ClearDocumentChanges();
    TFSettingsPro dlg(parent);
    dlg.Iniciar(dm.Db(), idProject, state.setCurPro, Opciones.setPro, projectFolder);
    const int result = dlg.exec();
    // A designed header or footer and the tag values are stored even when the
    // dialog is cancelled afterwards.
    state.fChangeHeadFoot = dlg.HeadFootChanged();
    state.fChangeNumbering = dlg.NumberingChanged();
    state.fChangeRepTag = dlg.RepTagChanged();
    // The style sheet carries the header and footer rules.
    if (result == mrOk || state.fChangeHeadFoot) {
        const QString css = RebuildProjectCss(dm, idProject);
        // applyStyles may be an empty function; an empty sheet, meaning another project, is never
        // applied.
        if (applyStyles && !css.isEmpty()) applyStyles(css);
    }
    return result;
}

int EditCodeSettings(QWidget* parent, TDM& dm, TCodeEditor* editor, int idProject,
                     const TApplyStyles& applyStyles) {
    TFSetCode dlg(parent);
    dlg.Iniciar(Opciones.setCode);
    const int result = dlg.exec();
    // Any result other than mrOk returns at once, leaving the editor and the sheet untouched.
    if (result != mrOk) return result;
    // editor may be null, as when no code editor exists.
    if (editor) editor->ApplyEditorSettings(Opciones.setCode);
    if (idProject > 0) {
        SqlStatement st = dm.Db().prepare(QStringLiteral("SELECT COUNT(*) FROM CODEPRO WHERE IDPROJECT = ?"));
        st.bind(1, idProject);
        // The sheet is rebuilt only when the project has at least one CODEPRO row.
        if (st.next() && st.integer(0) > 0) {
            const QString css = RebuildProjectCss(dm, idProject);
            if (applyStyles && !css.isEmpty()) applyStyles(css);
        }
    }
    return result;
}

} // namespace SpecialSettings
