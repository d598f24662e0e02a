// SPDX-License-Identifier: MIT
#include "host/terminal/cell_style.h"

namespace quorel::host {
namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to ANSI order.
constexpr int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void add(std::string& params, int value) {
    if (!params.empty()) params += ';';
    params += std::to_string(value);
}

} // namespace

CellStyle style_of(std::uint8_t attr, bool monochrome) {
    CellStyle s;
    if (!monochrome) {
        s.foreground = ((attr & 0x08) ? 90 : 30) + ansi_of_pc[attr & 0x07];
        s.background = 40 + ansi_of_pc[(attr >> 4) & 0x07];
        s.blink = (attr & 0x80) != 0;
        return s;
    }
    if ((attr & 0x77) == 0x00) {
        s.hidden = true;
        return s;
    }
    s.bold = (attr & 0x08) != 0;
    s.blink = (attr & 0x80) != 0;
    s.reverse = (attr & 0x77) == 0x70;
    s.underline = (attr & 0x77) == 0x01;
    return s;
}

void append_style_change(std::string& out, const std::optional<CellStyle>& from, const CellStyle& to) {
    if (from && *from == to) return;
    const CellStyle base = from.value_or(CellStyle{});
    std::string params;
    if (!from) add(params, 0);
    if (to.foreground != base.foreground) add(params, to.foreground ? to.foreground : 39);
    if (to.background != base.background) add(params, to.background ? to.background : 49);
    if (to.bold != base.bold) add(params, to.bold ? 1 : 22);
    if (to.underline != base.underline) add(params, to.underline ? 4 : 24);
    if (to.blink != base.blink) add(params, to.blink ? 5 : 25);
    if (to.reverse != base.reverse) add(params, to.reverse ? 7 : 27);
    // A hidden cell is drawn as a blank: when nothing else differs there is nothing to send.
    if (params.empty()) return;
    out += "\x1b[";
    out += params;
    out += 'm';
}

} // namespace quorel::host
