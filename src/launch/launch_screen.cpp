#include "launch/launch_screen.h"

namespace quorel {

void show_launch_screen(Screen& screen, int first_row, std::string_view protocol_name,
                        const std::vector<std::string>& arguments) {
    const std::uint8_t normal = screen.attr.normal;
    const int r = first_row;
    clear_screen(screen, normal);
    put_text(screen, r, 0, launch_banner_program, normal);
    put_text(screen, r + 1, 0, launch_banner_board, normal);
    put_text(screen, r + 3, 4, "Protocol:", normal);
    put_text(screen, r + 3, 14, protocol_name, normal);
    put_text(screen, r + 4, 0, "Command line:", normal);

    Video& video = screen.machine.video;
    set_cursor(screen, r + 4, 14);
    for (const std::string& element : arguments) {
        console_write(video, element);
        console_write(video, " ");
    }
    set_cursor(screen, r + 6, 0);
    console_write(video, "\r");
}

} // namespace quorel
