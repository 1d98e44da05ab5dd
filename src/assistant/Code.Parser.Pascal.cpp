/*
 * Extracts declarations from Pascal source. scan turns the text into a token vector, dropping
 * whitespace and comments, tagging each identifier with its keyword once and noting each token's
 * line. Reader then walks that vector with the cursor m_i and appends units, uses, routines, types
 * and their members to one flat list, in which Padre is the index of the enclosing type's row. run
 * dispatches on section and routine keywords, and hands type declarations to typeDeclaration and
 * typeBody. removeDuplicates then drops the implementation copies of headings and renumbers Padre.
 * NombreCompleto rebuilds dotted names from those Padre links.
 */
#include "assistant/Code.Parser.Pascal.h"

#include <QHash>
#include <QSet>
#include <QStringView>
#include <cstring>
#include <vector>

namespace {

// ttFin is the kind of a default TToken, and it is what peek returns for any position outside the
// vector, so look-ahead past the end reads as "nothing".
enum TTipoToken : quint8 { ttFin, ttIdent, ttNumero, ttCadena, ttSimbolo };

// Keywords the reader looks at, found once per identifier while scanning.
enum Kw : quint8 {
    kwNone,
    kwUnit,
    kwProgram,
    kwLibrary,
    kwInterface,
    kwImplementation,
    kwUses,
    kwIn,
    kwType,
    kwConst,
    kwVar,
    kwThreadvar,
    kwResourcestring,
    kwProcedure,
    kwFunction,
    kwConstructor,
    kwDestructor,
    kwOperator,
    kwClass,
    kwPacked,
    kwDispinterface,
    kwRecord,
    kwObject,
    kwOf,
    kwEnd,
    kwCase,
    kwStrict,
    kwPrivate,
    kwProtected,
    kwPublic,
    kwPublished,
    kwAutomated,
    kwProperty,
    // Words of type declarations that are not reserved: they are read as
    // such only where a type declaration can stand.
    kwGeneric,
    kwSpecialize,
    kwBitpacked,
    kwHelper,
    kwFor,
    kwObjcclass,
    kwObjcprotocol,
    kwObjccategory,
    kwCppclass,
    kwSealed,
    kwAbstract,
    kwExternal,
    kwName
};

struct KwEntry {
    const char* word;
    Kw kw;
};

// Lower-case spelling of every keyword; the order does not matter because KwTable regroups them.
// The KwTable constructor writes without bounds checks, so every word must be at most kMaxKwLen
// long and no more than four words may share a length and first letter.
const KwEntry kKeywords[] = {
    {"unit", kwUnit},
    {"program", kwProgram},
    {"library", kwLibrary},
    {"interface", kwInterface},
    {"implementation", kwImplementation},
    {"uses", kwUses},
    {"in", kwIn},
    {"type", kwType},
    {"const", kwConst},
    {"var", kwVar},
    {"threadvar", kwThreadvar},
    {"resourcestring", kwResourcestring},
    {"procedure", kwProcedure},
    {"function", kwFunction},
    {"constructor", kwConstructor},
    {"destructor", kwDestructor},
    {"operator", kwOperator},
    {"class", kwClass},
    {"packed", kwPacked},
    {"dispinterface", kwDispinterface},
    {"record", kwRecord},
    {"object", kwObject},
    {"of", kwOf},
    {"end", kwEnd},
    {"case", kwCase},
    {"strict", kwStrict},
    {"private", kwPrivate},
    {"protected", kwProtected},
    {"public", kwPublic},
    {"published", kwPublished},
    {"automated", kwAutomated},
    {"property", kwProperty},
    {"generic", kwGeneric},
    {"specialize", kwSpecialize},
    {"bitpacked", kwBitpacked},
    {"helper", kwHelper},
    {"for", kwFor},
    {"objcclass", kwObjcclass},
    {"objcprotocol", kwObjcprotocol},
    {"objccategory", kwObjccategory},
    {"cppclass", kwCppclass},
    {"sealed", kwSealed},
    {"abstract", kwAbstract},
    {"external", kwExternal},
    {"name", kwName},
};

// The length of "implementation" and "resourcestring", the longest words in kKeywords; it also
// sizes the lower-casing buffer in keywordOf.
constexpr int kMaxKwLen = 14;

// Keywords grouped by length and first letter, so that an identifier is
// compared with two or three candidates at most.
struct KwTable {
    // Up to four candidates for one length and first letter; count is how many are filled.
    struct Slot {
        const KwEntry* entries[4] = {};
        int count = 0;
    };
    // Indexed by word length, then by first letter & 31, which is the same for both cases: 'u'
    // (0x75) and 'U' (0x55) both give 21.
    Slot byLen[kMaxKwLen + 1][32];
    KwTable() {
        for (const KwEntry& e : kKeywords) {
            const int len = static_cast<int>(std::strlen(e.word));
            Slot& s = byLen[len][e.word[0] & 31];
            s.entries[s.count++] = &e;
        }
    }
};

// Case-insensitive lookup of identifier text. Example: "Unit" has length 4 and is lowered to
// "unit", which selects byLen[4][21]. That slot holds "unit" and "uses", and memcmp picks kwUnit.
// The length check rejects one-letter words, since the shortest keywords ("in", "of") have two
// letters. It also keeps buf from overflowing.
Kw keywordOf(const QChar* p, int len) {
    if (len < 2 || len > kMaxKwLen) return kwNone;
    // Built once, on the first call, from kKeywords.
    static const KwTable table;
    char buf[kMaxKwLen + 1];
    for (int k = 0; k < len; ++k) {
        const char16_t c = p[k].unicode();
        // Identifiers hold only ASCII letters, digits and "_": setting bit 5
        // lower-cases the letters and cannot turn anything else into a letter.
        buf[k] = static_cast<char>(c | 0x20);
    }
    const KwTable::Slot& slot = table.byLen[len][buf[0] & 31];
    for (int i = 0; i < slot.count; ++i)
        if (std::memcmp(slot.entries[i]->word, buf, static_cast<size_t>(len)) == 0)
            return slot.entries[i]->kw;
    return kwNone;
}

// start and len locate the token's text in the source, except for strings, which keep 0 and are
// rendered as "''". A string's Linea is the line on which it ends.
struct TToken {
    TTipoToken Tipo = ttFin;
    Kw kw = kwNone;
    int start = 0; // position of the text in the source
    int len = 0;
    int Linea = 0;
};

inline bool isLetter(char16_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
inline bool isDigit(char16_t c) {
    return c >= '0' && c <= '9';
}
inline bool isHexLetter(char16_t c) {
    return (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// ">=" is scanned as one symbol, so in "TList<T>=class" the closing '>' and the '=' arrive
// together; qualifiedName and typeDeclarationAhead handle that pair.
const char16_t* const kTwoCharSymbols[] = {u":=", u"<>", u"<=", u">=", u"..", u"+=", u"-=", u"*=", u"/="};

// Produces the token list in source order, with the line counted only at '\n'. An unterminated
// comment or string runs to the end of the text.
std::vector<TToken> scan(const QString& src) {
    std::vector<TToken> toks;
    // An estimate of one token per five characters; the vector grows beyond it when needed.
    toks.reserve(static_cast<size_t>(src.size() / 5) + 64);
    const char16_t* s = reinterpret_cast<const char16_t*>(src.constData());
    const int n = static_cast<int>(src.size());
    int i = 0;
    int line = 1;
    while (i < n) {
        const char16_t c = s[i];
        if (c == '\n') {
            ++line;
            ++i;
            continue;
        }
        // '\r' is skipped, so CRLF and LF files number their lines alike.
        if (c == '\r' || c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '/') {
            while (i < n && s[i] != '\n')
                ++i;
            continue;
        }
        if (c == '{') {
            ++i;
            while (i < n && s[i] != '}') {
                if (s[i] == '\n') ++line;
                ++i;
            }
            if (i < n) ++i;
            continue;
        }
        if (c == '(' && i + 1 < n && s[i + 1] == '*') {
            i += 2;
            while (i < n && !(s[i] == '*' && i + 1 < n && s[i + 1] == ')')) {
                if (s[i] == '\n') ++line;
                ++i;
            }
            if (i < n) i += 2;
            continue;
        }
        TToken t;
        // A doubled quote inside a string is part of the string, not its end.
        if (c == '\'') {
            ++i;
            while (i < n) {
                if (s[i] == '\'') {
                    if (i + 1 < n && s[i + 1] == '\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (s[i] == '\n') ++line;
                ++i;
            }
            t.Tipo = ttCadena;
            t.Linea = line;
            toks.push_back(t);
            continue;
        }
        // A leading '&' is not part of the token: its text starts after it, and the keyword lookup
        // is made on that text.
        if (c == '&' || isLetter(c)) {
            int start = c == '&' ? i + 1 : i;
            i = start;
            while (i < n && (isLetter(s[i]) || isDigit(s[i])))
                ++i;
            t.Tipo = ttIdent;
            t.start = start;
            t.len = i - start;
            t.Linea = line;
            t.kw = keywordOf(src.constData() + start, t.len);
            toks.push_back(t);
            continue;
        }
        // '#' character codes, '$' hex numbers and decimals. The token runs over digits, hex
        // letters and '_', and a '.' that is not followed by another '.'. So "1..10" gives the
        // tokens 1, ".." and 10, and "1.5" stays whole.
        if (c == '#' || c == '$' || isDigit(c)) {
            int start = i++;
            while (i < n) {
                const char16_t d = s[i];
                if (d == '.') {
                    if (i + 1 < n && s[i + 1] == '.') break;
                } else if (!isDigit(d) && !isHexLetter(d) && d != '_') {
                    break;
                }
                ++i;
            }
            t.Tipo = ttNumero;
            t.start = start;
            t.len = i - start;
            t.Linea = line;
            toks.push_back(t);
            continue;
        }
        // Any other character is a symbol of one unit, or of two for a pair in kTwoCharSymbols or
        // for a UTF-16 surrogate pair. Non-ASCII letters therefore never enter identifiers, which
        // keywordOf depends on.
        t.Tipo = ttSimbolo;
        t.start = i;
        t.Linea = line;
        t.len = 1;
        if (i + 1 < n) {
            for (const char16_t* two : kTwoCharSymbols)
                if (c == two[0] && s[i + 1] == two[1]) {
                    t.len = 2;
                    break;
                }
            if (t.len == 1 && QChar::isHighSurrogate(c) && QChar::isLowSurrogate(s[i + 1])) t.len = 2;
        }
        i += t.len;
        toks.push_back(t);
    }
    return toks;
}

bool isRoutineKw(Kw k) {
    return k == kwProcedure || k == kwFunction || k == kwConstructor || k == kwDestructor || k == kwOperator;
}

// Reads declarations from the tokens with the cursor m_i; every helper below starts at m_i and
// leaves it where its construct ends.
class Reader {
public:
    Reader(const QString& src, std::vector<TToken> toks) : m_src(src), m_toks(std::move(toks)) {}

    QList<TSimbolo> run();

private:
    // Kept by reference: the source must outlive the Reader, because text() and isSym read token
    // text from it.
    const QString& m_src;
    std::vector<TToken> m_toks;
    int m_i = 0;
    // Whether the cursor is in the interface section; add copies it into each new row.
    bool m_interfaz = false;
    QList<TSimbolo> m_out;

    int count() const { return static_cast<int>(m_toks.size()); }
    // The offset is relative to m_i, so peek(-1) looks back one token. Positions outside the
    // vector yield the static ttFin token instead of being read.
    const TToken& peek(int k = 0) const {
        static const TToken fin;
        const int j = m_i + k;
        return (j >= 0 && j < count()) ? m_toks[static_cast<size_t>(j)] : fin;
    }
    void advance() {
        if (m_i < count()) ++m_i;
    }
    // Strings carry no position, so they always read as "''".
    QStringView text(const TToken& t) const {
        if (t.Tipo == ttCadena) return u"''";
        return QStringView(m_src).mid(t.start, t.len);
    }
    static bool isKw(const TToken& t, Kw k) { return t.Tipo == ttIdent && t.kw == k; }
    // Matches only one-character symbols, so ":=" never counts as ':'.
    bool isSym(const TToken& t, char16_t c) const {
        return t.Tipo == ttSimbolo && t.len == 1 && m_src.at(t.start).unicode() == c;
    }
    static bool isIdent(const TToken& t) { return t.Tipo == ttIdent; }

    bool isSym2(const TToken& t, char16_t a, char16_t b) const {
        return t.Tipo == ttSimbolo && t.len == 2 && m_src.at(t.start).unicode() == a &&
               m_src.at(t.start + 1).unicode() == b;
    }

    // aEqualsTaken: set when a generic parameter list ends in ">=" ("TList<T>=class"),
    // whose "=" is then taken as read.
    QString qualifiedName(bool* aEqualsTaken = nullptr);
    enum class Skip {
        ToSemicolon,
        // Also to an "end": the heading of a member whose parentheses do not
        // close must not run past its type's body.
        Heading,
        // A field's type: to its ";" or to the "end" of the body when the last
        // field has no ";" ("record X, Y: Byte end"); an anonymous record type
        // ("F: record A: Byte; end;") is passed whole.
        FieldType
    };
    void skipToSemicolon(Skip aSkip = Skip::ToSemicolon);
    // The kind of type a keyword declares ("class", "objcprotocol", "record"...),
    // or false when it declares none.
    static bool typeKind(const TToken& t, TTipoSimbolo& aTipo);
    // Whether the type keyword at index aAt is followed by a body that ends
    // in "end" (not a forward declaration, a class reference or the short
    // form "class(TBase);").
    bool opensBody(int aAt) const;
    // Whether a type declaration starts here, outside a type section (an
    // include file holds the types of its unit's type section): a name, then
    // "=" and a type keyword that is not a forward declaration.
    bool typeDeclarationAhead() const;
    // Past "sealed", "abstract" and "external ['lib'] [name 'x']" after a type keyword.
    int pastModifiers(int aAt) const;
    QString signature(int a, int b) const;
    int add(TTipoSimbolo tipo, const QString& nombre, int linea, int padre);

    void uses();
    void routine();
    void typeDeclaration();
    void typeBody(int padre);
    void removeDuplicates();
};

// Reads a dotted name and leaves out the generic argument lists. Example: tokens TList < T > . Add
// give "TList.Add", with the cursor after "Add". It returns empty when the cursor is not on an
// identifier.
QString Reader::qualifiedName(bool* aEqualsTaken) {
    QString name;
    while (isIdent(peek())) {
        name += text(peek());
        advance();
        if (isSym(peek(), '<')) {
            int depth = 0;
            while (m_i < count()) {
                if (isSym(peek(), '<')) {
                    ++depth;
                } else if (isSym(peek(), '>')) {
                    --depth;
                } else if (isSym2(peek(), '>', '=') && depth == 1) {
                    // "TList<T>=class": the list ends here and "=" follows.
                    advance();
                    if (aEqualsTaken) *aEqualsTaken = true;
                    return name;
                }
                advance();
                // depth 0 here means the '>' that closes the list has just been passed.
                if (depth == 0) break;
            }
        }
        if (isSym(peek(), '.') && isIdent(peek(1))) {
            name += QLatin1Char('.');
            advance();
        } else {
            break;
        }
    }
    return name;
}

bool Reader::typeKind(const TToken& t, TTipoSimbolo& aTipo) {
    if (t.Tipo != ttIdent) return false;
    switch (t.kw) {
    case kwClass:
    case kwObjcclass:
    case kwObjccategory:
    case kwCppclass:
        aTipo = tsClase;
        return true;
    case kwInterface:
    case kwDispinterface:
    case kwObjcprotocol:
        aTipo = tsInterfaz;
        return true;
    case kwRecord:
    case kwObject:
        aTipo = tsRegistro;
        return true;
    default:
        return false;
    }
}

// Works on absolute token indexes, unlike peek; it returns the index of the first token after the
// modifiers. For "class sealed(TBase)", that is the index of '('.
int Reader::pastModifiers(int aAt) const {
    int k = aAt;
    auto at = [this, &k](int d = 0) -> const TToken& { return peek(k - m_i + d); };
    for (;;) {
        if (isKw(at(), kwSealed) || isKw(at(), kwAbstract)) {
            ++k;
        } else if (isKw(at(), kwExternal)) {
            ++k;
            if (at().Tipo == ttCadena) ++k;
            if (isKw(at(), kwName) && at(1).Tipo == ttCadena) k += 2;
        } else {
            return k;
        }
    }
}

// aAt is the absolute index of the type keyword. Record and object types, and helpers, always have
// a body. "TFoo = class(TBase);" gives false, while "class(TBase) private ..." gives true. When
// the parentheses never close, k stops at the end, the token after it is ttFin, and the result is
// true.
bool Reader::opensBody(int aAt) const {
    auto at = [this](int j) -> const TToken& { return peek(j - m_i); };
    const TToken& kind = at(aAt);
    int k = aAt + 1;
    if (isKw(kind, kwClass) && isKw(at(k), kwOf)) return false;
    if (isKw(at(k), kwHelper)) return true;
    if (isKw(kind, kwRecord) || isKw(kind, kwObject)) return true;
    k = pastModifiers(k);
    if (isSym(at(k), ';')) return false;
    if (isSym(at(k), '(')) {
        int depth = 0;
        for (; k < count(); ++k) {
            if (isSym(at(k), '('))
                ++depth;
            else if (isSym(at(k), ')') && --depth == 0)
                break;
        }
        return !isSym(at(k + 1), ';');
    }
    return true;
}

// Counts positions relative to m_i. It also accepts the short form "class(TBase);", which
// typeDeclaration records without a body.
bool Reader::typeDeclarationAhead() const {
    int k = 0;
    if (isKw(peek(), kwGeneric)) ++k;
    if (!isIdent(peek(k))) return false;
    ++k;
    bool equalsTaken = false;
    if (isSym(peek(k), '<')) {
        // A generic parameter list: names, commas, colons, semicolons and
        // constraints, closed by ">" or ">=", within a few tokens.
        int depth = 0;
        // The 64-token bound stops a '<' that is really a comparison from sending the search far
        // ahead.
        const int most = k + 64;
        for (; k < most; ++k) {
            const TToken& t = peek(k);
            if (isSym(t, '<')) {
                ++depth;
            } else if (isSym(t, '>')) {
                if (--depth == 0) break;
            } else if (isSym2(t, '>', '=')) {
                // A ">=" inside nested brackets is not the end of a declaration's parameter list.
                if (depth != 1) return false;
                equalsTaken = true;
                break;
            } else if (!isIdent(t) && !isSym(t, ',') && !isSym(t, ':') && !isSym(t, ';') && !isSym(t, '.')) {
                return false;
            }
        }
        if (k >= most) return false;
        ++k;
    }
    if (!equalsTaken && !isSym(peek(k), '=')) return false;
    if (!equalsTaken) ++k;
    if (isKw(peek(k), kwPacked) || isKw(peek(k), kwBitpacked)) ++k;
    if (isKw(peek(k), kwType)) return isKw(peek(k + 1), kwHelper);
    TTipoSimbolo tipo;
    if (!typeKind(peek(k), tipo)) return false;
    // Anything but a forward declaration or a class reference.
    if (tipo == tsClase && isKw(peek(k + 1), kwOf)) return false;
    return !isSym(peek(pastModifiers(m_i + k + 1) - m_i), ';');
}

// Stops with the cursor on the ';' (it is not consumed) when that ';' lies outside parentheses and
// brackets. Otherwise it stops at the end of the tokens. One depth counter serves brackets and,
// for FieldType, records. Example: "F: record A: Byte; end;" passes the inner ';' at depth 1,
// drops to 0 at "end" and stops at the last ';'.
void Reader::skipToSemicolon(Skip aSkip) {
    int depth = 0;
    while (m_i < count()) {
        const TToken& t = peek();
        if (t.Tipo == ttSimbolo && t.len == 1) {
            const char16_t c = m_src.at(t.start).unicode();
            if (c == ';' && depth <= 0) return;
            if (c == '(' || c == '[')
                ++depth;
            else if (c == ')' || c == ']')
                --depth;
        } else if (aSkip == Skip::FieldType && isKw(t, kwRecord)) {
            ++depth;
        } else if (aSkip != Skip::ToSemicolon && isKw(t, kwEnd)) {
            // For Heading, any "end" stops the skip, even inside unclosed parentheses.
            if (aSkip == Skip::Heading || depth <= 0) return;
            --depth;
        }
        advance();
    }
}

// Rebuilds the text of the inclusive token range [a, b], clamped to the vector. There is no space
// before , ; : ( ) [ ] . < > and none after ( [ . < @. Example: function Foo ( A : Integer ) :
// Integer ; gives "function Foo(A: Integer): Integer;". Two-character symbols such as ":=" keep a
// space on each side.
QString Reader::signature(int a, int b) const {
    if (a < 0) a = 0;
    if (b >= count()) b = count() - 1;
    if (a > b) return {};
    // Written in place into a buffer that holds the longest possible result
    // (every token and a space before each), then cut to what was written.
    qsizetype most = 0;
    for (int k = a; k <= b; ++k) {
        const TToken& t = m_toks[static_cast<size_t>(k)];
        // Strings add 2 because text() shows them as "''"; the 1 is the room for the space before
        // the token.
        most += (t.Tipo == ttCadena ? 2 : t.len) + 1;
    }
    QString r(most, Qt::Uninitialized);
    QChar* const out = r.data();
    qsizetype n = 0;
    for (int k = a; k <= b; ++k) {
        const QStringView t = text(m_toks[static_cast<size_t>(k)]);
        if (n > 0) {
            bool tight = false;
            if (t.size() == 1) {
                switch (t.at(0).unicode()) {
                case ',':
                case ';':
                case ':':
                case '(':
                case ')':
                case '[':
                case ']':
                case '.':
                case '<':
                case '>':
                    tight = true;
                    break;
                default:
                    break;
                }
            }
            if (!tight) {
                switch (out[n - 1].unicode()) {
                case '(':
                case '[':
                case '.':
                case '<':
                case '@':
                    tight = true;
                    break;
                default:
                    break;
                }
            }
            if (!tight) out[n++] = QLatin1Char(' ');
        }
        std::memcpy(out + n, t.data(), static_cast<size_t>(t.size()) * sizeof(QChar));
        n += t.size();
    }
    r.truncate(n);
    return r;
}

// Returns the row's index, which callers use to fill Firma, Ancestro and Visib, and as the Padre
// of a type's members.
int Reader::add(TTipoSimbolo tipo, const QString& nombre, int linea, int padre) {
    TSimbolo s;
    s.Tipo = tipo;
    s.Nombre = nombre;
    s.Linea = linea;
    s.Padre = padre;
    s.EnInterfaz = m_interfaz;
    m_out.append(s);
    return static_cast<int>(m_out.size()) - 1;
}

// Called on "uses". It records each name, skipping "in 'path'", and stops with the cursor on the
// list's ';', which run then passes. Tokens that do not start a name are stepped over one by one.
void Reader::uses() {
    advance();
    while (m_i < count() && !isSym(peek(), ';')) {
        if (isIdent(peek())) {
            const int linea = peek().Linea;
            const QString name = qualifiedName();
            if (isKw(peek(), kwIn)) {
                advance();
                if (peek().Tipo == ttCadena) advance();
            }
            if (!name.isEmpty()) add(tsUsa, name, linea, -1);
        } else {
            advance();
        }
        if (isSym(peek(), ',')) advance();
    }
}

// The signature runs from the leading "class" (if any) through the heading's first ';' outside
// parentheses, so "procedure P(A: Integer; B: Byte); overload;" stops before "overload". The body
// is not skipped: run walks it token by token.
void Reader::routine() {
    const int start = m_i;
    if (isKw(peek(), kwClass)) advance();
    const int linea = peek().Linea;
    advance();
    const QString name = qualifiedName();
    skipToSemicolon();
    if (!name.isEmpty()) {
        const int k = add(tsRutina, name, linea, -1);
        m_out[k].Firma = signature(start, m_i);
    }
    advance();
}

// Called with the cursor on a declared name. A name with no '=', an alias, "type X", a class
// reference ("class of") and a forward declaration ("class;") all add no row and end past their
// ';'.
void Reader::typeDeclaration() {
    const int linea = peek().Linea;
    if (isKw(peek(), kwGeneric) && isIdent(peek(1))) advance(); // "generic TList<T> = class"
    bool equalsTaken = false;
    const QString name = qualifiedName(&equalsTaken);
    if (name.isEmpty()) {
        advance();
        return;
    }
    if (!equalsTaken) {
        if (!isSym(peek(), '=')) {
            skipToSemicolon();
            advance();
            return;
        }
        advance();
    }
    if (isKw(peek(), kwPacked) || isKw(peek(), kwBitpacked)) advance();
    // The kind kept for "type helper for X", where no type keyword sets it.
    TTipoSimbolo tipo = tsRegistro;
    if (isKw(peek(), kwType)) {
        advance();
        // "type helper for Integer" is a type with members like a record helper;
        // any other "type X" is an alias.
        if (!isKw(peek(), kwHelper)) {
            skipToSemicolon();
            advance();
            return;
        }
    } else if (typeKind(peek(), tipo)) {
        advance();
    } else {
        skipToSemicolon();
        advance();
        return;
    }
    if (tipo == tsClase && isKw(peek(), kwOf)) {
        skipToSemicolon();
        advance();
        return;
    }
    QString ancestro;
    if (isKw(peek(), kwHelper)) {
        // "class helper(TBaseHelper) for TFoo": the type it helps is its ancestor.
        advance();
        if (isSym(peek(), '(')) {
            while (m_i < count() && !isSym(peek(), ')'))
                advance();
            advance();
        }
        if (isKw(peek(), kwFor)) {
            advance();
            ancestro = qualifiedName();
        }
    } else {
        m_i = pastModifiers(m_i);
        if (isSym(peek(), ';')) {
            advance();
            return;
        }
        // The ancestor is the first name in the parentheses, after an optional "specialize"; the
        // names after it, such as interfaces, are skipped. "class(TInterfacedObject, IFoo)" gives
        // "TInterfacedObject".
        if (isSym(peek(), '(')) {
            advance();
            if (isKw(peek(), kwSpecialize)) advance();
            ancestro = qualifiedName();
            while (m_i < count() && !isSym(peek(), ')'))
                advance();
            advance();
            // The short form "class(TBase);" has no body: it is recorded here and typeBody is not
            // called.
            if (isSym(peek(), ';')) {
                const int k = add(tsClase, name, linea, -1);
                m_out[k].Ancestro = ancestro;
                advance();
                return;
            }
        }
    }
    // A bracketed list, such as an interface GUID, is passed up to its ']', which typeBody then
    // steps over as a symbol.
    if (isSym(peek(), '[')) {
        while (m_i < count() && !isSym(peek(), ']'))
            advance();
    }
    const int k = add(tipo, name, linea, -1);
    m_out[k].Ancestro = ancestro;
    typeBody(k);
    if (isSym(peek(), ';')) advance();
}

// Reads members up to the "end" that closes this body, and consumes that "end". depth counts the
// inner records and nested type bodies whose "end" must not close this one, and the members found
// inside them are still given padre. If no "end" is found, it reads to the end of the tokens.
void Reader::typeBody(int padre) {
    TVisibilidad visib = viNinguna;
    int depth = 0;
    // After "type" in a body, until the next member section of this body:
    // nested types, whose bodies' "end" do not end this one (their members
    // are read as this type's).
    bool nestedTypes = false;
    while (m_i < count()) {
        const TToken& t = peek();
        if (t.Tipo == ttIdent) {
            TTipoSimbolo nestedKind;
            // "record" is left out because its own case raises depth. A nested type keyword counts
            // only after '=' (or '=' packed), and only when it opens a body, so that "TRef = class
            // of TFoo" does not raise depth.
            if (nestedTypes && t.kw != kwRecord && typeKind(t, nestedKind) &&
                (isSym(peek(-1), '=') ||
                 ((isKw(peek(-1), kwPacked) || isKw(peek(-1), kwBitpacked)) && isSym(peek(-2), '='))) &&
                opensBody(m_i)) {
                ++depth;
                advance();
                continue;
            }
            switch (t.kw) {
            case kwEnd:
                if (depth == 0) {
                    advance();
                    return;
                }
                --depth;
                advance();
                continue;
            case kwRecord:
                ++depth;
                advance();
                continue;
            // A variant part runs to the record's closing "end", counting the records inside it.
            // The loop stops on that "end" without consuming it, so the next pass ends the body,
            // and the fields of the variant part are not recorded.
            case kwCase: {
                advance();
                int c = 0;
                while (m_i < count()) {
                    if (isKw(peek(), kwEnd)) {
                        if (c == 0) break;
                        --c;
                    } else if (isKw(peek(), kwRecord)) {
                        ++c;
                    }
                    advance();
                }
                continue;
            }
            case kwStrict:
                advance();
                continue;
            case kwPrivate:
                if (depth == 0) nestedTypes = false;
                visib = viPrivate;
                advance();
                continue;
            case kwProtected:
                if (depth == 0) nestedTypes = false;
                visib = viProtected;
                advance();
                continue;
            case kwPublic:
                if (depth == 0) nestedTypes = false;
                visib = viPublic;
                advance();
                continue;
            case kwPublished:
            case kwAutomated:
                if (depth == 0) nestedTypes = false;
                visib = viPublished;
                advance();
                continue;
            // In "class procedure", "class var" and "class property", only "class" is passed here,
            // so the next pass handles the keyword after it.
            case kwClass: {
                const TToken& n = peek(1);
                if (n.Tipo == ttIdent && (isRoutineKw(n.kw) || n.kw == kwVar || n.kw == kwProperty)) {
                    if (depth == 0) nestedTypes = false;
                    advance();
                    continue;
                }
                advance(); // a lone "class"
                continue;
            }
            case kwProcedure:
            case kwFunction:
            case kwConstructor:
            case kwDestructor:
            case kwOperator:
            case kwProperty: {
                // After '=', the keyword starts a procedural type ("TProc = procedure(...)"),
                // which must not end the nested type section.
                if (!isSym(peek(-1), '=') && depth == 0) nestedTypes = false; // not a procedure type
                // A heading with no name, such as a procedural type, is skipped without a row.
                if (!isIdent(peek(1))) {
                    skipToSemicolon(Skip::Heading);
                    if (isSym(peek(), ';')) advance();
                    continue;
                }
                const int start = m_i;
                const int linea = t.Linea;
                const TTipoSimbolo tipo = t.kw == kwProperty ? tsPropiedad : tsMetodo;
                advance();
                const QString name = qualifiedName();
                skipToSemicolon(Skip::Heading);
                const bool semicolon = isSym(peek(), ';');
                if (!name.isEmpty()) {
                    const int k = add(tipo, name, linea, padre);
                    // When the heading was cut at the body's "end", the signature stops at the
                    // token before that "end".
                    m_out[k].Firma = signature(start, semicolon ? m_i : m_i - 1);
                    m_out[k].Visib = visib;
                }
                if (semicolon) advance(); // else the body's "end" follows
                continue;
            }
            case kwConst:
            case kwVar:
                if (depth == 0) nestedTypes = false;
                advance();
                continue;
            case kwType:
                nestedTypes = true;
                advance();
                continue;
            default:
                break;
            }
            // A field list: names separated by commas, then ":" and the type.
            const int first = m_i;
            const int linea = t.Linea;
            QList<QString> names;
            names.append(text(t).toString());
            advance();
            while (isSym(peek(), ',') && isIdent(peek(1))) {
                advance();
                names.append(text(peek()).toString());
                advance();
            }
            if (isSym(peek(), ':')) {
                const int colon = m_i;
                skipToSemicolon(Skip::FieldType);
                const QString tipoTexto = signature(colon + 1, m_i - 1);
                for (const QString& nm : names) {
                    const int k = add(tsCampo, nm, linea, padre);
                    m_out[k].Firma = tipoTexto;
                    m_out[k].Visib = visib;
                }
                if (isSym(peek(), ';')) advance(); // else the body's "end" follows
                continue;
            }
            // Not a field (a directive, a constant, a nested type name): step over
            // the first word only, so that nothing after it is lost.
            m_i = first;
            advance();
            continue;
        }
        // Symbols, numbers and strings between members are stepped over one at a time.
        advance();
    }
}

// Lower-cases ASCII letters only, which is enough for these keys because identifiers hold nothing
// else.
QString lowerAscii(const QString& s) {
    QString r = s;
    for (QChar& c : r)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + ('a' - 'A'));
    return r;
}

// Drops implementation copies of headings. A routine "TFoo.Bar" is dropped when type TFoo has a
// method Bar. The key "tfoo\x01bar" is compared case-insensitively, and "\x01" cannot occur in an
// identifier. An undotted routine of the implementation is dropped when one of the same name was
// declared in the interface. Overloads share a key, so all their copies go.
void Reader::removeDuplicates() {
    const int n = static_cast<int>(m_out.size());
    if (n == 0) return;
    QSet<QString> methods;    // "class.method" of methods read in type bodies
    QSet<QString> interfaced; // routines declared in the interface section
    for (const TSimbolo& s : std::as_const(m_out)) {
        if (s.Tipo == tsMetodo && s.Padre >= 0 && s.Padre < n)
            methods.insert(lowerAscii(m_out[s.Padre].Nombre) + QLatin1Char('\x01') + lowerAscii(s.Nombre));
        else if (s.Tipo == tsRutina && s.EnInterfaz)
            interfaced.insert(lowerAscii(s.Nombre));
    }
    std::vector<bool> drop(static_cast<size_t>(n), false);
    for (int j = 0; j < n; ++j) {
        const TSimbolo& s = m_out[j];
        if (s.Tipo != tsRutina) continue;
        const int dot = static_cast<int>(s.Nombre.indexOf(QLatin1Char('.')));
        if (dot >= 0) {
            const QString key =
                lowerAscii(s.Nombre.left(dot)) + QLatin1Char('\x01') + lowerAscii(s.Nombre.mid(dot + 1));
            if (methods.contains(key)) drop[static_cast<size_t>(j)] = true;
        } else if (!s.EnInterfaz && interfaced.contains(lowerAscii(s.Nombre))) {
            drop[static_cast<size_t>(j)] = true;
        }
    }
    // Only tsRutina rows are dropped, and none of them is ever anyone's Padre (only type rows
    // are), so every remapped Padre points at a kept row.
    std::vector<int> newIndex(static_cast<size_t>(n), -1);
    QList<TSimbolo> kept;
    kept.reserve(n);
    for (int j = 0; j < n; ++j) {
        if (drop[static_cast<size_t>(j)]) continue;
        newIndex[static_cast<size_t>(j)] = static_cast<int>(kept.size());
        kept.append(std::move(m_out[j]));
    }
    for (TSimbolo& s : kept)
        if (s.Padre >= 0 && s.Padre < n) s.Padre = newIndex[static_cast<size_t>(s.Padre)];
    m_out = std::move(kept);
}

// Top-level dispatcher. typeSection stays true from "type" until another section keyword or a
// routine heading, and while it holds, each identifier that is not handled above starts a type
// declaration.
QList<TSimbolo> Reader::run() {
    bool typeSection = false;
    while (m_i < count()) {
        const TToken& t = peek();
        if (t.Tipo != ttIdent) {
            advance();
            continue;
        }
        switch (t.kw) {
        case kwUnit:
        case kwProgram:
        case kwLibrary:
            // Only a heading that comes before any other row is recorded as the unit; a later
            // "library" or "program" word falls through.
            if (m_out.isEmpty()) {
                const int linea = t.Linea;
                advance();
                const QString name = qualifiedName();
                if (!name.isEmpty()) add(tsUnidad, name, linea, -1);
                continue;
            }
            break;
        case kwInterface:
            // "= interface" is an interface type, not the section, so it falls through to the type
            // declaration. At the first token, peek(-1) is ttFin, which counts as the section.
            if (!isSym(peek(-1), '=')) {
                m_interfaz = true;
                typeSection = false;
                advance();
                continue;
            }
            break;
        case kwImplementation:
            m_interfaz = false;
            typeSection = false;
            advance();
            continue;
        case kwUses:
            uses();
            advance();
            continue;
        case kwType:
            typeSection = true;
            advance();
            continue;
        case kwConst:
        case kwVar:
        case kwThreadvar:
        case kwResourcestring:
            typeSection = false;
            advance();
            continue;
        case kwProcedure:
        case kwFunction:
        case kwConstructor:
        case kwDestructor:
        case kwOperator:
            typeSection = false;
            routine();
            continue;
        case kwClass:
            if (peek(1).Tipo == ttIdent && isRoutineKw(peek(1).kw)) {
                typeSection = false;
                routine();
                continue;
            }
            break;
        case kwGeneric:
            // "generic function F<T>(...)": the routine follows.
            if (peek(1).Tipo == ttIdent &&
                (isRoutineKw(peek(1).kw) || (peek(1).kw == kwClass && isRoutineKw(peek(2).kw)))) {
                // Only "generic" is passed here; the next pass reads the routine itself.
                advance();
                continue;
            }
            break;
        default:
            break;
        }
        // A type with a body outside a type section: the types of an include
        // file, whose "type" stands in the unit that includes it.
        if (typeSection || typeDeclarationAhead()) {
            typeDeclaration();
            continue;
        }
        advance();
    }
    removeDuplicates();
    return m_out;
}

} // namespace

// The Reader keeps a reference to aFuente, which lives until run returns.
QList<TSimbolo> TParserPascal::Analiza(const QString& aFuente) {
    Reader reader(aFuente, scan(aFuente));
    return reader.run();
}

// Prefixes the names of the enclosing types, so a field X whose Padre is the type TFoo gives
// "TFoo.X". At most 16 levels are followed, which also ends a cycle in Padre. An index out of
// range gives an empty string.
QString TParserPascal::NombreCompleto(const QList<TSimbolo>& aSimbolos, int aIndice) {
    const int n = static_cast<int>(aSimbolos.size());
    if (aIndice < 0 || aIndice >= n) return {};
    QString name = aSimbolos[aIndice].Nombre;
    int p = aSimbolos[aIndice].Padre;
    for (int steps = 0; steps < 16 && p >= 0 && p < n; ++steps) {
        name = aSimbolos[p].Nombre + QLatin1Char('.') + name;
        p = aSimbolos[p].Padre;
    }
    return name;
}
