#include "assistant/Code.Relevance.h"

#include "assistant/Code.Index.h"
#include "platform/SearchText.h"
#include "platform/Sqlite.h"

#include <QHash>

#include <algorithm>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

// Words that say nothing about the code: articles, prepositions and the like.
const QSet<QString>& stopWords() {
    static const QSet<QString> words = {
        "de",  "del", "la",  "el",   "los",  "las", "un",   "una",  "unos", "unas", "y",    "o",   "en",
        "con", "por", "para", "sobre", "al",  "lo",  "le",   "les",  "se",   "su",   "sus",  "mi",  "tu",
        "que", "es",  "a",   "e",    "u",    "the", "of",   "to",   "an",   "and",  "or",   "in",  "on",
        "for", "is",  "it",  "at",   "by",   "as",  "be",   "me",   "no",   "si",   "ya",   "muy", "mas"};
    return words;
}

// Common words of documentation and of instructions, in Spanish and English.
// They may still name a declaration, but weigh far less than an identifier.
const QSet<QString>& ordinaryWords() {
    static const QSet<QString> words = {
        "texto", "textos", "text", "texts", "color", "colores", "colors", "colour", "menu", "menus", "error",
        "errores", "errors", "base", "bases", "version", "versiones", "versions", "resume", "resumen", "summary",
        "describe", "describir", "description", "descripcion", "mejora", "mejorar", "improve", "clase", "clases",
        "class", "classes", "unidad", "unidades", "unit", "units", "modulo", "modulos", "module", "modules",
        "metodo", "metodos", "method", "methods", "funcion", "funciones", "function", "functions",
        "procedimiento", "procedimientos", "procedure", "procedures", "rutina", "rutinas", "tipo", "tipos", "type",
        "types", "dato", "datos", "data", "lista", "listas", "list", "lists", "archivo", "archivos", "fichero",
        "ficheros", "file", "files", "ventana", "ventanas", "window", "windows", "ejemplo", "ejemplos", "example",
        "examples", "introduccion", "introduction", "general", "codigo", "code", "seccion", "secciones",
        "section", "sections", "documenta", "documentar", "documentacion", "document", "documentation",
        "explica", "explicar", "explain", "detalle", "detalles", "detail", "details", "anade", "agrega", "add",
        "nuevo", "nueva", "nuevos", "nuevas", "new", "cambia", "cambiar", "change", "corrige", "corregir", "fix",
        "breve", "brief", "short", "hazlo", "haz", "make", "todo", "toda", "todos", "todas", "all", "este",
        "esta", "estos", "estas", "this", "that", "these", "como", "how", "cuando", "when", "donde", "where",
        "with", "from", "into", "about", "objeto", "objetos", "object", "objects", "interfaz", "interface",
        "propiedad", "propiedades", "property", "properties", "campo", "campos", "field", "fields", "valor",
        "valores", "value", "values", "nombre", "nombres", "name", "names", "cadena", "string", "numero", "number",
        "formulario", "form", "forms", "dialogo", "dialog", "boton", "botones", "button", "buttons", "imagen",
        "image", "fuente", "fuentes", "font", "source", "linea", "lineas", "line", "lines", "pagina", "page",
        "tabla", "tablas", "table", "tables", "parametro", "parametros", "parameter", "parameters", "estructura",
        "structure", "arquitectura", "architecture", "uso", "usos", "usar", "use", "using", "funcionamiento",
        "escribe", "write", "redacta", "genera", "generar", "generate", "revisa", "review", "traduce",
        "translate", "formato", "format", "estilo", "style", "parte", "partes", "part", "principal", "main",
        "objetivo", "alcance", "scope", "gestion", "manejo", "handling", "sistema", "proyecto", "project",
        "programa", "program", "aplicacion", "application", "usuario", "user", "mensaje", "mensajes",
        "message", "messages", "evento", "eventos", "event", "events", "control", "controles", "controls",
        "indice", "indices", "index", "paginas", "pages", "numeros", "numbers", "inicio",
        "start", "home", "historial", "history", "cambios", "changes", "novedades", "notas", "notes",
        "instalacion", "installation", "requisitos", "requirements", "licencia", "license", "glosario",
        "glossary", "contenido", "contenidos", "contents", "apendice", "appendix", "anexo", "referencia",
        "referencias", "reference", "references", "manual", "guia", "guide", "ayuda", "help", "configuracion",
        "configuration", "opciones", "options", "autor", "autores", "author", "authors", "fecha", "date"};
    return words;
}

// A word list in the form words are compared in (searchFolded).
QSet<QString> folded(const QSet<QString>& words) {
    QSet<QString> out;
    for (const QString& w : words) out.insert(searchFolded(w));
    return out;
}

const QSet<QString>& foldedStopWords() {
    static const QSet<QString> words = folded(stopWords());
    return words;
}

const QSet<QString>& foldedOrdinaryWords() {
    static const QSet<QString> words = folded(ordinaryWords());
    return words;
}

constexpr qsizetype kMaxWords = 24;
// A file is related by one word that weighs this much at least: a word of the
// instruction that is a whole part of a name, or more. Ordinary words merely
// contained in names, or naming members, do not make it so, however many.
constexpr qint64 kMinScore = 50;
// Include files among the related files whose unit is looked for.
constexpr int kMaxIncludeFiles = 10;

// Letters of every alphabet, digits, the accents of letters typed apart and
// "_" make up words.
bool wordChar(QChar c) {
    return c.isLetterOrNumber() || c.isMark() || c.isSurrogate() || c == QLatin1Char('_');
}

// Characters that end a word and leave it whole: white space and the
// punctuation of sentences. Any other character between two words ("-", "/",
// "+", "'", ".") glues them into one name of several pieces.
bool separatesWords(QChar c) {
    static const QString punctuation = QStringLiteral(",;:!?\u00A1\u00BF()[]{}\"\u00AB\u00BB\u201C\u201D");
    return c.isSpace() || punctuation.contains(c);
}

bool allDigits(const QString& w) {
    return std::all_of(w.cbegin(), w.cend(), [](QChar c) { return c.isDigit(); });
}

// The file name of a path without its folder and its extension.
QString baseNameAsWritten(const QString& path) {
    QString b = path.mid(qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
    const qsizetype dot = b.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) b.truncate(dot);
    return b;
}

char32_t code(char c) { return static_cast<unsigned char>(c); }
char32_t code(QChar c) { return c.unicode(); }
qsizetype findFrom(const std::string& text, const std::string& word, qsizetype from) {
    const size_t pos = text.find(word, size_t(from));
    return pos == std::string::npos ? -1 : qsizetype(pos);
}
qsizetype findFrom(const QString& text, const QString& word, qsizetype from) { return text.indexOf(word, from); }

// Whether a new part of a name begins at i (0 < i < size): at or after "_"
// or ".", where digits and letters meet, after a lower-case letter, or at the
// last capital of a run of capitals ("TPaleta": "Paleta"; "XMLParser": "Parser").
template <class S>
bool partStartsAt(const S& name, qsizetype i) {
    const char32_t prev = code(name[i - 1]), cur = code(name[i]);
    if (prev == U'_' || cur == U'_' || prev == U'.' || cur == U'.') return true;
    if (QChar::isDigit(prev) != QChar::isDigit(cur)) return true;
    if (QChar::isUpper(cur) && QChar::isLower(prev)) return true;
    return QChar::isUpper(cur) && QChar::isUpper(prev) && i + 1 < qsizetype(name.size()) &&
           QChar::isLower(code(name[i + 1]));
}

// Whether a word stands in a name as whole parts of it, not in the middle of
// one: "paleta" in "TPaleta" or "color" in "ColorDeFondo", not "lector" in
// "TColorSelector". lower is the name in the words' form, as long as the name
// as written (else the parts cannot be told apart and nothing is found).
template <class S>
bool hasPart(const S& asWritten, const S& lower, const S& word) {
    const qsizetype size = qsizetype(asWritten.size());
    if (size != qsizetype(lower.size()) || word.size() == 0) return false;
    for (qsizetype pos = findFrom(lower, word, 0); pos >= 0; pos = findFrom(lower, word, pos + 1)) {
        const qsizetype end = pos + qsizetype(word.size());
        if ((pos == 0 || partStartsAt(asWritten, pos)) && (end == size || partStartsAt(asWritten, end))) return true;
    }
    return false;
}

// Weights: an exact name of the title, then of the instruction, far above a
// word contained in names; ordinary words far below identifiers.
qint64 exactWeight(const TCodeRelevance::Word& w) {
    if (w.Title) return w.Ordinary ? 10000 : 10000000;
    return w.Ordinary ? 1000 : 100000;
}
qint64 partialWeight(const TCodeRelevance::Word& w) {
    if (w.Title) return w.Ordinary ? 5 : 500;
    return w.Ordinary ? 1 : 50;
}

} // namespace

bool TCodeRelevance::IsOrdinaryWord(const QString& aWord) {
    return foldedOrdinaryWords().contains(searchFolded(aWord));
}

QList<TCodeRelevance::Word> TCodeRelevance::Words(const QString& aTitulo, const QString& aInstruccion) {
    QList<Word> out;
    QSet<QString> seen;
    auto scan = [&](const QString& text, bool title) {
        // The words in order, with where each stands in the text.
        struct Token {
            QString word; // folded
            qsizetype from, to;
        };
        QList<Token> tokens;
        for (qsizetype i = 0; i < text.size();) {
            if (!wordChar(text[i])) {
                ++i;
                continue;
            }
            const qsizetype from = i;
            while (i < text.size() && wordChar(text[i])) ++i;
            tokens.append({searchFolded(text.mid(from, i - from)), from, i});
        }
        // Whether two neighbouring words are pieces of one name ("GL-API", "C++").
        auto glued = [&](qsizetype left) {
            if (left < 0 || left + 1 >= tokens.size()) return false;
            const QStringView gap = QStringView(text).mid(tokens[left].to, tokens[left + 1].from - tokens[left].to);
            return std::none_of(gap.begin(), gap.end(), separatesWords);
        };
        for (qsizetype k = 0; k < tokens.size(); ++k) {
            const QString& word = tokens[k].word;
            // "name.ext" with a source extension names a file.
            QString ext;
            if (k + 1 < tokens.size() && tokens[k + 1].from == tokens[k].to + 1 &&
                text[tokens[k].to] == QLatin1Char('.') && TIndiceCodigo::Lenguaje(tokens[k + 1].word) != lgOtro) {
                ext = tokens[k + 1].word;
                ++k;
            }
            if (allDigits(word) || (ext.isEmpty() && foldedStopWords().contains(word))) continue;
            const bool isShort = word.size() <= 3;
            // A short word is a name only when written as a word of its own;
            // a single letter never is.
            if (ext.isEmpty() && isShort && (word.size() == 1 || glued(k - 1) || glued(k))) continue;
            if (seen.contains(word)) continue; // the title's comes first
            seen.insert(word);
            // A file name is an identifier, however common the word.
            out.append({word, title, ext.isEmpty() && foldedOrdinaryWords().contains(word), isShort, ext});
        }
    };
    scan(aTitulo, true);
    scan(aInstruccion, false);
    // A long instruction: its first words are enough, and each word costs a
    // look at every declaration.
    if (out.size() > kMaxWords) out.resize(kMaxWords);
    return out;
}

TCodeRelevance TCodeRelevance::Rank(SqlDatabase& aConexion, int aIdProyecto, const QString& aTitulo,
                                    const QString& aInstruccion) {
    TCodeRelevance r;
    const QList<Word> words = Words(aTitulo, aInstruccion);
    if (words.isEmpty()) return r;

    // The best weight of each word in each file: a file counts a word once.
    QHash<qint64, QList<qint64>> best;
    auto credit = [&best, &words](qint64 file, qsizetype word, qint64 weight) {
        QList<qint64>& w = best[file];
        if (w.isEmpty()) w.resize(words.size(), 0);
        if (weight > w[word]) w[word] = weight;
    };

    QHash<qint64, QString> paths;
    QSet<qint64> pascal;
    {
        SqlStatement f = aConexion.prepare(
            QStringLiteral("SELECT IDCODEFILE, RELPATH, LANG FROM CODEFILE WHERE IDPROJECT = :p"));
        f.bind(":p", aIdProyecto);
        while (f.next()) {
            const qint64 id = f.integer(0);
            const QString path = f.text(1);
            paths.insert(id, path);
            if (f.integer(2) == lgPascal) pascal.insert(id);
            const QString written = baseNameAsWritten(path);
            const QString base = searchFolded(written);
            const QString ext = path.mid(path.lastIndexOf(QLatin1Char('.')) + 1).toLower();
            for (qsizetype k = 0; k < words.size(); ++k) {
                const Word& w = words[k];
                if (base == w.Text) {
                    qint64 weight = exactWeight(w);
                    if (w.Ext.isEmpty())
                        weight = weight * 9 / 10; // below the unit of that name (an include file has no interface)
                    else if (w.Ext == ext)
                        weight *= 2; // the very file named
                    else
                        weight /= 10; // another file of that name
                    credit(id, k, weight);
                } else if (!w.Short && hasPart(written, base, w.Text)) {
                    // A word names parts of names, not their middle.
                    credit(id, k, partialWeight(w));
                }
            }
        }
    }

    // One pass over the project's declarations. SQLite leaves out, without
    // handing them over, the rows that can match nothing: those that are
    // neither a unit nor a type or routine of an interface (which may contain
    // a word) and whose name has the length of no word. The names are then
    // compared as UTF-8 bytes in ASCII lower case (names are ASCII: the parser
    // takes no other letters into identifiers; a word with others names no
    // declaration). The
    // table is walked as it lies, not through the index by project.
    std::vector<std::string> bytes;
    QStringList lengths;
    for (const Word& w : words) {
        bytes.push_back(w.Text.toStdString());
        lengths << QString::number(w.Text.size());
    }
    r.DeclarationCount = aConexion
                             .scalar(QStringLiteral("SELECT COUNT(*) FROM CODESYMBOL WHERE IDPROJECT = ") +
                                     QString::number(aIdProyecto))
                             .toLongLong();
    SqlStatement q = aConexion.prepare(
        QStringLiteral("SELECT KIND + 16 * PUBLICSEC, NAME, IDCODEFILE, IDCODESYMBOL FROM CODESYMBOL NOT INDEXED "
                       "WHERE IDPROJECT = :p AND KIND <> 1 AND (KIND = 0 OR (PUBLICSEC = 1 AND KIND IN (2,3,4,8)) OR "
                       "length(NAME) IN (") +
        lengths.join(QLatin1Char(',')) + QStringLiteral("))"));
    q.bind(":p", aIdProyecto);
    sqlite3_stmt* st = q.handle();
    std::string name;
    while (q.next()) {
        const int kindSec = sqlite3_column_int(st, 0);
        const int kind = kindSec % 16;
        const bool publica = kindSec / 16 == 1;
        if (publica && (kind == 2 || kind == 3 || kind == 4)) ++r.InterfaceTypeCount;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        const int size = sqlite3_column_bytes(st, 1);
        name.assign(text ? text : "", static_cast<size_t>(size));
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // A unit, or a type or routine of an interface, is what a section is
        // about; a member or a local declaration of the same name weighs less.
        const bool main = kind == 0 || (publica && (kind == 2 || kind == 3 || kind == 4 || kind == 8));
        qint64 file = -1;
        auto fileId = [&file, st] {
            if (file < 0) file = sqlite3_column_int64(st, 2);
            return file;
        };
        if (kind == 0) r.Units.append({fileId(), QString::fromUtf8(text, size)});
        for (size_t k = 0; k < bytes.size(); ++k) {
            const Word& w = words[static_cast<qsizetype>(k)];
            if (!w.Ext.isEmpty() && kind != 0) continue; // a file name names a unit, nothing else
            if (name == bytes[k]) {
                // A member named by an ordinary word ("Version", "Index",
                // "Page") weighs as little as that word inside a name.
                const qint64 weight =
                    main ? exactWeight(w) : (w.Ordinary ? partialWeight(w) : qMax<qint64>(1, exactWeight(w) / 100));
                credit(fileId(), static_cast<qsizetype>(k), weight);
                if (w.Title || !w.Ordinary) r.Named.insert(sqlite3_column_int64(st, 3));
            } else if (main && !w.Short && name.find(bytes[k]) != std::string::npos &&
                       hasPart(std::string(text, size_t(size)), name, bytes[k])) {
                credit(fileId(), static_cast<qsizetype>(k), partialWeight(w));
            }
        }
    }

    r.FileCount = paths.size();
    for (auto it = best.cbegin(); it != best.cend(); ++it) {
        qint64 score = 0, top = 0;
        for (const qint64 w : it.value()) {
            score += w;
            top = qMax(top, w);
        }
        if (top >= kMinScore && paths.contains(it.key())) r.Files.append({it.key(), paths.value(it.key()), score});
    }
    std::sort(r.Files.begin(), r.Files.end(), [](const File& a, const File& b) {
        if (a.Score != b.Score) return a.Score > b.Score;
        return a.Path < b.Path;
    });

    // An include file has no unit heading of its own: the unit that includes
    // it comes right after it.
    QSet<qint64> units;
    for (const auto& [file, name] : std::as_const(r.Units)) units.insert(file);
    int includes = 0;
    for (qsizetype i = 0; i < r.Files.size() && includes < kMaxIncludeFiles; ++i) {
        const qint64 id = r.Files[i].Id;
        if (!pascal.contains(id) || units.contains(id)) continue;
        ++includes;
        r.Files[i].Include = true;
        const qint64 unit = includingUnit(aConexion, aIdProyecto, id, paths, units);
        if (unit <= 0) continue;
        r.Files[i].Unit = unit;
        qsizetype at = -1;
        for (qsizetype k = 0; k < r.Files.size(); ++k)
            if (r.Files[k].Id == unit) at = k;
        if (at >= 0 && at < i) continue; // already before it
        File f{unit, paths.value(unit), r.Files[i].Score};
        if (at > i) r.Files.removeAt(at);
        r.Files.insert(i + 1, f);
    }
    return r;
}

qint64 TCodeRelevance::includingUnit(SqlDatabase& aConexion, int aIdProyecto, qint64 aIdFile,
                                     const QHash<qint64, QString>& aPaths, const QSet<qint64>& aUnits) {
    auto folderOf = [](const QString& p) {
        return p.left(qMax(p.lastIndexOf(QLatin1Char('/')), p.lastIndexOf(QLatin1Char('\\'))) + 1);
    };
    const QString path = aPaths.value(aIdFile);
    const QString folder = folderOf(path);
    // The units declaring the classes whose method bodies the file holds
    // ("TVentanaBase.Dibuja"): the one declaring most of them, in the same
    // folder first.
    QHash<qint64, int> declaring;
    {
        SqlStatement q = aConexion.prepare(QStringLiteral(
            "SELECT DISTINCT substr(NAME, 1, instr(NAME, '.') - 1) FROM CODESYMBOL WHERE IDCODEFILE = :f "
            "AND KIND = 8 AND instr(NAME, '.') > 1"));
        q.bind(":f", aIdFile);
        QStringList classes;
        while (q.next()) classes << q.text(0);
        // Through the index by name ("+" keeps SQLite from walking the whole
        // project's declarations through the index by project instead).
        SqlStatement t = aConexion.prepare(QStringLiteral(
            "SELECT DISTINCT IDCODEFILE FROM CODESYMBOL WHERE NAME = :n AND +IDPROJECT = :p AND KIND IN (2,3,4)"));
        for (const QString& c : std::as_const(classes)) {
            t.reset();
            t.bind(":n", c);
            t.bind(":p", aIdProyecto);
            while (t.next())
                if (aUnits.contains(t.integer(0))) ++declaring[t.integer(0)];
        }
    }
    qint64 best = 0;
    auto better = [&](qint64 a, qint64 b) {
        if (declaring.value(a) != declaring.value(b)) return declaring.value(a) > declaring.value(b);
        const bool sameA = folderOf(aPaths.value(a)) == folder, sameB = folderOf(aPaths.value(b)) == folder;
        if (sameA != sameB) return sameA;
        return aPaths.value(a) < aPaths.value(b);
    };
    for (auto it = declaring.cbegin(); it != declaring.cend(); ++it)
        if (best == 0 || better(it.key(), best)) best = it.key();
    if (best > 0) return best;
    // Without method bodies: the unit of the same name in the same folder.
    const QString base = searchFolded(baseNameAsWritten(path));
    for (const qint64 unit : aUnits)
        if (folderOf(aPaths.value(unit)) == folder && searchFolded(baseNameAsWritten(aPaths.value(unit))) == base &&
            (best == 0 || aPaths.value(unit) < aPaths.value(best)))
            best = unit;
    return best;
}
