#include "main/document/Export.Markdown.Html.h"

#include "main/document/Export.Files.h"
#include "platform/HtmlDoc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

const QLatin1String kCrLf("\r\n");

bool IsBlockTag(const QString& tag) {
    static const QSet<QString> tags = {
        "p",  "div", "section", "article", "header", "footer", "main",  "aside", "figure", "figcaption", "h1",
        "h2", "h3",  "h4",      "h5",      "h6",     "ul",     "ol",    "li",    "table",  "thead",      "tbody",
        "tfoot", "tr", "td",    "th",      "blockquote", "pre", "hr",   "dl",    "dt",     "dd"};
    return tags.contains(tag);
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

int HeadingLevel(const QString& tag) {
    if (tag.size() == 2 && tag.at(0) == u'h' && tag.at(1) >= u'1' && tag.at(1) <= u'6')
        return tag.at(1).unicode() - u'0';
    return 0;
}

bool StartsWithNoCase(const QString& s, QLatin1String prefix) {
    return s.startsWith(prefix, Qt::CaseInsensitive);
}

// The rows of a table: its tr descendants, without those of nested tables.
void Filas(const HtmlNode* n, QList<const HtmlNode*>& rows) {
    for (int i = 0; i < n->childCount(); ++i) {
        const HtmlNode* c = n->child(i);
        if (!c->isElement()) continue;
        const QString t = TagOf(c);
        if (t == u"tr") rows.append(c);
        else if (t != u"table") Filas(c, rows);
    }
}

int CellCount(const HtmlNode* row) {
    int count = 0;
    for (int i = 0; i < row->childCount(); ++i)
        if (IsCell(row->child(i))) ++count;
    return count;
}

// The lines of a text as a string list takes them: a last line end does not
// start another line.
QStringList Lines(const QString& text) {
    QStringList lines = ExportFiles::CrLf(text).split(kCrLf);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace

THtmlAMarkdown::THtmlAMarkdown(const QString& aBaseImg, const QString& aDestinoImg, const QString& aRelImg,
                               QHash<QString, QString>& aCopiadas, QStringList& aAvisos)
    : fBaseImg(aBaseImg), fDestinoImg(aDestinoImg), fRelImg(aRelImg), fCopiadas(aCopiadas), fAvisos(aAvisos) {}

QString THtmlAMarkdown::Convierte(const QString& aHtml) {
    fMd.clear();
    fHayContenido = false;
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

void THtmlAMarkdown::Hijos(const HtmlNode* n, const QString& p) {
    for (int i = 0; i < n->childCount(); ++i)
        Nodo(n->child(i), p);
}

void THtmlAMarkdown::Bloque(const QString& line) {
    if (fHayContenido) fMd += kCrLf;
    fMd += line;
    fMd += kCrLf;
    fHayContenido = true;
}

void THtmlAMarkdown::Parrafo(const QString& x, const QString& p) {
    const QString t = x.trimmed();
    if (t.isEmpty()) return;
    Bloque(p + t);
}

void THtmlAMarkdown::Nodo(const HtmlNode* n, const QString& p) {
    switch (n->type()) {
    case HtmlNode::Text:
    case HtmlNode::CData:
        Parrafo(EscapaMarkdown(ColapsaEspacios(n->text())), p);
        return;
    case HtmlNode::Element:
        break;
    default:
        return;
    }
    const QString tag = TagOf(n);
    if (tag == u"script" || tag == u"style" || tag == u"head" || tag == u"meta" || tag == u"link" || tag == u"br")
        return;
    if (const int level = HeadingLevel(tag)) {
        const QString x = EnLinea(n, false).trimmed();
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
    if (tag == u"p") {
        Parrafo(EnLinea(n, false), p);
        return;
    }
    const bool container = IsBlockTag(tag) || tag == u"body" || tag == u"html" || tag == u"center" || tag == u"form";
    if (container) {
        for (int i = 0; i < n->childCount(); ++i) {
            if (IsBlockTag(TagOf(n->child(i)))) {
                Hijos(n, p);
                return;
            }
        }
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
    const QString fence = QStringLiteral("```");
    QString block = p + fence + language;
    for (const QString& line : Lines(n->text()))
        block += kCrLf + p + line;
    block += kCrLf + p + fence;
    Bloque(block);
}

void THtmlAMarkdown::Lista(const HtmlNode* n, const QString& p, bool ordered) {
    int number = 0;
    for (int i = 0; i < n->childCount(); ++i) {
        const HtmlNode* item = n->child(i);
        if (TagOf(item) != u"li") continue;
        ++number;
        const QString x = EnLinea(item, true).trimmed();
        const QString marker = ordered ? QString::number(number) + QStringLiteral(". ") : QStringLiteral("- ");
        Bloque(p + marker + x);
        for (int j = 0; j < item->childCount(); ++j) {
            const HtmlNode* sub = item->child(j);
            const QString t = TagOf(sub);
            if (IsList(t)) Lista(sub, p + QStringLiteral("  "), t == u"ol");
        }
    }
}

QString THtmlAMarkdown::TextoCelda(const HtmlNode* cell) {
    QString t = EnLinea(cell, false).trimmed();
    t.replace(QLatin1Char('|'), QLatin1String("\\|"));
    t.replace(kCrLf, QLatin1String(" "));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return t;
}

void THtmlAMarkdown::Tabla(const HtmlNode* n, const QString& p) {
    QList<const HtmlNode*> rows;
    Filas(n, rows);
    int columns = 0;
    for (const HtmlNode* row : rows)
        columns = std::max(columns, CellCount(row));
    if (columns == 0) return;
    QString block;
    bool first = true;
    for (const HtmlNode* row : rows) {
        QString line = QStringLiteral("|");
        int cells = 0;
        for (int i = 0; i < row->childCount(); ++i) {
            const HtmlNode* c = row->child(i);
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

QString THtmlAMarkdown::EnLinea(const HtmlNode* n, bool skipLists) {
    QString out;
    EnLineaA(n, skipLists, out);
    return out;
}

void THtmlAMarkdown::EnLineaA(const HtmlNode* n, bool skipLists, QString& out) {
    for (int i = 0; i < n->childCount(); ++i) {
        const HtmlNode* c = n->child(i);
        if (c->type() == HtmlNode::Text || c->type() == HtmlNode::CData) {
            out += EscapaMarkdown(ColapsaEspacios(c->text()));
            continue;
        }
        if (!c->isElement()) continue;
        const QString tag = TagOf(c);
        if (skipLists && IsList(tag)) continue;
        auto wrapped = [&](QLatin1String mark) {
            const QString x = EnLinea(c, skipLists).trimmed();
            if (!x.isEmpty()) out += mark + x + mark;
        };
        if (tag == u"b" || tag == u"strong") {
            wrapped(QLatin1String("**"));
        } else if (tag == u"i" || tag == u"em") {
            wrapped(QLatin1String("*"));
        } else if (tag == u"s" || tag == u"del" || tag == u"strike") {
            wrapped(QLatin1String("~~"));
        } else if (tag == u"code") {
            const QString x = ColapsaEspacios(c->text());
            if (!x.isEmpty()) out += QLatin1Char('`') + x + QLatin1Char('`');
        } else if (tag == u"br") {
            out += QLatin1String("  \r\n");
        } else if (tag == u"img") {
            out += Imagen(c);
        } else if (tag == u"a") {
            const QString href = c->attribute(QStringLiteral("href"));
            QString x = EnLinea(c, skipLists).trimmed();
            if (x.isEmpty()) x = href;
            if (href.isEmpty()) out += x;
            else out += QLatin1Char('[') + x + QStringLiteral("](") + href + QLatin1Char(')');
        } else {
            EnLineaA(c, skipLists, out);
        }
    }
}

QString THtmlAMarkdown::Imagen(const HtmlNode* img) {
    const QString src = img->attribute(QStringLiteral("src")).trimmed();
    if (src.isEmpty()) return {};
    const QString alt = ColapsaEspacios(img->attribute(QStringLiteral("alt")));
    auto ref = [&alt](const QString& target) { return QStringLiteral("![") + alt + QStringLiteral("](") + target + QLatin1Char(')'); };
    if (StartsWithNoCase(src, QLatin1String("http://")) || StartsWithNoCase(src, QLatin1String("https://")) ||
        StartsWithNoCase(src, QLatin1String("data:")) || src.startsWith(QLatin1String("//")))
        return ref(src);

    // A local file: a file address keeps its absolute path; paths written
    // with backslashes are read with slashes.
    QString path = src;
    if (StartsWithNoCase(path, QLatin1String("file://"))) path = path.mid(7);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isRelativePath(path)) path = QDir(fBaseImg).filePath(path);
    path = QDir::cleanPath(path);
    QString name = QFileInfo(path).fileName();
    if (name.isEmpty()) return {};
    if (fDestinoImg.isEmpty()) return ref(fRelImg + name);
    if (!QFileInfo(path).isFile()) {
        fAvisos.append(QStringLiteral("No se encuentra la imagen: ") + path);
        return ref(name);
    }

    // The name in the images folder: free, or already holding this picture.
    const QString sourceName = name;
    const QFileInfo nameInfo(name);
    const QString base = nameInfo.completeBaseName();
    const QString ext = nameInfo.suffix().isEmpty() ? QString() : QLatin1Char('.') + nameInfo.suffix();
    for (int k = 2;; ++k) {
        const auto it = fCopiadas.constFind(name.toLower());
        if (it == fCopiadas.cend()) break;
        if (*it == path) return ref(fRelImg + name);
        name = base + QLatin1Char('_') + QString::number(k) + ext;
    }
    QFile source(path);
    QString error;
    if (!source.open(QIODevice::ReadOnly)) {
        error = source.errorString();
    } else {
        const QByteArray bytes = source.readAll();
        if (source.error() != QFileDevice::NoError) error = source.errorString();
        else ExportFiles::WriteFile(QDir(fDestinoImg).filePath(name), bytes, &error);
    }
    if (!error.isEmpty()) {
        fAvisos.append(QStringLiteral("No se ha podido copiar ") + path + QStringLiteral(": ") + error);
        return ref(sourceName);
    }
    fCopiadas.insert(name.toLower(), path);
    return ref(fRelImg + name);
}
