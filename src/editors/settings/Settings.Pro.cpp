/*
 * Builds the dialog frame and its styles tab, and ties every style control to one key of the style
 * selected in m_styles. The tree holds group entries and style entries, each carrying a state
 * number under kStateRole: -1 to -5 for groups, the array index for styles, plus 1000 for user
 * styles. Choosing an entry sets m_cur; fillStyle then loads the controls with m_reading set, and
 * each control's signal goes through setValue, which writes its key into the selected object and
 * redraws the preview. Adding, renaming and deleting change m_styles in memory, and accept stores
 * the result.
 */
#include "editors/settings/Settings.Pro.h"

#include "editors/settings/Settings.Common.h"
#include "editors/settings/Settings.Widgets.h"
#include "editors/shared/Editors.Unsaved.h"
#include "platform/Dialogs.h"
#include "foundation/Utils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace ProSettings;

namespace {
// The role under which every tree item carries its state number.
constexpr int kStateRole = Qt::UserRole + 1;

QSpinBox* spin(QWidget* parent, const char* name, int min, int max) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    return s;
}
QCheckBox* check(QWidget* parent, const char* name, const char* textId) {
    auto* c = new QCheckBox(SetLng(textId), parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}
QPushButton* button(QWidget* parent, const char* name, const char* textId) {
    auto* b = new QPushButton(SetLng(textId), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
// The item index is the number stored in a bordsty key and read back by fillStyle, so the order of
// the items fixes those numbers.
QComboBox* borderStyles(QWidget* parent, const char* name) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    // none, dotted, dashed, solid, double
    for (const char* id : {"edgNone", "fosStyleDotted", "fosStyleDashed", "fosStyleSolid", "fosStyleDouble"})
        c->addItem(SetLng(id));
    return c;
}
} // namespace

// The pages are built before wireStyleControls, which connects the widgets they create. Leaving
// with unsaved changes goes through UnsavedGuard, which is given accept to store and HasChanges to
// test.
TFSettingsPro::TFSettingsPro(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FSettingsPro"));
    setWindowTitle(SetLng("fosSetPro"));
    auto* top = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    pages->addTab(buildStylesPage(), SetLng("docStyles"));
    pages->addTab(buildOptionsPage(), SetLng("docOptions"));
    pages->addTab(buildTagsPage(), SetLng("docReplace"));
    top->addWidget(pages, 1);
    QDialogButtonBox* box = SettingsButtons(this);
    // Found by object name; Iniciar, onTreeSelection and HasChanges use this button, and whether
    // it is hidden.
    butAceptar = box->findChild<QPushButton*>(QStringLiteral("butAceptar"));
    connect(box, &QDialogButtonBox::accepted, this, &TFSettingsPro::accept);
    UnsavedGuard::Install(this, [this] { accept(); }, [this] { return HasChanges(); });
    top->addWidget(box);
    wireStyleControls();
    resize(980, 680);
}

QWidget* TFSettingsPro::buildStylesPage() {
    auto* page = new QWidget(this);
    auto* h = new QHBoxLayout(page);

    auto* left = new QVBoxLayout;
    TVStyles = new QTreeWidget(page);
    TVStyles->setObjectName(QStringLiteral("TVStyles"));
    TVStyles->setHeaderHidden(true);
    TVStyles->setFixedWidth(220);
    left->addWidget(TVStyles, 1);
    butAddStyle = button(page, "butAddStyle", "fosNewStyle");
    butRenameStyle = button(page, "butRenameStyle", "praRenameStyle");
    butDeleteStyle = button(page, "butDeleteStyle", "fosDeleteStyle");
    for (QPushButton* b : {butAddStyle, butRenameStyle, butDeleteStyle})
        left->addWidget(b);
    h->addLayout(left);

    panStyle = new QWidget(page);
    auto* v = new QVBoxLayout(panStyle);
    v->setContentsMargins(0, 0, 0, 0);
    auto* font = new QGroupBox(panStyle);
    auto* gf = new QGridLayout(font);
    RzFontList = new QFontComboBox(font);
    RzFontList->setObjectName(QStringLiteral("RzFontList"));
    seFontSize = spin(font, "seFontSize", 4, 96);
    seTextIndent = spin(font, "seTextIndent", 0, 500);
    numLineHeight = new QDoubleSpinBox(font);
    numLineHeight->setObjectName(QStringLiteral("numLineHeight"));
    numLineHeight->setRange(0.6, 3.0);
    numLineHeight->setDecimals(1);
    numLineHeight->setSingleStep(0.1);
    ckBold = check(font, "ckBold", "docFontBold");
    ckItalic = check(font, "ckItalic", "docFontItalic");
    ckUnderline = check(font, "ckUnderline", "docFontUnderline");
    butColor = new TColorPick(font, QStringLiteral("butColor"));
    ckFillBackGround = check(font, "ckFillBackGround", "fosBColor");
    butBColor = new TColorPick(font, QStringLiteral("butBColor"));
    cbAlign = new QComboBox(font);
    cbAlign->setObjectName(QStringLiteral("cbAlign"));
    cbAlign->addItems({SetLng("fdeLeft"), SetLng("fdeRight"), SetLng("fdeCenter"), SetLng("fdeJustify")});
    edPre = new QLineEdit(font);
    edPre->setObjectName(QStringLiteral("edPre"));
    edPost = new QLineEdit(font);
    edPost->setObjectName(QStringLiteral("edPost"));
    gf->addWidget(new QLabel(SetLng("fosFont"), font), 0, 0);
    gf->addWidget(RzFontList, 0, 1, 1, 3);
    gf->addWidget(new QLabel(SetLng("docFontSize"), font), 1, 0);
    gf->addWidget(seFontSize, 1, 1);
    gf->addWidget(new QLabel(SetLng("docTextIndent"), font), 1, 2);
    gf->addWidget(seTextIndent, 1, 3);
    gf->addWidget(new QLabel(SetLng("docLineHeight"), font), 2, 0);
    gf->addWidget(numLineHeight, 2, 1);
    gf->addWidget(new QLabel(SetLng("fdeAlign"), font), 2, 2);
    gf->addWidget(cbAlign, 2, 3);
    auto* styles = new QHBoxLayout;
    styles->addWidget(ckBold);
    styles->addWidget(ckItalic);
    styles->addWidget(ckUnderline);
    styles->addStretch();
    gf->addLayout(styles, 3, 0, 1, 4);
    gf->addWidget(new QLabel(SetLng("fosColor"), font), 4, 0);
    gf->addWidget(butColor, 4, 1);
    gf->addWidget(ckFillBackGround, 4, 2);
    gf->addWidget(butBColor, 4, 3);
    gf->addWidget(new QLabel(SetLng("docPre"), font), 5, 0);
    gf->addWidget(edPre, 5, 1);
    gf->addWidget(new QLabel(SetLng("docPost"), font), 5, 2);
    gf->addWidget(edPost, 5, 3);
    v->addWidget(font);

    auto* spacing = new QHBoxLayout;
    // The references let each call set four member spin boxes at once.
    auto sides = [&](const char* titleId, QSpinBox*& t, QSpinBox*& l, QSpinBox*& r, QSpinBox*& b,
                     const char* nt, const char* nl, const char* nr, const char* nb) {
        auto* g = new QGroupBox(SetLng(titleId), panStyle);
        auto* f = new QFormLayout(g);
        t = spin(g, nt, 0, 500);
        l = spin(g, nl, 0, 500);
        r = spin(g, nr, 0, 500);
        b = spin(g, nb, 0, 500);
        f->addRow(QStringLiteral("↑"), t);
        f->addRow(QStringLiteral("←"), l);
        f->addRow(QStringLiteral("→"), r);
        f->addRow(QStringLiteral("↓"), b);
        spacing->addWidget(g);
    };
    sides("docMargin", seMargTop, seMargLeft, seMargRight, seMargBot, "seMargTop", "seMargLeft", "seMargRight",
          "seMargBot");
    sides("docPadding", sePadTop, sePadLeft, sePadRight, sePadBot, "sePadTop", "sePadLeft", "sePadRight",
          "sePadBot");
    v->addLayout(spacing);

    auto* border = new QGroupBox(SetLng("docBorder"), panStyle);
    auto* gb = new QGridLayout(border);
    const char* arrows[] = {"↑", "←", "→", "↓"};
    // Pointers to the members, in the order top, left, right, bottom, so that the loop can create
    // each side's widgets and assign them.
    QSpinBox** sizes[] = {&seSizeBoTop, &seSizeBoLeft, &seSizeBoRig, &seSizeBoBot};
    TColorPick** colors[] = {&bColorBoTop, &bColorBoLeft, &bColorBoRig, &bColorBoBot};
    QComboBox** kinds[] = {&cbBStyleTop, &cbBStyleLeft, &cbBStyleRig, &cbBStyleBot};
    const char* sizeNames[] = {"seSizeBoTop", "seSizeBoLeft", "seSizeBoRig", "seSizeBoBot"};
    const char* colorNames[] = {"bColorBoTop", "bColorBoLeft", "bColorBoRig", "bColorBoBot"};
    const char* kindNames[] = {"cbBStyleTop", "cbBStyleLeft", "cbBStyleRig", "cbBStyleBot"};
    for (int i = 0; i < 4; ++i) {
        gb->addWidget(new QLabel(QString::fromUtf8(arrows[i]), border), i, 0);
        *kinds[i] = borderStyles(border, kindNames[i]);
        *sizes[i] = spin(border, sizeNames[i], 0, 10);
        (*sizes[i])->setSuffix(QStringLiteral(" pt"));
        *colors[i] = new TColorPick(border, QString::fromLatin1(colorNames[i]));
        gb->addWidget(*kinds[i], i, 1);
        gb->addWidget(*sizes[i], i, 2);
        gb->addWidget(*colors[i], i, 3);
    }
    butSame = new QPushButton(QStringLiteral("="), border);
    butSame->setObjectName(QStringLiteral("butSame"));
    butSame->setToolTip(SetLng("queApplySameStyle"));
    butSame->setFixedWidth(32);
    for (int c = 1; c <= 3; ++c)
        gb->setColumnStretch(c, 1);
    gb->addWidget(butSame, 0, 4);
    v->addWidget(border);

    HtPreview = new QTextBrowser(panStyle);
    HtPreview->setObjectName(QStringLiteral("HtPreview"));
    HtPreview->setMinimumHeight(80);
    v->addWidget(HtPreview, 1);
    h->addWidget(panStyle, 1);

    // rebuildTree blocks these signals while it works and calls onTreeSelection itself afterwards.
    connect(TVStyles, &QTreeWidget::currentItemChanged, this, [this] { onTreeSelection(); });
    connect(butAddStyle, &QPushButton::clicked, this, &TFSettingsPro::AddStyle);
    connect(butRenameStyle, &QPushButton::clicked, this, &TFSettingsPro::RenameStyle);
    connect(butDeleteStyle, &QPushButton::clicked, this, &TFSettingsPro::DeleteStyle);
    connect(butSame, &QPushButton::clicked, this, &TFSettingsPro::SameBorders);
    return page;
}

void TFSettingsPro::wireStyleControls() {
    // Each control writes its one key of the selected style through setValue, which drops the
    // write when nothing is selected, and also while m_reading is set when checkReading is on.
    auto onBool = [this](QCheckBox* c, const char* key) {
        connect(c, &QCheckBox::toggled, this, [this, key](bool on) { setValue(key, JsonValue(on)); });
    };
    onBool(ckBold, "bold");
    onBool(ckItalic, "cursive");
    onBool(ckUnderline, "underline");
    auto onInt = [this](QSpinBox* s, const char* key) {
        connect(s, &QSpinBox::valueChanged, this, [this, key](int v) { setValue(key, JsonValue(v)); });
    };
    onInt(seFontSize, "size");
    onInt(seTextIndent, "text-indent");
    const std::pair<QSpinBox*, const char*> ints[] = {
        {seMargTop, "margt"},    {seMargLeft, "margl"},   {seMargRight, "margr"},  {seMargBot, "margb"},
        {sePadTop, "padt"},      {sePadLeft, "padl"},     {sePadRight, "padr"},    {sePadBot, "padb"},
        {seSizeBoTop, "bordert"}, {seSizeBoLeft, "borderl"}, {seSizeBoRig, "borderr"}, {seSizeBoBot, "borderb"}};
    for (const auto& [s, key] : ints)
        onInt(s, key);
    const std::pair<QComboBox*, const char*> lists[] = {{cbAlign, "align"},
                                                         {cbBStyleTop, "bordstyt"},
                                                         {cbBStyleLeft, "bordstyl"},
                                                         {cbBStyleRig, "bordstyr"},
                                                         {cbBStyleBot, "bordstyb"}};
    for (const auto& [c, key] : lists)
        connect(c, &QComboBox::currentIndexChanged, this, [this, key = key](int v) {
            if (v >= 0) setValue(key, JsonValue(v));
        });
    const std::pair<TColorPick*, const char*> colors[] = {
        {butColor, "color"}, {bColorBoTop, "bordcot"}, {bColorBoLeft, "bordcol"}, {bColorBoRig, "bordcor"},
        {bColorBoBot, "bordcob"}};
    for (const auto& [c, key] : colors)
        connect(c, &TColorPick::colorPicked, this, [this, key = key](qint64 v) { setValue(key, JsonValue(v)); });
    // While "fill background" is off, picking a colour only changes the button.
    connect(butBColor, &TColorPick::colorPicked, this, [this](qint64 v) {
        if (ckFillBackGround->isChecked()) setValue("bcolor", JsonValue(v));
    });
    // -1 in "bcolor" means no fill; switching it on stores the colour the button shows, which
    // fillStyle keeps from the last filled style.
    connect(ckFillBackGround, &QCheckBox::toggled, this, [this](bool on) {
        setValue("bcolor", JsonValue(on ? butBColor->colorValue() : qint64(-1)));
        butBColor->setEnabled(on);
    });
    connect(RzFontList, &QFontComboBox::currentFontChanged, this,
            [this](const QFont& f) { setValue("font", JsonValue(f.family().toStdString())); });
    connect(numLineHeight, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { setValue("line-height", JsonValue(v)); });
    connect(edPre, &QLineEdit::textChanged, this,
            [this](const QString& t) { setValue("pre", JsonValue(t.toStdString())); });
    connect(edPost, &QLineEdit::textChanged, this,
            [this](const QString& t) { setValue("post", JsonValue(t.toStdString())); });
}

// Null when m_cur is out of range or its entry is not an object, so callers return early; the
// pointer refers into m_styles.
JsonValue* TFSettingsPro::selected() {
    JsonValue& arr = Json::arr(m_styles, "styles");
    if (m_cur < 0 || m_cur >= int(arr.size()) || !arr[m_cur].is_object()) return nullptr;
    return &arr[m_cur];
}

void TFSettingsPro::setValue(const char* key, const JsonValue& v, bool checkReading) {
    if (checkReading && m_reading) return;
    JsonValue* s = selected();
    if (!s) return;
    (*s)[key] = v;
    // Every accepted write redraws the preview at once.
    refreshPreview();
}

// Rebuilds the whole tree with signals blocked. Groups that GroupShown hides are left out along
// with their styles, and so are styles whose kind has no group. A style whose index equals
// selectIndex is selected; otherwise a negative selectIndex picks a group entry, and the last
// resort is the first child of the first group.
void TFSettingsPro::rebuildTree(int selectIndex) {
    const QSignalBlocker block(TVStyles);
    TVStyles->clear();
    QTreeWidgetItem* groups[kGroupCount] = {};
    for (int g = 0; g < kGroupCount; ++g) {
        if (!GroupShown(g, m_counts)) continue;
        groups[g] = new QTreeWidgetItem(TVStyles, {SetLng(GroupCaptionId(g))});
        groups[g]->setData(0, kStateRole, -(g + 1));
        QFont f = groups[g]->font(0);
        f.setBold(true);
        groups[g]->setFont(0, f);
    }
    const JsonValue& arr = Json::arr(m_styles, "styles");
    QTreeWidgetItem* toSelect = nullptr;
    for (int i = 0; i < int(arr.size()); ++i) {
        if (!arr[i].is_object()) continue;
        const int kind = int(Json::integer(arr[i], "kind"));
        const int g = GroupOfKind(kind);
        if (g < 0 || !groups[g]) continue;
        auto* item = new QTreeWidgetItem(groups[g], {Json::str(arr[i], "type")});
        item->setData(0, kStateRole, StateOfStyle(i, kind));
        if (i == selectIndex) toSelect = item;
    }
    TVStyles->expandAll();
    // A negative index names a group entry by its state number.
    const int group = -selectIndex - 1;
    if (!toSelect && group >= 0 && group < kGroupCount) toSelect = groups[group];
    // The base group is always shown, so it comes first at the top; when it has no styles,
    // child(0) is null and nothing is selected.
    if (!toSelect) toSelect = TVStyles->topLevelItem(0) ? TVStyles->topLevelItem(0)->child(0) : nullptr;
    TVStyles->setCurrentItem(toSelect);
    // Called directly because the blocked signal did not fire.
    onTreeSelection();
}

void TFSettingsPro::SelectStyle(int index) {
    for (QTreeWidgetItemIterator it(TVStyles); *it; ++it) {
        const int state = (*it)->data(0, kStateRole).toInt();
        // Group entries carry negative states and are skipped; the first style entry whose index
        // matches is selected.
        if (state >= 0 && IndexOfState(state) == index) {
            TVStyles->setCurrentItem(*it);
            return;
        }
    }
}

void TFSettingsPro::onTreeSelection() {
    QTreeWidgetItem* it = TVStyles->currentItem();
    const int state = it ? it->data(0, kStateRole).toInt() : -1;
    // A closed project shows its styles but never enables renaming or deleting.
    const bool closed = butAceptar->isHidden();
    if (!it || state < 0) {
        // A group: nothing to edit until one of its styles is chosen.
        m_cur = -1;
        panStyle->setEnabled(false);
        butRenameStyle->setEnabled(false);
        butDeleteStyle->setEnabled(false);
        return;
    }
    m_cur = IndexOfState(state);
    panStyle->setEnabled(true);
    // Only user styles, with states of 1000 and above, can be renamed or deleted.
    const bool user = state >= kUserStateBase;
    butRenameStyle->setEnabled(user && !closed);
    butDeleteStyle->setEnabled(user && !closed);
    fillStyle();
}

void TFSettingsPro::fillStyle() {
    const JsonValue* s = selected();
    if (!s) return;
    // Every setter below fires its control's signal; the flag stops those calls from writing the
    // same values back, and one refreshPreview at the end replaces them.
    m_reading = true;
    RzFontList->setCurrentFont(QFont(Json::str(*s, "font")));
    // A font the machine lacks shows under its stored name.
    RzFontList->setEditText(Json::str(*s, "font"));
    seFontSize->setValue(int(Json::integer(*s, "size")));
    seTextIndent->setValue(int(Json::integer(*s, "text-indent")));
    numLineHeight->setValue(Json::number(*s, "line-height"));
    ckBold->setChecked(Json::boolean(*s, "bold"));
    ckItalic->setChecked(Json::boolean(*s, "cursive"));
    ckUnderline->setChecked(Json::boolean(*s, "underline"));
    butColor->setColorValue(Json::integer(*s, "color"));
    const qint64 back = Json::integer(*s, "bcolor");
    // With no fill (-1) the button keeps its last colour, so ticking the box again restores that
    // colour.
    if (back >= 0) butBColor->setColorValue(back);
    ckFillBackGround->setChecked(back >= 0);
    butBColor->setEnabled(back >= 0);
    cbAlign->setCurrentIndex(int(Json::integer(*s, "align")));
    const std::pair<QSpinBox*, const char*> ints[] = {
        {seMargTop, "margt"},    {seMargLeft, "margl"},   {seMargRight, "margr"},  {seMargBot, "margb"},
        {sePadTop, "padt"},      {sePadLeft, "padl"},     {sePadRight, "padr"},    {sePadBot, "padb"},
        {seSizeBoTop, "bordert"}, {seSizeBoLeft, "borderl"}, {seSizeBoRig, "borderr"}, {seSizeBoBot, "borderb"}};
    for (const auto& [w, key] : ints)
        w->setValue(int(Json::integer(*s, key)));
    const std::pair<QComboBox*, const char*> lists[] = {
        {cbBStyleTop, "bordstyt"}, {cbBStyleLeft, "bordstyl"}, {cbBStyleRig, "bordstyr"}, {cbBStyleBot, "bordstyb"}};
    for (const auto& [w, key] : lists)
        w->setCurrentIndex(int(Json::integer(*s, key)));
    const std::pair<TColorPick*, const char*> colors[] = {
        {bColorBoTop, "bordcot"}, {bColorBoLeft, "bordcol"}, {bColorBoRig, "bordcor"}, {bColorBoBot, "bordcob"}};
    for (const auto& [w, key] : colors)
        w->setColorValue(Json::integer(*s, key));
    edPre->setText(Json::str(*s, "pre"));
    edPost->setText(Json::str(*s, "post"));
    m_reading = false;
    refreshPreview();
}

// A const reading that creates nothing; an empty string when no style is selected.
QString TFSettingsPro::PreviewCss() const {
    const JsonValue& arr = m_styles.is_object() && m_styles.contains("styles") ? m_styles["styles"] : JsonValue();
    if (m_cur < 0 || !arr.is_array() || m_cur >= int(arr.size())) return {};
    return ProSettings::PreviewCss(arr[m_cur]);
}

void TFSettingsPro::refreshPreview() {
    // The preview paragraph is given class "estilo", the class that the style sheet from
    // ProSettings::PreviewCss targets.
    HtPreview->document()->setDefaultStyleSheet(PreviewCss());
    // The text panel knows no :before / :after content: the texts before and
    // after the paragraph are shown in place.
    QString pre, post;
    if (const JsonValue* s = selected()) {
        pre = Json::str(*s, "pre").toHtmlEscaped();
        post = Json::str(*s, "post").toHtmlEscaped();
    }
    HtPreview->setHtml(QStringLiteral("<p class=\"estilo\">") + pre + SetLng("docSampleText").toHtmlEscaped() +
                       post + QStringLiteral("</p>"));
}

void TFSettingsPro::AddStyle() {
    const QString name = StyleName(TDialogs::ShowInput(SetLng("fosNewStyle"), SetLng("edbName"), QString()));
    // A user style is always shown in the user group, so rebuildTree can select the new index.
    const int index = AddUserStyle(m_styles, name);
    if (index < 0) return;
    rebuildTree(index);
}

void TFSettingsPro::RenameStyle() {
    JsonValue* s = selected();
    // Only user styles can be renamed, whatever state the buttons are in.
    if (!s || Json::integer(*s, "kind") != psUser) return;
    const QString name =
        StyleName(TDialogs::ShowInput(SetLng("praRenameStyle"), SetLng("edbName"), Json::str(*s, "type")));
    if (name.isEmpty()) return;
    Json::set(*s, "type", name);
    // Only the item's text changes, so no rebuild is needed and the selection stays.
    if (QTreeWidgetItem* it = TVStyles->currentItem()) it->setText(0, name);
}

void TFSettingsPro::DeleteStyle() {
    JsonValue* s = selected();
    if (!s) return;
    if (!TDialogs::ShowQuestion(windowTitle(), SetLng("queDeleteStyle"))) return;
    // Checked here as well, because the button state does not stop a direct call.
    if (!CanDeleteStyle(int(Json::integer(*s, "kind")))) {
        TDialogs::ShowInfo(SetLng("queCanDeleteStyle"), true);
        return;
    }
    // The entry above the removed one is selected afterwards.
    QTreeWidgetItem* it = TVStyles->currentItem();
    QTreeWidgetItem* above = TVStyles->itemAbove(it);
    // -1 when nothing is above, which rebuildTree reads as the base group.
    const int aboveState = above ? above->data(0, kStateRole).toInt() : -1;
    JsonValue& arr = Json::arr(m_styles, "styles");
    const int removed = m_cur;
    arr.erase(arr.begin() + removed);
    // After the erase, the old index may point at another style or past the end.
    m_cur = -1;
    int selectIndex = -1;
    if (aboveState >= 0) {
        selectIndex = IndexOfState(aboveState);
        // Tree order follows the groups, not the array: with style 4 removed and style 6 above it,
        // the selection becomes index 5, while a style above it at index 2 keeps 2.
        if (selectIndex > removed) --selectIndex;
    } else {
        // A negative group state is passed on as it is, and rebuildTree turns -5 into group 4.
        selectIndex = aboveState; // the group entry
    }
    rebuildTree(selectIndex);
}

void TFSettingsPro::SameBorders() {
    JsonValue* s = selected();
    if (!s) return;
    ProSettings::SameBorders(*s);
    // Reloads every control from the levelled object with m_reading set, so nothing is written
    // twice.
    fillStyle();
}
