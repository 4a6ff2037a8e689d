// UTF-16 to UTF-8 and back on 16 MB of SQL text (ASCII with a non-ASCII name every 4 KB), against the anchor: a
// plain loop that narrows or widens each unit of the same text, which is all the conversion has to do for ASCII.
#include <benchmark/benchmark.h>

#include <string>

#include "Y4Foundation/Y4Utf8.h"

namespace {

std::u16string sqlText() {
    std::u16string text;
    for (int row = 0; text.size() < (8u << 20); ++row) {
        text += u"INSERT INTO \"log\" VALUES(" + std::u16string(1, char16_t(u'0' + row % 10)) +
                u", 'camera event recorded', X'00ff10');\n";
        if (row % 64 == 0) text += u"-- caf\u00e9 \u4e2d\n";
    }
    return text;
}

void BM_Utf16ToUtf8(benchmark::State& state) {
    const std::u16string text = sqlText();
    for (auto _ : state) benchmark::DoNotOptimize(Zorv::y4Utf16ToUtf8(text));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_NarrowingLoop(benchmark::State& state) {
    const std::u16string text = sqlText();
    for (auto _ : state) {
        std::string out(text.size(), '\0');
        for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(text[i]);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_Utf8ToUtf16(benchmark::State& state) {
    const std::string bytes = Zorv::y4Utf16ToUtf8(sqlText());
    std::u16string out;
    for (auto _ : state) {
        Zorv::y4Utf8ToUtf16(bytes, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_WideningLoop(benchmark::State& state) {
    const std::string bytes = Zorv::y4Utf16ToUtf8(sqlText());
    for (auto _ : state) {
        std::u16string out(bytes.size(), u'\0');
        for (size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<unsigned char>(bytes[i]);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

}  // namespace

BENCHMARK(BM_NarrowingLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf16ToUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideningLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ToUtf16)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
