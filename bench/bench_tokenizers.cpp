// Tokenizing about 1 MB of source text in each of the 21 code languages.
//
// Each language gets a sample in its own idiom (comments, strings, numbers,
// keywords, multi-line constructs), repeated to 1 MB. Every run checks that
// the runs cover the text whole and in order, with attributes of the language.
#include "foundation/CodeLanguages.h"
#include "platform/highlight/Highlight.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {
// Returns one unit of source for language number lng, in the order of the case labels. Any number
// not matched, 20 or above, gets the XML sample. Each sample ends with a newline, so when the unit
// is repeated every copy begins at the start of a line.
QString Sample(int lng) {
    switch (lng) {
    case 0: // Asm
        return QStringLiteral("; copy a block\nstart:  mov eax, [ebx+4]   ; load\n        add eax, 0FFh\n"
                              "        db 'text', 0\n        jmp start\n");
    case 1: // C#
        return QStringLiteral("#region Data\nusing System;\n/// <summary>Doc</summary>\npublic class Foo : Bar {\n"
                              "    private int x = 0x1F; // count\n    public string S => @\"c:\\path\" + \"a\\\"b\";\n"
                              "    /* block\n       comment */ void M() { var c = 'q'; }\n}\n#endregion\n");
    case 2: // C++
        return QStringLiteral("#include <vector> // c\n/* block\n comment */\nint f(int a) {\n"
                              "    const char* s = \"a\\\"b\"; char c = '\\n';\n    return a * 0x1F + 017 + 1.5f;\n}\n");
    // Cobol and Fortran are fixed-form, so the columns carry meaning and must stay as written: the
    // Cobol comment's '*' sits in column 7 after the six-digit sequence number, and the Fortran
    // 'C' comment sits in column 1.
    case 3: // Cobol
        return QStringLiteral("000100 IDENTIFICATION DIVISION.\n000200 PROGRAM-ID. HELLO.\n"
                              "000300*  a comment line\n000400 PROCEDURE DIVISION.\n"
                              "000500     DISPLAY 'HELLO, WORLD' 42.\n000600     STOP RUN.\n");
    case 4: // CSS
        return QStringLiteral("@media print {\n  body { color: #ff0000; margin: 0 2px !important; }\n}\n"
                              "/* comment */ .a > p:hover { font: bold 12pt \"Arial\"; width: 50%; }\n");
    case 5: // Eiffel
        return QStringLiteral("class ACCOUNT\nfeature -- Access\n  balance: INTEGER\n"
                              "  deposit (sum: INTEGER) do balance := balance + sum; Result := \"ok\" end\nend\n");
    case 6: // Fortran
        return QStringLiteral("      PROGRAM MAIN\nC     a comment\n      REAL X\n      X = 1.5E3\n"
                              "      WRITE(*,*) 'VALUE', X\n      END\n");
    case 7: // Foxpro
        return QStringLiteral("* comment\nLOCAL lnCount\nlnCount = 10 && inline\nIF lnCount > 5\n"
                              "   ? \"big\"\nENDIF\n");
    case 8: // HTML
        return QStringLiteral("<!-- note -->\n<div class=\"a\" id='b'>Text &amp; more <b>bold</b>\n"
                              "<img src=\"x.png\" alt=\"x\"></div>\n<p>Line &nbsp; two</p>\n");
    case 9: // Ini
        return QStringLiteral("; comment\n[Section]\nKey=Value\nNumber=42\nPath=\"c:\\dir\"\n");
    case 10: // Java
        return QStringLiteral("/** Javadoc */\n@Override\npublic final class A extends B {\n"
                              "    private long n = 10L; // c\n    String s = \"q\\\"x\"; char c = 'z';\n}\n");
    case 11: // JavaScript
        return QStringLiteral("// line\nconst re = /ab+c/g; let s = 'a' + \"b\" + `t ${x}`;\n"
                              "function f(a) { /* block */ return a * 2.5e3; }\n");
    case 12: // JSON
        return QStringLiteral("{\n  \"name\": \"value\",\n  \"n\": -12.5e2,\n  \"ok\": true,\n  \"list\": [1, null]\n}\n");
    case 13: // Pascal
        // Pascal escapes a quote by doubling it ('it''s'), writes character codes as #13#10 and
        // hexadecimal as $FF; the SQL sample also uses a doubled quote.
        return QStringLiteral("function Trim(const S: string): string; { comment }\n"
                              "var I: Integer; (* block\n comment *)\nbegin\n  Result := S + 'it''s' + #13#10;"
                              " I := $FF + 1.5e3; // line\nend;\n");
    case 14: // Perl
        return QStringLiteral("# comment\nmy $x = 42; my @a = (1, 2);\nif ($s =~ /ab+c/) { print \"yes $x\\n\"; }\n"
                              "sub f { return 'q'; }\n");
    case 15: // PHP
        return QStringLiteral("<?php\n// comment\n$x = 42; /* block */\necho \"Hello $x\" . 'q';\n"
                              "function f($a) { return $a * 2; }\n?>\n");
    case 16: // Python
        return QStringLiteral("# comment\ndef f(a, b=2):\n    \"\"\"Doc\n    string\"\"\"\n"
                              "    return a * 0x1F + 1.5 if a else 'q'\n@decorator\nclass C(object): pass\n");
    case 17: // SQL
        return QStringLiteral("SELECT a, COUNT(*) FROM emp WHERE name = 'it''s' -- c\n/* block */ "
                              "UPDATE t SET v = :v;\n");
    case 18: // TeX
        return QStringLiteral("% comment\n\\section{Title}\nText with $x^2 + y$ math and \\textbf{bold}.\n"
                              "\\begin{itemize}\\item one\\end{itemize}\n");
    case 19: // Visual Basic
        return QStringLiteral("' comment\nDim n As Integer\nn = 10\nIf n > 5 Then\n  MsgBox \"big\"\nEnd If\n");
    default: // XML
        return QStringLiteral("<?xml version=\"1.0\"?>\n<item xmlns:x=\"urn:x\" id='1'>text &amp; more<!-- note\n -->"
                              "<![CDATA[ raw ]]></item>\n");
    }
}

QString MakeSource(int lng) {
    const QString unit = Sample(lng);
    QString text;
    // Reserves one extra unit because the last append can overshoot 1 << 20 by up to a unit's
    // length; this avoids a reallocation. Sizes here count UTF-16 units.
    text.reserve((1 << 20) + unit.size());
    // Whole units are appended until the text reaches 1 << 20. For example, a 100-unit sample
    // repeats 10486 times and gives 1,048,600 units.
    while (text.size() < (1 << 20))
        text += unit; // 1 MB of source text
    return text;
}

// The runs cover [0, size) without gaps or overlaps, each with an attribute
// of the language.
bool CoversInOrder(int lng, const QString& text, const std::vector<Highlight::Run>& runs) {
    // Valid attribute indexes for this language are 0 to attrs - 1.
    const int attrs = static_cast<int>(Highlight::Attributes(lng).size());
    int pos = 0;
    for (const Highlight::Run& r : runs) {
        // Each run must start where the previous one ended and have a positive length. A gap, an
        // overlap or an empty run fails.
        if (r.start != pos || r.length <= 0 || r.attr < 0 || r.attr >= attrs) return false;
        pos += r.length;
    }
    // The last run must end exactly at the text's end, so any uncovered tail fails.
    return pos == text.size();
}

void BM_Tokenize(benchmark::State& state) {
    const int lng = static_cast<int>(state.range(0));
    const QString text = MakeSource(lng);
    // Holds the run count from the last iteration and is reported as a counter.
    size_t runCount = 0;
    for (auto _ : state) {
        std::vector<Highlight::Run> runs = Highlight::Tokenize(lng, text);
        // Keeps the tokenizer's result alive, so the call cannot be dropped as unused.
        benchmark::DoNotOptimize(runs.data());
        // The coverage check runs on every iteration but stays out of the measured time. Only
        // Tokenize is timed.
        state.PauseTiming();
        if (!CoversInOrder(lng, text, runs)) {
            state.SkipWithError("the runs do not cover the text in order");
            return;
        }
        runCount = runs.size();
        state.ResumeTiming();
    }
    state.SetLabel(CodeLanguageNames().value(lng).toStdString());
    // Throughput is the UTF-8 byte count of the text times the number of iterations.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.toUtf8().size());
    state.counters["runs"] = static_cast<double>(runCount);
}
} // namespace

// Registers one benchmark per language index from 0 to kLanguageCount - 1, each reported under the
// language's name as its label.
BENCHMARK(BM_Tokenize)->DenseRange(0, Highlight::kLanguageCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
