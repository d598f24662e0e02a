// SPDX-License-Identifier: MIT
#include "main/startup.h"

#include "main/banner.h"
#include "main/config_file.h"
#include "main/first_run_setup.h"
#include "main/line_detect.h"
#include "main/local_mode.h"
#include "main/protocol_menu.h"

#include <optional>

namespace quorel {

namespace {

constexpr std::string_view corrupted_message = "Quorel.cfg is corrupted.  Exiting . . .";

// Where the three lines come from: the file, or (when it could not be written or opened) what
// the setup dialog just asked for.
struct ConfigSource {
    int handle = -1;
    std::optional<Settings> entered;
};

// Opens quorel.cfg at its first line, running the setup when it is missing or of another
// version.
ConfigSource open_config(Session& session) {
    Dos& dos = session.machine.dos;
    ConfigSource source;
    if (dos.open(config_name, OpenMode::read, source.handle) == dos_error::none) {
        if (config_version_matches(dos, source.handle)) return source;
        // The outdated file goes when the new one is renamed over it, not before: should the
        // new one fail to be written, nothing has been lost.
        dos.close(source.handle);
    }
    source.handle = -1;
    SetupResult setup = first_run_setup(session);
    std::int64_t position = 0;
    if (setup.written && dos.open(config_name, OpenMode::read, source.handle) == dos_error::none &&
        dos.seek(source.handle, config_lines_offset, SeekFrom::start, position) == dos_error::none)
        return source;
    if (source.handle >= 0) dos.close(source.handle);
    source.handle = -1;
    source.entered = std::move(setup.entered);
    return source;
}

struct ConfigLines {
    std::optional<std::string> letters, upload, download;
};

ConfigLines read_config_lines(Session& session, const ConfigSource& source) {
    if (source.entered) return {source.entered->letters, source.entered->upload_path, source.entered->download_path};
    ConfigLineReader reader(session.machine.dos, source.handle);
    ConfigLines lines;
    lines.letters = reader.next_line();
    if (lines.letters) lines.upload = reader.next_line();
    if (lines.upload) lines.download = reader.next_line();
    return lines;
}

[[noreturn]] void refuse(RunState& run, std::string_view message, int code) {
    Session& session = run.session;
    run.line_refusal = code;
    print_at(session.kit, 4, 0, video_attr::white_on_blue, message);
    print_at(session.kit, 5, 0, video_attr::white_on_blue, "exiting.");
    end_program(code);
}

} // namespace

StartMode start_mode(const std::vector<std::string>& args) {
    if (args.size() != 1) return StartMode::carrier_required;
    const std::string& a = args.front();
    if (!a.empty() && (a[0] == 'd' || a[0] == 'D')) return StartMode::local;
    return StartMode::unchecked;
}

void start_up(RunState& run) {
    Session& session = run.session;
    Kit& kit = session.kit;
    const StartMode mode = start_mode(run.args);
    session.local_mode = mode == StartMode::local;

    setup_screen(session.screen);
    init_screen(kit);
    mouse_on(kit);
    hide_cursor(kit);
    set_text_attr(kit, video_attr::white_on_blue);
    set_frame_attr(kit, video_attr::blue_on_blue);
    set_colors(kit, class_menu, video_attr::black_on_grey, video_attr::white_on_blue, video_attr::blue_on_grey,
               video_attr::black_on_grey);
    set_colors(kit, class_dialog, video_attr::black_on_grey, video_attr::white_on_blue, video_attr::blue_on_grey,
               video_attr::black_on_grey);
    draw_banner(run, false);

    const ConfigSource source = open_config(session);

    const int detected = detect_line(session.machine.ports, session.line);
    session.line.port = static_cast<std::int16_t>(session.line.port + 1);

    const ConfigLines lines = read_config_lines(session, source);
    if (source.handle >= 0) session.machine.dos.close(source.handle);
    if (!lines.letters) {
        put_text(session.screen, 10, 0, corrupted_message, session.screen.attr.normal);
        end_program(exit_no_letters);
    }
    session.settings.letters = *lines.letters;
    if (!lines.upload) {
        print_abs(kit, 10, 0, video_attr::white_on_blue, corrupted_message);
        end_program(exit_no_upload_path);
    }
    if (!session.local_mode) session.settings.upload_path = *lines.upload;
    if (!lines.download) {
        print_abs(kit, 10, 0, video_attr::white_on_blue, corrupted_message);
        end_program(exit_no_download_path);
    }
    if (!session.local_mode) session.settings.download_path = *lines.download;

    switch (mode) {
    case StartMode::carrier_required:
        if (detected == line_unknown_speed)
            refuse(run, "Hardware problem -- Baud rate could not be determined", exit_unknown_speed);
        if (detected == line_no_carrier)
            refuse(run, "Quorel:  You must be online to use this program.", exit_no_carrier);
        break;
    case StartMode::local: ask_local_line(session); break;
    case StartMode::unchecked:
        // Without the carrier check a line is still needed: with neither port there, no driver
        // could run, so the refusal comes now rather than from the driver later.
        if (!any_port_present(session.machine.ports))
            refuse(run, "Quorel:  You must be online to use this program.", exit_no_carrier);
        break;
    }

    build_protocol_menu(session.settings.letters, session.protocol_menu);
}

} // namespace quorel
