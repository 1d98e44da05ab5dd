/*
 * Turns editor HTML and its style sheet into a PDF by running an external Python driver, and fills
 * cross-reference page numbers. PrepareDocument strips the outer html and body tags, takes the
 * last header and footer out as running bands, appends the rules from PrintStyleSheet and wraps
 * the content after landscape breaks. RenderPdf writes the result and the driver into a temporary
 * folder, runs the program, passes on page progress and enforces cancellation and time-out.
 * NumberPages draws "[id]" placeholders as CSS page references in one render. FillPageNumbers
 * renders, reads each id's page with Poppler, fills the numbers and renders again until the pages
 * stop moving.
 */
#include "platform/Paged.h"
#include "platform/HtmlDoc.h"
#include "platform/WholeFile.h"

#include "platform/Fonts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <poppler/qt6/poppler-link.h>
#include <poppler/qt6/poppler-qt6.h>

namespace Paged {

namespace {

// Searched for literally, so a break written with other spacing or attribute order is not
// recognised as a page break here.
const QString kBreakPortrait =
    QStringLiteral("<div style=\"display: block;page-break-after: always\" orientation=\"portrait\"></div>");
const QString kBreakLandscape =
    QStringLiteral("<div style=\"display: block;page-break-after: always\" orientation=\"landscape\"></div>");
// Pairs with the ".mrlLandscape {page: mrlLandscape;}" rule that PrintStyleSheet appends.
const QString kLandscapeOpen = QStringLiteral("<div class=\"mrlLandscape\">");

// Paper name of the page rule ("A4" when there is none), without orientation words.
QString PaperSize(const QString& css) {
    // Only the first @page rule's size is read. "@page { size: letter landscape }" gives "letter";
    // no rule, or orientation words alone, give A4.
    static const QRegularExpression re(QStringLiteral("@page\\s*\\{\\s*size\\s*:\\s*([^;}]*)"));
    const auto m = re.match(css);
    QStringList words;
    if (m.hasMatch()) {
        for (const QString& w : m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString lw = w.toLower();
            if (lw != QLatin1String("landscape") && lw != QLatin1String("portrait")) words << w;
        }
    }
    return words.isEmpty() ? QStringLiteral("A4") : words.join(QLatin1Char(' '));
}

// Millimetres of a CSS length ("30mm", "2cm", "1in", "12pt", "40px"); 0 when unreadable.
double Millimetres(const QString& length) {
    // A number with no unit counts as millimetres. Negative values and keywords such as auto do
    // not match and give 0; "1in" gives 25.4 and "12pt" about 4.23.
    static const QRegularExpression re(QStringLiteral("^([0-9]*\\.?[0-9]+)\\s*(mm|cm|in|pt|px|pc)?$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(length.trimmed());
    if (!m.hasMatch()) return 0;
    const double v = m.captured(1).toDouble();
    const QString unit = m.captured(2).toLower();
    if (unit == QLatin1String("cm")) return v * 10;
    if (unit == QLatin1String("in")) return v * 25.4;
    if (unit == QLatin1String("pt")) return v * 25.4 / 72;
    if (unit == QLatin1String("pc")) return v * 25.4 / 6;
    if (unit == QLatin1String("px")) return v * 25.4 / 96;
    return v;
}

// The height in millimetres left for a picture on a portrait and on a
// landscape page of the style sheet's page rule: the paper less its top and
// bottom margins and some room for a caption under the picture.
void PictureHeights(const QString& css, double& portrait, double& landscape) {
    static const QHash<QString, QPair<double, double>> papers{
        {QStringLiteral("a3"), {297, 420}},     {QStringLiteral("a4"), {210, 297}},
        {QStringLiteral("a5"), {148, 210}},     {QStringLiteral("b4"), {250, 353}},
        {QStringLiteral("b5"), {176, 250}},     {QStringLiteral("letter"), {215.9, 279.4}},
        {QStringLiteral("legal"), {215.9, 355.6}}, {QStringLiteral("ledger"), {279.4, 431.8}}};
    // Names missing from the table, such as explicit sizes like "210mm 297mm", fall back to A4.
    QPair<double, double> paper = papers.value(PaperSize(css).toLower(), {210, 297});
    static const QRegularExpression rule(QStringLiteral("@page\\s*\\{([^}]*)\\}"));
    const QString body = rule.match(css).captured(1);
    // Any mention of landscape inside the first @page body swaps width and height.
    if (body.contains(QLatin1String("landscape"), Qt::CaseInsensitive)) std::swap(paper.first, paper.second);
    static const QRegularExpression margin(QStringLiteral("(?:^|[;{\\s])margin\\s*:\\s*([^;}]*)"));
    // In the margin shorthand the first value is the top and the third the bottom. With one or two
    // values both use the first, so "margin: 20mm 15mm" gives 20 and 20.
    const QStringList values = margin.match(body).captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    double top = 0, bottom = 0;
    if (!values.isEmpty()) {
        top = Millimetres(values[0]);
        bottom = Millimetres(values.size() > 2 ? values[2] : values[0]);
    }
    const double room = 20;
    // A4 with 20mm margins gives 297 - 40 - 20 = 237mm portrait and 210 - 40 - 20 = 150mm
    // landscape; neither ever drops below 40mm.
    portrait = std::max(40.0, paper.second - top - bottom - room);
    landscape = std::max(40.0, paper.first - top - bottom - room);
}

// Removes "page: 2+" from the rule that starts with ruleStart; true when it was there.
bool TakeFirstPageFlag(QString& css, const QString& ruleStart) {
    bool found = false;
    qsizetype from = 0;
    while (true) {
        const qsizetype start = css.indexOf(ruleStart, from);
        if (start < 0) break;
        const qsizetype end = css.indexOf(QLatin1Char('}'), start);
        if (end < 0) break;
        QString rule = css.mid(start, end - start);
        static const QRegularExpression flag(QStringLiteral("page\\s*:\\s*2\\+\\s*;?"));
        if (rule.contains(flag)) {
            found = true;
            rule.remove(flag);
            css.replace(start, end - start, rule);
        }
        // Resumes just past the rewritten rule's "}", using the rule's new length, so the loop
        // moves forward and ends.
        from = start + rule.size() + 1;
    }
    return found;
}

// Cuts the last "<tag>...</tag>" element out of text.
QString TakeBand(QString& text, const QString& tag) {
    // Only a bare "<header>" or "<footer>" tag matches; an opening tag with attributes is not
    // taken.
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const QString close = QStringLiteral("</") + tag + QLatin1Char('>');
    const qsizetype start = text.lastIndexOf(open);
    if (start < 0) return {};
    const qsizetype end = text.indexOf(close, start);
    if (end < 0) return {};
    const qsizetype len = end + close.size() - start;
    QString band = text.mid(start, len);
    text.remove(start, len);
    return band;
}

// Preformatted text with its non-breaking blanks (code listings write every
// blank so) made ordinary blanks: the text keeps its spacing, and a line too
// long for the page wraps at a blank instead of inside a word.
QString BreakableBlanks(const QString& body) {
    if (!body.contains(QLatin1String("<pre"), Qt::CaseInsensitive)) return body;
    QString out;
    out.reserve(body.size());
    qsizetype pos = 0;
    while (true) {
        const qsizetype open = body.indexOf(QLatin1String("<pre"), pos, Qt::CaseInsensitive);
        if (open < 0) break;
        // For "<pre>a<pre>b</pre>c</pre>" the first close comes after an inner opening tag, so
        // close moves on to the second "</pre>" and the whole outer block is treated as one.
        qsizetype close = body.indexOf(QLatin1String("</pre>"), open, Qt::CaseInsensitive);
        // Nested listings end at their last closing tag.
        for (qsizetype inner = body.indexOf(QLatin1String("<pre"), open + 4, Qt::CaseInsensitive);
             close >= 0 && inner >= 0 && inner < close;
             inner = body.indexOf(QLatin1String("<pre"), inner + 4, Qt::CaseInsensitive))
            close = body.indexOf(QLatin1String("</pre>"), close + 6, Qt::CaseInsensitive);
        // A listing without a closing tag ends the scan, and the rest is copied unchanged.
        if (close < 0) break;
        out += QStringView(body).mid(pos, open - pos);
        QString block = body.mid(open, close - open);
        block.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
        block.replace(QChar(0x00A0), QLatin1Char(' '));
        out += block;
        // pos stays on the closing tag, so it is copied together with the text that follows.
        pos = close;
    }
    out += QStringView(body).mid(pos);
    return out;
}

// Places the content after every landscape break on landscape pages, up to the next break.
QString WrapLandscape(const QString& body) {
    QString out;
    out.reserve(body.size() + 256);
    bool open = false;
    qsizetype pos = 0;
    while (true) {
        const qsizetype p = body.indexOf(kBreakPortrait, pos);
        const qsizetype l = body.indexOf(kBreakLandscape, pos);
        qsizetype next = -1;
        bool landscape = false;
        // The earlier of the two breaks decides. Each break first closes an open landscape
        // wrapper, so wrappers never nest.
        if (p >= 0 && (l < 0 || p < l)) {
            next = p;
        } else if (l >= 0) {
            next = l;
            landscape = true;
        }
        if (next < 0) break;
        out += QStringView(body).mid(pos, next - pos);
        if (open) {
            out += QStringLiteral("</div>");
            open = false;
        }
        out += landscape ? kBreakLandscape : kBreakPortrait;
        if (landscape) {
            out += kLandscapeOpen;
            open = true;
        }
        pos = next + (landscape ? kBreakLandscape : kBreakPortrait).size();
    }
    out += QStringView(body).mid(pos);
    // Content after a final landscape break is closed at the end of the body.
    if (open) out += QStringLiteral("</div>");
    return out;
}

} // namespace

QString DefaultProgram() {
    return QStringLiteral("/usr/bin/python3");
}

namespace {
QStringList& DefaultFolders() {
    // One list shared by every caller in the process; RenderPdf uses it when the options name no
    // read folders.
    static QStringList folders;
    return folders;
}
constexpr int kExitEngineMissing = 3; // the driver could not import the engine
} // namespace

void SetDefaultReadFolders(const QStringList& folders) {
    DefaultFolders() = folders;
}

QStringList DefaultReadFolders() {
    return DefaultFolders();
}

// Rewrites counter(pagecount) as counter(pages), puts the running header and footer into the top
// and bottom centre page margins, and adds rules for landscape pages, page references, picture
// heights and wrapping listings.
QString PrintStyleSheet(const QString& css) {
    QString out = css;
    out.replace(QStringLiteral("counter(pagecount)"), QStringLiteral("counter(pages)"));
    // The rule start must match exactly, spacing included, for the "page: 2+" flag to be found.
    const bool headFrom2 = TakeFirstPageFlag(out, QStringLiteral("header {position: running(heading);"));
    const bool footFrom2 = TakeFirstPageFlag(out, QStringLiteral("footer {position: running(footer);"));
    out += QStringLiteral("\r\n@page {@top-center {content: element(heading); width: 100%;}"
                          "@bottom-center {content: element(footer); width: 100%;}}"
                          "header, footer {margin-left: auto; margin-right: auto;}");
    // The flag hides the band on the first page only, through an @page :first rule.
    if (headFrom2 || footFrom2) {
        out += QStringLiteral("@page :first {");
        if (headFrom2) out += QStringLiteral("@top-center {content: none;}");
        if (footFrom2) out += QStringLiteral("@bottom-center {content: none;}");
        out += QLatin1Char('}');
    }
    out += QStringLiteral("@page mrlLandscape {size: ") + PaperSize(css) +
           QStringLiteral(" landscape;}.mrlLandscape {page: mrlLandscape;}");
    // Each drawn span shows the page of the element named in its data-page attribute, such as
    // "#fig1".
    out += QStringLiteral(".mrlPage::after {content: target-counter(attr(data-page), page);}");
    // Pictures and drawings are scaled to fit the printable area, keeping
    // their proportions; long lines of code and screens wrap inside the page.
    double portrait = 0, landscape = 0;
    PictureHeights(css, portrait, landscape);
    // With the A4 and 20mm margins example, pictures get max-height 237.0mm on portrait pages and
    // 150.0mm inside landscape wrappers.
    out += QStringLiteral("img, svg {max-width: 100%;object-fit: contain;max-height: ") +
           QString::number(portrait, 'f', 1) + QStringLiteral("mm;}.mrlLandscape img, .mrlLandscape svg {max-height: ") +
           QString::number(landscape, 'f', 1) + QStringLiteral("mm;}");
    out += QStringLiteral("pre, pre * {white-space: pre-wrap;overflow-wrap: break-word;}");
    return out;
}

// Replaces "[id]" text with a span that shows the target's page, only for ids both asked for and
// present as id="..." attributes in the html. drawn receives the replaced ids in the order of ids,
// without repeats. When nothing is replaced, html comes back unchanged.
QString DrawPageNumbers(const QString& html, const QStringList& ids, QStringList* drawn) {
    if (drawn) drawn->clear();
    if (ids.isEmpty()) return html;
    const QSet<QString> wanted(ids.cbegin(), ids.cend());
    // The element ids of the document that are wanted.
    QSet<QString> present;
    {
        const QString marker = QStringLiteral("id=\"");
        qsizetype pos = 0;
        while (true) {
            const qsizetype a = html.indexOf(marker, pos);
            if (a < 0) break;
            const qsizetype start = a + marker.size();
            const qsizetype b = html.indexOf(QLatin1Char('"'), start);
            if (b < 0) break;
            const QString id = html.mid(start, b - start);
            if (wanted.contains(id)) present.insert(id);
            pos = b + 1;
        }
    }
    if (present.isEmpty()) return html;
    qsizetype longest = 0;
    // The longest present id bounds how far after "[" the scan looks for "]".
    for (const QString& id : present)
        longest = std::max(longest, id.size());
    QSet<QString> turned;
    QString out;
    out.reserve(html.size() + html.size() / 16);
    qsizetype copied = 0;
    const qsizetype n = html.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = html.at(i);
        if (c == QLatin1Char('<')) {
            // Placeholders inside a tag (attribute values) are not drawn.
            const qsizetype gt = html.indexOf(QLatin1Char('>'), i + 1);
            if (gt < 0) break;
            i = gt + 1;
            continue;
        }
        if (c != QLatin1Char('[')) {
            ++i;
            continue;
        }
        qsizetype close = -1;
        // The limit lets the scan just reach a "]" right after the longest id. With longest 5,
        // "[fig10]" has its "]" at i + 6, inside the limit of i + 7.
        const qsizetype limit = std::min(n, i + longest + 2);
        for (qsizetype k = i + 1; k < limit; ++k) {
            const QChar d = html.at(k);
            if (d == QLatin1Char(']')) {
                close = k;
                break;
            }
            // A second "[" or a tag inside the brackets means this "[" starts no placeholder.
            if (d == QLatin1Char('[') || d == QLatin1Char('<')) break;
        }
        if (close < 0) {
            ++i;
            continue;
        }
        const QString id = html.mid(i + 1, close - i - 1);
        if (!present.contains(id)) {
            i = close; // the "]" may end nothing else, but a following "[" may start a placeholder
            continue;
        }
        out += QStringView(html).mid(copied, i - copied);
        out += QStringLiteral("<span class=\"mrlPage\" data-page=\"#") + id +
               QStringLiteral("\"></span>");
        copied = i = close + 1;
        turned.insert(id);
    }
    if (turned.isEmpty()) return html;
    out += QStringView(html).mid(copied);
    if (drawn)
        for (const QString& id : ids)
            if (turned.contains(id) && !drawn->contains(id)) *drawn << id;
    return out;
}

namespace {
// The document for the engine and, when it has a running header or footer,
// the bands alone in the flow of a page of the same width (bands), which
// the driver lays out first to make each page margin at least as tall as the
// band placed in it.
QString PrepareDocument(const QString& html, const QString& css, const QString& title, QString* bands) {
    QString body = html;
    // Everything up to and including the body tag is dropped, any head included. Without a body
    // tag, only a leading "<html>" is removed.
    const qsizetype bodyTag = body.indexOf(QStringLiteral("<body"), 0, Qt::CaseInsensitive);
    if (bodyTag >= 0) {
        const qsizetype gt = body.indexOf(QLatin1Char('>'), bodyTag);
        body.remove(0, gt < 0 ? body.size() : gt + 1);
    } else if (body.startsWith(QStringLiteral("<html>"), Qt::CaseInsensitive)) {
        body.remove(0, 6);
    }
    // A closing tag is cut only when nothing but blanks follows it. </html> is tried first, so
    // "...</body></html>" loses both.
    for (const QString& tail : {QStringLiteral("</html>"), QStringLiteral("</body>")}) {
        const qsizetype t = body.lastIndexOf(tail, -1, Qt::CaseInsensitive);
        if (t >= 0 && body.mid(t + tail.size()).trimmed().isEmpty()) body.truncate(t);
    }
    const QString header = TakeBand(body, QStringLiteral("header"));
    const QString footer = TakeBand(body, QStringLiteral("footer"));
    QString head = QStringLiteral("<meta charset=\"utf-8\">");
    if (!title.isEmpty()) head += QStringLiteral("<title>") + title.toHtmlEscaped() + QStringLiteral("</title>");
    const QString style = PrintStyleSheet(css);
    if (bands) {
        bands->clear();
        // bands stays empty when the document has neither a header nor a footer, and RenderPdf
        // then passes no bands file.
        if (!header.isEmpty() || !footer.isEmpty())
            *bands = QStringLiteral("<html><head>") + head + QStringLiteral("<style>") + style +
                     QStringLiteral("header, footer {position: static !important;}</style></head><body>") + header +
                     footer + QStringLiteral("</body></html>");
    }
    // Header and footer go at the very start of the body, ahead of the content, so the running
    // elements are defined from the first page.
    return QStringLiteral("<html><head>") + head + QStringLiteral("<style>") + style +
           QStringLiteral("</style></head><body>") + header + footer + WrapLandscape(BreakableBlanks(body)) +
           QStringLiteral("</body></html>");
}
} // namespace

QString PrintDocument(const QString& html, const QString& css, const QString& title) {
    return PrepareDocument(html, css, title, nullptr);
}

namespace {
// The engine follows nested elements by recursion: far below the depth the
// editor reads it gives up, after a long while, with an error of its own.
// Deeper content is refused at once, in the editor's words.
constexpr int kMaxPagedDepth = 100;

// Walks with an explicit stack, so the check itself cannot overflow on the deep trees it exists to
// refuse. The root is depth 0 and only element children add depth.
int ElementDepth(const HtmlNode* root) {
    int deepest = 0;
    std::vector<std::pair<const HtmlNode*, int>> todo{{root, 0}};
    while (!todo.empty()) {
        const auto [n, depth] = todo.back();
        todo.pop_back();
        deepest = std::max(deepest, depth);
        for (int i = 0; i < n->childCount(); ++i)
            if (n->child(i)->isElement()) todo.push_back({n->child(i), depth + 1});
    }
    return deepest;
}
} // namespace

Outcome CheckDepth(const QString& html) {
    try {
        const HtmlDoc doc = HtmlDoc::parseFragment(html);
        if (ElementDepth(doc.root()) > kMaxPagedDepth)
            return {Failure::TooDeep,
                    QStringLiteral("El HTML tiene más de %1 elementos anidados; no se puede leer.").arg(kMaxPagedDepth)};
    } catch (const HtmlTooDeepError& e) {
        // The HTML parser stops on its own when nesting is deeper than it reads, and its message
        // is passed on.
        return {Failure::TooDeep, QString::fromUtf8(e.what())};
    }
    return {};
}

Outcome RenderPdf(const QString& html, const QString& css, QByteArray& pdf, const Options& options) {
    pdf.clear();
    if (Outcome deep = CheckDepth(html); !deep.ok()) return deep;
    QTemporaryDir dir;
    if (!dir.isValid()) return {Failure::WriteFailed, dir.errorString()};
    const QString input = dir.filePath(QStringLiteral("document.html"));
    const QString output = dir.filePath(QStringLiteral("document.pdf"));
    QString bands;
    // The engine's input is written whole too: a full disk must not lay out half a document.
    QString error;
    // On a failed write error holds WholeFile's message, which becomes the outcome text.
    if (!WholeFile::Write(input, PrepareDocument(html, css, options.title, &bands).toUtf8(), &error))
        return {Failure::WriteFailed, error};
    const QString bandsFile = dir.filePath(QStringLiteral("bands.html"));
    if (!bands.isEmpty() && !WholeFile::Write(bandsFile, bands.toUtf8(), &error))
        return {Failure::WriteFailed, error};
    const QString driver = dir.filePath(QStringLiteral("render.py"));
    // The driver is copied out of the application's resources; on failure the outcome names the
    // driver path.
    if (!QFile::copy(QStringLiteral(":/paged/render.py"), driver)) return {Failure::WriteFailed, driver};
    // The base URL resolves relative links and pictures; without a base folder it is the temporary
    // folder.
    QString base = options.baseFolder.isEmpty() ? dir.path() : options.baseFolder;
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    QStringList folders = options.readFolders.isEmpty() ? DefaultReadFolders() : options.readFolders;
    // The base folder is always readable and listed first. Empty entries are dropped and the rest
    // made absolute.
    if (!options.baseFolder.isEmpty()) folders.prepend(options.baseFolder);
    folders.removeAll(QString());
    for (QString& f : folders)
        f = QDir(f).absolutePath();
    QProcess proc;
    proc.setProgram(options.program.isEmpty() ? DefaultProgram() : options.program);
    // The fallbacks of the fonts documents name (the editor reads the same file).
    const QString fonts = Fonts::ConfigFile();
    if (!fonts.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FONTCONFIG_FILE"), fonts);
        proc.setProcessEnvironment(env);
    }
    // -I runs Python in isolated mode, ignoring PYTHON* variables and the user's site folder.
    // Arguments follow: base URL, newline-separated read folders, the optional bands file, input,
    // output.
    QStringList arguments = {QStringLiteral("-I"), driver, QUrl::fromLocalFile(base).toString(),
                             folders.join(QLatin1Char('\n'))};
    if (!bands.isEmpty()) arguments << bandsFile;
    arguments << input << output;
    proc.setArguments(arguments);
    proc.start(QIODevice::ReadOnly);
    if (!proc.waitForStarted(30000))
        return {Failure::EngineMissing, proc.program() + QStringLiteral(": ") + proc.errorString()};
    QElapsedTimer running;
    running.start();
    // The driver writes "page N" on its output as each page is laid out.
    QByteArray said;
    // Output may arrive in pieces, so said keeps an unfinished line until its newline comes. Lines
    // other than "page N" are ignored.
    const auto readProgress = [&] {
        said += proc.readAllStandardOutput();
        qsizetype end;
        while ((end = said.indexOf('\n')) >= 0) {
            const QByteArray line = said.left(end).trimmed();
            said.remove(0, end + 1);
            bool ok = false;
            const int page = line.startsWith("page ") ? line.mid(5).toInt(&ok) : 0;
            if (ok && options.progress) options.progress(page);
        }
    };
    // Polls every 100 ms so progress, cancellation and the time-out are checked while the driver
    // runs.
    while (!proc.waitForFinished(100)) {
        readProgress();
        const bool cancelled = options.cancelled && options.cancelled();
        const bool inTime = options.timeoutMs <= 0 || running.elapsed() < options.timeoutMs;
        if (!cancelled && inTime && proc.state() != QProcess::NotRunning) continue;
        // The driver finished between the wait and the checks, so this counts as a normal end, not
        // a cancel or time-out.
        if (proc.state() == QProcess::NotRunning) break;
        proc.kill();
        proc.waitForFinished(5000);
        // Cancellation wins over the time-out when both hold at once.
        if (cancelled) return {Failure::Cancelled, {}};
        return {Failure::EngineTimeout, proc.program()};
    }
    readProgress();
    const QString err = QString::fromUtf8(proc.readAllStandardError()).trimmed();
    // Exit code 3 from the driver marks a missing engine, kept apart from a layout failure.
    if (proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == kExitEngineMissing)
        return {Failure::EngineMissing, proc.program() + QStringLiteral(": ") + err.right(2000)};
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0)
        return {Failure::EngineFailed, err.right(2000)};
    QFile f(output);
    if (!f.open(QIODevice::ReadOnly)) return {Failure::BadOutput, err.right(2000)};
    pdf = f.readAll();
    // A file that does not start with "%PDF" is not kept, even after a zero exit code.
    if (!pdf.startsWith("%PDF")) {
        pdf.clear();
        return {Failure::BadOutput, err.right(2000)};
    }
    return {};
}

// Ids resolve through the PDF's named destinations. An id without one, or with a page below 1, is
// left out, so pages may hold fewer ids than asked. False only when the PDF cannot be loaded or is
// locked.
bool FirstPages(const QByteArray& pdf, const QStringList& ids, QHash<QString, int>& pages, QString* error) {
    pages.clear();
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(pdf);
    if (!doc || doc->isLocked()) {
        if (error) *error = QStringLiteral("PDF");
        return false;
    }
    for (const QString& id : ids) {
        if (pages.contains(id)) continue;
        std::unique_ptr<Poppler::LinkDestination> dest = doc->linkDestination(id);
        if (dest && dest->pageNumber() >= 1) pages.insert(id, dest->pageNumber());
    }
    return true;
}

int PageCount(const QByteArray& pdf) {
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(pdf);
    // An unreadable PDF counts 0 pages.
    return doc ? doc->numPages() : 0;
}

// Replaces "[id]" with its page for ids found in pages, tags included. "see [fig1]" with fig1 on
// page 4 gives "see 4", and unknown ids stay as written.
QString FillPlaceholders(const QString& text, const QHash<QString, int>& pages) {
    if (pages.isEmpty()) return text;
    qsizetype longest = 0;
    for (auto it = pages.cbegin(); it != pages.cend(); ++it)
        longest = std::max(longest, it.key().size());
    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        const qsizetype open = text.indexOf(QLatin1Char('['), pos);
        if (open < 0) break;
        const qsizetype limit = std::min(n, open + longest + 2);
        qsizetype close = -1;
        for (qsizetype i = open + 1; i < limit; ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char(']')) {
                close = i;
                break;
            }
            if (c == QLatin1Char('[')) break;
        }
        if (close < 0) {
            // A "[" with no "]" in reach is copied, and the scan resumes right after it.
            out += QStringView(text).mid(pos, open + 1 - pos);
            pos = open + 1;
            continue;
        }
        const auto it = pages.constFind(text.mid(open + 1, close - open - 1));
        if (it == pages.cend()) {
            out += QStringView(text).mid(pos, close - pos); // the next "[" may start a placeholder
            pos = close;
            continue;
        }
        out += QStringView(text).mid(pos, open - pos);
        out += QString::number(it.value());
        pos = close + 1;
    }
    out += QStringView(text).mid(pos);
    return out;
}

namespace {
// A style sheet that sets the page counter makes the counter the engine draws
// differ from the page found in the PDF.
bool SetsPageCounter(const QString& css) {
    // Matches declarations such as "counter-reset: page 5" or "counter-increment: page".
    static const QRegularExpression re(QStringLiteral("counter-(reset|increment|set)\\s*:[^;}]*\\bpage\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(css).hasMatch();
}
} // namespace

// One render with numbers drawn by the engine. Falls back to FillPageNumbers when the style sheet
// changes the page counter, or when a drawn id has no page in the PDF.
Numbered NumberPages(const QString& html, const QStringList& ids, const QString& css, const Options& options) {
    if (SetsPageCounter(css)) return FillPageNumbers(html, ids, css, options);
    Numbered r;
    r.html = html;
    QStringList drawn;
    const QString drawnHtml = DrawPageNumbers(html, ids, &drawn);
    // r.html keeps its placeholders until the pages are known, so a failed render returns the text
    // untouched.
    r.outcome = RenderPdf(drawnHtml, css, r.pdf, options);
    r.rounds = 1;
    if (!r.outcome.ok()) return r;
    QString error;
    if (!FirstPages(r.pdf, ids, r.pages, &error)) {
        r.pdf.clear();
        r.outcome = {Failure::BadOutput, error};
        return r;
    }
    // A drawn id without a page shows nothing where the text keeps "[id]":
    // the PDF would not be the layout of the text.
    for (const QString& id : drawn)
        if (!r.pages.contains(id)) return FillPageNumbers(html, ids, css, options);
    // The text gets the same numbers the engine drew, so the PDF matches it and no second render
    // is needed.
    r.html = FillPlaceholders(html, r.pages);
    r.settled = true;
    return r;
}

// The first render keeps placeholders as text. Each further round fills in the pages found by the
// previous render and stops when a render finds the same pages. At least two renders are allowed
// even when maxRounds is smaller.
Numbered FillPageNumbers(const QString& html, const QStringList& ids, const QString& css,
                         const Options& options, int maxRounds) {
    Numbered r;
    r.html = html;
    r.outcome = RenderPdf(html, css, r.pdf, options);
    r.rounds = 1;
    if (!r.outcome.ok()) return r;
    QString error;
    if (!FirstPages(r.pdf, ids, r.pages, &error)) {
        r.outcome = {Failure::BadOutput, error};
        return r;
    }
    if (ids.isEmpty()) {
        r.settled = true;
        return r;
    }
    // With maxRounds 3, render 1 has placeholders and renders 2 and 3 are filled. If the pages
    // still differ after render 3, the loop ends unsettled.
    while (r.rounds < std::max(2, maxRounds)) {
        const QString filled = FillPlaceholders(html, r.pages);
        QByteArray pdf;
        r.outcome = RenderPdf(filled, css, pdf, options);
        ++r.rounds;
        if (!r.outcome.ok()) {
            r.pdf.clear();
            return r;
        }
        QHash<QString, int> found;
        if (!FirstPages(pdf, ids, found, &error)) {
            r.outcome = {Failure::BadOutput, error};
            return r;
        }
        r.html = filled;
        r.pdf = pdf;
        // The same ids on the same pages: the numbers just filled match this layout.
        if (found == r.pages) {
            r.settled = true;
            return r;
        }
        r.pages = found;
    }
    // Not settled: the last pages found are written, the PDF is of the previous numbers.
    r.html = FillPlaceholders(html, r.pages);
    return r;
}

Outcome SavePdf(const QByteArray& pdf, const QString& fileName) {
    QString error;
    if (!WholeFile::Write(fileName, pdf, &error)) return {Failure::WriteFailed, error};
    return {};
}

// Renders and saves without filling any page numbers.
Outcome WritePdf(const QString& html, const QString& css, const QString& fileName, const Options& options) {
    QByteArray pdf;
    Outcome o = RenderPdf(html, css, pdf, options);
    if (!o.ok()) return o;
    return SavePdf(pdf, fileName);
}

} // namespace Paged
