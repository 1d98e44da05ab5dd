/*
 * Holds the fixed table of code languages and hands it out both as a list of records and as
 * parallel string lists, one per field. The table is built once on first use. Each column list is
 * built once from it through the same loop, so position n means the same language in all of them
 * and equals the number stored for that language. Four languages share one key list.
 * CodeLanguageKeyList splits a language's keys anew on each call, behind the bounds check of
 * IsCodeLanguage.
 */
#include "foundation/CodeLanguages.h"

namespace {
// Shared by Asm, Fortran, Foxpro and Visual Basic, which all get these seven CSS keys.
const QString kAsmKeys = QStringLiteral("comment;identifier;number;reservedword;space;string;symbol");

// Each entry gives name, CSS prefix, keys, extension, filter description and filter pattern, in
// the order of TCodeLanguage's members. An entry's position is its language number, so reordering
// entries would make stored numbers and CSS prefixes point at other languages, and the count must
// stay equal to kCodeLanguageCount (21).
QList<TCodeLanguage> buildTable() {
    // Key lists split over several lines are adjacent string literals joined by the compiler, so
    // the CSS entry reads "...symbol;text;undefinedproperty;value". Each piece but the last must
    // end in ";" or two keys merge into one.
    return {
        {"Asm", "asm1", kAsmKeys, "asm", "Assembly Files", "*.asm"},
        {"C#", "cs1",
         "assembler;comment;datatype;identifier;illegalchar;number;preprocessor;reservedword;space;string;"
         "symbol",
         "cs", "C# Files", "*.cs"},
        {"C++", "cpp1",
         "assembler;brackets;character;comment;float;hexadecimal;identifier;illegalchar;number;octal;"
         "preprocessor;reservedword;space;string;symbol",
         "cpp", "C/C++ Files", "*.c"},
        {"Cobol", "cobol1",
         "area-a-identifier;booleanvalue;brackets;comment;debugginglines;identifier;indicatorarea;number;"
         "preprocessor;reservedword;sequencenumberarea;space;string;tagarea",
         "cbl", "COBOL Files", "*.cbl"},
        {"CSS", "css1",
         "atrules;attribute;colorvalue;comment;important;number;property;reservedword;space;string;symbol;"
         "text;"
         "undefinedproperty;value",
         "css", "Cascading Stylesheets", "*.css"},
        {"Eiffel", "eiffel1",
         "basictypes;comment;identifier;lace;operatorandsymbols;predefined;reservedword;resultvalue;space;"
         "string",
         "e", "Eiffel", "*.e"},
        {"Fortran", "fortran1", kAsmKeys, "for", "Fortran Files", "*.for"},
        {"Foxpro", "foxpro1", kAsmKeys, "prg", "Foxpro Files", "*.prg"},
        {"HTML", "html1",
         "comment;escapeampersand;identifier;reservedword;space;symbol;text;unknownword;value", "html",
         "Html Documents", "*.html"},
        {"Ini", "ini1", "comment;key;number;section;space;string;symbol;text", "ini", "INI Files", "*.ini"},
        {"Java", "java1",
         "comment;documentation;identifier;invalidsymbol;number;reservedword;space;string;symbol", "java",
         "Java Files", "*.java"},
        {"JavaScript", "jscript1",
         "comment;event;identifier;nonreservedkeyword;number;reservedword;space;specialvariable;string;"
         "symbol;"
         "template",
         "js", "Javascript Files", "*.js"},
        {"JSON", "json1", "attribute;number;reservedword;space;symbol;value", "json", "JSON Files", "*.json"},
        {"Pascal", "pas1",
         "assembler;character;comment;datatype;float;hexadecimal;identifier;number;preprocessor;reservedword;"
         "space;string;symbol",
         "pas", "Pascal", "*.pas"},
        {"Perl", "perl1",
         "comment;identifier;illegalchar;number;operator;pragma;reservedword;space;string;symbol;variable",
         "pl", "Perl Files", "*.pl"},
        {"PHP", "php1", "comment;documentation;identifier;number;reservedword;space;string;symbol;variable",
         "php", "PHP Files", "*.php"},
        {"Python", "python1",
         "comment;documentation;float;hexadecimal;identifier;nonreservedkeyword;number;octal;reservedword;"
         "space;"
         "string;symbol;syntaxerror;systemfunctionsandvariables",
         "py", "Python Files", "*.py"},
        {"SQL", "sql1",
         "comment;conditionalcomment;consoleoutput;datatype;defaultpackages;delimitedidentifier;exception;"
         "function;identifier;key;number;plsql-reservedword;procname;space;sqlplus-command;string;symbol;"
         "tablename;variable",
         "sql", "SQL Files", "*.sql"},
        {"TeX", "tex1", "comment;mathmode;roundbracket;space;squarebracket;tex-command;text", "tex",
         "TeX Files", "*.tex"},
        {"Visual Basic", "vb1", kAsmKeys, "bas", "Visual Basic Files", "*.bas"},
        {"XML", "xml1",
         "attributename;attributevalue;cdata-section;comment;doctype-section;elementname;entityreference;"
         "namespaceattributename;namespaceattributevalue;processinginstruction;symbol;text;whitespace",
         "xml", "XML Files", "*.xml"},
    };
}

// Yields one string per table entry in table order, so every list below has 21 items lined up with
// CodeLanguages().
template <typename F> QStringList column(F f) {
    QStringList out;
    for (const TCodeLanguage& l : CodeLanguages())
        out << f(l);
    return out;
}
} // namespace

const QList<TCodeLanguage>& CodeLanguages() {
    // A function-local static is initialised once, on the first call, even with concurrent
    // callers, and lives until the program ends, so the returned reference stays valid.
    static const QList<TCodeLanguage> table = buildTable();
    return table;
}

const QStringList& CodeLanguageNames() {
    // Example: index 2 gives "C++" here, "cpp1" from CodeLanguageCssPrefixes and "cpp" from
    // CodeLanguageExtensions.
    static const QStringList l = column([](const TCodeLanguage& c) { return c.name; });
    return l;
}

const QStringList& CodeLanguageCssPrefixes() {
    static const QStringList l = column([](const TCodeLanguage& c) { return c.cssPrefix; });
    return l;
}

const QStringList& CodeLanguageCssKeys() {
    static const QStringList l = column([](const TCodeLanguage& c) { return c.cssKeys; });
    return l;
}

const QStringList& CodeLanguageExtensions() {
    static const QStringList l = column([](const TCodeLanguage& c) { return c.extension; });
    return l;
}

const QStringList& CodeLanguageFilters() {
    // Example: "Assembly Files|*.asm" for index 0; the C++ entry offers only "*.c".
    static const QStringList l = column(
        [](const TCodeLanguage& c) { return c.filterDescription + QLatin1Char('|') + c.filterPattern; });
    return l;
}

bool IsCodeLanguage(int index) {
    // Bounded by the constant, not by the table's size, so the two must stay equal for the at()
    // calls here and in GetCssLng to stay in range.
    return index >= 0 && index < kCodeLanguageCount;
}

QStringList CodeLanguageKeyList(int index) {
    if (!IsCodeLanguage(index)) return {};
    // No key list ends in ";", so the split yields no empty key; for example, index 0 gives seven
    // keys starting with "comment".
    return CodeLanguages().at(index).cssKeys.split(QLatin1Char(';'));
}
