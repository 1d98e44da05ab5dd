#pragma once
// The bibliography formats of a project: for each kind of reference the order
// of its data items, which are printed, their font and the texts before and
// after them, with a live sample. Edits stay in memory until accepted.
#include "editors/bibliography/Settings.Biblio.Core.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QFontComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTextBrowser;

class TFSetBiblio : public QDialog {
    Q_OBJECT
public:
    // Results: the formats were stored; cancelled; accepted without a change.
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;
    static constexpr int mrIgnore = 5;

    explicit TFSetBiblio(QWidget* parent = nullptr);
    // Loads the formats of project idProject. IdSec (the bibliography section
    // the command started from) is not used by the dialog. False (with the
    // error shown) when the stored formats cannot be read.
    bool Iniciar(int idProject, int IdSec = 0);

    // The formats as edited.
    const JsonValue& formats() const { return m_set.Formats(); }
    // The sample's style list and markup of the selected kind.
    QString sampleCss() const { return m_sampleCss; }
    QString sampleHtml() const { return m_sampleHtml; }

    QListWidget *TVBiblio, *ckListData;
    QAction *UpFormat, *DownFormat;
    QFontComboBox* RzFontList;
    QSpinBox* seFontSize;
    QCheckBox *ckBold, *ckItalic, *ckUnderline;
    QLineEdit *edPre, *edPost;
    QTextBrowser* HtPanel;
    QPushButton *butAceptar, *butCancelar;

private:
    void SelectKind(int kind);
    void FillItems(int selectRow);
    void RefreshItemControls();
    void RefreshSample();
    void EditItem(BiblioFormats::ItemKey key, const QVariant& value);
    void MoveItem(int delta);
    void butAceptarClick();

    BiblioFormats::TFormatSet m_set;
    JsonValue* jsonSelect = nullptr;
    int curStateIndex = -1;
    int m_idProject = 0;
    bool fReading = false;
    QString m_sampleCss, m_sampleHtml;
    QString m_loadedFormats; // the formats as read, to tell a change
};
