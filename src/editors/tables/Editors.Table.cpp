/*
 * A dialog that edits one data table's settings document and saves it together with its CSS.
 * jsonTable holds the document, and the controls mirror its "data" object and the selected
 * column's "style". Each control handler writes its key straight into the document and rebuilds
 * the preview, except while fReading is set during code-driven filling. The chosen data-template
 * section supplies field ids, which move between the free-field list and the column tree; tree row
 * i is kept in line with "columns"[i], and fIdFld names the selected one. Iniciar prepares the
 * dialog, and OK checks the template, the columns and the width sum, then saves and renders the
 * table's HTML.
 */
#include "editors/tables/Editors.Table.h"

#include "editors/shared/Editors.Unsaved.h"
#include "editors/tables/Editors.Table.Core.h"
#include "editors/tables/Editors.Widgets.h"
#include "platform/Dialogs.h"
#include "foundation/UDM.Records.h"
#include "platform/Sqlite.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

using namespace EditorWidgets;
namespace TS = DataTableSettings;

namespace {

int Clamp(qint64 v, int max) {
    // Brings an index read from the document into 0..max so that it always selects an existing
    // combo entry. For example, align 5 with max 2 gives 2, and -1 gives 0.
    return int(std::clamp<qint64>(v, 0, max));
}

QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    return c;
}

QComboBox* FontCombo(QWidget* parent, const char* name) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    // The list is editable so a font that is not installed can still be typed. The five listed
    // fonts are added when missing, so the default fonts of the document can always be picked.
    c->setEditable(true);
    QStringList fonts = QFontDatabase::families();
    for (const char* f : {"Verdana", "Arial", "Tahoma", "Times New Roman", "Courier New"})
        if (!fonts.contains(QString::fromLatin1(f))) fonts << QString::fromLatin1(f);
    fonts.sort(Qt::CaseInsensitive);
    c->addItems(fonts);
    return c;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& text) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

void SetFont(QComboBox* c, const QString& font) {
    // MatchFixedString matches without regard to case. A font that is not in the list is kept as
    // edit text rather than lost.
    const int i = c->findText(font, Qt::MatchFixedString);
    if (i >= 0)
        c->setCurrentIndex(i);
    else
        c->setEditText(font);
}

QStringList AlignItems(bool justify) {
    // The order gives the indexes stored in the document and read by the core's Align: 0 left, 1
    // right, 2 center, 3 justify. Only column cells offer justify.
    QStringList l{Lng("fdeLeft"), Lng("fdeRight"), Lng("fdeCenter")};
    if (justify) l << Lng("fdeJustify");
    return l;
}

} // namespace

TFEdTable::TFEdTable(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Lng("fdeTableSet"));
    // Starts from the new-table settings and an empty template. The widgets are built before
    // bindData and bindColumn connect them, and updateActions then sets the buttons for the
    // selection.
    jsonTable = TS::NewTable();
    jsonTem = DataTemplate::EmptyDocument();
    buildUi();
    bindData();
    bindColumn();
    updateActions();
}

void TFEdTable::buildUi() {
    auto* lay = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    lay->addLayout(top, 1);

    // Template, fields and columns.
    auto* left = new QVBoxLayout;
    top->addLayout(left, 1);
    left->addWidget(new QLabel(Lng("prsDataTemplate"), this));
    cbTemplates = Combo(this, "cbTemplates", {});
    left->addWidget(cbTemplates);
    auto* lists = new QHBoxLayout;
    left->addLayout(lists, 1);
    auto* fieldsBox = new QVBoxLayout;
    fieldsBox->addWidget(new QLabel(Lng("fdeDataFields"), this));
    lbFields = new QListWidget(this);
    lbFields->setObjectName(QStringLiteral("lbFields"));
    fieldsBox->addWidget(lbFields);
    lists->addLayout(fieldsBox);
    auto* moves = new QVBoxLayout;
    auto button = [this](const char* name, const QString& text, const char* hint) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(LngHint(hint));
        b->setMaximumWidth(40);
        return b;
    };
    btFieldRight = button("fieldRight", QStringLiteral(">"), "fieldRight");
    btFieldLeft = button("fieldLeft", QStringLiteral("<"), "fieldLeft");
    btUpColumn = button("upColumn", QStringLiteral("▲"), "upColumn");
    btDownColumn = button("downColumn", QStringLiteral("▼"), "downColumn");
    moves->addStretch();
    for (QPushButton* b : {btFieldRight, btFieldLeft, btUpColumn, btDownColumn})
        moves->addWidget(b);
    moves->addStretch();
    lists->addLayout(moves);
    auto* colsBox = new QVBoxLayout;
    colsBox->addWidget(new QLabel(Lng("fdeTableColumns"), this));
    twColumns = new QTreeWidget(this);
    twColumns->setObjectName(QStringLiteral("twColumns"));
    twColumns->setRootIsDecorated(false);
    twColumns->setColumnCount(2);
    twColumns->setHeaderLabels({Lng("fosIdentifier"), Lng("fdeWidth")});
    twColumns->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    twColumns->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    colsBox->addWidget(twColumns);
    lbWidthSum = new QLabel(this);
    lbWidthSum->setObjectName(QStringLiteral("lbWidthSum"));
    lbWidthSum->setAlignment(Qt::AlignRight);
    colsBox->addWidget(lbWidthSum);
    lists->addLayout(colsBox, 1);

    top->addWidget(buildTableGroup());
    top->addWidget(buildColumnGroup());

    // Preview and its rules.
    auto* bottom = new QHBoxLayout;
    lay->addLayout(bottom);
    preview = new QTextBrowser(this);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setMinimumHeight(100);
    bottom->addWidget(preview, 1);
    memRules = new QPlainTextEdit(this);
    memRules->setObjectName(QStringLiteral("memRules"));
    memRules->setReadOnly(true);
    memRules->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    bottom->addWidget(memRules, 2);

    lay->addWidget(SaveCancelButtons(this, [this] { butAceptar(); }));
    UnsavedGuard::Install(this, [this] { butAceptar(); });

    // btSame is created inside buildColumnGroup, called above, so it already exists when it is
    // connected here.
    connect(btSame, &QPushButton::clicked, this, [this] { sameSettings(); });
    connect(btFieldRight, &QPushButton::clicked, this, [this] { fieldRight(); });
    connect(btFieldLeft, &QPushButton::clicked, this, [this] { fieldLeft(); });
    connect(btUpColumn, &QPushButton::clicked, this, [this] { moveColumn(-1); });
    connect(btDownColumn, &QPushButton::clicked, this, [this] { moveColumn(1); });
    connect(lbFields, &QListWidget::currentRowChanged, this, [this] { updateActions(); });
    connect(twColumns, &QTreeWidget::currentItemChanged, this, [this] {
        // fIdFld is the row of the current column item, which through the kept order is also its
        // index in "columns"; it is -1 when nothing is current.
        fIdFld = twColumns->currentItem() ? twColumns->indexOfTopLevelItem(twColumns->currentItem()) : -1;
        fillColumnControls();
        updateActions();
    });
    // Each template change asks loadTemplate to reload the fields. loadTemplate itself ignores
    // calls made while fReading is set and calls for the index already loaded.
    connect(cbTemplates, &QComboBox::currentIndexChanged, this,
            [this](int i) { Guarded([this, i] { loadTemplate(i); }); });
    resize(1200, 680);
}

QWidget* TFEdTable::buildTableGroup() {
    auto* box = new QWidget(this);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    auto* table = new QGroupBox(Lng("fdeTableSet"), box);
    auto* f = new QFormLayout(table);
    edTitle = new QLineEdit(table);
    edTitle->setObjectName(QStringLiteral("edTitle"));
    f->addRow(Lng("docTitle"), edTitle);
    seWidth = SpinBox(table, "seWidth", 10, 100);
    f->addRow(Lng("fdeWidth") + QStringLiteral(" (%)"), seWidth);
    cbAlign = Combo(table, "cbAlign", AlignItems(false));
    f->addRow(Lng("fdeAlign"), cbAlign);
    seGridWidth = SpinBox(table, "seGridWidth", 0, 10);
    f->addRow(Lng("fosGridWidth"), seGridWidth);
    // Color buttons report through this callback. The key is written only outside fReading, but
    // the preview is rebuilt in either case.
    cbGridColor = ColorButton(table, "cbGridColor", 0, [this] {
        if (!fReading) Json::set(data(), "gridColor", ColorValue(cbGridColor));
        rebuildPreview();
    });
    f->addRow(Lng("fosGridColor"), cbGridColor);
    cbColor1 = ColorButton(table, "cbColor1", 0xFFFFFF, [this] {
        if (!fReading) Json::set(data(), "color1", ColorValue(cbColor1));
        rebuildPreview();
    });
    f->addRow(Lng("fosColor") + QStringLiteral(" 1"), cbColor1);
    cbColor2 = ColorButton(table, "cbColor2", 0xFFFFFF, [this] {
        if (!fReading) Json::set(data(), "color2", ColorValue(cbColor2));
        rebuildPreview();
    });
    f->addRow(Lng("fosColor") + QStringLiteral(" 2"), cbColor2);
    v->addWidget(table);

    auto* head = new QGroupBox(Lng("docTitle"), box);
    auto* h = new QFormLayout(head);
    cbTitFont = FontCombo(head, "cbTitFont");
    h->addRow(Lng("fosFontName"), cbTitFont);
    seTitSize = SpinBox(head, "seTitSize", 6, 72);
    h->addRow(Lng("docFontSize"), seTitSize);
    cbTitAlign = Combo(head, "cbTitAlign", AlignItems(false));
    h->addRow(Lng("fdeAlign"), cbTitAlign);
    auto* styles = new QHBoxLayout;
    ckTitBold = Check(head, "ckTitBold", Lng("docFontBold"));
    ckTitItalic = Check(head, "ckTitItalic", Lng("docFontItalic"));
    ckTitUnderline = Check(head, "ckTitUnderline", Lng("docFontUnderline"));
    styles->addWidget(ckTitBold);
    styles->addWidget(ckTitItalic);
    styles->addWidget(ckTitUnderline);
    h->addRow(styles);
    // The button is passed by address because the callback is made before ColorButton returns and
    // the member is assigned; *b is read only when the callback runs.
    auto colorSetter = [this](QPushButton** b, const char* key) {
        return [this, b, key] {
            if (!fReading) Json::set(data(), key, ColorValue(*b));
            rebuildPreview();
        };
    };
    cbTitColor = ColorButton(head, "cbTitColor", 0, colorSetter(&cbTitColor, "titColor"));
    h->addRow(Lng("fosColor"), cbTitColor);
    cbTitBackColor = ColorButton(head, "cbTitBackColor", 0xFFFFFF, colorSetter(&cbTitBackColor, "titBackColor"));
    h->addRow(Lng("fosBColor"), cbTitBackColor);
    cbTitBorderColor = ColorButton(head, "cbTitBorderColor", 0, colorSetter(&cbTitBorderColor, "titBorderColor"));
    h->addRow(Lng("fosBorderColor"), cbTitBorderColor);
    seTitBorderWidth = SpinBox(head, "seTitBorderWidth", 0, 10);
    h->addRow(Lng("fosBorderWidth"), seTitBorderWidth);
    cbTitBorderStyle = Combo(head, "cbTitBorderStyle", {Lng("fosRectangle"), Lng("fosRounded")});
    h->addRow(Lng("fosBorderStyle"), cbTitBorderStyle);
    v->addWidget(head);
    v->addStretch();
    return box;
}

QWidget* TFEdTable::buildColumnGroup() {
    auto* box = new QWidget(this);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    auto* col = new QGroupBox(Lng("fosColumn"), box);
    m_columnBox = col;
    auto* f = new QFormLayout(col);
    cbColFont = FontCombo(col, "cbColFont");
    f->addRow(Lng("fosFontName"), cbColFont);
    seColSize = SpinBox(col, "seColSize", 6, 72);
    f->addRow(Lng("docFontSize"), seColSize);
    cbColAlign = Combo(col, "cbColAlign", AlignItems(true));
    f->addRow(Lng("fdeAlign"), cbColAlign);
    auto* styles = new QHBoxLayout;
    ckColBold = Check(col, "ckColBold", Lng("docFontBold"));
    ckColItalic = Check(col, "ckColItalic", Lng("docFontItalic"));
    ckColUnderline = Check(col, "ckColUnderline", Lng("docFontUnderline"));
    styles->addWidget(ckColBold);
    styles->addWidget(ckColItalic);
    styles->addWidget(ckColUnderline);
    f->addRow(styles);
    auto styleColor = [this](QPushButton** b, const char* key) {
        return [this, b, key] {
            // Column colors are written only when a column is selected and the controls are not
            // being filled.
            if (JsonValue* st = fReading ? nullptr : selectedStyle()) Json::set(*st, key, ColorValue(*b));
            rebuildPreview();
        };
    };
    cbColColor = ColorButton(col, "cbColColor", 0, styleColor(&cbColColor, "color"));
    f->addRow(Lng("fosColor"), cbColColor);
    auto* back = new QHBoxLayout;
    cbColBackColor = ColorButton(col, "cbColBackColor", 0xFFFFFF, styleColor(&cbColBackColor, "backColor"));
    ckColColor = Check(col, "ckColColor", QString());
    ckColColor->setToolTip(Lng("fosColColor"));
    back->addWidget(cbColBackColor);
    back->addWidget(ckColColor);
    back->addStretch();
    f->addRow(Lng("fosBColor"), back);
    seColWidth = SpinBox(col, "seColWidth", 5, 100);
    f->addRow(Lng("fdeWidth") + QStringLiteral(" (%)"), seColWidth);
    ckGroup = Check(col, "ckGroup", Lng("fosGroupColumn"));
    // "=": this column's typography for every other column.
    btSame = new QPushButton(QStringLiteral("="), col);
    btSame->setObjectName(QStringLiteral("btSame"));
    btSame->setToolTip(Lng("infApplySameSettingsCols"));
    btSame->setFixedWidth(40);
    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(ckGroup, 1);
    groupRow->addWidget(btSame);
    f->addRow(groupRow);
    v->addWidget(col);

    auto* foot = new QGroupBox(Lng("fosFooter"), box);
    m_footerBox = foot;
    auto* g = new QFormLayout(foot);
    cbFootStyle = Combo(foot, "cbFootStyle",
                        {Lng("edgNone"), Lng("fosSum"), Lng("fosMin"), Lng("fosMax"), Lng("fosMean"),
                         Lng("fosMedian"), Lng("fosVariance"), Lng("fosStdDev")});
    g->addRow(Lng("fosStyle"), cbFootStyle);
    edPreFoot = new QLineEdit(foot);
    edPreFoot->setObjectName(QStringLiteral("edPreFoot"));
    g->addRow(Lng("fosPreviousText"), edPreFoot);
    edFormatFoot = new QLineEdit(foot);
    edFormatFoot->setObjectName(QStringLiteral("edFormatFoot"));
    edFormatFoot->setToolTip(Lng("infFormatHint"));
    g->addRow(Lng("fdeFormat"), edFormatFoot);
    cbFootFont = FontCombo(foot, "cbFootFont");
    g->addRow(Lng("fosFontName"), cbFootFont);
    seFootSize = SpinBox(foot, "seFootSize", 6, 72);
    g->addRow(Lng("docFontSize"), seFootSize);
    cbFootAlign = Combo(foot, "cbFootAlign", AlignItems(false));
    g->addRow(Lng("fdeAlign"), cbFootAlign);
    auto* fstyles = new QHBoxLayout;
    ckFootBold = Check(foot, "ckFootBold", Lng("docFontBold"));
    ckFootItalic = Check(foot, "ckFootItalic", Lng("docFontItalic"));
    ckFootUnderline = Check(foot, "ckFootUnderline", Lng("docFontUnderline"));
    fstyles->addWidget(ckFootBold);
    fstyles->addWidget(ckFootItalic);
    fstyles->addWidget(ckFootUnderline);
    g->addRow(fstyles);
    cbFootColor = ColorButton(foot, "cbFootColor", 0, styleColor(&cbFootColor, "colorFoot"));
    g->addRow(Lng("fosColor"), cbFootColor);
    auto* fback = new QHBoxLayout;
    cbFootBackColor = ColorButton(foot, "cbFootBackColor", 0xFFFFFF, styleColor(&cbFootBackColor, "backColorFoot"));
    ckFootColor = Check(foot, "ckFootColor", QString());
    ckFootColor->setToolTip(Lng("fosColColor"));
    fback->addWidget(cbFootBackColor);
    fback->addWidget(ckFootColor);
    fback->addStretch();
    g->addRow(Lng("fosBColor"), fback);
    v->addWidget(foot);
    v->addStretch();
    return box;
}

// Table-wide controls write their key as soon as they change.
void TFEdTable::bindData() {
    auto spin = [this](QSpinBox* s, const char* key) {
        connect(s, &QSpinBox::valueChanged, this, [this, key](int v) {
            if (fReading) return;
            Json::set(data(), key, v);
            rebuildPreview();
        });
    };
    spin(seWidth, "width");
    spin(seGridWidth, "gridWidth");
    spin(seTitSize, "titSize");
    spin(seTitBorderWidth, "titBorderWidth");
    auto combo = [this](QComboBox* c, const char* key) {
        connect(c, &QComboBox::currentIndexChanged, this, [this, key](int v) {
            // Index -1, which is reported when a combo has no current item, is never written.
            if (fReading || v < 0) return;
            Json::set(data(), key, v);
            rebuildPreview();
        });
    };
    combo(cbAlign, "align");
    combo(cbTitAlign, "titAlign");
    combo(cbTitBorderStyle, "titBorderStyle");
    auto check = [this](QCheckBox* c, const char* key) {
        connect(c, &QCheckBox::toggled, this, [this, key](bool v) {
            if (fReading) return;
            Json::set(data(), key, v);
            rebuildPreview();
        });
    };
    check(ckTitBold, "titBold");
    check(ckTitItalic, "titItalic");
    check(ckTitUnderline, "titUnderline");
    connect(cbTitFont, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (fReading) return;
        Json::set(data(), "titFont", t);
        rebuildPreview();
    });
    connect(edTitle, &QLineEdit::textEdited, this, [this](const QString& t) {
        // textEdited fires only for typing, not for setText in Iniciar. The preview shows no
        // title, so it is not rebuilt, and OK copies the field into the document again.
        if (!fReading) Json::set(jsonTable, "title", t);
    });
}

// Column and footer controls write into the selected column's style.
void TFEdTable::bindColumn() {
    auto spin = [this](QSpinBox* s, const char* key) {
        connect(s, &QSpinBox::valueChanged, this, [this, key](int v) {
            JsonValue* st = fReading ? nullptr : selectedStyle();
            if (!st) return;
            Json::set(*st, key, v);
            // A width change also updates the width shown in the column's tree row and the sum
            // label.
            if (QByteArray(key) == "width") {
                if (QTreeWidgetItem* it = twColumns->topLevelItem(fIdFld)) it->setText(1, QString::number(v));
                checkWidthSum();
            }
            rebuildPreview();
        });
    };
    spin(seColSize, "size");
    spin(seColWidth, "width");
    spin(seFootSize, "sizeFoot");
    auto combo = [this](QComboBox* c, const char* key) {
        connect(c, &QComboBox::currentIndexChanged, this, [this, key](int v) {
            JsonValue* st = fReading ? nullptr : selectedStyle();
            if (!st || v < 0) return;
            Json::set(*st, key, v);
            rebuildPreview();
        });
    };
    combo(cbColAlign, "align");
    combo(cbFootAlign, "alignFoot");
    auto check = [this](QCheckBox* c, const char* key) {
        connect(c, &QCheckBox::toggled, this, [this, key](bool v) {
            JsonValue* st = fReading ? nullptr : selectedStyle();
            if (!st) return;
            Json::set(*st, key, v);
            rebuildPreview();
        });
    };
    check(ckColBold, "bold");
    check(ckColItalic, "italic");
    check(ckColUnderline, "underline");
    check(ckColColor, "colColor");
    check(ckFootBold, "boldFoot");
    check(ckFootItalic, "italicFoot");
    check(ckFootUnderline, "underlineFoot");
    check(ckFootColor, "footColor");
    auto text = [this](QComboBox* c, const char* key) {
        connect(c, &QComboBox::currentTextChanged, this, [this, key](const QString& t) {
            JsonValue* st = fReading ? nullptr : selectedStyle();
            if (!st) return;
            Json::set(*st, key, t);
            rebuildPreview();
        });
    };
    text(cbColFont, "font");
    text(cbFootFont, "fontFoot");
    auto edit = [this](QLineEdit* e, const char* key) {
        connect(e, &QLineEdit::textChanged, this, [this, key](const QString& t) {
            JsonValue* st = fReading ? nullptr : selectedStyle();
            if (!st) return;
            Json::set(*st, key, t);
            rebuildPreview();
        });
    };
    edit(edPreFoot, "preFoot");
    edit(edFormatFoot, "formatFoot");
    connect(ckGroup, &QCheckBox::toggled, this, [this](bool v) {
        // The group flag is not written directly, because groupChanged keeps it on for at most one
        // column.
        if (!fReading) groupChanged(v);
    });
    connect(cbFootStyle, &QComboBox::currentIndexChanged, this, [this](int v) {
        if (!fReading && v >= 0) footerStyleChanged(v);
    });
}

JsonValue& TFEdTable::data() {
    // The result is a reference into jsonTable, so the handlers change the document itself.
    return Json::obj(jsonTable, "data");
}

JsonValue& TFEdTable::columns() {
    return Json::arr(jsonTable, "columns");
}

JsonValue* TFEdTable::selectedStyle() {
    JsonValue& cols = columns();
    // Null when no column is selected or fIdFld is past the array's end; every caller treats null
    // as nothing to write.
    if (fIdFld < 0 || fIdFld >= int(cols.size())) return nullptr;
    return &Json::obj(cols[size_t(fIdFld)], "style");
}

void TFEdTable::Iniciar(SqlDatabase& db, int IdTable, const QString& aTitle, int idProject, int idSection,
                        const DataTables::TableRenderContext& ctx) {
    m_db = &db;
    m_ctx = ctx;
    m_idProject = idProject;
    m_idSection = idSection;
    // fReading keeps the handlers from writing while the controls are filled. fIni marks the first
    // template load so the stored columns are filtered rather than cleared, and fIdxReadData -1
    // makes that load happen.
    fReading = true;
    fIni = true;
    fIdxReadData = -1;
    fIdFld = -1;
    fIdTable = IdTable;
    fIdData = 0;
    if (IdTable > 0) {
        SqlStatement q = db.prepare(QStringLiteral("SELECT IDSECDATA,VIEWDATA FROM TABLEDATA WHERE IDTABLEDATA = ") +
                                    QString::number(IdTable));
        if (q.next()) {
            fIdData = int(q.integer(0));
            try {
                jsonTable = Json::parseObject(q.text(1));
            } catch (const JsonError&) {
                // An unreadable VIEWDATA is replaced by the new-table settings after a message.
                TDialogs::ShowInfo(Lng("infDataNotReadable"));
                jsonTable = TS::NewTable();
            }
        }
    }
    // With no stored row, or with IDSECDATA 0, the dialog starts from the new-table settings even
    // if VIEWDATA was read.
    if (fIdData == 0) jsonTable = TS::NewTable();
    fillFromTable();
    cbTemplates->clear();
    for (const auto& t : TS::TemplateSections(db, idProject))
        cbTemplates->addItem(t.second, t.first);
    // A caption passed in takes precedence over the stored title.
    edTitle->setText(aTitle.isEmpty() ? Json::str(jsonTable, "title") : aTitle);
    // This is cleared before the template is chosen, because loadTemplate returns at once while
    // fReading is set.
    fReading = false;
    const int i = cbTemplates->findData(fIdData);
    // The table's stored template is picked. If it is gone, the first template is picked; with no
    // templates the result is -1.
    const int pick = i >= 0 ? i : (cbTemplates->count() > 0 ? 0 : -1);
    // The first addItem above already made index 0 current while fReading stopped loadTemplate.
    // setCurrentIndex to the same index emits nothing, so in that case the template is loaded
    // directly.
    if (cbTemplates->currentIndex() == pick)
        loadTemplate(pick);
    else
        cbTemplates->setCurrentIndex(pick);
    rebuildPreview();
}

void TFEdTable::fillFromTable() {
    // The previous fReading is saved and restored, so this also works when called from code that
    // has already set it.
    const bool was = fReading;
    fReading = true;
    const JsonValue& d = data();
    seWidth->setValue(int(Json::integer(d, "width")));
    cbAlign->setCurrentIndex(int(Clamp(Json::integer(d, "align"), 2)));
    seGridWidth->setValue(int(Json::integer(d, "gridWidth")));
    SetColorValue(cbGridColor, qint32(Json::integer(d, "gridColor")));
    SetColorValue(cbColor1, qint32(Json::integer(d, "color1")));
    SetColorValue(cbColor2, qint32(Json::integer(d, "color2")));
    SetFont(cbTitFont, Json::str(d, "titFont"));
    seTitSize->setValue(int(Json::integer(d, "titSize")));
    cbTitAlign->setCurrentIndex(int(Clamp(Json::integer(d, "titAlign"), 2)));
    ckTitBold->setChecked(Json::boolean(d, "titBold"));
    ckTitItalic->setChecked(Json::boolean(d, "titItalic"));
    ckTitUnderline->setChecked(Json::boolean(d, "titUnderline"));
    SetColorValue(cbTitColor, qint32(Json::integer(d, "titColor")));
    SetColorValue(cbTitBackColor, qint32(Json::integer(d, "titBackColor")));
    SetColorValue(cbTitBorderColor, qint32(Json::integer(d, "titBorderColor")));
    seTitBorderWidth->setValue(int(Json::integer(d, "titBorderWidth")));
    cbTitBorderStyle->setCurrentIndex(int(Clamp(Json::integer(d, "titBorderStyle"), 1)));
    fillColumnList();
    fReading = was;
}

void TFEdTable::fillColumnList() {
    const bool was = fReading;
    fReading = true;
    twColumns->clear();
    for (const JsonValue& c : columns()) {
        auto* it = new QTreeWidgetItem(twColumns);
        it->setText(0, Json::str(c, "id"));
        it->setText(1, QString::number(Json::integer(c.contains("style") ? c["style"] : JsonValue(), "width")));
    }
    // Rebuilding the tree drops the selection, so fIdFld is reset and the column controls fall
    // back to a new column's defaults.
    fIdFld = -1;
    fReading = was;
    fillColumnControls();
    checkWidthSum();
    updateActions();
}

void TFEdTable::fillColumnControls() {
    JsonValue* st = selectedStyle();
    const bool was = fReading;
    fReading = true;
    // With no column selected, the controls show a new column's style. The values are read from a
    // copy, so filling the controls cannot change the document.
    const JsonValue s = st ? *st : TS::NewColumnStyle();
    SetFont(cbColFont, Json::str(s, "font"));
    seColSize->setValue(int(Json::integer(s, "size")));
    cbColAlign->setCurrentIndex(int(Clamp(Json::integer(s, "align"), 3)));
    ckColBold->setChecked(Json::boolean(s, "bold"));
    ckColItalic->setChecked(Json::boolean(s, "italic"));
    ckColUnderline->setChecked(Json::boolean(s, "underline"));
    SetColorValue(cbColColor, qint32(Json::integer(s, "color")));
    ckColColor->setChecked(Json::boolean(s, "colColor"));
    SetColorValue(cbColBackColor, qint32(Json::integer(s, "backColor")));
    seColWidth->setValue(int(Json::integer(s, "width")));
    ckGroup->setChecked(Json::boolean(s, "group"));
    // 7 is the last of the eight footer-style entries, from none to standard deviation.
    cbFootStyle->setCurrentIndex(int(Clamp(Json::integer(s, "footerStyle"), 7)));
    edPreFoot->setText(Json::str(s, "preFoot"));
    edFormatFoot->setText(Json::str(s, "formatFoot"));
    SetFont(cbFootFont, Json::str(s, "fontFoot"));
    seFootSize->setValue(int(Json::integer(s, "sizeFoot")));
    cbFootAlign->setCurrentIndex(int(Clamp(Json::integer(s, "alignFoot"), 2)));
    ckFootBold->setChecked(Json::boolean(s, "boldFoot"));
    ckFootItalic->setChecked(Json::boolean(s, "italicFoot"));
    ckFootUnderline->setChecked(Json::boolean(s, "underlineFoot"));
    SetColorValue(cbFootColor, qint32(Json::integer(s, "colorFoot")));
    ckFootColor->setChecked(Json::boolean(s, "footColor"));
    SetColorValue(cbFootBackColor, qint32(Json::integer(s, "backColorFoot")));
    fReading = was;
    rebuildPreview();
}

void TFEdTable::loadTemplate(int index) {
    // Reselecting the loaded template, or a signal that arrives during filling, changes nothing.
    if (fReading || index < 0 || index == fIdxReadData) return;
    fIdxReadData = index;
    try {
        jsonTem = TS::TemplateOf(*m_db, cbTemplates->itemData(index).toInt());
    } catch (const JsonError&) {
        TDialogs::ShowInfo(Lng("infDataNotReadable"));
        // An unreadable template leaves an empty field list, so on the first load every stored
        // column is then dropped.
        jsonTem = DataTemplate::EmptyDocument();
    }
    QStringList ids;
    for (const auto& f : DataTemplate::ReadFields(jsonTem))
        ids << f.id;
    JsonValue& cols = columns();
    // fIni is true only for the first load after Iniciar.
    if (!fIni) {
        // Another template: the table starts without columns.
        cols = JsonValue::array();
    } else {
        // Columns whose field the template no longer has are dropped.
        JsonValue kept = JsonValue::array();
        for (const JsonValue& c : cols)
            if (ids.contains(Json::str(c, "id"))) kept.push_back(c);
        cols = std::move(kept);
    }
    fIni = false;
    lbFields->clear();
    // Only fields not yet used by a column are offered, in template order. For example, fields a,
    // b and c with a column for b list a and c.
    for (const QString& id : ids) {
        bool used = false;
        for (const JsonValue& c : cols)
            used = used || Json::str(c, "id") == id;
        if (!used) lbFields->addItem(id);
    }
    fillColumnList();
}

void TFEdTable::updateActions() {
    const int n = twColumns->topLevelItemCount();
    const int sel = fIdFld;
    btFieldRight->setEnabled(lbFields->currentRow() >= 0);
    btFieldLeft->setEnabled(sel >= 0);
    // Up needs a column above the selected one and Down needs one below. With 3 columns and the
    // second selected, both are on.
    btUpColumn->setEnabled(n >= 2 && sel > 0);
    btDownColumn->setEnabled(n >= 2 && sel >= 0 && sel < n - 1);
    btSame->setEnabled(sel >= 0);
    // The column and footer settings edit the selected column only.
    m_columnBox->setEnabled(sel >= 0);
    m_footerBox->setEnabled(sel >= 0);
}

void TFEdTable::checkWidthSum() {
    // The group column is left out of the sum. The label is green only at exactly 100, the same
    // test that OK makes.
    const int sum = TS::WidthSum(jsonTable);
    lbWidthSum->setText(QStringLiteral("Σ %1 %").arg(sum));
    lbWidthSum->setStyleSheet(sum == 100 ? QStringLiteral("color: #008000; font-weight: bold;")
                                         : QStringLiteral("color: #FF0000; font-weight: bold;"));
}

QStringList TFEdTable::PreviewRules() const {
    // The preview always uses table number 1 and no column position, which matches the class names
    // written by rebuildPreview. The column and footer rules show the selected column, or a new
    // column's style.
    const QString num = TS::Num(1);
    const JsonValue d = jsonTable.is_object() && jsonTable.contains("data") ? jsonTable["data"] : JsonValue::object();
    JsonValue style = TS::NewColumnStyle();
    if (fIdFld >= 0 && jsonTable.contains("columns") && fIdFld < int(jsonTable["columns"].size()))
        style = jsonTable["columns"][size_t(fIdFld)].value("style", TS::NewColumnStyle());
    return {TS::TableRule(d, num),      TS::HeaderRule(d, num),          TS::RowRule(true, d, num),
            TS::RowRule(false, d, num), TS::FooterRule(style, num, -1), TS::ColumnRule(style, d, num, -1)};
}

void TFEdTable::rebuildPreview() {
    if (!preview) return;
    const QStringList rules = PreviewRules();
    memRules->setPlainText(rules.join(QLatin1Char('\n')));
    JsonValue* st = selectedStyle();
    const QString pre = st ? Json::str(*st, "preFoot") : QString();
    QString html = QStringLiteral("<style>") + rules.join(QLatin1Char('\n')) +
                   QStringLiteral("</style><table class=\"tb00001\" cellspacing=\"0\"><tr class=\"tbTit00001\">"
                                  "<th class=\"tbTit00001\">") +
                   Lng("hgrTitle") + QStringLiteral("</th></tr>");
    // Four sample rows alternate between the odd and even classes, starting with odd.
    for (int i = 0; i < 4; ++i)
        html += QStringLiteral("<tr class=\"%1\"><td class=\"tbCol00001\">%2 %3</td></tr>")
                    .arg(i % 2 == 0 ? QStringLiteral("tbRowOdd00001") : QStringLiteral("tbRowEven00001"),
                         Lng("fdeData"), QString::number(i + 1));
    html += QStringLiteral("<tr><td class=\"tbFoot00001\">") +
            (pre.isEmpty() ? QString() : pre.toHtmlEscaped() + QStringLiteral("&nbsp;&nbsp;")) +
            QStringLiteral("Footer</td></tr></table>");
    preview->setHtml(html);
}

void TFEdTable::fieldRight() {
    const int row = lbFields->currentRow();
    if (row < 0) return;
    const QString id = lbFields->item(row)->text();
    JsonValue& cols = columns();
    bool exists = false;
    // A field already among the columns gets no second array entry. A new column takes a
    // new-column style, whose width of 20 is what the tree row shows.
    for (const JsonValue& c : cols)
        exists = exists || Json::str(c, "id") == id;
    if (!exists) {
        JsonValue c = JsonValue::object();
        Json::set(c, "id", id);
        c["style"] = TS::NewColumnStyle();
        cols.push_back(std::move(c));
    }
    auto* it = new QTreeWidgetItem(twColumns);
    it->setText(0, id);
    it->setText(1, QStringLiteral("20"));
    delete lbFields->takeItem(row);
    // The following field, or else the last one, becomes current, so repeated clicks move the
    // fields one after another.
    if (lbFields->count() > 0) lbFields->setCurrentRow(qMin(row, lbFields->count() - 1));
    checkWidthSum();
    updateActions();
}

void TFEdTable::fieldLeft() {
    const int i = fIdFld;
    JsonValue& cols = columns();
    if (i < 0 || i >= int(cols.size())) return;
    lbFields->addItem(Json::str(cols[size_t(i)], "id"));
    cols.erase(cols.begin() + i);
    fReading = true;
    delete twColumns->takeTopLevelItem(i);
    fReading = false;
    const int n = twColumns->topLevelItemCount();
    // The row after the removed one takes its place. Removing the last row selects the one before
    // it, and removing the only column leaves none (-1).
    const int next = i < n ? i : i - 1;
    twColumns->setCurrentItem(next >= 0 ? twColumns->topLevelItem(next) : nullptr);
    fIdFld = next;
    fillColumnControls();
    checkWidthSum();
    updateActions();
}

void TFEdTable::moveColumn(int delta) {
    const int i = fIdFld;
    const int j = i + delta;
    JsonValue& cols = columns();
    if (i < 0 || j < 0 || j >= int(cols.size())) return;
    // The array and the tree move together, so tree row i stays column i.
    std::swap(cols[size_t(i)], cols[size_t(j)]);
    fReading = true;
    QTreeWidgetItem* it = twColumns->takeTopLevelItem(i);
    twColumns->insertTopLevelItem(j, it);
    twColumns->setCurrentItem(it);
    fReading = false;
    fIdFld = j;
    fillColumnControls();
    updateActions();
}

void TFEdTable::groupChanged(bool checked) {
    if (fIdFld < 0) return;
    JsonValue& cols = columns();
    // Checking the box makes the selected column the only group column, and unchecking clears it
    // on every column. The width sum changes because the group column is not counted.
    for (int k = 0; k < int(cols.size()); ++k)
        Json::set(Json::obj(cols[size_t(k)], "style"), "group", checked && k == fIdFld);
    checkWidthSum();
}

void TFEdTable::footerStyleChanged(int style) {
    JsonValue* st = selectedStyle();
    if (!st) return;
    // Going back to no statistic is always allowed.
    if (style != 0 && !TS::AcceptsStatistic(jsonTem, Json::str(columns()[size_t(fIdFld)], "id"))) {
        TDialogs::ShowInfo(Lng("infStatisticsOnlyNum"));
        fReading = true;
        cbFootStyle->setCurrentIndex(int(Clamp(Json::integer(*st, "footerStyle"), 7)));
        fReading = false;
        return;
    }
    Json::set(*st, "footerStyle", style);
    rebuildPreview();
}

void TFEdTable::sameSettings() {
    JsonValue* st = selectedStyle();
    if (!st) return;
    const JsonValue src = *st;
    JsonValue& cols = columns();
    for (int k = 0; k < int(cols.size()); ++k) {
        if (k == fIdFld) continue;
        JsonValue& o = Json::obj(cols[size_t(k)], "style");
        // Only typography and cell colors are copied; width, group and footer settings stay with
        // each column.
        for (const char* key : {"font", "size", "align", "bold", "italic", "underline", "colColor", "color", "backColor"})
            if (src.contains(key)) o[key] = src[key];
    }
}

void TFEdTable::butAceptar() {
    // OK needs a template, at least one column and column widths that sum to 100. Each failure
    // shows a message and keeps the dialog open.
    if (cbTemplates->currentIndex() < 0) {
        TDialogs::ShowInfo(Lng("infNoDataTemplate"));
        cbTemplates->setFocus();
        return;
    }
    if (columns().empty()) {
        TDialogs::ShowInfo(Lng("infNoColumns"));
        return;
    }
    if (TS::WidthSum(jsonTable) != 100) {
        TDialogs::ShowInfo(Lng("infColumnsWidth"));
        return;
    }
    // The caption the section will show is the one in the dialog.
    Json::set(jsonTable, "title", edTitle->text());
    // SaveTable returns the number of a newly inserted row, which is kept for the render and for
    // any later save.
    fIdTable = TS::SaveTable(*m_db, fIdTable, m_idProject, m_idSection, cbTemplates->currentData().toInt(), jsonTable);
    JsonValue work = jsonTable;
    // The render works on a copy, so jsonTable stays as it was saved; the HTML is kept in m_html.
    m_html = DataTables::GetTableHtml(fIdTable, work, jsonTem, m_ctx);
    done(QDialog::Accepted);
}
