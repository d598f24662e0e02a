// SPDX-License-Identifier: MIT
#include "toolkit/label_row.h"

#include <algorithm>

namespace quorel::kit_detail {
namespace {

// The two extra columns are the blanks draw_labels writes around the text, so "File" takes 6;
// layout, drawing and click tests must agree on this.
int label_width(const std::string& text) { return static_cast<int>(text.size()) + 2; }

std::size_t index(int i) { return static_cast<std::size_t>(i); }

} // namespace

int labels_width(const std::vector<std::string>& texts, int gap) {
    int width = 0;
    for (const std::string& text : texts) width += label_width(text);
    // Gaps lie only between labels; max keeps an empty list at 0 instead of minus one gap.
    return width + gap * std::max(0, static_cast<int>(texts.size()) - 1);
}

LabelRow lay_out_labels(int row, int col, int gap, int last_col, std::vector<std::string> texts) {
    LabelRow labels;
    labels.row = row;
    labels.last_col = last_col;
    for (const std::string& text : texts) {
        // With gap 0 from column 1, "File" and "Edit" start at columns 1 and 7.
        labels.cols.push_back(col);
        labels.hot.push_back(hot_letter(text));
        col += label_width(text) + gap;
    }
    labels.texts = std::move(texts);
    return labels;
}

void draw_labels(Video& video, const LabelRow& labels, int lit, const WindowColors& colors) {
    for (std::size_t i = 0; i < labels.texts.size(); ++i) {
        const bool is_lit = static_cast<int>(i) == lit;
        const std::string& text = labels.texts[i];
        const int col = labels.cols[i];
        put_text(video, labels.row, col, " " + text + " ", is_lit ? colors.highlight : colors.text, labels.last_col);
        const int hot = labels.hot[i];
        // The leading blank puts the hot letter one column further right. The put helper checks
        // only the screen's edge, so last_col is tested here.
        if (!is_lit && hot >= 0 && col + 1 + hot <= labels.last_col)
            put(video, labels.row, col + 1 + hot, static_cast<std::uint8_t>(text[index(hot)]), colors.bright);
    }
}

int label_at(const LabelRow& labels, int row, int col) {
    if (row != labels.row) return -1;
    // The end column is exclusive, so a click in a gap between labels hits none.
    for (std::size_t i = 0; i < labels.texts.size(); ++i)
        if (col >= labels.cols[i] && col < labels.cols[i] + label_width(labels.texts[i])) return static_cast<int>(i);
    return -1;
}

int label_with_hot_key(const LabelRow& labels, int key) {
    // The test for -1 must come first, as the position then indexes the text.
    for (std::size_t i = 0; i < labels.texts.size(); ++i)
        if (labels.hot[i] >= 0 && is_hot_key(key, labels.texts[i][index(labels.hot[i])])) return static_cast<int>(i);
    return -1;
}

} // namespace quorel::kit_detail
