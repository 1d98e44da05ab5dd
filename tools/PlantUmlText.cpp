#include "PlantUmlText.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <vector>

namespace PlantUmlText {

namespace {

struct Rule {
    QRegularExpression pattern;
    bool dotOnly; // only inside @startdot ... @enddot, where the text is Graphviz's own
};

const std::vector<Rule>& Rules() {
    const auto ci = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;
    static const std::vector<Rule> rules{
        // !include, !include_many, !include_once, !includeurl, !includesub,
        // !includedef, !import: anywhere, so that a !define holding one is caught too
        {QRegularExpression(QStringLiteral("!\\s*(include\\w*|import)\\b"), ci), false},
        // a theme read from a file or an address
        {QRegularExpression(QStringLiteral("!\\s*theme\\b.*(\\bfrom\\b|[/\\\\:])"), ci), false},
        // the environment and the file system from the preprocessor; the
        // dynamic calls can reach them by a name built at run time
        {QRegularExpression(QStringLiteral("%\\s*(getenv|file_exists|dirpath|filename|load_json|get_all_\\w+|"
                                           "call_user_func|invoke_void_func|invoke_procedure|"
                                           "retrieve_void_func|retrieve_procedure)\\b"),
                            ci),
         false},
        // pictures by file name or address: <img:...>, <img src=...>
        {QRegularExpression(QStringLiteral("<\\s*img\\b"), ci), false},
        // a sprite read from a picture file (the inline forms start with "[" or "{")
        {QRegularExpression(QStringLiteral("^\\s*sprite\\s+\\$?[-\\w]+\\s+(?![\\[{<]|jar:[-\\w/]+\\s*$)\\S"), ci),
         false},
        // a style sheet read from a file: <style file=...>
        {QRegularExpression(QStringLiteral("<\\s*style\\s+\\w+\\s*="), ci), false},
        // Java sources read from a file or folder (class diagrams)
        {QRegularExpression(QStringLiteral("^\\s*import\\s+\\S"), ci), false},
        // asks the PlantUML web site for its latest version
        {QRegularExpression(QStringLiteral("^\\s*checkversion\\b"), ci), false},
        // Graphviz attributes that name files
        {QRegularExpression(QStringLiteral("\\b(image|imagepath|shapefile|fontpath)\\s*="), ci), true},
    };
    return rules;
}

QString Quoted(QString what) {
    what = what.simplified();
    if (what.size() > 40) what = what.left(40) + QStringLiteral("…");
    return QStringLiteral("«") + what + QStringLiteral("»");
}

QString Sentence(const QString& found, int line) {
    return QStringLiteral("El texto del diagrama usa %1 en la línea %2. El servidor PlantUML local solo dibuja "
                          "el propio texto: no lee archivos, direcciones de red ni variables del entorno. Quite "
                          "esa instrucción y vuelva a pedir el dibujo.")
        .arg(Quoted(found))
        .arg(line);
}

// The lines of the text without line ends, and the lines that a backslash at
// their end joins with the next (as plantuml reads them), each with the
// number of its first line.
QList<QPair<QString, int>> LinesToCheck(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    QList<QPair<QString, int>> out;
    for (int i = 0; i < lines.size(); ++i) out.append({lines.at(i), i + 1});
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).endsWith(QLatin1Char('\\'))) continue;
        const int first = i;
        QString joined;
        while (i < lines.size() && lines.at(i).endsWith(QLatin1Char('\\'))) joined += lines.at(i++).chopped(1);
        if (i < lines.size()) joined += lines.at(i);
        out.append({joined, first + 1});
    }
    return out;
}

} // namespace

QString Refusal(const QByteArray& text) {
    const QString s = QString::fromUtf8(text);
    const QList<QPair<QString, int>> lines = LinesToCheck(s);
    static const QRegularExpression startDot(QStringLiteral("^\\s*@startdot\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression endLine(QStringLiteral("^\\s*@end"), QRegularExpression::CaseInsensitiveOption);
    // Which physical lines lie in a Graphviz diagram (the physical lines come first, in order).
    const int physical = static_cast<int>(s.count(QLatin1Char('\n'))) + 1;
    std::vector<bool> inDot(physical + 1, false);
    bool dot = false;
    for (int k = 0; k < physical && k < lines.size(); ++k) {
        const QString& line = lines.at(k).first;
        if (startDot.match(line).hasMatch()) dot = true;
        else if (endLine.match(line).hasMatch()) dot = false;
        inDot[k + 1] = dot;
    }
    for (const auto& [line, number] : lines) {
        for (const Rule& r : Rules()) {
            if (r.dotOnly && !inDot[number]) continue;
            const QRegularExpressionMatch m = r.pattern.match(line);
            if (m.hasMatch()) return Sentence(line.mid(m.capturedStart()).section(QLatin1Char(' '), 0, 1), number);
        }
    }
    return {};
}

QByteArray OneDiagram(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size() + 16);
    bool ended = false;
    for (QByteArray line : text.split('\n')) {
        line.replace('\r', QByteArray());
        if (line.startsWith("@@@format")) continue;
        out += line;
        out += '\n';
        if (line.startsWith("@end")) {
            ended = true;
            break;
        }
    }
    // "a\n".split gives a last empty piece: drop the line end it added
    if (!ended && text.endsWith('\n') && out.endsWith("\n\n")) out.chop(1);
    if (!ended) out += "@enduml\n";
    return out;
}

} // namespace PlantUmlText
