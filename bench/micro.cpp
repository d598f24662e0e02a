// SPDX-License-Identifier: MIT
// Micro-benchmarks of the pieces the screens stand on: sorting a file list, making the DOS
// names of a directory, rendering a frame of changes, tagging files and finding the files
// tagged together.

#include "browser/file_list.h"
#include "browser/file_tags.h"
#include "host/drives/dos_entries.h"
#include "host/drives/dos_names.h"
#include "host/terminal/renderer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
// A directory of the tree walk holds a few names: the fixed cost of one call.
BENCHMARK(BM_DosNamesOfADirectory)->Arg(5)->Unit(benchmark::kNanosecond);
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

// Insert on a line of a 100,000-file list: the tag, the count and the bottom frame's text.
void BM_TagOneFileIn100000(benchmark::State& state) {
    auto entries = random_entries(100000);
    TagTotals totals;
    std::size_t at = 0;
    for (auto _ : state) {
        toggle_tag(entries[at], totals);
        benchmark::DoNotOptimize(tag_summary(totals));
        at = (at + 7919) % entries.size();
    }
}
BENCHMARK(BM_TagOneFileIn100000);

// A re-read of a 100,000-file list with 1,000 files tagged: the tags it keeps.
void BM_CarryTagsOverAReRead(benchmark::State& state) {
    auto before = random_entries(100000);
    for (std::size_t i = 0; i < before.size(); i += 100) before[i].tagged = true;
    auto after = before;
    for (auto _ : state) benchmark::DoNotOptimize(carry_tags(before, after));
}
BENCHMARK(BM_CarryTagsOverAReRead)->Unit(benchmark::kMillisecond);

class NoDisplay : public Display {
public:
    void release_for_child() override {}
    void reclaim_after_child() override {}
    void trap_break(volatile int*) override {}
};

// The identity of each of 1,000 files tagged in a listed directory of 100,000, as the launch
// of a batch looks them up for the driver's list.
void BM_IdentitiesOf1000TaggedIn100000(benchmark::State& state) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "quorel-bench-tagged";
    if (!std::filesystem::exists(root / "done")) {
        std::filesystem::create_directories(root / "big");
        for (int i = 0; i < 100000; ++i) std::ofstream(root / "big" / ("f" + std::to_string(i) + ".txt"));
        std::ofstream(root / "done");
    }
    DriveView drives({{2, root.string()}}, root.string());
    NoDisplay display;
    DosEntries entries(drives, display);
    FindRecord record;
    for (int e = entries.find_first("C:\\BIG\\*.*", 0, record); e == 0; e = entries.find_next(record)) {
    }
    std::vector<std::string> tagged;
    for (int i = 0; i < 100000; i += 100) tagged.push_back("\\BIG\\F" + std::to_string(i) + ".TXT");
    for (auto _ : state)
        for (const std::string& path : tagged) benchmark::DoNotOptimize(entries.named_file({path}));
}
BENCHMARK(BM_IdentitiesOf1000TaggedIn100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
