#include "platform/HtmlEd.h"

#include "platform/HtmlEd.Pictures.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QWebChannel>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace {
const quint32 kWorld = QWebEngineScript::ApplicationWorld;
// From a large text's start shown to the first step of its rest: a frame.
constexpr int kFirstStepDelayMs = 20;
// How long the formulas of a text are waited for before they are asked again.
constexpr int kFormulaSourcesTimeoutMs = 3000;

QString readResource(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// Only the editor's own page is ever shown: links and anything else that
// would navigate are refused, and no window is opened.
class HtmlEdPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    bool shown = false;

protected:
    bool acceptNavigationRequest(const QUrl&, NavigationType, bool isMainFrame) override {
        if (!isMainFrame) return false;
        if (shown) return false;
        shown = true;
        return true;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString&) override {
        if (level == ErrorMessageLevel) qWarning("htmled:%d: %s", line, qUtf8Printable(message));
    }
};
} // namespace

// The object the page module talks to.
class HtmlEdHost : public QObject {
    Q_OBJECT
public:
    explicit HtmlEdHost(HtmlEd* ed) : QObject(ed), m_ed(ed) {}
public slots:
    void ready() { m_ed->onReady(); }
    // Edits of a text that has since been replaced by another load are dropped.
    void contentChanged(int generation) {
        if (!m_ed->m_readOnly && generation == m_ed->m_generation) emit m_ed->contentChanged();
    }
    void zoomBy(int delta) { m_ed->setScale(m_ed->scale() + delta); }
    // Clicks on a text that has since been replaced are dropped.
    void elementClicked(int generation) {
        if (generation == m_ed->m_generation) emit m_ed->ctrlClicked();
    }
    // Embedded items a paste brought into the text (see HtmlEd::itemsPasted).
    // Only items of a copy that carries this run's mark are reported.
    void itemsPasted(int generation, const QVariantMap& source, const QVariantList& items) {
        if (m_ed->m_readOnly || generation != m_ed->m_generation) return;
        QList<HtmlEd::PastedItem> out;
        const int project = source.value(QStringLiteral("project")).toInt();
        if (source.value(QStringLiteral("token")).toString() == HtmlEd::RunToken() && project > 0)
            for (const QVariant& v : items) {
                const QVariantMap m = v.toMap();
                out.append({m.value(QStringLiteral("token")).toInt(), m.value(QStringLiteral("id")).toString(),
                            m.value(QStringLiteral("src")).toString(), m.value(QStringLiteral("repeated")).toBool(),
                            project});
            }
        if (!out.isEmpty()) emit m_ed->itemsPasted(out);
        // A pasted formula comes without its drawing.
        if (m_ed->m_formulaRenderer && !m_ed->m_formulasQueued) {
            m_ed->m_formulasQueued = true;
            QTimer::singleShot(0, m_ed, &HtmlEd::renderFormulas);
        }
    }

private:
    HtmlEd* m_ed;
};

HtmlEd::HtmlEd(QWidget* parent) : QWebEngineView(parent) {
    auto* page = new HtmlEdPage(this);
    setPage(page);
    QWebEngineSettings* s = page->settings();
    // The content's own scripts never run; our module lives in its own world.
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    // Our own right-click menu: cut, copy and paste (see contextMenuEvent).
    setContextMenuPolicy(Qt::DefaultContextMenu);

    // A picture written again while it is shown is shown again.
    m_pictures = new HtmlEdPictures(this);
    connect(m_pictures, &HtmlEdPictures::filesChanged, this, [this] {
        const QJsonObject shown = m_pictures->changed();
        if (!shown.isEmpty())
            runAsync(QStringLiteral("murelo.pictures(") +
                     QString::fromUtf8(QJsonDocument(shown).toJson(QJsonDocument::Compact)) + QLatin1Char(')'));
    });

    m_host = new HtmlEdHost(this);
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QStringLiteral("host"), m_host);
    page->setWebChannel(m_channel, kWorld);

    QWebEngineScript channelJs;
    channelJs.setName(QStringLiteral("qwebchannel"));
    channelJs.setSourceCode(readResource(QStringLiteral(":/qtwebchannel/qwebchannel.js")));
    channelJs.setInjectionPoint(QWebEngineScript::DocumentCreation);
    channelJs.setWorldId(kWorld);
    channelJs.setRunsOnSubFrames(false);
    QWebEngineScript module;
    module.setName(QStringLiteral("htmled"));
    // The keys around figures, tables and lists, the undo history and the
    // pasted items first: the module uses them.
    module.setSourceCode(QStringLiteral("window.mureloRunToken = '%1';\n").arg(RunToken()) +
                         readResource(QStringLiteral(":/htmled/blocks.js")) +
                         readResource(QStringLiteral(":/htmled/history.js")) +
                         readResource(QStringLiteral(":/htmled/pasted.js")) +
                         readResource(QStringLiteral(":/htmled/htmled.js")));
    module.setInjectionPoint(QWebEngineScript::DocumentReady);
    module.setWorldId(kWorld);
    module.setRunsOnSubFrames(false);
    page->scripts().insert(channelJs);
    page->scripts().insert(module);

    page->setHtml(readResource(QStringLiteral(":/htmled/page.html")),
                  QUrl::fromLocalFile(QStringLiteral("/")));
}

HtmlEd::~HtmlEd() = default;

void HtmlEd::setEditMenuTexts(const QString& cut, const QString& copy, const QString& paste) {
    m_cutText = cut;
    m_copyText = copy;
    m_pasteText = paste;
}

QMenu* HtmlEd::createEditMenu() {
    auto* menu = new QMenu(this);
    const bool selection = hasSelection();
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    const bool canPaste = clip && (clip->hasText() || clip->hasHtml());
    const struct {
        QString text;
        QWebEnginePage::WebAction action;
        bool enabled;
        const char* name;
    } entries[] = {{m_cutText, QWebEnginePage::Cut, selection && !m_readOnly, "edCut"},
                   {m_copyText, QWebEnginePage::Copy, selection, "edCopy"},
                   {m_pasteText, QWebEnginePage::Paste, canPaste && !m_readOnly, "edPaste"}};
    for (const auto& e : entries) {
        QAction* a = menu->addAction(e.text);
        a->setObjectName(QLatin1String(e.name));
        a->setEnabled(e.enabled);
        const QWebEnginePage::WebAction action = e.action;
        connect(a, &QAction::triggered, this, [this, action] { triggerPageAction(action); });
    }
    return menu;
}

void HtmlEd::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createEditMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void HtmlEd::onReady() {
    if (m_ready) return;
    m_ready = true;
    const QStringList queued = std::exchange(m_queue, {});
    for (const QString& s : queued)
        page()->runJavaScript(s, kWorld);
    feedLoad(m_generation);
    emit ready();
}

bool HtmlEd::waitReady(int timeoutMs) {
    if (m_ready) return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &HtmlEd::ready, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    if (!m_ready) loop.exec();
    return m_ready;
}

QString HtmlEd::jsString(const QString& s) {
    // A JSON string is a JavaScript string literal; U+2028/9 are escaped by Qt too.
    const QByteArray json = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

void HtmlEd::runAsync(const QString& script) {
    if (!m_ready) {
        m_queue.append(script);
        return;
    }
    page()->runJavaScript(script, kWorld);
}

QVariant HtmlEd::evaluate(const QString& script, int timeoutMs) {
    if (!waitReady(timeoutMs)) return {};
    struct State {
        bool done = false;
        QVariant value;
        QEventLoop loop;
    };
    auto state = std::make_shared<State>();
    std::weak_ptr<State> weak = state;
    // Whatever the script reads, it sees the whole of the last loaded text.
    page()->runJavaScript(QStringLiteral("murelo.flushLoad()"), kWorld);
    page()->runJavaScript(script, kWorld, [weak](const QVariant& v) {
        if (auto st = weak.lock()) {
            st->value = v;
            st->done = true;
            st->loop.quit();
        }
    });
    if (!state->done) {
        QTimer::singleShot(timeoutMs, &state->loop, &QEventLoop::quit);
        state->loop.exec();
    }
    return state->value;
}

void HtmlEd::loadHtml(const QString& html, bool readOnly, bool caretTop) {
    m_readOnly = readOnly;
    ++m_generation;
    // One script carries the whole text: the page receives, compiles and runs
    // one call instead of one per piece.
    QString script;
    script.reserve(html.size() + html.size() / 8 + 64);
    script += QStringLiteral("murelo.load(");
    script += jsString(html);
    m_pictures->clear();
    const QJsonObject pictures = m_pictures->learn(HtmlEdPictures::ImageSources(html));
    script += QStringLiteral(",%1,%2,%3,%4)")
                  .arg(readOnly ? QStringLiteral("true") : QStringLiteral("false"),
                       caretTop ? QStringLiteral("true") : QStringLiteral("false"))
                  .arg(m_generation)
                  .arg(QString::fromUtf8(QJsonDocument(pictures).toJson(QJsonDocument::Compact)));
    if (m_ready) {
        // The rest of a large text comes once the start has had a frame to show.
        QPointer<HtmlEd> self(this);
        const int generation = m_generation;
        page()->runJavaScript(script, kWorld, [self, generation](const QVariant& more) {
            if (self && more.toBool()) self->scheduleFeed(generation, kFirstStepDelayMs);
        });
    } else {
        m_queue.append(script); // the page starts the rest once it is there
    }
    // Formulas are drawn only where the text has some: asking the page for
    // them completes a large load at once.
    if (m_formulaRenderer && !m_formulasQueued && html.contains(QLatin1String("<math"), Qt::CaseInsensitive)) {
        m_formulasQueued = true;
        QTimer::singleShot(0, this, [this] {
            if (!m_ready) {
                // Drawn once the page is there, after the page's message that
                // it is there has been handled: an answer of the page waited
                // for inside that message would come only once it returned.
                connect(this, &HtmlEd::ready, this, &HtmlEd::renderFormulas,
                        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
                return;
            }
            renderFormulas();
        });
    }
}

// The page shows the start of a large text at once and takes the rest in
// steps, one per request, each followed by a turn of the event loops (the
// page paints and answers input in between). A newer load ends the chain.
void HtmlEd::feedLoad(int generation) {
    if (generation != m_generation || !m_ready) return;
    QPointer<HtmlEd> self(this);
    page()->runJavaScript(QStringLiteral("murelo.feedLoad(%1)").arg(generation), kWorld,
                          [self, generation](const QVariant& more) {
                              if (self && more.toBool()) self->scheduleFeed(generation, 0);
                          });
}

void HtmlEd::scheduleFeed(int generation, int delayMs) {
    QTimer::singleShot(delayMs, this, [this, generation] { feedLoad(generation); });
}

QString HtmlEd::picturesScript(const QStringList& texts) {
    QStringList sources;
    for (const QString& text : texts) {
        sources << HtmlEdPictures::ImageSources(text);
        // An address of its own (a picture's new src).
        if ((text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1String("file:"))) &&
            !text.contains(QLatin1Char('<')))
            sources << text;
    }
    const QJsonObject shown = m_pictures->learn(sources);
    if (shown.isEmpty()) return {};
    return QStringLiteral("murelo.pictures(") + QString::fromUtf8(QJsonDocument(shown).toJson(QJsonDocument::Compact)) +
           QStringLiteral(");");
}

QVariant HtmlEd::call(const QString& function, const QVariantList& args) {
    QStringList parts, texts;
    for (const QVariant& a : args) {
        if (a.typeId() == QMetaType::QString) texts << a.toString();
        const QByteArray json = QJsonDocument(QJsonArray{QJsonValue::fromVariant(a)}).toJson(QJsonDocument::Compact);
        parts << QString::fromUtf8(json.mid(1, json.size() - 2));
    }
    return evaluate(picturesScript(texts) + QStringLiteral("murelo.") + function + QLatin1Char('(') +
                    parts.join(QLatin1Char(',')) + QLatin1Char(')'));
}

QJsonObject HtmlEd::clickedElement() {
    return QJsonObject::fromVariantMap(call(QStringLiteral("clicked")).toMap());
}

QJsonObject HtmlEd::elementById(const QString& id) {
    return QJsonObject::fromVariantMap(call(QStringLiteral("elementById"), {id}).toMap());
}

void HtmlEd::setFormulaRenderer(std::function<QString(const QString&)> renderer) {
    m_formulaRenderer = std::move(renderer);
}

void HtmlEd::renderFormulas() {
    m_formulasQueued = false;
    if (!m_formulaRenderer || !m_ready) return;
    // An answer that does not come within a few seconds is asked for again
    // (below) rather than waited for the whole time-out of the page's answers.
    const QVariant answer = evaluate(QStringLiteral("murelo.formulaSources()"), kFormulaSourcesTimeoutMs);
    if (!answer.isValid()) {
        // The page did not answer (it is still taking a load): ask again shortly.
        if (m_formulaRetries++ < 20) {
            m_formulasQueued = true;
            QTimer::singleShot(100, this, &HtmlEd::renderFormulas);
        }
        return;
    }
    m_formulaRetries = 0;
    const QVariantList sources = answer.toList();
    if (sources.isEmpty()) return;
    QVariantList svgs;
    for (const QVariant& v : sources) svgs << m_formulaRenderer(v.toString());
    // Drawing may take a while (the first one starts the drawing engine) and
    // the text may change or be asked again meanwhile: the drawings go by
    // their formulas' markup, not by position.
    call(QStringLiteral("showFormulas"), {QVariant(svgs), QVariant(sources)});
}

void HtmlEd::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    runAsync(QStringLiteral("murelo.setReadOnly(%1)").arg(readOnly ? "true" : "false"));
}

void HtmlEd::caretToTop() {
    runAsync(QStringLiteral("murelo.caretToTop()"));
}

QString HtmlEd::html(bool* ok) {
    const QVariant v = evaluate(QStringLiteral("murelo.html()"));
    if (ok) *ok = v.typeId() == QMetaType::QString;
    return v.toString();
}

void HtmlEd::setStyles(const QString& css) {
    m_css = css;
    runAsync(QStringLiteral("murelo.setStyles(") + jsString(css) + QLatin1Char(')'));
}

QJsonObject HtmlEd::currentElement() {
    return QJsonObject::fromVariantMap(evaluate(QStringLiteral("murelo.currentElement()")).toMap());
}

QJsonObject HtmlEd::blockElement() {
    return QJsonObject::fromVariantMap(evaluate(QStringLiteral("murelo.blockElement()")).toMap());
}

bool HtmlEd::hasCurrentElement() {
    return evaluate(QStringLiteral("murelo.hasCurrentElement()")).toBool();
}

bool HtmlEd::applyBlockTag(const QString& tag, const QString& id) {
    return evaluate(QStringLiteral("murelo.applyBlockTag(%1,%2)").arg(jsString(tag), jsString(id))).toBool();
}

bool HtmlEd::toggleBlockClass(const QString& cls) {
    return evaluate(QStringLiteral("murelo.toggleBlockClass(%1)").arg(jsString(cls))).toBool();
}

QList<QJsonObject> HtmlEd::inlineStyleElements() {
    QList<QJsonObject> out;
    for (const QVariant& v : evaluate(QStringLiteral("murelo.inlineStyleElements()")).toList())
        out.append(QJsonObject::fromVariantMap(v.toMap()));
    return out;
}

int HtmlEd::unwrapInlineStyles() {
    return evaluate(QStringLiteral("murelo.unwrapInlineStyles()")).toInt();
}

QJsonObject HtmlEd::clearCellStyle() {
    return QJsonObject::fromVariantMap(evaluate(QStringLiteral("murelo.clearCellStyle()")).toMap());
}

bool HtmlEd::cleanStyle() {
    return evaluate(QStringLiteral("murelo.cleanStyle()")).toBool();
}

QString HtmlEd::RunToken() {
    static const QString token = [] {
        QString hex;
        for (int i = 0; i < 4; ++i)
            hex += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
        return hex;
    }();
    return token;
}

void HtmlEd::setItemProject(int project) {
    runAsync(QStringLiteral("window.mureloPasted.project = %1").arg(project));
}

bool HtmlEd::renamePasted(int token, int number, const QString& src) {
    return call(QStringLiteral("renamePasted"), {token, number, src}).toBool();
}

bool HtmlEd::deleteSelected() {
    return evaluate(QStringLiteral("murelo.deleteSelected()")).toBool();
}

bool HtmlEd::insertHtml(const QString& html) {
    return evaluate(picturesScript({html}) + QStringLiteral("murelo.insertHtml(%1)").arg(jsString(html))).toBool();
}

bool HtmlEd::insertText(const QString& text) {
    return evaluate(QStringLiteral("murelo.insertText(%1)").arg(jsString(text))).toBool();
}

bool HtmlEd::execCommand(const QString& command, const QString& value) {
    return evaluate(QStringLiteral("murelo.exec(%1,%2)").arg(jsString(command), jsString(value))).toBool();
}

void HtmlEd::setScale(int percent) {
    percent = std::clamp(percent, 10, 500);
    if (percent == m_scale) return;
    m_scale = percent;
    setZoomFactor(percent / 100.0);
    emit scaleChanged(percent);
}

#include "HtmlEd.moc"
