/*
 * Builds a three-tab dialog for the code settings: the editor's look, the style of each
 * highlighter attribute, and a chat-service block. Iniciar copies the caller's settings into the
 * working object m_work, fills every control through CodeSettings::ReadEditor, and records a dump
 * of m_work for the unsaved-changes check. Attribute edits go straight into m_work through
 * writeAttribute, and selectAttribute loads an attribute under the m_reading flag. accept gathers
 * the editor controls into a TEditorOptions record, stores a changed key, writes the record into
 * m_work, then copies m_work over the caller's object. Iniciar must run before accept, because
 * accept writes through m_setCode.
 */
#include "editors/settings/Settings.Code.h"

#include "editors/settings/Settings.Code.Core.h"
#include "editors/settings/Settings.Common.h"
#include "editors/settings/Settings.Widgets.h"
#include "editors/shared/Editors.Unsaved.h"
#include "assistant/AI.Providers.h"
#include "foundation/UDM.h"
#include "foundation/Utils.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Makes a checkbox with translated text and an object name taken from a Latin-1 literal.
QCheckBox* check(QWidget* parent, const char* name, const char* textId) {
    auto* c = new QCheckBox(SetLng(textId), parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}
QSpinBox* spin(QWidget* parent, const char* name, int min, int max) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    return s;
}
// Gives a 0..1 spin box with one decimal and a 0.1 step, used for the selection alpha and the chat
// temperature. QDoubleSpinBox rounds a set value to its decimals and clamps it to the range. A
// stored 0.75 therefore shows as 0.8, and accept writes 0.8 back.
QDoubleSpinBox* decimal(QWidget* parent, const char* name) {
    auto* s = new QDoubleSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(0, 1);
    s->setDecimals(1);
    s->setSingleStep(0.1);
    return s;
}
// The translated title is padded with one space on each side. gFont builds the same padding
// inline.
QGroupBox* group(QWidget* parent, const char* textId) {
    return new QGroupBox(QLatin1Char(' ') + SetLng(textId) + QLatin1Char(' '), parent);
}
} // namespace

// Only builds the controls, which keep Qt's defaults until Iniciar fills them from the settings.
TFSetCode::TFSetCode(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FSetCode"));
    setWindowTitle(SetLng("fosSetCode"));
    auto* top = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    top->addWidget(tabs, 1);

    // --- the editor ---------------------------------------------------------
    auto* pEditor = new QWidget(tabs);
    auto* grid = new QGridLayout(pEditor);

    auto* gEditor = new QGroupBox(pEditor);
    auto* fe = new QFormLayout(gEditor);
    ckInsertMode = check(gEditor, "ckInsertMode", "fosInsertMode");
    butCol = new TColorPick(gEditor, QStringLiteral("butCol"));
    butColActiveLine = new TColorPick(gEditor, QStringLiteral("butColActiveLine"));
    ckTabIndent = check(gEditor, "ckTabIndent", "fosTabIndent");
    ckAutoIndent = check(gEditor, "ckAutoIndent", "fosAutoIndent");
    ckShowSpecialChars = check(gEditor, "ckShowSpecialChars", "fosShowSpecialChars");
    // The spin box ranges clamp the stored values. A tab width of 0 shows as 1 and is written back
    // as 1 on accept; the font size is held to 7..32 and the right edge to 0..500 in the same way.
    numTabWidth = spin(gEditor, "numTabWidth", 1, 50);
    fe->addRow(ckInsertMode);
    fe->addRow(SetLng("fosColor"), butCol);
    fe->addRow(SetLng("fosActiveLineCol"), butColActiveLine);
    fe->addRow(ckTabIndent);
    fe->addRow(ckAutoIndent);
    fe->addRow(ckShowSpecialChars);
    fe->addRow(SetLng("fosTabWidth"), numTabWidth);
    grid->addWidget(gEditor, 0, 0);

    auto* gFont = new QGroupBox(QLatin1Char(' ') + SetLng("fosFont") + QLatin1Char(' '), pEditor);
    auto* ff = new QFormLayout(gFont);
    fontEditor = new QFontComboBox(gFont);
    fontEditor->setObjectName(QStringLiteral("fontEditor"));
    // Only monospaced fonts are offered in the list. Iniciar still puts any stored name in the
    // edit text.
    fontEditor->setFontFilters(QFontComboBox::MonospacedFonts);
    numSizeFont = spin(gFont, "numSizeFont", 7, 32);
    ckBold = check(gFont, "ckBold", "docFontBold");
    ckItalic = check(gFont, "ckItalic", "docFontItalic");
    ckUnderline = check(gFont, "ckUnderline", "docFontUnderline");
    auto* styles = new QHBoxLayout;
    styles->addWidget(ckBold);
    styles->addWidget(ckItalic);
    styles->addWidget(ckUnderline);
    ff->addRow(SetLng("fosFont"), fontEditor);
    ff->addRow(SetLng("docFontSize"), numSizeFont);
    ff->addRow(styles);
    grid->addWidget(gFont, 1, 0);

    auto* gGuides = group(pEditor, "fosIndentGuides");
    auto* fgu = new QFormLayout(gGuides);
    cbStyleIndent = new QComboBox(gGuides);
    cbStyleIndent->setObjectName(QStringLiteral("cbStyleIndent"));
    // Index 0 is dotted and index 1 is solid. Iniciar shows any stored style other than 1 as
    // dotted, so a stored 2 is written back as 0.
    cbStyleIndent->addItems({SetLng("fosStyleDotted"), SetLng("fosStyleSolid")});
    butIndentGuidesColor = new TColorPick(gGuides, QStringLiteral("butIndentGuidesColor"));
    ckVisibleIndent = check(gGuides, "ckVisibleIndent", "fosVisible");
    // ("fosStyle" reads "Estadística" for the data tables' footer.)
    fgu->addRow(SetLng("fosGuideStyle"), cbStyleIndent);
    fgu->addRow(SetLng("fosColor"), butIndentGuidesColor);
    fgu->addRow(ckVisibleIndent);
    grid->addWidget(gGuides, 2, 0);

    auto* gSel = group(pEditor, "fosSelectedColor");
    auto* fs = new QFormLayout(gSel);
    butColSelBack = new TColorPick(gSel, QStringLiteral("butColSelBack"));
    butForSelBack = new TColorPick(gSel, QStringLiteral("butForSelBack"));
    ckFillWholeLine = check(gSel, "ckFillWholeLine", "fosFillWholeLine");
    numAlpha = decimal(gSel, "numAlpha");
    fs->addRow(SetLng("fosBackground"), butColSelBack);
    fs->addRow(SetLng("fosForeground"), butForSelBack);
    fs->addRow(ckFillWholeLine);
    fs->addRow(SetLng("fosAlpha"), numAlpha);
    grid->addWidget(gSel, 0, 1);

    auto* gEdge = new QGroupBox(SetLng("fosRightEdge"), pEditor);
    auto* fr = new QFormLayout(gEdge);
    butColRightEdge = new TColorPick(gEdge, QStringLiteral("butColRightEdge"));
    numRightEdgeWidth = spin(gEdge, "numRightEdgeWidth", 0, 500);
    fr->addRow(SetLng("fosColor"), butColRightEdge);
    fr->addRow(SetLng("fosPos"), numRightEdgeWidth);
    grid->addWidget(gEdge, 1, 1);

    auto* gTrack = group(pEditor, "fosTrackChanges");
    auto* ft = new QFormLayout(gTrack);
    ckTrackChangesVivible = check(gTrack, "ckTrackChangesVivible", "fosVisible");
    butModifiedColor = new TColorPick(gTrack, QStringLiteral("butModifiedColor"));
    ft->addRow(ckTrackChangesVivible);
    ft->addRow(SetLng("fosModifiedColor"), butModifiedColor);
    grid->addWidget(gTrack, 2, 1);

    auto* gGutter = group(pEditor, "fosGutter");
    auto* fgt = new QFormLayout(gGutter);
    butGutterColor = new TColorPick(gGutter, QStringLiteral("butGutterColor"));
    butGutterBorderColor = new TColorPick(gGutter, QStringLiteral("butGutterBorderColor"));
    ckVisibleGutter = check(gGutter, "ckVisibleGutter", "fosVisible");
    ckGutterShowLineNumbers = check(gGutter, "ckGutterShowLineNumbers", "fosShowLineNumbers");
    fgt->addRow(SetLng("fosColor"), butGutterColor);
    fgt->addRow(SetLng("fosBorderColor"), butGutterBorderColor);
    fgt->addRow(ckVisibleGutter);
    fgt->addRow(ckGutterShowLineNumbers);
    // The gutter group spans both columns of row 3, below the two columns of three groups each.
    grid->addWidget(gGutter, 3, 0, 1, 2);
    tabs->addTab(pEditor, SetLng("fosEditor"));

    // --- the highlighter attributes ------------------------------------------
    auto* pAttr = new QWidget(tabs);
    auto* ha = new QHBoxLayout(pAttr);
    // The attribute names come from CodeSettings::AttributeList. The text of the selected item is
    // the name that selectAttribute and writeAttribute use to find that attribute's object in
    // m_work.
    TVType = new QListWidget(pAttr);
    TVType->setObjectName(QStringLiteral("TVType"));
    TVType->addItems(CodeSettings::AttributeList());
    TVType->setFixedWidth(230);
    ha->addWidget(TVType);
    auto* right = new QVBoxLayout;
    cbAttrib = new QGroupBox(pAttr);
    cbAttrib->setObjectName(QStringLiteral("cbAttrib"));
    auto* fa = new QFormLayout(cbAttrib);
    butColSelBackAttrib = new TColorPick(cbAttrib, QStringLiteral("butColSelBackAttrib"));
    butColSelForeAttrib = new TColorPick(cbAttrib, QStringLiteral("butColSelForeAttrib"));
    ckBoldAtrib = check(cbAttrib, "ckBoldAtrib", "docFontBold");
    ckItalicAtrib = check(cbAttrib, "ckItalicAtrib", "docFontItalic");
    ckUnderlineAtrib = check(cbAttrib, "ckUnderlineAtrib", "docFontUnderline");
    fa->addRow(SetLng("fosBackground"), butColSelBackAttrib);
    fa->addRow(SetLng("fosForeground"), butColSelForeAttrib);
    fa->addRow(ckBoldAtrib);
    fa->addRow(ckItalicAtrib);
    fa->addRow(ckUnderlineAtrib);
    // Stays disabled until selectAttribute runs for a real item, so no attribute edit can be made
    // with no attribute chosen.
    cbAttrib->setEnabled(false);
    right->addWidget(cbAttrib);
    MemInfoLng = new QPlainTextEdit(pAttr);
    MemInfoLng->setObjectName(QStringLiteral("MemInfoLng"));
    MemInfoLng->setReadOnly(true);
    right->addWidget(MemInfoLng, 1);
    ha->addLayout(right, 1);
    tabs->addTab(pAttr, SetLng("fosHighlighter"));

    // --- the older chat-service block ----------------------------------------
    auto* pChat = new QWidget(tabs);
    auto* fc = new QFormLayout(pChat);
    edChatGPTUrl = new QLineEdit(pChat);
    edChatGPTUrl->setObjectName(QStringLiteral("edChatGPTUrl"));
    edChatGPTKey = new QLineEdit(pChat);
    edChatGPTKey->setObjectName(QStringLiteral("edChatGPTKey"));
    // The key shown and edited here is the protected key of the OpenAI service:
    // it is never shown in clear nor stored in these settings.
    edChatGPTKey->setEchoMode(QLineEdit::Password);
    cbChatModel = new QComboBox(pChat);
    cbChatModel->setObjectName(QStringLiteral("cbChatModel"));
    // Three model entries, indexes 0..2. Iniciar maps any stored model index outside that range to
    // 0.
    for (int i = 0; i < 3; ++i)
        cbChatModel->addItem(TUtils::ChatGPTModel(i));
    numTemp = decimal(pChat, "numTemp");
    fc->addRow(SetLng("proChatGPTUrl"), edChatGPTUrl);
    fc->addRow(SetLng("proChatGPTKey"), edChatGPTKey);
    fc->addRow(SetLng("proChatGPTModel"), cbChatModel);
    fc->addRow(SetLng("proChatGPTTemp"), numTemp);
    // The model row is hidden, but its index is still loaded in Iniciar and written by accept. A
    // stored index such as 2 survives unchanged, while an out-of-range one comes back as 0.
    cbChatModel->setVisible(false);
    fc->setRowVisible(cbChatModel, false);
    tabs->addTab(pChat, SetLng("proChatGPT"));

    // The accept signal goes to the overridden accept, which can keep the dialog open after a key
    // error. The unsaved guard installed next compares a fresh dump of m_work with m_workShown, so
    // attribute edits are noticed even though the attribute box's own control values are excluded.
    QDialogButtonBox* box = SettingsButtons(this);
    connect(box, &QDialogButtonBox::accepted, this, &TFSetCode::accept);
    // The attribute box shows the attribute chosen; its edits are in the working settings.
    UnsavedGuard::Install(this, [this] { accept(); }, [this] { return Json::dump(m_work) != m_workShown; })
        ->CountValues()
        ->IgnoreValuesOf(cbAttrib);
    top->addWidget(box);

    // Row -1, set by Iniciar, leaves no current item, and selectAttribute then returns at once.
    connect(TVType, &QListWidget::currentRowChanged, this, [this] { selectAttribute(); });
    // Colour picks on the attribute box are stored under "bcolor" and "fcolor" of the selected
    // attribute. writeAttribute ignores them while selectAttribute is loading.
    connect(butColSelBackAttrib, &TColorPick::colorPicked, this,
            [this](qint64 v) { writeAttribute("bcolor", JsonValue(v)); });
    connect(butColSelForeAttrib, &TColorPick::colorPicked, this,
            [this](qint64 v) { writeAttribute("fcolor", JsonValue(v)); });
    // toggled fires for programmatic setChecked as well. The m_reading check in writeAttribute
    // keeps selectAttribute's own loading from being written back.
    connect(ckBoldAtrib, &QCheckBox::toggled, this, [this](bool on) { writeAttribute("bold", JsonValue(on)); });
    connect(ckItalicAtrib, &QCheckBox::toggled, this, [this](bool on) { writeAttribute("italic", JsonValue(on)); });
    connect(ckUnderlineAtrib, &QCheckBox::toggled, this,
            [this](bool on) { writeAttribute("underline", JsonValue(on)); });
    resize(760, 620);
}

// Keeps a pointer to the caller's object, which accept later overwrites, so it must outlive the
// dialog. A non-object value is replaced by an empty object, so the controls show whatever
// ReadEditor yields for missing keys.
void TFSetCode::Iniciar(JsonValue& setCode) {
    m_setCode = &setCode;
    m_work = setCode.is_object() ? setCode : JsonValue::object();
    const CodeSettings::TEditorOptions o = CodeSettings::ReadEditor(m_work);
    ckInsertMode->setChecked(o.insertMode);
    butCol->setColorValue(o.color);
    butColActiveLine->setColorValue(o.activeLineColor);
    ckTabIndent->setChecked(o.tabIndent);
    ckAutoIndent->setChecked(o.autoIndent);
    ckShowSpecialChars->setChecked(o.showSpecialChars);
    // For example, stored 1 selects solid, while 0, 2 or -1 select dotted.
    cbStyleIndent->setCurrentIndex(o.indentStyle == 1 ? 1 : 0);
    butIndentGuidesColor->setColorValue(o.indentColor);
    ckVisibleIndent->setChecked(o.indentVisible);
    fontEditor->setCurrentFont(QFont(o.fontName));
    // A font the machine lacks stays the stored one until the user picks another.
    fontEditor->setEditText(o.fontName);
    numSizeFont->setValue(o.fontSize);
    ckBold->setChecked(o.bold);
    ckItalic->setChecked(o.italic);
    ckUnderline->setChecked(o.underline);
    butColSelBack->setColorValue(o.selColorBack);
    ckFillWholeLine->setChecked(o.selFillWholeLine);
    butForSelBack->setColorValue(o.selColorFore);
    numAlpha->setValue(o.selAlpha);
    numTabWidth->setValue(o.tabWidth);
    butColRightEdge->setColorValue(o.rightEdgeColor);
    numRightEdgeWidth->setValue(o.rightEdge);
    ckTrackChangesVivible->setChecked(o.trackChangesVisible);
    butModifiedColor->setColorValue(o.modifiedColor);
    butGutterColor->setColorValue(o.gutterColor);
    butGutterBorderColor->setColorValue(o.gutterBorderColor);
    ckVisibleGutter->setChecked(o.gutterVisible);
    ckGutterShowLineNumbers->setChecked(o.showLineNumbers);
    edChatGPTUrl->setText(o.chatUrl);
    // The key comes from the provider store in Opciones.setOp, not from these settings. accept
    // compares the field with m_shownKey to decide whether anything has to be stored.
    m_shownKey = TAI::Clave(Opciones.setOp, aiOpenAI);
    edChatGPTKey->setText(m_shownKey);
    numTemp->setValue(o.chatTemp);
    // For example, a stored 5 or -1 selects entry 0.
    cbChatModel->setCurrentIndex(o.chatModel >= 0 && o.chatModel < 3 ? o.chatModel : 0);
    // Clears the selection so no attribute is loaded until the user picks one.
    TVType->setCurrentRow(-1);
    // The snapshot is taken last, after all controls are filled. Later dumps of m_work differ from
    // it only after attribute edits or accept.
    m_workShown = Json::dump(m_work);
}

// Loads the chosen attribute's stored colours and styles into the box while m_reading is set, so
// any signals fired by the setters are not written back as edits. Then it lists the languages that
// use the attribute.
void TFSetCode::selectAttribute() {
    QListWidgetItem* it = TVType->currentItem();
    if (!it) return;
    m_curAttrib = it->text();
    cbAttrib->setEnabled(true);
    // The title is padded with two spaces on each side.
    cbAttrib->setTitle(QStringLiteral("  ") + m_curAttrib + QStringLiteral("  "));
    JsonValue& a = Json::obj(m_work, Json::key(m_curAttrib));
    m_reading = true;
    butColSelBackAttrib->setColorValue(Json::integer(a, "bcolor"));
    butColSelForeAttrib->setColorValue(Json::integer(a, "fcolor"));
    ckBoldAtrib->setChecked(Json::boolean(a, "bold"));
    ckItalicAtrib->setChecked(Json::boolean(a, "italic"));
    ckUnderlineAtrib->setChecked(Json::boolean(a, "underline"));
    m_reading = false;
    MemInfoLng->setPlainText(CodeSettings::LanguagesOf(m_curAttrib));
}

// Does nothing while an attribute is being loaded or before one has been chosen. Otherwise it sets
// one value in that attribute's object; ticking Bold for attribute X sets X's "bold" to true in
// m_work.
void TFSetCode::writeAttribute(const char* key, const JsonValue& value) {
    if (m_reading || m_curAttrib.isEmpty()) return;
    Json::obj(m_work, Json::key(m_curAttrib))[key] = value;
}

// Collects every editor control into a fresh record. The key is handled first, so a failed key
// store returns before m_work's editor values or the caller's object are touched, and the dialog
// stays open.
void TFSetCode::accept() {
    CodeSettings::TEditorOptions o;
    o.insertMode = ckInsertMode->isChecked();
    o.color = butCol->colorValue();
    o.activeLineColor = butColActiveLine->colorValue();
    o.tabIndent = ckTabIndent->isChecked();
    o.autoIndent = ckAutoIndent->isChecked();
    o.showSpecialChars = ckShowSpecialChars->isChecked();
    o.indentStyle = cbStyleIndent->currentIndex();
    o.indentColor = butIndentGuidesColor->colorValue();
    o.indentVisible = ckVisibleIndent->isChecked();
    // currentText is the edit text, so a font name missing on this machine, set in Iniciar, is
    // written back unchanged.
    o.fontName = fontEditor->currentText();
    o.fontSize = numSizeFont->value();
    o.bold = ckBold->isChecked();
    o.italic = ckItalic->isChecked();
    o.underline = ckUnderline->isChecked();
    o.selColorBack = butColSelBack->colorValue();
    o.selFillWholeLine = ckFillWholeLine->isChecked();
    o.selColorFore = butForSelBack->colorValue();
    o.selAlpha = numAlpha->value();
    o.tabWidth = numTabWidth->value();
    o.rightEdgeColor = butColRightEdge->colorValue();
    o.rightEdge = numRightEdgeWidth->value();
    o.trackChangesVisible = ckTrackChangesVivible->isChecked();
    o.modifiedColor = butModifiedColor->colorValue();
    o.gutterColor = butGutterColor->colorValue();
    o.gutterBorderColor = butGutterBorderColor->colorValue();
    o.gutterVisible = ckVisibleGutter->isChecked();
    o.showLineNumbers = ckGutterShowLineNumbers->isChecked();
    o.chatUrl = edChatGPTUrl->text();
    // The key is stored only when the field differs from what was shown. On success the settings
    // are saved to disk through DM when DM exists; this happens before the rest of accept runs.
    if (edChatGPTKey->text() != m_shownKey) {
        QString error;
        if (!TAI::SetClave(Opciones.setOp, aiOpenAI, edChatGPTKey->text(), &error)) {
            TDialogs::ShowError(error);
            return;
        }
        if (DM) DM->SaveSettings(paHome);
    }
    // What these settings held stays as it was (an older plain key waits there
    // only until it can be protected).
    o.chatKey = CodeSettings::ReadEditor(m_work).chatKey;
    o.chatTemp = numTemp->value();
    o.chatModel = cbChatModel->currentIndex();
    // Writes every field of the record into m_work. The attribute objects edited earlier stay in
    // m_work beside them.
    CodeSettings::WriteEditor(o, m_work);
    *m_setCode = m_work;
    done(mrOk);
}
