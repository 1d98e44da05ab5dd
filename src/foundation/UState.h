#pragma once
// The working state of the main window, in one object: which project, section,
// diagram and code snippet are current (0 = none), the current project's
// folder and settings, the document-change flags and the unsaved-edit flag of
// each kind of item. The data module owns it; the window, its pages, the
// dialogs and the data module's query events are handed it. Nothing else
// keeps a copy of these values.
#include "platform/Json.h"

#include <QString>

struct TState {
    int CurProjectId = 0;
    int CurSectionId = 0;
    int CurCodeId = 0;
    int CurDrawId = 0;

    // The current project's file folder (with a closing '/') and its settings object.
    QString pathCurPro;
    JsonValue setCurPro = JsonValue::object();

    // Document-change flags: a replacement tag was posted, a figure row was posted,
    // the header or footer changed, the numbering changed.
    bool fChangeRepTag = false;
    bool fChangeFigure = false;
    bool fChangeHeadFoot = false;
    bool fChangeNumbering = false;

    // The whole-project document must be assembled again before it is shown.
    bool needMakePro = false;

    // Unsaved edits of the three kinds of item (each asked about separately).
    bool SectionChanged = false;
    bool CodeChanged = false;
    bool DrawChanged = false;

    bool AnyDocumentChange() const { return fChangeRepTag || fChangeFigure || fChangeHeadFoot || fChangeNumbering; }
    void ClearDocumentChanges() { fChangeRepTag = fChangeFigure = fChangeHeadFoot = fChangeNumbering = false; }
    void ResetSetPro() { setCurPro = JsonValue::object(); }
};
