#pragma once
// The editor of a use-case section: its use cases with their flow of events
// and include/extend links (list page), and its use-case diagrams (diagrams
// page). Rows are written to the database through the queries of
// TUseCaseData; every diagram save also writes the picture USC<id>.png into
// the project folder. Edits still pending and an unsaved diagram are stored
// when the dialog closes.
#include <QDialog>

#include <memory>

class QAction;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolBar;
class SqlDatabase;
class TDBNavigator;
class TDiagram;
class TDiagramEditor;
class TDiagramFormatBar;
class TLookupDelegate;
class TUseCaseData;
class DBlock;

class TFUserCase : public QDialog {
    Q_OBJECT
public:
    explicit TFUserCase(QWidget* parent = nullptr);
    ~TFUserCase() override;

    // Opens the section's rows: the project's actors, the section's use cases
    // and diagrams. Pictures go to projectFolder (ending with "/").
    void Iniciar(SqlDatabase& db, int IdProject, int IdSection, const QString& projectFolder);
    TUseCaseData* Data() const { return m_data.get(); }

    // Commands of the buttons.
    void butAddClick();
    void butDeleteClick();
    void butAceptarClick();
    void butActorsClick();
    // Saves the canvas into the current diagram row and its picture.
    void DiagramSaveExecute();
    // Posts every pending edit.
    void PostPending();

    TDiagram* diagram() const;
    TDiagramEditor* canvas() const { return Diagram; }
    void done(int r) override;

    QTabWidget* Page = nullptr;
    QWidget *TabList = nullptr, *TabDrawing = nullptr;
    QTableView *gridUseCase = nullptr, *gridInclude = nullptr, *gridExtend = nullptr, *gridSteps = nullptr;
    QTableView* gridDiagrams = nullptr;
    QLineEdit *edCode = nullptr, *edVers = nullptr, *edName = nullptr;
    QPlainTextEdit *memPreCond = nullptr, *memPostCond = nullptr, *memDescrip = nullptr;
    QPlainTextEdit *memAction = nullptr, *memSystem = nullptr;
    QLineEdit *edDrawCode = nullptr, *edDrawVers = nullptr, *edDrawName = nullptr;
    QPushButton *butAdd = nullptr, *butDelete = nullptr, *butAceptar = nullptr, *butActors = nullptr;
    TDBNavigator *navInclude = nullptr, *navExtend = nullptr, *navSteps = nullptr;
    TLookupDelegate *lookupInclude = nullptr, *lookupExtend = nullptr, *lookupActor = nullptr;
    TDiagramEditor* Diagram = nullptr;
    QToolBar* ToolsDiagram = nullptr;
    QToolBar* BarFormat = nullptr;
    QAction* DiagramSave = nullptr;
    TDiagramFormatBar* Format() const { return m_format; }
    QAction *acBold = nullptr, *acItalic = nullptr, *acUnderline = nullptr;
    QAction *acCopy = nullptr, *acCut = nullptr, *acPaste = nullptr;
    QAction *acSourceArrow = nullptr, *acTargetArrow = nullptr;
    QMenu* PopDrawing = nullptr;

    // The text cell the format bar works on: the cell being edited, else the
    // default (or next visible) cell of the first selected control.
    QPair<DBlock*, int> CurrentTextCell() const;
    // Toggles bold (0), italic (1) or underline (2).
    void ApplyFontStyle(int style, bool on);
    void UpdateDiagramActions();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildListPage();
    void buildDrawingPage();
    void buildDiagramTools();
    void buildFormatBar();
    void buildContextMenu();
    void bindData();
    void onCambioRegistro(int aTipo, int aValue);
    void loadDiagram();
    void updateAccept();
    void updateCanvas();
    void onPageChanged(int index);
    void showSelectionFormat();

    SqlDatabase* m_db = nullptr;
    std::unique_ptr<TUseCaseData> m_data;
    QString m_projectFolder;
    QByteArray mes; // a drawing on its way between the canvas and the blob column
    TDiagramFormatBar* m_format = nullptr;
};
