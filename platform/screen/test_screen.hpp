// Test helper: a text screen in ordinary memory.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/screen/text_view.hpp"

namespace pcsim::screen {

class TestScreen {
  public:
    TestScreen(int cols, int rows, int char_height = 16, uint8_t attr = 0x07)
        : cols_(cols), rows_(rows), char_height_(char_height), cells_(static_cast<size_t>(cols) * rows * 2) {
        for (size_t i = 0; i < cells_.size(); i += 2) cells_[i] = ' ', cells_[i + 1] = attr;
    }

    // Stores code page 437 bytes from (row, col) on, as the BIOS's write-character service does.
    void put(int row, int col, std::string_view bytes, uint8_t attr) {
        for (char c : bytes) {
            const size_t at = (static_cast<size_t>(row) * cols_ + col++) * 2;
            cells_[at] = static_cast<uint8_t>(c);
            cells_[at + 1] = attr;
        }
    }

    TextScreenView view() const {
        return TextScreenView{cells_.data(), cols_, rows_,        0,    0,    false,
                              0x0E,          0x0F,  char_height_, true, false};
    }

  private:
    int cols_;
    int rows_;
    int char_height_;
    std::vector<uint8_t> cells_;
};

}  // namespace pcsim::screen
