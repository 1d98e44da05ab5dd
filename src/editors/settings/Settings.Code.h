#pragma once
// The look of the code editor and of code listings: editor colours, font,
// indentation, right edge, gutter and change marks, and the colours and font
// styles of every highlighter attribute.
#include "platform/Json.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class TColorPick;

class TFSetCode : public QDialog {
    Q_OBJECT
public:
    explicit TFSetCode(QWidget* parent = nullptr);
    // Fills every control from the code settings; they are written on accept
    // only (a cancelled dialog leaves them as they were).
    void Iniciar(JsonValue& setCode);

    QCheckBox *ckInsertMode, *ckTabIndent, *ckAutoIndent, *ckShowSpecialChars, *ckVisibleIndent, *ckBold, *ckItalic,
        *ckUnderline, *ckFillWholeLine, *ckTrackChangesVivible, *ckVisibleGutter, *ckGutterShowLineNumbers;
    TColorPick *butCol, *butColActiveLine, *butIndentGuidesColor, *butColSelBack, *butForSelBack, *butColRightEdge,
        *butModifiedColor, *butGutterColor, *butGutterBorderColor;
    QComboBox *cbStyleIndent, *cbChatModel;
    QFontComboBox* fontEditor;
    QSpinBox *numSizeFont, *numTabWidth, *numRightEdgeWidth;
    QDoubleSpinBox *numAlpha, *numTemp;
    QLineEdit *edChatGPTUrl, *edChatGPTKey;

    QListWidget* TVType;
    QGroupBox* cbAttrib;
    TColorPick *butColSelBackAttrib, *butColSelForeAttrib;
    QCheckBox *ckBoldAtrib, *ckItalicAtrib, *ckUnderlineAtrib;
    QPlainTextEdit* MemInfoLng;

    // The settings as edited so far (the attributes change here at once).
    const JsonValue& Working() const { return m_work; }

public:
    void accept() override;

private:
    void selectAttribute();
    void writeAttribute(const char* key, const JsonValue& value);
    JsonValue* m_setCode = nullptr;
    JsonValue m_work = JsonValue::object();
    QString m_shownKey; // the protected key as the dialog showed it
    bool m_reading = false;
    QString m_curAttrib;
    QString m_workShown; // the working settings as first shown
};
