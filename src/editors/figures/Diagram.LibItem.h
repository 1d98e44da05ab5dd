#pragma once
// Storing a selection of blocks as a library block, and the picker of a
// library block to delete.
#include "platform/diagram/Diagram.Library.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class TDiagram;
class DBlock;

class TfmLibItemEditor : public QDialog {
    Q_OBJECT
public:
    // Texts: entries 7 to 11 of lng (caption, library, data, caption label, category label).
    TfmLibItemEditor(const QStringList& libraries, const QString& library, bool newItem,
                     const QStringList& lng, QWidget* parent = nullptr);
    QString caption() const;
    QString category() const;
    QString library() const;
    // Where the block would be written (for the check against an existing block).
    QString pathDraw;

    QComboBox* cbLibrary;
    QLineEdit* edCaption;
    QComboBox* cbCategory;

    // Validation as on OK: empty caption or category, unsafe or existing name; the message or empty.
    QString validate() const;

    static bool EditLibraryItemMio(DLibItem& aItem, const QStringList& libraries, const QStringList& lng,
                                   QString& aLibrary, const QString& pathDraw, QWidget* parent = nullptr);

protected:
    void done(int r) override;
};

class TDgrLibraryManager {
public:
    // Shows the item dialog for a control of the diagram and stores it; nullopt when
    // cancelled, when the control is missing or not on the diagram, or when it could not be written.
    static std::optional<DLibItem> CreateItemDlgMio(TDiagram& d, DBlock* aDControl, const QStringList& lang,
                                                    const QString& pathDraw, QWidget* parent = nullptr);
};

class TFDeleteBlock : public QDialog {
    Q_OBJECT
public:
    explicit TFDeleteBlock(const QString& pathDraw, QWidget* parent = nullptr);
    // Full path of the chosen block file, empty when nothing is chosen.
    QString BlockName() const;

    QComboBox* cbBlocks;
    QPushButton* butAceptar;

private:
    QString m_folder;
};
