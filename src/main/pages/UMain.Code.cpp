/*
 * Shows the stored code snippets in a sortable list, filtered by a search text (optionally
 * matching tags), a category and a language, and opens the selected snippet's source in a code
 * editor with its tags in an editable strip above it. The current snippet id in the shared state
 * ties the list, editor, tag strip, caption, status and command set together; opening, saving and
 * deleting all go through it. The flags m_fillFiltro, m_fillingTags and cambioCode are raised
 * while code itself refills combos, tags or editor text, so the change signals those steps fire
 * are ignored. Any action that replaces the editor's text asks about unsaved edits first.
 */
#include "main/pages/UMain.Code.h"
#include "main/pages/AI.Commands.h"
#include "main/pages/Page.Exports.h"
#include "main/special/Special.Settings.h"

#include "editors/shared/Editors.Props.h"
#include "foundation/CodeLanguages.h"
#include "platform/Dialogs.h"
#include "foundation/UDM.h"
#include "editors/shared/Code.Editor.h"
#include "foundation/SharedTexts.h"
#include "platform/Formats.h"
#include "platform/Query.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

using CodeSnippets::Node;

namespace {
// Data kept on column 0 of each row. RId starts at Qt::UserRole and the rest follow in order;
// RFecha holds the modification time as a double number of days.
enum Role { RId = Qt::UserRole, RIdCat, RLng, RUrl, RFecha };

// Looks a text up by id in DM; with no DM the id itself is returned, e.g. Lng("praAll") gives
// "praAll".
QString Lng(const char* id) {
    return DM ? DM->Lng(QLatin1String(id)) : QString::fromLatin1(id);
}

// An index outside the known languages gives an empty name, so such a row shows and sorts with a
// blank language.
QString LanguageName(int lng) {
    return IsCodeLanguage(lng) ? CodeLanguageNames().at(lng) : QString();
}

// A list row; sorting compares by column and is inverted, so that an
// ascending sort shows the greatest value first.
class CodeItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // The comparison is reversed in every branch. Example on column 4 with dates 45001 and 45000:
    // the newer row is "less", so an ascending sort lists it first. Column 0 compares language
    // names, not their indices; the other columns compare their text case-sensitively.
    bool operator<(const QTreeWidgetItem& other) const override {
        // A row outside any tree sorts by column 0.
        const int col = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (col == 4) return data(0, RFecha).toDouble() > other.data(0, RFecha).toDouble();
        if (col == 0)
            return LanguageName(data(0, RLng).toInt()).compare(LanguageName(other.data(0, RLng).toInt())) > 0;
        return text(col).compare(other.text(col), Qt::CaseSensitive) > 0;
    }
};

// Deletes the selected tag with the Delete key.
class TagList : public QListWidget {
public:
    using QListWidget::QListWidget;
    // Set by the page; while unset, Delete gets the list's default handling.
    std::function<void()> onDelete;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Ignored while a tag is being edited in place, so Delete then removes characters instead
        // of the whole tag.
        if (e->key() == Qt::Key_Delete && state() != EditingState && onDelete) {
            onDelete();
            return;
        }
        QListWidget::keyPressEvent(e);
    }
};
} // namespace

TCodePage::TCodePage(TState& state, QWidget* parent) : TPage(parent), m_state(state) {
    setObjectName(QStringLiteral("TabCode"));
    EdSearchCode = new QLineEdit(this);
    EdSearchCode->setObjectName(QStringLiteral("EdSearchCode"));
    EdSearchCode->setPlaceholderText(Lng("edhSearchCode"));
    EdSearchCode->setClearButtonEnabled(true);
    ckIncludeTags = new QCheckBox(Lng("ckIncludeTags"), this);
    ckIncludeTags->setObjectName(QStringLiteral("ckIncludeTags"));
    cbFiltCatCode = new QComboBox(this);
    cbFiltCatCode->setObjectName(QStringLiteral("cbFiltCatCode"));
    cbFiltCatCode->setMinimumWidth(160);
    cbTipoCode = new QComboBox(this);
    cbTipoCode->setObjectName(QStringLiteral("cbTipoCode"));
    cbTipoCode->setMinimumWidth(120);

    VSTC = new QTreeWidget(this);
    VSTC->setObjectName(QStringLiteral("VSTC"));
    VSTC->setRootIsDecorated(false);
    VSTC->setUniformRowHeights(true);
    // The column order matters elsewhere: CodeItem sorts columns 0 and 4 specially, and column 3
    // is the clickable URL.
    VSTC->setColumnCount(5);
    VSTC->setHeaderLabels({Lng("fdeLanguage"), Lng("uscDescrip"), Lng("hgrCategory"), QStringLiteral("Url"),
                           Lng("hgrModified")});
    const int widths[5] = {94, 330, 180, 222, 110};
    for (int c = 0; c < 5; ++c)
        VSTC->setColumnWidth(c, widths[c]);
    VSTC->headerItem()->setTextAlignment(4, Qt::AlignCenter);
    VSTC->header()->setSectionsClickable(true);
    VSTC->setStyleSheet(QStringLiteral("QTreeView::item { height: 18px; }"));

    SynEdit = new TCodeEditor(this);
    SynEdit->setObjectName(QStringLiteral("SynEdit"));
    // The editor stays disabled until a snippet is opened; VSTCFocusChanged treats an enabled
    // editor as a sign that one is loaded.
    SynEdit->setEnabled(false);

    auto* tags = new TagList(this);
    advListTags = tags;
    advListTags->setObjectName(QStringLiteral("advListTags"));
    advListTags->setFlow(QListView::LeftToRight);
    advListTags->setMaximumHeight(30);
    // An in-place edit ends in itemChanged, which TagEditDone stores.
    advListTags->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    advListTags->setStyleSheet(
        QStringLiteral("QListWidget::item { border: 1px solid #8AA; border-radius: 3px; "
                       "margin: 2px; padding: 0 4px; background: #EEF4F8; }"));
    edNewTag = new QLineEdit(this);
    edNewTag->setObjectName(QStringLiteral("edNewTag"));
    edNewTag->setPlaceholderText(Lng("edhNewTag"));
    edNewTag->setMaxLength(30);
    edNewTag->setFixedWidth(150);

    addCodeTag = new QAction(Lng("addCodeTag"), this);
    addCodeTag->setObjectName(QStringLiteral("addCodeTag"));
    addCodeTag->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    // Ctrl+T works only while focus is inside this page.
    addCodeTag->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(addCodeTag);

    auto* searchBar = new QHBoxLayout;
    searchBar->addWidget(EdSearchCode, 1);
    searchBar->addWidget(ckIncludeTags);
    searchBar->addWidget(cbFiltCatCode);
    searchBar->addWidget(cbTipoCode);
    auto* top = new QWidget(this);
    auto* topLay = new QVBoxLayout(top);
    topLay->setContentsMargins(0, 0, 0, 0);
    topLay->addLayout(searchBar);
    topLay->addWidget(VSTC);
    auto* bottom = new QWidget(this);
    auto* bottomLay = new QVBoxLayout(bottom);
    bottomLay->setContentsMargins(0, 0, 0, 0);
    auto* tagBar = new QHBoxLayout;
    tagBar->addWidget(edNewTag);
    tagBar->addWidget(advListTags, 1);
    bottomLay->addLayout(tagBar);
    bottomLay->addWidget(SynEdit, 1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(top);
    split->addWidget(bottom);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->addWidget(split);

    // Default properties dialog; it can be replaced. An edit starts from the current snippet's id,
    // a new snippet from 0. Cancelling returns false and leaves props as they were.
    EditProperties = [this](bool edit, TCodeProps& props) {
        TFCode dlg(this);
        dlg.Iniciar(edit, edit ? m_state.CurCodeId : 0);
        if (dlg.exec() != QDialog::Accepted) return false;
        props.IdCat = dlg.IdCate();
        props.ChangeCat = dlg.ChangeCat();
        props.Lng = dlg.Language();
        props.Name = dlg.Title();
        props.Url = dlg.Url();
        props.Catego = dlg.Category();
        return true;
    };
    // Default file chooser: the filter takes ";;"-separated entries, a cancel or empty selection
    // gives "", and the chosen file's folder is remembered for the next start folder.
    PickFile = [this](const QString& filter, const QString& defaultExt) {
        QFileDialog dlg(this);
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setNameFilters(filter.split(QStringLiteral(";;")));
        dlg.setDefaultSuffix(defaultExt);
        dlg.setDirectory(FileFolders::Start());
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
        FileFolders::Remember(dlg.selectedFiles().constFirst());
        return dlg.selectedFiles().constFirst();
    };

    // Return runs a search; a text change searches only when the box is emptied, so typing does
    // not search on each key.
    connect(EdSearchCode, &QLineEdit::returnPressed, this, [this] { Guard([this] { SearchCodes(); }); });
    connect(EdSearchCode, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (t.isEmpty()) Guard([this] { SearchCodes(); }); // clearing the search
    });
    // While the combos are refilled by code, m_fillFiltro keeps each index change from starting
    // its own search.
    connect(cbFiltCatCode, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_fillFiltro) Guard([this] { SearchCodes(); });
    });
    connect(cbTipoCode, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_fillFiltro) Guard([this] { SearchCodes(); });
    });
    // Opening a snippet may ask about the one being left: a change of the row
    // that comes while the question is open is taken once it is answered.
    connect(VSTC, &QTreeWidget::currentItemChanged, this, [this] {
        Settled(0, [this] {
            const LeavingScope leaving(*this);
            Guard([this] { VSTCFocusChanged(VSTC->currentItem()); });
        });
    });
    connect(VSTC, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int col) {
        Guard([this, item, col] { VSTCColumnClick(item, col); });
    });
    connect(VSTC, &QTreeWidget::itemDoubleClicked, this, [this] { Guard([this] { EditCode(); }); });
    // Sorting touches only the rows, so this handler needs no Guard.
    connect(VSTC->header(), &QHeaderView::sectionClicked, this, [this](int col) { VSTCHeaderClick(col); });
    connect(SynEdit, &QsciScintilla::textChanged, this, [this] {
        // Only user edits mark the snippet unsaved: loads by code (cambioCode or the editor's
        // Loading state) and an editor with no snippet open are ignored.
        if (!cambioCode && !SynEdit->Loading() && m_state.CurCodeId > 0) SetChanged(true);
    });
    connect(SynEdit, &TCodeEditor::caretMoved, this, [this](int line, int col) {
        emit statusText(2, QStringLiteral("Ln:%1 Col:%2").arg(line).arg(col));
    });
    // itemChanged also fires when tag rows are created or their data set; TagEditDone drops those
    // through m_fillingTags.
    connect(advListTags, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { Guard([this, item] { TagEditDone(item); }); });
    tags->onDelete = [this] { Guard([this] { TagDelete(); }); };
    connect(edNewTag, &QLineEdit::returnPressed, this, [this] { Guard([this] { AddTagFromEdit(); }); });
    connect(addCodeTag, &QAction::triggered, this, [this] { AddCodeTag(); });

    // The language filter is filled once here; categories wait for the first Activate.
    FillCodeTypeFilter();
    ApplyEditorSettings(paCode);

    // The free question's answer goes to the end of the open snippet.
    m_ai = new TAICommands(m_state, this, this);
    m_exports = new TPageExports(this, m_state, this);
}

// A std::exception thrown by a handler is shown as an error dialog instead of leaving the event
// loop; other exception types are not caught.
void TCodePage::Guard(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        TDialogs::ShowError(QString::fromUtf8(e.what()));
    }
}

// Signals go out only on a real change. The flag is mirrored into the shared state, where
// Commands() reads it to enable saving.
void TCodePage::SetChanged(bool changed) {
    if (m_changed == changed) return;
    m_changed = changed;
    m_state.CodeChanged = changed;
    emit changedStateChanged(changed);
    emit commandsChanged();
}

void TCodePage::AskChanges() {
    PageQuestions::AskUnsaved(this, *this, "infChangesCode", false);
}

// ---------------------------------------------------------------- list

void TCodePage::FillCodeCategories() {
    // The selected category is kept by its id; when it no longer exists, index 0, "all" with id 0,
    // is selected.
    m_fillFiltro = true;
    const int current = cbFiltCatCode->currentData().toInt();
    cbFiltCatCode->clear();
    cbFiltCatCode->addItem(Lng("praAll"), 0);
    if (DM)
        for (const CodeSnippets::Category& c : CodeSnippets::Categories(DM->Db()))
            cbFiltCatCode->addItem(c.Name, c.Id);
    const int at = cbFiltCatCode->findData(current);
    cbFiltCatCode->setCurrentIndex(at < 0 ? 0 : at);
    m_fillFiltro = false;
}

void TCodePage::FillCodeTypeFilter() {
    m_fillFiltro = true;
    cbTipoCode->clear();
    // -1 stands for all languages; entry i carries language index i.
    cbTipoCode->addItem(Lng("praAll"), -1);
    const QStringList& names = CodeLanguageNames();
    for (int i = 0; i < names.size(); ++i)
        cbTipoCode->addItem(names.at(i), i);
    cbTipoCode->setCurrentIndex(0);
    m_fillFiltro = false;
}

// Used for new rows and for rows changed by the properties dialog. The URL column is styled as a
// link; a click on it is handled by VSTCColumnClick.
void TCodePage::SetNodeTexts(QTreeWidgetItem* item, const Node& n) {
    item->setData(0, RId, n.Id);
    item->setData(0, RIdCat, n.IdCat);
    item->setData(0, RLng, static_cast<int>(n.TipoCode));
    item->setData(0, RUrl, n.Url);
    item->setData(0, RFecha, n.Fecha);
    item->setText(0, LanguageName(n.TipoCode));
    item->setText(1, n.Titulo);
    item->setText(2, n.Catego);
    item->setText(3, n.Url);
    item->setText(4, FormatDateTime(QStringLiteral("dd-mm-yyyy hh:nn"), n.Fecha));
    item->setTextAlignment(4, Qt::AlignCenter);
    item->setForeground(3, QBrush(Qt::blue));
    QFont f = VSTC->font();
    f.setUnderline(true);
    item->setFont(3, f);
}

QTreeWidgetItem* TCodePage::MakeNode(const Node& n) {
    auto* item = new CodeItem(VSTC);
    SetNodeTexts(item, n);
    return item;
}

// Empties editor and tags first, then refills the list with its signals blocked so that adding
// rows opens none of them. The row with the current id is focused again, else the first row, and
// opened directly because the blocked signal will not do it. An empty result resets the current id
// to 0 and disables the editor.
void TCodePage::LoadCodes(const QString& text, int mode, int idCat, int lng) {
    SynEdit->LoadText(QString());
    advListTags->clear();
    QTreeWidgetItem* remembered = nullptr;
    {
        const QSignalBlocker block(VSTC);
        VSTC->setUpdatesEnabled(false);
        VSTC->clear();
        for (const Node& n : CodeSnippets::LoadCodes(DM->Db(), text, mode, idCat, lng)) {
            QTreeWidgetItem* item = MakeNode(n);
            if (n.Id == m_state.CurCodeId) remembered = item;
        }
        // A negative sort column means no header was clicked yet, and the rows keep the database
        // order.
        if (FSortColCode >= 0) VSTC->sortItems(FSortColCode, FSortDirCode);
        VSTC->setUpdatesEnabled(true);
    }
    QTreeWidgetItem* focus = remembered ? remembered : VSTC->topLevelItem(0);
    if (focus) {
        VSTC->setCurrentItem(focus); // blocked above: opened here
        VSTC->scrollToItem(focus);
        focus->setSelected(true);
        VSTC->setFocus();
        OpenNode(focus); // the editor was emptied: the focused snippet is always loaded
        SetChanged(false);
    } else {
        m_state.CurCodeId = 0;
        SynEdit->setEnabled(false);
        emit commandsChanged();
        emit statusChanged();
        emit statusText(4, QString());
        SetChanged(false);
    }
    cambioCode = false;
    // Set here so that Activate does not read the whole list again next time.
    readedCode = true;
}

void TCodePage::SearchCodes() {
    // Loading the list empties the editor: unsaved code is asked about first.
    AskChanges();
    needReadCode = true;
    const QString text = EdSearchCode->text();
    const int cat = cbFiltCatCode->currentData().toInt();
    // Index 0 ("all") gives -1 whatever its data; any other entry gives its language index.
    const int lng = cbTipoCode->currentIndex() > 0 ? cbTipoCode->currentData().toInt() : -1;
    // An empty text searches with no text; otherwise by name, or by name and tag when the check
    // box is on.
    const int mode = text.isEmpty()
                         ? CodeSnippets::NoText
                         : (ckIncludeTags->isChecked() ? CodeSnippets::ByNameOrTag : CodeSnippets::ByName);
    LoadCodes(text, mode, cat, lng);
}

// On first entry it fills the categories and loads all snippets unfiltered. Later it only looks
// for the current snippet's row: if that row is already current, setting it again emits nothing,
// so VSTCFocusChanged is called directly to reload when needed.
void TCodePage::Activate() {
    if (!readedCode) {
        FillCodeCategories();
        LoadCodes(QString(), CodeSnippets::NoText, 0, -1);
        return;
    }
    for (int i = 0; i < VSTC->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = VSTC->topLevelItem(i);
        if (item->data(0, RId).toInt() != m_state.CurCodeId) continue;
        if (item != VSTC->currentItem())
            VSTC->setCurrentItem(item);
        else
            VSTCFocusChanged(item);
        VSTC->scrollToItem(item);
        return;
    }
    // The snippet is not in the list (hidden by the search or a filter, or no
    // longer stored): the editor must not go on showing another snippet under
    // its id, so the list is read again without search and filters.
    if (m_state.CurCodeId > 0) ClearSearchAndLoad();
}

void TCodePage::ClearSearchAndLoad() {
    // Search box and combos are reset without each change starting a search, then the list is
    // loaded once.
    m_fillFiltro = true;
    {
        const QSignalBlocker block(EdSearchCode);
        EdSearchCode->clear();
    }
    cbFiltCatCode->setCurrentIndex(0);
    cbTipoCode->setCurrentIndex(0);
    m_fillFiltro = false;
    needReadCode = true;
    LoadCodes(QString(), CodeSnippets::NoText, 0, -1);
}

void TCodePage::OpenFromLink(int id) {
    AskChanges(); // about the open snippet, before the link replaces it
    // Forces VSTCFocusChanged to reload even when the link names the snippet already open.
    needReadCode = true;
    m_state.CurCodeId = id;
    Activate();
}

void TCodePage::ShowCaption(const QString& name) {
    emit captionChanged(kMsgCaption + QStringLiteral(" -> ") + Lng("moCode") + QStringLiteral(": ") + name);
    emit statusText(4, name);
}

void TCodePage::FillTags(int idCode) {
    // Each tag row keeps its database id in Qt::UserRole and can be edited in place; the flag
    // hides the fill from TagEditDone.
    m_fillingTags = true;
    advListTags->clear();
    for (const CodeSnippets::Tag& t : CodeSnippets::LoadTags(DM->Db(), idCode)) {
        auto* item = new QListWidgetItem(t.Text, advListTags);
        item->setData(Qt::UserRole, t.Id);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    m_fillingTags = false;
}

void TCodePage::VSTCFocusChanged(QTreeWidgetItem* item) {
    if (!item) return;
    const int id = item->data(0, RId).toInt();
    // Leaving another snippet asks about unsaved edits to the one open.
    if (id != m_state.CurCodeId) AskChanges();
    // The open snippet is loaded again only when a search or a home link asks
    // for it, and never over unsaved edits (coming back to the page focuses it
    // again).
    if (id == m_state.CurCodeId && (m_changed || !(needReadCode && !cambioCode)) && SynEdit->isEnabled()) return;
    OpenNode(item);
}

void TCodePage::OpenNode(QTreeWidgetItem* item) {
    // The highlighter is set before the text is loaded.
    SetCodeHighlighter(item->data(0, RLng).toInt());
    OpenCode(item->data(0, RId).toInt());
    ShowCaption(item->text(1));
}


void TCodePage::OpenCode(int id) {
    // Raised for the load so the editor's textChanged does not mark the snippet unsaved.
    cambioCode = true;
    m_state.CurCodeId = id;
    SynEdit->setEnabled(true);
    SynEdit->LoadText(CodeSnippets::ReadSource(DM->Db(), id));
    FillTags(id);
    emit statusText(2, QStringLiteral("Ln:%1 Col:%2").arg(SynEdit->CaretLine()).arg(SynEdit->CaretColumn()));
    emit commandsChanged();
    emit statusChanged();
    SetChanged(false);
    cambioCode = false;
}

void TCodePage::VSTCColumnClick(QTreeWidgetItem* item, int column) {
    // Only a click on the URL cell of the already current row opens the link, so the click that
    // selects a row opens nothing.
    if (column != 3 || !item || item != VSTC->currentItem()) return;
    const QString url = item->data(0, RUrl).toString();
    if (!url.isEmpty()) TDialogs::ShellOpen(url);
}

void TCodePage::VSTCHeaderClick(int column) {
    // Clicking the same column flips the direction; a new column starts ascending, which with
    // CodeItem's reversed compare shows the greatest value first.
    if (column == FSortColCode)
        FSortDirCode = FSortDirCode == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else
        FSortDirCode = Qt::AscendingOrder;
    FSortColCode = column;
    VSTC->sortItems(FSortColCode, FSortDirCode);
}

// ---------------------------------------------------------------- commands

void TCodePage::NewCode() {
    // Unsaved edits are asked about before the dialog; cancelling the dialog adds nothing.
    AskChanges();
    TCodeProps props;
    if (!EditProperties || !EditProperties(false, props)) return;
    const double now = Clock::nowDays();
    const int id = CodeSnippets::AddCode(DM->Db(), props.IdCat, props.Lng, props.Name, props.Url, now);
    // The chosen language is stored in the options under "lngCode".
    Json::set(Opciones.setOp, "lngCode", props.Lng);
    Node n;
    n.Id = id;
    n.IdCat = props.IdCat;
    n.TipoCode = static_cast<qint16>(props.Lng);
    n.Titulo = props.Name;
    n.Url = props.Url;
    n.Catego = props.Catego;
    n.Fecha = now;
    QTreeWidgetItem* item = MakeNode(n);
    {
        const QSignalBlocker block(VSTC);
        VSTC->setCurrentItem(item);
        item->setSelected(true);
    }
    OpenNode(item);
    // The dialog added or changed a category, so the filter combo is refilled.
    if (props.ChangeCat) FillCodeCategories();
    // Add, edit, delete and save each announce that a list kept elsewhere is out of date.
    emit homeListStale();
    SynEdit->setFocus();
}

void TCodePage::EditCode() {
    QTreeWidgetItem* item = VSTC->currentItem();
    if (!item || m_state.CurCodeId <= 0) return;
    TCodeProps props;
    if (!EditProperties || !EditProperties(true, props)) return;
    CodeSnippets::EditCode(DM->Db(), m_state.CurCodeId, props.IdCat, props.Lng, props.Name, props.Url,
                           Clock::nowDays());
    Node n;
    n.Id = m_state.CurCodeId;
    n.IdCat = props.IdCat;
    n.TipoCode = static_cast<qint16>(props.Lng);
    n.Titulo = props.Name;
    n.Url = props.Url;
    n.Catego = props.Catego;
    n.Fecha = item->data(0, RFecha).toDouble();
    SetNodeTexts(item, n);
    ShowCaption(props.Name);
    if (props.ChangeCat) FillCodeCategories();
    SynEdit->setFocus();
    SetCodeHighlighter(props.Lng);
    emit homeListStale();
}

void TCodePage::DeleteCode() {
    QTreeWidgetItem* item = VSTC->currentItem();
    if (!item) return;
    if (!TDialogs::ShowQuestion(kMsgCaption, Lng("queRemoveCode"))) return;
    // Picks the row above, else the row below; for the first row topLevelItem(-1) is null, so the
    // next row is used.
    const int index = VSTC->indexOfTopLevelItem(item);
    QTreeWidgetItem* neighbour = VSTC->topLevelItem(index - 1);
    if (!neighbour) neighbour = VSTC->topLevelItem(index + 1);
    CodeSnippets::DeleteCode(DM->Db(), item->data(0, RId).toInt());
    {
        const QSignalBlocker block(VSTC);
        // The row is removed with signals blocked so its removal opens no other row before the
        // state is reset.
        delete item;
    }
    m_state.CurCodeId = 0;
    SetChanged(false);
    SynEdit->setEnabled(false);
    if (neighbour) {
        {
            const QSignalBlocker block(VSTC); // opened once, below
            VSTC->setCurrentItem(neighbour);
            neighbour->setSelected(true);
        }
        // The current id is 0 by now and nothing is marked unsaved, so this opens the neighbour
        // without asking.
        VSTCFocusChanged(neighbour);
    } else {
        // No rows remain: the editor is emptied without marking anything unsaved.
        cambioCode = true;
        SynEdit->LoadText(QString());
        advListTags->clear();
        cambioCode = false;
        emit commandsChanged();
        emit statusChanged();
        emit statusText(4, QString());
    }
    emit homeListStale();
}

void TCodePage::ImportCode() {
    if (m_state.CurCodeId <= 0) return;
    // Replacing asks only when the editor holds 3 or more characters; shorter text is replaced
    // silently.
    if (SynEdit->text().size() >= 3 && !TDialogs::ShowQuestion(kMsgCaption, Lng("infReplaceCode"))) return;
    const int lng = SynEdit->CodeHighlighter();
    const QString filter = CodeLanguageFilters().at(lng) + QStringLiteral("|Any File|*.*");
    // The file dialog takes "description (pattern);;..." filters.
    QStringList parts = filter.split(QLatin1Char('|'));
    QStringList qtFilters;
    // The filter is "|"-separated description/pattern pairs. Example: "Text|*.txt|Any File|*.*"
    // becomes "Text (*.txt);;Any File (*.*)"; an odd last element is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        qtFilters << parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
    const QString path =
        PickFile ? PickFile(qtFilters.join(QStringLiteral(";;")), CodeLanguageExtensions().at(lng))
                 : QString();
    if (path.isEmpty()) return;
    QString text, error;
    if (!CodeSnippets::ReadFile(path, text, error)) {
        TDialogs::ShowError(error);
        return;
    }
    SynEdit->setText(text);
    // Imported text is not stored until the snippet is saved.
    SetChanged(true);
}

void TCodePage::SaveCode() {
    if (m_state.CurCodeId <= 0) return;
    // The source and the save time are stored; MarkSaved and setModified(false) clear the editor's
    // own modified state as well.
    CodeSnippets::SaveSource(DM->Db(), m_state.CurCodeId, SynEdit->text(), Clock::nowDays());
    SynEdit->MarkSaved();
    SynEdit->setModified(false);
    cambioCode = false;
    SetChanged(false);
    emit homeListStale();
}

// ---------------------------------------------------------------- tags

void TCodePage::AddCodeTag() {
    // Ctrl+T only moves focus to the new-tag field; Return there stores the tag.
    if (m_state.CurCodeId > 0) edNewTag->setFocus();
}

void TCodePage::AddTagFromEdit() {
    const QString text = edNewTag->text().trimmed();
    if (text.isEmpty() || m_state.CurCodeId <= 0) return;
    // Id 0 marks a new tag; SaveTag gives it its row id.
    CodeSnippets::Tag tag{0, text};
    CodeSnippets::SaveTag(DM->Db(), m_state.CurCodeId, tag);
    m_fillingTags = true;
    auto* item = new QListWidgetItem(text, advListTags);
    item->setData(Qt::UserRole, tag.Id); // the new row's id: later edits act on it
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_fillingTags = false;
    edNewTag->clear();
}

void TCodePage::TagEditDone(QListWidgetItem* item) {
    if (m_fillingTags || !item || m_state.CurCodeId <= 0) return;
    // The edited text is stored under the row's id; if SaveTag returns another id, the row takes
    // it with the flag raised so this handler is not run again.
    CodeSnippets::Tag tag{item->data(Qt::UserRole).toInt(), item->text()};
    CodeSnippets::SaveTag(DM->Db(), m_state.CurCodeId, tag);
    if (tag.Id != item->data(Qt::UserRole).toInt()) {
        m_fillingTags = true;
        item->setData(Qt::UserRole, tag.Id);
        m_fillingTags = false;
    }
}

void TCodePage::TagDelete() {
    QListWidgetItem* item = advListTags->currentItem();
    if (!item) return;
    // The database row goes first, then the list row.
    CodeSnippets::DeleteTag(DM->Db(), item->data(Qt::UserRole).toInt());
    delete item;
}

// ---------------------------------------------------------------- settings

void TCodePage::ApplyEditorSettings(TPantalla kind) {
    if (kind == paAll || kind == paCode) SynEdit->ApplyEditorSettings(Opciones.setCode);
}

void TCodePage::SetCodeHighlighter(int lng) {
    SynEdit->SetCodeHighlighter(lng);
}

// Only import and the assistant are handled here; false tells the caller to handle any other
// command.
bool TCodePage::RunCommand(TStripCommand command) {
    switch (command) {
    case TStripCommand::Import:
        ImportCode();
        return true;
    case TStripCommand::Assistant:
        m_ai->addChatGPTExecute();
        return true;
    default:
        return false;
    }
}

void TCodePage::Print() { m_exports->PrintCode(); }

// The kinds are the strings that Commands() offers while a snippet is open.
void TCodePage::Export(const QString& kind) {
    if (kind == QLatin1String("exportHtml")) m_exports->ExportCodeHtml();
    else if (kind == QLatin1String("exportRtf")) m_exports->ExportCodeRtf();
    else if (kind == QLatin1String("exportFile")) m_exports->ExportCodeFile();
}

void TCodePage::Settings() {
    // CSS changed in the dialog goes out through projectCssChanged; the code settings are saved
    // once the dialog returns.
    SpecialSettings::EditCodeSettings(this, *DM, SynEdit, m_state.CurProjectId,
                                      [this](const QString& css) { emit projectCssChanged(css); });
    DM->SaveSettings(paCode);
}

// Adding and settings are always available; the rest need an open snippet, and saving also needs
// unsaved edits.
TPageCommands TCodePage::Commands() const {
    TPageCommands c;
    c.add = true;
    c.settings = true;
    const bool open = m_state.CurCodeId > 0;
    // The answer of the free question is added to the open snippet.
    c.assistant = open;
    c.edit = c.del = c.import = c.print = open;
    c.save = open && m_state.CodeChanged;
    if (open) c.exports = {QStringLiteral("exportHtml"), QStringLiteral("exportRtf"), QStringLiteral("exportFile")};
    return c;
}

TPageStatus TCodePage::Status() const {
    TPageStatus s;
    if (m_state.CurCodeId > 0) {
        // The name is read from the database on each call; with no row found the status text stays
        // empty.
        SqlStatement st = DM->Db().prepare(QStringLiteral("SELECT NAME FROM CODE WHERE IDCODE = ?"));
        st.bind(1, m_state.CurCodeId);
        if (st.next()) s.text4 = st.text(0);
    }
    return s;
}

bool TCodePage::CodePageActive() { return Opciones.panActiva == paCode; }

QsciScintilla* TCodePage::CodeEditor() { return SnippetEditor(); }

// Null while no snippet is open, so callers must check before using it; CodeEditor returns the
// same.
TCodeEditor* TCodePage::SnippetEditor() { return m_state.CurCodeId > 0 ? SynEdit : nullptr; }
