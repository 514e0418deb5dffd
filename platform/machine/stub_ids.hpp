#pragma once
#include <cstdint>

namespace pcsim {

// Ids of the built-in handlers; a stub in ROM carries the id, so it must not change between builds.
enum BuiltinId : uint16_t {
    kBuiltinIret = 0,  // returns at once: unused vectors
    // 1-63: BIOS, assigned in platform/bios; 64-127: DOS; 128-511: other platform services
    kBuiltinFirstBios = 1,
    kBiosInt08Timer = 1,
    kBiosInt09Keyboard = 2,
    kBiosInt10Video = 3,
    kBiosInt11Equipment = 4,
    kBiosInt12Memory = 5,
    kBiosInt15System = 6,
    kBiosInt16Keyboard = 7,
    kBiosInt1ATime = 8,
    kBiosInt1BBreak = 9,
    kBiosInt70Rtc = 10,
    kBiosIrqMaster = 11,  // unexpected IRQ 2-7
    kBiosIrqSlave = 12,   // unexpected IRQ 9-15
    kBiosInt13Disk = 13,
    kBiosInt40Diskette = 14,
    kBiosInt76Disk = 15,  // IRQ 14: the task-file controller
    kBiosInt0EDiskette = 16,  // IRQ 6: the diskette controller
    kBiosInt14Serial = 20,
    kBiosInt17Printer = 21,
    kBiosInt02Nmi = 30,
    kBiosInt75Coprocessor = 31,
    kBiosInt71Redirect = 33,  // IRQ 9: the AT's redirect to INT 0Ah (bus IRQ 2)
    kBiosPowerOnEntry = 34,   // F000:E05B, where the reset vector's far jump lands
    kBiosInt74Aux = 35,       // IRQ 12: the keyboard controller's aux device
    kBuiltinFirstDos = 64,
    kBuiltinFirstOther = 128,
    kOverlayBoardEntry = 128,  // the system-board configuration overlay's entry, in its loaded image
};

}  // namespace pcsim
