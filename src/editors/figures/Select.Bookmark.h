#pragma once
// The link target picker of the section editor: a place of the project's
// document (a section title, a bibliography entry, a requirement) or any
// typed address. Results: Accepted with SelLink(), 3 to remove the current
// link, Rejected.
#include "editors/figures/Select.Bookmark.Core.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFSelBookmark : public QDialog {
    Q_OBJECT
public:
    // The result that asks the caller to remove the current link.
    static constexpr int kRemoveLink = 3;

    explicit TFSelBookmark(QWidget* parent = nullptr);

    // Fills the tree with the targets of project IdProject and selects the
    // one whose link is aLink (the element's current link, "" for a new one).
    void Iniciar(SqlDatabase& db, int IdProject, const QString& aLink);

    QString SelLink() const { return m_selLink; }
    // The chosen place's name in the tree (a section's title...); empty for
    // a typed address.
    QString SelTitle() const;
    // Also enables the accept button exactly when the value is not empty.
    void SetSelLink(const QString& link);

    // The node data of a tree item.
    static TTBook Book(const QTreeWidgetItem* item);

    QTreeWidget* tree;
    QLineEdit* edUrl;
    QPushButton* butAceptar;
    QPushButton* butRemove;
    QPushButton* butCancelar;

private:
    QString m_selLink;
};
