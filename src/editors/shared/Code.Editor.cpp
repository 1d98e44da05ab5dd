/*
 * Implements a QScintilla code editor whose custom lexer styles text line by line with a Highlight
 * tokenizer. Attribute i of the current language is style i+1, and style 0 is the plain text.
 * ApplyEditorSettings keeps a copy of the settings object, so SetCodeHighlighter can reapply the
 * looks after the language changes. The gutter shows line numbers in margin 0, whose width grows
 * with the line count, and change marks in margin 1. Inserts and deletes mark lines as modified,
 * MarkSaved turns those marks into saved marks, and LoadText resets marks, the modified flag and
 * undo.
 */
#include "editors/shared/Code.Editor.h"

#include "editors/shared/Lexer.Lines.h"
#include "foundation/Code.Style.h"
#include "platform/highlight/Highlight.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintillabase.h>

namespace {
// Marker numbers; a line carries at most one of them, because onModified and MarkSaved swap one
// for another.
constexpr int kMarkModified = 1;     // edited, not saved
constexpr int kMarkSaved = 2;        // edited and saved
constexpr int kMarkSaveModified = 3; // saved, then edited again
constexpr int kChangeMargin = 1;
constexpr int kBorderMargin = 2; // the line between the gutter and the text
// The marks of unsaved edits, bits 1 and 3, which is 0b1010 or 10.
constexpr unsigned kEditedMarks = (1u << kMarkModified) | (1u << kMarkSaveModified);
} // namespace

// ---------------------------------------------------------------- lexer

TCodeLexer::TCodeLexer(QObject* parent) : QsciLexerCustom(parent) {}

void TCodeLexer::SetLanguage(int lng) {
    // A language out of range is ignored and the previous language stays.
    if (lng < 0 || lng >= Highlight::kLanguageCount) return;
    m_lng = lng;
}

QString TCodeLexer::description(int style) const {
    if (style == 0) return QStringLiteral("default");
    const auto& attrs = Highlight::Attributes(m_lng);
    // Style n above 0 takes the name of attribute n-1; styles beyond the attribute list get an
    // empty name.
    if (style - 1 < static_cast<int>(attrs.size())) return QString::fromLatin1(attrs[style - 1].name);
    return {};
}

// Sets the defaults and style 0 to the base look. Each attribute then starts from the base font
// with its own bold, italic, underline and strikeout; an invalid colour falls back to the base
// colour.
void TCodeLexer::ApplyLooks(const JsonValue& setCode, const QFont& font, const QColor& fore,
                            const QColor& paper) {
    setDefaultFont(font);
    setDefaultColor(fore);
    setDefaultPaper(paper);
    setFont(font, 0);
    setColor(fore, 0);
    setPaper(paper, 0);
    const auto& attrs = Highlight::Attributes(m_lng);
    for (int i = 0; i < static_cast<int>(attrs.size()); ++i) {
        const TAttrLook look = AttributeLook(setCode, m_lng, i);
        QFont f = font;
        f.setBold(look.bold);
        f.setItalic(look.italic);
        f.setUnderline(look.underline);
        f.setStrikeOut(look.strikeout);
        setFont(f, i + 1);
        setColor(look.fore.isValid() ? look.fore : fore, i + 1);
        setPaper(look.back.isValid() ? look.back : paper, i + 1);
    }
}

void TCodeLexer::styleText(int start, int end) {
    const Highlight::Tokenizer* tk = Highlight::TokenizerFor(m_lng);
    // With no attached editor or no tokenizer for the language, the text is left unstyled.
    if (!editor() || !tk) return;
    // The arguments 1 and SpaceAttribute+1 follow the same attribute i to style i+1 shift that
    // ApplyLooks and description use.
    StyleLinesByState(
        *this, start, end,
        [tk](const QString& text, int state, std::vector<Highlight::Run>& runs) { return tk->Line(text, state, runs); },
        1, Highlight::SpaceAttribute(m_lng) + 1);
}

// ---------------------------------------------------------------- editor

TCodeEditor::TCodeEditor(QWidget* parent) : QsciScintilla(parent), m_lexer(new TCodeLexer(this)) {
    setUtf8(true);
    setEolMode(EolUnix);
    setLexer(m_lexer);
    // Full rectangles fill the narrow change margin as coloured bars.
    markerDefine(QsciScintilla::FullRectangle, kMarkModified);
    markerDefine(QsciScintilla::FullRectangle, kMarkSaved);
    markerDefine(QsciScintilla::FullRectangle, kMarkSaveModified);
    setMarginType(kChangeMargin, SymbolMargin);
    // Only the change margin shows these markers; the line-number margin shows none.
    setMarginMarkerMask(kChangeMargin, (1 << kMarkModified) | (1 << kMarkSaved) | (1 << kMarkSaveModified));
    setMarginMarkerMask(0, 0);
    // Both extra margins stay hidden until ApplyEditorSettings sizes them.
    setMarginWidth(kChangeMargin, 0);
    // A colour margin with no markers is a plain strip, painted by setMarginBackgroundColor.
    setMarginType(kBorderMargin, SymbolMarginColor);
    setMarginMarkerMask(kBorderMargin, 0);
    setMarginWidth(kBorderMargin, 0);
    // Long lines widen the text area only as far as they reach.
    setScrollWidth(1);
    setScrollWidthTracking(true);
    connect(this, &QsciScintilla::cursorPositionChanged, this, [this](int line, int index) {
        // Signals only real moves, with 1-based line and column.
        if (line == m_lastLine && index == m_lastCol) return;
        m_lastLine = line;
        m_lastCol = index;
        emit caretMoved(line + 1, index + 1);
    });
    connect(this, &QsciScintilla::linesChanged, this, [this] { UpdateNumberWidth(); });
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int, int linesAdded, int, int, int, int, int) {
                onModified(position, type, linesAdded);
            });
    // Sets up the lexer and applies the stored settings once, so the editor has its fonts and
    // margins before any settings are given.
    SetCodeHighlighter(0);
    GiveUpWindowKeys();
}

void TCodeEditor::GiveUpWindowKeys() {
    // The window's commands keep their keys inside the editor: the editor's
    // own bindings of those keys (Ctrl+T swaps lines, Ctrl+Del deletes a word,
    // Ctrl+Ins copies, ...) are removed.
    static const int windowKeys[] = {
        Qt::CTRL | Qt::Key_T,           Qt::CTRL | Qt::Key_Insert,    Qt::CTRL | Qt::Key_E,
        Qt::CTRL | Qt::Key_Delete,      Qt::CTRL | Qt::Key_S,         Qt::CTRL | Qt::ALT | Qt::Key_F,
        Qt::CTRL | Qt::ALT | Qt::Key_L, Qt::CTRL | Qt::Key_Q,         Qt::CTRL | Qt::Key_Return,
        Qt::CTRL | Qt::Key_Enter,       Qt::CTRL | Qt::ALT | Qt::Key_T, Qt::ALT | Qt::Key_E,
        Qt::CTRL | Qt::ALT | Qt::Key_D, Qt::ALT | Qt::Key_H,          Qt::ALT | Qt::Key_P,
        Qt::ALT | Qt::Key_D,            Qt::ALT | Qt::Key_C,
    };
    for (QsciCommand* cmd : standardCommands()->commands())
        for (int key : windowKeys) {
            // Every standard command's main and alternate key is checked against each listed key;
            // a match is unbound by setting it to 0.
            if (cmd->key() == key) cmd->setKey(0);
            if (cmd->alternateKey() == key) cmd->setAlternateKey(0);
        }
}

void TCodeEditor::SetCodeHighlighter(int lng) {
    // Uses the same range check as TCodeLexer::SetLanguage, so the editor never restyles for a
    // language the lexer rejected.
    if (lng < 0 || lng >= Highlight::kLanguageCount) return;
    m_lexer->SetLanguage(lng);
    ApplyEditorSettings(m_settings);
    // Restyle the whole text with the new language.
    SendScintilla(SCI_COLOURISE, 0, -1);
    // Restyles the whole document, from position 0 to the end (-1), with the new language's
    // tokenizer.
    recolor();
}

void TCodeEditor::ApplyEditorSettings(const JsonValue& setCode) {
    // SetCodeHighlighter passes m_settings itself, and the check skips that self-assignment.
    if (&setCode != &m_settings) m_settings = setCode;
    // A missing or non-object "Editor" becomes an empty object, so every lookup below falls back
    // to its default.
    JsonValue s = m_settings.is_object() && m_settings.contains("Editor") ? m_settings.at("Editor")
                                                                          : JsonValue::object();
    const JsonValue font = s.contains("Font") && s["Font"].is_object() ? s["Font"] : JsonValue::object();
    const JsonValue style =
        font.contains("Style") && font.at("Style").is_object() ? font.at("Style") : JsonValue::object();
    const JsonValue options =
        s.contains("Options") && s["Options"].is_object() ? s["Options"] : JsonValue::object();
    const JsonValue guides =
        s.contains("IndentGuides") && s["IndentGuides"].is_object() ? s["IndentGuides"] : JsonValue::object();
    const JsonValue gutter =
        s.contains("Gutter") && s["Gutter"].is_object() ? s["Gutter"] : JsonValue::object();
    const JsonValue track = gutter.contains("TrackChanges") && gutter.at("TrackChanges").is_object()
                                ? gutter.at("TrackChanges")
                                : JsonValue::object();
    // A missing key or an invalid colour gives the fallback. With an invalid fallback (QColor())
    // the result stays invalid, which the active-line check reads as "off".
    auto colour = [](const JsonValue& o, const char* key, const QColor& fallback) {
        const QColor c = Json::has(o, key) ? SettingsColor(Json::integer(o, key)) : QColor();
        return c.isValid() ? c : fallback;
    };

    // Font and colours of the text.
    QFont f(Json::str(font, "name").isEmpty() ? QStringLiteral("Monospace") : Json::str(font, "name"));
    // An empty name falls back to Monospace, and the TypeWriter hint leans Qt towards a
    // fixed-pitch face.
    f.setStyleHint(QFont::TypeWriter);
    const int size = static_cast<int>(Json::integer(font, "size"));
    // A missing size, or one of 0 or less, becomes 10 points.
    f.setPointSize(size > 0 ? size : 10);
    f.setBold(Json::boolean(style, "bold"));
    f.setItalic(Json::boolean(style, "italic"));
    f.setUnderline(Json::boolean(style, "underline"));
    f.setStrikeOut(Json::boolean(style, "strikeout"));
    const QColor fore = colour(font, "color", Qt::black);
    const QColor paper = colour(s, "color", Qt::white);
    // The lexer gets the whole settings object because AttributeLook reads the attribute looks
    // from it.
    m_lexer->ApplyLooks(m_settings, f, fore, paper);
    setCaretForegroundColor(fore);

    // Active line.
    const QColor active = colour(s, "activeLineColor", QColor());
    setCaretLineVisible(active.isValid());
    if (active.isValid()) setCaretLineBackgroundColor(active);

    // Overwrite mode is set only when "insertMode" is present and false; without the key the
    // editor inserts.
    setOverwriteMode(Json::has(s, "insertMode") && !Json::boolean(s, "insertMode"));

    // Indentation.
    setIndentationGuides(Json::boolean(guides, "visible"));
    setIndentationGuidesForegroundColor(colour(guides, "color", Qt::gray));
    setTabIndents(Json::boolean(options, "tabIndent"));
    // "tabIndent" drives both Tab indenting and Backspace unindenting.
    setBackspaceUnindents(Json::boolean(options, "tabIndent"));
    setAutoIndent(Json::boolean(options, "autoIndent"));
    const bool special = Json::boolean(options, "showSpecialChars");
    setWhitespaceVisibility(special ? WsVisible : WsInvisible);
    setEolVisibility(special);
    const int tab = static_cast<int>(Json::integer(s, "tabWidth"));
    setTabWidth(tab > 0 ? tab : 8);

    // Selection.
    setSelectionBackgroundColor(colour(s, "selColorBack", QColor(0, 120, 215)));
    setSelectionForegroundColor(colour(s, "selColorFore", Qt::white));
    SendScintilla(SCI_SETSELEOLFILLED, Json::boolean(s, "selFillWholeLine"));
    const double alpha = Json::has(s, "selAlpha") ? Json::number(s, "selAlpha") : 1.0;
    // The 0 to 1 value is clamped and scaled to 0 to 255 with rounding: 0.5 gives 128, and a
    // missing value gives 255.
    SendScintilla(SCI_SETSELALPHA, static_cast<long>(qBound(0.0, alpha, 1.0) * 255 + 0.5));

    // Right edge.
    const int edge = static_cast<int>(Json::integer(s, "rightEdge"));
    setEdgeMode(edge > 0 ? EdgeLine : EdgeNone);
    // A right edge of 0 or less means no edge line at all.
    if (edge > 0) setEdgeColumn(edge);
    setEdgeColor(colour(s, "rightEdgeColor", Qt::lightGray));

    // Gutter: line numbers and change marks.
    const bool gutterVisible = Json::boolean(gutter, "visible");
    // Line numbers need both the visible gutter and "showLineNumbers".
    const bool numbers = gutterVisible && Json::boolean(gutter, "showLineNumbers");
    setMarginsBackgroundColor(colour(gutter, "color", QColor(240, 240, 240)));
    setMarginsForegroundColor(fore);
    setMarginsFont(f);
    setMarginLineNumbers(0, numbers);
    m_lineNumbers = numbers;
    // Resetting the cached digit count makes UpdateNumberWidth size the margin again, measured
    // with the new margin font.
    m_numberDigits = 0;
    UpdateNumberWidth();
    const bool marks = gutterVisible && Json::boolean(track, "visible");
    const int markWidth = static_cast<int>(Json::integer(track, "width"));
    // A track width of 0 or less becomes 4 pixels; hidden marks get a width of 0.
    setMarginWidth(kChangeMargin, marks ? (markWidth > 0 ? markWidth : 4) : 0);
    m_changeMarks = marks;
    // Turning marks off also erases the existing ones, so turning them back on starts clean.
    if (!marks) ClearChangeMarks();
    setMarkerBackgroundColor(colour(track, "modifiedColor", QColor(255, 223, 0)), kMarkModified);
    setMarkerBackgroundColor(colour(track, "savedColor", QColor(51, 170, 51)), kMarkSaved);
    setMarkerBackgroundColor(colour(track, "saveModifiedColor", QColor(255, 165, 0)), kMarkSaveModified);
    setMarginWidth(kBorderMargin, gutterVisible ? 1 : 0);
    setMarginBackgroundColor(kBorderMargin, colour(gutter, "borderColor", Qt::white));
    // A little room between the gutter and the text.
    SendScintilla(SCI_SETMARGINLEFT, 0, gutterVisible ? 3L : 1L);
}

void TCodeEditor::UpdateNumberWidth() {
    if (!m_lineNumbers) {
        setMarginWidth(0, 0);
        return;
    }
    // Room for the greatest line number and one digit more.
    const int digits = qMax(4, static_cast<int>(QString::number(qMax(1, lines())).size()) + 1);
    // linesChanged fires often, so the margin is sized again only when the digit count changes.
    if (digits == m_numberDigits) return;
    m_numberDigits = digits;
    setMarginWidth(0, QString(digits, QLatin1Char('0')));
}

void TCodeEditor::onModified(int position, int type, int linesAdded) {
    // Skips text being loaded, disabled marks and any change that is neither an insert nor a
    // delete, such as restyling.
    if (m_loading || !m_changeMarks || !(type & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT))) return;
    const int first =
        static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
    for (int l = first; l <= first + qMax(0, linesAdded); ++l) {
        const unsigned marks = markersAtLine(l);
        // Lines already marked as edited are left alone, so no line gets a second edited marker.
        if (marks & kEditedMarks) continue;
        // A saved line edited again changes to the saved-then-modified mark.
        if (marks & (1u << kMarkSaved)) {
            markerDelete(l, kMarkSaved);
            markerAdd(l, kMarkSaveModified);
        } else {
            markerAdd(l, kMarkModified);
        }
    }
}

void TCodeEditor::MarkSaved() {
    // Each line with an edited mark becomes saved; lines already saved keep their mark.
    for (int l = 0; l < lines(); ++l)
        if (markersAtLine(l) & kEditedMarks) {
            markerDelete(l, kMarkModified);
            markerDelete(l, kMarkSaveModified);
            markerAdd(l, kMarkSaved);
        }
}

void TCodeEditor::ClearChangeMarks() {
    // -1 deletes the markers of every number on every line.
    markerDeleteAll(-1);
}

void TCodeEditor::LoadText(const QString& text) {
    // The flag stops onModified from marking the loaded text.
    m_loading = true;
    setText(text);
    m_loading = false;
    ClearChangeMarks();
    setModified(false);
    // Emptying the undo buffer keeps undo from going back past the loaded text.
    SendScintilla(SCI_EMPTYUNDOBUFFER);
}

int TCodeEditor::CaretLine() const {
    int line = 0, index = 0;
    getCursorPosition(&line, &index);
    // Returns the 1-based line, as caretMoved does.
    return line + 1;
}

int TCodeEditor::CaretColumn() const {
    int line = 0, index = 0;
    getCursorPosition(&line, &index);
    return index + 1;
}
