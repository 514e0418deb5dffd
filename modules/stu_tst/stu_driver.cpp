// The streaming-tape adapter driver.

#include "modules/stu_tst/stu_driver.hpp"

#include <cstring>

#include "modules/man_tst/manlib.hpp"
#include "platform/doscall/memory.hpp"
#include "platform/doscall/vectors.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmout.hpp"

using pcsim::FarPtr;
using pcsim::inb;
using pcsim::inw;
using pcsim::outb;
using pcsim::outw;

namespace {

constexpr uint32_t kTicksPerDay = 0x1800B0;
constexpr uint8_t kTagConfig = 0x30;
constexpr uint8_t kCmdBlock = 0x01, kCmdDeviceTable = 0x02, kCmdConfig = 0x41, kCmdFirmware = 0x42;
constexpr uint8_t kDataIn = 0x40, kDataOut = 0x80, kNoData = 0xC0;

// The driver's area: one 24-byte command block for each SCSI command, the device table, the
// scan's INQUIRY data, then the callers' buffers (StuArea).
enum Block : uint16_t {
    // The order fixes where each block lies, 256 + 24 * b: INQUIRY, number 6, is at 400. With 12
    // blocks the device table falls at 544 and the area ends at 608.
    kTestUnitReady,
    kRequestSense,
    kRead,
    kWrite,
    kWriteFilemarks,
    kSpace,
    kInquiry,
    kVerify,
    kModeSelect,
    kModeSense,
    kErase,
    kLoadUnload,
    kBlocks
};
constexpr uint16_t kBlockBytes = 24;
constexpr uint16_t kBlocksAt = 256;
constexpr uint16_t kDeviceTableAt = kBlocksAt + kBlocks * kBlockBytes;
constexpr uint16_t kScanInquiryAt = kDeviceTableAt + 16;
constexpr uint16_t kAreaBytes = kScanInquiryAt + 48;

// State shared by the foreground and irq_handler. The saved_ fields hold what stu_irq_install
// found and are valid while installed is true; out_copy and in_copy are the mailbox pair of the
// exchange in progress.
struct StuDriver {
    uint8_t slot = 0;
    uint8_t irq = 0;
    uint8_t vector = 0;
    FarPtr saved_vector{};
    FarPtr stub{};
    uint8_t saved_level = 0, saved_mask = 0, saved_c89 = 0, saved_c8e = 0;
    bool installed = false;
    uint8_t target = 0;
    uint8_t data_in = 0, data_out = 0, no_data = 0;
    volatile bool complete = false;
    uint8_t out_copy[8] = {};
    uint8_t in_copy[8] = {};
    int profile = 0;
    uint32_t rate = 0;
    FarPtr buffer{};
    uint32_t buffer_bytes = 0;
    FarPtr area{};
    std::vector<StuAdapter> adapters;
    std::vector<StuTape> tapes;
};

StuDriver& drv() {
    static StuDriver d;
    return d;
}

// EISA gives each slot its own 4 KB of port space: slot 5 turns C80h into 5C80h. Thus d.slot must
// be right before an adapter register is touched, also when undoing.
uint16_t port(uint16_t off) {
    return uint16_t(drv().slot << 12 | off);
}

FarPtr area_at(uint16_t off) {
    StuDriver& d = drv();
    if (d.area.is_null()) {
        pcsim::doscall::Allocation a = pcsim::doscall::allocate(pcsim::doscall::paragraphs_for(kAreaBytes));
        if (!a.ok()) stu_fatal("not enough memory");
        d.area = {a.segment, 0};
    }
    return d.area + off;
}

void mailbox_put(const uint8_t* mb) {
    for (uint16_t i = 0; i < 8; i += 2) outw(port(uint16_t(0xC90 + i)), uint16_t(mb[i] | mb[i + 1] << 8));
}

void mailbox_get(uint8_t* mb) {
    for (uint16_t i = 0; i < 8; i += 2) {
        uint16_t w = inw(port(uint16_t(0xC98 + i)));
        mb[i] = uint8_t(w);
        mb[i + 1] = uint8_t(w >> 8);
    }
}

// Both numbers go low byte first: address 00012340h becomes 40 23 01 00. In an answer, bytes 2 and
// 3 hold the status word instead.
void mailbox_make(uint8_t* mb, uint8_t tag, uint8_t command, uint16_t parameter, uint32_t address) {
    mb[0] = tag;
    mb[1] = command;
    mb[2] = uint8_t(parameter);
    mb[3] = uint8_t(parameter >> 8);
    for (int i = 0; i < 4; ++i) mb[4 + i] = uint8_t(address >> (8 * i));
}

// For use before the IRQ is known. C89h is held at 0 for the exchange, where stu_irq_install
// writes 1, and the answer is awaited by reading bit 7 of C8Fh. The old value goes back on each
// outcome.
int mailbox_poll(uint32_t limit, const uint8_t* out, uint8_t* in) {
    const uint8_t saved = inb(port(0xC89));
    outb(port(0xC89), 0x00);
    int result = kStuDone;
    if (!stu_semaphore()) {
        result = kStuNoSemaphore;
    } else {
        mailbox_put(out);
        outb(port(0xC8D), 0x80);
        const uint32_t start = stu_ticks();
        while (!(inb(port(0xC8F)) & 0x80)) {
            if (stu_timed_out(start, limit)) {
                result = kStuNoCompletion;
                break;
            }
            pcsim::idle();
        }
        if (result == kStuDone) {
            mailbox_get(in);
            outb(port(0xC8B), 0x00);
            outb(port(0xC8F), 0x80);
        }
    }
    outb(port(0xC89), saved);
    return result;
}

int mailbox_irq(uint32_t limit, const uint8_t* out, uint8_t* in) {
    StuDriver& d = drv();
    if (!stu_semaphore()) return kStuNoSemaphore;
    // out_copy and the flag are set before C8Dh starts the adapter. A quick answer would otherwise
    // be compared with the previous command's tag, or its completion wiped out.
    std::memcpy(d.out_copy, out, 8);
    mailbox_put(out);
    d.complete = false;
    outb(port(0xC8D), 0x80);
    const uint32_t start = stu_ticks();
    while (!d.complete) {
        if (stu_timed_out(start, limit)) return kStuNoCompletion;
        pcsim::idle();
    }
    std::memcpy(in, d.in_copy, 8);
    return kStuDone;
}

uint16_t status_word(const uint8_t* in) {
    return uint16_t(in[2] | in[3] << 8);
}

int stu_irq_query(uint8_t* irq) {
    uint8_t out[8], in[8] = {};
    mailbox_make(out, kTagConfig, kCmdConfig, 2, 0);
    if (mailbox_poll(10, out, in) != kStuDone || status_word(in) != 0) return 0;
    *irq = stu_irq_of_index(in[4] & 3);
    return 1;
}

int stu_device_table() {
    uint8_t out[8], in[8] = {};
    mailbox_make(out, kTagConfig, kCmdDeviceTable, 14, stu_phys(area_at(kDeviceTableAt)));
    return mailbox_irq(10, out, in) == kStuDone && status_word(in) == 0;
}

// Bits 3 to 5 of the tag hold the target and bits 6 and 7 the direction: target 3 gives 58h, 98h
// and D8h.
void address_target(uint8_t target) {
    StuDriver& d = drv();
    d.target = target;
    d.data_in = uint8_t(target << 3 | kDataIn);
    d.data_out = uint8_t(target << 3 | kDataOut);
    d.no_data = uint8_t(target << 3 | kNoData);
}

void irq_handler(pcsim::Regs& r, const pcsim::Chain& next) {
    StuDriver& d = drv();
    mailbox_get(d.in_copy);
    // Compares just the target bits. A command tagged 58h and an answer tagged 50h differ in 08h,
    // target 3 against 2, so the interrupt passes on without an end-of-interrupt from here.
    if ((d.in_copy[0] ^ d.out_copy[0]) & 0x38) {
        next(r);  // another target's: the handler before ours serves it
        return;
    }
    pcsim::sti();
    d.complete = true;
    outb(port(0xC8B), 0x00);
    outb(port(0xC8F), 0x80);
    // Interrupts stay off from the end-of-interrupt until the handler returns, so the next one
    // cannot nest inside it. IRQ 8 to 15 come through the second controller, and then both need
    // the command.
    pcsim::cli();
    if (d.irq >= 8) outb(0xA0, 0x20);
    outb(0x20, 0x20);
}

// Fills command block `b`: the first byte, the transfer length and address, the CDB.
FarPtr block(Block b, uint8_t first, uint32_t length, uint32_t address, std::initializer_list<uint8_t> cdb) {
    FarPtr at = area_at(uint16_t(kBlocksAt + b * kBlockBytes));
    uint8_t bytes[kBlockBytes] = {};
    bytes[0] = first;
    bytes[1] = 6;
    for (int i = 0; i < 4; ++i) bytes[2 + i] = uint8_t(length >> (8 * i));
    for (int i = 0; i < 4; ++i) bytes[6 + i] = uint8_t(address >> (8 * i));
    // The CDB fills bytes 18 to 23, so it can hold at most six bytes. Building in a zeroed local
    // array also clears what the block's last use left.
    size_t i = 18;
    for (uint8_t c : cdb) bytes[i++] = c;
    for (uint16_t k = 0; k < kBlockBytes; ++k) pcsim::pokeb(at + k, bytes[k]);
    return at;
}

StuStatus command(FarPtr blk, uint32_t limit) {
    uint8_t out[8], in[8] = {};
    mailbox_make(out, pcsim::peekb(blk), kCmdBlock, kBlockBytes, stu_phys(blk));
    StuStatus s;
    s.result = mailbox_irq(limit, out, in);
    s.word = s.result == kStuDone ? status_word(in) : 0;
    return s;
}

uint8_t b2(uint32_t v) {
    return uint8_t(v >> 16);
}
uint8_t b1(uint32_t v) {
    return uint8_t(v >> 8);
}
uint8_t b0(uint32_t v) {
    return uint8_t(v);
}

// A data command's computed limit, after the block length it depends on.
bool limit_of(uint32_t count, StuStatus* failed, uint32_t* limit, uint32_t* length) {
    // The length comes from the drive by MODE SENSE, so a counted command costs two exchanges; if
    // the first fails, its status is handed back as the command's own.
    if (!stu_block_length(length, failed)) return false;
    *limit = stu_time_limit(count, *length, drv().rate);
    return true;
}

bool inquiry_match(uint8_t target, StuTape* tape) {
    address_target(target);
    FarPtr buf = area_at(kScanInquiryAt);
    if (!stu_inquiry(buf).ok()) return false;
    char text[36];
    for (uint16_t i = 0; i < 36; ++i) text[i] = char(pcsim::peekb(buf + i));
    if (std::memcmp(text + 8, "WANGTEK ", 8) != 0 || std::memcmp(text + 22, " SCSI ", 6) != 0) return false;
    std::memset(tape->model, 0, sizeof tape->model);
    for (int i = 0; i < 6 && text[16 + i]; ++i) tape->model[i] = text[16 + i];
    tape->target = target;
    return true;
}

void buffer_alloc() {
    StuDriver& d = drv();
    if (!d.buffer.is_null()) return;
    // FFFFh paragraphs is more than DOS can have, so the request is meant to fail and report the
    // largest free block; success counts as an error.
    pcsim::doscall::Allocation probe = pcsim::doscall::allocate(0xFFFF);
    if (probe.ok()) stu_fatal("memory_available() failed");
    uint32_t size = stu_buffer_size(uint32_t(probe.largest) * 16);
    if (size == 0) stu_fatal("not enough memory");
    pcsim::doscall::Allocation a = pcsim::doscall::allocate(uint16_t(size / 16));
    if (!a.ok()) stu_fatal("halloc() error");
    d.buffer = {a.segment, 0};
    d.buffer_bytes = size;
}

}  // namespace

uint32_t stu_elapsed_seconds(uint32_t start, uint32_t now) {
    // Across midnight now is less than start: start 1573000 and now 20 give 60 ticks, 3 seconds.
    // The unsigned subtraction wraps and the added day brings it back.
    uint32_t ticks = now >= start ? now - start : now - start + kTicksPerDay;
    return ticks / 18;
}

// Twice the time the data need at the drive's rate, plus 20 seconds: 1000 blocks of 512 bytes at
// 112000 give 9 + 20 = 29. The doubled product is 32 bits wide and must stay below 4 GB. With rate
// 0, no drive selected, 20 remains.
uint32_t stu_time_limit(uint32_t count, uint32_t block_length, uint32_t rate) {
    return rate ? count * block_length * 2 / rate + 20 : 20;
}

// Under 64 KB free it gives 0, which buffer_alloc treats as fatal. Otherwise 32 KB stay free and
// the rest is cut to whole kilobytes: 100000 gives 66560.
uint32_t stu_buffer_size(uint32_t largest) {
    if (largest < 65536) return 0;
    return (largest - 32768) / 1024 * 1024;
}

uint8_t stu_irq_of_index(uint8_t index) {
    constexpr uint8_t kIrqs[4] = {11, 10, 5, 15};
    return kIrqs[index & 3];
}

int stu_profile_of(const char* model) {
    return std::strncmp(model, "5525ES", 6) == 0 ? kStuProfile5525 : kStuProfile5150;
}

uint32_t stu_ticks() {
    pcsim::Regs r;
    r.set_ah(0x00);
    pcsim::intr(0x1A, r);
    return uint32_t(r.cx()) << 16 | r.dx();
}

bool stu_timed_out(uint32_t start, uint32_t limit_seconds) {
    return stu_elapsed_seconds(start, stu_ticks()) >= limit_seconds;
}

uint32_t stu_phys(FarPtr p) {
    return uint32_t(p.seg) * 16 + p.off;
}

FarPtr stu_area(StuArea which) {
    return area_at(uint16_t(which));
}

// The first ID word must equal the one read at C80h itself, slot 0. In the second, the mask drops
// bits 8 to 11, so 2310h matches as well as 2010h.
int stu_adapter_match(uint8_t slot) {
    uint16_t base = uint16_t(slot << 12);
    return inw(uint16_t(base + 0xC80)) == inw(0xC80) && (inw(uint16_t(base + 0xC82)) & 0xF0FF) == 0x2010;
}

int stu_semaphore() {
    const uint32_t start = stu_ticks();
    for (;;) {
        outb(port(0xC8A), 0x01);
        if (inb(port(0xC8A)) == 0x01) return 1;
        if (stu_timed_out(start, 1)) return 0;
        pcsim::idle();
    }
}

int stu_firmware(uint8_t* major, uint8_t* minor) {
    uint8_t out[8], in[8] = {};
    mailbox_make(out, drv().no_data, kCmdFirmware, 0, 0);
    if (mailbox_irq(10, out, in) != kStuDone || status_word(in) != 0) return 0;
    *major = in[4];
    *minor = in[5];
    return 1;
}

void stu_irq_install(uint8_t irq) {
    StuDriver& d = drv();
    break_disable();
    d.irq = irq;
    // IRQ 0 to 7 use vectors 08h to 0Fh and IRQ 8 to 15 use 70h to 77h: 68h + 11 = 73h.
    d.vector = uint8_t(irq < 8 ? 0x08 + irq : 0x68 + irq);
    d.saved_vector = pcsim::doscall::get_vector(d.vector);
    d.stub = pcsim::machine().make_stub(irq_handler, d.saved_vector);
    pcsim::doscall::set_vector(d.vector, d.stub);
    pcsim::cli();
    // 4D0h and 4D1h are the EISA edge/level registers. A set bit makes the line level-triggered,
    // as sharing it requires.
    const uint16_t level = irq < 8 ? 0x4D0 : 0x4D1;
    d.saved_level = inb(level);
    outb(level, uint8_t(d.saved_level | 1u << (irq & 7)));
    const uint16_t mask = irq < 8 ? 0x21 : 0xA1;
    d.saved_mask = inb(mask);
    outb(mask, uint8_t(d.saved_mask & ~(1u << (irq & 7))));
    d.saved_c89 = inb(port(0xC89));
    outb(port(0xC89), 0x01);
    outb(port(0xC8A), 0x00);
    outb(port(0xC8B), 0x00);
    outb(port(0xC8F), 0x80);
    d.saved_c8e = inb(port(0xC8E));
    outb(port(0xC8E), 0x80);
    d.installed = true;
    pcsim::sti();
    break_enable();
}

// Does nothing unless installed, so stu_reset may call it at any time. It restores the adapter's
// registers first, then the controllers, and frees the stub after the old vector is back.
void stu_irq_remove() {
    StuDriver& d = drv();
    if (!d.installed) return;
    break_disable();
    pcsim::cli();
    outb(port(0xC89), d.saved_c89);
    outb(port(0xC8E), d.saved_c8e);
    outb(port(0xC8A), 0x00);
    outb(port(0xC8B), 0x00);
    outb(port(0xC8F), 0x80);
    outb(d.irq < 8 ? 0x4D0 : 0x4D1, d.saved_level);
    outb(d.irq < 8 ? 0x21 : 0xA1, d.saved_mask);
    pcsim::doscall::set_vector(d.vector, d.saved_vector);
    pcsim::machine().free_stub(d.stub);
    d.stub = {};
    d.irq = 0;
    d.vector = 0;
    d.installed = false;
    pcsim::sti();
    break_enable();
}

void stu_reset() {
    StuDriver& d = drv();
    // Must come before slot is cleared, because the adapter's registers are reached through
    // port(), which uses it.
    stu_irq_remove();
    d.slot = 0;
    d.target = 0;
    d.data_in = d.data_out = d.no_data = 0;
    d.profile = 0;
    d.rate = 0;
}

void stu_exit(int code) {
    stu_reset();
    tm_exit(code);
}

void stu_fatal(const char* text) {
    tm_stdout(std::string(text) + "\n");
    stu_exit(2);
}

// Visits slots 1 to 15 in turn. For each match, a polled exchange yields the IRQ, the handler is
// installed, and the device table and INQUIRY then run on interrupts. The handler is removed
// before the next slot, as the driver serves one adapter at a time.
int stu_scan() {
    StuDriver& d = drv();
    d.adapters.clear();
    d.tapes.clear();
    for (uint8_t slot = 1; slot <= 15; ++slot) {
        if (!stu_adapter_match(slot)) continue;
        d.slot = slot;
        uint8_t irq = 0;
        if (!stu_irq_query(&irq)) continue;
        stu_irq_install(irq);
        if (stu_device_table()) {
            d.adapters.push_back({slot, irq});
            FarPtr table = area_at(kDeviceTableAt);
            for (uint8_t j = 0; j <= 6; ++j) {
                // Seven entries of two bytes, targets 0 to 6. FFh in the first byte marks an entry
                // to skip, and 01h in the second is the SCSI device type for tape.
                if (pcsim::peekb(table + uint16_t(2 * j)) == 0xFF ||
                    pcsim::peekb(table + uint16_t(2 * j + 1)) != 0x01)
                    continue;
                StuTape t{};
                t.adapter = uint16_t(d.adapters.size() - 1);
                if (inquiry_match(j, &t)) d.tapes.push_back(t);
            }
        }
        stu_irq_remove();
    }
    return int(d.tapes.size());
}

const std::vector<StuAdapter>& stu_adapters() {
    return drv().adapters;
}

const std::vector<StuTape>& stu_tapes() {
    return drv().tapes;
}

// n counts from 1 and must not exceed what stu_scan returned. An earlier selection has to be
// removed first, or the install would save the driver's own vector as the old one.
void stu_select(int n) {
    StuDriver& d = drv();
    buffer_alloc();
    const StuTape& t = d.tapes[size_t(n - 1)];
    d.slot = d.adapters[t.adapter].slot;
    address_target(t.target);
    d.profile = stu_profile_of(t.model);
    d.rate = d.profile == kStuProfile5525 ? 240000 : 112000;
    stu_irq_install(d.adapters[t.adapter].irq);
}

int stu_profile() {
    return drv().profile;
}
uint8_t stu_slot() {
    return drv().slot;
}
uint8_t stu_irq() {
    return drv().irq;
}
uint8_t stu_target() {
    return drv().target;
}
FarPtr stu_buffer() {
    return drv().buffer;
}
uint32_t stu_buffer_bytes() {
    return drv().buffer_bytes;
}

// stu_sense_error reads up to byte 13, so 14 is the least that will do.
uint8_t stu_sense_length() {
    return drv().profile == kStuProfile5150 ? 14 : 64;
}

uint8_t stu_inquiry_length() {
    return drv().profile == kStuProfile5150 ? 40 : 36;
}

// MODE SENSE returns a 4-byte header and an 8-byte block descriptor; the length is its last three
// bytes, high byte first: 00 02 00 is 512.
int stu_block_length(uint32_t* length, StuStatus* status) {
    FarPtr mode = stu_area(StuArea::mode_check);
    *status = stu_mode_sense(mode);
    if (!status->ok()) return 0;
    *length = uint32_t(pcsim::peekb(mode + 9)) << 16 | uint32_t(pcsim::peekb(mode + 10)) << 8 |
              pcsim::peekb(mode + 11);
    return 1;
}

StuStatus stu_test_unit_ready() {
    return command(block(kTestUnitReady, drv().no_data, 0, 0, {0x00, 0, 0, 0, 0, 0}), 10);
}

StuStatus stu_request_sense(FarPtr buffer) {
    uint8_t n = stu_sense_length();
    return command(block(kRequestSense, drv().data_in, n, stu_phys(buffer), {0x03, 0, 0, 0, n, 0}), 10);
}

namespace {

// A command of `count` blocks whose limit follows from the block length: READ and WRITE move the
// blocks to or from `buffer`, WRITE FILEMARKS and VERIFY move none.
StuStatus counted(Block b, uint8_t opcode, uint8_t byte1, uint8_t first, FarPtr buffer, uint32_t count) {
    StuStatus s;
    uint32_t limit = 0, length = 0;
    if (!limit_of(count, &s, &limit, &length)) return s;
    // Taken before first may change: with a count of 0 the command is sent as one without data,
    // because nothing will move.
    const bool moves = first != drv().no_data;
    if (!count) first = drv().no_data;
    return command(block(b, first, moves ? count * length : 0, moves ? stu_phys(buffer) : 0,
                         {opcode, byte1, b2(count), b1(count), b0(count), 0}),
                   limit);
}

}  // namespace

StuStatus stu_read(FarPtr buffer, uint32_t count) {
    return counted(kRead, 0x08, 0x01, drv().data_in, buffer, count);
}

StuStatus stu_write(FarPtr buffer, uint32_t count) {
    return counted(kWrite, 0x0A, 0x01, drv().data_out, buffer, count);
}

StuStatus stu_write_filemarks(uint32_t count) {
    return counted(kWriteFilemarks, 0x10, 0x00, drv().no_data, {}, count);
}

StuStatus stu_space(uint8_t code, uint32_t count) {
    constexpr uint32_t kLimits[4] = {0, 1800, 20, 150};
    StuStatus s;
    // Just block spacing depends on the count and asks for the block length; the other codes take
    // their seconds from the table, so code 1 gets 1800.
    uint32_t limit = kLimits[code & 3], length = 0;
    if (code == kStuSpaceBlocks && !limit_of(count, &s, &limit, &length)) return s;
    return command(block(kSpace, drv().no_data, 0, 0, {0x11, code, b2(count), b1(count), b0(count), 0}),
                   limit);
}

StuStatus stu_inquiry(FarPtr buffer) {
    uint8_t n = stu_inquiry_length();
    return command(block(kInquiry, drv().data_in, n, stu_phys(buffer), {0x12, 0, 0, 0, n, 0}), 10);
}

StuStatus stu_verify(uint32_t count) {
    return counted(kVerify, 0x13, 0x01, drv().no_data, {}, count);
}

StuStatus stu_mode_select(FarPtr buffer) {
    return command(block(kModeSelect, drv().data_out, 12, stu_phys(buffer), {0x15, 0, 0, 0, 12, 0}), 10);
}

StuStatus stu_mode_sense(FarPtr buffer) {
    return command(block(kModeSense, drv().data_in, 12, stu_phys(buffer), {0x1A, 0, 0, 0, 12, 0}), 10);
}

StuStatus stu_erase() {
    return command(block(kErase, drv().no_data, 0, 0, {0x19, 0x01, 0, 0, 0, 0}), 250);
}

StuStatus stu_load_unload(bool load, bool retension, bool end) {
    uint8_t bits = uint8_t((load ? 1 : 0) | (retension ? 2 : 0) | (end ? 4 : 0));
    // Retensioning runs the tape end to end and raises the base from 180 to 430 seconds; with end
    // as well it is 555.
    uint32_t limit = (retension ? 430 : 180) + (end ? 125 : 0);
    return command(block(kLoadUnload, drv().no_data, 0, 0, {0x1B, 0, 0, 0, bits, 0}), limit);
}
