// Which adapter each BIOS drive sits on (the MCA POS scan, the EISA slot scan), the ROM's disk
// service in place of DOS's, and the task-file disk service of the EISA ESDI board.

#include "console/eisa_codes.hpp"
#include "platform/doscall/vectors.hpp"
#include "platform/machine/program_io.hpp"
#include "utilities/fmtdisk/fmt_state.hpp"

namespace fmt {

namespace {

// Each id is compared with port 100h in the low byte and 101h in the high byte, so DFFDh matches a
// card that answers FDh, then DFh.
constexpr uint16_t kSt506Id = 0xDFFD, kEsdiId = 0xDDFF, kEsdiId2 = 0xDF9F;
// The code's first byte goes in the low half because inw returns the lower port's byte there.
constexpr uint16_t kMakerWord = uint16_t(kMakerEisaCode[0] | kMakerEisaCode[1] << 8);
constexpr uint16_t kScsiProduct = 0x2110;
constexpr uint16_t kWdcWord = 0x835C, kWdcProduct = 0x0200;

bool is_esdi_id(uint16_t id) {
    return id == kEsdiId || id == kEsdiId2;
}

// The task-file disk service's state: the images of 1F2h-1F7h, the request's head, function and
// count.
struct TfService {
    uint8_t image[6] = {};  // sector count, sector, cylinder low, cylinder high, drive/head, command
    uint8_t head = 0, function = 0, count = 0;
    pcsim::FarPtr buffer;
};

// This is 288 * 65536 = 18,874,368 polls, a bound on the number of turns and not on time.
constexpr uint32_t kTfPolls = 0x120 * 0x10000u;
constexpr uint8_t kTfTimeout = 0x80;

uint8_t peek_bda(uint16_t off) {
    return pcsim::peekb({0x40, off});
}
void poke_bda(uint16_t off, uint8_t v) {
    pcsim::pokeb({0x40, off}, v);
}

// The status register's verdict: 0 go on, 11h corrected (go on), else the failure code.
uint8_t tf_check_status() {
    uint8_t st = pcsim::inb(0x1F7);
    poke_bda(0x8C, st);
    // While the busy bit is set the other status bits are not judged and the caller goes on.
    if (st & 0x80) return 0;
    // The error register is handed over as a callable, so port 1F1h is read when the decoder asks
    // for it and not before.
    return tf_status_decode(st, [] { return pcsim::inb(0x1F1); });
}

// Announces the wait through INT 15h AX=9000h, where carry means a timeout, then polls bit 7 of
// 40:8E, which the disk interrupt sets.
bool tf_wait_irq() {
    pcsim::Regs r;
    r.set_ax(0x9000);
    pcsim::intr(0x15, r);
    if (r.cf()) return false;
    uint32_t saved = pcsim::pushf();
    // The service is entered through INT 13h with interrupts off, and the flag at 40:8E cannot
    // change until they are on. Both ways out put the caller's flags back.
    pcsim::sti();
    for (uint32_t i = 0; i < kTfPolls; ++i) {
        if (peek_bda(0x8E) & 0x80) {
            // The flag is cleared here so that the wait for the next sector does not take this
            // interrupt for its own.
            poke_bda(0x8E, 0);
            pcsim::popf(saved);
            return true;
        }
        pcsim::idle();
    }
    pcsim::popf(saved);
    return false;
}

bool tf_wait_drq() {
    for (int i = 0; i < 512; ++i) {
        if (pcsim::inb(0x1F7) & 0x08) return true;
        pcsim::idle();
    }
    return false;
}

// The common start of a register function; 0 when the command went out.
uint8_t tf_prepare(TfService& s, uint8_t dl) {
    bool idle = false;
    for (uint32_t i = 0; i < kTfPolls; ++i) {
        if (!(pcsim::inb(0x1F7) & 0x80)) {
            idle = true;
            break;
        }
        pcsim::idle();
    }
    if (!idle) return kTfTimeout;
    // The drive and head are selected before the status is judged, so the verdict is about the
    // drive the request names.
    pcsim::outb(0x1F6, s.image[4]);
    uint8_t st = tf_check_status();
    if (st && st != 0x11) return st;
    pcsim::FarPtr table = pcsim::doscall::get_vector(dl == 0x80 ? 0x41 : 0x46);
    uint8_t control = pcsim::peekb(table + 8);
    // Either of the top two bits of the table's control byte turns retries off, which is bit 0 of
    // the command: read 20h goes out as 21h, write 30h as 31h, verify 40h as 41h.
    if ((control & 0xC0) && (s.function >= 0x02 && s.function <= 0x04)) s.image[5] |= 0x01;
    // The last turn writes 1F7h, and that write starts the command, so the five parameter
    // registers must be loaded first.
    for (int i = 0; i < 6; ++i) pcsim::outb(uint16_t(0x1F2 + i), s.image[i]);
    return 0;
}

uint8_t tf_function(TfService& s, uint8_t dl) {
    uint8_t result = 0;
    // Status 11h means the data was corrected: the transfer goes on, but 11h is remembered and
    // becomes the final result even when later sectors succeed.
    auto failed = [&](uint8_t st) {
        if (st == 0x11) {
            result = 0x11;
            return false;
        }
        return st != 0;
    };
    switch (s.function) {
        case 0x02: {
            s.image[5] = 0x20;
            if (uint8_t st = tf_prepare(s, dl)) return st;
            // A read gets one interrupt per sector, raised when its data is ready, so the wait and
            // the status check come before the 256 words are taken.
            while (s.count) {
                if (!tf_wait_irq()) return kTfTimeout;
                uint8_t st = tf_check_status();
                if (failed(st)) return st;
                uint32_t saved = pcsim::pushf();
                pcsim::cli();
                pcsim::machine().ins16(0x1F0, s.buffer, 256);
                pcsim::popf(saved);
                // 20h paragraphs are 512 bytes. Stepping the segment leaves the offset at 0 to 15,
                // so a long transfer does not wrap inside its segment.
                s.buffer.seg = uint16_t(s.buffer.seg + 0x20);
                --s.count;
            }
            return result;
        }
        case 0x03: {
            s.image[5] = 0x30;
            if (uint8_t st = tf_prepare(s, dl)) return st;
            // No interrupt announces the first sector of a write, so the data request bit is
            // polled. Each later sector follows the interrupt that ended the one before.
            if (!tf_wait_drq()) return kTfTimeout;
            while (s.count) {
                uint32_t saved = pcsim::pushf();
                pcsim::cli();
                pcsim::machine().outs16(0x1F0, s.buffer, 256);
                pcsim::popf(saved);
                if (!tf_wait_irq()) return kTfTimeout;
                uint8_t st = tf_check_status();
                if (failed(st)) return st;
                s.buffer.seg = uint16_t(s.buffer.seg + 0x20);
                --s.count;
            }
            return result;
        }
        case 0x04:
        case 0x0C: {
            // Verify and seek move no data, so a single interrupt closes the command.
            s.image[5] = s.function == 0x04 ? 0x40 : 0x70;
            if (uint8_t st = tf_prepare(s, dl)) return st;
            if (!tf_wait_irq()) return kTfTimeout;
            uint8_t st = tf_check_status();
            return failed(st) ? st : result;
        }
        case 0x05: {
            pcsim::FarPtr table = pcsim::doscall::get_vector(dl == 0x80 ? 0x41 : 0x46);
            // The sectors per track come from the drive's table and replace the caller's AL. The
            // format code raises that table entry by one beforehand, so a drive with 35 usable
            // sectors is formatted with 36.
            s.image[0] = pcsim::peekb(table + 14);
            s.image[5] = 0x50;
            if (uint8_t st = tf_prepare(s, dl)) return st;
            if (!tf_wait_drq()) return kTfTimeout;
            pcsim::machine().outs16(0x1F0, s.buffer, 256);
            if (!tf_wait_irq()) return kTfTimeout;
            uint8_t st = tf_check_status();
            return failed(st) ? st : result;
        }
        default:
            return 0x01;
    }
}

// Functions handed to the earlier INT 13h handler. Of those up to 15h this leaves 02h to 05h and
// 0Ah to 0Ch, and tf_int13 refuses 0Ah and 0Bh.
bool passed_on(uint8_t ah) {
    return ah <= 0x01 || (ah >= 0x06 && ah <= 0x09) || (ah >= 0x0D && ah <= 0x15);
}

void tf_int13(pcsim::Regs& r, const pcsim::Chain& prev) {
    // Diskette requests go on before anything in the BIOS data area is touched.
    if (r.dl() < 0x80) {
        prev(r);
        return;
    }
    TfService s;
    s.function = r.ah();
    s.count = r.al();
    poke_bda(0x8E, 0);
    poke_bda(0x74, 0);
    poke_bda(0x8C, 0);
    // ES:BX is normalised so that the offset is below 16: 1234h:0123h is linear 12463h and becomes
    // 1246h:0003h.
    uint32_t lin = uint32_t(r.es) * 16 + r.bx();
    s.buffer = {uint16_t(lin >> 4), uint16_t(lin & 0x0F)};
    uint8_t status = 0;
    bool done = false;
    if (!(s.function & 0x01) && !(s.function & 0x04) &&
        (s.count > 0x80 || (s.count == 0x80 && s.buffer.off > 0))) {
        // 80h sectors are exactly 64 KB and fit one segment only from offset 0. A read of 80h
        // sectors at offset 3 ends here with 09h, before any port is written.
        status = 0x09;
        done = true;
    }
    if (!done) {
        s.image[0] = r.al();
        s.image[1] = r.cl();
        s.image[2] = r.ch();
        s.head = r.dh() & 0x1F;
        // The top three bits of DH are cylinder bits 8 to 10, as fmt_request packs them. Cylinder
        // 700 (2BCh) arrives as CH = BCh with 40h in DH, which gives 2 here.
        s.image[3] = uint8_t((r.dh() & 0xE0) >> 5);
        // A0h selects the first drive and B0h the second, so head 5 of drive 81h gives B5h.
        s.image[4] = uint8_t((r.dl() == 0x80 ? 0xA0 : 0xB0) + (s.head & 0x0F));
        // The range checks stand before the hand-over, so a bad drive, head or function number
        // does not reach the earlier handler.
        if (r.dl() > 0x81 || s.function > 0x15 || s.head > 15) {
            status = 0x01;
        } else if (passed_on(s.function)) {
            prev(r);
            // Returning at once keeps the earlier handler's AH and carry, which the common ending
            // would overwrite.
            return;
        } else if (s.function == 0x0A || s.function == 0x0B) {
            status = 0x01;
        } else {
            status = tf_function(s, r.dl());
        }
    }
    poke_bda(0x74, status);
    r.set_ah(status);
    r.set_cf(status != 0);
}

// One hook object shared by tf_install and tf_remove, created on first use.
pcsim::Hook& tf_hook() {
    static pcsim::Hook hook;
    return hook;
}

}  // namespace

// INT 15h AH=C0h returns the system configuration table at ES:BX, and bit 1 of its byte 5 marks a
// Micro Channel machine. A BIOS that refuses the call counts as not MCA.
bool fmt_mca_check() {
    pcsim::Regs r;
    r.set_ah(0xC0);
    pcsim::intr(0x15, r);
    if (r.cf()) return false;
    uint8_t table[10];
    for (uint16_t i = 0; i < 10; ++i) table[i] = pcsim::peekb({r.es, uint16_t(r.bx() + i)});
    return (table[5] & 0x02) != 0;
}

// Lists known adapters in slot order and returns whether one was found. Entries that are not
// filled keep their old value, so the caller passes a zeroed array: fmt_mca_classify reads 0 in
// the second entry as a single adapter.
bool fmt_pos_scan(std::array<uint16_t, 4>& ids) {
    bool found = false;
    size_t n = 0;
    for (uint8_t slot = 0; slot < 8; ++slot) {
        // Bit 3 puts the slot in the low three bits into setup mode, where its id can be read at
        // 100h and 101h.
        pcsim::outb(0x96, uint8_t(0x08 + slot));
        pcsim::outb(0x94, 0xFF);
        uint16_t id = uint16_t(pcsim::inb(0x100) | pcsim::inb(0x101) << 8);
        if (id == kSt506Id || is_esdi_id(id)) {
            if (n < ids.size()) ids[n++] = id;  // a fifth adapter is not listed
            found = true;
        }
    }
    // Takes the last slot out of setup mode; without this the card would not return to normal
    // operation.
    pcsim::outb(0x96, 0x00);
    pcsim::outb(0x94, 0xFF);
    return found;
}

void fmt_mca_classify(const std::array<uint16_t, 4>& ids) {
    State& s = st();
    if (s.hd_count < 2) {
        if (is_esdi_id(ids[0]))
            s.drive[0].iface = kMcaEsdi;
        else if (ids[0] == kSt506Id)
            s.drive[0].iface = kSt506;
        return;
    }
    // One adapter serves both drives. An id that is not known gives both the interface already
    // recorded for the first drive.
    if (ids[1] == 0) {
        int16_t iface = ids[0] == kSt506Id   ? int16_t(kSt506)
                        : is_esdi_id(ids[0]) ? int16_t(kMcaEsdi)
                                             : s.drive[0].iface;
        s.drive[0].iface = s.drive[1].iface = iface;
        return;
    }
    s.drive[0].iface = kMcaEsdi;
    s.drive[1].iface = kSt506;
}

bool fmt_eisa_scan() {
    State& s = st();
    for (int slot = 1; slot <= 8; ++slot) {
        // Each EISA slot has its own 1000h block of ports with the product id at C80h, so slot 3
        // is read at 3C80h and 3C82h.
        uint16_t base = uint16_t(slot * 0x1000);
        uint16_t w0 = pcsim::inw(uint16_t(base + 0xC80)), w1 = pcsim::inw(uint16_t(base + 0xC82));
        int16_t iface = -1;
        if (w0 == kMakerWord && w1 == kScsiProduct)
            iface = kScsi;
        else if (w0 == kWdcWord && w1 == kWdcProduct)
            iface = kTaskFileEsdi;
        if (iface < 0) continue;
        // The first matching slot decides for both drives, and later slots are not read.
        for (int d = 0; d < s.hd_count && d < 2; ++d) s.drive[size_t(d)].iface = iface;
        return true;
    }
    return false;
}

void fmt_rom_int13() {
    State& s = st();
    // The present vector is kept, segment in the high word, before the table entry is overwritten.
    s.old_int13 = uint32_t(pcsim::peekw({0, 0x13 * 4 + 2})) << 16 | pcsim::peekw({0, 0x13 * 4});
    pcsim::Regs r;
    r.set_ah(0x13);
    // INT 2Fh AH=13h exchanges the disk handlers that DOS holds for those in the registers and
    // returns the former ones, with the ROM's entry in ES:BX.
    pcsim::intr(0x2F, r);
    pcsim::Regs back = r;
    pcsim::pokew({0, 0x13 * 4}, r.bx());
    pcsim::pokew({0, 0x13 * 4 + 2}, r.es);
    s.int13_taken = true;
    // The second call hands the returned pointers back, which undoes the exchange inside DOS. What
    // remains changed is the INT 13h vector.
    back.set_ah(0x13);
    pcsim::intr(0x2F, back);
}

void tf_install() {
    State& s = st();
    // A second installation would save the service's own stub as the previous handler, and
    // tf_remove would then restore that stub.
    if (s.tf_installed) return;
    s.tf_prev = pcsim::doscall::get_vector(0x13).packed();
    tf_hook() = pcsim::machine().hook_vector(0x13, tf_int13);
    pcsim::doscall::set_vector(0x13, tf_hook().stub);
    s.tf_installed = true;
}

void tf_remove() {
    State& s = st();
    if (!s.tf_installed) return;
    // The vector is put back before the stub is freed, so INT 13h does not point at released
    // memory in between.
    pcsim::doscall::set_vector(0x13, pcsim::FarPtr::from_packed(s.tf_prev));
    pcsim::machine().free_stub(tf_hook().stub);
    tf_hook() = {};
    s.tf_installed = false;
}

}  // namespace fmt
