// How many of the type declarations of real Pascal sources the code index
// keeps.
//
//   bench_pascalcoverage [--list] FOLDER...
//
// Walks the folders as the index does (same extensions, same ignored folder
// names), and compares every declaration "Name = class/object/record/
// interface/helper..." that a plain line pattern finds before a file's
// "implementation", outside comments, with the types the parser reads from
// the file: a type
// counts as kept when the parser gives a class, interface or record of that
// name on that line. Forward declarations ("= class;", "= objcclass
// external;") and class references ("= class of") are not counted. Prints the
// totals, the files that lose most, and with --list every missing declaration
// (file:line and the line), so that each can be explained (a branch of a
// conditional, a nested type...).
//
// Free Pascal's sources (Debian's fpc-source, /usr/share/fpcsrc) and a
// toolkit's (lazarus-src, /usr/lib/lazarus) are code of the size and kind
// this is meant for.
#include "assistant/Code.Index.h"
#include "assistant/Code.Parser.Pascal.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace {

struct Missing {
    QString Path;
    int Line = 0;
    QString Text;
    bool Inside = false; // within the body of a type read before it
};

// Whether a line lies within the body of a type the parser read: a type
// declared before it has members after it. A type declared there is a nested
// type, whose members the parser reads as the outer type's, or the second
// heading of a conditional ("{$ifdef X} TA = class(TB) {$else} TA = class(TC)").
bool insideABody(const QList<TSimbolo>& symbols, int line) {
    int type = -1;
    for (int i = 0; i < symbols.size(); ++i) {
        const TSimbolo& s = symbols[i];
        if ((s.Tipo == tsClase || s.Tipo == tsInterfaz || s.Tipo == tsRegistro) && s.Padre < 0 &&
            s.Linea < line)
            type = i;
        if (type >= 0 && s.Padre == type && s.Linea > line) return true;
    }
    return false;
}

// The text with its comments and the contents of its strings blanked out,
// line feeds kept, as the parser's scanner reads it.
QString withoutComments(const QString& text) {
    QString out = text;
    const qsizetype n = out.size();
    auto blank = [&out](qsizetype i) {
        if (out[i] != QLatin1Char('\n')) out[i] = QLatin1Char(' ');
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = out[i];
        if (c == QLatin1Char('/') && i + 1 < n && out[i + 1] == QLatin1Char('/')) {
            while (i < n && out[i] != QLatin1Char('\n'))
                blank(i++);
        } else if (c == QLatin1Char('{')) {
            while (i < n && out[i] != QLatin1Char('}'))
                blank(i++);
            if (i < n) blank(i++);
        } else if (c == QLatin1Char('(') && i + 1 < n && out[i + 1] == QLatin1Char('*')) {
            blank(i++);
            blank(i++);
            while (i < n && !(out[i] == QLatin1Char('*') && i + 1 < n && out[i + 1] == QLatin1Char(')')))
                blank(i++);
            if (i < n) {
                blank(i++);
                blank(i++);
            }
        } else if (c == QLatin1Char('\'')) {
            ++i;
            while (i < n && out[i] != QLatin1Char('\''))
                blank(i++);
            if (i < n) ++i;
        } else {
            ++i;
        }
    }
    return out;
}

bool ignored(const QString& root, const QString& path) {
    const QString rel = QFileInfo(path).path().mid(root.size());
    for (const QString& part : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (TIndiceCodigo::CarpetaIgnorada(part)) return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QStringList roots;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--list"))
            list = true;
        else
            roots << QFileInfo(a).absoluteFilePath();
    }
    if (roots.isEmpty()) {
        std::fprintf(stderr, "usage: bench_pascalcoverage [--list] FOLDER...\n");
        return 2;
    }
    // "Name = [packed] [type] kind", "generic Name<T> = kind", "Name<T> = kind".
    static const QRegularExpression declaration(
        QStringLiteral("^\\s*(?:generic\\s+)?([A-Za-z_]\\w*)\\s*(?:<[^=;]*>)?\\s*=\\s*(?:(?:bit)?packed\\s+)?"
                       "(?:type\\s+)?(class|object|record|interface|dispinterface|objcclass|objcprotocol|"
                       "objccategory|cppclass|helper)\\b(.*)$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression notABody(
        QStringLiteral("^\\s*(?:(?:sealed|abstract)\\s+)*(?:;|of\\b|external\\s*(?:'[^']*'\\s*)?(?:name\\s*'["
                       "^']*'\\s*)?;)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression implementation(QStringLiteral("^\\s*implementation\\b"),
                                                   QRegularExpression::CaseInsensitiveOption);

    qint64 files = 0, bytes = 0, found = 0, kept = 0, types = 0;
    double seconds = 0;
    QList<Missing> missing;
    QHash<QString, int> lossByFile;
    for (const QString& root : std::as_const(roots)) {
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        QStringList paths;
        while (it.hasNext()) {
            const QString p = it.next();
            if (TIndiceCodigo::Lenguaje(QFileInfo(p).suffix()) == lgPascal && !ignored(root, p)) paths << p;
        }
        std::sort(paths.begin(), paths.end());
        for (const QString& path : std::as_const(paths)) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxTamanoCodigo) continue;
            const QByteArray raw = f.readAll();
            const QString text = TIndiceCodigo::DecodificaTexto(raw);
            ++files;
            bytes += raw.size();
            QElapsedTimer clock;
            clock.start();
            const QList<TSimbolo> symbols = TParserPascal::Analiza(text);
            seconds += double(clock.nsecsElapsed()) / 1e9;
            QSet<QString> read; // "line|name" of every type the parser gives
            for (const TSimbolo& s : symbols)
                if (s.Tipo == tsClase || s.Tipo == tsInterfaz || s.Tipo == tsRegistro) {
                    read.insert(QString::number(s.Linea) + QLatin1Char('|') + s.Nombre.toLower());
                    ++types;
                }
            const QStringList lines = withoutComments(text).split(QLatin1Char('\n'));
            const QStringList written = text.split(QLatin1Char('\n'));
            for (int n = 0; n < lines.size(); ++n) {
                if (implementation.match(lines[n]).hasMatch()) break;
                const QRegularExpressionMatch m = declaration.match(lines[n]);
                if (!m.hasMatch() || notABody.match(m.captured(3)).hasMatch()) continue;
                ++found;
                if (read.contains(QString::number(n + 1) + QLatin1Char('|') + m.captured(1).toLower())) {
                    ++kept;
                } else {
                    missing.append({path.mid(root.size() + 1), n + 1, written.value(n).trimmed(),
                                    insideABody(symbols, n + 1)});
                    ++lossByFile[path.mid(root.size() + 1)];
                }
            }
        }
    }
    QTextStream out(stdout);
    out << "files " << files << ", " << bytes / 1048576 << " MB, parsed in "
        << QString::number(seconds, 'f', 2) << " s; types read " << types << "\n";
    out << "declarations found by the pattern " << found << ", in the index " << kept << ", missing "
        << missing.size() << " in " << lossByFile.size() << " files\n";
    const qsizetype inside =
        std::count_if(missing.cbegin(), missing.cend(), [](const Missing& m) { return m.Inside; });
    out << "  within another type's body (nested types, conditional second headings) " << inside
        << ", elsewhere " << missing.size() - inside << "\n";
    QList<std::pair<int, QString>> worst;
    for (auto it = lossByFile.cbegin(); it != lossByFile.cend(); ++it)
        worst.append({it.value(), it.key()});
    std::sort(worst.begin(), worst.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    for (qsizetype k = 0; k < worst.size() && k < 15; ++k)
        out << "  " << worst[k].first << "  " << worst[k].second << "\n";
    if (list)
        for (const Missing& m : std::as_const(missing))
            out << (m.Inside ? "within  " : "        ") << m.Path << ":" << m.Line << "  " << m.Text << "\n";
    return 0;
}
