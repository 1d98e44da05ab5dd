#pragma once
// The references editor of a bibliography section: the list of references
// above, the editor of one reference below. Every accepted reference, deletion
// and move is written to the section's DATA at once. Closing returns Accepted
// when something changed (then BiblioHTML is the section's new HTML).
#include "editors/bibliography/Editors.Biblio.Core.h"

#include <QDialog>
#include <memory>

class QAction;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QTableWidget;
class QTextBrowser;
class QToolButton;

class TFBiblio : public QDialog {
    Q_OBJECT
public:
    explicit TFBiblio(QWidget* parent = nullptr);
    ~TFBiblio() override;

    // Loads the references of section idBiblio and its project's formats.
    // False (with the error shown) when the stored data cannot be read.
    bool Iniciar(int idBiblio);
    // The list markup of the current references, followed by CR LF.
    QString BiblioHTML() const;
    bool changed() const { return aCambio; }
    // Whether the editor's fields differ from the reference they show (or
    // from the empty fields of a new one).
    bool Edited() const;
    // Position of the selected reference; -1 for none.
    int selectedPosition() const { return lastPos; }
    // Selects the reference at pos as a click on its list item does.
    void selectPosition(int pos);
    // The panel's markup (with the selection).
    QString panelHtml() const { return m_panelHtml; }

    void done(int r) override;

    QAction *addBiblio, *aceptarBiblio, *delBiblio, *cancelBiblio, *BiblioUp, *BiblioDown;
    QTextBrowser* HtList;
    QComboBox* cbType;
    QLineEdit *edTitle, *edPublisher, *edIsbn, *edPlace, *edPages, *edYear, *edUrl;
    QDateTimeEdit* dtConsult;
    QTableWidget* gridAuthors;
    QToolButton *butAddAuthor, *butDelAuthor;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addBiblioExecute();
    void aceptarBiblioExecute();
    void delBiblioExecute();
    void cancelBiblioExecute();
    void moveExecute(int delta);
    void keyMove(int delta);

    void BuildList();
    void ShowReference(int pos);
    void ClearEditor();
    BiblioEdit::TBiblioRef EditorValues();
    BiblioEdit::TBiblioRef FieldValues() const;
    void EditorChanged();
    void UpdateMoveActions();
    void WriteData();
    int PositionAt(const QPoint& viewportPos) const;

    int fIdB = 0;
    std::unique_ptr<BiblioEdit::TBiblioDoc> jsonBiblio;
    JsonValue jsonStyleBiblio;
    int lastId = -1;
    int lastPos = -1;
    bool aCambio = false;
    bool fFillData = false;
    bool fAdding = false;
    QString m_panelHtml;
    BiblioEdit::TBiblioRef m_shown; // what the fields showed when last filled
};
