#include "browser/statistics.h"

#include "browser/browser_screen.h"
#include "browser/size_units.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

namespace quorel {
namespace {

// One line of a popup: text at column 2 and, when there is one, the K/M figure after it.
struct StatLine {
    int row;
    std::string text;
    std::string figure;
    int figure_col; // where the figure stands when the number fits its usual eight columns
    int gap;        // blanks between text and figure when a wider number pushes it right
};

std::string bytes_line(const char* label, std::uint64_t bytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%s%8" PRIu64 " bytes", label, bytes);
    return text;
}

int figure_column(const StatLine& line) {
    return std::max(line.figure_col, 2 + static_cast<int>(line.text.size()) + line.gap);
}

// Opens the popup, widened to the right only when a figure would not fit, and prints the lines.
void show_lines(Kit& kit, int top, int left, int bottom, int right, const std::vector<StatLine>& lines) {
    int needed = right - left; // relative column of the right frame
    for (const StatLine& line : lines) {
        int end = 2 + static_cast<int>(line.text.size());
        if (!line.figure.empty()) end = figure_column(line) + static_cast<int>(line.figure.size());
        needed = std::max(needed, end + 1);
    }
    right = std::min(left + needed, screen_cols - 1);
    open_popup(kit, top, left, bottom, right, "", class_dialog);
    const std::uint8_t text_attr = current_window(kit).colors.text;
    for (const StatLine& line : lines) {
        print_at(kit, line.row, 2, text_attr, line.text);
        if (!line.figure.empty()) print_at(kit, line.row, figure_column(line), text_attr, line.figure);
    }
}

} // namespace

std::uint32_t cluster_size(Dos& dos) {
    DiskFree free;
    if (dos.disk_free(-1, free) != dos_error::none) return 0;
    return free.bytes_per_cluster;
}

void show_disk_statistics(Kit& kit, std::size_t directory_count) {
    Dos& dos = kit.machine.dos;
    const int drive = dos.current_drive();
    DiskFree free;
    if (dos.disk_free(drive, free) != dos_error::none) free = DiskFree{};
    const std::uint64_t total_bytes = free.total_clusters * free.bytes_per_cluster;
    const std::uint64_t free_bytes = free.free_clusters * free.bytes_per_cluster;

    char text[64];
    std::vector<StatLine> lines;
    std::snprintf(text, sizeof text, "%zu Directories", directory_count);
    lines.push_back({2, text, "", 0, 0});
    lines.push_back({4, bytes_line("Total:  ", total_bytes), size_in_units(total_bytes), 25, 1});
    lines.push_back({5, bytes_line("Free:   ", free_bytes), size_in_units(free_bytes), 25, 1});
    std::snprintf(text, sizeof text, "Percent used: %2d", percent_used(total_bytes, free_bytes));
    lines.push_back({6, text, "", 0, 0});

    show_lines(kit, 8, 22, 16, 58, lines);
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
    lines.push_back({2, text, "", 0, 0});
    lines.push_back({4, bytes_line("Total:        ", files.file_bytes), size_in_units(files.file_bytes), 32, 2});
    lines.push_back({5, bytes_line("Disk space:   ", disk_space), size_in_units(disk_space), 32, 2});
    show_lines(kit, 8, 15, 15, 65, lines);
    wait_enter(kit);
    close_popup(kit);
}

} // namespace quorel
