#pragma once
// The home page: the recently modified projects, code snippets and diagrams
// as lists of links, and the to-do tasks. Its settings command is the
// application settings.
#include "main/pages/Page.h"

#include <QWidget>

class QTextBrowser;
class SqlDatabase;
class THomeTodo;

class THomePage : public TPage {
    Q_OBJECT
public:
    explicit THomePage(SqlDatabase& db, QWidget* parent = nullptr);

    // The home page has no items of its own.
    void Add() override {}
    void Edit() override {}
    void Delete() override {}
    bool Save() override { return true; }
    bool HasUnsavedChanges() const override { return false; }
    void Discard() override {}
    void Print() override {}
    void Export(const QString&) override {}
    void Settings() override;
    bool RunCommand(TStripCommand) override { return false; }
    TPageCommands Commands() const override;
    void Activate() override { LoadHomeLists(); }
    void LoadCaptions() override;

    enum TList { ListProjects = 0, ListCode = 1, ListDiagrams = 2 };
    // A list to be read again the next time the page shows.
    void MarkStale(TList list) { m_stale[list] = true; }
    bool IsStale(TList list) const { return m_stale[list]; }
    // Rebuilds the lists marked stale (at most 25 links each, the most recently modified first).
    void LoadHomeLists();
    QTextBrowser* List(TList list) const { return m_lists[list]; }
    // The commands of the page that answer on every page (editing and
    // deleting the selected task).
    QList<QAction*> WindowActions() const;
    // A new task about an item (tipo and itemId as the task list keeps them).
    void AddTask(const QString& proposedTitle, int tipo, int itemId);

signals:
    void openProject(int id);
    void openCode(int id);
    void openDiagram(const QString& id);

private:
    SqlDatabase& m_db;
    QTextBrowser* m_lists[3] = {};
    bool m_stale[3] = {true, true, true};
    THomeTodo* m_todo = nullptr;
};
