#pragma once
// The editor of the functional or non-functional requirements of one section.
// Every change is stored at once; the dialog ends with Accepted when anything
// was stored (however it is closed), else Rejected.
#include "editors/structured/Editors.Requisitos.Core.h"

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

class TFRequisitos : public QDialog {
    Q_OBJECT
public:
    explicit TFRequisitos(QWidget* parent = nullptr);

    // Loads the requirements of kind sTipo (1 functional, 2 non-functional) of
    // the section; `code` gives the code of a position.
    void Iniciar(SqlDatabase& db, qint16 sTipo, int IdSection, ReqCodeFn code);

    bool Cambio() const { return aCambio; }
    // Whether the edit controls differ from what they showed when last
    // filled (a requirement, or empty for a new one).
    bool Edited() const;
    // The requirement in the edit controls (0 while a new one is entered).
    int CurrentId() const { return aIdReq; }

    QListWidget* VDR;
    QLineEdit* edTitle;
    QPlainTextEdit* MemTxt;
    QAction *addReq, *aceptarReq, *delReq, *reqUp, *reqDown, *cancelAction;

    void addReqExecute();
    void aceptarReqExecute();
    void delReqExecute();
    void reqUpExecute() { move(-1); }
    void reqDownExecute() { move(1); }
    void cancelActionExecute();

    void done(int r) override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void reload(int selectId);
    void onCurrentChanged(QListWidgetItem* item, QListWidgetItem* previous);
    void showRequirement(QListWidgetItem* item);
    void takeShown();
    void onEdited();
    void move(int direction);
    void updateMoves();
    QListWidgetItem* itemOf(const TTReq& r) const;

    SqlDatabase* m_db = nullptr;
    ReqCodeFn m_code;
    qint16 aTipo = 1;
    int aIdSec = 0;
    int aIdReq = 0;
    QString aTitle, aText;
    bool aCambio = false;
    bool aReading = false;
    bool m_keepEditor = false; // a move refills the list without touching the edit controls
    QString m_shownTitle, m_shownText; // what the edit controls showed when last filled
    EditorCards::TCardSwitch* m_switch = nullptr;
};
