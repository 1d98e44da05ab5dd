// The diagrams page of the use-case editor: the canvas, its tool column, the
// text-format bar, the context menu and the grid of the section's diagrams.
#include "editors/shared/Diagram.FormatBar.h"
#include "editors/shared/Editors.Cards.h"
#include "editors/structured/Editors.DataControls.h"
#include "editors/structured/Editors.UserCase.Data.h"
#include "editors/structured/Editors.UserCase.h"
#include "platform/QueryModel.h"
#include "platform/diagram/Diagram.View.h"
#include "platform/diagram/Diagram.BarIcons.h"
#include "platform/ToolBarOverflow.h"

#include <QAction>
#include <QActionGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace EditorCards;

namespace {
// A small picture of a tool's element.
QIcon toolIcon(int kind) {
    // Draws on a transparent 22-pixel square. kind is the index of the tool in buildDiagramTools'
    // table: 0 actor, 1 use-case ellipse, 2 system box, 3 communication line, 4 and 5 dashed
    // arrows lettered E (extend) and I (include), and anything else the letter T for text.
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.4));
    switch (kind) {
    case 0: // actor
        p.drawEllipse(QPointF(11, 5), 3, 3);
        p.drawLine(QPointF(11, 8), QPointF(11, 14));
        p.drawLine(QPointF(6, 10), QPointF(16, 10));
        p.drawLine(QPointF(11, 14), QPointF(7, 20));
        p.drawLine(QPointF(11, 14), QPointF(15, 20));
        break;
    case 1: p.drawEllipse(QRectF(2, 6, 18, 10)); break;
    case 2: p.drawRect(QRectF(3, 3, 16, 16)); break;
    case 3: p.drawLine(QPointF(3, 19), QPointF(19, 3)); break;
    case 4:
    case 5:
        p.setPen(QPen(Qt::black, 1.4, Qt::DashLine));
        p.drawLine(QPointF(3, 19), QPointF(19, 3));
        p.setPen(QPen(Qt::black, 1.4));
        p.drawLine(QPointF(19, 3), QPointF(13, 4));
        p.drawLine(QPointF(19, 3), QPointF(18, 9));
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 6));
        p.drawText(QRect(0, 12, 12, 10), Qt::AlignCenter, kind == 4 ? QStringLiteral("E") : QStringLiteral("I"));
        break;
    default:
        p.setFont(QFont(QStringLiteral("DejaVu Serif"), 13, QFont::Bold));
        p.drawText(QRect(0, 0, 22, 22), Qt::AlignCenter, QStringLiteral("T"));
    }
    return QIcon(pm);
}

// The two tables run side by side: the menu id at index i goes with the shape at index i. Each
// holds eight entries, which buildContextMenu's loop of 8 relies on.
const char* const kArrowIds[] = {"edgNone", "SolidArrow", "LineArrow",     "Ellipse",
                                 "Rectangle", "Diamond",  "angledDiamond", "halfLine"};
const int kArrowShapes[] = {asNone,     asSolidArrow, asLineArrow,     asEllipse,
                            asRectangle, asDiamond,   asAngledDiamond, asHalfLine};
} // namespace

TDiagram* TFUserCase::diagram() const {
    return Diagram->diagram();
}

void TFUserCase::buildDrawingPage() {
    RegisterDiagramBlocks();
    Diagram = new TDiagramEditor(TabDrawing);
    Diagram->setObjectName(QStringLiteral("Diagram"));
    // The settings are copied, changed and set back as a whole, and refreshSettings then makes the
    // editor show them: grid snapping on with the grid hidden, no rulers, an A4 page and equal
    // margins on all four sides.
    DSettings s = diagram()->settings();
    s.snapGrid.active = true;
    s.snapGrid.visible = false;
    s.leftRuler.visible = false;
    s.topRuler.visible = false;
    s.paperId = QPageSize::A4;
    s.orientation = 0;
    s.marginTop = s.marginLeft = s.marginRight = s.marginBottom = 25.4;
    diagram()->setSettings(s);
    Diagram->refreshSettings();
    Diagram->view()->setZoom(100);
    connect(diagram(), &TDiagram::modified, this, [this] {
        DiagramSave->setEnabled(true);
        // A diagram row that is still being added has no id to be saved under
        // when the user moves away: the first change stores it.
        if (Data()->QyUseCaseDraw->State() == QueryState::Insert) Guarded([this] { DiagramSaveExecute(); });
    });
    // A new selection changes whether the arrow entries apply and which font the format bar shows.
    connect(diagram(), &TDiagram::orderedSelectionChanged, this, [this] {
        UpdateDiagramActions();
        showSelectionFormat();
    });

    buildDiagramTools();
    buildFormatBar();
    buildContextMenu();

    gridDiagrams = new QTableView(TabDrawing);
    gridDiagrams->setObjectName(QStringLiteral("gridDiagrams"));
    gridDiagrams->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridDiagrams->setSelectionMode(QAbstractItemView::SingleSelection);
    gridDiagrams->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridDiagrams->verticalHeader()->setVisible(false);
    gridDiagrams->verticalHeader()->setDefaultSectionSize(22);
    gridDiagrams->horizontalHeader()->setStretchLastSection(true);
    // The grid shows CODE, VERS and NAME of QyUseCaseDraw through QueryModel, under the captions
    // of the matching labels.
    auto* m = new QueryModel(Data()->QyUseCaseDraw, gridDiagrams);
    m->setColumns({{QStringLiteral("CODE"), Lng(QStringLiteral("fdeCode")), true},
                   {QStringLiteral("VERS"), Lng(QStringLiteral("hgrVersion")), true},
                   {QStringLiteral("NAME"), Lng(QStringLiteral("edbName")), true}});
    m->attach(gridDiagrams);
    gridDiagrams->setColumnWidth(0, 90);
    gridDiagrams->setColumnWidth(1, 70);
    edDrawCode = new QLineEdit(TabDrawing);
    edDrawCode->setObjectName(QStringLiteral("edDrawCode"));
    edDrawVers = new QLineEdit(TabDrawing);
    edDrawVers->setObjectName(QStringLiteral("edDrawVers"));
    edDrawName = new QLineEdit(TabDrawing);
    edDrawName->setObjectName(QStringLiteral("edDrawName"));
    // The code, version and name edits are linked to those fields of the current diagram row.
    new TFieldLink(Data()->QyUseCaseDraw, QStringLiteral("CODE"), edDrawCode, 30);
    new TFieldLink(Data()->QyUseCaseDraw, QStringLiteral("VERS"), edDrawVers, 20);
    new TFieldLink(Data()->QyUseCaseDraw, QStringLiteral("NAME"), edDrawName, 80);

    // The grid spans five rows on the left; labels and edits stand in two columns on the right,
    // and only row 4 stretches.
    auto* bottom = new QGridLayout;
    bottom->addWidget(gridDiagrams, 0, 0, 5, 1);
    bottom->addWidget(new QLabel(Lng(QStringLiteral("fdeCode")), TabDrawing), 0, 1);
    bottom->addWidget(new QLabel(Lng(QStringLiteral("hgrVersion")), TabDrawing), 0, 2);
    bottom->addWidget(edDrawCode, 1, 1);
    bottom->addWidget(edDrawVers, 1, 2);
    bottom->addWidget(new QLabel(Lng(QStringLiteral("edbName")), TabDrawing), 2, 1, 1, 2);
    bottom->addWidget(edDrawName, 3, 1, 1, 2);
    bottom->setColumnStretch(0, 3);
    bottom->setColumnStretch(1, 1);
    bottom->setColumnStretch(2, 1);
    bottom->setRowStretch(4, 1); // labels stay on their edits
    // The grid is capped at 130 pixels, so extra page height goes to the canvas row, which is the
    // only stretching row of the page.
    gridDiagrams->setMaximumHeight(130);

    // The format bar sits above the canvas and the tool column to its left; only the canvas takes
    // extra width.
    auto* centre = new QVBoxLayout;
    centre->addWidget(BarFormat);
    centre->addWidget(Diagram, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(ToolsDiagram);
    top->addLayout(centre, 1);
    auto* lay = new QVBoxLayout(TabDrawing);
    lay->addLayout(top, 1);
    lay->addLayout(bottom);
}

void TFUserCase::buildDiagramTools() {
    TDiagram* d = diagram();
    TDiagramView* v = Diagram->view();
    ToolsDiagram = new QToolBar(TabDrawing);
    ToolBarOverflow::Install(ToolsDiagram);
    ToolsDiagram->setObjectName(QStringLiteral("ToolsDiagram"));
    ToolsDiagram->setOrientation(Qt::Vertical);
    // Icons of 18 pixels keep the whole column, at its full height, inside a
    // dialog that fits a screen 768 pixels high.
    ToolsDiagram->setIconSize(QSize(18, 18));
    // add makes an action with a standard icon, puts it on the tool column and returns it for
    // further setup.
    auto add = [&](const QString& name, const QString& lngId, const QKeySequence& key, QStyle::StandardPixmap icon,
                   const std::function<void()>& fn) {
        QAction* a = MakeAction(this, name, lngId, key, fn);
        a->setIcon(style()->standardIcon(icon));
        ToolsDiagram->addAction(a);
        return a;
    };
    DiagramSave = add(QStringLiteral("DiagramSave"), QStringLiteral("uscSaveDiagram"),
                      QKeySequence(Qt::CTRL | Qt::Key_S), QStyle::SP_DialogSaveButton, [this] { DiagramSaveExecute(); });
    // As with undo below, an open text edit is committed before the selection is deleted.
    QAction* del = add(QStringLiteral("acDiaDelete"), QStringLiteral("praDelete"), QKeySequence(Qt::ALT | Qt::Key_Delete),
                       QStyle::SP_DialogDiscardButton, [d, v] {
                           v->commitTextEdit();
                           d->deleteSelection();
                       });
    // WidgetWithChildrenShortcut marks this action for the move onto TabDrawing further down.
    del->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Undo and redo rebuild the controls: text being typed becomes a step first.
    QAction* undo = add(QStringLiteral("acDiaUndo"), QStringLiteral("praUndo"), {}, QStyle::SP_ArrowBack, [d, v] {
        v->commitTextEdit();
        d->undoStack()->undo();
    });
    QAction* redo = add(QStringLiteral("acDiaRedo"), QStringLiteral("praRedo"), {}, QStyle::SP_ArrowForward, [d, v] {
        v->commitTextEdit();
        d->undoStack()->redo();
    });
    // Both start disabled and then follow the undo stack's canUndo and canRedo signals.
    undo->setEnabled(false);
    redo->setEnabled(false);
    connect(d->undoStack(), &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
    connect(d->undoStack(), &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
    add(QStringLiteral("acDiaSendToBack"), QStringLiteral("praSendToBack"), {}, QStyle::SP_ArrowDown,
        [d] { d->sendToBack(); });
    add(QStringLiteral("acDiaBringToFront"), QStringLiteral("praBringToFront"), {}, QStyle::SP_ArrowUp,
        [d] { d->bringToFront(); });
    QAction* edit = add(QStringLiteral("acDiaEditText"), QStringLiteral("praEditText"), QKeySequence(Qt::Key_F2),
                        QStyle::SP_FileDialogContentsView, [v] { v->editSelectedText(); });
    edit->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QAction* penColor = add(QStringLiteral("acPenColor"), QStringLiteral("fosColor"), {}, QStyle::SP_CustomBase, [this] {
        // A cancelled colour dialog returns an invalid colour, and then nothing is applied.
        const QColor c = QColorDialog::getColor(Qt::black, this);
        if (c.isValid()) m_format->applyPenColor(c);
    });
    // The standard icon is replaced by a colour swatch, black for lines here and a pale yellow for
    // fills below.
    penColor->setIcon(DiagramIcons::Color(Qt::black, QStringLiteral("L")));
    QAction* fillColor = add(QStringLiteral("acFillColor"), QStringLiteral("fosBColor"), {}, QStyle::SP_CustomBase, [this] {
        const QColor c = QColorDialog::getColor(Qt::white, this);
        if (c.isValid()) m_format->applyFillColor(c);
    });
    fillColor->setIcon(DiagramIcons::Color(QColor(0xFF, 0xF2, 0xCC), QStringLiteral("F")));
    ToolsDiagram->addSeparator();

    struct Tool {
        const char* name;
        const char* lng;
        const char* kind;
        QKeySequence key;
    };
    // Each tool names the element kind that the view is given through setInsertKind. The order
    // here also picks each tool's picture from toolIcon, by index.
    const Tool tools[] = {{"acActor", "uscToolActor", "TUMLActorBlock", QKeySequence(Qt::CTRL | Qt::Key_A)},
                          {"acUseCase", "uscToolUseCase", "TUMLUseCaseBlock", QKeySequence(Qt::CTRL | Qt::Key_U)},
                          {"acSystem", "uscToolSystem", "TDFSystem", {}},
                          {"acCommLine", "uscToolComm", "TUMLGenericLine_comm", {}},
                          {"acExtendLine", "uscToolExtend", "TUMLGenericLine_extends", {}},
                          {"acIncludeLine", "uscToolInclude", "TUMLGenericLine_uses", {}},
                          {"acText", "uscToolText", "TTextBlock", {}}};
    auto* group = new QActionGroup(this);
    // ExclusiveOptional allows at most one checked tool and lets the checked one be unchecked,
    // which leaves no tool chosen.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    int i = 0;
    for (const Tool& t : tools) {
        const QString kind = QString::fromLatin1(t.kind);
        QAction* a = MakeAction(this, QString::fromLatin1(t.name), QString::fromLatin1(t.lng), t.key,
                                [v, kind] { v->setInsertKind(kind); });
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        a->setCheckable(true);
        a->setIcon(toolIcon(i++));
        a->setData(kind);
        group->addAction(a);
        ToolsDiagram->addAction(a);
    }
    // Shortcuts of the canvas work only on the diagrams page.
    for (QAction* a : ToolsDiagram->actions())
        if (a->shortcutContext() == Qt::WidgetWithChildrenShortcut) {
            // On TabDrawing these keys work only while the focus is inside that page, so with the
            // focus elsewhere, Ctrl+A and Ctrl+U are not taken by the tools.
            removeAction(a);
            TabDrawing->addAction(a);
        }
    // After the view reports an insert, the checked tool is unchecked.
    connect(v, &TDiagramView::insertDone, this, [group] {
        if (QAction* c = group->checkedAction()) c->setChecked(false);
    });
    // Every tool stays in sight: the column is never made shorter than its
    // buttons (the dialog's smallest height follows from it).
    ToolsDiagram->setMinimumHeight(ToolsDiagram->sizeHint().height());
}

void TFUserCase::buildFormatBar() {
    BarFormat = new QToolBar(TabDrawing);
    ToolBarOverflow::Install(BarFormat);
    BarFormat->setObjectName(QStringLiteral("BarFormat"));
    // The format bar supplies the font, size, colour, line width and line style controls; this
    // tool bar only places them.
    TDiagramFormatBar::Options options;
    options.fontBoxWidth = 200;
    m_format = new TDiagramFormatBar(Diagram, this, options);
    // Bold, italic and underline are made with empty handlers and handed to the format bar by
    // setStyleActions. Each action's own font shows the style it stands for.
    acBold = MakeAction(this, QStringLiteral("acDiaBold"), QStringLiteral("docBold"), {}, [] {});
    acItalic = MakeAction(this, QStringLiteral("acDiaItalic"), QStringLiteral("docItalic"), {}, [] {});
    acUnderline = MakeAction(this, QStringLiteral("acDiaUnderline"), QStringLiteral("docUnderline"), {}, [] {});
    QFont bf = acBold->font();
    bf.setBold(true);
    acBold->setFont(bf);
    QFont itf = acItalic->font();
    itf.setItalic(true);
    acItalic->setFont(itf);
    QFont uf = acUnderline->font();
    uf.setUnderline(true);
    acUnderline->setFont(uf);
    m_format->setStyleActions(acBold, acItalic, acUnderline);
    BarFormat->addWidget(m_format->font());
    BarFormat->addWidget(m_format->fontSize());
    BarFormat->addWidget(m_format->fontColor());
    BarFormat->addSeparator();
    BarFormat->addWidget(m_format->lineWidth());
    BarFormat->addWidget(m_format->lineStyle());
    BarFormat->addSeparator();
    BarFormat->addAction(acBold);
    BarFormat->addAction(acItalic);
    BarFormat->addAction(acUnderline);
}

void TFUserCase::buildContextMenu() {
    TDiagram* d = diagram();
    PopDrawing = new QMenu(this);
    PopDrawing->setObjectName(QStringLiteral("PopDrawing"));
    acCut = MakeAction(this, QStringLiteral("acDiaCut"), QStringLiteral("praCut"), {}, [d] { d->cut(); });
    acCopy = MakeAction(this, QStringLiteral("acDiaCopy"), QStringLiteral("praCopy"), {}, [d] { d->copy(); });
    acPaste = MakeAction(this, QStringLiteral("acDiaPaste"), QStringLiteral("praPaste"), {}, [d] { d->paste(); });
    PopDrawing->addAction(acCut);
    PopDrawing->addAction(acCopy);
    PopDrawing->addAction(acPaste);
    PopDrawing->addSeparator();
    // The source and target arrow entries have empty handlers; their only use is to open their
    // submenus.
    acSourceArrow = MakeAction(this, QStringLiteral("acHasSourceArrow"), QStringLiteral("hasSourceArrow"), {}, [] {});
    acTargetArrow = MakeAction(this, QStringLiteral("acHasTargetArrow"), QStringLiteral("hasTargetArrow"), {}, [] {});
    auto* popSource = new QMenu(this);
    auto* popTarget = new QMenu(this);
    // One entry per shape for each end of a line. Example: i = 1 makes srcSolidArrow, which sets
    // sourceArrow to asSolidArrow on the selected lines through applyToSelection.
    for (int i = 0; i < 8; ++i) {
        const int shape = kArrowShapes[i];
        const QString id = QString::fromLatin1(kArrowIds[i]);
        popSource->addAction(MakeAction(this, QStringLiteral("src") + id, id, {}, [this, shape] {
            m_format->applyToSelection(QStringLiteral("arrow"), {}, [shape](DLine* l) { l->sourceArrow = shape; });
        }));
        popTarget->addAction(MakeAction(this, QStringLiteral("dst") + id, id, {}, [this, shape] {
            m_format->applyToSelection(QStringLiteral("arrow"), {}, [shape](DLine* l) { l->targetArrow = shape; });
        }));
    }
    acSourceArrow->setMenu(popSource);
    acTargetArrow->setMenu(popTarget);
    PopDrawing->addAction(acSourceArrow);
    PopDrawing->addAction(acTargetArrow);
    // The arrow entries are enabled or disabled just before the menu appears, so they are usable
    // only when a line is selected.
    connect(Diagram->view(), &TDiagramView::contextMenuAt, this, [this](const QPoint& at) {
        UpdateDiagramActions();
        PopDrawing->popup(at);
    });
}

QPair<DBlock*, int> TFUserCase::CurrentTextCell() const {
    return m_format->currentTextCell();
}

void TFUserCase::ApplyFontStyle(int style, bool on) {
    m_format->applyFontStyle(style, on);
}

void TFUserCase::UpdateDiagramActions() {
    // Both arrow submenus need at least one selected line.
    const bool lines = !diagram()->selectedLines().isEmpty();
    acSourceArrow->setEnabled(lines);
    acTargetArrow->setEnabled(lines);
    m_format->updateStyleActions();
}

void TFUserCase::showSelectionFormat() {
    const QList<QGraphicsItem*> sel = diagram()->selection();
    // Only the first selected item's font is shown; an empty selection leaves the bar as it was.
    if (!sel.isEmpty()) m_format->showFontOf(sel.first());
}
