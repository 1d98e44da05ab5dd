#include "main/document/Export.Markdown.Html.h"

#include "main/document/Export.Files.h"
#include "main/document/Export.Markdown.Numbers.h"
#include "platform/HtmlDoc.h"

#include <QSet>

namespace {

const QLatin1String kCrLf("\r\n");

// Elements that start a block of their own. Besides the usual block tags,
// the containers that real pages wrap their content in.
bool IsBlockTag(const QString& tag) {
    static const QSet<QString> tags = {
        "p",     "div",   "section", "article", "header", "footer",     "main",    "aside",   "figure",
        "figcaption", "h1", "h2",    "h3",      "h4",     "h5",         "h6",      "ul",      "ol",
        "li",    "table", "thead",   "tbody",   "tfoot",  "tr",         "td",      "th",      "blockquote",
        "pre",   "hr",    "dl",      "dt",      "dd",     "body",       "html",    "center",  "form",
        "nav",   "address", "details", "summary", "fieldset", "caption"};
    return tags.contains(tag);
}

bool IsSkipped(const QString& tag) {
    return tag == u"script" || tag == u"style" || tag == u"head" || tag == u"meta" || tag == u"link" ||
           tag == u"template" || tag == u"title";
}

// Tag names are lower case in the document model; SVG and MathML elements
// keep their own spelling and are compared in lower case here.
QString TagOf(const HtmlNode* n) {
    if (!n->isElement()) return {};
    return n->ns() == HtmlNode::Html ? n->tag() : n->tag().toLower();
}

bool IsList(const QString& tag) {
    return tag == u"ul" || tag == u"ol";
}

bool IsCell(const HtmlNode* n) {
    const QString t = TagOf(n);
    return t == u"td" || t == u"th";
}

bool IsText(const HtmlNode* n) {
    return n->type() == HtmlNode::Text || n->type() == HtmlNode::CData;
}

bool IsBlank(const QString& s) {
    for (const QChar c : s)
        if (!c.isSpace()) return false;
    return true;
}

int HeadingLevel(const QString& tag) {
    if (tag.size() == 2 && tag.at(0) == u'h' && tag.at(1) >= u'1' && tag.at(1) <= u'6')
        return tag.at(1).unicode() - u'0';
    return 0;
}

// A caption row of the program's tables (class TitleList).
bool IsCaptionRow(const HtmlNode* row) {
    const QStringList classes = row->attribute(QStringLiteral("class")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& c : classes)
        if (c.compare(QLatin1String("TitleList"), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Whether an element has a block element below it.
bool ContainsBlock(const HtmlNode* n) {
    for (int i = 0; i < n->childCount(); ++i) {
        const HtmlNode* c = n->child(i);
        if (!c->isElement()) continue;
        if (IsBlockTag(TagOf(c)) || ContainsBlock(c)) return true;
    }
    return false;
}

// The children of a list or a row as a reader sees them: an inline element
// that holds blocks (the parser wraps items and cells in a copy of an anchor
// left open) is looked through.
QList<const HtmlNode*> Through(const HtmlNode* n) {
    QList<const HtmlNode*> out;
    for (int i = 0; i < n->childCount(); ++i) {
        const HtmlNode* c = n->child(i);
        if (c->isElement() && c->ns() == HtmlNode::Html && !IsBlockTag(TagOf(c)) && ContainsBlock(c)) out += Through(c);
        else out.append(c);
    }
    return out;
}

// The rows of a table: its tr descendants, without those of nested tables.
void Filas(const HtmlNode* n, QList<const HtmlNode*>& rows) {
    for (int i = 0; i < n->childCount(); ++i) {
        const HtmlNode* c = n->child(i);
        if (!c->isElement()) continue;
        const QString t = TagOf(c);
        if (t == u"tr") rows.append(c);
        else if (t != u"table" && t != u"caption") Filas(c, rows);
    }
}

int CellCount(const HtmlNode* row) {
    int count = 0;
    for (const HtmlNode* c : Through(row))
        if (IsCell(c)) ++count;
    return count;
}

// Whether a cell holds blocks that a pipe table cannot hold (code, lists,
// tables, quotes, headings).
bool HoldsBlocks(const HtmlNode* n) {
    for (int i = 0; i < n->childCount(); ++i) {
        const HtmlNode* c = n->child(i);
        if (!c->isElement()) continue;
        const QString t = TagOf(c);
        if (t == u"pre" || t == u"table" || t == u"dl" || t == u"blockquote" || t == u"hr" || HeadingLevel(t))
            return true;
        if (IsList(t)) {
            for (int j = 0; j < c->childCount(); ++j)
                if (TagOf(c->child(j)) == u"li") return true;
        }
        if (HoldsBlocks(c)) return true;
    }
    return false;
}

// Whether a cell holds code with a backslash before a bar ("r1\|r2"): a pipe
// table reads that bar as the end of the cell whatever is written, so the
// table is written as HTML.
bool HoldsBarAfterBackslash(const HtmlNode* n) {
    for (int i = 0; i < n->childCount(); ++i) {
        const HtmlNode* c = n->child(i);
        if (!c->isElement()) continue;
        if (TagOf(c) == u"code" ? c->text().contains(QLatin1String("\\|")) : HoldsBarAfterBackslash(c)) return true;
    }
    return false;
}

// The text of a code block as it shows: line breaks and the blocks inside it
// (lines written as divs or list items) start new lines.
void PreText(const HtmlNode* n, QString& out) {
    for (int i = 0; i < n->childCount(); ++i) {
        const HtmlNode* c = n->child(i);
        if (IsText(c)) {
            out += c->text();
            continue;
        }
        if (!c->isElement()) continue;
        const QString t = TagOf(c);
        if (t == u"br") {
            out += QLatin1Char('\n');
        } else if (IsBlockTag(t) && t != u"td" && t != u"th") {
            if (!out.isEmpty() && !out.endsWith(QLatin1Char('\n'))) out += QLatin1Char('\n');
            PreText(c, out);
            if (!out.isEmpty() && !out.endsWith(QLatin1Char('\n'))) out += QLatin1Char('\n');
        } else if (!IsSkipped(t)) {
            PreText(c, out);
        }
    }
}

int LongestRun(const QString& s, QChar c) {
    int longest = 0, run = 0;
    for (const QChar x : s) {
        run = x == c ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

QString RightTrimmed(const QString& s) {
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1) == QLatin1Char(' '))
        --end;
    return s.left(end);
}

// text with first before its first line and rest before every other line
// (an empty line gets rest without its trailing blanks).
QString Prefixed(const QString& text, const QString& first, const QString& rest) {
    const QStringList lines = text.split(kCrLf);
    QString out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) out += kCrLf;
        if (i == 0) out += first + lines[i];
        else if (lines[i].isEmpty()) out += RightTrimmed(rest);
        else out += rest + lines[i];
    }
    return out;
}

// A backslash before what would make a line of text start a heading, a list
// item, a thematic break or a code fence.
QString EscapeLineStart(const QString& line) {
    qsizetype i = 0;
    while (i < line.size() && line.at(i) == QLatin1Char(' '))
        ++i;
    if (i >= line.size()) return line;
    const QChar c = line.at(i);
    if (c == u'#' || c == u'+' || c == u'-' || c == u'=' || (c == u'~' && line.mid(i, 3) == QLatin1String("~~~")))
        return line.left(i) + QLatin1Char('\\') + line.mid(i);
    qsizetype j = i;
    while (j < line.size() && j - i < 10 && line.at(j).isDigit() && line.at(j).unicode() < 128)
        ++j;
    if (j > i && j < line.size() && (line.at(j) == u'.' || line.at(j) == u')') &&
        (j + 1 == line.size() || line.at(j + 1) == u' '))
        return line.left(j) + QLatin1Char('\\') + line.mid(j);
    return line;
}

// An inline code span: a fence of backquotes longer than any run inside.
QString CodeSpan(const QString& x) {
    const QString fence(LongestRun(x, QLatin1Char('`')) + 1, QLatin1Char('`'));
    const bool pad = x.startsWith(QLatin1Char('`')) || x.endsWith(QLatin1Char('`'));
    return pad ? fence + QLatin1Char(' ') + x + QLatin1Char(' ') + fence : fence + x + fence;
}

} // namespace

THtmlAMarkdown::THtmlAMarkdown(const QString& aBaseImg, const QString& aDestinoImg, const QString& aRelImg,
                               QHash<QString, QString>& aCopiadas, QStringList& aAvisos)
    : fImagenes(aBaseImg, aDestinoImg, aCopiadas, aAvisos), fRelImg(aRelImg), fAvisos(aAvisos) {}

void THtmlAMarkdown::SetCarpetasPermitidas(const QStringList& folders) {
    fImagenes.SetAllowedFolders(folders);
}

void THtmlAMarkdown::SetEtiquetas(const QHash<QString, QString>& labels) {
    fEtiquetas = labels;
}

QString THtmlAMarkdown::Convierte(const QString& aHtml) {
    fMd.clear();
    fHayContenido = false;
    fListaAnterior.clear();
    auto div = HtmlNode::makeElement(QStringLiteral("div"));
    div->setInnerHtml(aHtml);
    Hijos(div.get(), QString());
    return fMd;
}

QString THtmlAMarkdown::ColapsaEspacios(const QString& s) {
    QString out;
    out.reserve(s.size());
    bool inSpace = false;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u == u'\t' || u == u'\n' || u == u'\r' || u == u' ' || u == 0x00A0) {
            if (!inSpace) out += QLatin1Char(' ');
            inSpace = true;
        } else {
            out += c;
            inSpace = false;
        }
    }
    return out;
}

QString THtmlAMarkdown::EscapaMarkdown(const QString& s) {
    QString out;
    out.reserve(s.size() + 8);
    for (const QChar c : s) {
        switch (c.unicode()) {
        case u'*':
        case u'<':
        case u'>':
        case u'[':
        case u'\\':
        case u']':
        case u'_':
        case u'`':
            out += QLatin1Char('\\');
            break;
        default:
            break;
        }
        out += c;
    }
    return out;
}

QString THtmlAMarkdown::Destino(const QString& target) {
    bool plain = true;
    for (const QChar c : target)
        if (c == u' ' || c == u'(' || c == u')' || c == u'<' || c == u'>') plain = false;
    if (plain) return target;
    QString t = target;
    t.replace(QLatin1Char('<'), QLatin1String("%3C")).replace(QLatin1Char('>'), QLatin1String("%3E"));
    return QLatin1Char('<') + t + QLatin1Char('>');
}

// ---- blocks ----

void THtmlAMarkdown::Hijos(const HtmlNode* n, const QString& p) {
    Nodes nodes;
    nodes.reserve(n->childCount());
    for (int i = 0; i < n->childCount(); ++i)
        nodes.append(n->child(i));
    Secuencia(nodes, p);
}

// Nodes side by side: each run of text and inline elements is one paragraph,
// each block (and each picture standing between blocks) is written on its own.
// An inline element that holds blocks (an anchor written "<a id=x/>" stays
// open in HTML and takes in what follows) is walked as if it were not there.
void THtmlAMarkdown::Secuencia(const Nodes& nodes, const QString& p) {
    QString run;
    std::function<void(const HtmlNode*)> add = [&](const HtmlNode* c) {
        if (IsText(c)) {
            run += EscapaMarkdown(ColapsaEspacios(c->text()));
            return;
        }
        if (!c->isElement()) return;
        const QString tag = TagOf(c);
        if (IsSkipped(tag)) return;
        if (IsBlockTag(tag) || tag == u"img" || tag == u"svg") {
            Parrafo(run, p);
            run.clear();
            Nodo(c, p);
        } else if (c->ns() == HtmlNode::Html && ContainsBlock(c)) {
            for (int i = 0; i < c->childCount(); ++i)
                add(c->child(i));
        } else {
            EnLineaNodo(c, false, run);
        }
    };
    for (const HtmlNode* c : nodes)
        add(c);
    Parrafo(run, p);
}

void THtmlAMarkdown::Bloque(const QString& text) {
    fListaAnterior.clear();
    if (fHayContenido) fMd += kCrLf;
    fMd += text;
    fMd += kCrLf;
    fHayContenido = true;
}

void THtmlAMarkdown::Parrafo(const QString& x, const QString& p) {
    const QString t = x.trimmed();
    if (t.isEmpty()) return;
    QStringList lines = t.split(kCrLf);
    for (QString& line : lines)
        line = EscapeLineStart(line);
    Bloque(Prefixed(lines.join(kCrLf), p, p));
}

// The Markdown of nodes written as blocks without a prefix, for a list item
// or a table cell to place; the text written so far is kept.
QString THtmlAMarkdown::SubBloques(const Nodes& nodes) {
    const QString saved = fMd;
    const bool savedContent = fHayContenido;
    fMd.clear();
    fHayContenido = false;
    fListaAnterior.clear();
    Secuencia(nodes, QString());
    QString out = fMd;
    fMd = saved;
    fHayContenido = savedContent;
    fListaAnterior.clear();
    while (out.endsWith(kCrLf))
        out.chop(2);
    return out;
}

void THtmlAMarkdown::Nodo(const HtmlNode* n, const QString& p) {
    if (IsText(n)) {
        Parrafo(EscapaMarkdown(ColapsaEspacios(n->text())), p);
        return;
    }
    if (!n->isElement()) return;
    const QString tag = TagOf(n);
    if (IsSkipped(tag) || tag == u"br") return;
    if (const int level = HeadingLevel(tag)) {
        // A heading is one line: its line breaks become blanks.
        QString x = EnLinea(n, false);
        x.replace(QLatin1String("  \r\n"), QLatin1String(" "));
        x = x.trimmed();
        if (!x.isEmpty()) Bloque(p + QString(level, QLatin1Char('#')) + QLatin1Char(' ') + x);
        return;
    }
    if (tag == u"hr") {
        Bloque(p + QStringLiteral("---"));
        return;
    }
    if (tag == u"pre") {
        BloqueCodigo(n, p);
        return;
    }
    if (IsList(tag)) {
        Lista(n, p, tag == u"ol");
        return;
    }
    if (tag == u"table") {
        Tabla(n, p);
        return;
    }
    if (tag == u"blockquote") {
        Hijos(n, p + QStringLiteral("> "));
        return;
    }
    if (tag == u"img") {
        Parrafo(Imagen(n), p);
        return;
    }
    if (tag == u"svg") {
        Parrafo(Dibujo(n), p);
        return;
    }
    if (tag == u"math") {
        Parrafo(Ecuacion(n), p);
        return;
    }
    if (tag == u"p") {
        Parrafo(EnLinea(n, false), p);
        return;
    }
    if (IsBlockTag(tag)) {
        Hijos(n, p);
        return;
    }
    Parrafo(EnLinea(n, false), p);
}

void THtmlAMarkdown::BloqueCodigo(const HtmlNode* n, const QString& p) {
    QString language;
    for (int i = 0; i < n->childCount(); ++i) {
        const HtmlNode* c = n->child(i);
        if (!c->isElement()) continue;
        if (TagOf(c) == u"code") {
            const QString cls = c->attribute(QStringLiteral("class")).toLower();
            const qsizetype at = cls.indexOf(QLatin1String("language-"));
            if (at >= 0) language = cls.mid(at + 9).section(QLatin1Char(' '), 0, 0);
        }
        break;
    }
    QString text;
    PreText(n, text);
    QStringList lines = ExportFiles::CrLf(text).split(kCrLf);
    while (!lines.isEmpty() && IsBlank(lines.last()))
        lines.removeLast();
    // The fence is longer than any run of backquotes in the code.
    int longest = 2;
    for (const QString& line : lines)
        longest = std::max(longest, LongestRun(line, QLatin1Char('`')));
    const QString fence(longest + 1, QLatin1Char('`'));
    QString block = p + fence + language;
    for (const QString& line : lines)
        block += kCrLf + (line.isEmpty() ? RightTrimmed(p) : p + line);
    block += kCrLf + p + fence;
    Bloque(block);
}

// The items of a list, numbered from 1. What real pages put directly inside a
// list between its items (a nested list, a paragraph) belongs to the item before it.
void THtmlAMarkdown::Lista(const HtmlNode* n, const QString& p, bool ordered) {
    // A list right after another of the same kind would be read as part of
    // it: an empty comment keeps them apart.
    const QString kind = p + (ordered ? QStringLiteral("1.") : QStringLiteral("-"));
    if (fListaAnterior == kind) Bloque(p + QStringLiteral("<!-- -->"));
    int number = 0;
    const HtmlNode* item = nullptr;
    Nodes extra;
    auto flush = [&] {
        if (!item) return;
        Elemento(item, extra, p, ordered ? QString::number(number) + QStringLiteral(". ") : QStringLiteral("- "));
        extra.clear();
    };
    for (const HtmlNode* c : Through(n)) {
        if (TagOf(c) == u"li") {
            flush();
            item = c;
            ++number;
            continue;
        }
        if (IsText(c) ? IsBlank(c->text()) : !c->isElement()) continue;
        if (item) extra.append(c);
        else Nodo(c, p);
    }
    flush();
    if (number > 0) fListaAnterior = kind;
}

// One list item: the marker before its first line, the others indented to
// the item's text so that its blocks (nested lists, code, tables) stay in it.
void THtmlAMarkdown::Elemento(const HtmlNode* item, const Nodes& extra, const QString& p, const QString& marker) {
    Nodes nodes;
    for (int i = 0; i < item->childCount(); ++i)
        nodes.append(item->child(i));
    nodes += extra;
    const QString body = SubBloques(nodes);
    if (body.isEmpty()) Bloque(p + marker);
    else Bloque(Prefixed(body, p + marker, p + QString(marker.size(), QLatin1Char(' '))));
}

QString THtmlAMarkdown::TextoCelda(const HtmlNode* cell) {
    QString t = EnLinea(cell, false).trimmed();
    t.replace(QLatin1Char('|'), QLatin1String("\\|"));
    t.replace(kCrLf, QLatin1String(" "));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return t;
}

// A pipe table, or an HTML table with Markdown cells when a cell holds
// blocks. The caption (a caption element or the program's caption row) is a
// paragraph under the table.
void THtmlAMarkdown::Tabla(const HtmlNode* n, const QString& p) {
    QList<const HtmlNode*> all, rows;
    Filas(n, all);
    QStringList captions;
    for (int i = 0; i < n->childCount(); ++i)
        if (TagOf(n->child(i)) == u"caption") captions << EnLinea(n->child(i), false);
    bool blocks = false;
    int columns = 0;
    for (const HtmlNode* row : all) {
        if (IsCaptionRow(row)) {
            captions << EnLinea(row, false);
            continue;
        }
        rows << row;
        columns = std::max(columns, CellCount(row));
        for (const HtmlNode* c : Through(row))
            blocks = blocks || (IsCell(c) && (HoldsBlocks(c) || HoldsBarAfterBackslash(c)));
    }
    if (columns > 0 && blocks) {
        TablaHtml(rows, p);
    } else if (columns > 0) {
        QString block;
        bool first = true;
        for (const HtmlNode* row : rows) {
            QString line = QStringLiteral("|");
            int cells = 0;
            for (const HtmlNode* c : Through(row)) {
                if (!IsCell(c)) continue;
                line += QLatin1Char(' ') + TextoCelda(c) + QStringLiteral(" |");
                ++cells;
            }
            for (; cells < columns; ++cells)
                line += QStringLiteral("  |");
            if (!first) block += kCrLf;
            block += p + line;
            if (first) {
                block += kCrLf + p + QLatin1Char('|');
                for (int i = 0; i < columns; ++i)
                    block += QStringLiteral(" --- |");
                first = false;
            }
        }
        Bloque(block);
    }
    for (const QString& caption : captions)
        Parrafo(caption, p);
}

// Rows and cells as HTML; each cell's content as Markdown between blank
// lines, which Markdown readers take as blocks inside the cell.
void THtmlAMarkdown::TablaHtml(const Nodes& rows, const QString& p) {
    QString html = QStringLiteral("<table>");
    for (const HtmlNode* row : rows) {
        html += kCrLf + QStringLiteral("<tr>");
        for (const HtmlNode* cell : Through(row)) {
            if (!IsCell(cell)) continue;
            const QString tag = TagOf(cell);
            QString open = QLatin1Char('<') + tag;
            for (const char* span : {"colspan", "rowspan"}) {
                bool ok = false;
                const int value = cell->attribute(QLatin1String(span)).trimmed().toInt(&ok);
                if (ok && value > 1) open += QLatin1Char(' ') + QLatin1String(span) + QStringLiteral("=\"") +
                                             QString::number(value) + QLatin1Char('"');
            }
            open += QLatin1Char('>');
            Nodes nodes;
            for (int j = 0; j < cell->childCount(); ++j)
                nodes.append(cell->child(j));
            const QString body = SubBloques(nodes);
            const QString close = QStringLiteral("</") + tag + QLatin1Char('>');
            if (body.isEmpty()) html += kCrLf + open + close;
            else html += kCrLf + open + kCrLf + kCrLf + body + kCrLf + kCrLf + close;
        }
        html += kCrLf + QStringLiteral("</tr>");
    }
    html += kCrLf + QStringLiteral("</table>");
    Bloque(Prefixed(html, p, p));
}

// ---- inline text ----

QString THtmlAMarkdown::EnLinea(const HtmlNode* n, bool skipLists) {
    QString out;
    EnLineaA(n, skipLists, out);
    return out;
}

void THtmlAMarkdown::EnLineaA(const HtmlNode* n, bool skipLists, QString& out) {
    for (int i = 0; i < n->childCount(); ++i)
        EnLineaNodo(n->child(i), skipLists, out);
}

void THtmlAMarkdown::EnLineaNodo(const HtmlNode* c, bool skipLists, QString& out) {
    if (IsText(c)) {
        out += EscapaMarkdown(ColapsaEspacios(c->text()));
        return;
    }
    if (!c->isElement()) return;
    const QString tag = TagOf(c);
    if (IsSkipped(tag) || (skipLists && IsList(tag))) return;
    // A caption label shows the document's number, or nothing.
    const QString id = c->id();
    if (!id.isEmpty() && ItemNumbers::IsLabelId(id)) {
        out += EscapaMarkdown(fEtiquetas.value(id));
        return;
    }
    // Emphasis marks go around the trimmed text; the blanks at its ends stay
    // outside them ("<em>class </em>x" is "*class* x").
    auto wrapped = [&](QLatin1String mark) {
        const QString inner = EnLinea(c, skipLists);
        const QString x = inner.trimmed();
        if (!inner.isEmpty() && inner.front().isSpace()) out += QLatin1Char(' ');
        if (!x.isEmpty()) out += mark + x + mark;
        if (!x.isEmpty() && inner.back().isSpace()) out += QLatin1Char(' ');
    };
    if (tag == u"b" || tag == u"strong") {
        wrapped(QLatin1String("**"));
    } else if (tag == u"i" || tag == u"em") {
        wrapped(QLatin1String("*"));
    } else if (tag == u"s" || tag == u"del" || tag == u"strike") {
        wrapped(QLatin1String("~~"));
    } else if (tag == u"code") {
        const QString x = ColapsaEspacios(c->text());
        if (!x.isEmpty()) out += CodeSpan(x);
    } else if (tag == u"sup" || tag == u"sub") {
        // Markdown has no marks for these; HTML keeps "2<sup>64</sup>" from reading as 264.
        const QString x = EnLinea(c, skipLists).trimmed();
        if (!x.isEmpty()) out += QLatin1Char('<') + tag + QLatin1Char('>') + x + QStringLiteral("</") + tag + QLatin1Char('>');
    } else if (tag == u"br") {
        out += QLatin1String("  \r\n");
    } else if (tag == u"img") {
        out += Imagen(c);
    } else if (tag == u"svg") {
        out += Dibujo(c);
    } else if (tag == u"math") {
        out += Ecuacion(c);
    } else if (tag == u"a") {
        // As emphasis, the blanks at the ends of the text stay outside the link.
        const QString href = c->attribute(QStringLiteral("href"));
        const QString inner = EnLinea(c, skipLists);
        QString x = inner.trimmed();
        if (href.isEmpty()) {
            out += inner;
            return;
        }
        if (!inner.isEmpty() && inner.front().isSpace()) out += QLatin1Char(' ');
        if (x.isEmpty()) x = href;
        out += QLatin1Char('[') + x + QStringLiteral("](") + Destino(href) + QLatin1Char(')');
        if (!inner.trimmed().isEmpty() && inner.back().isSpace()) out += QLatin1Char(' ');
    } else if (IsBlockTag(tag)) {
        // Blocks read as inline text (a cell's paragraphs) keep a blank between them.
        out += QLatin1Char(' ');
        EnLineaA(c, skipLists, out);
        out += QLatin1Char(' ');
    } else {
        EnLineaA(c, skipLists, out);
    }
}
