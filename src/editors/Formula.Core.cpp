/*
 * Keeps rendered SVG drawings of MathML formulas as files under the project folder and swaps them
 * into HTML. A formula is first reduced to its canonical text, the outer HTML of its first math
 * element, and the MD5 of that text names its file, so equal formulas written differently share
 * one drawing. KeepDrawing stores a drawing, KeptDrawing reads it back, and WithDrawings replaces
 * each formula in a page with its kept drawing when there is one.
 */
#include "editors/Formula.Core.h"

#include "platform/HtmlDoc.h"
#include "platform/WholeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace Formula {

QString EmptyFormula() {
    return QStringLiteral("<math><mi>x</mi></math>");
}

// An unparsable fragment, or one without a math element, gives an empty string, which the callers
// below take as no formula.
QString Canonical(const QString& mathml) {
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
    // The folder is joined without a separator, so it must end with one: "/p/" gives
    // "/p/formulas/" plus 32 hex digits plus ".svg".
    return projectFolder + QStringLiteral("formulas/") + QString::fromLatin1(md5) + QStringLiteral(".svg");
}

QString KeptDrawing(const QString& projectFolder, const QString& mathml) {
    if (projectFolder.isEmpty() || Canonical(mathml).isEmpty()) return {};
    QFile f(DrawingFile(projectFolder, mathml));
    // A formula never drawn has no file, and so gives an empty string.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

bool KeepDrawing(const QString& projectFolder, const QString& mathml, const QString& svg) {
    if (projectFolder.isEmpty() || svg.isEmpty() || Canonical(mathml).isEmpty()) return false;
    const QString file = DrawingFile(projectFolder, mathml);
    // The formulas folder is created on the first drawing kept.
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) return false;
    return WholeFile::Write(file, svg.toUtf8());
}

QString AsXml(const QString& mathml) {
    QString s = mathml;
    // XML knows no "&nbsp;" entity, so it becomes the numeric reference to the same character.
    s.replace(QStringLiteral("&nbsp;"), QStringLiteral("&#160;"));
    return s;
}

QString InlineSvg(const QString& svg) {
    QString s = svg.trimmed();
    if (s.startsWith(QLatin1String("<?xml"))) {
        const qsizetype end = s.indexOf(QLatin1String("?>"));
        // The XML declaration is dropped, since it cannot stand inside an HTML page; 2 skips the
        // "?>" itself.
        if (end >= 0) s = s.mid(end + 2).trimmed();
    }
    return s;
}

QString WithDrawings(const QString& html, const QString& projectFolder) {
    // The tag must be followed by a blank or ">", so a name such as "<mathx" is not taken as a
    // formula.
    static const QRegularExpression open(QStringLiteral("<math[\\s>]"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype pos = 0;
    while (true) {
        const QRegularExpressionMatch m = open.match(html, pos);
        if (!m.hasMatch()) break;
        const qsizetype start = m.capturedStart();
        const qsizetype close = html.indexOf(QLatin1String("</math>"), start, Qt::CaseInsensitive);
        // An unclosed formula ends the scan; the rest of the text is copied unchanged below.
        if (close < 0) break;
        // 7 is the length of "</math>", so the formula taken includes its closing tag.
        const qsizetype end = close + 7;
        const QString formula = html.mid(start, end - start);
        const QString svg = InlineSvg(KeptDrawing(projectFolder, formula));
        out += QStringView(html).mid(pos, start - pos);
        // A formula with no kept drawing is left as MathML.
        out += svg.isEmpty() ? formula : QStringLiteral("<span class=\"formula\">") + svg + QStringLiteral("</span>");
        pos = end;
    }
    out += QStringView(html).mid(pos);
    return out;
}

} // namespace Formula
