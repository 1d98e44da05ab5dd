/*
 * Adds PlantUML colouring and editing help to a QScintilla editor. TPlantUmlLexer gives each
 * PlantUML style its own font and colour, and passes the styling of each changed range to the
 * shared line tokenizer. TPlantUmlMemo installs that lexer, a line-number margin and a narrow
 * margin whose marker flags lines changed since the last LoadText. Three editor notifications
 * drive the memo: a typed blank or line end may swap the word before it for its replacement, each
 * insert or delete marks its lines, and a chosen completion overwrites the word before the caret.
 * Text must come in through LoadText, or the loaded lines are all marked as edited.
 */
#include "editors/figures/Select.PlantUML.Memo.h"

#include "editors/shared/Lexer.Lines.h"
#include "editors/figures/Select.PlantUML.Core.h"
#include "foundation/UDM.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <Qsci/qsciscintillabase.h>

namespace {
// Marker number of the edited-line mark; the margin masks below shift 1 by it, so this marker is
// the only one margin kChangeMargin shows.
constexpr int kMarkEdited = 1;
constexpr int kChangeMargin = 1;
// Id given to showUserList; the userListActivated handler ignores lists with any other id.
constexpr int kUserList = 1;

// Style numbers without a case here, stDefault included, draw in black.
QColor StyleColour(int style) {
    switch (style) {
    case PlantUml::stKeyword: return QColor(0x00, 0x80, 0x00);
    case PlantUml::stDirection: return QColor(0xDC, 0x6E, 0x00);
    case PlantUml::stGantt: return QColor(0x80, 0x00, 0x00);
    case PlantUml::stColour: return QColor(0x00, 0x80, 0xFF);
    case PlantUml::stDoubleString: return QColor(0x00, 0x00, 0x8B);
    case PlantUml::stComment: return QColor(0xFF, 0x00, 0x00);
    case PlantUml::stNumber: return QColor(0xFF, 0x00, 0xFF);
    case PlantUml::stSymbol: return QColor(0x00, 0x80, 0x80);
    default: return Qt::black;
    }
}
} // namespace

// ---------------------------------------------------------------- lexer

TPlantUmlLexer::TPlantUmlLexer(QObject* parent) : QsciLexerCustom(parent) {
    QFont base(QStringLiteral("Courier New"));
    base.setStyleHint(QFont::TypeWriter);
    base.setPointSize(10);
    setDefaultFont(base);
    // Every style shares the base font and white paper; only bold, italic, underline and colour
    // vary by style.
    for (int s = 0; s < PlantUml::stCount; ++s) {
        QFont f = base;
        f.setBold(s == PlantUml::stKeyword || s == PlantUml::stNumber);
        f.setItalic(s == PlantUml::stComment);
        f.setUnderline(s == PlantUml::stColour);
        setFont(f, s);
        setColor(StyleColour(s), s);
        setPaper(Qt::white, s);
    }
}

// The names are indexed by style number, so their order must follow the PlantUml style constants;
// any style outside 0..stCount-1 gets an empty description.
QString TPlantUmlLexer::description(int style) const {
    static const char* names[] = {"default", "keyword", "direction", "gantt", "colour",
                                  "string",  "comment", "number",    "symbol"};
    return style >= 0 && style < PlantUml::stCount ? QString::fromLatin1(names[style]) : QString();
}

void TPlantUmlLexer::styleText(int start, int end) {
    // Styling of the range is left to the shared line-state helper, which is fed the PlantUML line
    // tokenizer.
    StyleLinesByState(*this, start, end, PlantUml::TokenizeLine, 0, PlantUml::stSymbol);
}

// ---------------------------------------------------------------- memo

TPlantUmlMemo::TPlantUmlMemo(QWidget* parent) : QsciScintilla(parent) {
    setUtf8(true);
    // New lines are typed as CR LF; onCharAdded therefore finds the end of the previous line from
    // its line number instead of stepping back one character.
    setEolMode(EolWindows);
    setLexer(new TPlantUmlLexer(this));
    setWrapMode(WrapNone);
    setEdgeMode(EdgeLine);
    // With wrapping off, the edge line is drawn at column 500.
    setEdgeColumn(500);
    setMarginType(0, NumberMargin);
    setMarginLineNumbers(0, true);
    setMarginWidth(0, 40);
    setMarginType(kChangeMargin, SymbolMargin);
    // Margin 0 gets mask 0 below, so the edited mark shows only in the 4-pixel change margin and
    // not over the line numbers.
    setMarginMarkerMask(kChangeMargin, 1 << kMarkEdited);
    setMarginMarkerMask(0, 0);
    setMarginWidth(kChangeMargin, 4);
    markerDefine(QsciScintilla::FullRectangle, kMarkEdited);
    setMarkerBackgroundColor(QColor(0xB9, 0xFD, 0xE3), kMarkEdited);
    // Starting at width 1 with tracking on lets the horizontal scroll range grow with the longest
    // line shown.
    setScrollWidth(1);
    setScrollWidthTracking(true);
    // Iniciar replaces this list for each figure, and onMemoChanged may switch it to the Gantt
    // list.
    m_words = PlantUml::CompletionWords();
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this, &TPlantUmlMemo::onCharAdded);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int, int linesAdded, int, int, int, int, int) {
                onModified(position, type, linesAdded);
            });
    connect(this, &QsciScintilla::userListActivated, this, [this](int id, const QString& word) {
        if (id != kUserList) return;
        const int pos = static_cast<int>(SendScintilla(SCI_GETCURRENTPOS));
        // The typed prefix is selected up to the caret and then overwritten, so choosing a word
        // completes it instead of appending it after the prefix.
        SendScintilla(SCI_SETSEL, WordStart(pos), pos);
        replaceSelectedText(word);
    });
}

int TPlantUmlMemo::WordStart(int pos) {
    return static_cast<int>(SendScintilla(SCI_WORDSTARTPOSITION, static_cast<unsigned long>(pos), 1L));
}

// The prefix is matched case-insensitively; right after a blank the prefix is empty, so every word
// is listed, and with no match no list opens.
void TPlantUmlMemo::ShowCompletion() {
    const int pos = static_cast<int>(SendScintilla(SCI_GETCURRENTPOS));
    const int from = WordStart(pos);
    const QString prefix = text(from, pos);
    QStringList shown;
    for (const QString& w : m_words)
        if (w.startsWith(prefix, Qt::CaseInsensitive)) shown << w;
    if (shown.isEmpty()) return;
    shown.sort(Qt::CaseInsensitive);
    showUserList(kUserList, shown);
}

void TPlantUmlMemo::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Space is consumed here, so no space is inserted and onCharAdded does not run for it.
    if (event->key() == Qt::Key_Space && (event->modifiers() & Qt::ControlModifier)) {
        ShowCompletion();
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

// Each entry's enabled state is computed when the menu opens; the menu lives on the stack and exec
// blocks until it closes.
void TPlantUmlMemo::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    auto add = [&](const char* id, bool enabled, auto slot) {
        QAction* a = menu.addAction(DM->Lng(QString::fromLatin1(id)));
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, slot);
    };
    const bool selected = hasSelectedText();
    add("praUndo", isUndoAvailable(), [this] { undo(); });
    add("praRedo", isRedoAvailable(), [this] { redo(); });
    menu.addSeparator();
    add("praCopy", selected, [this] { copy(); });
    add("praCut", selected && !isReadOnly(), [this] { cut(); });
    add("praPaste", !isReadOnly(), [this] { paste(); });
    add("praDelete", selected && !isReadOnly(), [this] { removeSelectedText(); });
    menu.addSeparator();
    add("praSelectAll", length() > 0, [this] { selectAll(); });
    menu.exec(event->globalPos());
}

// Only a blank, a tab or a line end triggers expansion.
void TPlantUmlMemo::onCharAdded(int ch) {
    if (ch != ' ' && ch != '\n' && ch != '\t') return;
    // The word that ends just before the typed character (or its line end).
    int end = static_cast<int>(SendScintilla(SCI_GETCURRENTPOS)) - 1;
    if (ch == '\n') {
        const int line = static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(end + 1)));
        if (line == 0) return;
        end = static_cast<int>(SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line - 1)));
    }
    int from = end;
    // Walks back one position at a time until whitespace or the start of the document; for
    // example, with "@s" at 0..1 and a space typed at 2, end is 2 and from stops at 0.
    while (from > 0) {
        const QString c = text(from - 1, from);
        if (c.isEmpty() || c.at(0).isSpace()) break;
        --from;
    }
    const QString replacement = PlantUml::Replacement(text(from, end));
    // PlantUml::Replacement returns an empty string for words it does not expand, and the text is
    // then left alone.
    if (replacement.isEmpty()) return;
    SendScintilla(SCI_SETTARGETSTART, static_cast<unsigned long>(from));
    SendScintilla(SCI_SETTARGETEND, static_cast<unsigned long>(end));
    const QByteArray bytes = replacement.toUtf8();
    // The caret, behind the replaced word, moves along with the text.
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size()), bytes.constData());
}

void TPlantUmlMemo::onModified(int position, int type, int linesAdded) {
    // Inserts made by LoadText and modifications that are neither inserts nor deletes mark
    // nothing.
    if (m_loading || !(type & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT))) return;
    const int first = static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
    for (int l = first; l <= first + qMax(0, linesAdded); ++l)
        if (!(markersAtLine(l) & (1u << kMarkEdited))) markerAdd(l, kMarkEdited);
}

void TPlantUmlMemo::LoadText(const QString& text) {
    m_loading = true;
    // m_loading keeps onModified from marking every loaded line during setText.
    setText(text);
    m_loading = false;
    markerDeleteAll(-1);
    setModified(false);
    // Emptying the undo buffer stops an undo from taking the memo back to the text it held before
    // loading.
    SendScintilla(SCI_EMPTYUNDOBUFFER);
}
