#include "editors/figures/Formula.Render.h"

#include "editors/figures/Formula.Core.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <memory>

namespace {

// Only the renderer's own page is loaded; nothing navigates, no window opens.
class FormulaPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    bool shown = false;

protected:
    bool acceptNavigationRequest(const QUrl&, NavigationType, bool isMainFrame) override {
        if (!isMainFrame || shown) return false;
        shown = true;
        return true;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

const char* kPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8">
<script type="text/x-mathjax-config">
MathJax.Hub.Config({ skipStartupTypeset: true, showMathMenu: false, showProcessingMessages: false,
  messageStyle: "none", menuSettings: { zoom: "None" },
  SVG: { useGlobalCache: false, useFontCache: true, linebreaks: { automatic: false } } });
// MathJax waits this long (50 ms) between the steps of each typesetting, to
// let a browser paint a page full of formulas; here there is one at a time.
MathJax.Hub.processSectionDelay = 0;
MathJax.Hub.Register.StartupHook("End", function () { window.mureloReady = true; });
</script>
<script src="MathJax.js?config=MML_SVG-full"></script>
</head><body><div id="box"></div></body></html>)";

// Draws a formula in the box; the outcome goes to window.mureloResults[serial].
// Every step waits in MathJax's queue: a drawing asked for while another is
// under way (a caller waiting for one lets the program's events run) comes
// after it and never clears the box under it.
const char* kDraw = R"((function (src, serial) {
  var box = document.getElementById('box');
  window.mureloResults = window.mureloResults || {};
  MathJax.Hub.Queue(function () {
    box.innerHTML = '';
    var s = document.createElement('script');
    s.type = 'math/mml';
    s.text = src;
    box.appendChild(s);
  }, ['Typeset', MathJax.Hub, box], function () {
    var r = { serial: serial, svg: '', error: '' };
    try {
      var jax = MathJax.Hub.getAllJax(box)[0];
      var first = jax && jax.root && jax.root.data && jax.root.data[0];
      if (!jax) r.error = 'no formula';
      else if (first && first.type === 'merror') r.error = box.textContent;
      else {
        var svg = box.querySelector('svg');
        if (svg) r.svg = new XMLSerializer().serializeToString(svg);
        else r.error = 'no drawing';
      }
    } catch (e) { r.error = String(e); }
    window.mureloResults[serial] = r;
  });
  return true;
}))";

QString jsonString(const QString& s) {
    const QByteArray json = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

// Runs a script of the page and waits for its value.
QVariant run(QWebEnginePage* page, const QString& script, int timeoutMs) {
    auto done = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    QEventLoop loop;
    QPointer<QEventLoop> guard(&loop);
    page->runJavaScript(script, [done, guard](const QVariant& v) {
        done->first = true;
        done->second = v;
        if (guard) guard->quit();
    });
    if (!done->first) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done->second;
}

} // namespace

TFormulaRenderer& TFormulaRenderer::Instance() {
    static TFormulaRenderer* renderer = new TFormulaRenderer(QCoreApplication::instance());
    return *renderer;
}

QString TFormulaRenderer::MathJaxFile() {
    return QStringLiteral("/usr/share/javascript/mathjax/MathJax.js");
}

bool TFormulaRenderer::Available() {
    return QFileInfo::exists(MathJaxFile());
}

TFormulaRenderer::TFormulaRenderer(QObject* parent) : QObject(parent) {}

bool TFormulaRenderer::waitLoaded(int timeoutMs) {
    if (m_loaded) return true;
    if (m_failed || !Available()) return false;
    if (!m_page) {
        auto* page = new FormulaPage(this);
        QWebEngineSettings* s = page->settings();
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        m_page = page;
        page->setHtml(QString::fromUtf8(kPage),
                      QUrl::fromLocalFile(QFileInfo(MathJaxFile()).absolutePath() + QLatin1Char('/')));
        // A page that no view shows counts as hidden to the engine, which
        // then runs its timers at most once a second, and MathJax steps
        // through its start and its drawings on timers. Shown, though in no
        // window, the page has its timers run at their pace. (Before its
        // first load the page has nothing to show: set after it.)
        page->setVisible(true);
    }
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (run(m_page, QStringLiteral("window.mureloReady === true"), 2000).toBool()) {
            m_loaded = true;
            return true;
        }
        QEventLoop wait;
        QTimer::singleShot(50, &wait, &QEventLoop::quit);
        wait.exec();
    }
    m_failed = true;
    return false;
}

QString TFormulaRenderer::Svg(const QString& mathml, QString* errorText, int timeoutMs) {
    if (errorText) errorText->clear();
    if (const auto it = m_done.constFind(mathml); it != m_done.constEnd()) return it.value();
    if (!waitLoaded(timeoutMs)) {
        if (errorText) *errorText = QStringLiteral("MathJax: ") + MathJaxFile();
        return {};
    }
    const int serial = ++m_serial;
    run(m_page, QString::fromUtf8(kDraw) + QLatin1Char('(') + jsonString(Formula::AsXml(mathml)) +
                    QLatin1Char(',') + QString::number(serial) + QLatin1Char(')'),
        timeoutMs);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        const QVariantMap r =
            run(m_page,
                QStringLiteral("(function(s){var o=window.mureloResults||{};var r=o[s]||null;delete o[s];return r;})(%1)")
                    .arg(serial),
                2000)
                .toMap();
        if (r.value(QStringLiteral("serial")).toInt() == serial) {
            // One form of the drawing for the editor, the preview and the printed page.
            const QString svg = Formula::PortableSvg(r.value(QStringLiteral("svg")).toString());
            if (errorText) *errorText = r.value(QStringLiteral("error")).toString();
            if (!svg.isEmpty()) m_done.insert(mathml, svg);
            return svg;
        }
        QEventLoop wait;
        QTimer::singleShot(20, &wait, &QEventLoop::quit);
        wait.exec();
    }
    if (errorText) *errorText = QStringLiteral("MathJax: timeout");
    return {};
}

QString TFormulaRenderer::SvgKept(const QString& mathml, const QString& projectFolder) {
    const QString kept = Formula::KeptDrawing(projectFolder, mathml);
    if (!kept.isEmpty()) return Formula::InlineSvg(kept);
    const QString svg = Svg(mathml);
    if (!svg.isEmpty()) Formula::KeepDrawing(projectFolder, mathml, svg);
    return svg;
}
