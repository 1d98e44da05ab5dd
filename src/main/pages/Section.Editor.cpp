#include "main/pages/Section.Editor.h"

#include "platform/Dialogs.h"
#include "foundation/UDM.h"
#include "main/document/Section.Edit.h"
#include "main/document/Section.Html.h"
#include "main/document/Section.Kinds.h"
#include "main/data/Sections.Core.h"
#include "editors/figures/Formula.Render.h"
#include "main/pages/Section.Insert.h"
#include "platform/HtmlEd.h"
#include "platform/ToolBarOverflow.h"

#include <QAction>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TSectionEditor::TSectionEditor(QWidget* parent, TInsertContext* context) : QWidget(parent) {
    setObjectName(QStringLiteral("SectionEditor"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 4, 0);
    m_bar = new QToolBar(this);
    ToolBarOverflow::Install(m_bar);
    m_bar->setObjectName(QStringLiteral("ToolBarHtml"));
    m_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    top->addWidget(m_bar, 1);
    // On a narrow window the commands that do not fit go behind the bar's
    // extension button: it is drawn as a clear "»" so that they stay at hand.
    if (auto* more = m_bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
        QPixmap glyph(16, 16);
        glyph.fill(Qt::transparent);
        QPainter p(&glyph);
        QFont f = p.font();
        f.setPixelSize(15);
        f.setBold(true);
        p.setFont(f);
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(glyph.rect(), Qt::AlignCenter, QStringLiteral("»"));
        p.end();
        more->setIcon(QIcon(glyph));
        more->setMinimumSize(22, 22);
    }

    m_ed = new HtmlEd(this);
    m_ed->setObjectName(QStringLiteral("HtmlEd"));

    // Style button: a click removes the inline styles under the caret; its
    // drop-down offers the user styles, the headings and the clean-up.
    m_toolStyle = new QToolButton(this);
    m_toolStyle->setObjectName(QStringLiteral("ToolStyle"));
    m_toolStyle->setPopupMode(QToolButton::MenuButtonPopup);
    m_styleDrop = new QMenu(m_toolStyle);
    m_menuStyle = new QMenu(m_styleDrop);
    m_menuStyle->setObjectName(QStringLiteral("menuStyle"));
    m_menuAddHeader = new QMenu(m_styleDrop);
    m_menuAddHeader->setObjectName(QStringLiteral("menuAddHeader"));
    m_addStyle = m_styleDrop->addMenu(m_menuStyle);
    m_addHeader = m_styleDrop->addMenu(m_menuAddHeader);
    m_cleanStyle = m_styleDrop->addAction(QString());
    m_cleanStyle->setObjectName(QStringLiteral("menuCleanStyle"));
    connect(m_cleanStyle, &QAction::triggered, this,
            [this] { Guarded([this] { menuCleanStyleExecute(); }); });
    m_toolStyle->setMenu(m_styleDrop);
    connect(m_toolStyle, &QToolButton::clicked, this, [this] { Guarded([this] { ToolStyleClick(); }); });
    m_bar->addWidget(m_toolStyle);

    auto makeFaceButton = [this](const QString& name) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setPopupMode(QToolButton::MenuButtonPopup);
        b->setMenu(new QMenu(b));
        m_bar->addWidget(b);
        return b;
    };
    m_symbolButton = makeFaceButton(QStringLiteral("ToolSymbol"));
    m_listButton = makeFaceButton(QStringLiteral("ToolList"));
    m_indentButton = makeFaceButton(QStringLiteral("ToolIndent"));
    addHtmlAction(QStringLiteral("docSubscript"), QStringLiteral("subscript"), m_symbolButton);
    addHtmlAction(QStringLiteral("docSuperscript"), QStringLiteral("superscript"), m_symbolButton);
    addHtmlAction(QStringLiteral("docUnorderedList"), QStringLiteral("insertUnorderedList"), m_listButton);
    addHtmlAction(QStringLiteral("docOrderedList"), QStringLiteral("insertOrderedList"), m_listButton);
    QAction* inc =
        addHtmlAction(QStringLiteral("docIncreaseIndent"), QStringLiteral("indent"), m_indentButton);
    QAction* dec =
        addHtmlAction(QStringLiteral("docDecreaseIndent"), QStringLiteral("outdent"), m_indentButton);
    inc->setShortcut(QKeySequence(QStringLiteral("Ctrl+M")));
    dec->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    for (QToolButton* b : {m_symbolButton, m_listButton, m_indentButton})
        b->setDefaultAction(b->menu()->actions().first());

    m_delHtml = new QAction(this);
    m_delHtml->setObjectName(QStringLiteral("delHtml"));
    m_delHtml->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_delHtml, &QAction::triggered, this, [this] { Guarded([this] { delHtmlExecute(); }); });
    m_bar->addAction(m_delHtml);
    // Its key acts wherever the editor has the keyboard, not only in the tool bar.
    addAction(m_delHtml);

    // Zoom: the editor's scale, back to 100 % on a click.
    m_zoomLabel = new QLabel(this);
    m_zoomLabel->setObjectName(QStringLiteral("lbZoom"));
    m_zoomLabel->setText(QStringLiteral("100 %"));
    auto* zoomOut = new QToolButton(this);
    zoomOut->setObjectName(QStringLiteral("btZoomOut"));
    zoomOut->setText(QStringLiteral("-"));
    auto* zoomIn = new QToolButton(this);
    zoomIn->setObjectName(QStringLiteral("btZoomIn"));
    zoomIn->setText(QStringLiteral("+"));
    connect(zoomOut, &QToolButton::clicked, this, [this] { setZoom(zoom() - 10); });
    connect(zoomIn, &QToolButton::clicked, this, [this] { setZoom(zoom() + 10); });
    top->addWidget(zoomOut);
    top->addWidget(m_zoomLabel);
    top->addWidget(zoomIn);

    // Over a generated section: how to open its own editor.
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("lbGeneratedSection"));
    m_hint->setWordWrap(true);
    m_hint->setContentsMargins(8, 6, 8, 6);
    m_hint->setStyleSheet(QStringLiteral("QLabel { background: #FFF8DC; border-bottom: 1px solid #E0D8B0; }"));
    m_hint->setVisible(false);

    lay->addLayout(top);
    lay->addWidget(m_hint);
    lay->addWidget(m_ed, 1);

    connect(m_ed, &HtmlEd::contentChanged, this, [this] { MarkSectionChanged(); });
    connect(m_ed, &HtmlEd::scaleChanged, this, [this](int p) {
        m_zoomLabel->setText(QString::number(p) + QStringLiteral(" %"));
        emit zoomChanged(p);
    });
    // Formulas are drawn by MathJax; their drawings are kept for printing.
    m_ed->setFormulaRenderer([](const QString& mathml) {
        return TFormulaRenderer::Instance().SvgKept(mathml, DM ? DM->State().pathCurPro : QString());
    });
    m_insert = new TSectionInsert(this, context);
    connect(this, &TSectionEditor::saved, m_insert, [this](bool tagAdded, bool) {
        if (tagAdded) m_insert->FillReplaceTagMenu();
    });
    LoadCaptions();
    m_bar->setVisible(false);
}

QAction* TSectionEditor::addHtmlAction(const QString& name, const QString& command, QToolButton* face) {
    auto* a = new QAction(this);
    a->setObjectName(name);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
    if (face) face->menu()->addAction(a);
    connect(a, &QAction::triggered, this, [this, a, face, command] {
        Guarded([&] {
            // The button shows the last of its actions used.
            if (face) face->setDefaultAction(a);
            if (!isReadOnly() && m_ed->execCommand(command)) MarkSectionChanged();
        });
    });
    return a;
}

void TSectionEditor::LoadCaptions() {
    for (QAction* a : actions())
        if (!a->objectName().isEmpty()) {
            // An action whose text id differs from its name carries the id.
            const QString id = a->property("lngId").toString().isEmpty() ? a->objectName() : a->property("lngId").toString();
            a->setText(DM ? DM->Lng(id) : id);
            if (DM) a->setToolTip(DM->LngHint(id));
        }
    auto lng = [](const char* id) { return DM ? DM->Lng(QString::fromLatin1(id)) : QString::fromLatin1(id); };
    m_addStyle->setText(lng("praAddStyle"));
    m_addHeader->setText(lng("prsAddHeader"));
    m_cleanStyle->setText(lng("praDelStyle"));
    m_delHtml->setText(lng("docDeleteElement"));
    m_toolStyle->setText(lng("docStyle"));
    m_hint->setText(lng("infGeneratedSection"));
    m_ed->setEditMenuTexts(lng("docCut"), lng("docCopy"), lng("docPaste"));
    if (DM) m_toolStyle->setToolTip(DM->LngHint(QStringLiteral("docStyle")));
}

bool TSectionEditor::isReadOnly() const {
    return m_ed->isReadOnly();
}

bool TSectionEditor::isEditable() const {
    return m_sectionId > 0 && SectionsCore::Editable(m_tipo, m_projectState);
}

void TSectionEditor::selectProject(int idProject) {
    m_projectId = idProject;
    // A copy of the text's figures, listings and tables says whose they are.
    m_ed->setItemProject(idProject);
    const auto pro = SectionEdit::LoadProject(DM->Db(), idProject);
    m_projectState = pro ? pro->state : 0;
    setStyles(pro ? pro->css : QString());
    FillStyleMenus();
    m_insert->FillReplaceTagMenu();
}

void TSectionEditor::FillStyleMenus() {
    m_menuStyle->clear();
    m_menuAddHeader->clear();
    const auto pro = SectionEdit::LoadProject(DM->Db(), m_projectId);
    m_addStyle->setVisible(false);
    m_addHeader->setVisible(false);
    if (!pro) return;
    const auto menus = SectionEdit::ParagraphStyleMenus(pro->styles);
    for (const QString& s : menus.userStyles) {
        QAction* a = m_menuStyle->addAction(s);
        connect(a, &QAction::triggered, this, [this, a] { Guarded([&] { ToggleUserStyle(a->text()); }); });
    }
    for (const QString& h : menus.headings) {
        QAction* a = m_menuAddHeader->addAction(h);
        connect(a, &QAction::triggered, this, [this, a] { Guarded([&] { InsertHeading(a->text()); }); });
    }
    // An entry whose menu would be empty is not offered.
    m_addStyle->setVisible(!menus.userStyles.isEmpty());
    m_addHeader->setVisible(!menus.headings.isEmpty());
}

void TSectionEditor::setStyles(const QString& css) {
    m_ed->setStyles(css);
}

void TSectionEditor::ShowSectionContent(int idSection) {
    m_sectionId = idSection > 0 ? idSection : 0;
    m_changed = false;
    if (m_sectionId == 0) {
        m_tipo = -1;
        m_bar->setVisible(false);
        m_hint->setVisible(false);
        m_ed->loadHtml(QString(), true);
        return;
    }
    const auto sec = SectionEdit::LoadSection(DM->Db(), m_sectionId);
    m_tipo = sec ? sec->tipo : -1;
    if (sec && sec->idProject != m_projectId) selectProject(sec->idProject);
    const auto pro = SectionEdit::LoadProject(DM->Db(), m_projectId);
    m_projectState = pro ? pro->state : 0;
    const bool editable = sec && SectionsCore::Editable(m_tipo, m_projectState);
    m_bar->setVisible(editable);
    // Sections with an editor of their own say how to open it; the contents
    // and the lists are made when the document is assembled.
    const bool listing = SectionKinds::IsList(m_tipo);
    m_hint->setText(DM->Lng(listing ? QStringLiteral("infListSection") : QStringLiteral("infGeneratedSection")));
    m_hint->setVisible(sec && !SectionsCore::Editable(m_tipo, 0));
    const QString html = sec ? SectionsCore::Content(DM->Db(), m_sectionId, m_tipo) : QString();
    m_ed->loadHtml(html, !editable, SectionEdit::CaretToTopAfterLoad(m_tipo));
    m_insert->FillTemplateTagMenu();
}

void TSectionEditor::showHtml(const QString& html, bool editable, int idSection) {
    m_sectionId = idSection > 0 ? idSection : 0;
    m_changed = false;
    if (m_sectionId > 0) {
        const auto sec = SectionEdit::LoadSection(DM->Db(), m_sectionId);
        m_tipo = sec ? sec->tipo : -1;
    } else {
        m_tipo = -1;
    }
    m_bar->setVisible(editable);
    m_hint->setVisible(false);
    m_ed->loadHtml(html, !editable);
}

void TSectionEditor::MarkSectionChanged() {
    // Only what this editor may store can be changed.
    if (!m_tabShown || m_sectionId <= 0 || !isEditable() || m_ed->isReadOnly()) return;
    m_changed = true;
    emit changed();
}

void TSectionEditor::discardChanges() {
    m_changed = false;
}

bool TSectionEditor::SaveSection() {
    if (m_sectionId <= 0) return false;
    // A generated section is written by its own editor, a closed project by
    // nobody: what is shown here never goes over them.
    if (!isEditable() || m_ed->isReadOnly()) {
        m_changed = false;
        return false;
    }
    // The text is read from the page in a wait that handles other events: it
    // is the text of the section shown when it was asked for, and goes to that
    // section whatever the editor shows once it comes.
    const int section = m_sectionId;
    const int project = m_projectId;
    try {
        bool ok = false;
        const QString html = m_ed->html(&ok);
        if (!ok) {
            // Never store an empty text because the page did not answer.
            TDialogs::ShowError(DM->Lng(QStringLiteral("infEditorNotRead")));
            return false;
        }
        const auto res = SectionEdit::SaveSection(DM->Db(), project, section, html);
        if (!res.saved) return false;
        if (section == m_sectionId) m_changed = false;
        emit saved(res.tagAdded, res.templateSaved, section);
        return true;
    } catch (const std::exception& e) {
        TDialogs::ShowError(QString::fromUtf8(e.what()));
        return false;
    }
}

void TSectionEditor::SetSectionHtml(int idSection, const QString& html) {
    if (idSection <= 0) return;
    const bool current = idSection == m_sectionId;
    SectionEdit::SetSectionHtml(DM->Db(), idSection, html, current);
    // A data template shows its TEMPLATE: its rendering never enters the
    // editor, where a save would store it over the template.
    if (current && m_tipo != SectionType::DataTemplate) {
        m_ed->loadHtml(html, m_ed->isReadOnly(), false);
        m_changed = false;
    }
    emit htmlReplaced(idSection);
}

void TSectionEditor::ToggleUserStyle(const QString& caption) {
    if (isReadOnly() || !m_ed->hasCurrentElement()) return;
    if (m_ed->toggleBlockClass(SectionHtml::UserStyleClass(caption))) MarkSectionChanged();
}

void TSectionEditor::InsertHeading(const QString& caption) {
    if (isReadOnly() || !m_ed->hasCurrentElement()) return;
    const QString id = SectionEdit::NextHeadingId(DM->Db(), m_projectId);
    if (id.isEmpty()) return;
    ApplyBlockTag(SectionHtml::CaptionText(caption), id);
}

bool TSectionEditor::ApplyBlockTag(const QString& tag, const QString& id) {
    const bool done = m_ed->applyBlockTag(tag, id);
    if (done) MarkSectionChanged();
    return done;
}

void TSectionEditor::ToolStyleClick() {
    if (isReadOnly()) return;
    const QList<QJsonObject> found = m_ed->inlineStyleElements();
    for (const QJsonObject& el : found) {
        TDialogs::ShowInfo(el.value(QStringLiteral("outer")).toString());
        TDialogs::ShowInfo(el.value(QStringLiteral("inner")).toString());
        TDialogs::ShowInfo(el.value(QStringLiteral("text")).toString());
    }
    if (!found.isEmpty() && m_ed->unwrapInlineStyles() > 0) MarkSectionChanged();
    // A cell around the caret loses its own style too.
    const QJsonObject cell = m_ed->clearCellStyle();
    if (!cell.isEmpty()) {
        TDialogs::ShowInfo(cell.value(QStringLiteral("outer")).toString());
        MarkSectionChanged();
    }
}

void TSectionEditor::menuCleanStyleExecute() {
    if (isReadOnly()) return;
    if (m_ed->cleanStyle()) MarkSectionChanged();
}

void TSectionEditor::delHtmlExecute() {
    if (isReadOnly()) return;
    if (m_ed->deleteSelected()) MarkSectionChanged();
}

int TSectionEditor::zoom() const {
    return m_ed->scale();
}

void TSectionEditor::setZoom(int percent) {
    m_ed->setScale(percent);
}
