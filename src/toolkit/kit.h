// SPDX-License-Identifier: MIT
// The text-window kit: windows and their stack, popups, frames and shadows, printing, menus,
// pick lists, dialogs, menu bars, keys and tones. Every operation takes the Kit record, which
// holds the kit's state for one program run.
//
// Rows and columns count from 0. Window-relative positions count from the current window's
// top-left cell, frame included. Dialog positions are screen positions; a negative row or
// column centres the dialog on that axis. Key values are the character code (1 to 255) or
// minus the scan code for keys without one (Up -72, Down -80, Left -75, Right -77, Home -71,
// End -79, PgUp -73, PgDn -81, Shift+Tab -15, keypad plus -78 when the grey keys are kept
// apart, Alt+letter minus the letter's scan code).
#pragma once

#include "platform/machine.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {

inline constexpr int class_dialog = -2; // colour class of dialogs and popups
inline constexpr int class_menu = -3;   // colour class of menus and menu bars
inline constexpr int max_windows = 64;  // window 0 is the whole screen, others 1 to 63

// Frame styles of set_window_style.
inline constexpr int style_no_frame = 0;
inline constexpr int style_frame = 1;        // single vertical, double horizontal lines (the default)
inline constexpr int style_single_frame = 2; // single lines all round
inline constexpr int style_double_frame = 3; // double lines all round

namespace key {
inline constexpr int enter = 13, escape = 27, space = 32, slash = 47, backspace = 8, tab = 9;
inline constexpr int up = -72, down = -80, left = -75, right = -77, home = -71, end = -79,
                     page_up = -73, page_down = -81, keypad_plus = -78, shift_tab = -15, insert = -82;
// The key value of Alt+letter.
int alt(char letter);
} // namespace key

struct WindowColors {
    std::uint8_t text = video_attr::grey_on_black;
    std::uint8_t highlight = video_attr::black_on_grey;
    std::uint8_t bright = video_attr::white_on_black;
    std::uint8_t border = video_attr::grey_on_black;
};

struct Window {
    int top = 0, left = 0, bottom = 0, right = 0; // screen rectangle, inclusive
    WindowColors colors;
    int style = 1;        // frame style flags; 0 no frame
    bool framed = false;  // a frame has been drawn: printing is clipped to the inside
    bool shadowed = false;
    bool popup = false;   // opened by open_popup: close_popup restores what lay beneath
    int cursor_row = 0, cursor_col = 0; // the kit's cursor, window-relative
    std::vector<Cell> beneath;          // what the window covers (popup, shadow), saved
    std::vector<Cell> saved_contents;   // save_under of this window
    std::vector<Cell> under_shadow;     // what shadow_window darkened, for unshadow_window
    int previous = 0;                   // window that was current when a popup opened
};

// One line of a popup menu; a table of them ends at an item whose text is null.
// A negative code is not selectable; bit 4000h shows a check mark; an empty text is a
// separator. The hot letter is the first capital letter or digit of the text.
struct MenuItem {
    const char* text = nullptr;
    int code = 0;
};

inline constexpr int menu_checked = 0x4000;

// Menu-bar tables. They are records the program owns for the whole run, so check marks set
// in them stay.
struct PullDownItem {
    std::string text;
    int code = 0;
    int key = 0;                       // accelerator key value, 0 none
    std::vector<PullDownItem> cascade{}; // a submenu opened from this item, or empty
    bool checked = false;
};

struct BarEntry {
    std::string text;
    std::vector<PullDownItem> pull_down{}; // empty: choosing the entry returns its code at once
    int code = 0;
    int key = 0;
};

using MenuBar = std::vector<BarEntry>;

struct Kit {
    explicit Kit(Machine& m) : machine(m) {}
    Machine& machine;
    std::array<std::optional<Window>, max_windows> windows{};
    int current = 0;
    // Black on grey, the highlight white on blue, hot letters blue.
    WindowColors dialog_colors{video_attr::black_on_grey, video_attr::white_on_blue, video_attr::blue_on_grey,
                               video_attr::black_on_grey};
    WindowColors menu_colors = dialog_colors;
    // Settings.
    bool popup_shadow = true;
    bool keypad_grey_keys = false; // keypad plus reads -78 when on, '+' when off
    bool scroll_bar = true;
    int left_click_key = key::enter;
    bool mouse = false;         // mouse support on
    bool mouse_ever_on = false; // mouse_on has run in this program
};

// --- the screen, the cursor and the mouse -------------------------------------------------------
void init_screen(Kit& kit); // window 0 over the whole screen
void mouse_on(Kit& kit);
void mouse_off(Kit& kit);
void show_cursor(Kit& kit);
void hide_cursor(Kit& kit);
void move_cursor(Kit& kit, int row, int col); // window-relative; moves the hardware cursor

// --- keys ----------------------------------------------------------------------------------------
// Waits for a key; a left click gives the left-click key, a right click Esc, the wheel Up and Down.
int get_key(Kit& kit);
// One key, or a left click at a screen cell (key then holds the left-click key).
struct KeyInput {
    int key = 0;
    bool click = false;
    int row = 0, col = 0;
};
KeyInput get_input(Kit& kit); // waits, as get_key
void trap_break(Kit& kit, volatile int* latch); // Ctrl-C then stores 1 into *latch instead of ending the program

// --- tones ---------------------------------------------------------------------------------------
void error_beep(Kit& kit);
void sound(Kit& kit, int hertz, int ticks); // tone for `ticks` clock ticks, then silence

// --- windows -------------------------------------------------------------------------------------
int create_window(Kit& kit, int top, int left, int bottom, int right); // id, or 0 when none is free
void set_window_style(Kit& kit, int id, int style);
void save_under(Kit& kit, int id);    // saves the cells of the window's rectangle
void restore_under(Kit& kit, int id); // puts them back
void select_window(Kit& kit, int id);
void delete_window(Kit& kit, int id);
int open_popup(Kit& kit, int top, int left, int bottom, int right, std::string_view title,
               int colour_class); // saves what lies beneath, clears, frames, shadows; selects it
void close_popup(Kit& kit);       // the current popup; restores what lay beneath
Window& current_window(Kit& kit);
void set_text_attr(Kit& kit, std::uint8_t attr);  // of the current window
void set_frame_attr(Kit& kit, std::uint8_t attr); // of the current window
void clear_window(Kit& kit);                      // the inside, to the text attribute
void scroll_window_up(Kit& kit, int lines);       // the inside
void scroll_window_down(Kit& kit, int lines);
void frame_window(Kit& kit); // single vertical and double horizontal lines, frame attribute
void shadow_window(Kit& kit);
void unshadow_window(Kit& kit);
// A window id, or class_dialog / class_menu; an attribute of 0 keeps the old one.
void set_colors(Kit& kit, int target, std::uint8_t text, std::uint8_t highlight, std::uint8_t bright,
                std::uint8_t border);

// --- printing (text is literal: nothing in it is a format) --------------------------------------
void print_at(Kit& kit, int row, int col, std::uint8_t attr, std::string_view text); // clipped to the inside
void print_centered(Kit& kit, int row, std::uint8_t attr, std::string_view text);
void print_abs(Kit& kit, int row, int col, std::uint8_t attr, std::string_view text); // screen position
void set_cell_attr(Kit& kit, int row, int col, std::uint8_t attr);                    // window-relative
void draw_hline(Kit& kit, int row, int col, int length, int style); // screen position; style 1 single, 2 double
void draw_scroll_bar(Kit& kit, int position, int total);            // on the current window's right edge
// Where a screen cell lies on the bar that draw_scroll_bar(position, total) draws.
enum class ScrollBarPart { none, before_thumb, thumb, after_thumb };
ScrollBarPart scroll_bar_part(Kit& kit, int position, int total, int row, int col);

// --- menus and dialogs ---------------------------------------------------------------------------
// Window-relative; the item's code, 0 for Esc, -75 / -77 for Left / Right.
int run_popup_menu(Kit& kit, int row, int col, const MenuItem* items);
// The chosen line 1 to n, 0 for Esc (or another exit key). Moved up or left to fit.
int pick_list(Kit& kit, int row, int col, const std::vector<std::string>& texts, int first,
              const std::vector<int>& exit_keys, std::string_view title);
// Edits `buffer` in place in a field `width` columns wide; at most `capacity` characters;
// trailing blanks are cut. Enter 13 or Esc 27.
int input_box(Kit& kit, int row, int col, std::string_view prompt, std::string& buffer, int width,
              std::size_t capacity = 279);
// Buttons left to right; `preselected` 1 to n. The chosen button 1 to n, 0 for Esc.
int button_box(Kit& kit, int row, int col, std::string_view message,
               const std::vector<std::string>& buttons, int preselected);
int message_box(Kit& kit, int row, int col, std::string_view message); // Enter 13 or Esc 27
// 1 No, 2 Yes, 0 Esc; `preselected` 1 No or 2 Yes.
int yes_no_box(Kit& kit, int row, int col, std::string_view question, int preselected);
void wait_enter(Kit& kit); // prompt on the current window's bottom frame; Enter or Esc

// --- menu bars (on row 0 of the current window) --------------------------------------------------
void draw_menu_bar(Kit& kit, const MenuBar& bar, std::uint8_t text_attr, std::uint8_t bright_attr);
int menu_bar_alt_key(const MenuBar& bar, int key); // entry 1 to n whose hot letter is Alt+key, or 0
int menu_bar_accelerator(const MenuBar& bar, int key); // code of the item with that key, or 0
int menu_bar_entry_at(Kit& kit, const MenuBar& bar, int row, int col); // entry 1 to n at a screen cell, or 0
// Opens `bar` at `entry` (1 to n). The chosen code; minus the index (1-based) of an exit key
// that closed it; 0 when closed without a choice.
int run_menu_bar(Kit& kit, const MenuBar& bar, int entry, const std::vector<int>& exit_keys,
                 std::uint8_t text_attr, std::uint8_t highlight_attr, std::uint8_t bright_attr);
void check_menu_item(MenuBar& bar, int code, bool on);

} // namespace quorel
