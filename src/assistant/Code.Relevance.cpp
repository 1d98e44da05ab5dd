#include "assistant/Code.Relevance.h"

#include "assistant/Code.Index.h"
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
        "message", "messages", "evento", "eventos", "event", "events", "control", "controles", "controls"};
    return words;
}

constexpr qsizetype kMaxWords = 24;
// A file is related from a word of the instruction contained in its names up:
// ordinary words merely contained in names do not make it so.
constexpr qint64 kMinScore = 50;

bool wordChar(char16_t u) {
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

bool allDigits(const QString& w) {
    return std::all_of(w.cbegin(), w.cend(), [](QChar c) { return c.isDigit(); });
}

// The file name of a path without its folder and its extension, in lower case.
QString baseName(const QString& path) {
    QString b = path.mid(qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
    const qsizetype dot = b.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) b.truncate(dot);
    return b.toLower();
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

bool TCodeRelevance::IsOrdinaryWord(const QString& aLowerWord) { return ordinaryWords().contains(aLowerWord); }

QList<TCodeRelevance::Word> TCodeRelevance::Words(const QString& aTitulo, const QString& aInstruccion) {
    QList<Word> out;
    QHash<QString, qsizetype> seen;
    auto scan = [&](const QString& text, bool title) {
        // The words in order, each with the character that follows it.
        QList<std::pair<QString, QChar>> tokens;
        QString word;
        const QString t = text + QLatin1Char(' ');
        for (const QChar c : t) {
            if (wordChar(c.unicode())) {
                word += c;
                continue;
            }
            if (!word.isEmpty()) tokens.append({word.toLower(), c});
            word.clear();
        }
        for (qsizetype k = 0; k < tokens.size(); ++k) {
            const QString& lower = tokens[k].first;
            // "name.ext" with a source extension names a file.
            QString ext;
            if (tokens[k].second == QLatin1Char('.') && k + 1 < tokens.size() &&
                TIndiceCodigo::Lenguaje(tokens[k + 1].first) != lgOtro) {
                ext = tokens[k + 1].first;
                ++k;
            }
            if (allDigits(lower) || (ext.isEmpty() && stopWords().contains(lower))) continue;
            if (seen.contains(lower)) continue; // the title's comes first
            seen.insert(lower, out.size());
            // A file name is an identifier, however common the word.
            out.append({lower, title, ext.isEmpty() && IsOrdinaryWord(lower), lower.size() <= 3, ext});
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
    {
        SqlStatement f = aConexion.prepare(
            QStringLiteral("SELECT IDCODEFILE, RELPATH FROM CODEFILE WHERE IDPROJECT = :p"));
        f.bind(":p", aIdProyecto);
        while (f.next()) {
            const qint64 id = f.integer(0);
            const QString path = f.text(1);
            paths.insert(id, path);
            const QString base = baseName(path);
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
                } else if (!w.Short && base.contains(w.Text)) credit(id, k, partialWeight(w));
            }
        }
    }

    // One pass over the project's declarations. SQLite leaves out, without
    // handing them over, the rows that can match nothing: those that are
    // neither a unit nor a type or routine of an interface (which may contain
    // a word) and whose name has the length of no word. The names are then
    // compared as UTF-8 bytes in ASCII lower case (the words are ASCII). The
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
                const qint64 weight = exactWeight(w);
                credit(fileId(), static_cast<qsizetype>(k), main ? weight : qMax<qint64>(1, weight / 100));
                if (w.Title || !w.Ordinary) r.Named.insert(sqlite3_column_int64(st, 3));
            } else if (main && !w.Short && name.find(bytes[k]) != std::string::npos) {
                credit(fileId(), static_cast<qsizetype>(k), partialWeight(w));
            }
        }
    }

    r.FileCount = paths.size();
    for (auto it = best.cbegin(); it != best.cend(); ++it) {
        qint64 score = 0;
        for (const qint64 w : it.value()) score += w;
        if (score >= kMinScore && paths.contains(it.key())) r.Files.append({it.key(), paths.value(it.key()), score});
    }
    std::sort(r.Files.begin(), r.Files.end(), [](const File& a, const File& b) {
        if (a.Score != b.Score) return a.Score > b.Score;
        return a.Path < b.Path;
    });
    return r;
}
