#pragma once
// What the main window's shell asks of a page: the item commands of the action
// strip (add, edit, delete, save), the unsaved edits of the page's kind of item,
// and the page's own commands by action name (print, import, exports,
// settings). A new page command is one more name that RunCommand knows.
#include <QString>

class TPage {
public:
    virtual ~TPage() = default;
    virtual void Add() = 0;
    virtual void Edit() = 0;
    virtual void Delete() = 0;
    // Stores the page's current item; false when it could not be stored.
    virtual bool Save() = 0;
    virtual bool HasUnsavedChanges() const = 0;
    // Drops the unsaved edits (the No answer of the unsaved-change question).
    virtual void Discard() = 0;
    // A page command ("navPrint", "navImport", "exportPdf", "confSettings", ...);
    // false when the page has no such command.
    virtual bool RunCommand(const QString& name) = 0;
};
