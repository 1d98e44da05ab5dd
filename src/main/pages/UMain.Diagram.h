#pragma once
// The diagram page of the main window: the library of diagrams (list, search,
// categories) and the diagram editor with its tool bar, block buttons and
// position boxes. The main window embeds it and listens to its signals.
#include "foundation/UState.h"
#include "main/pages/Page.h"
#include "main/data/Diagram.Data.h"
#include "platform/diagram/Diagram.View.h"

#include <QWidget>
#include <functional>

class QAction;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDgrShadowSelector;
class TDiagramFormatBar;

// What the diagram property dialog edits.
struct TDrawProps {
    int IdCate = 0;
    QString Titulo;
    QString Catego;         // the category text shown in the list
    bool ChangeCat = false; // the dialog added or changed categories
};

// The extension a file-type filter stands for ("Mapa de bits (*.bmp)" gives "bmp"); empty when none.
QString FilterSuffix(const QString& filter);

class TDiagramPage : public TPage {
    Q_OBJECT
public:
    // The page interface of the main window.
    void Add() override { AddDraw(); }
    void Edit() override { EditDraw(); }
    void Delete() override { DeleteDraw(); }
    bool Save() override { return m_state.CurDrawId <= 0 || SaveDrawing(); }
    bool HasUnsavedChanges() const override { return m_state.DrawChanged && m_state.CurDrawId > 0; }
    void CommitOpenEdit() override { m_editor->view()->commitTextEdit(); }
    void Discard() override { setChanged(false); }
    void Print() override { PrintPreview(); }
    void Export(const QString& kind) override;
    void Settings() override { EditSettings(); }
    bool RunCommand(TStripCommand command) override;
    TPageCommands Commands() const override;
    TPageStatus Status() const override;
    void Activate() override;
    int Zoom() const override;
    void ResetZoom() override;
    explicit TDiagramPage(TState& state, QWidget* parent = nullptr);
    ~TDiagramPage() override;

    // The property dialog of a diagram (new: edit false); true on OK. TFDraw unless replaced.
    using PropertyDialog = std::function<bool(bool edit, TDrawProps& props)>;
    void setPropertyDialog(PropertyDialog f) { m_propertyDialog = std::move(f); }
    // The member text dialog of UML class blocks; tests replace it (true on OK).
    std::function<bool(QString& text)> classTextDialog;
    // The file dialogs; tests replace them (empty: cancelled).
    std::function<QString(const QString& dir)> openDiagramFile;
    std::function<QString(const QString& dir, const QString& filter, const QString& ext)> saveFileName;

    // Texts from the language file (also after a language change).
    void LoadCaptions();

    void LoadDraws(const QString& text, int mode, int idCat);
    void FillDrawCategories();
    void SearchDraws();
    void AddDraw();
    void EditDraw();
    void DeleteDraw();
    // Replaces the diagram by a ".dgr" file (asks for one when file is empty).
    void ImportDraw(const QString& file = {});
    // Stores the diagram; false (with the reason shown) when it could not be stored.
    bool SaveDrawing();
    // Unsaved-change question; false when the user cancelled (only while closing).
    bool CheckChangesDrawing(bool closing = false);
    void OpenLinkedDiagram(const QString& text);
    void ExportImage(const QString& file = {});
    void ExportDgr(const QString& file = {});
    void PrintPreview();
    // Commands show their failures in an error box; they never throw.
    // The editor settings dialog; enables saving when accepted.
    void EditSettings();

    // The text cell whose font the bold, italic and underline buttons show (block, cell), or (null, -1).
    QPair<DBlock*, int> CurrentTextCell() const;
    void ApplyFontStyle(int style, bool on); // 0 bold, 1 italic, 2 underline
    void ShowSelectionProps(QGraphicsItem* control);

    // State shared with the main window.
    bool changed() const;
    void setChanged(bool on);
    int currentId() const;
    bool linkedDrawToProject() const { return m_linkedDrawToProject; }
    void setLinkedDrawToProject(bool on) { m_linkedDrawToProject = on; }
    void setLinkImageEnabled(bool on);
    bool readedDraw() const { return m_readedDraw; }

    TDiagramEditor* editor() const { return m_editor; }
    TDiagram* diagram() const { return m_editor->diagram(); }
    QTreeWidget* list() const { return VSTD; }
    QList<QAction*> commands() const;
    QAction* action(const QString& name) const;

signals:
    void changedChanged(bool changed); // navSave enabled or not
    void sectionFigureRefreshed(const QString& file); // the section must be saved again
    void linkImageRequested();                        // a section waits for this diagram
    void linkDrawSectionRequested();                  // this diagram as a figure of the open section

private:
    TState& m_state;
    // The commands; the public ones above show any failure in an error box.
    void doLoadDraws(const QString& text, int mode, int idCat);
    void doFillDrawCategories();
    void doSearchDraws();
    void doAddDraw();
    void doEditDraw();
    void doDeleteDraw();
    void doImportDraw(const QString& file);
    void doExportImage(const QString& file);
    void doExportDgr(const QString& file);
    void doPrintPreview();
    void doEditSettings();
    void doOpenLinkedDiagram(const QString& text);
    void buildLayout();
    void buildEditorBar();
    void buildLeftPanel();
    void buildContextMenu();
    void populateBlockButtons();
    void fillList(const QList<TTData>& rows);
    void sortList();
    void openDiagram(int id);
    void clearEditor();
    void setEditorEnabled(bool on);
    void updateActions();
    void classBlockText(DBlock* b);
    void onSelectionChanged();
    void onMouseUpOnControl(QGraphicsItem* it);
    QAction* makeAction(const QString& name, const QString& lngId, const std::function<void()>& f);
    void guard(const std::function<void()>& f); // exceptions become an error box

    PropertyDialog m_propertyDialog;
    QTreeWidget* VSTD = nullptr;
    QLineEdit* EdSearchDraw = nullptr;
    QComboBox* cbFiltCatDraw = nullptr;
    QToolBar* ToolBarDraws = nullptr;
    QToolBar* ToolBarDiagram = nullptr;
    QToolBar* ToolBarDiagram2 = nullptr;
    QWidget* PanLeftEditor = nullptr;
    QTreeWidget* DiagramBut = nullptr;
    QDoubleSpinBox *posX = nullptr, *posY = nullptr, *sWidth = nullptr, *sHeight = nullptr;
    QToolButton* butZoom = nullptr;
    TDiagramFormatBar* m_format = nullptr;
    TDgrShadowSelector* shadowSelector = nullptr;
    QMenu* PopDrawing = nullptr;
    QMenu *PopZoom = nullptr, *PopAngle = nullptr, *PopAligns = nullptr, *PopPosition = nullptr,
          *PopBlockGroup = nullptr, *PopSourceArrow = nullptr, *PopTargetArrow = nullptr;
    TDiagramEditor* m_editor = nullptr;
    QHash<QString, QAction*> m_actions;
    QList<TTData> m_rows;
    int m_sortCol = -1;
    bool m_sortAsc = true;
    bool m_cambioDraw = false;
    bool m_fReadDrawProp = false;
    bool m_fFillFiltro = false;
    bool m_readedDraw = false;
    bool m_linkedDrawToProject = false;
    QString m_imageFolder; // where the picture export opens: the folder of the last picture
};
