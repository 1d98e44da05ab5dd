#pragma once
// The HTML editor of sections: a web view whose body is editable, styled by
// the project's style sheet, driven by our page module. The module runs in the
// application's own script world and reaches us over a web channel; scripts
// and event handlers inside the content never run and never see the channel.
// Content of any size is passed to the page module as a script string, never
// through setHtml, and parsed where nothing in it can run. Pictures show what
// their files hold now (see HtmlEdPictures); the stored text keeps their addresses.
#include <QJsonObject>
#include <QVariant>
#include <QWebEngineView>
#include <functional>

class QMenu;
class QWebChannel;
class HtmlEdHost;
class HtmlEdPictures;

class HtmlEd : public QWebEngineView {
    Q_OBJECT
public:
    explicit HtmlEd(QWidget* parent = nullptr);
    ~HtmlEd() override;

    // Waits (processing events) until the page module is ready; false on time-out.
    bool waitReady(int timeoutMs = 20000);
    bool isReady() const { return m_ready; }

    // Shows html; readOnly stops typing; caretToTop puts the caret at the start.
    // Loading never counts as an edit.
    void loadHtml(const QString& html, bool readOnly, bool caretToTop = true);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    void caretToTop();
    // The body's markup (waits for the page); ok is false when the page did not answer.
    QString html(bool* ok = nullptr);
    // The project style sheet.
    void setStyles(const QString& css);
    QString styles() const { return m_css; }

    // The element under the caret (or picked by a click) and the caret's
    // nearest block element: {tag, id, cls, outer, inner, text}; empty when none.
    QJsonObject currentElement();
    QJsonObject blockElement();
    bool hasCurrentElement();

    // Editor operations (see the page module); each returns whether the document changed.
    bool applyBlockTag(const QString& tag, const QString& id);
    bool toggleBlockClass(const QString& cls);
    QList<QJsonObject> inlineStyleElements();
    int unwrapInlineStyles();
    QJsonObject clearCellStyle();
    bool cleanStyle();
    bool deleteSelected();
    bool insertHtml(const QString& html);
    bool insertText(const QString& text);
    bool execCommand(const QString& command, const QString& value = QString());

    // An embedded item (figure, PlantUML figure, listing, plain or data
    // table) that a paste or drop brought into the text, with the id it came
    // with; repeated: another element of the text has that id. Only items of
    // the program's own copies are reported: Copy and Cut of items put beside
    // their markup a record of their ids, of the project they belong to (see
    // setItemProject) and of a mark drawn at random for this run of the
    // program, which no other program knows. Markup without that record is
    // foreign whatever ids it holds: the ids of our items in it are dropped
    // before it goes in, and it is cleaned of scripts (see pasted.js).
    struct PastedItem {
        int token = 0;
        QString id;
        QString src; // the picture's stored address ("" when none); never to be read
        bool repeated = false;
        int project = 0; // the project the copy came from
    };
    // The project whose items the text holds, recorded with a copy of them.
    void setItemProject(int project);
    // The mark of this run that the program's own copies carry.
    static QString RunToken();
    // Gives the pasted item of token the number n in its id and caption
    // parts (and a picture the address src when not empty); false when it is gone.
    bool renamePasted(int token, int number, const QString& src);

    // Embedded items. The module's functions by name, with JSON arguments.
    QVariant call(const QString& function, const QVariantList& args = {});
    // The element of the last Ctrl+click (tag, id, cls, outer, inner, text,
    // src, style; rows and cols of a table); empty when it is gone.
    QJsonObject clickedElement();
    // The first element with this id in document order; empty when none.
    QJsonObject elementById(const QString& id);

    // Formulas (math elements) are drawn by this function: MathML in, SVG
    // markup out ("" when it cannot be drawn). Without it they show as text.
    void setFormulaRenderer(std::function<QString(const QString&)> renderer);
    // Draws the formulas that have no drawing yet (after every load and insert).
    void renderFormulas();

    // Zoom in percent (10 to 500).
    int scale() const { return m_scale; }
    void setScale(int percent);

    // Captions of the right-click menu (cut, copy, paste).
    void setEditMenuTexts(const QString& cut, const QString& copy, const QString& paste);
    // The right-click menu as it would show now (the caller owns it).
    QMenu* createEditMenu();

    // Runs an expression of the page module and returns its value (waits). A
    // large text shows from its start at once and the rest follows between
    // frames; what runs here always sees the whole text.
    QVariant evaluate(const QString& script, int timeoutMs = 20000);

signals:
    // The user changed the content (typing, pasting, deleting, formatting).
    void contentChanged();
    void scaleChanged(int percent);
    void ready();
    // An element was clicked with Ctrl held (see clickedElement).
    void ctrlClicked();
    // A paste or drop brought embedded items into the text.
    void itemsPasted(const QList<HtmlEd::PastedItem>& items);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class HtmlEdHost;
    void onReady();
    void runAsync(const QString& script);
    void feedLoad(int generation);
    void scheduleFeed(int generation, int delayMs);
    static QString jsString(const QString& s);
    // The script that tells the page the addresses of the pictures named in
    // texts (see HtmlEdPictures), followed by ";"; empty when they name none.
    QString picturesScript(const QStringList& texts);

    HtmlEdHost* m_host = nullptr;
    HtmlEdPictures* m_pictures = nullptr;
    QWebChannel* m_channel = nullptr;
    bool m_ready = false;
    bool m_readOnly = true;
    int m_scale = 100;
    int m_generation = 0; // one per load
    QString m_css;
    QString m_cutText = QStringLiteral("Cortar");
    QString m_copyText = QStringLiteral("Copiar");
    QString m_pasteText = QStringLiteral("Pegar");
    QStringList m_queue; // scripts waiting for the page
    std::function<QString(const QString&)> m_formulaRenderer;
    int m_formulaRetries = 0;
    bool m_formulasQueued = false;
};
