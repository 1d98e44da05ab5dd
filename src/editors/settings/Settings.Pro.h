#pragma once
// The document settings of one project: its paragraph styles, the page,
// Gantt, CSV and numbering options, the running header and footer, and the
// values of its replacement tags. Styles and options are stored when the
// dialog is accepted; a designed header or footer is stored as soon as its
// designer is accepted, and a tag value as soon as its cell is left.
#include "editors/settings/Settings.Pro.Core.h"
#include "platform/Json.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class SqlDatabase;
class TColorPick;

class TFSettingsPro : public QDialog {
    Q_OBJECT
public:
    explicit TFSettingsPro(QWidget* parent = nullptr);
    // The project `idProject` of `db`; setCurPro is its settings object (read
    // here, written on accept), setPro the application's document words,
    // projectFolder (ending with "/") the folder of its files.
    void Iniciar(SqlDatabase& db, int idProject, JsonValue& setCurPro, const JsonValue& setPro,
                 const QString& projectFolder);

    // What the dialog changed (for the caller's document flags). The header or
    // footer and the tag values are stored even when the dialog is cancelled
    // afterwards; the numbering only on accept.
    bool HeadFootChanged() const { return m_headFootChanged; }
    bool NumberingChanged() const { return m_numberingChanged; }
    bool RepTagChanged() const { return m_repTagChanged; }
    // The styles being edited.
    const JsonValue& Styles() const { return m_styles; }
    // The index in "styles" of the style being edited; -1 for none.
    int CurrentStyle() const { return m_cur; }

    // Style commands (the buttons).
    void AddStyle();
    void RenameStyle();
    void DeleteStyle();
    void SameBorders();
    // Opens the header (true) or footer designer.
    void EditBand(bool header);
    // Selects the tree entry of a style index.
    void SelectStyle(int index);
    QString PreviewCss() const;

    QTabWidget* pages;
    // Styles page.
    QTreeWidget* TVStyles;
    QPushButton *butAddStyle, *butRenameStyle, *butDeleteStyle, *butSame, *butAceptar;
    QWidget* panStyle;
    QCheckBox *ckBold, *ckItalic, *ckUnderline, *ckFillBackGround;
    QFontComboBox* RzFontList;
    QSpinBox *seFontSize, *seTextIndent;
    QDoubleSpinBox* numLineHeight;
    TColorPick *butColor, *butBColor;
    QComboBox* cbAlign;
    QSpinBox *seMargTop, *seMargLeft, *seMargRight, *seMargBot, *sePadTop, *sePadLeft, *sePadRight, *sePadBot;
    QSpinBox *seSizeBoTop, *seSizeBoLeft, *seSizeBoRig, *seSizeBoBot;
    TColorPick *bColorBoTop, *bColorBoLeft, *bColorBoRig, *bColorBoBot;
    QComboBox *cbBStyleTop, *cbBStyleLeft, *cbBStyleRig, *cbBStyleBot;
    QLineEdit *edPre, *edPost;
    QTextBrowser* HtPreview;
    // Options page.
    QComboBox *cbPageSize, *cbPageOrient;
    QSpinBox *SEPMTop, *SEPMLeft, *SEPMRight, *SEPMBot;
    QLineEdit *edSymWorker, *edSymHour, *edSymDay, *edCSVTrueValue, *edCSVFalseValue;
    QCheckBox *ckShowWorkers, *ckShowHour, *ckShowDay, *ckCalcOnlyWorkingDays, *ckAutoNumbersSec,
        *ckAutoNumbersHead;
    QDoubleSpinBox* numHoursWorkingDay;
    QPushButton *butHeader, *butFooter;
    // Replacement tags page.
    QTableWidget* gridTags;

public:
    void accept() override;
    void done(int result) override;

private:
    QWidget* buildStylesPage();
    QWidget* buildOptionsPage();
    QWidget* buildTagsPage();
    void wireStyleControls();
    void fillOptions();
    void TagEdited(int row, int column);
    ProSettings::TDocOptions readOptions() const;
    // Whether OK would store options or styles (tags and header or footer
    // are stored as they are edited).
    bool HasChanges() const;
    void rebuildTree(int selectIndex);
    void onTreeSelection();
    void fillStyle();
    void refreshPreview();
    JsonValue* selected();
    void setValue(const char* key, const JsonValue& v, bool checkReading = true);

    SqlDatabase* m_db = nullptr;
    int m_idProject = 0;
    JsonValue* m_setCurPro = nullptr;
    JsonValue m_set = JsonValue::object(); // the settings being edited
    JsonValue m_setPro = JsonValue::object();
    QString m_folder;
    JsonValue m_styles = JsonValue::object();
    QString m_storedStyles;
    ProSettings::TSectionCounts m_counts;
    QList<ProSettings::TRepTag> m_tags;
    int m_cur = -1;
    bool m_reading = false;
    double m_hourDayShown = 0; // hours per day as first shown (the box rounds)
    bool m_headFootChanged = false, m_numberingChanged = false, m_repTagChanged = false;
    bool m_fillingTags = false;
};
