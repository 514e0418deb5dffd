#pragma once
// The launcher's block as the shell reaches it: fields read and written at its far address.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "apps/mainmenu/launch_block.hpp"
#include "platform/machine/far_ptr.hpp"

namespace mainmenu {

class BlockAccess {
  public:
    explicit BlockAccess(pcsim::FarPtr base = {}) : base_(base) {}

    uint16_t flags() const;
    void set_flags(uint16_t v);
    bool has(uint16_t flag) const { return (flags() & flag) != 0; }
    void set(uint16_t flag) { set_flags(uint16_t(flags() | flag)); }
    void clear(uint16_t flag) { set_flags(uint16_t(flags() & ~flag)); }

    int16_t depth() const;
    void set_depth(int16_t v);
    int16_t error() const;
    int16_t selected(int level) const;
    void set_selected(int level, int16_t v);
    // The level's handle, and zeros in the rest of its record.
    void set_handle(int level, int16_t h);

    std::string command() const;
    void set_command(std::string_view text);  // cut at 129 characters
    std::string config_path() const;          // at most 159 characters

  private:
    pcsim::FarPtr at(size_t offset) const { return base_ + uint16_t(offset); }
    pcsim::FarPtr level(int n) const {
        return at(offsetof(LaunchBlock, levels) + size_t(n) * sizeof(MenuLevelRecord));
    }
    pcsim::FarPtr base_;
};

}  // namespace mainmenu
