#pragma once
// The "»" pop-up of a tool bar that does not fit its window. Qt's own pop-up
// lists only the plain commands that fell off the bar: buttons with menus,
// split buttons and lists of choices placed on the bar as widgets are left
// out, so on a small screen they cannot be reached at all. Installed on a bar,
// the pop-up holds every command that does not show: plain commands as they
// are, a button with a menu as a sub-menu of the same entries (with the
// button's own click first when it is a split button), a list of choices as a
// sub-menu of its items. Captions and separators are not commands.
class QMenu;
class QToolBar;
class QToolButton;

namespace ToolBarOverflow {

// Gives the bar the pop-up described above (once; a bar in a main window's
// dock area expands in place instead, and keeps Qt's behaviour).
void Install(QToolBar* bar);

// Puts into `menu` an entry for every command of the bar that does not show now.
void FillHidden(QToolBar* bar, QMenu* menu);

// The bar's "»" button (present whether it shows or not).
QToolButton* ExtensionButton(QToolBar* bar);

} // namespace ToolBarOverflow
