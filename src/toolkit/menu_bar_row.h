// SPDX-License-Identifier: MIT
// The menu bar's row: its entries laid out as labels on the current window's top row, shared
// by the bar drawn at rest and the bar while it runs.
#pragma once

#include "toolkit/label_row.h"

namespace quorel::kit_detail {

LabelRow bar_labels(Kit& kit, const MenuBar& bar);
Rect bar_row(Kit& kit);
// The row blanked in the text colour, then the entries with the one at `lit` lit (-1 none).
void draw_bar(Video& video, const Rect& bar_row, const LabelRow& labels, int lit, const WindowColors& colors);

} // namespace quorel::kit_detail
