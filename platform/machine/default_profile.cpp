#include "platform/machine/profile.hpp"

namespace pcsim {

// The built-in default: an EISA machine of the maker's with every board the test modules test, all healthy.
std::string_view Profile::default_text() {
    return R"(# pcsim machine profile
[machine]
eisa = true                # "EISA" in the BIOS at F000:FFD9
maker = "KESTRANA"         # the maker's name at F000:C050; "" for another maker's machine
model = "b"                # the BIOS byte at F000:FFFD
board_id = 0xF9FF          # system-board identifier at ports 101h (high) and 100h (low)

[memory]
base_kb = 640
extended_kb = 15360

[clock]
mode = "real"              # real or virtual
port_cost_ns = 1000        # virtual time of one port access
call_cost_ns = 1000        # virtual time of one BIOS or DOS call

[video]
adapter = "vga"            # vga, ega, cga or mda
monitor = "color"          # color or mono

[keyboard]
layout = "us"
)";
}

}  // namespace pcsim
