#pragma once
// The editor of a Gantt plan: the activities of one section in a tree grouped
// by task, with a bar per activity on a day scale. Every accepted change and
// every deletion is stored at once; after the dialog has closed the caller
// takes the picture (GetSvg), the section JSON (Data) and the width box.
#include "editors/plans/Editors.Gantt.Core.h"
#include "editors/plans/Editors.Gantt.View.h"
#include "platform/Json.h"

#include <QDialog>

class QAction;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class SqlDatabase;
class TColorButton;

class TFGantt : public QDialog {
    Q_OBJECT
public:
    explicit TFGantt(SqlDatabase& db, QWidget* parent = nullptr);

    // Loads the plan of section idSec with the "Gantt" object of the project's
    // settings (workingDays, hourDay, symDay and the picture's flags).
    void Iniciar(int idSec, const JsonValue& ganttSettings);
    // The picture of the plan over the range last shown; valid after closing.
    QString GetSvg();
    // The section JSON to store.
    QString Data() const { return jsonGantt.data(); }

    // The activity in the edit controls (0 while a new one is entered).
    int CurrentActivity() const { return fIdAct; }
    GanttView::Scale Range() const { return fScale; }
    // The width of the picture in the section.
    int PictureWidth() const;

    QSpinBox* seGanttWidth;
    QLineEdit* edActivity;
    QComboBox* cbTask;
    QComboBox* cbPriorActivity;
    QDateEdit* DTDesde;
    QDateEdit* DTHasta;
    QSpinBox* numPersons;
    QDoubleSpinBox* numHours;
    TColorButton* butColor;
    QPlainTextEdit* MemComent;
    QTreeWidget* TreeGantt;
    QLabel* panCaption;
    QLabel* lbMinDate;
    QLabel* lbMaxDate;
    QAction* addGantt;
    QAction* aceptarGantt;
    QAction* delGantt;
    QAction* cancelGantt;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    QString lng(const char* id) const;
    void fillTree();
    void RefreshRange();
    void updateScale();
    void ShowDayCount();
    void FillPriorActivities(int linkId);
    void ShowActivity(const TTGanttAc& row);
    void MarkEdited();
    void selectTask(int idTask);
    QTreeWidgetItem* NodeTask(int idTask) const;
    QTreeWidgetItem* addGroupRow(int idTask);
    void setEntryState(bool editing);
    void clearControls();

    void addGanttExecute();
    void aceptarGanttExecute();
    void delGanttExecute();
    void cancelGanttExecute();
    void onSelection();
    void onStartChanged();
    // Start never after end: the field not moved follows the one that was.
    void keepRange(QDateEdit* moved);
    void onEndChanged();
    void onPersonsChanged();
    void recomputeHours();
    // Runs a command behind Guarded; after an error the activity being
    // edited no longer counts as changed, and the dialog stays usable.
    template <typename F> void runCommand(F&& f);

    SqlDatabase& m_db;
    int aIdSec = 0;
    int fIdAct = 0;
    int fIdTask = 0;
    bool fCambio = false;
    GanttView::Scale fScale;
    JsonValue fGantt = JsonValue::object();
    GanttEdit::SectionJson jsonGantt;
    GanttView::ScaleHeader* m_header = nullptr;
};
