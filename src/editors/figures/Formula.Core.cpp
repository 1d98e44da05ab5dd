/*
 * Keeps MathML formulas as text and their SVG drawings as files named after the MD5 of the
 * formula's canonical form, so equal formulas written differently share one file. Canonical feeds
 * DrawingFile, which KeptDrawing and KeepDrawing use. PortableSvg rewrites the link prefix of
 * drawings read back, InlineSvg strips the XML declaration for pages, and WithDrawings swaps each
 * math element of a page for its kept drawing.
 */
#include "editors/figures/Formula.Core.h"

#include "platform/HtmlDoc.h"
#include "platform/WholeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace Formula {

QString EmptyFormula() {
    return QStringLiteral("<math><mi>x</mi></math>");
}

QString Canonical(const QString& mathml) {
    // An exception from parsing is swallowed and gives "", which the callers here treat as no
    // formula.
    try {
        const HtmlDoc d = HtmlDoc::parseFragment(mathml);
        for (HtmlNode* el : d.elements())
            if (el->tag() == QLatin1String("math")) return el->outerHtml();
    } catch (const std::exception&) {
    }
    return {};
}

QString DrawingFile(const QString& projectFolder, const QString& mathml) {
    const QString text = Canonical(mathml);
    const QByteArray md5 = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex();
    // projectFolder is joined as it is, so it must end with a separator: "/p/" gives
    // "/p/formulas/" plus 32 hex digits plus ".svg".
    return projectFolder + QStringLiteral("formulas/") + QString::fromLatin1(md5) + QStringLiteral(".svg");
}

QString KeptDrawing(const QString& projectFolder, const QString& mathml) {
    // Both checks come first, so no file is looked up for a text without a math element.
    if (projectFolder.isEmpty() || Canonical(mathml).isEmpty()) return {};
    QFile f(DrawingFile(projectFolder, mathml));
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Drawings kept by earlier versions may carry their links under another prefix.
    return PortableSvg(QString::fromUtf8(f.readAll()));
}

QString PortableSvg(const QString& svg) {
    static const QString svgNs = QStringLiteral("http://www.w3.org/2000/svg");
    static const QString xlinkNs = QStringLiteral("http://www.w3.org/1999/xlink");
    static const QString xmlnsNs = QStringLiteral("http://www.w3.org/2000/xmlns/");
    QXmlStreamReader in(svg);
    QString out;
    out.reserve(svg.size());
    QXmlStreamWriter w(&out);
    bool root = true;
    while (!in.atEnd()) {
        switch (in.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (root) {
                // A root outside the SVG namespace, or no root at all (checked after the loop),
                // returns the input untouched.
                if (in.namespaceUri() != svgNs) return svg;
                // Both namespaces on the root, under their usual names.
                w.writeDefaultNamespace(svgNs);
                w.writeNamespace(xlinkNs, QStringLiteral("xlink"));
                root = false;
            }
            // Other namespaces are declared again where they appeared; the SVG and xlink ones are
            // left to the root declarations above.
            for (const QXmlStreamNamespaceDeclaration& d : in.namespaceDeclarations())
                if (d.namespaceUri() != svgNs && d.namespaceUri() != xlinkNs)
                    w.writeNamespace(d.namespaceUri().toString(), d.prefix().toString());
            w.writeStartElement(in.namespaceUri().toString(), in.name().toString());
            for (const QXmlStreamAttribute& a : in.attributes()) {
                // Attributes in the xmlns namespace are skipped because the writer emits the
                // declarations itself; namespaced attributes are written by URI, so an "ns1:href"
                // link comes out under the "xlink" prefix.
                if (a.namespaceUri() == xmlnsNs) continue;
                if (a.namespaceUri().isEmpty()) w.writeAttribute(a.name().toString(), a.value().toString());
                else w.writeAttribute(a.namespaceUri().toString(), a.name().toString(), a.value().toString());
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            w.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (in.isCDATA()) w.writeCDATA(in.text().toString());
            else if (!root) w.writeCharacters(in.text().toString());
            break;
        default:
            break;
        }
    }
    if (in.hasError() || root) return svg;
    return out;
}

bool KeepDrawing(const QString& projectFolder, const QString& mathml, const QString& svg) {
    if (projectFolder.isEmpty() || svg.isEmpty() || Canonical(mathml).isEmpty()) return false;
    const QString file = DrawingFile(projectFolder, mathml);
    // The formulas folder is created on first use; if that fails, false is returned before any
    // write.
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) return false;
    return WholeFile::Write(file, svg.toUtf8());
}

QString AsXml(const QString& mathml) {
    QString s = mathml;
    // Only &nbsp; is rewritten; any other HTML named entity passes through unchanged.
    s.replace(QStringLiteral("&nbsp;"), QStringLiteral("&#160;"));
    return s;
}

QString InlineSvg(const QString& svg) {
    QString s = svg.trimmed();
    if (s.startsWith(QLatin1String("<?xml"))) {
        const qsizetype end = s.indexOf(QLatin1String("?>"));
        // Without a closing "?>" the text comes back trimmed but with its declaration.
        if (end >= 0) s = s.mid(end + 2).trimmed();
    }
    return s;
}

namespace {

// The next "<math" followed by a blank or ">" (letter case aside) at or after
// from, or -1. Found by its "<" alone: a pattern search over a long document
// costs more than the rest of its export.
qsizetype NextMath(const QString& html, qsizetype from) {
    const QStringView t(html);
    for (qsizetype lt = t.indexOf(u'<', from); lt >= 0 && lt + 5 < t.size(); lt = t.indexOf(u'<', lt + 1)) {
        // The one-character test rejects most tags before the four-character case-insensitive
        // compare; lt + 5 < size makes sure the character after "math" exists.
        if ((t[lt + 1].unicode() | 0x20) != u'm' ||
            t.mid(lt + 1, 4).compare(QLatin1String("math"), Qt::CaseInsensitive) != 0)
            continue;
        const QChar after = t[lt + 5];
        // Only a blank or ">" may follow, so "<math>" and "<MATH display" match while "<mathx"
        // does not.
        if (after == u'>' || after == u' ' || after == u'\t' || after == u'\n' || after == u'\r' || after == u'\f' ||
            after == QChar(0x0B))
            return lt;
    }
    return -1;
}

} // namespace

QString WithDrawings(const QString& html, const QString& projectFolder) {
    QString out;
    qsizetype pos = 0;
    while (true) {
        const qsizetype start = NextMath(html, pos);
        if (start < 0) break;
        // The first "</math>" after the start ends the element; a math element without one stops
        // the search, and the rest of the page is copied unchanged.
        const qsizetype close = html.indexOf(QLatin1String("</math>"), start, Qt::CaseInsensitive);
        if (close < 0) break;
        // 7 is the length of "</math>": a formula starting at 10 whose closing tag is at 40 spans
        // 10 up to 47.
        const qsizetype end = close + 7;
        const QString formula = html.mid(start, end - start);
        const QString svg = InlineSvg(KeptDrawing(projectFolder, formula));
        out += QStringView(html).mid(pos, start - pos);
        out += svg.isEmpty() ? formula : QStringLiteral("<span class=\"formula\">") + svg + QStringLiteral("</span>");
        pos = end;
    }
    out += QStringView(html).mid(pos);
    return out;
}

} // namespace Formula
