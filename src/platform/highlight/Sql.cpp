// SQL, with the PL/SQL words and the commands of the console client.
#include "platform/highlight/Generic.h"
#include "platform/highlight/Languages.h"

#include <QSet>
#include <QStringList>

namespace Highlight {

namespace {
// Language number passed to every attribute lookup through A and stored in the spec as lng, so
// attribute names resolve for this language.
constexpr int kLng = 17;

// Resolves an attribute name to its index for kLng. WordAttr and Special call it on each use
// instead of caching the result.
int A(const char* name) {
    return AttributeIndex(kLng, name);
}

// Splits a space-separated Latin-1 list. SkipEmptyParts drops the empty pieces that doubled spaces
// would produce, and a repeated word collapses into one set entry.
QSet<QString> WordSet(const char* list) {
    QSet<QString> set;
    for (const QString& w : QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        set.insert(w);
    return set;
}

// Gives every word in the list the attribute named attr. Some words occur in more than one list
// (replace in key and function, exit in plsql-reservedword), so which attribute such a word keeps
// depends on how s.words treats a repeated key.
void Words(GenericSpec& s, const char* attr, const char* list) {
    const int a = A(attr);
    for (const QString& w : QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        s.words.insert(w, a);
}

// Adds two things to the generic tokenizer: console commands at the start of a line, and marking
// the plain word that follows a table or procedure keyword. All of this state travels in the state
// argument, so the shared const instance stays unchanged.
class SqlTokenizerImpl : public GenericTokenizer {
public:
    // WordAttr sets these bits after a keyword and clears both at the very next word, so each bit
    // affects exactly one word.
    static constexpr int kTableNext = 1 << 16; // the next plain word names a table
    static constexpr int kProcNext = 1 << 17;  // the next plain word names a procedure

    explicit SqlTokenizerImpl(GenericSpec spec)
        : GenericTokenizer(std::move(spec)),
          m_console(
              WordSet("accept append break btitle clear column compute connect copy define describe desc "
                      "disconnect execute exit host pause print prompt quit rem remark run set show spool "
                      "start ttitle undefine variable whenever")) {}

protected:
    // Returns true only when it consumed text. The word must begin at the first non-space column
    // and start with a letter. It is lower-cased before lookup, so SET and set match alike. When
    // it returns false, the base tokenizer handles the word as ordinary SQL.
    bool Special(QStringView line, int& i, int& state, std::vector<Run>& out) const override {
        if (i != SkipSpaces(line, 0) || !line[i].isLetter()) return false;
        int j = i;
        while (j < line.size() && IsIdentPart(line[j]))
            ++j;
        const QString w = line.mid(i, j - i).toString().toLower();
        if (!m_console.contains(w)) return false;
        // "set" and "describe" and friends are console commands only as the first word of a line;
        // "set" inside an UPDATE is a keyword, so only the lines that do not continue a statement count.
        if (w == QLatin1String("set") && Flags(state)) return false;
        const int n = static_cast<int>(line.size());
        // A remark turns the whole rest of the line, the command word included, into a comment.
        // Nothing after it is tokenized.
        if (w == QLatin1String("rem") || w == QLatin1String("remark")) {
            AddRun(out, i, n - i, s.comment);
            i = n;
            return true;
        }
        // Example: 'SET SERVEROUTPUT ON' passes LooksLikeConsole and is a command. 'set sal = 10'
        // contains '=', so the check fails and the word goes on as the SQL keyword.
        if (w == QLatin1String("set") || w == QLatin1String("start") || w == QLatin1String("exit") ||
            w == QLatin1String("show") || w == QLatin1String("print") || w == QLatin1String("copy") ||
            w == QLatin1String("execute") || w == QLatin1String("variable") || w == QLatin1String("column")) {
            // Words that are also SQL: a console command only when the line does not look like SQL.
            if (!LooksLikeConsole(line, j)) return false;
        }
        // Only the command word itself is marked. Its arguments go back to normal tokenizing,
        // except after prompt.
        AddRun(out, i, j - i, A("sqlplus-command"));
        i = j;
        // Everything after prompt is text to be echoed, so the rest of the line is one
        // consoleoutput run.
        if (w == QLatin1String("prompt")) {
            AddRun(out, i, n - i, A("consoleoutput"));
            i = n;
        }
        return true;
    }

    // Reads the pending flags before clearing them, so the flags set by the previous word decide
    // this one. Example: in 'select * from emp', from sets kTableNext and returns key, then emp is
    // not in the word list and the saved flag turns it into tablename. A known word in between,
    // such as 'from dual where', clears the flag without using it.
    int WordAttr(QStringView line, int start, int end, int& state) const override {
        const QString w = Key(line.mid(start, end - start));
        const auto it = s.words.constFind(w);
        const int flags = Flags(state);
        state &= ~(kTableNext | kProcNext);
        if (it == s.words.constEnd()) {
            if (flags & kTableNext) return A("tablename");
            if (flags & kProcNext) return A("procname");
            return s.ident;
        }
        if (w == QLatin1String("from") || w == QLatin1String("join") || w == QLatin1String("into") ||
            w == QLatin1String("update") || w == QLatin1String("table"))
            state |= kTableNext;
        else if (w == QLatin1String("procedure") || w == QLatin1String("function"))
            state |= kProcNext;
        return it.value();
    }

private:
    // True when a line that starts with a console word ends without a statement
    // terminator and holds no SQL keyword after the word.
    bool LooksLikeConsole(QStringView line, int after) const {
        // Only two characters are tested on the text after the word. 'column ename format a20'
        // passes, while 'execute p(1)' or 'set x = 1' fails.
        return !line.mid(after).contains(QLatin1Char('=')) && !line.mid(after).contains(QLatin1Char('('));
    }
    // Lower-case console command words, checked by Special against the lower-cased first word of a
    // line.
    QSet<QString> m_console;
};

// Builds the data-driven part of the SQL rules. caseSensitive is false, so keywords match in any
// letter case.
GenericSpec SqlSpec() {
    GenericSpec s;
    s.lng = kLng;
    s.caseSensitive = false;
    s.comment = A("comment");
    s.ident = A("identifier");
    s.number = A("number");
    s.symbol = A("symbol");
    s.space = A("space");
    s.lineComments = {QStringLiteral("--")};
    s.blocks = {{QStringLiteral("/*!"), QStringLiteral("*/"), A("conditionalcomment"), QChar()},
                {QStringLiteral("/*"), QStringLiteral("*/"), s.comment, QChar()}};
    const int delim = A("delimitedidentifier");
    // Single quotes make strings. Double quotes, backticks and square brackets all make delimited
    // identifiers, with brackets using different flags from the other two.
    s.strings = {{QStringLiteral("'"), QStringLiteral("'"), A("string"), false, true, true},
                 {QStringLiteral("\""), QStringLiteral("\""), delim, false, true, false},
                 {QStringLiteral("`"), QStringLiteral("`"), delim, false, true, false},
                 {QStringLiteral("["), QStringLiteral("]"), delim, false, false, false}};
    s.stringPrefixes = QStringLiteral("nN");
    s.hex0x = true;
    s.variable = A("variable");
    // Marks bind, substitution and session variables such as :v, &name and @x.
    s.variablePrefixes = QStringLiteral("@:&");
    s.identStart = QStringLiteral("_");
    // $ and # may appear inside a name after its first character, so a name like v$session stays
    // one word.
    s.identPart = QStringLiteral("_$#");
    Words(s, "key",
          "add all alter and any as asc authorization backup between by cascade case check column commit "
          "constraint create cross current database default delete desc distinct drop else end escape exec "
          "execute exists foreign from full grant group having identity if in index inner insert intersect "
          "into "
          "is join key left like merge natural not null of off on or order outer over partition percent "
          "primary "
          "procedure function references replace revoke right rollback rows savepoint schema select set some "
          "table then to top trigger truncate union unique update use using values view when where with "
          "sequence "
          "limit offset returning");
    Words(
        s, "plsql-reservedword",
        "begin declare elsif loop exit while for return raise pragma cursor type record rowtype package body "
        "open fetch close bulk collect forall is_open notfound found rowcount out nocopy");
    Words(s, "datatype",
          "bigint binary bit blob boolean char character clob date datetime dec decimal double float int "
          "integer "
          "interval long nchar nclob number numeric nvarchar nvarchar2 raw real rowid smallint text time "
          "timestamp tinyint varbinary varchar varchar2 xmltype pls_integer binary_integer");
    Words(s, "function",
          "abs avg cast ceil coalesce concat count decode floor greatest instr least length lower ltrim max "
          "min "
          "mod nvl nvl2 power replace round rtrim sign sqrt substr substring sum sysdate to_char to_date "
          "to_number trim trunc upper getdate now ifnull isnull row_number rank dense_rank");
    Words(s, "defaultpackages",
          "dbms_output dbms_sql dbms_lob dbms_job dbms_pipe dbms_random dbms_utility dbms_scheduler utl_file "
          "utl_http utl_raw standard");
    Words(s, "exception",
          "others no_data_found too_many_rows zero_divide invalid_number value_error dup_val_on_index "
          "invalid_cursor cursor_already_open login_denied program_error storage_error timeout_on_resource "
          "exception");
    return s;
}
} // namespace

// A function-local static is constructed once, on first call, and lives until the program exits.
// Every caller shares this one instance and the pointer returned here.
const Tokenizer* SqlTokenizer() {
    static const SqlTokenizerImpl t(SqlSpec());
    return &t;
}

} // namespace Highlight
