// The pictures of the Markdown export: pictures with a local file are copied
// into the images folder when they lie in a folder the export may read, and
// inline SVG drawings are written there as picture files.
#include "main/document/Export.Files.h"
#include "main/document/Export.Markdown.Html.h"
#include "platform/HtmlDoc.h"
#include "platform/SafePath.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

bool StartsWithNoCase(const QString& s, QLatin1String prefix) {
    return s.startsWith(prefix, Qt::CaseInsensitive);
}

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

bool THtmlAMarkdown::Permitida(const QString& path) const {
    if (SafePath::IsInside(fBaseImg, path)) return true;
    for (const QString& folder : fPermitidas)
        if (SafePath::IsInside(folder, path)) return true;
    return false;
}

// The name in the images folder for the picture known as key: name itself
// when free or already holding it, else name with "_2", "_3", ... before its
// extension. A picture not copied yet is written by write (given the target
// path; it returns the error, empty on success). Empty when writing failed.
QString THtmlAMarkdown::Copia(const QString& name, const QString& key,
                              const std::function<QString(const QString&)>& write) {
    const QFileInfo nameInfo(name);
    const QString base = nameInfo.completeBaseName();
    const QString ext = nameInfo.suffix().isEmpty() ? QString() : QLatin1Char('.') + nameInfo.suffix();
    QString free = name;
    for (int k = 2;; ++k) {
        const auto it = fCopiadas.constFind(free.toLower());
        if (it == fCopiadas.cend()) break;
        if (*it == key) return free;
        free = base + QLatin1Char('_') + QString::number(k) + ext;
    }
    if (!write(QDir(fDestinoImg).filePath(free)).isEmpty()) return {};
    fCopiadas.insert(free.toLower(), key);
    return free;
}

QString THtmlAMarkdown::Imagen(const HtmlNode* img) {
    const QString src = img->attribute(QStringLiteral("src")).trimmed();
    if (src.isEmpty()) return {};
    const QString alt = ColapsaEspacios(img->attribute(QStringLiteral("alt")));
    if (StartsWithNoCase(src, QLatin1String("http://")) || StartsWithNoCase(src, QLatin1String("https://")) ||
        StartsWithNoCase(src, QLatin1String("data:")) || src.startsWith(QLatin1String("//")))
        return Ref(alt, src);

    // A local file: a file address keeps its absolute path; paths written
    // with backslashes are read with slashes.
    QString path = src;
    if (StartsWithNoCase(path, QLatin1String("file:"))) {
        const QUrl url(path);
        path = url.isLocalFile() ? url.toLocalFile() : path.mid(5);
    }
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isRelativePath(path)) path = QDir(fBaseImg).filePath(path);
    path = QDir::cleanPath(path);
    const QString name = QFileInfo(path).fileName();
    if (name.isEmpty()) return {};
    if (fDestinoImg.isEmpty()) return Ref(alt, fRelImg + name);
    // Only the project's pictures and the program's own go into the export:
    // a name that leads anywhere else is left out, whether its file exists or not.
    if (!Permitida(path)) {
        fAvisos.append(QStringLiteral("La imagen ") + src +
                       QStringLiteral(" está fuera de la carpeta del proyecto y no se ha copiado."));
        return {};
    }
    if (!QFileInfo(path).isFile()) {
        fAvisos.append(QStringLiteral("No se encuentra la imagen: ") + path);
        return Ref(alt, name);
    }
    QString failure;
    const QString copied = Copia(name, path, [&](const QString& target) {
        QFile source(path);
        if (!source.open(QIODevice::ReadOnly)) return failure = source.errorString();
        const QByteArray bytes = source.readAll();
        if (source.error() != QFileDevice::NoError) return failure = source.errorString();
        if (!ExportFiles::WriteFile(target, bytes, &failure) && failure.isEmpty()) failure = target;
        return failure;
    });
    if (copied.isEmpty()) {
        fAvisos.append(QStringLiteral("No se ha podido copiar ") + path + QStringLiteral(": ") + failure);
        return Ref(alt, name);
    }
    return Ref(alt, fRelImg + copied);
}

QString THtmlAMarkdown::Dibujo(const HtmlNode* svg) {
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    WriteXml(svg, xml, true);
    xml += QLatin1Char('\n');
    const QByteArray bytes = xml.toUtf8();
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(12));
    const QString name = QStringLiteral("svg-") + hash + QStringLiteral(".svg");
    const QString alt = EscapaMarkdown(ColapsaEspacios(DrawingTitle(svg)).trimmed());
    if (fDestinoImg.isEmpty()) return Ref(alt, fRelImg + name);
    QString failure;
    const QString written = Copia(name, QStringLiteral("svg:") + hash, [&](const QString& target) {
        if (!ExportFiles::WriteFile(target, bytes, &failure) && failure.isEmpty()) failure = target;
        return failure;
    });
    if (written.isEmpty()) {
        fAvisos.append(QStringLiteral("No se ha podido escribir el dibujo ") + name + QStringLiteral(": ") + failure);
        return {};
    }
    return Ref(alt, fRelImg + written);
}
