// The tokenizers of the code languages: exact runs of small snippets, the
// attribute tables and the shape of the runs for any text.
#include "foundation/SettingsDefaults.h"
#include "platform/highlight/Highlight.h"

#include <QtTest>

using namespace Highlight;

// Data-driven Qt tests for the language tokenizers, with indices 0 to 20 paired with languages as
// the row names of runs_data show (0 asm, 1 cs, 2 cpp, 3 cobol, 4 css, 5 eiffel, 6 fortran, 7
// foxpro, 8 html, 9 ini, 10 java, 11 js, 12 json, 13 pascal, 14 perl, 15 php, 16 python, 17 sql,
// 18 tex, 19 vb, 20 xml). Each test has a matching _data slot that supplies one row per case.
class TestTokenizers : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a language index, a snippet and the exact Describe output expected for it.
    // The expected strings read as key:text pieces joined by '|', one piece per run in order.
    // Whitespace, including line ends, has its own runs, keyed space for most languages and
    // whitespace for xml.
    void runs_data() {
        QTest::addColumn<int>("lng");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // A label and its colon split into identifier and symbol. A number with an h suffix such
        // as 0FFh is one number run. The ';' comment stops at the line end, and the newline plus
        // the next line's indent form a single space run.
        QTest::newRow("asm")
            << 0 << QStringLiteral("start: mov eax, 0FFh ; c\n  db \"hi\", 0")
            << QStringLiteral("identifier:start|symbol::|space: |reservedword:mov|space: "
                              "|reservedword:eax|symbol:,|space: |number:0FFh|space: |comment:; c|space:\n  "
                              "|reservedword:db|space: |string:\"hi\"|symbol:,|space: |number:0");
        // A quote that is never closed still yields a string run, which reaches the end of the
        // text.
        QTest::newRow("asm unterminated string")
            << 0 << QStringLiteral("mov al, 'x")
            << QStringLiteral("reservedword:mov|space: |reservedword:al|symbol:,|space: |string:'x");
        // The whole #region line is one preprocessor run. In the verbatim @"..." string the
        // doubled quote stays inside, and the string continues past the newline. It is still cut
        // into two string runs with a space run between them, so no run spans a line end. string
        // and int are datatype, and a backtick is illegalchar.
        QTest::newRow("cs directive verbatim")
            << 1 << QStringLiteral("#region R\nusing System; // c\nstring s = @\"a\"\"b\nc\"; int x = 5; `")
            << QStringLiteral(
                   "preprocessor:#region R|space:\n|reservedword:using|space: "
                   "|identifier:System|symbol:;|space: |comment:// c|space:\n|datatype:string|space: "
                   "|identifier:s|space: |symbol:=|space: "
                   "|string:@\"a\"\"b|space:\n|string:c\"|symbol:;|space: |datatype:int|space: "
                   "|identifier:x|space: |symbol:=|space: |number:5|symbol:;|space: |illegalchar:`");
        // Number forms get separate keys: 0x1F is hexadecimal, a leading zero as in 017 is octal,
        // and 1.5f is float. The include directive keeps <x.h> but not the trailing // comment.
        // The block comment is split at its newline, an escaped quote does not end the string, and
        // @ is illegalchar.
        QTest::newRow("cpp kinds")
            << 2
            << QStringLiteral("#include <x.h> // c\nint a = 0x1F + 017 + 1.5f; char c = '\\n';\n/* open\n "
                              "close */ s = \"a\\\"b\" @")
            << QStringLiteral(
                   "preprocessor:#include <x.h>|space: |comment:// c|space:\n|reservedword:int|space: "
                   "|identifier:a|space: |symbol:=|space: |hexadecimal:0x1F|space: |symbol:+|space: "
                   "|octal:017|space: |symbol:+|space: |float:1.5f|symbol:;|space: |reservedword:char|space: "
                   "|identifier:c|space: |symbol:=|space: |character:'\\n'|symbol:;|space:\n|comment:/* "
                   "open|space:\n|comment: close */|space: |identifier:s|space: |symbol:=|space: "
                   "|string:\"a\\\"b\"|space: |illegalchar:@");
        // Inside an asm { } block, words switch to the assembler key and split only at whitespace,
        // so "eax," keeps its comma. After the closing brace, normal C++ keys resume, and "()"
        // comes out as one brackets run.
        QTest::newRow("cpp asm block")
            << 2 << QStringLiteral("asm {\n  mov eax, 1\n}\nx();")
            << QStringLiteral("reservedword:asm|space: |brackets:{|space:\n  |assembler:mov|space: "
                              "|assembler:eax,|space: "
                              "|assembler:1|space:\n|brackets:}|space:\n|identifier:x|brackets:()|symbol:;");
        // A trailing backslash carries the preprocessor key onto the next line. The line after
        // that, which has no backslash before it, is ordinary code again.
        QTest::newRow("cpp directive continued")
            << 2 << QStringLiteral("#define A \\\n  1\nint")
            << QStringLiteral(
                   "preprocessor:#define A \\|space:\n|preprocessor:  1|space:\n|reservedword:int");
        // Fixed-form COBOL. The first six columns are sequencenumberarea even when blank, the
        // seventh is indicatorarea, and the text after the long blank run on line one is tagarea.
        // '*' turns the rest of its line into comment, '-' continues the open string, and 'D'
        // makes the rest debugginglines. PARA-1 starting in the eighth column is
        // area-a-identifier. TRUE is booleanvalue and COPY is preprocessor.
        QTest::newRow("cobol areas")
            << 3
            << QStringLiteral("000100 IDENTIFICATION DIVISION.                                         "
                              "TAG00001\n000200*COMMENT LINE\n       PARA-1.  MOVE \"ABC\n      -    \"DEF\" "
                              "TO X. IF TRUE COPY Y.\n      D    DISPLAY X")
            << QStringLiteral(
                   "sequencenumberarea:000100|space: |reservedword:IDENTIFICATION|space: "
                   "|reservedword:DIVISION|identifier:.|space:                                         "
                   "|tagarea:TAG00001|space:\n|sequencenumberarea:000200|indicatorarea:*|comment:COMMENT "
                   "LINE|space:\n|sequencenumberarea:      |space: "
                   "|area-a-identifier:PARA-1|identifier:.|space:  |reservedword:MOVE|space: "
                   "|string:\"ABC|space:\n|sequencenumberarea:      |indicatorarea:-|space:    "
                   "|string:\"DEF\"|space: |reservedword:TO|space: |identifier:X.|space: "
                   "|reservedword:IF|space: |booleanvalue:TRUE|space: |preprocessor:COPY|space: "
                   "|identifier:Y.|space:\n|sequencenumberarea:      |indicatorarea:D|debugginglines:    "
                   "DISPLAY X");
        // A line shorter than six characters is all sequence area. The empty line adds no run of
        // its own, so "\n\n" merges into one space run. "*>" opens an inline comment, and 12.50 is
        // a single number run.
        QTest::newRow("cobol short lines")
            << 3 << QStringLiteral("0001\n\n000300 MOVE 12.50 TO A *> note")
            << QStringLiteral("sequencenumberarea:0001|space:\n\n|sequencenumberarea:000300|space: "
                              "|reservedword:MOVE|space: |number:12.50|space: |reservedword:TO|space: "
                              "|identifier:A|space: |comment:*> note");
        // "@media" is atrules and its argument is text. A compound selector such as a.b:hover is
        // one reservedword run, and p[title] yields an attribute run. Known properties are
        // property and unknown ones are undefinedproperty, with plain values keyed value. #FF0000
        // is colorvalue, 1.5em is one number run unit included, and !important is important.
        QTest::newRow("css rules")
            << 4
            << QStringLiteral("@media print {\n  a.b:hover, p[title] { color: #FF0000; margin: 0 1.5em "
                              "!important; foo: bar; }\n}\n/* c */")
            << QStringLiteral(
                   "atrules:@media|space: |text:print|space: |symbol:{|space:\n  "
                   "|reservedword:a.b:hover|symbol:,|space: "
                   "|reservedword:p|symbol:[|attribute:title|symbol:]|space: |symbol:{|space: "
                   "|property:color|symbol::|space: |colorvalue:#FF0000|symbol:;|space: "
                   "|property:margin|symbol::|space: |number:0|space: |number:1.5em|space: "
                   "|important:!important|symbol:;|space: |undefinedproperty:foo|symbol::|space: "
                   "|value:bar|symbol:;|space: |symbol:}|space:\n|symbol:}|space:\n|comment:/* c */");
        // A block comment opened before a newline continues as comment on the next line, and the
        // rules after its close are read normally.
        QTest::newRow("css open comment")
            << 4 << QStringLiteral("a { /* one\ntwo */ color: red }")
            << QStringLiteral("reservedword:a|space: |symbol:{|space: |comment:/* one|space:\n|comment:two "
                              "*/|space: |property:color|symbol::|space: |value:red|space: |symbol:}");
        // Eiffel has no number key, so 1 comes out as identifier. Colons and := are
        // operatorandsymbols, INTEGER is basictypes, Result is resultvalue and Current is
        // predefined. %" is an escape that stays inside the string, and -- starts a comment.
        QTest::newRow("eiffel")
            << 5
            << QStringLiteral("class A feature f: INTEGER do Result := Current + 1 -- c\n s := \"a%\"b\" end")
            << QStringLiteral(
                   "reservedword:class|space: |identifier:A|space: |reservedword:feature|space: "
                   "|identifier:f|operatorandsymbols::|space: |basictypes:INTEGER|space: "
                   "|reservedword:do|space: |resultvalue:Result|space: |operatorandsymbols::=|space: "
                   "|predefined:Current|space: |operatorandsymbols:+|space: |identifier:1|space: |comment:-- "
                   "c|space:\n |identifier:s|space: |operatorandsymbols::=|space: |string:\"a%\"b\"|space: "
                   "|reservedword:end");
        // A C in the first column makes the whole line a comment, while ! starts a comment
        // mid-line. .AND. is a single reservedword run with its dots. Lowercase call is also
        // reservedword, so keyword matching here ignores case.
        QTest::newRow("fortran")
            << 6 << QStringLiteral("C comment\n      PROGRAM X ! c\n      X = 1.5 .AND. Y\ncall foo")
            << QStringLiteral("comment:C comment|space:\n      |reservedword:PROGRAM|space: "
                              "|identifier:X|space: |comment:! c|space:\n      |identifier:X|space: "
                              "|symbol:=|space: |number:1.5|space: |reservedword:.AND.|space: "
                              "|identifier:Y|space:\n|reservedword:call|space: |identifier:foo");
        // A leading '*', an "&&" mid-line and a line starting with NOTE all produce comment runs.
        QTest::newRow("foxpro")
            << 7 << QStringLiteral("* c\nLOCAL x && c\nNOTE old\nIF x = \"a\"")
            << QStringLiteral("comment:* c|space:\n|reservedword:LOCAL|space: |identifier:x|space: "
                              "|comment:&& c|space:\n|comment:NOTE old|space:\n|reservedword:IF|space: "
                              "|identifier:x|space: |symbol:=|space: |string:\"a\"");
        // "!DOCTYPE" is one reservedword run. The quoted attribute value spans a newline and is
        // split into two value runs. &amp; is escapeampersand, text between tags is text, and an
        // unknown tag name is unknownword. The HTML comment is split at its newline like other
        // multi-line tokens.
        QTest::newRow("html")
            << 8 << QStringLiteral("<!DOCTYPE html>\n<p class=\"a\nb\">x &amp; y<foo>\n<!-- c\n-->")
            << QStringLiteral(
                   "symbol:<|reservedword:!DOCTYPE|space: "
                   "|identifier:html|symbol:>|space:\n|symbol:<|reservedword:p|space: "
                   "|identifier:class|symbol:=|value:\"a|space:\n|value:b\"|symbol:>|text:x|space: "
                   "|escapeampersand:&amp;|space: "
                   "|text:y|symbol:<|unknownword:foo|symbol:>|space:\n|comment:<!-- c|space:\n|comment:-->");
        // Adjacent markup symbols merge, as in "/><". An unquoted value such as a.png is one value
        // run, and single-quoted values are value too.
        QTest::newRow("html unquoted and self-closing")
            << 8 << QStringLiteral("<br/><img src=a.png alt='x'/>")
            << QStringLiteral("symbol:<|reservedword:br|symbol:/><|reservedword:img|space: "
                              "|identifier:src|symbol:=|value:a.png|space: "
                              "|identifier:alt|symbol:=|value:'x'|symbol:/>");
        // After '=', a number, a quoted string or bare text are told apart. Bare text keeps its
        // inner space ("hello world") but leaves the trailing blanks to a separate space run.
        QTest::newRow("ini")
            << 9 << QStringLiteral("; c\n[sec]\nkey = 12\nname=\"v\"\nother = hello world  ")
            << QStringLiteral("comment:; c|space:\n|section:[sec]|space:\n|key:key|space: |symbol:=|space: "
                              "|number:12|space:\n|key:name|symbol:=|string:\"v\"|space:\n|key:other|space: "
                              "|symbol:=|space: |text:hello world|space:  ");
        QTest::newRow("java")
            << 10 << QStringLiteral("/** doc */ /**/ public class A { String s = \"a\\\"b\"; # }")
            << QStringLiteral(
                   "documentation:/** doc */|space: |comment:/**/|space: |reservedword:public|space: "
                   "|reservedword:class|space: |identifier:A|space: |symbol:{|space: "
                   "|identifier:String|space: |identifier:s|space: |symbol:=|space: "
                   "|string:\"a\\\"b\"|symbol:;|space: |invalidsymbol:#|space: |symbol:}");
        // A """ text block runs over three lines as string, and the lone quote inside does not end
        // it. Each line gives its own string run.
        QTest::newRow("java text block")
            << 10 << QStringLiteral("s = \"\"\"\n  x \"\n  \"\"\";")
            << QStringLiteral("identifier:s|space: |symbol:=|space: |string:\"\"\"|space:\n|string:  x "
                              "\"|space:\n|string:  \"\"\"|symbol:;");
        // A template literal, ${x} included, stays one template run up to the newline and resumes
        // on the next line. this is specialvariable and onclick after a dot is event. Hex has no
        // key of its own here, and adjacent symbols merge, as in "()" and "};".
        QTest::newRow("js")
            << 11 << QStringLiteral("let t = `a ${x}\nb`; this.onclick = function() { return 0x1F; }; // c")
            << QStringLiteral(
                   "reservedword:let|space: |identifier:t|space: |symbol:=|space: |template:`a "
                   "${x}|space:\n|template:b`|symbol:;|space: "
                   "|specialvariable:this|symbol:.|event:onclick|space: |symbol:=|space: "
                   "|reservedword:function|symbol:()|space: |symbol:{|space: |reservedword:return|space: "
                   "|number:0x1F|symbol:;|space: |symbol:};|space: |comment:// c");
        // Object keys are attribute and string values are value. -2.5e3 is one number run, sign
        // and exponent included. true and null are reservedword, and adjacent symbols such as "],"
        // merge.
        QTest::newRow("json") << 12 << QStringLiteral("{\"a\": [1, -2.5e3, true, null], \"b\": \"x\\\"y\"}")
                              << QStringLiteral(
                                     "symbol:{|attribute:\"a\"|symbol::|space: "
                                     "|symbol:[|number:1|symbol:,|space: |number:-2.5e3|symbol:,|space: "
                                     "|reservedword:true|symbol:,|space: |reservedword:null|symbol:],|space: "
                                     "|attribute:\"b\"|symbol::|space: |value:\"x\\\"y\"|symbol:}");
        // An unclosed value string runs to the end of the text.
        QTest::newRow("json unterminated")
            << 12 << QStringLiteral("{\"a\": \"open")
            << QStringLiteral("symbol:{|attribute:\"a\"|symbol::|space: |value:\"open");
        // A { } comment spans lines and (*$R+*) is preprocessor. In 'it''s' the doubled quote
        // stays inside the string, and #13#$0A right after it is a separate character run. $FF is
        // hexadecimal, 1.5e3 is float and 12 is number. Inside asm ... end, words are assembler
        // until end.
        QTest::newRow("pascal")
            << 13
            << QStringLiteral("unit A; { c\nstill } (*$R+*)\nvar s: string = 'it''s'#13#$0A; x := $FF + "
                              "1.5e3 + 12; // end\nasm mov eax, 1 end;")
            << QStringLiteral(
                   "reservedword:unit|space: |identifier:A|symbol:;|space: |comment:{ "
                   "c|space:\n|comment:still }|space: |preprocessor:(*$R+*)|space:\n|reservedword:var|space: "
                   "|identifier:s|symbol::|space: |reservedword:string|space: |symbol:=|space: "
                   "|string:'it''s'|character:#13#$0A|symbol:;|space: |identifier:x|space: |symbol::=|space: "
                   "|hexadecimal:$FF|space: |symbol:+|space: |float:1.5e3|space: |symbol:+|space: "
                   "|number:12|symbol:;|space: |comment:// end|space:\n|reservedword:asm|space: "
                   "|assembler:mov|space: |assembler:eax,|space: |assembler:1|space: "
                   "|reservedword:end|symbol:;");
        // In 0..9 the two dots are a symbol between two number runs, not a decimal point. A
        // leading-dot literal such as .5 is float.
        QTest::newRow("pascal ranges")
            << 13 << QStringLiteral("a: array[0..9] of 1..2; x := .5;")
            << QStringLiteral("identifier:a|symbol::|space: |reservedword:array|symbol:[|number:0|symbol:..|"
                              "number:9|symbol:]|space: |reservedword:of|space: |number:1|symbol:..|number:2|"
                              "symbol:;|space: |identifier:x|space: |symbol::=|space: |float:.5|symbol:;");
        // A brace comment starting with $ is a directive and keyed preprocessor. Integer is
        // datatype, and an unclosed {open is comment to the end.
        QTest::newRow("pascal directive and types")
            << 13 << QStringLiteral("{$IFDEF X} i: Integer; (* c *) {open")
            << QStringLiteral("preprocessor:{$IFDEF X}|space: |identifier:i|symbol::|space: "
                              "|datatype:Integer|symbol:;|space: |comment:(* c *)|space: |comment:{open");
        QTest::newRow("perl")
            << 14 << QStringLiteral("=pod\ndoc\n=cut\nuse strict; my $x = @a eq \"s\"; # c")
            << QStringLiteral("comment:=pod|space:\n|comment:doc|space:\n|comment:=cut|space:\n|reservedword:"
                              "use|space: |pragma:strict|symbol:;|space: |reservedword:my|space: "
                              "|variable:$x|space: |symbol:=|space: |variable:@a|space: |operator:eq|space: "
                              "|string:\"s\"|symbol:;|space: |comment:# c");
        QTest::newRow("php")
            << 15 << QStringLiteral("<?php /** d */ $x = \"a\nb\"; # c\n?>")
            << QStringLiteral("reservedword:<?php|space: |documentation:/** d */|space: |variable:$x|space: "
                              "|symbol:=|space: |string:\"a|space:\n|string:b\"|symbol:;|space: |comment:# "
                              "c|space:\n|reservedword:?>");
        // self is nonreservedkeyword and "):" merges into one symbol run. The triple-quoted
        // docstring is documentation across both lines. r"a\n" is one raw string run, 0x1F is
        // hexadecimal and 0o7 is octal. Dunder names such as __init__ are
        // systemfunctionsandvariables, and a stray $ is syntaxerror.
        QTest::newRow("python")
            << 16
            << QStringLiteral("def f(self):\n    \"\"\"doc\n    more\"\"\"\n    return r\"a\\n\" + 0x1F + "
                              "0o7 + 1.5 # c\n__init__ $")
            << QStringLiteral("reservedword:def|space: "
                              "|identifier:f|symbol:(|nonreservedkeyword:self|symbol:):|space:\n    "
                              "|documentation:\"\"\"doc|space:\n|documentation:    more\"\"\"|space:\n    "
                              "|reservedword:return|space: |string:r\"a\\n\"|space: |symbol:+|space: "
                              "|hexadecimal:0x1F|space: |symbol:+|space: |octal:0o7|space: |symbol:+|space: "
                              "|float:1.5|space: |comment:# "
                              "c|space:\n|systemfunctionsandvariables:__init__|space: |syntaxerror:$");
        // Unlike a triple-quoted string, a single-quoted one ends at the line end, and the next
        // line is tokenized as fresh code.
        QTest::newRow("python unterminated")
            << 16 << QStringLiteral("s = 'abc\nt = 1")
            << QStringLiteral("identifier:s|space: |symbol:=|space: "
                              "|string:'abc|space:\n|identifier:t|space: |symbol:=|space: |number:1");
        QTest::newRow("sql")
            << 17
            << QStringLiteral("SELECT a, COUNT(*) FROM emp e WHERE x = 'it''s' -- c\n/*! cond */ \"Col\" "
                              "@v\nPROMPT hello world\nCREATE PROCEDURE p AS BEGIN NULL; END;")
            << QStringLiteral(
                   "key:SELECT|space: |identifier:a|symbol:,|space: |function:COUNT|symbol:(*)|space: "
                   "|key:FROM|space: |tablename:emp|space: |identifier:e|space: |key:WHERE|space: "
                   "|identifier:x|space: |symbol:=|space: |string:'it''s'|space: |comment:-- "
                   "c|space:\n|conditionalcomment:/*! cond */|space: |delimitedidentifier:\"Col\"|space: "
                   "|variable:@v|space:\n|sqlplus-command:PROMPT|consoleoutput: hello "
                   "world|space:\n|key:CREATE|space: |key:PROCEDURE|space: |procname:p|space: |key:AS|space: "
                   "|plsql-reservedword:BEGIN|space: |key:NULL|symbol:;|space: |key:END|symbol:;");
        // The table name after UPDATE is found even on the next line. The quoted string spans the
        // newline, and :id is variable. A SET starting a line after ';' is sqlplus-command, while
        // the SET inside UPDATE is key.
        QTest::newRow("sql table name on next line, multi-line string")
            << 17 << QStringLiteral("UPDATE\n  t SET v = 'a\nb' WHERE id = :id;\nSET SERVEROUTPUT ON")
            << QStringLiteral("key:UPDATE|space:\n  |tablename:t|space: |key:SET|space: |identifier:v|space: "
                              "|symbol:=|space: |string:'a|space:\n|string:b'|space: |key:WHERE|space: "
                              "|identifier:id|space: |symbol:=|space: "
                              "|variable::id|symbol:;|space:\n|sqlplus-command:SET|space: "
                              "|identifier:SERVEROUTPUT|space: |key:ON");
        // % comments to the line end. Control words and escaped symbols like \% are tex-command,
        // and braces get the roundbracket key. Text between $ or $$ is mathmode, and $$ math
        // continues across the newline.
        QTest::newRow("tex")
            << 18 << QStringLiteral("% c\n\\section{T} $a+b$ [x] \\% $$x\ny$$")
            << QStringLiteral(
                   "comment:% c|space:\n|tex-command:\\section|roundbracket:{|text:T|roundbracket:}|space: "
                   "|mathmode:$a+b$|space: |squarebracket:[|text:x|squarebracket:]|space: "
                   "|tex-command:\\%|space: |mathmode:$$x|space:\n|mathmode:y$$");
        // An apostrophe and a leading Rem both start comments. &HFF is a number, and "a""b" is one
        // string run thanks to the doubled quote.
        QTest::newRow("vb") << 19 << QStringLiteral("Dim x As Integer ' c\nRem note\nx = &HFF + \"a\"\"b\"")
                            << QStringLiteral(
                                   "reservedword:Dim|space: |identifier:x|space: |reservedword:As|space: "
                                   "|reservedword:Integer|space: |comment:' c|space:\n|comment:Rem "
                                   "note|space:\n|identifier:x|space: |symbol:=|space: |number:&HFF|space: "
                                   "|symbol:+|space: |string:\"a\"\"b\"");
        // The XML declaration is one processinginstruction run, and blanks are whitespace. An
        // xmlns: attribute uses the namespace keys for name and value. &lt; is entityreference, a
        // CDATA section is one run, and "</" is symbol. A DOCTYPE with its bracketed internal
        // subset is one doctype-section run.
        QTest::newRow("xml")
            << 20
            << QStringLiteral("<?xml version=\"1.0\"?>\n<a xmlns:x=\"u\" b='c'>t &lt; <![CDATA[ d "
                              "]]></a>\n<!DOCTYPE r [ <!ENTITY e \"v\"> ]>")
            << QStringLiteral(
                   "processinginstruction:<?xml "
                   "version=\"1.0\"?>|whitespace:\n|symbol:<|elementname:a|whitespace: "
                   "|namespaceattributename:xmlns:x|symbol:=|namespaceattributevalue:\"u\"|whitespace: "
                   "|attributename:b|symbol:=|attributevalue:'c'|symbol:>|text:t|whitespace: "
                   "|entityreference:&lt;|whitespace: |cdata-section:<![CDATA[ d "
                   "]]>|symbol:</|elementname:a|symbol:>|whitespace:\n|doctype-section:<!DOCTYPE r [ "
                   "<!ENTITY e \"v\"> ]>");
        // A quoted attribute value and a comment both continue across a newline, each split into
        // two runs at the line end.
        QTest::newRow("xml open comment and value")
            << 20 << QStringLiteral("<a b=\"1\n2\"><!-- x\ny -->")
            << QStringLiteral("symbol:<|elementname:a|whitespace: "
                              "|attributename:b|symbol:=|attributevalue:\"1|whitespace:\n|attributevalue:2\"|"
                              "symbol:>|comment:<!-- x|whitespace:\n|comment:y -->");
    }
    void runs() {
        QFETCH(int, lng);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The tokenizer runs over the whole snippet, Describe renders its runs, and the result
        // must match the expected text exactly, order and merging of runs included.
        QCOMPARE(Describe(lng, text, Tokenize(lng, text)), expected);
    }

    // One row per language, named by its index.
    void lineEndsAndEmptyText_data() {
        QTest::addColumn<int>("lng");
        for (int lng = 0; lng < kLanguageCount; ++lng)
            QTest::newRow(qPrintable(QString::number(lng))) << lng;
    }
    void lineEndsAndEmptyText() {
        QFETCH(int, lng);
        // Empty text yields no runs at all, not a single empty run.
        QVERIFY(Tokenize(lng, QString()).empty());
        // Windows and old Mac line ends are line ends too, and belong to the blank attribute.
        const QString text = QStringLiteral("a\r\nb\rc");
        const std::vector<Run> runs = Tokenize(lng, text);
        bool sawCrLf = false;
        for (const Run& r : runs)
            if (text.mid(r.start, r.length).contains(QLatin1Char('\r'))) {
                // Any run holding a carriage return must carry the language's blank attribute, as
                // reported by SpaceAttribute.
                QCOMPARE(r.attr, SpaceAttribute(lng));
                // Set once some run holds both halves of the CR LF pair, so the test fails if
                // "\r\n" never appears whole in one run.
                sawCrLf = sawCrLf || text.mid(r.start, r.length).contains(QStringLiteral("\r\n"));
            }
        QVERIFY(sawCrLf);
    }

    void runsCoverEveryText_data() {
        QTest::addColumn<int>("lng");
        for (int lng = 0; lng < kLanguageCount; ++lng)
            QTest::newRow(qPrintable(QString::number(lng))) << lng;
    }
    // Any text, however broken, is covered by runs in order, without gaps or
    // overlaps, each with an attribute of its language.
    void runsCoverEveryText() {
        QFETCH(int, lng);
        // The mixed fixture comes from the directory given by the MURELO_FIXTURES build macro. If
        // it cannot be opened, the QVERIFY below fails the row.
        QFile f(QStringLiteral(MURELO_FIXTURES "/main/tokenizers/mixed.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        const std::vector<Run> runs = Tokenize(lng, text);
        // Valid attribute indices are 0 up to, but not including, the size of the language's
        // attribute table.
        const int attrs = static_cast<int>(Attributes(lng).size());
        int pos = 0;
        for (const Run& r : runs) {
            // Each run must start where the previous one ended. Starting pos at 0 also requires
            // the first run to begin at 0.
            QCOMPARE(r.start, pos);
            QVERIFY(r.length > 0);
            QVERIFY(r.attr >= 0 && r.attr < attrs);
            pos += r.length;
        }
        // The runs together must reach the last character, so text after the final run would fail
        // here.
        QCOMPARE(pos, text.size());
    }

    // No run ends between the two halves of a surrogate pair, in any language
    // and any context (word, string, comment, markup, number), so the editor's
    // byte lengths and colours stay in step after an emoji.
    void surrogatePairsStayWhole_data() {
        QTest::addColumn<int>("lng");
        for (int lng = 0; lng < kLanguageCount; ++lng)
            QTest::newRow(qPrintable(QString::number(lng))) << lng;
    }
    void surrogatePairsStayWhole() {
        QFETCH(int, lng);
        // U+1F600 lies outside the BMP, so this QString holds two UTF-16 units, a high and a low
        // surrogate.
        const QString e = QStringLiteral("\U0001F600");
        // The lines put the emoji inside words, numbers, strings, comments, markup, TeX and a
        // COBOL-shaped line. Each line is given to every language, not just the one whose syntax
        // it resembles.
        const QStringList lines = {
            e,
            "a" + e + "b",
            "x = " + e + "1; " + e,
            "\"" + e + "\" '" + e + "' " + e + "\"",
            "// " + e + " { " + e + " } (* " + e + " *) # " + e + " -- " + e,
            "<a " + e + "=\"" + e + "\">" + e + "</a" + e + "> &" + e + ";",
            "\\" + e + " \\begin{" + e + "} $" + e + "$ %" + e,
            "      *" + e + " MOVE " + e + " TO X.",
            "1" + e + " 0x" + e + " $" + e + " #" + e + " @" + e + " ." + e + "5",
            e + e + e + "." + e + "[" + e + "]",
        };
        const Tokenizer* tk = TokenizerFor(lng);
        QVERIFY(tk);
        // The state returned by Line is passed into the next call, so a line opens in whatever
        // context the previous one left. For example, the unmatched closing quote of the fourth
        // line feeds into the fifth.
        int state = 0;
        for (const QString& line : lines) {
            std::vector<Run> runs;
            state = tk->Line(line, state, runs);
            int pos = 0;
            for (const Run& r : runs) {
                QCOMPARE(r.start, pos);
                pos += r.length;
                // After each run, the next unit must not be a low surrogate; otherwise the run
                // ended in the middle of the emoji. The failure message shows the line and its
                // runs.
                if (pos < line.size())
                    QVERIFY2(!line[pos].isLowSurrogate(), qPrintable(line + " / " + Describe(lng, line, runs)));
            }
            // Runs from Line must also cover the line exactly, with no gap at the end.
            QCOMPARE(pos, line.size());
        }
        // The same lines joined by newlines go through Tokenize as a whole. That path is checked
        // only for run starts, not for coverage.
        const QString all = lines.join(QLatin1Char('\n'));
        for (const Run& r : Tokenize(lng, all))
            QVERIFY(!all[r.start].isLowSurrogate());
    }

    // The CSS keys of every language, in order, as the listings carry them.
    void cssKeys_data() {
        // One row per language with the expected CSS keys joined by ';'. cssKeys compares against
        // the whole string, so both order and spelling matter.
        QTest::addColumn<int>("lng");
        QTest::addColumn<QString>("keys");
        // The shared list for languages with only the basic kinds: indices 0, 6, 7 and 19.
        const char* basic = "comment;identifier;number;reservedword;space;string;symbol";
        const char* keys[kLanguageCount] = {
            basic,
            "assembler;comment;datatype;identifier;illegalchar;number;preprocessor;reservedword;space;string;"
            "symbol",
            "assembler;brackets;character;comment;float;hexadecimal;identifier;illegalchar;number;octal;"
            "preprocessor;reservedword;space;string;symbol",
            "area-a-identifier;booleanvalue;brackets;comment;debugginglines;identifier;indicatorarea;number;"
            "preprocessor;reservedword;sequencenumberarea;space;string;tagarea",
            "atrules;attribute;colorvalue;comment;important;number;property;reservedword;space;string;symbol;"
            "text;"
            "undefinedproperty;value",
            "basictypes;comment;identifier;lace;operatorandsymbols;predefined;reservedword;resultvalue;space;"
            "string",
            basic,
            basic,
            "comment;escapeampersand;identifier;reservedword;space;symbol;text;unknownword;value",
            "comment;key;number;section;space;string;symbol;text",
            "comment;documentation;identifier;invalidsymbol;number;reservedword;space;string;symbol",
            "comment;event;identifier;nonreservedkeyword;number;reservedword;space;specialvariable;string;"
            "symbol;"
            "template",
            "attribute;number;reservedword;space;symbol;value",
            "assembler;character;comment;datatype;float;hexadecimal;identifier;number;preprocessor;"
            "reservedword;"
            "space;string;symbol",
            "comment;identifier;illegalchar;number;operator;pragma;reservedword;space;string;symbol;variable",
            "comment;documentation;identifier;number;reservedword;space;string;symbol;variable",
            "comment;documentation;float;hexadecimal;identifier;nonreservedkeyword;number;octal;reservedword;"
            "space;"
            "string;symbol;syntaxerror;systemfunctionsandvariables",
            "comment;conditionalcomment;consoleoutput;datatype;defaultpackages;delimitedidentifier;exception;"
            "function;identifier;key;number;plsql-reservedword;procname;space;sqlplus-command;string;symbol;"
            "tablename;variable",
            "comment;mathmode;roundbracket;space;squarebracket;tex-command;text",
            basic,
            "attributename;attributevalue;cdata-section;comment;doctype-section;elementname;entityreference;"
            "namespaceattributename;namespaceattributevalue;processinginstruction;symbol;text;whitespace"};
        // The array has one entry per index, and the row is named by that index.
        for (int lng = 0; lng < kLanguageCount; ++lng)
            QTest::newRow(qPrintable(QString::number(lng))) << lng << QString::fromLatin1(keys[lng]);
    }
    void cssKeys() {
        QFETCH(int, lng);
        QFETCH(QString, keys);
        // CssKeys must return the semicolon-joined string exactly, with no sorting done on either
        // side.
        QCOMPARE(CssKeys(lng), keys);
    }

    // The settings objects that style each language's attributes: exactly
    // these, besides "key", which styles the reserved words only where no
    // "reservedword" object follows it.
    void settingsKeysPerLanguage_data() {
        // Expected settings keys per language, joined by ';'. Unlike the CSS keys, this list is
        // sorted before comparing, so only its contents count. The mixed-case names are settings
        // object names and are used as they stand.
        QTest::addColumn<int>("lng");
        QTest::addColumn<QString>("keys");
        const char* basic = "comment;identifier;number;reservedword;space;string;symbol";
        // Index 12 (json) expects an empty list, so none of its attributes may carry a settings
        // key, though it still has CSS keys. Index 1 lists ten settings keys against eleven CSS
        // keys.
        const char* keys[kLanguageCount] = {
            basic,
            "assembler;comment;Direc;identifier;Invalid;number;reservedword;space;string;symbol",
            "assembler;brackets;character;comment;Direc;float;hexadecimal;identifier;Invalid;number;octal;"
            "reservedword;space;string;symbol",
            "area-a-identifier;booleanvalue;brackets;comment;debugginglines;identifier;Indicator;number;"
            "preprocessor;reservedword;sequencenumberarea;space;string;tagarea",
            "atrules;AttributeName;colorvalue;comment;important;number;property;Selector;space;string;symbol;"
            "text;undefinedproperty;value",
            "basictypes;comment;identifier;lace;operatorandsymbols;predefined;reservedword;resultvalue;space;"
            "string",
            basic,
            basic,
            "And;comment;identifier;reservedword;space;symbol;text;UndefKey;value",
            "comment;number;reservedword;section;space;string;symbol;text",
            "comment;Document;identifier;Invalid;number;reservedword;space;string;symbol",
            "comment;event;identifier;nonreservedkeyword;number;reservedword;space;SpecVar;string;symbol;"
            "template",
            "",
            "assembler;character;comment;float;hexadecimal;identifier;number;reservedword;space;string;"
            "symbol",
            "comment;identifier;Invalid;number;Operator;pragma;reservedword;space;string;symbol;variable",
            "comment;Document;identifier;number;reservedword;space;symbol;variable",
            "comment;DocString;float;identifier;NonKey;number;reservedword;space;string;symbol;system",
            "comment;ConditionalComment;ConsoleOutput;datatype;DefaultPackage;DelimitedIdentifier;Exception;"
            "function;identifier;number;PLSQL;procname;reservedword;space;sqlplus-command;string;symbol;"
            "tablename;variable",
            "Brace;brackets;comment;ControlSequence;mathmode;space;text",
            basic,
            "AttributeName;AttributeValue;cdata-section;comment;DocType;Element;EntityRef;"
            "namespaceattributename;namespaceattributevalue;ProcessingInstruction;space;symbol;text"};
        for (int lng = 0; lng < kLanguageCount; ++lng)
            QTest::newRow(qPrintable(QString::number(lng))) << lng << QString::fromLatin1(keys[lng]);
    }
    void settingsKeysPerLanguage() {
        QFETCH(int, lng);
        QFETCH(QString, keys);
        QStringList used;
        // Attributes without a settings key, where settingsKey is null, are skipped rather than
        // counted as empty names.
        for (const Attribute& a : Attributes(lng))
            if (a.settingsKey) used << QString::fromLatin1(a.settingsKey);
        used.sort(Qt::CaseInsensitive);
        // Splitting an empty string would give one empty element, so an empty list is built
        // directly instead. Duplicates are kept on both sides, so a key used twice in a language
        // would have to be listed twice.
        QStringList expected = keys.isEmpty() ? QStringList() : keys.split(QLatin1Char(';'));
        // Both sides are sorted without regard to case, so the order of the attribute table does
        // not matter.
        expected.sort(Qt::CaseInsensitive);
        QCOMPARE(used, expected);
    }

    // Every attribute styled from the code settings names an object the settings hold.
    void settingsKeysExist() {
        // The settings defaults supply the full list of highlighter object names that may be
        // referenced.
        const QStringList stored = SettingsDefaults::HighlighterAttributes();
        for (int lng = 0; lng < kLanguageCount; ++lng)
            for (const Attribute& a : Attributes(lng))
                if (a.settingsKey)
                    QVERIFY2(stored.contains(QString::fromLatin1(a.settingsKey)),
                             qPrintable(
                                 QStringLiteral("%1: %2").arg(lng).arg(QString::fromLatin1(a.settingsKey))));
        // Indices outside 0 to 20 return an empty attribute table, and 21 also has no tokenizer,
        // so callers must handle a null TokenizerFor result.
        QVERIFY(Attributes(21).empty());
        QVERIFY(Attributes(-1).empty());
        QVERIFY(TokenizerFor(21) == nullptr);
    }
};

// Runs the test object with a non-GUI application object. The moc include that follows is required
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestTokenizers)
#include "tst_tokenizers.moc"
