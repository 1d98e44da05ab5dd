// Tokenizing a source file of about 1 MB in each of a few languages.
#include "platform/highlight/Highlight.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {
QString MakeSource(int lng) {
    QString unit;
    switch (lng) {
    case 13:
        unit =
            QStringLiteral("function Trim(const S: string): string; { comment }\n"
                           "var I: Integer; (* block\n comment *)\nbegin\n  Result := S + 'it''s' + #13#10;"
                           " I := $FF + 1.5e3; // line\nend;\n");
        break;
    case 2:
        unit = QStringLiteral(
            "#include <vector> // c\n/* block\n comment */\nint f(int a) {\n"
            "    const char* s = \"a\\\"b\"; char c = '\\n';\n    return a * 0x1F + 017 + 1.5f;\n}\n");
        break;
    case 20:
        unit = QStringLiteral("<item xmlns:x=\"urn:x\" id='1'>text &amp; more<!-- note\n -->"
                              "<![CDATA[ raw ]]></item>\n");
        break;
    default:
        unit = QStringLiteral("SELECT a, COUNT(*) FROM emp WHERE name = 'it''s' -- c\n/* block */ "
                              "UPDATE t SET v = :v;\n");
        break;
    }
    QString text;
    text.reserve(1 << 20);
    while (text.size() < (1 << 20))
        text += unit; // 1 MB of source text
    return text;
}

void BM_Tokenize(benchmark::State& state) {
    const int lng = static_cast<int>(state.range(0));
    const QString text = MakeSource(lng);
    for (auto _ : state) {
        std::vector<Highlight::Run> runs = Highlight::Tokenize(lng, text);
        benchmark::DoNotOptimize(runs.data());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
} // namespace

BENCHMARK(BM_Tokenize)->Arg(13)->Arg(2)->Arg(20)->Arg(17)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
