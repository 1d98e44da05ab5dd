// The HTML document model: reading, writing back, changing and splicing.
#include "platform/HtmlDoc.h"

#include <QtTest>

#include <random>

namespace {
// Parses html as a fragment and writes it straight back. A refusal from the parser is thrown
// through to the caller.
QString writtenOnce(const QString& html) {
    return HtmlDoc::parseFragment(html).toHtml();
}

// Random nested markup of the kinds the parser rearranges most: forms and
// tables inside each other, paragraphs in paragraphs, links in links,
// formatting elements, lists, select and option, template, and the places of
// SVG and MathML that hold HTML. Elements are closed, left open or closed by
// another name's end tag.
QString randomNested(std::mt19937& rng, int depth) {
    static const char* const tags[] = {
        "form",   "table", "tbody", "tr",       "td",   "th",    "caption",  "colgroup", "col",    "p",
        "a",      "b",     "i",     "em",       "font", "nobr",  "s",        "ul",       "ol",     "li",
        "dl",     "dt",    "dd",    "select",   "option", "optgroup", "template", "div",  "span",   "button",
        "h1",     "h2",    "pre",   "input",    "img",  "br",    "hr",       "label",    "fieldset", "center",
        "object", "marquee", "svg", "math",     "textarea", "frameset", "head", "body", "html", "keygen",
        "mi",     "mtext", "foreignObject", "desc", "annotation-xml"};
    // Each level holds one to three pieces. Recursion stops below depth 5, so at most 3 + 9 + 27 +
    // 81 + 243 + 729 = 1092 start tags are produced.
    const int n = 1 + int(rng() % 3);
    QString out;
    for (int k = 0; k < n; ++k) {
        // One piece in ten is bare text, one in ten is a stray end tag, and the rest are start
        // tags.
        const unsigned pick = rng() % 10;
        if (pick == 0) {
            out += QStringLiteral("x");
            continue;
        }
        const QString tag = QString::fromLatin1(tags[rng() % std::size(tags)]);
        if (pick == 1) {
            out += QStringLiteral("</") + tag + QLatin1Char('>');
            continue;
        }
        out += QLatin1Char('<') + tag;
        // Ids come from only three values, so duplicate ids are common.
        if (rng() % 4 == 0) out += QStringLiteral(" id=\"e%1\"").arg(rng() % 3);
        // The encoding attribute decides whether the content of annotation-xml is read as HTML, so
        // both forms are produced.
        if (tag == QLatin1String("annotation-xml") && rng() % 2 == 0)
            out += QStringLiteral(" encoding=\"text/html\"");
        out += QLatin1Char('>');
        if (depth < 5) out += randomNested(rng, depth + 1);
        // Seven in ten are closed by their own name, two in ten are left open, and one in ten gets
        // the end tag of a random name.
        const unsigned close = rng() % 10;
        if (close < 7)
            out += QStringLiteral("</") + tag + QLatin1Char('>');
        else if (close == 9)
            out += QStringLiteral("</") + QString::fromLatin1(tags[rng() % std::size(tags)]) + QLatin1Char('>');
    }
    return out;
}

// What the writer gives for html is read back without refusal and written
// again the same; markup refused in the first place is left out. An empty
// text when it holds.
QString unstableWriting(const QString& html) {
    // A refusal on the first parse is not counted as a problem. A refusal on re-reading the
    // writer's own output is a problem.
    QString once;
    try {
        once = writtenOnce(html);
    } catch (const HtmlTooDeepError&) {
        return QString();
    }
    try {
        const QString twice = writtenOnce(once);
        // An unchanged second write means the writing is stable, and the empty result reports no
        // problem.
        if (twice == once) return QString();
        // The message carries the input and both writes, so the failing case can be reproduced
        // from the log alone.
        return "not stable: " + html + "\nonce:  " + once + "\ntwice: " + twice;
    } catch (const HtmlTooDeepError& e) {
        return "written form refused: " + html + "\nonce:  " + once + "\n" + QString::fromUtf8(e.what());
    }
}
} // namespace

class TestHtmlDoc : public QObject {
    Q_OBJECT
private slots:
    // Writing what was read and read back gives the same text, however broken
    // the markup: saving a section again never changes it again.
    void writerIsStable_data() {
        QTest::addColumn<QString>("html");
        // Each pair is a row name and its raw UTF-8 bytes. These are converted with fromUtf8 when
        // the row is added.
        const char* rows[][2] = {
            {"stray end tag before a tag with a bracket", "</><a<b>"},
            {"stray end tags", "</></></><p>x</p>"},
            {"text before the end of a form", "<form>x</form><ul><form>&lt;=&gt;</form></ul>"},
            {"unclosed form", "<form><img src=a>/"},
            {"plaintext swallows the rest", "<dd><plaintext>a</b><p>&amp;</dd>"},
            {"line end at the start of pre", "<pre>\n\nx</pre><textarea>\n\ny</textarea><pre><col>\n\nz</pre>"},
            {"foster-parented block", "<dd><col><table><dd><li>"},
            {"misnested formatting", "<a href=\"x\"><a href=\"x\"> <table></><a b c=d e='f'>'"},
            {"implicitly closed element", "<dd><p><noscript><dd>x"},
            {"script in comment in script", "<script><frameset><<b><!--<script><dt>"},
            {"cdata outside foreign content", "<li><math><form>]]><![CDATA[<font><title>"},
            {"no-break space in a tag name", "\r\n<a\u00a0'<math>><a"},
            {"attribute with brackets", "<a <thead>--></a>"},
            {"comment and doctype in text", "<p><!x>\f<!DOCTYPE html>&amp</p>"},
            {"vertical tab in a tag name inside svg", "<h><svg><p><i\x0b>"},
            {"vertical tabs in nested names inside math", "<h><math><mi><b\x0b\x0b><i\x0bx y=1>"},
            {"non-ASCII capital in a tag name inside svg", "<h><svg><p><i\xc3\x89>"},
            {"kelvin sign in a tag name inside svg", "<h><svg><p><i\xe2\x84\xaa>"},
            {"sigma in a tag name inside svg", "<h><svg><g><i\xce\xa3></g>x"},
            {"end tag of a line break inside svg", "<td><svg></br>"},
            {"end tag of a line break inside math", "<math></br><td><td>x"},
            {"end tags of a paragraph and a line break in a foreign element",
             "<math><foreignObject><g></p></br>"},
            {"form ended while an element in it is open, then a form", "<form><div></form><form>x"},
            {"forms ended so, each inside the one before",
             "<form><div></form><form><p></form><form><b></form><form><ol></form><form><pre></form><form>x"},
            {"object left open in a marquee, then a link in a link", "<a><marquee><object></marquee><a>"},
            {"marquee left open in an object, then a nobr in a nobr", "<nobr><object><marquee></object><nobr>"},
            {"caption left open in a template, then a link in a link", "<a><template><caption></template><a>"},
            {"end tag of an unknown name closing a formatting element", "<a<table><i></i\x0b><noscript>"},
            {"text ending a form that holds a form of SVG", "<form><label><svg><form></label>x"},
            {"SVG head left open around a template", "<svg><head><foreignObject><font><template>"},
            // SVG and MathML elements named like the HTML elements that set
            // the parser's mode, holding HTML that makes it set the mode again.
            {"formatting after a template in an SVG head", "<svg><head><desc><nobr><template></template>x"},
            {"formatting after a select in a MathML head", "<math><head><mi><b><select></select>x"},
            {"link after a select in an SVG html", "<svg><html><foreignObject><a><select></select><marquee>"},
            {"body after a table in a MathML html", "<math><html><mi><table></table><body>"},
            {"select in a MathML head", "<math><head><mtext><select>"},
            {"SVG head ending after a template",
             "<svg><head><desc><template></template><desc><foreignObject>"},
            {"frameset after a table in a MathML frameset",
             "<math><frameset><mi><mtext><table></table></frameset><frameset>"},
            {"select in an SVG select and template",
             "<template><svg></br><template><select><desc><li><select>"},
            {"form ended in a heading, then a form and a heading", "<form><h1></form><form><h2>"},
            {"implied table parts in a template, apart", "<template><colgroup><tr></table><img><tr>"},
            {"object in a template's cell ended by the cell, then a link in a link",
             "<a><template><td><object></td></template><a>"},
        };
        for (const auto& [name, html] : rows)
            QTest::newRow(name) << QString::fromUtf8(html);
    }
    void writerIsStable() {
        QFETCH(QString, html);
        // The second write is compared with the first, not with the input, because the parser
        // completes and rearranges broken markup.
        const QString once = writtenOnce(html);
        QCOMPARE(writtenOnce(once), once);
    }

    // The same over random strings of hostile pieces (a fixed seed, so a
    // failure can be repeated).
    void writerIsStableOnRandomMarkup() {
        const char* pieces[] = {
            "<", ">", "/", "</", "<a", "<b>", "</b>", "<p>", "</p>", "<table>", "<tr>", "<td>", "</td>", "<svg>",
            "</svg>", "<math>", "<!--", "-->", "<![CDATA[", "]]>", "&", "&amp", "&lt;", "\"", "'", "=", " ", "x",
            "<script>", "</script>", "<style>", "<textarea>", "<title>", "<plaintext>", "<pre>", "\n", "\r\n",
            "<br/>", "<img src=a>", "<a href=\"x\">", "</a>", "<i>", "</i>", "<select>", "<option>", "<noscript>",
            "<iframe>", "<xmp>", "<foreignObject>", "<desc>", "<li>", "<ul>", "<form>", "<button>", "\xc2\xa0",
            "<!DOCTYPE html>", "<?x?>", "<!x>", "<a b c=d e='f'>", "</x y>", "<h1>", "<center>", "<nobr>",
            "<font>", "<dd>", "<dt>", "<caption>", "<col>", "<colgroup>", "<tbody>", "<thead>", "<input>",
            "<image>", "<mi>", "<mglyph>", "<annotation-xml encoding=text/html>", "\t", "\f", "\r",
            "<noembed>", "<noframes>", "<a<b>", "<h>", "<i\x0b>", "</i\x0b>", "<i\xc3\x89>", "<g>", "</>", "<=>", "< p>", "<p/>", "<div/>", "<svg/>", "<path/>", "<template>", "</template>", "<head>", "</head>", "<body>", "<html>", "<frameset>", "</body>", "</br>", "</p>"};
        // A fixed seed makes the 20000 inputs the same on every run.
        std::mt19937 rng(15);
        for (int i = 0; i < 20000; ++i) {
            QString html;
            // Each input joins one to eight pieces.
            const int n = 1 + int(rng() % 8);
            for (int k = 0; k < n; ++k)
                html += QString::fromUtf8(pieces[rng() % std::size(pieces)]);
            // Markup the parser gives up on is refused, never a crash; what
            // the writer gives is read back.
            const QString problem = unstableWriting(html);
            // QFAIL stops at the first unstable input.
            if (!problem.isEmpty()) QFAIL(qPrintable(problem));
        }
    }

    // Nested forms, tables, paragraphs, links, lists and the like, left open
    // and misnested at random (a fixed seed, so a failure can be repeated):
    // the written text reads back and is written again the same.
    void writerIsStableOnNestedMarkup() {
        // A different fixed seed from the flat random test. Each case starts at depth 0.
        std::mt19937 rng(47);
        for (int i = 0; i < 20000; ++i) {
            const QString problem = unstableWriting(randomNested(rng, 0));
            if (!problem.isEmpty()) QFAIL(qPrintable(problem));
        }
    }

    // Misnested foreign content on which the installed parser fails an
    // assertion: refused with a message, and the next parse works.
    void parserFailureIsRefused_data() {
        QTest::addColumn<QString>("html");
        QTest::newRow("math") << QStringLiteral("<math><head><mi><table></table></mi></head></math>");
        QTest::newRow("math, break") << QStringLiteral("<math><head><br/><mi><table></table></mi></head></math>");
        QTest::newRow("svg") << QStringLiteral(
            "<svg>&lt;<center><head><script><title><table></table></title></script></head></center></svg>");
    }
    void parserFailureIsRefused() {
        QFETCH(QString, html);
        // Both a whole parse and setInnerHtml must throw HtmlTooDeepError for this markup.
        QVERIFY_THROWS_EXCEPTION(HtmlTooDeepError, HtmlDoc::parseFragment(html));
        HtmlDoc doc = HtmlDoc::parseFragment(QStringLiteral("<p id=\"a\">uno</p>"));
        QVERIFY_THROWS_EXCEPTION(HtmlTooDeepError, doc.firstElementById(QStringLiteral("a"))->setInnerHtml(html));
        // A failed setInnerHtml leaves the document as it was.
        QCOMPARE(doc.toHtml(), QStringLiteral("<p id=\"a\">uno</p>"));
        // A later ordinary parse still works after a failure.
        QCOMPARE(writtenOnce(QStringLiteral("<p>dos</p>")), QStringLiteral("<p>dos</p>"));
    }

    // An unchanged fragment is written back as the program wrote it.
    void roundTrip_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        // For these rows the written text must equal the input byte for byte.
        auto same = [](const char* name, const QString& html) { QTest::newRow(name) << html << html; };
        same("figure",
             QStringLiteral(
                 "<div class=\"divImg\"><img alt=\"Diagrama de flujo\" class=\"respImg\" id=\"Img12\" "
                 "src=\"/home/u/Pro/P0001/I00012.png\"/><div class=\"footImg\"><span id=\"FgImg12\" "
                 "style=\"font-weight:bold;\">Fig [n].</span><span id=\"TiImg12\">Diagrama de "
                 "flujo</span></div></div>"));
        same("accented path with spaces",
             QStringLiteral("<p><img class=\"respImg\" src=\"/home/josé/Mis documentos/Año 2024/I00003.png\" "
                            "align=\"left\"></p>"));
        same("nbsp paragraph before html5 blocks",
             QStringLiteral(
                 "<p>&nbsp;</p><section><header><p>Título</p></header><article>x</article></section>"
                 "<p>&nbsp;</p><figure><figcaption>c</figcaption></figure>"));
        same("nested tables without tbody",
             QStringLiteral(
                 "<table id=\"Tbn3\" class=\"Tbn3\" style=\"width: 80%\"><tr><td><table "
                 "class=\"in\"><tr><td>a</td><td>&nbsp;</td></tr></table></td></tr><tr "
                 "class=\"TitleList\"><td colspan=\"3\"><span style=\"font-weight:bold;\"id=\"lTb3\">"
                 "Table [n].</span><span id=\"tTb3\">Datos</span></td></tr></table>"));
        same("table with explicit tbody and thead",
             QStringLiteral(
                 "<table><thead><tr><th>h</th></tr></thead><tbody><tr><td>1</td></tr></tbody></table>"));
        // SVG names and attributes keep their mixed case (linearGradient, viewBox), and
        // self-closed tags stay self-closed.
        same("inline svg keeps its case and self-closed tags",
             QStringLiteral(
                 "<p>a</p><svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\" "
                 "width=\"10\"><defs><linearGradient id=\"g1\"><stop offset=\"0\"/></linearGradient>"
                 "</defs><path d=\"M0 0L10 10\" stroke=\"#000\"/><foreignObject width=\"5\"><p>t</p>"
                 "</foreignObject><text x=\"1\" y=\"2\">Año &lt;1&gt;</text></svg>"));
        same("entities kept as written",
             QStringLiteral("<p>a &amp; b &lt;c&gt; &copy; &quot;q&quot; &#39;s&#39; caf&eacute;</p>"));
        same("code listing",
             QStringLiteral("<pre class=\"Code\" id=\"PCO9\"><span class=\"pasKey\">begin</span>\r\n  x := "
                            "&apos;a&apos;;\r\n<span class=\"pasKey\">end</span>;</pre>"));
        // Duplicate ids are kept as written; neither element is dropped or renamed.
        same("duplicate ids", QStringLiteral("<p id=\"a\">1</p><p id=\"a\">2</p>"));
        same("math", QStringLiteral("<p><math><mi>x</mi><mo>=</mo><mn>2</mn></math></p>"));
        same("math holding HTML",
             QStringLiteral("<p><math display=\"block\"><mtext>si <b>n</b></mtext><mo>&gt;</mo><mn>0</mn>"
                            "<semantics><mi>y</mi><annotation-xml encoding=\"text/html\"><span>y</span>"
                            "<table><tr><td>1</td></tr></table></annotation-xml></semantics></math></p>"));
        same("svg holding HTML",
             QStringLiteral("<svg viewBox=\"0 0 9 9\"><title>T</title><desc>D <i>x</i></desc><foreignObject>"
                            "<div><select><option>a</option></select><table><tr><td>1</td></tr></table>"
                            "<template><p>t</p></template></div></foreignObject></svg>"));
        same("comment and bare attribute",
             QStringLiteral("<!-- nota --><table><tr><td nowrap>x</td></tr></table>"));
        // Bracketed fields inside text are plain text to the parser and come back unchanged.
        same("replacement and field tags", QStringLiteral("<p>[#Versión#] y [|3|] y [|4|Sí|]</p>"));
        same("link with spaces",
             QStringLiteral("<a href=\"file:///home/u/Mis docs/índice.html#TIT12\">ir</a>"));
        // What the parser has to complete is written out whole.
        QTest::newRow("implied end tags")
            << QStringLiteral("<p>uno<p>dos<ul><li>a<li>b</ul>")
            << QStringLiteral("<p>uno</p><p>dos</p><ul><li>a</li><li>b</li></ul>");
        // The slash on an HTML div is ignored, so the div stays open and swallows the paragraph.
        QTest::newRow("html div cannot close itself")
            << QStringLiteral("<div/><p>x</p>") << QStringLiteral("<div><p>x</p></div>");
        // An empty input gives an empty output.
        QTest::newRow("empty") << QString() << QString();
    }
    void roundTrip() {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        HtmlDoc d = HtmlDoc::parseFragment(html);
        QCOMPARE(d.toHtml(), expected);
        // Writing is stable.
        QCOMPARE(HtmlDoc::parseFragment(d.toHtml()).toHtml(), expected);
    }

    void wholeDocument() {
        const QString html = QStringLiteral("<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><style>p "
                                            "> b { color: red; }</style></head>"
                                            "<body><p>x</p></body></html>");
        // A whole-document parse keeps the doctype, the CRLF after it and the explicit html, head
        // and body as written.
        HtmlDoc d = HtmlDoc::parse(html);
        QCOMPARE(d.toHtml(), html);
        QVERIFY(d.body());
        // body() gives the body element, and its inner HTML excludes the body tags.
        QCOMPARE(d.body()->innerHtml(), QStringLiteral("<p>x</p>"));
        // Implied html, head and body are not written.
        QCOMPARE(HtmlDoc::parse(QStringLiteral("<p>a</p>")).toHtml(), QStringLiteral("<p>a</p>"));
    }

    // Changed elements are written from the tree: values escaped, paths kept, void elements.
    void changedMarkup_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("attr");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // Once an element is changed, its single-quoted and unquoted values are written with
        // double quotes. Inside a value, & and " are escaped but < and > are not.
        QTest::newRow("path with spaces and accents")
            << QStringLiteral("<img id=\"Img1\" src='/a b/ñ.png' class=respImg>") << "Img1"
            << "alt" << QStringLiteral("Año & \"x\" <y>")
            << QStringLiteral(
                   "<img id=\"Img1\" src=\"/a b/ñ.png\" class=\"respImg\" alt=\"Año &amp; &quot;x&quot; "
                   "<y>\">");
        // The new style value stays in its original place between id and class. A no-break space
        // in a value is written as &nbsp;.
        QTest::newRow("value replaced in place")
            << QStringLiteral("<table><tr><td id=\"c\" style=\"x\" class=\"k\">&nbsp;</td></tr></table>")
            << "c"
            << "style" << QStringLiteral("width:\u00A010%")
            << QStringLiteral("<td id=\"c\" style=\"width:&nbsp;10%\" class=\"k\">&nbsp;</td>");
        // An added attribute goes after the existing ones, and the SVG element stays self-closed.
        QTest::newRow("self-closed svg element")
            << QStringLiteral("<svg><rect id=\"r\" width=\"1\"/></svg>") << "r"
            << "height"
            << "2" << QStringLiteral("<rect id=\"r\" width=\"1\" height=\"2\"/>");
        // Adding an attribute leaves viewBox in its mixed case.
        QTest::newRow("svg attribute case")
            << QStringLiteral("<svg id=\"s\" viewBox=\"0 0 1 1\"></svg>") << "s"
            << "width"
            << "3" << QStringLiteral("<svg id=\"s\" viewBox=\"0 0 1 1\" width=\"3\"></svg>");
        // The xlink:href prefix and its value with a space are kept.
        QTest::newRow("xlink") << QStringLiteral("<svg><image id=\"i\" xlink:href=\"/a b.png\"/></svg>")
                               << "i"
                               << "x"
                               << "0" << QStringLiteral("<image id=\"i\" xlink:href=\"/a b.png\" x=\"0\"/>");
    }
    void changedMarkup() {
        QFETCH(QString, html);
        QFETCH(QString, id);
        QFETCH(QString, attr);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        HtmlDoc d = HtmlDoc::parseFragment(html);
        HtmlNode* el = d.firstElementById(id);
        // Guards the dereference below: a missing id gives null.
        QVERIFY(el);
        el->setAttribute(attr, value);
        QCOMPARE(el->outerHtml(), expected);
        // attribute() returns the value unescaped, exactly as it was set.
        QCOMPARE(el->attribute(attr), value);
    }

    void textAndEntities() {
        HtmlDoc d = HtmlDoc::parseFragment(
            QStringLiteral("<p id=\"p\">a &amp; b &lt;c&gt; &copy;&nbsp;<b>negrita</b><!--no--></p>"));
        HtmlNode* p = d.firstElementById(QStringLiteral("p"));
        // text() decodes entities and joins descendant text. The comment adds nothing.
        QCOMPARE(p->text(), QStringLiteral("a & b <c> ©\u00A0negrita"));
        p->setText(QStringLiteral("x < y & \u00A0z \"q\""));
        // Setting text escapes < and &, and writes the no-break space as &nbsp;. Double quotes in
        // text are left as they are.
        QCOMPARE(p->outerHtml(), QStringLiteral("<p id=\"p\">x &lt; y &amp; &nbsp;z \"q\"</p>"));
        // Raw text in style elements is not escaped.
        HtmlDoc s = HtmlDoc::parseFragment(QStringLiteral("<style id=\"s\">a</style>"));
        s.firstElementById(QStringLiteral("s"))->setText(QStringLiteral("p > b { content: \"&\"; }"));
        // The raw text of a style element is written without escaping.
        QCOMPARE(s.toHtml(), QStringLiteral("<style id=\"s\">p > b { content: \"&\"; }</style>"));
    }

    void walkAndFind() {
        HtmlDoc d =
            HtmlDoc::parseFragment(QStringLiteral("<div id=\"x\"><p id=\"Img1\">1</p><table><tr><td><span "
                                                  "id=\"Img12\">2</span></td></tr></table></div>"
                                                  "<p id=\"Img12\">dup</p><p ID=\"img12\">case</p>"));
        QStringList order;
        // elements() lists elements in document order, parents before children. This includes the
        // tbody that the parser adds inside the table.
        for (HtmlNode* n : d.elements())
            order << n->tag();
        QCOMPARE(order, QStringList({"div", "p", "table", "tbody", "tr", "td", "span", "p", "p"}));
        // First of duplicates; ids compared exactly.
        QCOMPARE(d.firstElementById(QStringLiteral("Img12"))->tag(), QStringLiteral("span"));
        // "img12" matches the element whose attribute name is written ID, so attribute names are
        // matched without case while values are matched exactly.
        QCOMPARE(d.firstElementById(QStringLiteral("img12"))->text(), QStringLiteral("case"));
        // A prefix of an id does not match.
        QVERIFY(!d.firstElementById(QStringLiteral("Img")));
        QVERIFY(!d.firstElementById(QString()));
        // Stopping the walk.
        int seen = 0;
        // Returning false from the callback stops the walk. The count of 3 (div, p, table) shows
        // that the call that returns false is counted and nothing after it is visited.
        d.root()->forEachElement([&](HtmlNode* n) {
            ++seen;
            return n->tag() != QLatin1String("table");
        });
        QCOMPARE(seen, 3);
    }

    void innerOuterReplace() {
        HtmlDoc d = HtmlDoc::parseFragment(QStringLiteral(
            "<p>a</p><div id=\"d\" class=\"k\"><b>x</b></div><table id=\"t\"><tr><td>1</td></tr>"
            "</table><p>z</p>"));
        HtmlNode* div = d.firstElementById(QStringLiteral("d"));
        QCOMPARE(div->innerHtml(), QStringLiteral("<b>x</b>"));
        // The new inner HTML is parsed, so its entity stays an entity in the output.
        div->setInnerHtml(QStringLiteral("<i>nuevo</i> &amp; más"));
        QCOMPARE(div->outerHtml(), QStringLiteral("<div id=\"d\" class=\"k\"><i>nuevo</i> &amp; más</div>"));
        // Rows parsed in the context of a table body.
        HtmlNode* tbody = d.firstElementById(QStringLiteral("t"))->child(0);
        QCOMPARE(tbody->tag(), QStringLiteral("tbody"));
        tbody->setInnerHtml(QStringLiteral("<tr><td>9</td></tr>"));
        // The implied tbody is still not written after its content changes.
        QCOMPARE(d.firstElementById(QStringLiteral("t"))->outerHtml(),
                 QStringLiteral("<table id=\"t\"><tr><td>9</td></tr></table>"));
        // replaceWith parses the markup and returns the new element, which is reachable by its id.
        HtmlNode* rep = div->replaceWith(QStringLiteral("<pre class=\"Code\" id=\"PCO4\">y</pre>"));
        QVERIFY(rep);
        QCOMPARE(rep->id(), QStringLiteral("PCO4"));
        // remove() takes the table out of the tree.
        d.firstElementById(QStringLiteral("t"))->remove();
        QCOMPARE(d.toHtml(), QStringLiteral("<p>a</p><pre class=\"Code\" id=\"PCO4\">y</pre><p>z</p>"));
        // A link turned into a span keeps its attributes and content.
        HtmlDoc link =
            HtmlDoc::parseFragment(QStringLiteral("<p><A ID=\"l\" HREF=\"#TIT3\">ir <b>ya</b></A></p>"));
        // Tag and attribute names were lowercased on parsing. setTag also writes the new name in
        // lower case and keeps the attributes and children.
        link.firstElementById(QStringLiteral("l"))->setTag(QStringLiteral("SPAN"));
        QCOMPARE(link.toHtml(), QStringLiteral("<p><span id=\"l\" href=\"#TIT3\">ir <b>ya</b></span></p>"));
        // unwrap puts the element's children in its place, so its text stays and its id is gone.
        d.firstElementById(QStringLiteral("PCO4"))->unwrap();
        QCOMPARE(d.toHtml(), QStringLiteral("<p>a</p>y<p>z</p>"));
        QVERIFY(d.firstElementById(QStringLiteral("PCO4")) == nullptr);
    }

    // Splicing changes only the element's own bytes.
    void splice_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("expected");
        // Uppercase tags, unquoted and single-quoted values, a CRLF and named entities around the
        // element all survive splicing unchanged, unlike a write from the tree.
        const QString around = QStringLiteral("<P CLASS=x>uno &eacute;</P>\r\n<br/> <img src='/a b/ñ.png'>");
        QTest::newRow("table") << around + "<table id=\"Tbn1\"><tr><td>1</td></tr></table>  <p>fin&nbsp;</p>"
                               << "Tbn1" << QStringLiteral("<table id=\"Tbn1\"><tr><td>2</td></tr></table>")
                               << around + "<table id=\"Tbn1\"><tr><td>2</td></tr></table>  <p>fin&nbsp;</p>";
        QTest::newRow("void element") << QStringLiteral("<p>a<img id=\"Img3\" src=\"x.png\">b</p>") << "Img3"
                                      << QStringLiteral("<img id=\"Img3\" src=\"ñ y.png\">")
                                      << QStringLiteral("<p>a<img id=\"Img3\" src=\"ñ y.png\">b</p>");
        QTest::newRow("self-closed in svg")
            << QStringLiteral("<svg><rect id=\"r\"/><rect/></svg>") << "r" << QStringLiteral("<circle/>")
            << QStringLiteral("<svg><circle/><rect/></svg>");
        // Multibyte text before the element checks that its source position is counted in the
        // right units.
        QTest::newRow("nested, after multibyte text")
            << QStringLiteral("<p>ñandú €</p><div><pre id=\"PCO2\" class=Code>a<b>b</b></pre>ç</div>")
            << "PCO2" << QStringLiteral("<pre class=\"Code\" id=\"PCO2\">z</pre>")
            << QStringLiteral("<p>ñandú €</p><div><pre class=\"Code\" id=\"PCO2\">z</pre>ç</div>");
    }
    void splice() {
        QFETCH(QString, html);
        QFETCH(QString, id);
        QFETCH(QString, replacement);
        QFETCH(QString, expected);
        HtmlDoc d = HtmlDoc::parseFragment(html);
        bool ok = false;
        // spliceOuterHtml returns the whole document text with only the element's source span
        // replaced.
        QCOMPARE(d.spliceOuterHtml(d.firstElementById(id), replacement, &ok), expected);
        // ok is set to true on success.
        QVERIFY(ok);
    }

    // Very deep nesting is laid out flat below a fixed depth, as a browser does:
    // no element or text is lost and no walk of the tree runs deep.
    void deepNesting() {
        // 3000 nested divs plus one inner b make 3001 elements.
        const int n = 3000;
        QString html;
        for (int i = 0; i < n; ++i)
            html += QStringLiteral("<div>");
        html += QStringLiteral("<b id=\"fin\">x</b>");
        HtmlDoc d = HtmlDoc::parseFragment(html);
        const QList<HtmlNode*> all = d.elements();
        QCOMPARE(all.size(), n + 1);
        int deepest = 0;
        for (HtmlNode* e : all) {
            int depth = 0;
            // The depth counts every ancestor, up to and including the node with no parent.
            for (HtmlNode* p = e; p; p = p->parent())
                ++depth;
            deepest = std::max(deepest, depth);
        }
        QVERIFY2(deepest < 1000, qPrintable(QString::number(deepest)));
        QVERIFY(d.firstElementById(QStringLiteral("fin")));
        QCOMPARE(d.root()->text(), QStringLiteral("x"));
        // Each div is written with its end tag, 5 + 6 = 11 characters, and `<b id="fin">x</b>` is
        // 17 characters, so no element is dropped from the output.
        QCOMPARE(d.toHtml().size(), n * 11 + 17);
    }

    // Markup that would make the parser's memory or time grow with the square
    // of its nesting is refused before parsing, with a message; ordinary and
    // merely untidy markup is read.
    void nestingGuard_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("refused");
        // Repeats s n times and puts the repeat's index in place of %n. For example, times("<b
        // class=\"c%n\"><p>x", 2) gives `<b class="c0"><p>x<b class="c1"><p>x`.
        auto times = [](const QString& s, int n) {
            QString out;
            for (int i = 0; i < n; ++i)
                out += QString(s).replace(QStringLiteral("%n"), QString::number(i));
            return out;
        };
        // 10001 nested divs are refused whether or not they are closed.
        QTest::newRow("unclosed divs beyond the limit") << times(QStringLiteral("<div>"), 10001) << true;
        QTest::newRow("closed divs beyond the limit")
            << times(QStringLiteral("<div>"), 10001) + times(QStringLiteral("</div>"), 10001) << true;
        // Bold elements with distinct classes, each left open before a paragraph, are refused at
        // 3000. The single bold and the same-font rows below are accepted.
        QTest::newRow("unclosed bold before paragraphs")
            << times(QStringLiteral("<b class=\"c%n\"><p>x"), 3000) << true;
        QTest::newRow("unclosed fonts before blocks, upper case")
            << times(QStringLiteral("<FONT SIZE=\"%n\"><DIV>x</DIV>"), 3000) << true;
        QTest::newRow("nesting within the limit")
            << times(QStringLiteral("<div>"), 3000) + QStringLiteral("x") +
                   times(QStringLiteral("</div>"), 3000)
            << false;
        QTest::newRow("one open bold before many paragraphs")
            << QStringLiteral("<b>") + times(QStringLiteral("<p>x"), 20000) << false;
        QTest::newRow("anchors never closed")
            << times(QStringLiteral("<a name=\"n%n\"></a><p><a name=\"m%n\">x</p><p>y"), 3000) << false;
        QTest::newRow("the same font opened in every paragraph")
            << times(QStringLiteral("<p><font face=\"Arial\">x"), 5000) << false;
        QTest::newRow("unclosed bold in many cells")
            << QStringLiteral("<table><tr>") + times(QStringLiteral("<td><b>x"), 5000) << false;
        QTest::newRow("unclosed paragraphs and items")
            << times(QStringLiteral("<p>a<ul><li>b</ul>"), 20000) << false;
        // Tags inside script text, a comment or an attribute value are not counted toward the
        // limit.
        QTest::newRow("tags inside a script, a comment and attributes")
            << QStringLiteral("<script>") + times(QStringLiteral("<div>"), 20000) +
                   QStringLiteral("</script><!--") + times(QStringLiteral("<div>"), 20000) +
                   QStringLiteral("--><p title=\"") + times(QStringLiteral("<div>"), 20000) +
                   QStringLiteral("\">x</p>")
            << false;
        // Self-closed SVG elements do not nest, so 20000 of them are read.
        QTest::newRow("self-closed svg elements")
            << QStringLiteral("<svg>") + times(QStringLiteral("<g/>"), 20000) + QStringLiteral("</svg>")
            << false;
    }
    void nestingGuard() {
        QFETCH(QString, html);
        QFETCH(bool, refused);
        bool thrown = false;
        try {
            HtmlDoc d = HtmlDoc::parseFragment(html);
            // Markup that is accepted must yield at least one element.
            QVERIFY(!d.elements().isEmpty());
        } catch (const HtmlTooDeepError& e) {
            thrown = true;
            // The message must mention HTML.
            QVERIFY(QString::fromUtf8(e.what()).contains(QStringLiteral("HTML")));
        }
        QCOMPARE(thrown, refused);
        // The other ways into the parser are guarded alike.
        if (refused) {
            // The same markup is refused through a whole-document parse.
            QVERIFY_THROWS_EXCEPTION(HtmlTooDeepError, HtmlDoc::parse(QStringLiteral("<body>") + html));
            HtmlDoc d = HtmlDoc::parseFragment(QStringLiteral("<div id=\"d\">x</div>"));
            HtmlNode* div = d.firstElementById(QStringLiteral("d"));
            QVERIFY_THROWS_EXCEPTION(HtmlTooDeepError, div->setInnerHtml(html));
            // A refused setInnerHtml leaves the document unchanged.
            QCOMPARE(d.toHtml(), QStringLiteral("<div id=\"d\">x</div>"));
            QVERIFY_THROWS_EXCEPTION(HtmlTooDeepError, div->replaceWith(html));
            // A refused replaceWith also leaves the document unchanged.
            QCOMPARE(d.toHtml(), QStringLiteral("<div id=\"d\">x</div>"));
        }
    }

    void spliceRefused() {
        // The end of an element closed by the parser is not known.
        HtmlDoc d = HtmlDoc::parseFragment(QStringLiteral("<p id=\"a\">uno<p>dos"));
        // ok starts at true, so reading false afterwards proves the call wrote it.
        bool ok = true;
        // A refused splice returns an empty string.
        QVERIFY(d.spliceOuterHtml(d.firstElementById(QStringLiteral("a")), QStringLiteral("<p>x</p>"), &ok)
                    .isEmpty());
        QVERIFY(!ok);
        // Elements made after parsing, or of another document.
        HtmlDoc e = HtmlDoc::parseFragment(QStringLiteral("<div id=\"d\"></div>"));
        // Elements made by setInnerHtml have no source position, so they cannot be spliced.
        e.firstElementById(QStringLiteral("d"))->setInnerHtml(QStringLiteral("<b id=\"b\">x</b>"));
        e.spliceOuterHtml(e.firstElementById(QStringLiteral("b")), QStringLiteral("y"), &ok);
        QVERIFY(!ok);
        HtmlDoc other = HtmlDoc::parseFragment(QStringLiteral("<div id=\"d\"></div>"));
        // An element from another document, or null, is refused in the same way.
        e.spliceOuterHtml(other.firstElementById(QStringLiteral("d")), QStringLiteral("y"), &ok);
        QVERIFY(!ok);
        e.spliceOuterHtml(nullptr, QStringLiteral("y"), &ok);
        QVERIFY(!ok);
    }
};

// Runs the slots under a core application with no GUI.
QTEST_GUILESS_MAIN(TestHtmlDoc)
#include "tst_htmldoc.moc"
