#pragma once
// The list of the project's actors, edited in place; pending edits are
// posted when it closes.
#include <QDialog>

class Query;
class QTableView;
class TDBNavigator;

class TFActors : public QDialog {
    Q_OBJECT
public:
    // `actors`: the open actors query of the use-case editor.
    explicit TFActors(Query* actors, QWidget* parent = nullptr);
    void done(int r) override;
    QTableView* gridActors;
    TDBNavigator* navActors;

private:
    Query* m_actors;
};
