// SPDX-License-Identifier: MIT
#include "main/banner.h"

namespace quorel {

namespace {

// Paints the screen behind the menu on window 0, the 80-column bars on rows 0 and 24, then the
// window with the two paths over it. draw_banner has to clear window 0 before it calls
// draw_path_window, or the paths would be wiped. Each drawing routine leaves a known window
// selected, since later prints go to the current one.
std::string padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

void draw_path_window(RunState& run) {
    Kit& kit = run.session.kit;
    // The flag in RunState outlives a pass, so a redraw deletes the earlier window before creating
    // its successor; without this each pass would leave one more behind.
    if (run.path_window_exists)
        delete_window(kit, run.path_window);
    else
        run.path_window_exists = true;
    run.path_window = create_window(kit, 3, 20, 6, 60);
    select_window(kit, run.path_window);
    set_text_attr(kit, path_label_attr);
    set_frame_attr(kit, path_label_attr);
    clear_window(kit);
    unshadow_window(kit);
    shadow_window(kit);
    frame_window(kit);
    const Settings& s = run.session.settings;
    // Columns 3 and 1 make both labels end at column 14, so the values line up at 16.
    print_at(kit, 1, 3, path_label_attr, "Upload path:");
    print_at(kit, 2, 1, path_label_attr, "Download path:");
    print_at(kit, 1, 16, path_value_attr, s.upload_path);
    print_at(kit, 2, 16, path_value_attr, s.download_path);
    select_window(kit, 0);
    set_text_attr(kit, video_attr::white_on_blue);
}

} // namespace

std::string banner_title_line() {
    return padded("Quorel v5.0", 41) + padded("One file transfer over your modem line", 39);
}

std::string banner_bottom_line(std::optional<Direction> direction) {
    if (direction == Direction::download) return padded(" Download: choose the protocol that receives the file", 80);
    if (direction == Direction::upload) return padded(" Upload: choose the protocol that sends the file", 80);
    return padded(" Choose a direction, then a protocol: its driver carries out the transfer", 80);
}

void show_next_step(Kit& kit, Direction direction) {
    // Row 24 belongs to window 0, so the caller's window is remembered and selected again
    // afterwards.
    const int window = kit.current;
    select_window(kit, 0);
    print_at(kit, 24, 0, banner_title_attr, banner_bottom_line(direction));
    select_window(kit, window);
}

void draw_banner(RunState& run, bool with_paths) {
    Kit& kit = run.session.kit;
    select_window(kit, 0);
    set_text_attr(kit, video_attr::white_on_blue);
    clear_window(kit);
    print_at(kit, 0, 0, banner_title_attr, banner_title_line());
    print_at(kit, 24, 0, banner_title_attr, banner_bottom_line());
    print_at(kit, 1, 1, video_attr::white_on_blue, "[Escape] to quit");
    if (with_paths) draw_path_window(run);
}

} // namespace quorel
