#pragma once
// The code listing dialog of sections: the language and the code of one
// listing, turned into highlighted HTML for the section. It stores nothing:
// on accept the caller reads the language, the text and HTMLCode().
#include "platform/Json.h"
#include "platform/Sqlite.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class TCodeEditor;

class TFInsertCode : public QDialog {
    Q_OBJECT
public:
    explicit TFInsertCode(QWidget* parent = nullptr);

    // Opens the listing of CODEPRO row IdProCode, or a new listing in the
    // language defaultLng when IdProCode is 0 or less. setCode is the code
    // settings object: the editor's look and the looks of the listing's spans.
    void Iniciar(SqlDatabase& db, int IdProCode, int defaultLng, const JsonValue& setCode);

    // The chosen language (the index stored in CODEPRO.IDLNG).
    int Language() const;
    // The code with "\n" line ends.
    QString Text() const;
    // The highlighted listing; "" for a text without characters.
    QString HTMLCode() const;

    QComboBox* CBTipoCodigo;
    TCodeEditor* SynEdit;
    QPushButton* butAceptar;
    QPushButton* butCancelar;

private:
    JsonValue m_setCode = JsonValue::object();
};
