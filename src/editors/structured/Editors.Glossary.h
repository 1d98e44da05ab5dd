#pragma once
// The editor of the terms of one glossary section: cards of word and
// definition, an edit line and a memo. Every stored or deleted term is
// committed at once; the dialog ends with Accepted when anything was stored
// or deleted, else Rejected.
#include <QDialog>

class QAction;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class SqlDatabase;
namespace EditorCards {
class TCardSwitch;
}

class TFGlossary : public QDialog {
    Q_OBJECT
public:
    explicit TFGlossary(QWidget* parent = nullptr);

    // Loads the terms of section IdSec (of project idProject); a non-empty
    // addWord starts a new entry with that word when the dialog shows.
    void Iniciar(SqlDatabase& db, int idProject, int IdSec, const QString& addWord);

    bool Cambio() const { return aCambio; }
    int CurrentId() const { return aIdGlos; }
    // Whether the edit controls differ from what they showed when last
    // filled (a term, or empty for a new one).
    bool Edited() const;

    QListWidget* VDR;
    QLineEdit* edWord;
    QPlainTextEdit* MemTxt;
    QAction *addGlo, *aceptarGlo, *delGlo, *cancelAction;

    void addGloExecute();
    void aceptarGloExecute();
    void delGloExecute();
    void cancelActionExecute();

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void onCurrentChanged(QListWidgetItem* item, QListWidgetItem* previous);
    void showTerm(QListWidgetItem* item);
    void takeShown();
    void onEdited();
    void fill(int selectId);

    SqlDatabase* m_db = nullptr;
    int m_idProject = 0;
    int aIdSec = 0;
    int aIdGlos = 0;
    QString aWord, aText;
    QString m_addWord; // the word to start a new entry with when the dialog shows
    bool aCambio = false;
    bool aReading = false;
    bool m_shown = false;
    QString m_shownWord, m_shownText; // what the edit controls showed when last filled
    EditorCards::TCardSwitch* m_switch = nullptr;
};
