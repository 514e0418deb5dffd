/*
 * Turns the profile's optional faults table into a VgaFaults value that the adapter consults as it
 * runs; plane_write, for one, asks plane_hit about a byte before storing it. vga_faults_of finds
 * the table and passes it to the readers in turn. They fill separate fields, so their order
 * decides only which of several errors is reported first. An absent key leaves its field at the
 * no-fault default. Values are range-checked before they are narrowed or shifted, and the code
 * after a check relies on fail not returning.
 */
#include "platform/devices/vga_faults.hpp"

#include <string>

#include "platform/machine/profile.hpp"

namespace pcsim {

namespace {

// Both defaults are -1, outside the accepted ranges, so leaving out bit or value is an error
// rather than a silent bit 0.
VgaStuckBit stuck_bit(const ProfileTable& t, int max_bit) {
    int64_t bit = t.get_int("bit", -1), value = t.get_int("value", -1);
    if (bit < 0 || bit > max_bit) t.fail("bit", "expected 0 to " + std::to_string(max_bit));
    if (value < 0 || value > 1) t.fail("value", "expected 0 or 1");
    // The bit number becomes a mask: bit 5 with value 0 gives 20h, and apply then turns 3Fh into
    // 1Fh.
    return {uint8_t(1u << bit), uint8_t(value)};
}

void read_stuck(const ProfileTable& faults, VgaFaults& f) {
    std::optional<ProfileTable> t = faults.table("vga_stuck");
    if (!t) return;
    t->check_keys({"group", "index", "bit", "value"});
    static constexpr struct {
        const char* name;
        VgaGroup group;
        int last;  // the highest index; -1 for a register without one
    } kGroups[] = {{"seq", VgaGroup::seq, 4},          {"gc", VgaGroup::gc, 8},
                   {"attr", VgaGroup::attr, 20},       {"misc", VgaGroup::misc, -1},
                   {"feature", VgaGroup::feature, -1}, {"crtc", VgaGroup::crtc, 24},
                   {"ext", VgaGroup::ext, 0x7F}};
    std::string name = t->get_string("group", "");
    for (const auto& g : kGroups) {
        if (name != g.name) continue;
        // An omitted index means 0, which is also the one index that misc and feature accept,
        // their last being -1.
        int64_t index = t->get_int("index", 0);
        if (index < 0 || index > (g.last < 0 ? 0 : g.last))
            t->fail("index", "expected 0 to " + std::to_string(g.last < 0 ? 0 : g.last));
        f.stuck_group = g.group;
        f.stuck_index = uint8_t(index);
        f.stuck = stuck_bit(*t, 7);
        return;
    }
    t->fail("group",
            "expected \"seq\", \"gc\", \"attr\", \"misc\", \"feature\", \"crtc\" or \"ext\", not \"" + name +
                "\"");
}

void read_dac(const ProfileTable& faults, VgaFaults& f) {
    if (std::optional<std::string> v = faults.find_string("vga_dac")) {
        if (*v == "index_readback")
            f.dac = VgaDacFault::index_readback;
        else if (*v == "no_read_plus1")
            f.dac = VgaDacFault::no_read_plus1;
        else if (*v == "state")
            f.dac = VgaDacFault::state;
        else
            faults.fail("vga_dac",
                        "expected \"index_readback\", \"no_read_plus1\" or \"state\", not \"" + *v + "\"");
    }
    // The three keys are independent, so a stuck colour bit can be planted together with an index
    // fault and a mask fault.
    if (std::optional<ProfileTable> t = faults.table("vga_dac_stuck")) {
        t->check_keys({"entry", "component", "bit", "value"});
        int64_t entry = t->get_int("entry", -1), component = t->get_int("component", -1);
        if (entry < 0 || entry > 255) t->fail("entry", "expected 0 to 255");
        if (component < 0 || component > 2) t->fail("component", "expected 0 (red), 1 (green) or 2 (blue)");
        f.dac_stuck_entry = int(entry);
        f.dac_stuck_component = int(component);
        // Bit 5 is the highest here because a DAC component holds six bits.
        f.dac_stuck = stuck_bit(*t, 5);
    }
    if (std::optional<ProfileTable> t = faults.table("vga_mask_stuck")) {
        t->check_keys({"bit", "value"});
        f.mask_stuck = stuck_bit(*t, 7);
    }
}

void read_plane(const ProfileTable& faults, VgaFaults& f) {
    std::optional<ProfileTable> t = faults.table("vga_plane_stuck");
    if (!t) return;
    t->check_keys({"plane", "bit", "value", "bytes", "from", "to"});
    int64_t plane = t->get_int("plane", -1);
    if (plane < 0 || plane > 3) t->fail("plane", "expected 0 to 3");
    f.plane_stuck = int(plane);
    f.plane_bit = stuck_bit(*t, 7);
    std::string bytes = t->get_string("bytes", "all");
    if (bytes == "all")
        f.plane_bytes = 0;
    else if (bytes == "odd")
        f.plane_bytes = 1;
    else if (bytes == "even")
        f.plane_bytes = 2;
    else
        t->fail("bytes", "expected \"all\", \"odd\" or \"even\", not \"" + bytes + "\"");
    // Both ends are inclusive, and 1FFFFh is the last byte of a 128 KB plane. With 64 KB planes
    // the upper half has no effect, since plane_write drops those offsets before it looks at the
    // fault.
    int64_t from = t->get_int("from", 0), to = t->get_int("to", 0x1FFFF);
    if (from < 0 || from > 0x1FFFF) t->fail("from", "a plane offset is 0-1FFFFh");
    if (to < from || to > 0x1FFFF) t->fail("to", "a plane offset from `from` to 1FFFFh");
    f.plane_from = uint32_t(from);
    f.plane_to = uint32_t(to);
}

// True means the fault is planted: the key is present and says "none". An absent key gives false,
// the healthy state.
bool none_or_absent(const ProfileTable& faults, const char* key) {
    std::optional<std::string> v = faults.find_string(key);
    if (!v) return false;
    if (*v != "none") faults.fail(key, "expected \"none\", not \"" + *v + "\"");
    return true;
}

}  // namespace

VgaFaults vga_faults_of(const Profile& p) {
    VgaFaults f;
    std::optional<ProfileTable> faults = p.root().table("faults");
    if (!faults) return f;
    read_stuck(*faults, f);
    read_dac(*faults, f);
    read_plane(*faults, f);
    f.no_retrace = none_or_absent(*faults, "vga_retrace");
    f.no_vertical_interrupt = none_or_absent(*faults, "vga_vertical_interrupt");
    if (std::optional<int64_t> counts = faults->find_int("vga_frame_counts")) {
        // Zero is kept out of the range because frame_counts 0 stands for the mode's own timing.
        if (*counts < 1000 || *counts > 1000000) faults->fail("vga_frame_counts", "expected 1000 to 1000000");
        f.frame_counts = uint32_t(*counts);
    }
    return f;
}

}  // namespace pcsim
