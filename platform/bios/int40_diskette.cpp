// INT 40h, the diskette BIOS (INT 13h hands it DL below 80h), and INT 0Eh, IRQ 6. It drives the
// 765 through its ports, DMA channel 2 and IRQ 6 as a program would: 00h reset, 01h status,
// 02h read, 03h write, 04h verify, 05h format, 08h drive parameters, 15h drive type, 16h change
// line, 17h and 18h the medium for a format. AH and 0040:0041 hold the status, CF is set on error.
// Drive types come from CMOS 10h at each call; timing from the table at vector 1Eh.

#include <array>

#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/board_init.hpp"
#include "platform/bios/handlers.hpp"
#include "platform/bios/rom_layout.hpp"
#include "platform/devices/cmos_image.hpp"
#include "platform/devices/fdc765.hpp"
#include "platform/devices/floppy_drive.hpp"
#include "platform/devices/pic.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

using namespace fdc;

// Serves INT 40h by programming the 765, DMA channel 2 and the drive latch through their ports.
// bios_int40 builds a new DisketteBios for each call, so what must last between calls (motor bits,
// seek flags, track, medium, rate, last status) lives in the BIOS data area. run answers the calls
// that need no medium, then turns away missing drives and sends the rest to transfer, format or
// the medium setters. Each command that moves the heads or data ends in wait_interrupt, which
// depends on INT 0Eh setting bit 7 of 0040:003E.
constexpr uint8_t kOk = 0x00, kBadCommand = 0x01, kAddressMark = 0x02, kWriteProtected = 0x03,
                  kNotFound = 0x04, kChanged = 0x06, kOverrun = 0x08, kBoundary = 0x09, kBadMedia = 0x0C,
                  kCrc = 0x10, kController = 0x20, kSeek = 0x40, kTimeout = 0x80;

constexpr uint8_t kInterruptSeen = 0x80;  // 0040:003E bit 7, set by INT 0Eh
constexpr uint64_t kIrqTimeoutNs = 2 * kNsPerSec;
// A limit on status reads for one byte, not a time: send and receive give up after this many reads
// without the controller being ready.
constexpr int kBytePolls = 2000;

// 0040:0090 + drive: bits 7-6 rate, bit 5 double step, bit 4 established, bits 2-0 the medium.
constexpr uint8_t kMediaEstablished = 0x10, kMediaDoubleStep = 0x20;
// For example 74h is 01 1 1 0100 in binary: rate 1, double step, established, medium 4. Bits 7-6
// are the value set_rate writes to the rate port.
constexpr uint8_t k360In360 = 0x93, k360In1200 = 0x74, k1200In1200 = 0x15, k720 = 0x97, k1440 = 0x17;

// The table bytes (vector 1Eh) the BIOS uses.
enum TableByte {
    kSpecify1 = 0,
    kSpecify2 = 1,
    kMotorOff = 2,
    kSizeCode = 3,
    kSectors = 4,
    kGap = 5,
    kDtl = 6,
    kFormatGap = 7,
    kFiller = 8,
    kHeadSettle = 9,
    kMotorStart = 10
};

// The media a drive type detects, in the order it tries them.
std::array<uint8_t, 2> detection_order(uint8_t type) {
    // A 0 fills the unused second place, and establish skips it. The two media of a drive differ
    // in data rate, which is what the READ ID trial tells apart.
    switch (type) {
        case k360K:
            return {k360In360, 0};
        case k1200K:
            return {k1200In1200, k360In1200};
        case k720K:
            return {k720, 0};
        case k1440K:
            return {k1440, k720};
        default:
            return {0, 0};
    }
}

// The CMOS byte holds drive 0 in its high nibble and drive 1 in its low one: 42h is type 4 for
// drive 0 and type 2 for drive 1. Values above k1440K count as no drive, so later code sees just 0
// or a known type.
uint8_t drive_type(Machine& m, int drive) {
    uint8_t t = cmos_read(m, kCmosDisketteTypes);
    uint8_t v = drive == 0 ? uint8_t(t >> 4) : uint8_t(t & 0x0F);
    return v <= k1440K ? v : 0;
}

struct MediumRow {
    uint8_t state;
    uint8_t max_cylinder, sectors;
    uint16_t table;
};
// largest_medium picks rows by position, so a new row must not shift the present ones.
// set_media_type searches by state, which has to stay unique here.
constexpr MediumRow kMedia[] = {
    {k360In360, 39, 9, kRomDiskette360},     {k360In1200, 39, 9, kRomDiskette360},
    {k1200In1200, 79, 15, kRomDiskette1200}, {k720, 79, 9, kRomDiskette720},
    {k1440, 79, 18, kRomDisketteParams},
};

const MediumRow& largest_medium(uint8_t type) {
    switch (type) {
        case k360K:
            return kMedia[0];
        case k1200K:
            return kMedia[2];
        case k720K:
            return kMedia[3];
        default:
            return kMedia[4];
    }
}

class DisketteBios {
  public:
    // The eleven timing bytes are read through vector 1Eh at each call, so a table a program
    // installs there takes effect with its next diskette call.
    DisketteBios(Machine& m, Regs& r) : m_(m), r_(r), b_(bda(m)), drive_(r.dl()) {
        uint32_t t = m.mem().linear(m.vector(0x1E));
        for (int i = 0; i < 11; ++i) table_[size_t(i)] = m.mem().read8(t + uint32_t(i));
    }

    void run();
    // The power-on's controller reset (a drive reset with every motor off).
    uint8_t power_on() { return reset(); }

  private:
    void finish(uint8_t status) {
        b_.diskette_status = status;
        r_.set_ah(status);
        r_.set_cf(status != kOk);
    }
    // Indexed by the raw drive number; run turns away drives above 1 before any path that uses it.
    uint8_t& media() { return b_.media_state[drive_]; }

    // Motor start and head settle: the timer and the other interrupts go on meanwhile (the motor's
    // count stays at FFh through the operation).
    void delay(uint64_t ns) {
        // The saved flags bring back the caller's interrupt state, on or off, once the wait ends.
        uint32_t saved = m_.pushf();
        m_.sti();
        uint64_t end = m_.now() + ns;
        while (m_.now() < end) m_.idle();
        m_.popf(saved);
    }
    // Takes the interrupt flag and clears it, so one interrupt satisfies one wait. Interrupts must
    // be on here: INT 0Eh is what sets the flag. False means two seconds passed without it.
    bool wait_interrupt() {
        uint32_t saved = m_.pushf();
        m_.sti();
        uint64_t end = m_.now() + kIrqTimeoutNs;
        while (!(b_.seek_status & kInterruptSeen) && m_.now() < end) m_.idle();
        m_.popf(saved);
        bool seen = b_.seek_status & kInterruptSeen;
        b_.seek_status &= uint8_t(~kInterruptSeen);
        return seen;
    }
    bool send(uint8_t v) {
        for (int i = 0; i < kBytePolls; ++i) {
            // RQM set with DIO clear means the controller is ready to take a byte. RQM with DIO
            // set would mean it has a result to give, and a write then would be out of step.
            if ((m_.in8(kMsrPort) & (kMsrRqm | kMsrDio)) == kMsrRqm) {
                m_.out8(kDataPort, v);
                return true;
            }
        }
        return false;
    }
    bool receive(uint8_t* out, int n) {
        for (int k = 0; k < n; ++k) {
            int i = 0;
            while (i < kBytePolls && (m_.in8(kMsrPort) & (kMsrRqm | kMsrDio)) != (kMsrRqm | kMsrDio)) ++i;
            if (i == kBytePolls) return false;
            out[k] = m_.in8(kDataPort);
        }
        return true;
    }
    bool command(std::initializer_list<uint8_t> bytes) {
        // The old flag goes before the first byte is sent. Clearing it after the last byte could
        // lose an interrupt that had already come, and wait_interrupt would then time out.
        b_.seek_status &= uint8_t(~kInterruptSeen);
        for (uint8_t v : bytes)
            if (!send(v)) return false;
        return true;
    }
    // Returns ST0, or FFh when the controller does not answer; FFh fails the checks of reset,
    // recalibrate and seek alike. In that case pcn is left unwritten.
    uint8_t sense_interrupt(uint8_t* pcn) {
        uint8_t res[2] = {kSt0Invalid, 0};
        if (!command({kCmdSenseInterrupt}) || !receive(res, 1)) return 0xFF;
        // An invalid-command answer is one byte long, so waiting for a cylinder byte after it
        // would run into the poll limit.
        if (res[0] != kSt0Invalid) receive(res + 1, 1);
        if (pcn) *pcn = res[1];
        return res[0];
    }

    // Bits 3-2 keep the controller out of reset with its interrupt and DMA on. Drive 1 gives 0Ch +
    // 01h + 20h = 2Dh: the other drive's motor bit is clear, so its motor stops.
    uint8_t dor_for(int drive) const { return uint8_t(0x0C | drive | (0x10 << drive)); }
    void motor_on();
    void motor_idle() { b_.motor_count = table_[kMotorOff]; }
    uint8_t reset();
    uint8_t recalibrate();
    uint8_t seek(int cylinder, int head);
    void set_rate(uint8_t media_state);
    uint8_t change_line_check();
    uint8_t establish();
    bool crosses_64k(uint32_t bytes);
    void dma(uint8_t mode, uint32_t bytes);
    uint8_t results_status(uint8_t* res);
    uint8_t transfer();
    uint8_t format();
    void parameters();
    void set_media_type();

    Machine& m_;
    Regs& r_;
    BiosDataArea& b_;
    int drive_;
    uint8_t type_ = 0;
    std::array<uint8_t, 11> table_{};
};

void DisketteBios::motor_on() {
    b_.motor_count = 0xFF;  // no turn-off during the operation
    // Read before the next line rewrites the motor bits; a motor that already runs needs no
    // start-up wait.
    bool running = (b_.motor_status & (1 << drive_)) != 0;
    b_.motor_status = uint8_t((b_.motor_status & 0xC0) | drive_ << 4 | 1 << drive_);
    m_.out8(kDorPort, dor_for(drive_));
    // The table byte counts eighths of a second: 8 waits one second.
    if (!running) delay(uint64_t(table_[kMotorStart]) * kNsPerSec / 8);
}

uint8_t DisketteBios::reset() {
    b_.seek_status = 0;  // every drive wants a recalibrate
    // The motor bits move from the low nibble of the status byte to the high nibble of the latch,
    // so running motors keep running through the reset.
    uint8_t dor = uint8_t((b_.motor_status & 0x0F) << 4 | (drive_ & 3) | kDorGate);
    m_.out8(kDorPort, uint8_t(dor & ~kDorNotReset));
    m_.out8(kDorPort, uint8_t(dor | kDorNotReset));
    if (!wait_interrupt()) return kController;
    // After a reset the 765 reports a ready change for each of its four units, and each report has
    // to be fetched: C0h, C1h, C2h, C3h in that order. Another answer fails the reset.
    for (int u = 0; u < 4; ++u) {
        if (sense_interrupt(nullptr) != uint8_t(kSt0ReadyChange | u)) return kController;
    }
    if (!command({kCmdSpecify, table_[kSpecify1], table_[kSpecify2]})) return kController;
    // The remembered rate goes to 0 together with the write of the 500 kbit/s rate below. set_rate
    // skips the port when the two agree, so they must change together.
    b_.diskette_rate = uint8_t(b_.diskette_rate & 0x3F);
    m_.out8(kCcrPort, kRate500);
    return kOk;
}

uint8_t DisketteBios::recalibrate() {
    // A 765 stops after 77 step pulses, which can leave the heads of an 80-cylinder drive short of
    // track 0; the second attempt covers the rest.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!command({kCmdRecalibrate, uint8_t(drive_)})) return kController;
        if (!wait_interrupt()) return kTimeout;
        uint8_t st0 = sense_interrupt(nullptr);
        if ((st0 & (kSt0SeekEnd | kSt0EquipCheck | kSt0Abnormal)) == kSt0SeekEnd) {
            // This bit tells seek that the track byte can be relied on. It stays clear on failure,
            // so the next seek recalibrates again.
            b_.seek_status |= uint8_t(1 << drive_);
            b_.track[drive_ & 1] = 0;
            return kOk;
        }
    }
    return kSeek;
}

uint8_t DisketteBios::seek(int cylinder, int head) {
    if (!(b_.seek_status & (1 << drive_))) {
        if (uint8_t s = recalibrate()) return s;
    }
    // A 40-cylinder medium in an 80-cylinder drive takes two steps a cylinder: cylinder 20 is
    // physical track 40. The track byte holds the physical number.
    int physical = media() & kMediaDoubleStep ? cylinder * 2 : cylinder;
    if (b_.track[drive_ & 1] == physical) return kOk;
    if (!command({kCmdSeek, uint8_t(drive_ | head << 2), uint8_t(physical)})) return kController;
    if (!wait_interrupt()) return kTimeout;
    uint8_t pcn = 0;
    uint8_t st0 = sense_interrupt(&pcn);
    if ((st0 & (kSt0SeekEnd | kSt0Abnormal)) != kSt0SeekEnd || pcn != physical) {
        // The heads are not where they were sent, so the drive is marked for a recalibrate before
        // its next seek.
        b_.seek_status &= uint8_t(~(1 << drive_));
        return kSeek;
    }
    b_.track[drive_ & 1] = uint8_t(physical);
    delay(uint64_t(table_[kHeadSettle]) * kNsPerMs);
    return kOk;
}

void DisketteBios::set_rate(uint8_t media_state) {
    uint8_t rate = uint8_t(media_state >> 6);
    // The controller has one rate for both drives, so the remembered value is shared and not kept
    // by drive.
    if ((b_.diskette_rate >> 6) == rate) return;
    m_.out8(kCcrPort, rate);
    b_.diskette_rate = uint8_t((b_.diskette_rate & 0x3F) | rate << 6);
}

// A set change line is cleared by stepping: still set, no diskette; else the medium is new.
uint8_t DisketteBios::change_line_check() {
    // Read, this port is the digital input register with the change line in it; written, it sets
    // the data rate.
    if (!(m_.in8(kCcrPort) & kDirChange)) return kOk;
    media() = uint8_t(media() & ~kMediaEstablished);
    // FFh matches no real track, so the seek below is not skipped as already there. Going to
    // cylinder 1 and back to 0 makes sure of a step pulse wherever the heads stood.
    b_.track[drive_ & 1] = 0xFF;
    if (uint8_t s = seek(1, 0)) return s;
    if (uint8_t s = seek(0, 0)) return s;
    if (m_.in8(kCcrPort) & kDirChange) return kTimeout;
    // The caller gets 06h and no data moves. The line is now clear, so a repeated call gets past
    // this check and detects the medium.
    return kChanged;
}

// READ ID at each rate the drive reads until one answers.
uint8_t DisketteBios::establish() {
    if (media() & kMediaEstablished) return kOk;
    std::array<uint8_t, 2> order = detection_order(type_);
    // The first candidate stands as a fallback, without the established bit, so a later call tries
    // detection again.
    media() = uint8_t(order[0] & ~kMediaEstablished);
    for (uint8_t state : order) {
        if (!state) continue;
        set_rate(state);
        if (!command({0x40 | kCmdReadId, uint8_t(drive_)})) return kController;
        if (!wait_interrupt()) {
            reset();
            return kTimeout;
        }
        uint8_t res[7];
        if (!receive(res, 7)) return kController;
        if ((res[0] & 0xC0) == 0) {
            media() = state;
            return kOk;
        }
    }
    // No rate gave an ID. The rate goes back to the fallback's and the answer is still success, so
    // the transfer's own command reports the error.
    set_rate(media());
    return kOk;
}

bool DisketteBios::crosses_64k(uint32_t bytes) {
    uint32_t phys = m_.mem().linear({r_.es, r_.bx()});
    // The DMA address counter is 16 bits and does not carry into the page register. One sector at
    // 1FE00h ends exactly at the boundary and passes (FE00h + 200h = 10000h); at 1FE01h it is
    // refused.
    return (phys & 0xFFFF) + bytes > 0x10000;
}

void DisketteBios::dma(uint8_t mode, uint32_t bytes) {
    uint32_t phys = m_.mem().linear({r_.es, r_.bx()});
    uint32_t saved = m_.pushf();
    // Address and count go in as byte pairs through one flip-flop that the channels share. An
    // interrupt handler using the DMA controller in between would swap the halves.
    m_.cli();
    m_.out8(0x0A, 0x04 | kDmaChannel);
    m_.out8(0x0C, 0);
    m_.out8(0x0B, uint8_t(mode | kDmaChannel));
    m_.out8(0x04, uint8_t(phys));
    m_.out8(0x04, uint8_t(phys >> 8));
    m_.out8(0x81, uint8_t(phys >> 16));
    // The controller moves one byte more than its count, so 512 bytes are programmed as 01FFh.
    m_.out8(0x05, uint8_t(bytes - 1));
    m_.out8(0x05, uint8_t((bytes - 1) >> 8));
    m_.out8(0x0A, kDmaChannel);
    m_.popf(saved);
}

uint8_t DisketteBios::results_status(uint8_t* res) {
    if (!receive(res, 7)) return kController;
    // The raw result bytes stay in the BIOS data area for programs that want more than the status
    // code.
    for (int i = 0; i < 7; ++i) b_.nec_status[i] = res[i];
    if ((res[0] & 0xC0) == 0) return kOk;
    if ((res[0] & 0xC0) != kSt0Abnormal) return kController;
    // The first match decides, so the order matters: a wrong cylinder also sets the no-data bit,
    // and would otherwise be reported as sector not found.
    if (res[2] & (kSt2WrongCylinder | kSt2BadCylinder)) return kSeek;
    if (res[1] & kSt1EndOfCylinder) return kNotFound;
    if (res[1] & kSt1DataError) return kCrc;
    if (res[1] & kSt1Overrun) return kOverrun;
    if (res[1] & kSt1NoData) return kNotFound;
    if (res[1] & kSt1NotWritable) return kWriteProtected;
    if (res[1] & kSt1MissingAm) return kAddressMark;
    return kController;
}

uint8_t DisketteBios::transfer() {
    uint8_t fn = r_.ah(), count = r_.al();
    // CL carries cylinder bits 9-8 in its top two bits: CH=00h with CL=41h is cylinder 256, sector
    // 1.
    int cylinder = r_.ch() | (r_.cl() & 0xC0) << 2, sector = r_.cl() & 0x3F, head = r_.dh();
    r_.set_al(0);
    if (count == 0 || head > 1) return kBadCommand;
    if (crosses_64k(uint32_t(count) * 512)) return kBoundary;
    motor_on();
    if (uint8_t s = change_line_check()) return s;
    if (uint8_t s = establish()) return s;
    int cylinders = (type_ == k360K || media() & kMediaDoubleStep) ? 40 : 80;
    if (cylinder >= cylinders) return kNotFound;
    // establish leaves at once for a known medium without setting the rate, and a call for the
    // other drive may have changed it.
    set_rate(media());
    if (uint8_t s = seek(cylinder, head)) return s;
    // 46h writes memory from the diskette and 4Ah reads memory for it. 42h is the DMA verify mode:
    // the controller reads the sectors but memory stays untouched.
    dma(fn == 0x02 ? 0x46 : fn == 0x03 ? 0x4A : 0x42, uint32_t(count) * 512);
    uint8_t cmd = fn == 0x03 ? (0x40 | kCmdWrite) : (0x40 | kCmdRead);
    // The command names the cylinder as recorded in the sector IDs, not the doubled physical
    // track. The last sector is sector + count - 1: three sectors from 5 end at 7.
    if (!command({cmd, uint8_t(drive_ | head << 2), uint8_t(cylinder), uint8_t(head), uint8_t(sector),
                  table_[kSizeCode], uint8_t(sector + count - 1), table_[kGap], table_[kDtl]})) {
        reset();
        return kController;
    }
    if (!wait_interrupt()) {
        reset();
        return kTimeout;
    }
    uint8_t res[7];
    uint8_t s = results_status(res);
    if (s == kOk) {
        r_.set_al(count);
    } else if (s != kController && res[3] == cylinder && res[4] == head && res[5] >= sector) {
        // The controller names the sector it stopped at, so a failure in sector 7 of a read from 5
        // reports 2 done. With kController the result bytes may not have been filled in, so they
        // are not looked at.
        r_.set_al(uint8_t(res[5] - sector));
    }
    return s;
}

uint8_t DisketteBios::format() {
    int cylinder = r_.ch(), head = r_.dh();
    if (head > 1) return kBadCommand;
    uint8_t sectors = table_[kSectors];
    // The buffer holds the ID fields, four bytes a sector, not data: 18 sectors take 72 bytes.
    if (crosses_64k(uint32_t(sectors) * 4)) return kBoundary;
    motor_on();
    if (uint8_t s = change_line_check()) return s;
    // A medium set through 17h or 18h is kept. After a diskette change 74h has become 64h, whose
    // rate and double step still serve; a state with neither bit set starts from the drive's first
    // medium.
    if (!(media() & kMediaEstablished) && !(media() & 0xC0))
        media() = uint8_t(detection_order(type_)[0] & ~kMediaEstablished);
    set_rate(media());
    if (uint8_t s = seek(cylinder, head)) return s;
    dma(0x4A, uint32_t(sectors) * 4);
    if (!command({0x40 | kCmdFormat, uint8_t(drive_ | head << 2), table_[kSizeCode], sectors,
                  table_[kFormatGap], table_[kFiller]})) {
        reset();
        return kController;
    }
    if (!wait_interrupt()) {
        reset();
        return kTimeout;
    }
    uint8_t res[7];
    return results_status(res);
}

void DisketteBios::parameters() {
    // Both drives are counted whatever DL asks for, so a caller naming a missing drive still
    // learns how many there are.
    int drives = (drive_type(m_, 0) ? 1 : 0) + (drive_type(m_, 1) ? 1 : 0);
    r_.set_ax(0);
    r_.set_cf(false);
    if (drive_ > 1 || !type_) {
        r_.set_bx(0);
        r_.set_cx(0);
        r_.set_dx(uint16_t(drives));
        r_.es = 0;
        r_.set_di(0);
        return;
    }
    const MediumRow& row = largest_medium(type_);
    r_.set_bx(type_);
    r_.set_ch(row.max_cylinder);
    r_.set_cl(row.sectors);
    r_.set_dh(1);
    r_.set_dl(uint8_t(drives));
    r_.es = kBiosSeg;
    r_.set_di(row.table);
    b_.diskette_status = kOk;
}

void DisketteBios::set_media_type() {
    constexpr struct {
        uint8_t type, max_cylinder, sectors, state;
    } kSupported[] = {{k360K, 39, 9, k360In360}, {k1200K, 39, 9, k360In1200}, {k1200K, 79, 15, k1200In1200},
                      {k720K, 79, 9, k720},      {k1440K, 79, 9, k720},       {k1440K, 79, 18, k1440}};
    int max_cylinder = r_.ch() | (r_.cl() & 0xC0) << 2, sectors = r_.cl() & 0x3F;
    for (const auto& s : kSupported) {
        // The drive type and both limits must match exactly: cylinder 39 with 9 sectors on a 1.2
        // MB drive gives state 74h and the 360 KB table. Without a match the medium and ES:DI stay
        // as they were.
        if (s.type != type_ || s.max_cylinder != max_cylinder || s.sectors != sectors) continue;
        media() = s.state;
        for (const MediumRow& row : kMedia) {
            if (row.state == s.state) {
                r_.es = kBiosSeg;
                r_.set_di(row.table);
            }
        }
        finish(kOk);
        return;
    }
    finish(kBadMedia);
}

void DisketteBios::run() {
    uint8_t fn = r_.ah();
    // Set before the dispatch, since the functions below read it; drive numbers above 1 get type 0
    // without a CMOS lookup.
    type_ = drive_ <= 1 ? drive_type(m_, drive_) : 0;
    switch (fn) {
        case 0x00:
            finish(reset());
            return;
        case 0x01: {
            // The last status is reported but not rewritten, so asking twice gives the same
            // answer.
            uint8_t last = b_.diskette_status;
            r_.set_ah(last);
            r_.set_cf(last != kOk);
            return;
        }
        case 0x08:
            parameters();
            return;
        case 0x15:
            // AH=01h is a drive without a change line, which here is the 360 KB type; 02h is one
            // with it.
            r_.set_ah(!type_ ? 0x00 : type_ == k360K ? 0x01 : 0x02);
            r_.set_cf(false);
            return;
        default:
            break;
    }
    if (drive_ > 1 || !type_) {
        if (fn >= 0x02 && fn <= 0x05) r_.set_al(0);
    }
    if (drive_ > 1) {
        finish(kBadCommand);
        return;
    }
    if (!type_) {
        finish(kTimeout);
        return;
    }
    if (Fdc765* fdc = m_.find_device<Fdc765>(); fdc && !fdc->faults().empty()) {
        const DisketteFault* f =
            fdc->faults().fire(drive_, DisketteWhere::bios, DisketteEffect::cf, kDisketteAny,
                               [fn](const DisketteFault& x) { return x.place[0] == fn; });
        // A configured fault for this function ends the call with its own status, before the motor
        // or controller is touched.
        if (f) {
            if (fn >= 0x02 && fn <= 0x05) r_.set_al(0);
            finish(uint8_t(f->arg[0]));
            return;
        }
    }
    switch (fn) {
        case 0x02:
        case 0x03:
        case 0x04:
            finish(transfer());
            break;
        case 0x05:
            finish(format());
            break;
        case 0x16:
            motor_on();
            // The 360 KB drive has no change line to ask, so it answers as changed each time.
            // motor_on comes first because it selects the drive whose line the port shows.
            finish(type_ == k360K || (m_.in8(kCcrPort) & kDirChange) ? kChanged : kOk);
            break;
        case 0x17: {
            constexpr uint8_t kStates[5] = {0, k360In360, k360In1200, k1200In1200, k720};
            if (r_.al() < 1 || r_.al() > 4) {
                finish(kBadCommand);
                return;
            }
            // The stored states carry the established bit, so detection is skipped until the
            // change line reports a new diskette.
            media() = kStates[r_.al()];
            finish(kOk);
            return;
        }
        case 0x18:
            set_media_type();
            return;
        default:
            finish(kBadCommand);
            return;
    }
    // Replaces the FFh that motor_on left with the table's turn-off count, on success and failure
    // alike.
    motor_idle();
}

}  // namespace

void bios_int40(Machine& m, Regs& r) {
    m.mark_progress();
    DisketteBios(m, r).run();
}

void diskette_power_on(Machine& m) {
    BiosDataArea& b = bda(m);
    // Cleared before the reset, which builds the drive latch from these bits. Vector 1Eh and the
    // IRQ 6 handler must be in place by now: the constructor reads the table and the reset waits
    // for the interrupt.
    b.motor_status = 0;
    b.motor_count = 0;
    b.diskette_status = 0;
    for (uint8_t& s : b.media_state) s = 0;
    b.track[0] = b.track[1] = 0;
    Regs r;
    DisketteBios(m, r).power_on();
}

void bios_int0e(Machine& m, Regs&) {
    // The handler leaves the controller's result alone; the code that was waiting fetches it with
    // sense_interrupt or receive.
    bda(m).seek_status |= kInterruptSeen;
    m.out8(pic::kMasterCommandPort, pic::kEoi);
}

}  // namespace pcsim
