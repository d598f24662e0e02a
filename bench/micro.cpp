// SPDX-License-Identifier: MIT
// Micro-benchmarks of the pieces the screens stand on: sorting a file list, making the DOS
// names of a directory, and rendering a frame of changes.

#include "browser/file_list.h"
#include "host/drives/dos_names.h"
#include "host/terminal/renderer.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace quorel;

std::vector<FileEntry> random_entries(std::size_t n) {
    std::mt19937 rng(7);
    const char* exts[] = {"TXT", "ZIP", "EXE", "", "C", "DOC"};
    std::vector<FileEntry> entries(n);
    for (std::size_t i = 0; i < n; ++i) {
        FileEntry& e = entries[i];
        std::string name = std::string("F").append(std::to_string(rng() % 10000000));
        const char* ext = exts[rng() % 6];
        if (*ext) name += std::string(".") + ext;
        std::snprintf(e.name, sizeof e.name, "%s", name.substr(0, 12).c_str());
        e.size = rng() % 5000000;
        e.date = static_cast<std::uint16_t>(rng());
        e.time = static_cast<std::uint16_t>(rng());
    }
    return entries;
}

void BM_SortFileList(benchmark::State& state) {
    const auto source = random_entries(static_cast<std::size_t>(state.range(0)));
    const SortOrder order{static_cast<int>(state.range(1)), +1};
    for (auto _ : state) {
        auto entries = source;
        sort_entries(entries, order);
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SortFileList)->ArgsProduct({{1000, 100000}, {21, 22, 23, 24}})->Unit(benchmark::kMillisecond);

void BM_DosNamesOfADirectory(benchmark::State& state) {
    std::vector<std::string> names;
    for (int i = 0; i < state.range(0); ++i)
        names.push_back(i % 3 ? "file" + std::to_string(i) + ".txt" : "a long host name " + std::to_string(i) + ".text");
    std::sort(names.begin(), names.end());
    std::vector<std::string_view> views(names.begin(), names.end());
    for (auto _ : state) benchmark::DoNotOptimize(dos_names_for(views));
}
BENCHMARK(BM_DosNamesOfADirectory)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RenderOneHighlightMove(benchmark::State& state) {
    Video video;
    for (auto& c : video.cells) c = Cell{' ', 0x1F};
    host::ShownScreen shown;
    host::RenderOptions options;
    render_changes(shown, video, options);
    std::size_t bytes = 0;
    int row = 10;
    for (auto _ : state) {
        for (int col = 28; col < 45; ++col) video.at(row, col).attr = 0x1F;
        row = row == 10 ? 11 : 10;
        for (int col = 28; col < 45; ++col) video.at(row, col).attr = 0x70;
        bytes = render_changes(shown, video, options).size();
    }
    state.counters["bytes_per_move"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderOneHighlightMove);

void BM_RenderFullScreen(benchmark::State& state) {
    Video video;
    for (int i = 0; i < screen_rows * screen_cols; ++i) video.cells[static_cast<std::size_t>(i)] =
        Cell{static_cast<std::uint8_t>('A' + i % 26), static_cast<std::uint8_t>(i % 7 ? 0x1F : 0x70)};
    host::RenderOptions options;
    std::size_t bytes = 0;
    for (auto _ : state) {
        host::ShownScreen shown;
        bytes = render_changes(shown, video, options).size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderFullScreen);

} // namespace

BENCHMARK_MAIN();
