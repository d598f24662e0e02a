// SPDX-License-Identifier: MIT
// A row of labels on one screen row, each shown as its text with a blank on either side and
// its hot letter bright: the entries of a menu bar and the buttons of a dialog.
#pragma once

#include "toolkit/kit_detail.h"

#include <string>
#include <vector>

namespace quorel::kit_detail {

struct LabelRow {
    int row = 0;
    int last_col = screen_cols - 1; // labels are cut here
    std::vector<std::string> texts;
    std::vector<int> cols; // where each label's first blank stands
    std::vector<int> hot;  // the hot letter's position in each text, -1 none
};

// Columns the labels take when `gap` columns apart.
int labels_width(const std::vector<std::string>& texts, int gap);
// The labels from column `col` on, `gap` columns apart.
LabelRow lay_out_labels(int row, int col, int gap, int last_col, std::vector<std::string> texts);
// The label at `lit` in the highlight; the others in the text colour, their hot letters bright.
// -1 lights none.
void draw_labels(Video& video, const LabelRow& labels, int lit, const WindowColors& colors);
// The label under a screen cell, or -1.
int label_at(const LabelRow& labels, int row, int col);
// The first label whose hot letter is `key`, or -1.
int label_with_hot_key(const LabelRow& labels, int key);

} // namespace quorel::kit_detail
