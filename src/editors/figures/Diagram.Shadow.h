#pragma once
// The shadow of diagram blocks: the shadow dialog, the tool-bar selector and
// the "shadow" command of the canvas.
#include "platform/diagram/Diagram.Items.h"

#include <QDialog>
#include <QStringList>
#include <QToolButton>

class QSpinBox;
class QPushButton;
class TDiagram;

class TShadowEditor : public QDialog {
    Q_OBJECT
public:
    // Texts: entries 0 (OK), 1 (Cancel), 2 (colour label) and 3 (caption) of lng.
    TShadowEditor(const DShadow& shadow, const QStringList& lng, QWidget* parent = nullptr);
    DShadow shadow() const;
    // Edits a copy of aShadow; on OK copies it back and returns true.
    static bool EditShadow(DShadow& aShadow, const QStringList& lng, QWidget* parent = nullptr);

    QSpinBox* vOffset;
    QSpinBox* hOffset;
    QPushButton* colorButton;

private:
    DShadow m_shadow;
};

// The drop-down of the tool bar: no shadow, four positions, settings.
class TDgrShadowSelector : public QToolButton {
    Q_OBJECT
public:
    explicit TDgrShadowSelector(QWidget* parent = nullptr);
    // Copies the language array and rebuilds the items (entries 4, 5 and 6).
    void ApplyLng(const QStringList& aLng);
    DShadow& shadow() { return m_shadow; }
    int selectedItem() const { return m_selected; }
    // Chooses item 0..5 as a click would; false when the settings dialog was cancelled.
    bool choose(int index);

    // The shadow after choosing item 0..4 (the offsets keep their sizes).
    static DShadow ShadowForItem(int index, const DShadow& s);
    // The item that shows a shadow.
    static int ItemForShadow(const DShadow& s);

    // The settings dialog; tests replace it.
    std::function<bool(DShadow&, const QStringList&)> editShadow;
    QStringList fLang;

signals:
    void shadowChosen(const DShadow& shadow);

private:
    DShadow m_shadow;
    int m_selected = 0;
};

// Gives every selected block that is not a group the shadow (one undo step "shadow").
void ApplyShadowToSelection(TDiagram& d, const DShadow& s);
// The canvas command: edits the shadow of the first selected block and gives it, visible, to all selected
// blocks.
bool DiagramShadowExecute(TDiagram& d, const QStringList& lng, QWidget* parent = nullptr);
