// SPDX-License-Identifier: MIT
#include "browser/statistics.h"

#include "browser/browser_screen.h"
#include "browser/size_units.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {
namespace {

// One line of a popup: text at column 2, or a labelled byte count with its K/M figure after it.
struct StatLine {
    int row;
    std::string text;  // the whole line when it has no byte count, else its label
    bool bytes = false;
    std::uint64_t count = 0;
};

StatLine text_line(int row, std::string text) { return {row, std::move(text), false, 0}; }
StatLine bytes_line(int row, const char* label, std::uint64_t count) { return {row, label, true, count}; }

int digits(std::uint64_t n) { return static_cast<int>(std::to_string(n).size()); }

// Where the byte lines' figures stand: the usual column while every count fits eight digits;
// past it the counts widen together, so they stay right-aligned and the figures in one column.
struct BytesLayout {
    int width = 8;      // columns of every byte count
    int figure_col = 0; // relative column of every K/M figure
};

BytesLayout layout_bytes(const std::vector<StatLine>& lines, int figure_col, int gap) {
    BytesLayout layout;
    int label = 0;
    for (const StatLine& line : lines) {
        if (!line.bytes) continue;
        layout.width = std::max(layout.width, digits(line.count));
        label = std::max(label, static_cast<int>(line.text.size()));
    }
    const int after_bytes = 2 + label + layout.width + static_cast<int>(std::string_view(" bytes").size());
    layout.figure_col = std::max(figure_col, after_bytes + gap);
    return layout;
}

std::string bytes_text(const StatLine& line, int width) {
    char text[64];
    std::snprintf(text, sizeof text, "%s%*" PRIu64 " bytes", line.text.c_str(), width, line.count);
    return text;
}

// Opens the popup, widened to the right only when a figure would not fit, and prints the lines;
// the figures stand at `figure_col`, or `gap` blanks after counts too wide for it.
void show_lines(Kit& kit, int top, int left, int bottom, int right, const std::vector<StatLine>& lines,
                int figure_col, int gap) {
    const BytesLayout layout = layout_bytes(lines, figure_col, gap);
    int needed = right - left; // relative column of the right frame
    for (const StatLine& line : lines) {
        const int end = line.bytes ? layout.figure_col + static_cast<int>(size_in_units(line.count).size())
                                   : 2 + static_cast<int>(line.text.size());
        needed = std::max(needed, end + 1);
    }
    right = std::min(left + needed, screen_cols - 1);
    open_popup(kit, top, left, bottom, right, "", class_dialog);
    const std::uint8_t text_attr = current_window(kit).colors.text;
    for (const StatLine& line : lines) {
        if (!line.bytes) {
            print_at(kit, line.row, 2, text_attr, line.text);
            continue;
        }
        print_at(kit, line.row, 2, text_attr, bytes_text(line, layout.width));
        print_at(kit, line.row, layout.figure_col, text_attr, size_in_units(line.count));
    }
}

} // namespace

std::uint32_t cluster_size(Dos& dos) {
    DiskFree free;
    if (dos.disk_free(-1, free) != dos_error::none) return 0;
    return free.bytes_per_cluster;
}

void show_disk_statistics(Kit& kit, Dos& dos, std::size_t directory_count) {
    const int drive = dos.current_drive();
    DiskFree free;
    if (dos.disk_free(drive, free) != dos_error::none) free = DiskFree{};
    const std::uint64_t total_bytes = free.total_clusters * free.bytes_per_cluster;
    const std::uint64_t free_bytes = free.free_clusters * free.bytes_per_cluster;

    char text[64];
    std::vector<StatLine> lines;
    std::snprintf(text, sizeof text, "%zu Directories", directory_count);
    lines.push_back(text_line(2, text));
    lines.push_back(bytes_line(4, "Total:  ", total_bytes));
    lines.push_back(bytes_line(5, "Free:   ", free_bytes));
    std::snprintf(text, sizeof text, "Percent used: %2d", percent_used(total_bytes, free_bytes));
    lines.push_back(text_line(6, text));

    show_lines(kit, 8, 22, 16, 58, lines, 25, 1);
    char title[16];
    std::snprintf(title, sizeof title, " Drive %c: ", 'A' + drive);
    print_centered(kit, 0, current_window(kit).colors.bright, title);
    wait_enter(kit);
    close_popup(kit);
}

void show_file_statistics(Kit& kit, const FileList& files, std::uint32_t bytes_per_cluster) {
    const std::uint64_t disk_space = files.clusters_used * bytes_per_cluster;
    char text[64];
    std::vector<StatLine> lines;
    std::snprintf(text, sizeof text, "%zu Files", files.file_count);
    lines.push_back(text_line(2, text));
    lines.push_back(bytes_line(4, "Total:        ", files.file_bytes));
    lines.push_back(bytes_line(5, "Disk space:   ", disk_space));
    show_lines(kit, 8, 15, 15, 65, lines, 32, 2);
    wait_enter(kit);
    close_popup(kit);
}

} // namespace quorel
