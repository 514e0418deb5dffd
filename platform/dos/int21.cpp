/*
 * Serves INT 21h by decoding AH into calls on the typed DOS services and turning their results
 * back into registers. int21_handler prepares the call and dispatch carries it out, reading
 * operands from registers or from simulated memory. Most failures come back as carry set with a
 * code in AX, while a few older functions answer in AL or AX alone. The character functions look
 * up handles 0 and 1 as they run, so they follow redirection. Several handle and path functions
 * first ask whether a fault is planted for them, and then skip the real service.
 */
#include "platform/dos/int21.hpp"

#include <vector>

#include "platform/dos/breaks.hpp"
#include "platform/dos/console.hpp"
#include "platform/dos/country.hpp"
#include "platform/dos/datetime.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/dos_state.hpp"
#include "platform/dos/exec.hpp"
#include "platform/dos/file_faults.hpp"
#include "platform/dos/file_services.hpp"
#include "platform/dos/layout.hpp"
#include "platform/dos/mem_io.hpp"
#include "platform/dos/power_cut.hpp"
#include "platform/dos/process.hpp"
#include "platform/machine/machine.hpp"
#include "platform/storage/drive_media.hpp"

namespace pcsim::dos {
namespace {

// Carry was cleared at entry, so setting it here is what tells the program that AX holds an error
// and not a result.
void fail(Regs& r, DosError e) {
    r.set_ax(code(e));
    r.set_cf(true);
}

// The enum's own value goes to AX, so the numbers of MemError are visible to programs and must
// stay the DOS codes.
void fail_mem(Regs& r, MemError e) {
    r.set_ax(uint16_t(e));
    r.set_cf(true);
}

FarPtr ds_dx(const Regs& r) {
    return {r.ds, r.dx()};
}

// Reading stops at the NUL or after 128 bytes; a longer path is cut there, not refused.
std::string path_at(Machine& m, FarPtr p) {
    return read_asciz(m, p, 128);
}

// Standard input and output (handles 0 and 1) for the character functions 01h-0Ch.
bool stdin_is_console(Machine& m) {
    int i = handle_sft(m, 0);
    // A negative index means the handle leads to no table entry, and it then counts as not being
    // the console.
    return i >= 0 && dos_state(m).sft[i].device == uint8_t(CharDevice::con);
}

bool stdout_is_console(Machine& m) {
    int i = handle_sft(m, 1);
    return i >= 0 && dos_state(m).sft[i].device == uint8_t(CharDevice::con);
}

void put_stdout(Machine& m, uint8_t c) {
    if (stdout_is_console(m)) {
        con_out(m, c);
        // Only console output is passed to echo_stdout as well; a redirected byte goes to the
        // handle alone.
        echo_stdout(m, std::string_view(reinterpret_cast<const char*>(&c), 1));
        return;
    }
    write_handle(m, 1, std::span<const uint8_t>(&c, 1));
}

// A byte of standard input; a redirected input at its end gives ^Z.
uint8_t get_stdin(Machine& m, bool check) {
    // The check flag matters for the console only; redirected input ignores it.
    if (stdin_is_console(m)) return con_read_byte(m, check);
    uint8_t c = 0x1A;
    Result<uint32_t> r = read_handle(m, 0, std::span<uint8_t>(&c, 1));
    // A read error gives the same byte as the end of the input, so callers cannot tell the two
    // apart, nor from a real 1Ah in the data.
    if (!r.ok() || r.value == 0) return 0x1A;
    return c;
}

// The buffer starts with its capacity, then the count, then the text. With capacity 5 and a
// redirected line of abcdef, abcd is stored, the count becomes 4 and the CR takes the fifth place.
void buffered_input(Machine& m, FarPtr buf) {
    uint8_t max = m.mem().read8(m.mem().linear(buf));
    // Zero leaves no room even for the CR; returning here also keeps max - 1 from wrapping to 255.
    if (max == 0) return;
    std::string line;
    if (stdin_is_console(m)) {
        line = con_read_line(m, uint8_t(max - 1));
    } else {
        for (;;) {
            uint8_t c = get_stdin(m, true);
            // The 1Ah that get_stdin gives at the end of the input must end the loop, or a last
            // line without a CR would never finish.
            if (c == '\r' || c == 0x1A) break;
            // Skipping LF keeps the second half of a CR LF pair, left over from the previous line,
            // out of this one.
            if (c == '\n') continue;
            // Characters beyond the capacity are dropped but still consumed, so the next call
            // starts on the next line.
            if (line.size() < size_t(max - 1)) line.push_back(char(c));
        }
    }
    // The count leaves out the CR that is written after the text.
    m.mem().write8(m.mem().linear(buf + 1), uint8_t(line.size()));
    write_bytes(m, buf + 2, line + "\r");
}

bool input_ready(Machine& m) {
    if (!stdin_is_console(m)) {
        int i = handle_sft(m, 0);
        if (i < 0) return false;
        const SftEntry& e = dos_state(m).sft[i];
        // A file is ready while bytes remain: at position 10 of a 10-byte file it is not.
        // Character devices other than the console always count as ready.
        return e.device != uint8_t(CharDevice::none) || e.position < e.ref.size;
    }
    DosState& s = dos_state(m);
    // A byte the console already holds answers at once, before the break check and before the
    // keyboard is looked at.
    if (s.con.held) return true;
    check_break(m);
    uint16_t key = 0;
    if (!bios_peek_key(m, key)) return false;
    if (uint8_t(key) == 0x03) {
        // The Ctrl-C is taken out of the keyboard queue before it is raised, so that it is not
        // found a second time. If the handler lets the call go on, readiness is asked afresh,
        // since the peeked key is gone.
        bios_read_key(m);
        raise_ctrl_c(m);
        return con_input_ready(m);
    }
    return true;
}

void direct_console(Machine& m, Regs& r) {
    // DL=FFh asks for input, which is why the character FFh cannot be written through this
    // function.
    if (r.dl() != 0xFF) {
        put_stdout(m, r.dl());
        r.set_al(r.dl());
        return;
    }
    // The console is asked directly to bypass the break check and the Ctrl-C branch of
    // input_ready; this function hands Ctrl-C to the program as data.
    bool ready = stdin_is_console(m) ? con_input_ready(m) : input_ready(m);
    if (!ready) {
        r.set_al(0);
        // The zero flag is the real answer: AL=0 with the flag clear is a byte that was read.
        r.set_zf(true);
        return;
    }
    r.set_al(get_stdin(m, false));
    r.set_zf(false);
}

// Takes the function number apart from AH so that 0Ch can flush first and then run the function
// named in AL through the same code.
void character_function(Machine& m, Regs& r, uint8_t fn) {
    switch (fn) {
        case 0x01: {
            uint8_t c = get_stdin(m, true);
            // A zero from the console announces an extended key, whose second byte comes with the
            // next read, so it is not echoed. In redirected input a zero is ordinary data and is
            // echoed.
            if (c != 0 || !stdin_is_console(m)) put_stdout(m, c);
            r.set_al(c);
            break;
        }
        case 0x06:
            direct_console(m, r);
            break;
        case 0x07:
            r.set_al(get_stdin(m, false));
            break;
        case 0x08:
            r.set_al(get_stdin(m, true));
            break;
        case 0x0A:
            buffered_input(m, ds_dx(r));
            break;
        default:
            break;
    }
}

bool checks_break_at_entry(uint8_t fn) {
    if (fn <= 0x0C) return false;  // the character functions check themselves
    switch (fn) {
        // These run even with break checking on and a Ctrl-C waiting; a function not listed, such
        // as 3Dh, checks before it does its work.
        case 0x33:
        case 0x4C:
        case 0x4D:
        case 0x50:
        case 0x51:
        case 0x59:
        case 0x62:
            return false;
        default:
            return true;
    }
}

// IOCTL functions that name a handle in BX.
bool ioctl_on_handle(uint8_t al) {
    return al <= 0x03 || al == 0x06 || al == 0x07 || al == 0x0A;
}

// The call the profile makes fail, if this is it: true when it failed.
bool planted(Regs& r, std::optional<DosError> e) {
    // When a fault is planted, the registers are filled in here, so the caller only has to return
    // without touching the service.
    if (!e) return false;
    fail(r, *e);
    return true;
}

void ioctl(Machine& m, Regs& r) {
    // The handle test must come first: for the drive functions BL is a drive number, and looking
    // up BX as a handle would match the wrong faults.
    if (ioctl_on_handle(r.al()) && planted(r, planted_handle_fault(m, FileCall::ioctl, r.bx()))) return;
    switch (r.al()) {
        case 0x00: {
            Result<uint16_t> v = handle_info(m, r.bx());
            if (!v.ok()) return fail(r, v.error);
            r.set_dx(v.value);
            r.set_ax(v.value);
            return;
        }
        case 0x08: {
            Result<bool> v = drive_is_fixed(m, r.bl());
            if (!v.ok()) return fail(r, v.error);
            r.set_ax(v.value ? 1 : 0);
            return;
        }
        case 0x09: {
            Result<uint16_t> v = drive_attributes(m, r.bl());
            if (!v.ok()) return fail(r, v.error);
            r.set_dx(v.value);
            return;
        }
        case 0x0E: {
            Result<uint8_t> v = logical_drive_map(m, r.bl());
            if (!v.ok()) return fail(r, v.error);
            r.set_al(v.value);
            return;
        }
        default:
            fail(r, DosError::invalid_function);
    }
}

void dispatch(Machine& m, Regs& r) {
    uint8_t fn = r.ah();
    switch (fn) {
        case 0x00:
            // Control would run on into the character functions if terminate came back, so this
            // case relies on it not returning. 4Ch does the same.
            m.terminate(TermType::normal, 0);
        case 0x01:
        case 0x06:
        case 0x07:
        case 0x08:
        case 0x0A:
            character_function(m, r, fn);
            return;
        case 0x02:
            // Functions up to 0Ch are left out of the check at entry, so this one and 09h make
            // their own.
            check_break(m);
            put_stdout(m, r.dl());
            r.set_al(r.dl());
            return;
        case 0x09: {
            check_break(m);
            FarPtr p = ds_dx(r);
            // The bound ends the output after 65536 bytes when the string has no dollar sign.
            for (uint32_t i = 0; i < 0x10000; ++i) {
                uint8_t c = m.mem().read8(m.mem().linear(p + uint16_t(i)));
                if (c == '$') break;
                put_stdout(m, c);
            }
            r.set_al('$');
            return;
        }
        case 0x0B:
            r.set_al(input_ready(m) ? 0xFF : 0x00);
            return;
        case 0x0C: {
            // Only the console has typed-ahead keys to discard; redirected input keeps its
            // position.
            if (stdin_is_console(m)) con_flush_input(m);
            uint8_t sub = r.al();
            if (sub == 0x01 || sub == 0x06 || sub == 0x07 || sub == 0x08 || sub == 0x0A) {
                character_function(m, r, sub);
            } else {
                // With another value in AL the call is a flush and nothing more.
                r.set_al(0);
            }
            return;
        }
        case 0x0D:
            return;
        case 0x0E:
            r.set_al(set_current_drive(m, r.dl()));
            return;
        case 0x19:
            r.set_al(current_drive(m));
            return;
        case 0x1A:
            set_dta(m, ds_dx(r));
            return;
        case 0x25:
            m.set_vector(r.al(), ds_dx(r));
            return;
        case 0x2A: {
            DosDate d = get_date(m);
            r.set_cx(d.year);
            r.set_dh(d.month);
            r.set_dl(d.day);
            r.set_al(d.weekday);
            return;
        }
        case 0x2B:
            // A refused date is reported by FFh in AL with carry left clear, and 2Dh does the same
            // for the time.
            r.set_al(set_date(m, r.cx(), r.dh(), r.dl()) ? 0x00 : 0xFF);
            return;
        case 0x2C: {
            DosTime t = get_time(m);
            r.set_ch(t.hour);
            r.set_cl(t.minute);
            r.set_dh(t.second);
            r.set_dl(t.hundredths);
            return;
        }
        case 0x2D:
            r.set_al(set_time(m, r.ch(), r.cl(), r.dh(), r.dl()) ? 0x00 : 0xFF);
            return;
        case 0x2E:
            // Only the low bit counts, so AL=03h is kept as 1, and 54h reads it back.
            dos_state(m).verify = r.al() & 1;
            return;
        case 0x2F: {
            FarPtr d = get_dta(m);
            r.es = d.seg;
            r.set_bx(d.off);
            return;
        }
        case 0x30:
            r.set_al(kDosMajor);
            r.set_ah(kDosMinor);
            r.set_bx(0xFF00);  // OEM FFh, no serial number
            r.set_cx(0);
            return;
        case 0x33:
            switch (r.al()) {
                case 0x00:
                    r.set_dl(break_checking(m) ? 1 : 0);
                    return;
                case 0x01:
                    set_break_checking(m, r.dl() != 0);
                    return;
                case 0x05:
                    // The boot drive is counted from 0 inside and from 1 for the program: 2
                    // becomes 3, drive C.
                    r.set_dl(uint8_t(storage::boot_drive(m) + 1));
                    return;
                default:
                    r.set_al(0xFF);
                    return;
            }
        case 0x35: {
            FarPtr v = m.vector(r.al());
            r.es = v.seg;
            r.set_bx(v.off);
            return;
        }
        case 0x36: {
            Result<storage::FreeSpace> f = disk_free(m, r.dl());
            if (!f.ok()) {
                // An error is told by AX=FFFFh here, not by carry, because a program tests AX for
                // this function.
                r.set_ax(0xFFFF);
                return;
            }
            r.set_ax(f.value.sectors_per_cluster);
            // Counts are capped, not truncated: 70000 clusters show as 65535, where a plain cast
            // would give 4464.
            r.set_bx(uint16_t(std::min<uint32_t>(f.value.free_clusters, 0xFFFF)));
            r.set_cx(f.value.bytes_per_sector);
            r.set_dx(uint16_t(std::min<uint32_t>(f.value.total_clusters, 0xFFFF)));
            return;
        }
        case 0x38:
            country_from_registers(m, r);
            return;
        case 0x39:
        case 0x3A:
        case 0x3B: {
            std::string p = path_at(m, ds_dx(r));
            DosError e = fn == 0x39 ? make_dir(m, p) : fn == 0x3A ? remove_dir(m, p) : change_dir(m, p);
            if (e != DosError::none) fail(r, e);
            return;
        }
        case 0x3C:
        case 0x5B: {
            std::string p = path_at(m, ds_dx(r));
            // Creating uses the same planted fault as opening, and asking before the service runs
            // means that a planted failure leaves no new file.
            if (planted(r, planted_file_fault(m, FileCall::open, p))) return;
            Result<uint16_t> h = fn == 0x3C ? create_file(m, p, r.cl()) : create_new_file(m, p, r.cl());
            if (!h.ok()) return fail(r, h.error);
            r.set_ax(h.value);
            // Runs last, when the file exists and its handle is already in AX.
            power_cut_after_create(m, p);
            return;
        }
        case 0x3D: {
            std::string p = path_at(m, ds_dx(r));
            if (planted(r, planted_file_fault(m, FileCall::open, p))) return;
            Result<uint16_t> h = open_file(m, p, r.al());
            if (!h.ok()) return fail(r, h.error);
            r.set_ax(h.value);
            return;
        }
        case 0x3E: {
            if (planted(r, planted_handle_fault(m, FileCall::close, r.bx()))) return;
            DosError e = close_handle(m, r.bx());
            if (e != DosError::none) fail(r, e);
            return;
        }
        case 0x3F: {
            if (planted(r, planted_handle_fault(m, FileCall::read, r.bx()))) return;
            // The data passes through a host buffer, so a failed read leaves the program's memory
            // alone. With CX=512 and 100 bytes read, 100 bytes are copied and AX is 100.
            std::vector<uint8_t> buf(r.cx());
            Result<uint32_t> n = read_handle(m, r.bx(), buf);
            if (!n.ok()) return fail(r, n.error);
            FarPtr p = ds_dx(r);
            for (uint32_t i = 0; i < n.value; ++i) m.mem().write8(m.mem().linear(p + uint16_t(i)), buf[i]);
            r.set_ax(uint16_t(n.value));
            return;
        }
        case 0x40: {
            if (planted(r, planted_handle_fault(m, FileCall::write, r.bx()))) return;
            // CX=0 still reaches write_handle with an empty buffer, since DOS uses such a write to
            // set the file's length.
            std::vector<uint8_t> buf(r.cx());
            FarPtr p = ds_dx(r);
            for (size_t i = 0; i < buf.size(); ++i) buf[i] = m.mem().read8(m.mem().linear(p + uint16_t(i)));
            Result<uint32_t> n = write_handle(m, r.bx(), buf);
            if (!n.ok()) return fail(r, n.error);
            r.set_ax(uint16_t(n.value));
            power_cut_after_write(m, r.bx());
            return;
        }
        case 0x41: {
            DosError e = delete_file(m, path_at(m, ds_dx(r)));
            if (e != DosError::none) fail(r, e);
            return;
        }
        case 0x42: {
            if (planted(r, planted_handle_fault(m, FileCall::seek, r.bx()))) return;
            // CX:DX is one signed number: FFFFh:FFF0h is -16, which lets a program seek backwards.
            int32_t off = int32_t((uint32_t(r.cx()) << 16) | r.dx());
            Result<uint32_t> p = seek_handle(m, r.bx(), off, SeekFrom(r.al()));
            if (!p.ok()) return fail(r, p.error);
            // The new position is split the same way, 12345h giving DX=1 and AX=2345h.
            r.set_dx(uint16_t(p.value >> 16));
            r.set_ax(uint16_t(p.value));
            return;
        }
        case 0x43: {
            std::string p = path_at(m, ds_dx(r));
            if (r.al() == 0x00) {
                Result<uint8_t> a = get_attributes(m, p);
                if (!a.ok()) return fail(r, a.error);
                r.set_cx(a.value);
                r.set_ax(a.value);
            } else if (r.al() == 0x01) {
                DosError e = set_attributes(m, p, r.cl());
                if (e != DosError::none) fail(r, e);
            } else {
                fail(r, DosError::invalid_function);
            }
            return;
        }
        case 0x44:
            ioctl(m, r);
            return;
        case 0x45: {
            Result<uint16_t> h = dup_handle(m, r.bx());
            if (!h.ok()) return fail(r, h.error);
            r.set_ax(h.value);
            return;
        }
        case 0x46: {
            DosError e = dup2_handle(m, r.bx(), r.cx());
            if (e != DosError::none) fail(r, e);
            return;
        }
        case 0x47: {
            Result<std::string> d = current_dir(m, r.dl());
            if (!d.ok()) return fail(r, d.error);
            write_asciz(m, {r.ds, r.si()}, d.value);
            r.set_ax(0x0100);
            return;
        }
        case 0x48: {
            // Goes through allocate_memory, not straight to the allocator, so that the request is
            // counted towards an armed fault.
            MemResult a = allocate_memory(m, r.bx());
            if (a.error != MemError::none) {
                // Programs ask for FFFFh paragraphs just to read this size from the failed call,
                // so it must be set along with the error.
                r.set_bx(a.largest);
                return fail_mem(r, a.error);
            }
            r.set_ax(a.segment);
            return;
        }
        case 0x49: {
            MemError e = free_memory(m, r.es);
            if (e != MemError::none) fail_mem(r, e);
            return;
        }
        case 0x4A: {
            MemResult a = resize_memory(m, r.es, r.bx());
            if (a.error != MemError::none) {
                // After a failed resize BX is the largest size this block can have where it
                // stands.
                r.set_bx(a.largest);
                fail_mem(r, a.error);
            }
            return;
        }
        case 0x4B:
            exec_from_registers(m, r);
            return;
        case 0x4C:
            m.terminate(TermType::normal, r.al());
        case 0x4D:
            r.set_ax(take_return_code(m));
            return;
        case 0x4E: {
            // The search goes on from what is kept at the DTA, which is why 4Fh takes no path;
            // changing the DTA between the two calls changes the search.
            DosError e = find_first_at_dta(m, path_at(m, ds_dx(r)), uint8_t(r.cx()));
            if (e != DosError::none) fail(r, e);
            return;
        }
        case 0x4F: {
            DosError e = find_next_at_dta(m);
            if (e != DosError::none) fail(r, e);
            return;
        }
        case 0x56: {
            DosError e = rename_file(m, path_at(m, ds_dx(r)), path_at(m, {r.es, r.di()}));
            if (e != DosError::none) fail(r, e);
            return;
        }
        case 0x57: {
            if (r.al() == 0x00) {
                Result<storage::DosStamp> s = get_file_stamp(m, r.bx());
                if (!s.ok()) return fail(r, s.error);
                r.set_cx(s.value.time);
                r.set_dx(s.value.date);
            } else if (r.al() == 0x01) {
                DosError e = set_file_stamp(m, r.bx(), {r.cx(), r.dx()});
                if (e != DosError::none) fail(r, e);
            } else {
                fail(r, DosError::invalid_function);
            }
            return;
        }
        case 0x51:
        case 0x62:
            r.set_bx(current_psp(m));
            return;
        case 0x54:
            r.set_al(dos_state(m).verify);
            return;
        default:
            fail(r, DosError::invalid_function);
            return;
    }
}

}  // namespace

void int21_handler(Machine& m, Regs& r) {
    // Clearing carry first lets the successful branches of dispatch leave the flag alone.
    r.set_cf(false);
    // Must come before the break check and the dispatch, as both can need a current program, for
    // its handles or to end it.
    ensure_program(m);
    if (break_checking(m) && checks_break_at_entry(r.ah())) check_break(m);
    dispatch(m, r);
}

}  // namespace pcsim::dos
