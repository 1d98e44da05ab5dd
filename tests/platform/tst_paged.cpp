// Paged output: layout by the engine, pages of ids from the PDF, page numbers
// filled in until they settle, running header and footer, landscape pages and
// the failures of the engine.
#include "platform/Paged.h"
#include "platform/WholeFile.h"

#include <QFile>
#include <QSizeF>
#include <QTemporaryDir>
#include <QtTest>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QUrl>
#include <atomic>
#include <httplib.h>
#include <thread>

#include <poppler/qt6/poppler-annotation.h>
#include <poppler/qt6/poppler-qt6.h>

namespace {

const QString kCss =
    QStringLiteral("body {background: white;margin: 0px} @page {size: A4 ; margin: 30mm 3mm 3mm 10mm ;}"
                   ".page, .pagecount {display: inline;} .page:before {content: counter(page)} "
                   ".pagecount:before {content: counter(pagecount)}");
// An empty block that forces a page break; its orientation attribute sets the pages that follow
// it, as landscapeBreakGivesLandscapePages shows by checking the heading placed just after each
// break.
const QString kBreak =
    QStringLiteral("<div style=\"display: block;page-break-after: always\" orientation=\"portrait\"></div>");
const QString kBreakLand =
    QStringLiteral("<div style=\"display: block;page-break-after: always\" orientation=\"landscape\"></div>");

// Both lists have one entry per page at the same index; sizes are the page sizes that Poppler
// reports.
struct PdfText {
    QStringList pages; // text of every page
    QList<QSizeF> sizes;
};

// When Poppler cannot load the data, both lists stay empty, so a later value(0) gives an empty
// string instead of failing; each page's text is simplified, so a marker split over lines still
// matches with single spaces.
PdfText ReadPdf(const QByteArray& pdf) {
    PdfText r;
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(pdf);
    if (!doc) return r;
    for (int i = 0; i < doc->numPages(); ++i) {
        std::unique_ptr<Poppler::Page> page = doc->page(i);
        r.pages << page->text(QRectF()).simplified();
        r.sizes << page->pageSizeF();
    }
    return r;
}

// The 1-based page whose text contains marker, 0 when none does.
int PageOf(const PdfText& t, const QString& marker) {
    // Pages are scanned from the first, so a marker found on pages 2 and 3 gives 2.
    for (int i = 0; i < t.pages.size(); ++i)
        if (t.pages[i].contains(marker)) return i + 1;
    return 0;
}

// Every paragraph is the same sentence, so the count alone decides how far later content is pushed
// down the pages.
QString Filler(int paragraphs) {
    QString s;
    for (int i = 0; i < paragraphs; ++i)
        s += QStringLiteral("<p>Texto de relleno del documento para ocupar sitio en la página.</p>");
    return s;
}

// Writes a shell script with its #! line and makes it readable, writable and executable by the
// owner only, so Paged::Options::program can run it as the engine.
QString WriteScript(QTemporaryDir& dir, const QString& name, const QByteArray& body) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n" + body + "\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A solid square of one colour, as a PNG file.
void WriteSquare(const QString& path, QRgb colour) {
    // The whole image is filled, so any pixel of it matching the colour in PdfShowsColour is
    // enough.
    QImage img(60, 60, QImage::Format_RGB32);
    img.fill(colour);
    img.save(path, "PNG");
}

// True when some pixel of some page is close to colour.
bool PdfShowsColour(const QByteArray& pdf, QColor colour) {
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(pdf);
    if (!doc) return false;
    for (int i = 0; i < doc->numPages(); ++i) {
        // Each page is rendered at 36 dpi to keep the pixel scan short; a pixel matches when every
        // channel differs by less than 20, so (240, 10, 10) still counts as red.
        const QImage img = doc->page(i)->renderToImage(36, 36);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (qAbs(c.red() - colour.red()) < 20 && qAbs(c.green() - colour.green()) < 20 &&
                    qAbs(c.blue() - colour.blue()) < 20)
                    return true;
            }
    }
    return false;
}

// An HTTP server on 127.0.0.1 that counts the requests it gets.
class CountingServer {
public:
    CountingServer() {
        // Answers every GET path with a small style sheet and counts the request; the counter is
        // atomic because the handler runs on the server thread while the test reads it on the main
        // thread.
        m_server.Get(".*", [this](const httplib::Request&, httplib::Response& out) {
            ++m_requests;
            out.set_content("body{}", "text/css");
        });
        // The port is bound before the listening thread starts, so url() and port() are known at
        // once; a failed bind leaves a value the test rejects with port() > 0.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Waits until the listener is running, so any request the engine might make afterwards
        // reaches the counter instead of being refused.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // stop() must come before join(), because listen_after_bind() blocks until the server stops,
    // so join() alone would wait forever.
    ~CountingServer() {
        m_server.stop();
        m_thread.join();
    }
    // The path is appended as given, so it should start with a slash, as in "/hoja.css".
    QString url(const QString& path) const { return "http://127.0.0.1:" + QString::number(m_port) + path; }
    int requests() const { return m_requests; }
    int port() const { return m_port; }

private:
    httplib::Server m_server;
    std::atomic<int> m_requests{0};
    int m_port = 0;
    std::thread m_thread;
};

} // namespace

// The slots are declared here and defined below in a different order; QtTest runs them in the
// order of this declaration.
class TstPaged : public QObject {
    Q_OBJECT
private slots:
    void placeholders_data();
    void placeholders();
    void styleSheet_data();
    void styleSheet();
    void pagesOfIdsMatchTheLayout();
    void landscapeBreakGivesLandscapePages();
    void headerAndFooterRunOnPages_data();
    void headerAndFooterRunOnPages();
    void contentsGetsPageNumbersThatSettle();
    void pageNumbersDrawnByTheEngine_data();
    void pageNumbersDrawnByTheEngine();
    void pageCounterSetByTheStyleSheet();
    void bodyClearOfTallBands_data();
    void bodyClearOfTallBands();
    void engineFailures_data();
    void engineFailures();
    void failedWriteKeepsExistingFile();
    void readsOnlyItsOwnFolders();
    void contentTooDeepIsRefusedAtOnce_data();
    void contentTooDeepIsRefusedAtOnce();
    void fullDiskIsSaidAndKeepsExistingFile();
};

// Content nested deeper than the engine can follow is refused before the
// engine starts, with the editor's sentence; a document of ordinary depth is laid out.
void TstPaged::contentTooDeepIsRefusedAtOnce_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("message");
    // In the refusing rows, 2000 nested divs and 101 nested spans are both reported with the limit
    // of 100, while 20000 divs are reported with 10000; the empty message in the last row marks a
    // depth of 90 that must be laid out.
    QTest::newRow("blocks") << "div" << 2000 << "El HTML tiene más de 100 elementos anidados; no se puede leer.";
    QTest::newRow("inline") << "span" << 101 << "El HTML tiene más de 100 elementos anidados; no se puede leer.";
    QTest::newRow("beyond the editor") << "div" << 20000
                                       << "El HTML tiene más de 10000 elementos anidados; no se puede leer.";
    QTest::newRow("ordinary depth") << "div" << 90 << "";
}

void TstPaged::contentTooDeepIsRefusedAtOnce() {
    QFETCH(QString, tag);
    QFETCH(int, depth);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString started = dir.filePath("started");
    Paged::Options opt;
    // In refusing rows the engine is a script that creates the "started" file and then fails, so
    // the absence of that file proves the engine never ran; the ordinary row keeps the default
    // engine.
    if (!message.isEmpty()) opt.program = WriteScript(dir, "engine", "touch '" + started.toUtf8() + "'; exit 1");
    // With tag div and depth 3 this builds "<div><div><div>hondo</div></div></div>".
    const QString html = QString("<%1>").arg(tag).repeated(depth) + "hondo" + QString("</%1>").arg(tag).repeated(depth);
    QElapsedTimer t;
    t.start();
    QByteArray pdf;
    const Paged::Outcome o = Paged::RenderPdf(html, kCss, pdf, opt);
    if (message.isEmpty()) {
        QVERIFY2(o.ok(), qPrintable(o.detail));
        QVERIFY(ReadPdf(pdf).pages.value(0).contains("hondo"));
        return;
    }
    QCOMPARE(o.failure, Paged::Failure::TooDeep);
    QCOMPARE(o.detail, message);
    QVERIFY(!QFile::exists(started));
    // The refusal must come within 5 seconds, which a layout of thousands of nested elements would
    // not be expected to meet.
    QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
}

// A disk that fills up while the PDF is written: said in Spanish, and the
// former file stays whole.
void TstPaged::fullDiskIsSaidAndKeepsExistingFile() {
    QTemporaryDir dir;
    const QString file = dir.filePath("proyecto.pdf");
    // Old content is written first so the test can see that it survives the failed save.
    QVERIFY(WholeFile::Write(file, "previous"));
    QByteArray pdf;
    QVERIFY(Paged::RenderPdf("<p>Hola</p>", kCss, pdf).ok());
    // Writes are limited to 100 bytes to act as a full disk; the limit is reset right after the
    // call and before any check, because a failing QCOMPARE returns early and would leave the
    // limit in force for later slots.
    WholeFile::SetWriteLimitForTests(100);
    const Paged::Outcome o = Paged::SavePdf(pdf, file);
    WholeFile::SetWriteLimitForTests(-1);
    QCOMPARE(o.failure, Paged::Failure::WriteFailed);
    QVERIFY2(o.detail.startsWith("No se ha podido escribir el archivo «" + file + "»: no queda espacio en el disco"),
             qPrintable(o.detail));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("previous"));
    // Only proyecto.pdf is left in the folder, so the failed save leaves no temporary file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"proyecto.pdf"});
}

void TstPaged::placeholders_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("simple") << "<td>[TIT1]</td>"
                            << "<td>3</td>";
    QTest::newRow("longer id is another id") << "[TIT12] [TIT1]"
                                             << "7 3";
    QTest::newRow("unknown id kept") << "[TIT9] [toc] [TIT1]"
                                     << "[TIT9] [toc] 3";
    // Only the inner [TIT1] is a placeholder; the outer brackets stay as plain text around the 3.
    QTest::newRow("bracket before a placeholder") << "[[TIT1]]"
                                                  << "[3]";
    QTest::newRow("unclosed bracket") << "a [TIT1"
                                      << "a [TIT1";
    QTest::newRow("bracket at end") << "[Img4]["
                                    << "12[";
    QTest::newRow("every occurrence") << "[Img4]-[Img4]"
                                      << "12-12";
    QTest::newRow("case matters") << "[tit1]"
                                  << "[tit1]";
}

void TstPaged::placeholders() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Pages for the placeholder rows: TIT1 is 3, TIT12 is 7 and Img4 is 12; every other id is
    // unknown and its text stays.
    const QHash<QString, int> pages{{"TIT1", 3}, {"TIT12", 7}, {"Img4", 12}};
    QCOMPARE(Paged::FillPlaceholders(text, pages), expected);
}

void TstPaged::styleSheet_data() {
    QTest::addColumn<QString>("css");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // The counters row expects counter(pagecount) to become counter(pages), a named landscape page
    // on the same paper as @page (A4 in kCss, Letter in the last row), and no first-page rule when
    // no band says "2+".
    QTest::newRow("counters") << kCss
                              << QStringList{"counter(page)", "counter(pages)",
                                             "@page mrlLandscape {size: A4 landscape;}"}
                              << QStringList{"counter(pagecount)", "@page :first"};
    // "page: 2+" is removed from the header rule and replaced by an @page :first rule that empties
    // the top-center box; the footer row does the same with bottom-center.
    QTest::newRow("header from page 2")
        << QString("header {position: running(heading);width:100%;height:10mm;page: 2+;}")
        << QStringList{"header {position: running(heading);width:100%;height:10mm;}",
                       "@page :first {@top-center {content: none;}}"}
        << QStringList{"2+", "@bottom-center {content: none;}"};
    QTest::newRow("footer from page 2, header on every page")
        << QString("header {position: running(heading);width:100%;}footer {position: "
                   "running(footer);width:80%;left: "
                   "10%;border-top: solid #000000 1px;page: 2+;}.footPage{width:20%;}")
        << QStringList{"@page :first {@bottom-center {content: none;}}", "border-top: solid #000000 1px;}"}
        << QStringList{"2+", "@page :first {@top-center"};
    QTest::newRow("landscape size follows the paper")
        << QString("@page {size: Letter landscape; margin: 1mm 1mm 1mm 1mm ;}")
        << QStringList{"@page mrlLandscape {size: Letter landscape;}"} << QStringList{};
}

void TstPaged::styleSheet() {
    QFETCH(QString, css);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    const QString out = Paged::PrintStyleSheet(css);
    for (const QString& p : present)
        QVERIFY2(out.contains(p), qPrintable(p + " missing in " + out));
    for (const QString& a : absent)
        QVERIFY2(!out.contains(a), qPrintable(a + " found in " + out));
}

void TstPaged::pagesOfIdsMatchTheLayout() {
    // Ids on pages 1, 2 and 4; the id on page 4 follows three pages of text.
    const QString html = "<html><body><h2 id=\"TIT1\">Alfa marker</h2>" + Filler(3) + kBreak +
                         "<h2 id=\"TIT2\">Beta marker</h2><p id=\"p7\">Gamma marker</p>" + Filler(45) +
                         "<h3 id=\"toc00001\">Delta marker</h3>";
    QByteArray pdf;
    const Paged::Outcome o = Paged::RenderPdf(html, kCss, pdf);
    QVERIFY2(o.ok(), qPrintable(o.detail));
    const PdfText text = ReadPdf(pdf);
    QHash<QString, int> pages;
    // FirstPages gives each id found in the PDF its 1-based first page; an id that is not in the
    // document is left out of the map instead of being set to 0.
    QVERIFY(Paged::FirstPages(pdf, {"TIT1", "TIT2", "p7", "toc00001", "nothere"}, pages));
    QCOMPARE(pages.value("TIT1"), PageOf(text, "Alfa marker"));
    QCOMPARE(pages.value("TIT2"), PageOf(text, "Beta marker"));
    QCOMPARE(pages.value("p7"), PageOf(text, "Gamma marker"));
    QCOMPARE(pages.value("toc00001"), PageOf(text, "Delta marker"));
    QCOMPARE(pages.value("TIT1"), 1);
    QCOMPARE(pages.value("TIT2"), 2);
    QVERIFY(pages.value("toc00001") > 2);
    QVERIFY(!pages.contains("nothere"));
    // PageCount must agree with the number of pages Poppler reads.
    QCOMPARE(Paged::PageCount(pdf), text.pages.size());
}

void TstPaged::landscapeBreakGivesLandscapePages() {
    const QString html = "<html><body><h2 id=\"a\">Uno</h2>" + kBreakLand + "<h2 id=\"b\">Dos</h2>" +
                         Filler(60) + "<p id=\"c\">Tres</p>" + kBreak + "<h2 id=\"d\">Cuatro</h2>" +
                         kBreakLand + "<h2 id=\"e\">Cinco</h2>";
    QByteArray pdf;
    QVERIFY(Paged::RenderPdf(html, kCss, pdf).ok());
    QHash<QString, int> pages;
    QVERIFY(Paged::FirstPages(pdf, {"a", "b", "c", "d", "e"}, pages));
    const PdfText text = ReadPdf(pdf);
    // True when the page holding the id is wider than it is tall.
    auto landscape = [&](const QString& id) {
        const QSizeF s = text.sizes.value(pages.value(id) - 1);
        return s.width() > s.height();
    };
    QCOMPARE(pages.value("a"), 1);
    QVERIFY(!landscape("a"));
    QCOMPARE(pages.value("b"), 2);
    QVERIFY(landscape("b"));
    QVERIFY(pages.value("c") > 2); // the landscape part runs over several pages
    QVERIFY(landscape("c"));
    // The portrait break after c starts the very next page, and the landscape break after d does
    // the same.
    QCOMPARE(pages.value("d"), pages.value("c") + 1);
    QVERIFY(!landscape("d"));
    QCOMPARE(pages.value("e"), pages.value("d") + 1);
    QVERIFY(landscape("e"));
}

void TstPaged::headerAndFooterRunOnPages_data() {
    QTest::addColumn<QString>("headRule");
    QTest::addColumn<bool>("headOnFirst");
    QTest::newRow("from page 2") << "header {position: running(heading);width:100%;height:10mm;page: 2+;}"
                                 << false;
    QTest::newRow("every page") << "header {position: running(heading);width:80%;height:10mm;left: 10%;}"
                                << true;
}

void TstPaged::headerAndFooterRunOnPages() {
    QFETCH(QString, headRule);
    QFETCH(bool, headOnFirst);
    // The rules are joined with "\r\n", so the paged layer must accept those line endings between
    // rules.
    const QString css =
        kCss + "\r\n" + headRule + "\r\nfooter {position: running(footer);width:100%;height:10mm;}";
    // The assembled document puts header and footer after the sections.
    const QString html =
        "<html><body><p>Primera</p>" + kBreak + "<p>Segunda</p>" + kBreak + "<p>Tercera</p>" +
        "<header><table style=\"width:100%;\"><tr><td class=\"headTitle\">Cabecera "
        "Proyecto</td></tr></table></header>"
        "<footer><table style=\"width:100%;\"><tr><td class=\"footPage\">Pag <span class=\"page\"></span> de "
        "<span class=\"pagecount\"></span></td></tr></table></footer>";
    QByteArray pdf;
    QVERIFY(Paged::RenderPdf(html, css, pdf).ok());
    const PdfText text = ReadPdf(pdf);
    // The two breaks give exactly three pages; the footer's spans must show the page and the
    // total, as in "Pag 1 de 3".
    QCOMPARE(text.pages.size(), 3);
    QCOMPARE(text.pages[0].contains("Cabecera Proyecto"), headOnFirst);
    QVERIFY(text.pages[1].contains("Cabecera Proyecto"));
    QVERIFY(text.pages[2].contains("Cabecera Proyecto"));
    QVERIFY2(text.pages[0].contains("Pag 1 de 3"), qPrintable(text.pages[0]));
    QVERIFY2(text.pages[2].contains("Pag 3 de 3"), qPrintable(text.pages[2]));
}

void TstPaged::contentsGetsPageNumbersThatSettle() {
    // A contents table before the sections, as the assembled document has it.
    QString rows;
    QString sections;
    QStringList ids;
    // Each chapter starts after a break and is followed by i*9 filler paragraphs, so later
    // chapters take more pages; the contents table comes first and holds one [TITn] placeholder
    // per chapter.
    for (int i = 1; i <= 6; ++i) {
        const QString id = "TIT" + QString::number(i);
        ids << id;
        rows += "<tr><td><a class=\"tbTocTitle TOCh2\" href=\"#" + id + "\">" + QString::number(i) +
                ".Capitulo " + QString::number(i) + "</a></td><td class=\"tbTocPage TOCPage\">[" + id +
                "]</td></tr>";
        sections += kBreak + "<h2 id=\"" + id + "\">" + QString::number(i) + ".Capitulo " +
                    QString::number(i) + "</h2>" + Filler(i * 9);
    }
    ids << "Img99"; // listed but not in the document: keeps its placeholder
    rows += "<tr><td>Sin figura</td><td>[Img99]</td></tr>";
    const QString html = "<html><body><table class=\"tbToc\"><tbody>" + rows + "</tbody></table>" + sections;
    // FillPageNumbers lays the text out, reads the pages of the ids, writes them into the
    // placeholders and lays it out again; this text must settle after exactly two layouts.
    const Paged::Numbered r = Paged::FillPageNumbers(html, ids, kCss);
    QVERIFY2(r.outcome.ok(), qPrintable(r.outcome.detail));
    QVERIFY(r.settled);
    QCOMPARE(r.rounds, 2);
    QVERIFY(!r.pages.contains("Img99"));
    QVERIFY(r.html.contains("<td>[Img99]</td>"));
    // The numbers written are the pages on which the headings are in the final PDF.
    const PdfText text = ReadPdf(r.pdf);
    QHash<QString, int> found;
    QVERIFY(Paged::FirstPages(r.pdf, ids, found));
    // Starting from 1 and requiring each heading to come later means TIT1 cannot be on the
    // contents page and the chapters appear in ascending pages.
    int last = 1;
    for (int i = 1; i <= 6; ++i) {
        const QString id = "TIT" + QString::number(i);
        const int page = PageOf(text, QString::number(i) + ".Capitulo " + QString::number(i) + " ");
        const int heading = found.value(id);
        QVERIFY(heading > last);
        last = heading;
        QVERIFY2(r.html.contains("<td class=\"tbTocPage TOCPage\">" + QString::number(heading) + "</td>"),
                 qPrintable(id));
        QCOMPARE(r.pages.value(id), heading);
        // The chapter title also appears in the contents rows on the first page, so PageOf may
        // return that page; the heading's own page is checked through its id instead.
        QVERIFY(page >= 1);
        QVERIFY(text.pages[heading - 1].contains("Capitulo " + QString::number(i)));
    }
    // No chapter placeholder is left in the final text.
    QVERIFY(!r.html.contains("[TIT"));
}

void TstPaged::pageNumbersDrawnByTheEngine_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("drawn");
    // DrawPageNumbers replaces each [id] in the text with an mrlPage span whose data-page points
    // to "#id", so the engine draws the number itself.
    const QString cell = "<span class=\"mrlPage\" data-page=\"#%1\"></span>";
    QTest::newRow("page cell") << "<td>[a]</td><h2 id=\"a\">A</h2>" << "<td>" + cell.arg("a") + "</td><h2 id=\"a\">A</h2>"
                               << QStringList{"a"};
    QTest::newRow("every place in the text")
        << "<p>[a] y [a]</p><p id=\"a\">x</p>" << "<p>" + cell.arg("a") + " y " + cell.arg("a") + "</p><p id=\"a\">x</p>"
        << QStringList{"a"};
    // Brackets inside a tag's attribute are not text, so they stay.
    QTest::newRow("inside a tag it stays") << "<img alt=\"[a]\"><p id=\"a\">x</p>" << "<img alt=\"[a]\"><p id=\"a\">x</p>"
                                           << QStringList{};
    // b is in the list but has no element, and c has an element but is not in the list; both keep
    // their brackets.
    QTest::newRow("no element keeps its text") << "<td>[b]</td><p id=\"a\">x</p>" << "<td>[b]</td><p id=\"a\">x</p>"
                                               << QStringList{};
    QTest::newRow("not an id of the list") << "<td>[c]</td><p id=\"c\">x</p>" << "<td>[c]</td><p id=\"c\">x</p>"
                                           << QStringList{};
    QTest::newRow("nested brackets") << "<td>[[a]]</td><p id=\"a\">x</p>" << "<td>[" + cell.arg("a") + "]</td><p id=\"a\">x</p>"
                                     << QStringList{"a"};
}

void TstPaged::pageNumbersDrawnByTheEngine() {
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QFETCH(QStringList, drawn);
    QStringList turned;
    // turned lists each id that was replaced, once even when it occurs several times, as in the
    // "every place in the text" row.
    QCOMPARE(Paged::DrawPageNumbers(html, {"a", "b"}, &turned), expected);
    QCOMPARE(turned, drawn);
}

void TstPaged::pageCounterSetByTheStyleSheet() {
    // A style sheet that restarts the page counter draws other numbers than
    // the pages found: the numbering falls back to laying the text out again,
    // and the numbers written are the pages of the PDF.
    const QString css = kCss + "@page :first {counter-reset: page 5;}";
    const QString html = "<html><body><table><tr><td>[x]</td></tr></table>" + kBreak + "<h2 id=\"x\">Equis</h2>";
    // The counter restart makes the engine draw numbers that differ from the pages of the PDF, so
    // more than one layout is expected, and the written number is still page 2.
    const Paged::Numbered r = Paged::NumberPages(html, {"x"}, css);
    QVERIFY2(r.outcome.ok(), qPrintable(r.outcome.detail));
    QVERIFY(r.rounds >= 2);
    QCOMPARE(r.pages.value("x"), 2);
    QVERIFY(r.html.contains("<td>2</td>"));
    // Without it, one layout.
    const Paged::Numbered one = Paged::NumberPages(html, {"x"}, kCss);
    QCOMPARE(one.rounds, 1);
    QVERIFY(one.html.contains("<td>2</td>"));
    // Without the restart, the number in the contents cell on page 1 is 2, the page of the heading
    // after the break.
    QVERIFY(ReadPdf(one.pdf).pages.value(0).contains("2"));
}

void TstPaged::bodyClearOfTallBands_data() {
    QTest::addColumn<QString>("bandRules");
    QTest::newRow("bands taller than their margins")
        << "header {position: running(heading);width:100%;height:10mm;}"
           "footer {position: running(footer);width:100%;height:5mm;}";
    QTest::newRow("bands without a height, header from page 2")
        << "header {position: running(heading);width:80%;left: 10%;page: 2+;}"
           "footer {position: running(footer);width:100%;border-top: solid #000000 1px;}";
}

void TstPaged::bodyClearOfTallBands() {
    // Margins of 8 mm and bands of three lines of large text: on every page,
    // portrait and landscape, the body stays between the header and the footer.
    QFETCH(QString, bandRules);
    // Margins of 8 mm on every side, and band cells in 18 pt text, three lines each.
    const QString css = "body {background: white;margin: 0px} @page {size: A4 ; margin: 8mm 8mm 8mm 8mm ;}"
                        ".page:before {content: counter(page)} td {font-size: 18pt;}" + bandRules;
    QString body;
    for (int i = 0; i < 160; ++i)
        body += "<p>Cuerpo " + QString::number(i) + " del documento con texto de relleno.</p>";
    // The same 160 paragraphs three times: portrait, then landscape after kBreakLand, then
    // portrait after kBreak, with header and footer after the body.
    const QString html = "<html><body>" + body + kBreakLand + body + kBreak + body +
                         "<header><table style=\"width:100%;\"><tr><td>Cabecera uno<br>Cabecera dos<br>Cabecera "
                         "tres</td></tr></table></header><footer><table style=\"width:100%;\"><tr><td>Pie uno<br>"
                         "Pie dos<br>Pie <span class=\"page\"></span></td></tr></table></footer>";
    QByteArray pdf;
    const Paged::Outcome o = Paged::RenderPdf(html, css, pdf);
    QVERIFY2(o.ok(), qPrintable(o.detail));
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(pdf);
    QVERIFY(doc);
    int landscapePages = 0, checkedHeaders = 0;
    for (int i = 0; i < doc->numPages(); ++i) {
        std::unique_ptr<Poppler::Page> page = doc->page(i);
        const QSizeF size = page->pageSizeF();
        if (size.width() > size.height()) ++landscapePages;
        // Top values start at the page height and bottom values at 0, so the first matching box
        // sets both; a band with no words keeps its bottom at 0.
        double headBottom = 0, footTop = size.height(), bodyTop = size.height(), bodyBottom = 0;
        double headTop = size.height(), footBottom = 0;
        for (const auto& box : page->textList()) {
            const QRectF r = box->boundingBox();
            // "uno", "dos" and "tres" occur in both bands ("Pie uno" in the footer), so these
            // words go to the header when they are in the top half of the page and to the footer
            // otherwise.
            if (box->text().startsWith("Cabecera") || box->text() == "uno" || box->text() == "dos" ||
                box->text() == "tres") {
                if (r.top() < size.height() / 2) {
                    headBottom = std::max(headBottom, r.bottom());
                    headTop = std::min(headTop, r.top());
                } else {
                    footTop = std::min(footTop, r.top());
                    footBottom = std::max(footBottom, r.bottom());
                }
            } else if (box->text() == "Pie") {
                footTop = std::min(footTop, r.top());
                footBottom = std::max(footBottom, r.bottom());
            } else if (box->text() == "Cuerpo") {
                bodyTop = std::min(bodyTop, r.top());
                bodyBottom = std::max(bodyBottom, r.bottom());
            }
        }
        QVERIFY2(bodyBottom > 0, qPrintable(QString("page %1 has no body").arg(i + 1)));
        QVERIFY2(footBottom > 0, qPrintable(QString("page %1 has no footer").arg(i + 1)));
        // The bands are taller than 8 mm (about 23 points): the margins grew to hold them.
        QVERIFY(footBottom - footTop > 23);
        QVERIFY2(bodyBottom <= footTop, qPrintable(QString("page %1: body to %2, footer from %3")
                                                       .arg(i + 1).arg(bodyBottom).arg(footTop)));
        // Pages without a header keep headBottom at 0 and are skipped; the final check allows
        // exactly one such page, the first page in the "page: 2+" row.
        if (headBottom > 0) {
            ++checkedHeaders;
            QVERIFY(headBottom - headTop > 23);
            QVERIFY2(headBottom <= bodyTop, qPrintable(QString("page %1: header to %2, body from %3")
                                                           .arg(i + 1).arg(headBottom).arg(bodyTop)));
        }
    }
    // 160 paragraphs do not fit on one landscape page, so at least two are expected.
    QVERIFY(landscapePages >= 2);
    QVERIFY(checkedHeaders >= doc->numPages() - 1);
}

void TstPaged::engineFailures_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("failure");
    QTest::addColumn<bool>("cancel"); // the caller asks to stop at once
    // An empty script means a program path that does not exist, which must be reported as a
    // missing engine.
    QTest::newRow("missing") << QByteArray() << 5000 << int(Paged::Failure::EngineMissing) << false;
    QTest::newRow("error exit") << QByteArray("echo 'bad document' >&2; exit 1") << 5000
                                << int(Paged::Failure::EngineFailed) << false;
    // exec replaces the shell with sleep, so stopping the engine process stops the sleep itself;
    // 20 s against a 300 ms limit must end as a time-out.
    QTest::newRow("time-out") << QByteArray("exec sleep 20") << 300 << int(Paged::Failure::EngineTimeout) << false;
    // The cancel callback says yes at once, and the 60 s limit is far beyond the test, so only the
    // cancel can end the run.
    QTest::newRow("cancelled") << QByteArray("exec sleep 20") << 60000 << int(Paged::Failure::Cancelled) << true;
    QTest::newRow("no pdf written") << QByteArray("exit 0") << 5000 << int(Paged::Failure::BadOutput) << false;
    // The loop keeps the script's last argument, and non-PDF text is written there.
    QTest::newRow("garbage written") << QByteArray("for a; do out=\"$a\"; done; echo garbage > \"$out\"")
                                     << 5000 << int(Paged::Failure::BadOutput) << false;
}

void TstPaged::engineFailures() {
    QFETCH(QByteArray, script);
    QFETCH(int, timeoutMs);
    QFETCH(int, failure);
    QFETCH(bool, cancel);
    QTemporaryDir dir;
    Paged::Options opt;
    opt.timeoutMs = timeoutMs;
    if (cancel) opt.cancelled = [] { return true; };
    opt.program = script.isEmpty() ? dir.filePath("no-such-engine") : WriteScript(dir, "engine", script);
    QByteArray pdf;
    const Paged::Outcome o = Paged::RenderPdf("<p>x</p>", kCss, pdf, opt);
    QCOMPARE(int(o.failure), failure);
    // No failure may leave partial output in pdf.
    QVERIFY(pdf.isEmpty());
    if (failure == int(Paged::Failure::EngineFailed)) QVERIFY(o.detail.contains("bad document"));
    // The same failure must pass through FillPageNumbers and NumberPages, and neither may report
    // the numbers as settled.
    const Paged::Numbered n = Paged::FillPageNumbers("<p>[a]</p><p id=\"a\">x</p>", {"a"}, kCss, opt);
    QCOMPARE(int(n.outcome.failure), failure);
    QVERIFY(!n.settled);
    const Paged::Numbered one = Paged::NumberPages("<p>[a]</p><p id=\"a\">x</p>", {"a"}, kCss, opt);
    QCOMPARE(int(one.outcome.failure), failure);
    QVERIFY(!one.settled);
}

void TstPaged::failedWriteKeepsExistingFile() {
    QTemporaryDir dir;
    const QString file = dir.filePath("proyecto.pdf");
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("previous");
    }
    Paged::Options broken;
    broken.program = dir.filePath("no-such-engine");
    QCOMPARE(Paged::WritePdf("<p>x</p>", kCss, file, broken).failure, Paged::Failure::EngineMissing);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("previous"));
    f.close();
    // A working engine replaces it with the PDF.
    QVERIFY(Paged::WritePdf("<p>Hola</p>", kCss, file).ok());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    QVERIFY(pdf.startsWith("%PDF"));
    QVERIFY(ReadPdf(pdf).pages.value(0).contains("Hola"));
    // A folder that does not exist cannot take the file.
    QCOMPARE(Paged::WritePdf("<p>x</p>", kCss, dir.filePath("none/x.pdf")).failure,
             Paged::Failure::WriteFailed);
}

void TstPaged::readsOnlyItsOwnFolders() {
    QTemporaryDir root;
    QDir dir(root.path());
    // project is the base folder, data is allowed as an extra read folder, and outside is allowed
    // neither way.
    for (const char* sub : {"project", "data", "outside"})
        QVERIFY(dir.mkdir(sub));
    const QString project = dir.filePath("project"), data = dir.filePath("data"),
                  outside = dir.filePath("outside");
    WriteSquare(project + "/red.png", qRgb(255, 0, 0));
    WriteSquare(data + "/blue.png", qRgb(0, 0, 255));
    WriteSquare(outside + "/green.png", qRgb(0, 255, 0));
    // One file to attach inside the project and one outside it; only the first may end up in the
    // PDF.
    for (const auto& [path, text] : {std::pair{project + "/anexo.txt", QByteArray("anexo del proyecto")},
                                     std::pair{outside + "/secreto.txt", QByteArray("contenido secreto")}}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A link inside the project that points outside it reads nothing either.
    QVERIFY(QFile::link(outside + "/green.png", project + "/enlace.png"));
    CountingServer server;
    QVERIFY(server.port() > 0);
    // The outside folder as a file URL, used below for images, attachments and a CSS background.
    const QString outsideUrl = QUrl::fromLocalFile(outside).toString();
    const QString html =
        "<html><head><link rel=\"stylesheet\" href=\"" + server.url("/hoja.css") + "\"></head><body>"
        "<p>Documento</p>"
        "<img src=\"red.png\"><img src=\"" + QUrl::fromLocalFile(data + "/blue.png").toString() + "\">"
        "<img src=\"" + outsideUrl + "/green.png\"><img src=\"../outside/green.png\">"
        "<img src=\"enlace.png\"><img src=\"" + server.url("/imagen.png") + "\">"
        "<img src=\"data:image/png;base64," + [] {
            // A yellow square carried inline as a base64 data URL, which needs no file or network
            // and must show in the PDF.
            QImage img(60, 60, QImage::Format_RGB32);
            img.fill(qRgb(255, 255, 0));
            QByteArray png;
            QBuffer buf(&png);
            buf.open(QIODevice::WriteOnly);
            img.save(&buf, "PNG");
            return QString::fromLatin1(png.toBase64());
        }() + "\">"
        "<a rel=\"attachment\" href=\"anexo.txt\">anexo</a>"
        "<link rel=\"attachment\" href=\"anexo.txt\"><link rel=\"attachment\" href=\"" + outsideUrl + "/secreto.txt\">"
        "<a rel=\"attachment\" href=\"" + outsideUrl + "/secreto.txt\">secreto</a>"
        "<a rel=\"attachment\" href=\"" + server.url("/anexo.bin") + "\">remoto</a>"
        "<div style=\"width:50px;height:50px;background:url(" + outsideUrl + "/green.png)\"></div>"
        "</body></html>";
    // An @import and a font from the server must not be fetched either.
    const QString css = kCss + "@import url(" + server.url("/importada.css") + ");" +
                        "@font-face {font-family: x; src: url(" + server.url("/letra.ttf") + ");}";
    Paged::Options opt;
    // Relative addresses such as red.png and anexo.txt resolve against the project folder; data is
    // the only other folder that may be read.
    opt.baseFolder = project;
    opt.readFolders = {data};
    QByteArray pdf;
    const Paged::Outcome o = Paged::RenderPdf(html, css, pdf, opt);
    QVERIFY2(o.ok(), qPrintable(o.detail));
    // No request reached the server: not the linked or imported style sheets, the font, the remote
    // image or the remote attachment.
    QCOMPARE(server.requests(), 0);
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(pdf);
    QVERIFY(doc);
    // Files attached to the document and to its pages.
    QStringList attached;
    // Files attached to the document and file-attachment annotations on its pages are gathered
    // together; only the project file is expected, once through the a link and once through the
    // link element.
    for (Poppler::EmbeddedFile* f : doc->embeddedFiles())
        attached << QString::fromUtf8(f->data());
    for (int i = 0; i < doc->numPages(); ++i)
        for (const auto& a : doc->page(i)->annotations({Poppler::Annotation::AFileAttachment}))
            attached << QString::fromUtf8(static_cast<Poppler::FileAttachmentAnnotation*>(a.get())->embeddedFile()->data());
    QCOMPARE(attached, QStringList({"anexo del proyecto", "anexo del proyecto"}));
    QVERIFY(!pdf.contains("contenido secreto"));
    // Red from the project, blue from the allowed folder and yellow from the data URL show; green,
    // reached by file URL, by "../", through the link and as a background, must not.
    QVERIFY(PdfShowsColour(pdf, Qt::red));
    QVERIFY(PdfShowsColour(pdf, Qt::blue));
    QVERIFY(PdfShowsColour(pdf, Qt::yellow));
    QVERIFY(!PdfShowsColour(pdf, Qt::green));
}

QTEST_GUILESS_MAIN(TstPaged)
#include "tst_paged.moc"
