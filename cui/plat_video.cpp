// The display adapter, the video mode and the rows of the text screen, from the video BIOS and the
// BIOS data area.

#include "cui/platform.hpp"
#include "platform/machine/program_io.hpp"

namespace cui {

namespace {

constexpr pcsim::FarPtr kVideoMode{0x40, 0x49};
constexpr pcsim::FarPtr kCrtcPort{0x40, 0x63};
constexpr pcsim::FarPtr kRows{0x40, 0x84};
constexpr pcsim::FarPtr kVideoOptions{0x40, 0x87};

// INT 10h AH=1Bh with a 64-byte record from DOS: the record's byte 4 (the current video mode).
// 0 when DOS has no memory for it.
uint8_t functionality_mode() {
    pcsim::Regs r;
    r.set_ah(0x48);
    r.set_bx(4);
    pcsim::intr(0x21, r);
    if (r.cf()) return 0;
    uint16_t seg = r.ax();
    pcsim::pokeb({seg, 4}, 0);
    pcsim::Regs v;
    v.set_ah(0x1B);
    v.set_bx(0);
    v.es = seg;
    v.set_di(0);
    pcsim::intr(0x10, v);
    uint8_t mode = pcsim::peekb({seg, 4});
    pcsim::Regs f;
    f.set_ah(0x49);
    f.es = seg;
    pcsim::intr(0x21, f);
    return mode;
}

}  // namespace

int16_t cui_adapter_detect() {
    pcsim::Regs r;
    r.set_ah(0x12);
    r.set_bl(0x10);
    pcsim::intr(0x10, r);
    if (r.bl() != 0x10 && (pcsim::peekb(kVideoOptions) & 0x08) == 0)
        return functionality_mode() != 0 ? kCuiAdapterVga : kCuiAdapterEga;
    return pcsim::peekw(kCrtcPort) == 0x3D4 ? kCuiAdapterCga : kCuiAdapterMono;
}

uint8_t cui_bios_video_mode() {
    return pcsim::peekb(kVideoMode);
}

uint8_t cui_bios_rows() {
    int16_t a = ctx().adapter;
    if (a != kCuiAdapterVga && a != kCuiAdapterEga) return 25;
    return uint8_t(pcsim::peekb(kRows) + 1);
}

}  // namespace cui
