// Word lists and rules of the languages handled by the configurable tokenizer.
#include "platform/highlight/Languages.h"
#include "platform/highlight/Generic.h"

#include <QStringList>

namespace Highlight {

namespace {

// Returns the index of an attribute that the language must have. If the language lacks that name,
// the assertion trips in builds with assertions enabled, and the name becomes the assertion
// message.
int A(int lng, const char* name) {
    const int i = AttributeIndex(lng, name);
    Q_ASSERT_X(i >= 0, "Highlight", name);
    return i;
}

// Adds every word of a space-separated list under one attribute. Empty parts are skipped, so stray
// spaces where the literals are joined do no harm. Keys are lowered for languages that ignore
// case, so s.caseSensitive must be set before the first call; Base sets it. A word listed twice
// keeps the attribute of the later call, because QHash::insert replaces. For example, Eiffel's
// "external" appears in both the reservedword and lace lists and ends up as lace.
void Words(GenericSpec& s, const char* attr, const char* list) {
    const int a = A(s.lng, attr);
    const QStringList words = QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& w : words)
        s.words.insert(s.caseSensitive ? w : w.toLower(), a);
}

// Starts a spec for language lng with the attributes a language may or may not have. Unlike A, a
// missing name raises no assertion and simply leaves -1 in its field. Inside the tokenizer classes
// below, a call Base(state) means the static GenericTokenizer::Base member, not this function,
// because class scope is searched first.
GenericSpec Base(int lng, bool caseSensitive) {
    GenericSpec s;
    s.lng = lng;
    s.caseSensitive = caseSensitive;
    auto opt = [lng](const char* name) { return AttributeIndex(lng, name); };
    s.comment = opt("comment");
    s.ident = opt("identifier");
    s.number = opt("number");
    s.floatNum = opt("float");
    s.hex = opt("hexadecimal");
    s.octal = opt("octal");
    s.symbol = opt("symbol");
    s.space = SpaceAttribute(lng);
    return s;
}

// The three flags follow in the order backslash, doubled, multiline. For example, Str("'", "'", a,
// false, true, false) is a one-line string in which '' stands for a quote and a backslash is an
// ordinary character.
StringDef Str(const char* open, const char* close, int attr, bool backslash, bool doubled, bool multiline) {
    return {QString::fromLatin1(open), QString::fromLatin1(close), attr, backslash, doubled, multiline};
}

// With the default empty notFollowedBy, the opening always counts.
BlockDef Blk(const char* open, const char* close, int attr, QChar notFollowedBy = QChar()) {
    return {QString::fromLatin1(open), QString::fromLatin1(close), attr, notFollowedBy};
}

// ---------------------------------------------------------------- Asm
GenericSpec AsmSpec() {
    // Language 0 ignores case, so the list below is stored lowered and MOV, Mov and mov all match
    // it.
    GenericSpec s = Base(0, false);
    s.lineComments = {QStringLiteral(";")};
    const int str = A(0, "string");
    // Both quote kinds include their quote by writing it twice and know no backslash escapes.
    s.strings = {Str("\"", "\"", str, false, true, false), Str("'", "'", str, false, true, false)};
    s.hex0x = true;
    // Besides letters and '_', a word may start with and contain '.', '@', '$' and '?'. So
    // "@@done" or "name$1" reads as one word.
    s.identStart = QStringLiteral("_.@$?");
    s.identPart = QStringLiteral("_.@$?");
    // Instructions, registers and assembler directives all share the reservedword attribute.
    Words(
        s, "reservedword",
        "aaa aad aam aas adc add and call cbw cdq clc cld cli cmc cmp cmps cmpsb cmpsw cmpsd cwd cwde daa "
        "das "
        "dec div enter hlt idiv imul in inc int into iret ja jae jb jbe jc jcxz je jecxz jg jge jl jle jmp "
        "jna "
        "jnae jnb jnbe jnc jne jng jnge jnl jnle jno jnp jns jnz jo jp jpe jpo js jz lahf lds lea leave les "
        "lods lodsb lodsw lodsd loop loope loopne loopnz loopz mov movs movsb movsw movsd movsx movzx mul "
        "neg "
        "nop not or out pop popa popad popf popfd push pusha pushad pushf pushfd rcl rcr rep repe repne "
        "repnz "
        "repz ret retn retf rol ror sahf sal sar sbb scas scasb scasw scasd shl shr stc std sti stos stosb "
        "stosw stosd sub test xchg xlat xor syscall "
        "al ah ax eax bl bh bx ebx cl ch cx ecx dl dh dx edx si esi di edi bp ebp sp esp cs ds es fs gs ss "
        "rax rbx rcx rdx rsi rdi rbp rsp r8 r9 r10 r11 r12 r13 r14 r15 "
        "db dw dd dq dt byte word dword qword ptr offset near far short proc endp segment ends assume org "
        "equ "
        "end macro endm include public extern extrn global section model stack data code");
    return s;
}

// ---------------------------------------------------------------- C#
GenericSpec CSharpSpec() {
    // C# is case-sensitive, so the word lists match only as written.
    GenericSpec s = Base(1, true);
    const int str = A(1, "string");
    s.lineComments = {QStringLiteral("//")};
    s.blocks = {Blk("/*", "*/", s.comment)};
    // The verbatim form @"..." may cross line ends, ignores backslashes and takes "" as a quote,
    // so @"C:\dir\" ends at its last quote. The interpolated $"..." is scanned like a plain
    // backslash string.
    s.strings = {Str("@\"", "\"", str, false, true, true), Str("$\"", "\"", str, true, false, false),
                 Str("\"", "\"", str, true, false, false), Str("'", "'", str, true, false, false)};
    s.hex0x = true;
    // With hashDirective, a '#' that starts a line (#region, #if) opens a run with the
    // preprocessor attribute.
    s.hashDirective = true;
    s.directive = A(1, "preprocessor");
    s.illegal = A(1, "illegalchar");
    // Outside strings and comments, a backtick or a backslash gets the illegalchar attribute.
    s.illegalChars = QStringLiteral("`\\");
    // Contextual words such as get, set, value, var and await are coloured as reserved wherever
    // they stand.
    Words(
        s, "reservedword",
        "abstract as base break case catch checked class const continue default delegate do else enum event "
        "explicit extern false finally fixed for foreach goto if implicit in interface internal is lock "
        "namespace new null operator out override params private protected public readonly ref return sealed "
        "sizeof stackalloc static struct switch this throw true try typeof unchecked unsafe using virtual "
        "volatile while get set value var yield async await partial where");
    Words(s, "datatype",
          "bool byte char decimal double float int long object sbyte short string uint ulong ushort void "
          "dynamic");
    return s;
}

// ---------------------------------------------------------------- C++
class CppTokenizer : public GenericTokenizer {
public:
    using GenericTokenizer::GenericTokenizer;
    // Both asm states are at or above kCustom, so they are continued by Custom. Every change of
    // state below keeps the Flags bits.
    static constexpr int kAsmWait = kCustom;      // after "asm", before its "{"
    static constexpr int kAsmBlock = kCustom + 1; // inside "asm { ... }"

protected:
    // For asm, __asm or _asm, this looks past blanks. If the line ends there or a '{' follows, it
    // waits for the block in kAsmWait; otherwise, as in asm("nop"), the state stays normal. The
    // word itself still gets its attribute from the base, and all three spellings are in the
    // reservedword list.
    int WordAttr(QStringView line, int start, int end, int& state) const override {
        const QStringView w = line.mid(start, end - start);
        if (w == u"asm" || w == u"__asm" || w == u"_asm") {
            const int j = SkipSpaces(line, end);
            if (j >= line.size() || line[j] == QLatin1Char('{')) state = Flags(state) | kAsmWait;
        }
        return GenericTokenizer::WordAttr(line, start, end, state);
    }
    // In kAsmWait, blanks become a space run. At the line end the state is kept, so the '{' may
    // stand on the next line. A '{' enters kAsmBlock; any other character drops back to the normal
    // state without being consumed, leaving position i to the normal scanning.
    void Custom(QStringView line, int& i, int& state, std::vector<Run>& out) const override {
        const int n = static_cast<int>(line.size());
        if (Base(state) == kAsmWait) {
            const int j = SkipSpaces(line, i);
            AddRun(out, i, j - i, s.space);
            i = j;
            if (i >= n) return;
            if (line[i] == QLatin1Char('{')) {
                AddRun(out, i, 1, s.brackets);
                ++i;
                state = Flags(state) | kAsmBlock;
            } else {
                state = Flags(state);
            }
            return;
        }
        // Inside the block every character is added on its own as space or assembler, and AddRun
        // joins touching runs of one attribute. So "mov eax" becomes assembler, space, assembler.
        // The first '}' closes the block; until then the state carries over line ends.
        const int asmAttr = A(2, "assembler");
        while (i < n) {
            if (line[i] == QLatin1Char('}')) {
                AddRun(out, i, 1, s.brackets);
                ++i;
                state = Flags(state);
                return;
            }
            AddRun(out, i, 1, IsSpace(line[i]) ? s.space : asmAttr);
            ++i;
        }
    }
};

GenericSpec CppSpec() {
    // C++ is language 2. String literals and character literals get separate attributes.
    GenericSpec s = Base(2, true);
    s.lineComments = {QStringLiteral("//")};
    s.blocks = {Blk("/*", "*/", s.comment)};
    s.strings = {Str("\"", "\"", A(2, "string"), true, false, false),
                 Str("'", "'", A(2, "character"), true, false, false)};
    // A prefix such as L, u8 or U in front of a quote belongs to the string that follows.
    s.stringPrefixes = QStringLiteral("LuU8R");
    s.hex0x = true;
    // 017 reads as octal and 0x1F as hexadecimal.
    s.octalLeadingZero = true;
    s.hashDirective = true;
    s.directive = A(2, "preprocessor");
    s.brackets = A(2, "brackets");
    s.illegal = A(2, "illegalchar");
    // '@', '`' and '$' outside strings and comments get illegalchar.
    s.illegalChars = QStringLiteral("@`$");
    Words(
        s, "reservedword",
        "alignas alignof asm __asm _asm auto bool break case catch char char8_t char16_t char32_t class "
        "concept "
        "const consteval constexpr constinit const_cast continue co_await co_return co_yield decltype "
        "default "
        "delete do double dynamic_cast else enum explicit export extern false float for friend goto if "
        "inline "
        "int long mutable namespace new noexcept nullptr operator private protected public register "
        "reinterpret_cast requires return short signed sizeof static static_assert static_cast struct switch "
        "template this thread_local throw true try typedef typeid typename union unsigned using virtual void "
        "volatile wchar_t while override final");
    return s;
}

// ---------------------------------------------------------------- Eiffel
GenericSpec EiffelSpec() {
    // Eiffel is language 5 and ignores case.
    GenericSpec s = Base(5, false);
    const int str = A(5, "string");
    s.lineComments = {QStringLiteral("--")};
    s.strings = {Str("\"", "\"", str, false, false, false), Str("'", "'", str, false, false, false)};
    // Eiffel writes escapes with '%': handled as a plain character inside the string, so "%"" is
    // accepted by treating '%' as the escape character below.
    for (StringDef& d : s.strings)
        d.backslash = false;
    // Symbols take Eiffel's operatorandsymbols attribute instead of the one Base looked up.
    s.symbol = A(5, "operatorandsymbols");
    // Every kind of numeral takes the identifier attribute.
    s.number = s.ident;
    s.floatNum = s.hex = s.octal = s.ident;
    Words(
        s, "reservedword",
        "agent alias all and as assign attribute check class convert create creation debug deferred do else "
        "elseif end ensure expanded export external feature from frozen if implies indexing infix inherit "
        "inspect invariant is like local loop not note obsolete old once only or prefix redefine rename "
        "require rescue retry select separate strip then undefine unique until variant when xor");
    Words(s, "basictypes",
          "any array bit boolean character double integer natural none pointer real string tuple "
          "integer_8 integer_16 integer_32 integer_64 natural_8 natural_16 natural_32 natural_64 real_32 "
          "real_64");
    // Predefined entities, the result entity and the Lace configuration words each keep an
    // attribute of their own.
    Words(s, "predefined", "current false precursor true void");
    Words(s, "resultvalue", "result");
    Words(s, "lace",
          "system root default cluster external generate visible exclude include adapt ignore option");
    return s;
}

class EiffelTokenizer : public GenericTokenizer {
public:
    using GenericTokenizer::GenericTokenizer;

protected:
    // Eiffel escapes inside strings with '%', so "%"" does not end a string.
    bool Special(QStringView line, int& i, int& state, std::vector<Run>& out) const override {
        // Runs before the default scanning, so a quote in the normal state is scanned here rather
        // than by the string definitions of EiffelSpec.
        const QChar c = line[i];
        if (c != QLatin1Char('"') && c != QLatin1Char('\'')) return false;
        const int n = static_cast<int>(line.size());
        // Looks for the same quote character; a '%' skips the character after it. For example,
        // with "a%"b", j goes to 1, 2, then jumps to 4 over the escaped quote, stops at 5 on the
        // closing quote, and the run covers all 6 characters.
        int j = i + 1;
        while (j < n && line[j] != c)
            j += line[j] == QLatin1Char('%') ? 2 : 1;
        // Without a closing quote the run takes the rest of the line. min keeps j at the line end
        // when a final '%' jumps past it.
        j = std::min(j + 1, n);
        AddRun(out, i, j - i, A(5, "string"));
        i = j;
        // The state is left alone, so an unclosed string does not continue on the next line.
        Q_UNUSED(state);
        return true;
    }
};

// ---------------------------------------------------------------- Fortran
class FortranTokenizer : public GenericTokenizer {
public:
    using GenericTokenizer::GenericTokenizer;

protected:
    bool Special(QStringView line, int& i, int& state, std::vector<Run>& out) const override {
        Q_UNUSED(state);
        // A dotted form is a '.', one or more letters and a '.'. It counts only when the whole
        // form, dots included and lowered, is in the word list. For example, ".TRUE." stops at
        // index 5, is looked up as ".true." and becomes a reservedword run of 6; ".x." fails the
        // lookup.
        if (line[i] == QLatin1Char('.')) {
            // Dotted operators and constants: .AND., .TRUE.
            int j = i + 1;
            while (j < line.size() && line[j].isLetter())
                ++j;
            if (j < line.size() && line[j] == QLatin1Char('.') && j > i + 1 &&
                s.words.contains(line.mid(i, j + 1 - i).toString().toLower())) {
                AddRun(out, i, j + 1 - i, A(6, "reservedword"));
                i = j + 1;
                return true;
            }
            // Any other '.' is left to the normal scanning.
            return false;
        }
        // Fixed-form comment marks count only in the first column.
        if (i != 0) return false;
        const QChar c = line[0];
        // A '*' or a C/c there makes the whole line a comment, unless the C is followed by an
        // identifier character. So "C note" and a lone "c" are comments, but "CALL X" is not.
        const bool fixedComment =
            c == QLatin1Char('*') ||
            ((c == QLatin1Char('C') || c == QLatin1Char('c')) && (line.size() == 1 || !IsIdentPart(line[1])));
        if (!fixedComment) return false;
        AddRun(out, 0, static_cast<int>(line.size()), s.comment);
        i = static_cast<int>(line.size());
        return true;
    }
};

GenericSpec FortranSpec() {
    GenericSpec s = Base(6, false);
    const int str = A(6, "string");
    // '!' starts a comment at any position.
    s.lineComments = {QStringLiteral("!")};
    // Inside a string, a quote written twice stands for itself.
    s.strings = {Str("'", "'", str, false, true, false), Str("\"", "\"", str, false, true, false)};
    // The dotted forms in this list are never read as words by the normal scanning, because '.'
    // neither starts nor continues a word here; Special looks them up.
    Words(s, "reservedword",
          "allocatable allocate assign backspace block call case character close common complex contains "
          "continue cycle data deallocate default dimension do double else elseif elsewhere end enddo endif "
          "entry equivalence exit external format function go goto if implicit in inout integer intent "
          "interface "
          "intrinsic logical module namelist none nullify only open optional out parameter pause pointer "
          "precision print private procedure program public read real recursive result return rewind save "
          "select sequence stop subroutine target then to type use where while write .and. .or. .not. .eq. "
          ".ne. "
          ".lt. .le. .gt. .ge. .true. .false.");
    s.identPart = QStringLiteral("_");
    return s;
}

// ---------------------------------------------------------------- Foxpro
class FoxproTokenizer : public GenericTokenizer {
public:
    using GenericTokenizer::GenericTokenizer;

protected:
    bool Special(QStringView line, int& i, int& state, std::vector<Run>& out) const override {
        Q_UNUSED(state);
        // Only the first non-blank character of a line can start these comments.
        if (SkipSpaces(line, 0) != i) return false;
        // A '*' there, or "note" not followed by an identifier character, makes the rest of the
        // line a comment. For example, in "  * total" SkipSpaces gives 2 and the comment runs from
        // index 2; "notes = 1" is not a comment, because 's' continues the word.
        const bool star = line[i] == QLatin1Char('*');
        const bool note =
            StartsAt(line, i, QStringLiteral("note")) && (i + 4 >= line.size() || !IsIdentPart(line[i + 4]));
        if (!star && !note) return false;
        AddRun(out, i, static_cast<int>(line.size()) - i, s.comment);
        i = static_cast<int>(line.size());
        return true;
    }
};

GenericSpec FoxproSpec() {
    GenericSpec s = Base(7, false);
    const int str = A(7, "string");
    // "&&" starts a comment at any position.
    s.lineComments = {QStringLiteral("&&")};
    // Neither quote kind has an escape, so a string ends at its first matching quote.
    s.strings = {Str("\"", "\"", str, false, false, false), Str("'", "'", str, false, false, false)};
    Words(
        s, "reservedword",
        "accept activate all alter and append array as average between browse case cd clear close continue "
        "copy count create declare define delete dimension do else endcase enddo endfor endfunc endif "
        "endproc "
        "endscan endtext endwith erase exit for function go goto if in index insert into local locate loop "
        "lparameters modify next not note or otherwise parameters private procedure public quit read recall "
        "release replace report return scan scatter gather seek select set skip sort store sum table text "
        "to top update use wait while with zap .t. .f. .null. this thisform null");
    return s;
}

// ---------------------------------------------------------------- Java
GenericSpec JavaSpec() {
    // Java is language 10 and case-sensitive.
    GenericSpec s = Base(10, true);
    const int str = A(10, "string");
    s.lineComments = {QStringLiteral("//")};
    s.blocks = {Blk("/**", "*/", A(10, "documentation"), QLatin1Char('/')), Blk("/*", "*/", s.comment)};
    // Text blocks are tried before the plain quote; otherwise """ would read as an empty string ""
    // followed by a new string.
    s.strings = {Str("\"\"\"", "\"\"\"", str, true, false, true), Str("\"", "\"", str, true, false, false),
                 Str("'", "'", str, true, false, false)};
    s.hex0x = true;
    // '$' may start and continue identifiers.
    s.identStart = QStringLiteral("_$");
    s.identPart = QStringLiteral("_$");
    s.illegal = A(10, "invalidsymbol");
    // '#', '`' and '\' outside strings and comments get invalidsymbol.
    s.illegalChars = QStringLiteral("#`\\");
    Words(
        s, "reservedword",
        "abstract assert boolean break byte case catch char class const continue default do double else enum "
        "extends false final finally float for goto if implements import instanceof int interface long "
        "native "
        "new null package private protected public record return short static strictfp super switch "
        "synchronized this throw throws transient true try var void volatile while yield");
    return s;
}

// ---------------------------------------------------------------- JavaScript
GenericSpec JsSpec() {
    // JavaScript is language 11 and case-sensitive.
    GenericSpec s = Base(11, true);
    const int str = A(11, "string");
    s.lineComments = {QStringLiteral("//")};
    s.blocks = {Blk("/*", "*/", s.comment)};
    // Template literals use the backtick, may cross line ends and have an attribute of their own.
    s.strings = {Str("`", "`", A(11, "template"), true, false, true),
                 Str("\"", "\"", str, true, false, false), Str("'", "'", str, true, false, false)};
    s.hex0x = true;
    s.identStart = QStringLiteral("_$");
    s.identPart = QStringLiteral("_$");
    Words(
        s, "reservedword",
        "await break case catch class const continue debugger default delete do else enum export extends "
        "false "
        "finally for function if import in instanceof new null return super switch throw true try typeof var "
        "void while with yield let static implements interface package private protected public");
    // These are keywords only in some positions but are coloured wherever they stand. Matching is
    // case-sensitive, so NaN and Infinity match only as written.
    Words(s, "nonreservedkeyword", "as async from get of set undefined NaN Infinity");
    // "this" is listed as a special variable rather than a reserved word.
    Words(s, "specialvariable", "this arguments window document navigator globalThis self console");
    Words(s, "event",
          "onabort onblur onchange onclick ondblclick onerror onfocus oninput onkeydown onkeypress onkeyup "
          "onload "
          "onmousedown onmousemove onmouseout onmouseover onmouseup onreset onresize onscroll onselect "
          "onsubmit "
          "onunload");
    return s;
}

// ---------------------------------------------------------------- Pascal
class PascalTokenizer : public GenericTokenizer {
public:
    using GenericTokenizer::GenericTokenizer;
    // The asm state lasts from "asm" to its "end", possibly over several lines.
    static constexpr int kAsm = kCustom; // between "asm" and its "end"

protected:
    bool Special(QStringView line, int& i, int& state, std::vector<Run>& out) const override {
        Q_UNUSED(state);
        // Character codes: #13, #$0D.
        if (line[i] != QLatin1Char('#')) return false;
        const int n = static_cast<int>(line.size());
        int j = i + 1;
        // For example, "#$0D;" stops at ';' with j = 4, so "#$0D" becomes one character run; "#13"
        // gives a run of 3.
        if (j < n && line[j] == QLatin1Char('$')) {
            ++j;
            while (j < n && (line[j].isDigit() || QStringLiteral("abcdefABCDEF").contains(line[j])))
                ++j;
        } else {
            while (j < n && line[j].isDigit())
                ++j;
        }
        // A '#' followed by neither digits nor '$' is left to the normal scanning.
        if (j == i + 1) return false;
        AddRun(out, i, j - i, A(13, "character"));
        i = j;
        return true;
    }
    int WordAttr(QStringView line, int start, int end, int& state) const override {
        // Any capitalisation of "asm" switches to kAsm; the word still gets its attribute from the
        // base.
        if (line.mid(start, end - start).compare(u"asm", Qt::CaseInsensitive) == 0)
            state = Flags(state) | kAsm;
        return GenericTokenizer::WordAttr(line, start, end, state);
    }
    void Custom(QStringView line, int& i, int& state, std::vector<Run>& out) const override {
        const int n = static_cast<int>(line.size());
        const int asmAttr = A(13, "assembler");
        // Inside the asm block, blanks become space runs and every word is checked for "end" in
        // any case. All other words and characters get the assembler attribute.
        while (i < n) {
            if (IsSpace(line[i])) {
                const int j = SkipSpaces(line, i);
                AddRun(out, i, j - i, s.space);
                i = j;
                continue;
            }
            int j = i;
            // A word here is any run of IsIdentPart characters, so a number such as 10 is one
            // assembler run too.
            while (j < n && IsIdentPart(line[j]))
                ++j;
            if (j > i) {
                // "end" closes the block as a reserved word and restores the normal state, keeping
                // the flags. A line without it leaves the state at kAsm.
                if (line.mid(i, j - i).compare(u"end", Qt::CaseInsensitive) == 0) {
                    AddRun(out, i, j - i, A(13, "reservedword"));
                    i = j;
                    state = Flags(state);
                    return;
                }
                AddRun(out, i, j - i, asmAttr);
                i = j;
                continue;
            }
            AddRun(out, i, 1, asmAttr);
            ++i;
        }
    }
};

GenericSpec PascalSpec() {
    // Pascal is language 13 and ignores case.
    GenericSpec s = Base(13, false);
    const int pre = A(13, "preprocessor");
    s.lineComments = {QStringLiteral("//")};
    // "{$" and "(*$" come before "{" and "(*" because blocks are tried in order. So "{$R+}" is a
    // preprocessor block, while "{ note }" is a comment.
    s.blocks = {Blk("{$", "}", pre), Blk("(*$", "*)", pre), Blk("{", "}", s.comment),
                Blk("(*", "*)", s.comment)};
    // The single string form takes '' for a quote and ignores backslashes.
    s.strings = {Str("'", "'", A(13, "string"), false, true, false)};
    // $1F reads as hexadecimal.
    s.hexDollar = true;
    Words(
        s, "reservedword",
        "and array as asm begin case class const constructor destructor dispinterface div do downto else end "
        "except exports file finalization finally for function goto if implementation in inherited "
        "initialization inline interface is label library mod nil not object of or out packed procedure "
        "program property raise record repeat resourcestring set shl shr string then threadvar to try type "
        "unit until uses var while with xor absolute abstract assembler cdecl default dynamic export "
        "external "
        "forward index message name overload override private protected public published read register "
        "reintroduce safecall stdcall virtual write strict sealed helper reference operator deprecated "
        "platform specialize generic");
    Words(
        s, "datatype",
        "boolean byte cardinal char double extended int64 integer longint longword pchar pointer real "
        "shortint "
        "single smallint uint64 variant widechar widestring word ansistring ansichar unicodestring nativeint "
        "nativeuint currency comp bytebool wordbool longbool tdatetime");
    return s;
}

// ---------------------------------------------------------------- Perl
class PerlTokenizer : public GenericTokenizer {
public:
    using GenericTokenizer::GenericTokenizer;
    // The POD state carries over lines until a line starts with "=cut".
    static constexpr int kPod = kCustom; // documentation between "=pod" and "=cut"

protected:
    bool Special(QStringView line, int& i, int& state, std::vector<Run>& out) const override {
        // A line whose first two characters are '=' and a letter (=pod, =head1) is a comment as a
        // whole. Unless it is "=cut", the following lines stay in kPod. A line starting "== 1"
        // does not count, because its second character is no letter.
        if (i != 0 || line[0] != QLatin1Char('=') || line.size() < 2 || !line[1].isLetter()) return false;
        AddRun(out, 0, static_cast<int>(line.size()), s.comment);
        i = static_cast<int>(line.size());
        if (!line.startsWith(u"=cut")) state = Flags(state) | kPod;
        return true;
    }
    void Custom(QStringView line, int& i, int& state, std::vector<Run>& out) const override {
        // In kPod every line is a comment to its end. Only "=cut" at column 0 brings back the
        // normal state, and that line itself is still a comment.
        AddRun(out, i, static_cast<int>(line.size()) - i, s.comment);
        if (i == 0 && line.startsWith(u"=cut")) state = Flags(state);
        i = static_cast<int>(line.size());
    }
};

GenericSpec PerlSpec() {
    GenericSpec s = Base(14, true);
    const int str = A(14, "string");
    s.lineComments = {QStringLiteral("#")};
    // Both quote kinds take backslash escapes and may cross line ends.
    s.strings = {Str("\"", "\"", str, true, false, true), Str("'", "'", str, true, false, true)};
    s.hex0x = true;
    s.variable = A(14, "variable");
    // A name after '$', '@' or '%' gets the variable attribute.
    s.variablePrefixes = QStringLiteral("$@%");
    s.illegal = A(14, "illegalchar");
    Words(s, "reservedword",
          "if elsif else unless while until for foreach do last next redo return sub my our local use no "
          "require package bless defined undef die warn print printf open close eval exit chomp chop split "
          "join "
          "push pop shift unshift keys values each exists delete scalar ref wantarray BEGIN END __END__ "
          "__DATA__");
    // Perl's word operators get an attribute of their own.
    Words(s, "operator", "lt gt le ge eq ne cmp not and or xor x");
    Words(s, "pragma",
          "strict warnings integer lib constant vars utf8 bytes overload subs locale bigint bignum");
    return s;
}

// ---------------------------------------------------------------- PHP
GenericSpec PhpSpec() {
    // PHP ignores case, so TRUE, Null and ECHO match the lists.
    GenericSpec s = Base(15, false);
    const int str = A(15, "string");
    // Both "//" and "#" start line comments.
    s.lineComments = {QStringLiteral("//"), QStringLiteral("#")};
    s.blocks = {Blk("/**", "*/", A(15, "documentation"), QLatin1Char('/')), Blk("/*", "*/", s.comment)};
    s.strings = {Str("\"", "\"", str, true, false, true), Str("'", "'", str, true, false, true)};
    s.hex0x = true;
    s.variable = A(15, "variable");
    s.variablePrefixes = QStringLiteral("$");
    Words(
        s, "reservedword",
        "abstract and array as break callable case catch class clone const continue declare default do echo "
        "else elseif empty enddeclare endfor endforeach endif endswitch endwhile extends final finally fn "
        "for "
        "foreach function global goto if implements include include_once instanceof insteadof interface "
        "isset "
        "list match namespace new or print private protected public readonly require require_once return "
        "static switch throw trait try unset use var while xor yield true false null php");
    return s;
}

class PhpTokenizer : public GenericTokenizer {
public:
    // The mark attribute is looked up once here rather than at every '<' or '?'.
    explicit PhpTokenizer(GenericSpec spec) : GenericTokenizer(std::move(spec)), m_mark(A(15, "reservedword")) {}

protected:
    // The opening and closing marks of PHP code.
    bool Special(QStringView line, int& i, int& state, std::vector<Run>& out) const override {
        Q_UNUSED(state);
        // Every mark starts with '<' or '?': most positions end here.
        const QChar c = line[i];
        if (c != QLatin1Char('<') && c != QLatin1Char('?')) return false;
        // The first match wins, so longer marks come first. If "<?" stood ahead of "<?=", the '='
        // would be scanned on its own.
        static constexpr QStringView kMarks[] = {u"<?php", u"<?=", u"<?", u"?>"};
        for (const QStringView m : kMarks) {
            if (StartsAt(line, i, m)) {
                AddRun(out, i, static_cast<int>(m.size()), m_mark);
                i += static_cast<int>(m.size());
                return true;
            }
        }
        return false;
    }

private:
    const int m_mark;
};

// ---------------------------------------------------------------- Python
class PythonTokenizer : public GenericTokenizer {
public:
    using GenericTokenizer::GenericTokenizer;

protected:
    int WordAttr(QStringView line, int start, int end, int& state) const override {
        const QStringView w = line.mid(start, end - start);
        // Names longer than four characters that start and end with "__" (__init__, __name__) skip
        // the word lists and take systemfunctionsandvariables. "____" itself goes to the base.
        if (w.size() > 4 && w.startsWith(u"__") && w.endsWith(u"__"))
            return A(16, "systemfunctionsandvariables");
        return GenericTokenizer::WordAttr(line, start, end, state);
    }
};

GenericSpec PythonSpec() {
    GenericSpec s = Base(16, true);
    const int str = A(16, "string");
    const int doc = A(16, "documentation");
    s.lineComments = {QStringLiteral("#")};
    // Triple-quoted strings take the documentation attribute wherever they stand and may cross
    // line ends. They must be tried before single quotes, or """ would read as an empty string
    // followed by a new one.
    s.strings = {Str("\"\"\"", "\"\"\"", doc, true, false, true), Str("'''", "'''", doc, true, false, true),
                 Str("\"", "\"", str, true, false, false), Str("'", "'", str, true, false, false)};
    // Prefixes such as r, b or f, in either case, may lead a string, as in r"..", b'..' or F"..".
    s.stringPrefixes = QStringLiteral("rRbBuUfF");
    s.hex0x = true;
    // 0o17 reads as octal and 0x1F as hexadecimal.
    s.octal0o = true;
    s.illegal = A(16, "syntaxerror");
    // '$', '?' and '`' outside strings and comments get syntaxerror.
    s.illegalChars = QStringLiteral("$?`");
    Words(
        s, "reservedword",
        "False None True and as assert async await break class continue def del elif else except finally for "
        "from global if import in is lambda nonlocal not or pass raise return try while with yield");
    // Built-in names and self/cls share the nonreservedkeyword attribute.
    Words(
        s, "nonreservedkeyword",
        "self cls print len range open int str float list dict set tuple bool type object super isinstance "
        "enumerate zip map filter sorted min max sum abs any all iter next input repr format hasattr getattr "
        "setattr exec eval");
    return s;
}

// ---------------------------------------------------------------- Visual Basic
class VbTokenizer : public GenericTokenizer {
public:
    using GenericTokenizer::GenericTokenizer;

protected:
    // "Rem" starts a comment that runs to the end of the line.
    bool Special(QStringView line, int& i, int& state, std::vector<Run>& out) const override {
        Q_UNUSED(state);
        // "rem" must be a whole word, preceded and followed by non-identifier characters. For
        // example, in "x = 1 : rem note" the comment runs from "rem", while "remark" and "prem"
        // are not comments.
        if (!StartsAt(line, i, QStringLiteral("rem"))) return false;
        if ((i > 0 && IsIdentPart(line[i - 1])) || (i + 3 < line.size() && IsIdentPart(line[i + 3])))
            return false;
        AddRun(out, i, static_cast<int>(line.size()) - i, s.comment);
        i = static_cast<int>(line.size());
        return true;
    }
};

GenericSpec VbSpec() {
    GenericSpec s = Base(19, false);
    // An apostrophe starts a comment at any position.
    s.lineComments = {QStringLiteral("'")};
    // Inside a string, "" stands for a quote; backslashes are ordinary.
    s.strings = {Str("\"", "\"", A(19, "string"), false, true, false)};
    // &H1F reads as hexadecimal.
    s.hexAmpH = true;
    Words(
        s, "reservedword",
        "addressof and as boolean byref byte byval call case catch class const currency date declare dim do "
        "double each else elseif end enum erase error exit false finally for friend function get gosub goto "
        "if "
        "implements in integer is let lib like long loop me mod new next not nothing object on option "
        "optional "
        "or paramarray preserve private property public raiseevent redim resume return select set single "
        "static step stop string sub then to true try type typeof until variant wend while with withevents "
        "xor");
    return s;
}

} // namespace

const Tokenizer* GenericTokenizerFor(int lng) {
    // Each tokenizer is a function-local static, and all thirteen are built on the first call
    // whatever lng is. C++ runs that initialisation once even when threads call at the same time,
    // and the pointers stay valid until program exit. Each case number must match the language
    // index passed to Base and A in its spec; indices without a case get nullptr.
    static const GenericTokenizer asmT(AsmSpec());
    static const GenericTokenizer csT(CSharpSpec());
    static const CppTokenizer cppT(CppSpec());
    static const EiffelTokenizer eiffelT(EiffelSpec());
    static const FortranTokenizer fortranT(FortranSpec());
    static const FoxproTokenizer foxT(FoxproSpec());
    static const GenericTokenizer javaT(JavaSpec());
    static const GenericTokenizer jsT(JsSpec());
    static const PascalTokenizer pasT(PascalSpec());
    static const PerlTokenizer perlT(PerlSpec());
    static const PhpTokenizer phpT(PhpSpec());
    static const PythonTokenizer pyT(PythonSpec());
    static const VbTokenizer vbT(VbSpec());
    switch (lng) {
    case 0:
        return &asmT;
    case 1:
        return &csT;
    case 2:
        return &cppT;
    case 5:
        return &eiffelT;
    case 6:
        return &fortranT;
    case 7:
        return &foxT;
    case 10:
        return &javaT;
    case 11:
        return &jsT;
    case 13:
        return &pasT;
    case 14:
        return &perlT;
    case 15:
        return &phpT;
    case 16:
        return &pyT;
    case 19:
        return &vbT;
    default:
        return nullptr;
    }
}

} // namespace Highlight
