// The diagram page's editor tool bar, block buttons, position boxes and
// context menu, and the feedback of the selection.
#include "editors/figures/Diagram.LibItem.h"
#include "editors/figures/Diagram.Shadow.h"
#include "editors/shared/Diagram.FormatBar.h"
#include "platform/Dialogs.h"
#include "foundation/UDM.h"
#include "foundation/SharedTexts.h"
#include "main/pages/UMain.Diagram.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFontComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Looks the id up through DM when DM exists; when DM is null the id itself becomes the caption.
QString lng(const char* id) {
    return DM ? DM->Lng(QString::fromLatin1(id)) : QString::fromLatin1(id);
}

// Draws a 32×14 preview: a line along y = 7 from x 2 to 29, with the arrow head of the given shape
// at x 29, sized 10. Filled shapes get a black brush and the rest a white one, which hides the
// line under the head. asLineArrow and asHalfLine get no brush, so only their strokes show.
QIcon arrowIcon(int shape) {
    QPixmap pm(32, 14);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(2, 7), QPointF(29, 7));
    p.setBrush(ArrowFilled(shape) ? QBrush(Qt::black) : QBrush(Qt::white));
    if (shape == asLineArrow || shape == asHalfLine) p.setBrush(Qt::NoBrush);
    p.drawPath(ArrowPath(shape, QPointF(29, 7), QPointF(2, 7), 10));
    return QIcon(pm);
}

// kArrowIds and kArrowShapes are parallel: entry i gives the caption id and the shape of the same
// arrow. buildContextMenu walks exactly eight entries, so any new shape must go into both arrays
// and into that loop bound.
const char* const kArrowIds[] = {"edgNone", "SolidArrow", "LineArrow",     "Rectangle",
                                 "Ellipse", "Diamond",    "angledDiamond", "halfLine"};
const int kArrowShapes[] = {asNone,    asSolidArrow, asLineArrow,     asRectangle,
                            asEllipse, asDiamond,    asAngledDiamond, asHalfLine};
} // namespace

// Fills ToolBarDiagram with delete, undo/redo, text editing, ordering, zoom and the line and fill
// controls. Fills ToolBarDiagram2 with the font controls, style toggles, angle, alignment and
// position menus, shadow, picture link and the group/block menu. The handlers capture the diagram
// and view pointers directly, so both must outlive these actions.
void TDiagramPage::buildEditorBar() {
    TDiagram* d = diagram();
    TDiagramView* v = m_editor->view();
    QToolBar* tb = ToolBarDiagram;
    // Like undo and redo, the text being typed is committed first, so it is part of the diagram
    // before the selection is deleted.
    QAction* del = makeAction("acDiaDelete", "praDelete", [d, v] {
        v->commitTextEdit();
        d->deleteSelection();
    });
    tb->setToolButtonStyle(Qt::ToolButtonIconOnly);
    del->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
    tb->addAction(del);
    // Undo and redo rebuild the controls: text being typed becomes a step first.
    QAction* undo = makeAction("acDiaUndo", "praUndo", [d, v] {
        v->commitTextEdit();
        d->undoStack()->undo();
    });
    QAction* redo = makeAction("acDiaRedo", "praRedo", [d, v] {
        v->commitTextEdit();
        d->undoStack()->redo();
    });
    // Enabled states follow the undo stack, but only when it reports a change. That is why both
    // actions start disabled just below.
    connect(d->undoStack(), &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
    connect(d->undoStack(), &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
    undo->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    redo->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    undo->setEnabled(false);
    redo->setEnabled(false);
    tb->addAction(undo);
    tb->addAction(redo);
    QAction* editText = makeAction("acDiaEditText", "praEditText", [v] { v->editSelectedText(); });
    tb->addAction(editText);
    tb->addAction(makeAction("acDiaSendToBack", "praSendToBack", [d] { d->sendToBack(); }));
    tb->addAction(makeAction("acDiaBringToFront", "praBringToFront", [d] { d->bringToFront(); }));

    // The zoom button opens a fixed list of levels. Its caption and check mark are kept in step
    // with the view, whoever changes the zoom.
    butZoom = new QToolButton(tb);
    butZoom->setObjectName(QStringLiteral("butZoom"));
    butZoom->setPopupMode(QToolButton::InstantPopup);
    butZoom->setText(QStringLiteral("100%"));
    PopZoom = new QMenu(butZoom);
    PopZoom->setObjectName(QStringLiteral("PopZoom"));
    // The action group lets only one level be checked. Choosing a level does nothing while no
    // diagram is open (CurDrawId <= 0).
    auto* zoomGroup = new QActionGroup(PopZoom);
    for (int z : {10, 25, 50, 75, 100, 125, 150, 175, 200, 250, 300, 350, 400}) {
        QAction* a = PopZoom->addAction(QStringLiteral("%1%").arg(z));
        a->setCheckable(true);
        a->setChecked(z == 100);
        a->setData(z);
        zoomGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, z] {
            if (m_state.CurDrawId > 0) m_editor->view()->setZoom(z);
        });
    }
    butZoom->setMenu(PopZoom);
    // For example, the view reporting 150 sets the caption to "150%" and checks the entry whose
    // data is 150. The caption shows any value the view reports, even one not in the list.
    connect(v, &TDiagramView::zoomChanged, butZoom, [this](int z) {
        butZoom->setText(QStringLiteral("%1%").arg(z));
        for (QAction* a : PopZoom->actions())
            a->setChecked(a->data().toInt() == z);
    });
    tb->addWidget(butZoom);
    tb->addSeparator();

    // One format bar supplies the widgets for both tool bars: line and fill controls here, font
    // controls on ToolBarDiagram2.
    TDiagramFormatBar::Options formatOptions;
    formatOptions.fillControls = true;
    formatOptions.noLineStyle = true;
    m_format = new TDiagramFormatBar(m_editor, this, formatOptions);
    const QList<QWidget*> lineControls = {m_format->lineStyle(),  m_format->fillColor(),
                                          m_format->penColor(),   m_format->lineWidth(),
                                          m_format->brushStyle(), m_format->transparency()};
    for (QWidget* w : lineControls)
        tb->addWidget(w);
    tb->addSeparator();

    tb = ToolBarDiagram2;
    tb->addWidget(m_format->font());
    tb->addWidget(m_format->fontSize());
    tb->addWidget(m_format->fontColor());
    // Bold, italic and underline are created with empty handlers and handed to the format bar
    // together.
    const char* styleNames[] = {"acDiaBold", "acDiaItalic", "acDiaUnderline"};
    const char* styleIds[] = {"docFontBold", "docFontItalic", "docFontUnderline"};
    QAction* styles[3];
    for (int i = 0; i < 3; ++i) {
        styles[i] = makeAction(QString::fromLatin1(styleNames[i]), QString::fromLatin1(styleIds[i]), [] {});
        tb->addAction(styles[i]);
    }
    m_format->setStyleActions(styles[0], styles[1], styles[2]);
    tb->addSeparator();

    // Creates an instant-popup button with the translated caption and keeps its language id in the
    // "lngId" property. It also creates the menu, named by turning "but" into "Pop" ("butAngle"
    // gives "PopAngle"), and stores it in the member passed by reference.
    auto menuButton = [this, tb](const char* name, const char* lngId, QMenu*& menu) {
        auto* b = new QToolButton(tb);
        b->setObjectName(QString::fromLatin1(name));
        b->setPopupMode(QToolButton::InstantPopup);
        b->setText(lng(lngId));
        b->setProperty("lngId", QString::fromLatin1(lngId));
        menu = new QMenu(b);
        menu->setObjectName(QString::fromLatin1(name).replace(QStringLiteral("but"), QStringLiteral("Pop")));
        b->setMenu(menu);
        tb->addWidget(b);
        return b;
    };
    menuButton("butAngle", "praAngle", PopAngle);
    // Nine angles from 0° to 360° in steps of 45. Each call goes through guard, so a failure shows
    // an error box instead of escaping the slot.
    for (int a : {0, 45, 90, 135, 180, 225, 270, 315, 360})
        connect(PopAngle->addAction(QString::number(a) + QChar(0xB0)), &QAction::triggered, this,
                [this, a] { guard([&] { diagram()->setSelectionAngle(a); }); });
    menuButton("butAligns", "praAligns", PopAligns);
    menuButton("butPosition", "praPosition", PopPosition);
    // Alignment i is listed under its own name. Indexes from TextAlignLeft upward go to the
    // alignment menu, and lower ones go to the position menu.
    for (int i = 0; i < DAlignCount; ++i) {
        QAction* a = makeAction(AlignName(i), AlignName(i), [this, i] { diagram()->align(i); });
        (i >= TextAlignLeft ? PopAligns : PopPosition)->addAction(a);
    }
    // A chosen shadow goes to the whole selection through guard.
    shadowSelector = new TDgrShadowSelector(tb);
    connect(shadowSelector, &TDgrShadowSelector::shadowChosen, this,
            [this](const DShadow& s) { guard([&] { ApplyShadowToSelection(*diagram(), s); }); });
    tb->addWidget(shadowSelector);
    // Starts disabled.
    QAction* link = makeAction("linkImage", "praLinkImage", [this] {
        // The section's picture shows the text being typed.
        CommitOpenEdit();
        emit linkImageRequested();
    });
    link->setEnabled(false);
    tb->addAction(link);
    menuButton("butBlockGroup", "praGroups", PopBlockGroup);
    PopBlockGroup->addAction(makeAction("acGroup", "objGroup", [d] { d->groupSelection(); }));
    PopBlockGroup->addAction(makeAction("acUngroup", "objUnGroup", [d] { d->ungroupSelection(); }));
    // Groups the selection and offers to save the group as a library block; nothing happens when
    // nothing could be grouped. On success the block list is rebuilt so the new block appears.
    // Otherwise the group is selected alone and ungrouped, which gives back the separate items.
    PopBlockGroup->addAction(makeAction("acBlock", "objBlock", [this, d] {
        DBlock* g = d->groupSelection();
        if (!g) return;
        const auto item = TDgrLibraryManager::CreateItemDlgMio(*d, g, LngDiagram, Opciones.pathDraw, this);
        if (item) {
            populateBlockButtons();
        } else {
            d->selectOnly({g});
            d->ungroupSelection();
        }
    }));
    // An empty or nonexistent file does nothing. When the file cannot be removed, the file name
    // and the system's reason are shown and the list stays as it was.
    PopBlockGroup->addAction(makeAction("acDelBlock", "objDeleteBlock", [this] {
        TFDeleteBlock dlg(Opciones.pathDraw, this);
        if (dlg.exec() != QDialog::Accepted) return;
        const QString file = dlg.BlockName();
        if (file.isEmpty() || !QFile::exists(file)) return;
        QFile f(file);
        if (!f.remove()) {
            TDialogs::ShowError(lng("infDeleteBlockFailed") + QStringLiteral("\n") + file +
                                QStringLiteral("\n") + f.errorString());
            return;
        }
        populateBlockButtons();
    }));
    // The group and block entries depend on the current selection, so their states are refreshed
    // each time the menu opens.
    connect(PopBlockGroup, &QMenu::aboutToShow, this, &TDiagramPage::updateActions);
}

// The left panel stacks the block list, which takes all spare height, over the X, Y, W and H
// boxes.
void TDiagramPage::buildLeftPanel() {
    auto* l = new QVBoxLayout(PanLeftEditor);
    l->setContentsMargins(0, 0, 0, 0);
    DiagramBut = new QTreeWidget(PanLeftEditor);
    DiagramBut->setObjectName(QStringLiteral("DiagramBut"));
    DiagramBut->setHeaderHidden(true);
    DiagramBut->setIndentation(8);
    // Built-in blocks and lines keep their kind id in UserRole; library entries keep their file in
    // UserRole+1. Either one arms the view to insert on the next canvas click. Category rows carry
    // neither, so a click on them does nothing. A library file that cannot be read leaves the
    // insert mode unchanged.
    connect(DiagramBut, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it) {
        guard([&] {
            const QString kind = it->data(0, Qt::UserRole).toString();
            const QString file = it->data(0, Qt::UserRole + 1).toString();
            if (!kind.isEmpty()) m_editor->view()->setInsertKind(kind);
            if (!file.isEmpty()) {
                // Placed by the next click on the canvas, like every other entry.
                DLibItem item;
                if (DLibrary::ReadItem(file, item)) m_editor->view()->setInsertLibraryItem(item);
            }
        });
    });
    connect(m_editor->view(), &TDiagramView::insertDone, DiagramBut, &QTreeWidget::clearSelection);
    l->addWidget(DiagramBut, 1);
    auto* form = new QFormLayout;
    // Whole numbers from -10000 to 10000. With keyboard tracking off, typing "250" sends a single
    // valueChanged on commit instead of moving the item to 2, then 25, then 250.
    auto box = [this, form](QDoubleSpinBox*& sb, const char* name, const QString& label) {
        sb = new QDoubleSpinBox(PanLeftEditor);
        sb->setObjectName(QString::fromLatin1(name));
        sb->setRange(-10000, 10000);
        sb->setDecimals(0);
        sb->setKeyboardTracking(false);
        form->addRow(label, sb);
    };
    box(posX, "posX", QStringLiteral("X"));
    box(posY, "posY", QStringLiteral("Y"));
    box(sWidth, "sWidth", QStringLiteral("W"));
    box(sHeight, "sHeight", QStringLiteral("H"));
    l->addLayout(form);
    // which is 0 for X, 1 for Y, 2 for W and 3 for H. Changes written by ShowSelectionProps are
    // ignored through m_fReadDrawProp. Only the first selected item is edited. For a block, X and
    // Y move it while keeping its size, and W and H are clamped to at least 1. For any other item,
    // X and Y move the line's first point and detach it from its source, so the point stays where
    // it was typed.
    auto onBox = [this](QDoubleSpinBox* sb, int which) {
        connect(sb, &QDoubleSpinBox::valueChanged, this, [this, which](double v) {
            if (m_fReadDrawProp) return;
            guard([&] {
                TDiagram* d = diagram();
                const QList<QGraphicsItem*> sel = d->selection();
                if (sel.isEmpty()) return;
                d->beginChange();
                if (sel.first()->type() == ctBlock) {
                    auto* b = static_cast<DBlock*>(sel.first());
                    QRectF g = b->geometry();
                    if (which == 0) g.moveLeft(v);
                    if (which == 1) g.moveTop(v);
                    if (which == 2) g.setWidth(std::max(1.0, v));
                    if (which == 3) g.setHeight(std::max(1.0, v));
                    b->setGeometry(g);
                } else if (which < 2) {
                    auto* ln = static_cast<DLine*>(sel.first());
                    QPointF p = ln->points().first();
                    (which == 0 ? p.rx() : p.ry()) = v;
                    ln->unlink(ln->source());
                    ln->setPoint(0, p);
                }
                d->endChange(which < 2 ? QStringLiteral("move") : QStringLiteral("resize"));
            });
        });
    };
    onBox(posX, 0);
    onBox(posY, 1);
    onBox(sWidth, 2);
    onBox(sHeight, 3);
    populateBlockButtons();
}

// Rebuilds the list from scratch. Categories are created on first use and looked up by name, so
// registry blocks, lines and library items with the same category text share one node. Category
// rows are enabled but not selectable. Registry kinds with no category are skipped. A line id
// without a caption in the fixed list shows its id. Library blocks are listed only when pathDraw
// is set, and each is expanded again once all children exist.
void TDiagramPage::populateBlockButtons() {
    DiagramBut->clear();
    QHash<QString, QTreeWidgetItem*> cats;
    auto category = [&](const QString& name) {
        if (!cats.contains(name)) {
            auto* c = new QTreeWidgetItem(DiagramBut, {name});
            c->setExpanded(true);
            c->setFlags(Qt::ItemIsEnabled);
            cats.insert(name, c);
        }
        return cats.value(name);
    };
    for (const QString& id : DBlockRegistry::ids()) {
        const DBlockKind* k = DBlockRegistry::find(id);
        if (!k || k->category.isEmpty()) continue;
        auto* it = new QTreeWidgetItem(category(k->category), {k->caption});
        it->setData(0, Qt::UserRole, id);
        it->setToolTip(0, k->caption);
    }
    const QStringList lineCaptions = {QStringLiteral("Línea"), QStringLiteral("Comunicación"),
                                      QStringLiteral("Extensión"), QStringLiteral("Inclusión")};
    const QStringList lineIds = LineKindIds();
    for (int i = 0; i < lineIds.size(); ++i) {
        auto* it =
            new QTreeWidgetItem(category(QStringLiteral("Líneas")), {lineCaptions.value(i, lineIds[i])});
        it->setData(0, Qt::UserRole, lineIds[i]);
        it->setToolTip(0, it->text(0));
    }
    if (!Opciones.pathDraw.isEmpty())
        for (const QString& lib : DLibrary::Libraries(Opciones.pathDraw))
            for (const DLibItem& item : DLibrary::Items(Opciones.pathDraw, lib)) {
                auto* it = new QTreeWidgetItem(category(item.category), {item.caption});
                it->setData(0, Qt::UserRole + 1, item.file);
            }
    for (QTreeWidgetItem* c : cats)
        c->setExpanded(true);
}

// Builds the canvas context menu: clipboard commands, source and target arrow submenus, and
// shadow. It looks up "acDiaDelete", so buildEditorBar must run first.
void TDiagramPage::buildContextMenu() {
    TDiagram* d = diagram();
    PopDrawing = new QMenu(this);
    PopDrawing->setObjectName(QStringLiteral("PopDrawing"));
    PopDrawing->addAction(makeAction("acDiaCut", "praCut", [d] { d->cut(); }));
    PopDrawing->addAction(makeAction("acDiaCopy", "praCopy", [d] { d->copy(); }));
    PopDrawing->addAction(makeAction("acDiaPaste", "praPaste", [d] { d->paste(); }));
    PopDrawing->addSeparator();
    QAction* src = makeAction("acHasSourceArrow", "hasSourceArrow", [] {});
    QAction* dst = makeAction("acHasTargetArrow", "hasTargetArrow", [] {});
    PopSourceArrow = new QMenu(this);
    PopTargetArrow = new QMenu(this);
    src->setMenu(PopSourceArrow);
    dst->setMenu(PopTargetArrow);
    // Each shape gets a "src" and a "dst" action (for example "srcDiamond"). These set sourceArrow
    // or targetArrow on every selected line through the format bar, as one change named "arrow".
    for (int i = 0; i < 8; ++i) {
        const int shape = kArrowShapes[i];
        const QString id = QString::fromLatin1(kArrowIds[i]);
        QAction* s = makeAction(QStringLiteral("src") + id, id, [this, shape] {
            m_format->applyToSelection(QStringLiteral("arrow"), {}, [shape](DLine* l) { l->sourceArrow = shape; });
        });
        QAction* t = makeAction(QStringLiteral("dst") + id, id, [this, shape] {
            m_format->applyToSelection(QStringLiteral("arrow"), {}, [shape](DLine* l) { l->targetArrow = shape; });
        });
        s->setIcon(arrowIcon(shape));
        t->setIcon(arrowIcon(shape));
        PopSourceArrow->addAction(s);
        PopTargetArrow->addAction(t);
    }
    PopDrawing->addAction(src);
    PopDrawing->addAction(dst);
    PopDrawing->addSeparator();
    PopDrawing->addAction(makeAction("acDiaShadow", "docShadow",
                                     [this] { DiagramShadowExecute(*diagram(), LngDiagram, this); }));
    // Adding the actions to the view with WidgetWithChildrenShortcut makes their shortcuts fire
    // only while the focus is in the view. Delete gets no shortcut here.
    for (const char* n : {"acDiaCut", "acDiaCopy", "acDiaPaste", "acDiaDelete"}) {
        QAction* a = action(QString::fromLatin1(n));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_editor->view()->addAction(a);
    }
    action("acDiaCut")->setShortcut(QKeySequence::Cut);
    action("acDiaCopy")->setShortcut(QKeySequence::Copy);
    action("acDiaPaste")->setShortcut(QKeySequence::Paste);
    // Enabled states are refreshed just before the menu opens, so they match the selection under
    // the click.
    connect(m_editor->view(), &TDiagramView::contextMenuAt, this, [this](const QPoint& at) {
        updateActions();
        PopDrawing->popup(at);
    });
}

// ---------------------------------------------------------------- selection

void TDiagramPage::classBlockText(DBlock* b) {
    // Does nothing without a block, without a dialog, or on a read-only diagram; a cancelled
    // dialog leaves the block untouched. The new text, rebuild and fit happen between beginChange
    // and endChange, so they are recorded as one change named "class".
    if (!b || !classTextDialog || diagram()->readOnly()) return;
    QString text = b->stringData;
    if (!classTextDialog(text)) return;
    diagram()->beginChange();
    b->stringData = text;
    RebuildUMLClassBlock(*b);
    FitUMLClassBlock(*b);
    diagram()->endChange(QStringLiteral("class"));
}

// The format bar decides which cell is current.
QPair<DBlock*, int> TDiagramPage::CurrentTextCell() const {
    return m_format->currentTextCell();
}

// style follows the format bar's numbering: 0 bold, 1 italic, 2 underline.
void TDiagramPage::ApplyFontStyle(int style, bool on) {
    m_format->applyFontStyle(style, on);
}

// m_fReadDrawProp stays set while the boxes are written, so their valueChanged handlers do not
// write the values back into the diagram. A line shows only its first point, and W and H keep
// their previous values. Other item types change nothing.
void TDiagramPage::ShowSelectionProps(QGraphicsItem* control) {
    if (!control) return;
    m_fReadDrawProp = true;
    if (control->type() == ctBlock) {
        auto* b = static_cast<DBlock*>(control);
        const QRectF g = b->geometry();
        posX->setValue(g.left());
        posY->setValue(g.top());
        sWidth->setValue(g.width());
        sHeight->setValue(g.height());
        m_format->showFontOf(b);
    } else if (control->type() == ctLine) {
        const QPointF p = static_cast<DLine*>(control)->points().first();
        posX->setValue(p.x());
        posY->setValue(p.y());
    }
    m_fReadDrawProp = false;
}

// Action states are always refreshed. While m_cambioDraw is set, or when nothing is selected, the
// boxes and colours are left as they are; otherwise they show the first selected item.
void TDiagramPage::onSelectionChanged() {
    updateActions();
    if (m_cambioDraw) return;
    const QList<QGraphicsItem*> sel = diagram()->selection();
    if (sel.isEmpty()) return;
    ShowSelectionProps(sel.first());
    m_format->showColorsOfSelection();
}

void TDiagramPage::onMouseUpOnControl(QGraphicsItem* it) {
    ShowSelectionProps(it);
}

// has means a diagram is open, and item means a row is current in the library list. Settings also
// need a writable diagram. Block creation needs the same groupable selection as grouping, and the
// arrow menus need at least one selected line.
void TDiagramPage::updateActions() {
    TDiagram* d = diagram();
    const bool has = m_state.CurDrawId > 0;
    const bool item = VSTD->currentItem() != nullptr;
    action("navEdit")->setEnabled(item);
    action("navDel")->setEnabled(item);
    action("navImport")->setEnabled(has);
    action("navPrint")->setEnabled(has);
    action("exportImage")->setEnabled(has);
    action("exportDGR")->setEnabled(has);
    action("navSettings")->setEnabled(has && !d->readOnly());
    action("acGroup")->setEnabled(d->canGroup());
    action("acBlock")->setEnabled(d->canGroup());
    action("acUngroup")->setEnabled(d->canUngroup());
    const bool lines = !d->selectedLines().isEmpty();
    action("acHasSourceArrow")->setEnabled(lines);
    action("acHasTargetArrow")->setEnabled(lines);
    m_format->updateStyleActions();
}
