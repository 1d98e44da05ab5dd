#pragma once
// Keys for the web editor in key tests: through the private X server when the
// test runs inside it (see XSession), else as Qt key events to the editor.
#include "platform/HtmlEd.h"
#include "support/XSession.h"

#include <QStringList>
#include <QtTest>

// The widget that takes the editor's keys (the engine's focus proxy).
inline QWidget* EditorKeyTarget(HtmlEd* ed) { return ed->focusProxy() ? ed->focusProxy() : ed; }

// One press of a key as xdotool names it ("ctrl+shift+z", "alt+Delete",
// "shift+Tab", "Down"). False when the X server refused it.
inline bool PressEditorKey(HtmlEd* ed, const QString& key) {
    if (XSession::Inside()) return XSession::Key(key);
    Qt::KeyboardModifiers mods;
    const QStringList parts = key.split(QLatin1Char('+'));
    for (const QString& m : parts.mid(0, parts.size() - 1)) {
        if (m == QLatin1String("ctrl")) mods |= Qt::ControlModifier;
        if (m == QLatin1String("shift")) mods |= Qt::ShiftModifier;
        if (m == QLatin1String("alt")) mods |= Qt::AltModifier;
    }
    const QString k = parts.last();
    Qt::Key code = Qt::Key_unknown;
    if (k.size() == 1) code = Qt::Key(Qt::Key_A + (k.at(0).toUpper().unicode() - 'A'));
    else if (k == QLatin1String("Delete")) code = Qt::Key_Delete;
    else if (k == QLatin1String("BackSpace")) code = Qt::Key_Backspace;
    else if (k == QLatin1String("Return")) code = Qt::Key_Return;
    else if (k == QLatin1String("Down")) code = Qt::Key_Down;
    else if (k == QLatin1String("Tab")) code = mods & Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab;
    QTest::keyClick(EditorKeyTarget(ed), code, mods);
    return true;
}

// Text typed at the caret. False when the X server refused it.
inline bool TypeInEditor(HtmlEd* ed, const QString& text) {
    if (XSession::Inside()) return XSession::Type(text);
    QTest::keyClicks(EditorKeyTarget(ed), text);
    return true;
}
