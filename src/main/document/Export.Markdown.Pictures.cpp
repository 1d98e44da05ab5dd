// The pictures of the Markdown export: pictures with a local file are copied
// into the images folder when they lie in a folder the export may read, and
// inline SVG drawings and the drawings of formulas are written there as
// picture files.
#include "editors/figures/Formula.Core.h"
#include "main/document/Export.Markdown.Html.h"
#include "platform/HtmlDoc.h"

#include <QCryptographicHash>

namespace {

const QLatin1String kXmlDeclaration("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");

QString Ref(const QString& alt, const QString& target) {
    return QStringLiteral("![") + alt + QStringLiteral("](") + THtmlAMarkdown::Destino(target) + QLatin1Char(')');
}

QString XmlEscaped(const QString& s, bool attribute) {
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += attribute ? QLatin1String("&quot;") : QLatin1String("\"");
            break;
        default:
            // Characters XML does not allow are dropped.
            if (c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r') out += c;
            break;
        }
    }
    return out;
}

// An SVG element as a standalone XML file: every element closed, text and
// attributes escaped for XML, the SVG namespaces declared on the root.
void WriteXml(const HtmlNode* n, QString& out, bool root) {
    if (n->type() == HtmlNode::Text || n->type() == HtmlNode::CData) {
        out += XmlEscaped(n->text(), false);
        return;
    }
    if (!n->isElement()) return;
    const QString tag = n->tag();
    out += QLatin1Char('<') + tag;
    if (root) {
        bool hasXmlns = false, hasXlink = false;
        for (const HtmlAttr& a : n->attributes()) {
            if (a.name == u"xmlns") hasXmlns = true;
            if (a.name == u"xmlns:xlink") hasXlink = true;
        }
        if (!hasXmlns) out += QStringLiteral(" xmlns=\"http://www.w3.org/2000/svg\"");
        // Any element of the drawing may use xlink: the root declares it.
        if (!hasXlink) out += QStringLiteral(" xmlns:xlink=\"http://www.w3.org/1999/xlink\"");
    }
    for (const HtmlAttr& a : n->attributes()) {
        bool nameOk = !a.name.isEmpty();
        for (const QChar c : a.name)
            if (!(c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u':' || c == u'.')) nameOk = false;
        if (!nameOk) continue;
        out += QLatin1Char(' ') + a.name + QStringLiteral("=\"") + XmlEscaped(a.value, true) + QLatin1Char('"');
    }
    if (n->childCount() == 0) {
        out += QStringLiteral("/>");
        return;
    }
    out += QLatin1Char('>');
    for (int i = 0; i < n->childCount(); ++i)
        WriteXml(n->child(i), out, false);
    out += QStringLiteral("</") + tag + QLatin1Char('>');
}

// The title of a drawing: its title element, else its aria-label.
QString DrawingTitle(const HtmlNode* svg) {
    for (int i = 0; i < svg->childCount(); ++i) {
        const HtmlNode* c = svg->child(i);
        if (c->isElement() && c->tag().compare(QLatin1String("title"), Qt::CaseInsensitive) == 0)
            return c->text();
    }
    return svg->attribute(QStringLiteral("aria-label"));
}

} // namespace

QString THtmlAMarkdown::Imagen(const HtmlNode* img) {
    const QString src = img->attribute(QStringLiteral("src")).trimmed();
    if (src.isEmpty()) return {};
    const QString alt = ColapsaEspacios(img->attribute(QStringLiteral("alt")));
    const TExportPictures::TPlaced placed = fImagenes.Place(src);
    switch (placed.kind) {
    case TExportPictures::TKind::Address:
    case TExportPictures::TKind::NotCopied:
        return Ref(alt, placed.name);
    case TExportPictures::TKind::Copied:
        return Ref(alt, fRelImg + placed.name);
    case TExportPictures::TKind::LeftOut:
        break;
    }
    return {};
}

// A drawing written as a picture file named prefix + a hash of its bytes +
// ".svg", referenced with alt.
QString THtmlAMarkdown::ArchivoSvg(const QString& prefix, const QByteArray& bytes, const QString& alt) {
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(12));
    const QString name = prefix + hash + QStringLiteral(".svg");
    if (fImagenes.DestFolder().isEmpty()) return Ref(alt, fRelImg + name);
    QString failure;
    const QString written = fImagenes.Write(name, QStringLiteral("svg:") + hash, bytes, failure);
    if (written.isEmpty()) {
        fAvisos.append(QStringLiteral("No se ha podido escribir el dibujo ") + name + QStringLiteral(": ") + failure);
        return {};
    }
    return Ref(alt, fRelImg + written);
}

QString THtmlAMarkdown::Dibujo(const HtmlNode* svg) {
    QString xml = QString(kXmlDeclaration);
    WriteXml(svg, xml, true);
    xml += QLatin1Char('\n');
    return ArchivoSvg(QStringLiteral("svg-"), xml.toUtf8(),
                      EscapaMarkdown(ColapsaEspacios(DrawingTitle(svg)).trimmed()));
}

QString THtmlAMarkdown::Ecuacion(const HtmlNode* math) {
    // The formula as it is drawn in the document (its kept drawing), its text
    // as the alternative text; a formula never drawn stays as its text.
    const QString text = ColapsaEspacios(math->text()).trimmed();
    QString folder = fImagenes.BaseFolder();
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    const QString drawing = Formula::InlineSvg(Formula::KeptDrawing(folder, math->outerHtml()));
    if (drawing.isEmpty()) return EscapaMarkdown(text);
    const QString svg = QString(kXmlDeclaration) + drawing + QLatin1Char('\n');
    const QString ref = ArchivoSvg(QStringLiteral("formula-"), svg.toUtf8(), EscapaMarkdown(text));
    return ref.isEmpty() ? EscapaMarkdown(text) : ref;
}
