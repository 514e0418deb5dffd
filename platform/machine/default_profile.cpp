/*
 * Supplies the text of a complete machine profile, compiled in as one string, so a machine can be
 * described without a profile file at hand. The settings in force stand as plain keys under their
 * table headers, while the optional ones and the faults stand behind # with sample values and so
 * double as a reference for whoever edits a copy. Several tables describe the same hardware from
 * different sides and have to be changed together.
 */
#include "platform/machine/profile.hpp"

namespace pcsim {

// The built-in default: an EISA machine of the maker's with every board the test modules test, all healthy.
std::string_view Profile::default_text() {
    // The view points at a string literal, so it stays valid for the whole run. In this raw string
    // backslashes stand for themselves, and a closing parenthesis directly followed by a double
    // quote would end the text. Values that must agree: c00 = 0x01 puts the on-board serial port
    // at 3F8h and the i860 board on IRQ 15, as [[serial]] and the [post] entry for slot 0x12 say;
    // c01 = 0x02 matches the parallel base 0x378; both disks and the tape name slot 1, the SCSI
    // adapter; drive C names hd0. last_lba = 41327 means 41,328 blocks, or 21,159,936 bytes.
    return R"(# pcsim machine profile
[machine]
eisa = true                # "EISA" in the BIOS at F000:FFD9
maker = "KESTRANA"         # the maker's name at F000:C050; "" for another maker's machine
model = "b"                # the BIOS byte at F000:FFFD
board_id = 0xF9FF          # system-board identifier at ports 101h (high) and 100h (low), answered in
                           # set-up mode; without it the set-up ports 94h, 96h, 100h-107h are absent
eisa_id = "KES0109"        # EISA machines: the system board's identifier at C80h-C83h
                           # (or eisa_id_bytes = 0x2CB30109, the bytes of C80h-C83h)
# bios_version = "1.10"    # the version in the text that the word at F000:C03C points at
cpu_mhz = 25               # the processor's clock: the time of counted loops (a 486)
# power_on_log = false     # a BIOS without the power-on error log (INT 15h AX=2100h)
# xcmos_mailbox = true     # a device answering at extended-CMOS addresses 7F02h and 7F03h (ports
                           # 74h-76h; on an EISA machine the 7Fxxh window alone)

[memory]
base_kb = 640
extended_kb = 15360

# The maker's system board (EISA machines with a maker): power-on values of its ports C00h (bits 0-1
# the on-board serial port: 1 = 3F8h, 2 = 2F8h; bits 2-3 the i860 board's IRQ: 0 = 15, 1 = 11,
# 2 = 10, 3 = 5; bits 4-5 speed: 00b full, 10b slowed) and C01h (bits 0-1 the on-board parallel port:
# 1 = 3BCh, 2 = 378h, 3 = 278h; bit 4 external cache off); c00_bit7 is C00h's read-only bit 7.
[system_board]
c00 = 0x01
c01 = 0x02
# c00_bit7 = false

[coprocessor]
x87 = true
weitek = true              # the Weitek 4167, its window at C0000000h

# EISA boards: the identifier at ports zC80h-zC83h of slot z (three letters and four hex digits,
# compressed as EISA does; or id_bytes = 0x2CB32110 with the bytes of zC80h-zC83h). Empty slots read FFh.
[[slot]]
number = 1
board = "scsi"             # the maker's SCSI host adapter
id = "KES1021"
access_mode = 0            # what it reports: 0 full SCSI (its mailbox), 1 AT compatible
irq = 11                   # 11, 10, 5 or 15
configured_ids = [0, 1]    # at most two target IDs
at_emulation = true        # 1F0h-1F7h, 3F6h and IRQ 14 over its first two drives
firmware = [1, 0]          # major, minor

[[slot]]
number = 2
board = "video"            # the maker's video board
id = "KES1011"

# Power-on contents of CMOS (and of the extended CMOS of the maker's machines without EISA, which
# have machine.eisa = false). Memory sizes come from [memory]; the checksums (sum of 10h-2Dh in
# 2Eh-2Fh; without EISA also the CRC of 10h-31h in 32h-33h) are computed after the overrides unless
# an override sets them. The contents are made once, with the machine; resets keep them. A machine
# with a [system_board] has 37h = 01h (the processor's cache on) unless an override says otherwise.
#   cmos = [ { register = 0x22, value = 1 } ]       # bytes 0Eh-7Fh
#   xcmos = [ { address = 0x1FFC, value = 2 } ]     # bytes 0000h-1FFFh
# EISA machines: the EISA configuration memory's function blocks, made with the machine like CMOS.
# One entry per function; a slot's functions (slot 0 the system board, 1-15 the expansion slots,
# 16-63 virtual) are its entries in order: slot, and optionally id, selections (up to 26 bytes) and
# irq (up to 7 IRQ numbers).
#   [[faults.eisa_read]]  slot = 0x12, function = 0 (optional), status = 0x80-0x87: INT 15h D801h
#                         answers that status (with 87h the block is still copied)
# Faults of the board chips, in [faults]:
#   board_id_zero_reads = 3    # the identifier reads 0 for its first three readings after power-on
#   kbc_dead = true            # the keyboard controller answers nothing
#   kbc_self_test = "silent"   # no answer to AAh; or a byte answered in place of 55h (0x54)
#   kbc_input_stuck = true     # status bit 1 stays set
#   kbc_aux_test = 0x01        # the answer to A9h
#   kbc_irq1 = "never"         # kbc_irq12 = "always" or "never"
#   keyboard_reset_reply = 0xFE            # FFh answers this in place of FAh AAh
#   keyboard_bat = "none"                  # no AAh after the reset's FAh
#   keyboard_echo_reply = 0x00             # EEh answers this
#   keyboard_nak = "ED"                    # or "ED_value", "F4", "F3", "F3_rate": answered FEh
#   keyboard_rate_cps = 30                 # a held key repeats at that rate whatever was set
#   mouse_reset_replies = [0xFA, 0xAA]     # FFh to the PS/2 mouse answers these
#   mouse_scaling = "stuck"                # E6h not taken; mouse_rate = "stuck": F3h not taken
#   vga_stuck = { group = "crtc", index = 0x0C, bit = 2, value = 0 }   # seq, gc, attr, misc, feature, crtc, ext
#   vga_dac = "index_readback"                # or "no_read_plus1", "state"
#   vga_dac_stuck = { entry = 17, component = 2, bit = 5, value = 0 }
#   vga_mask_stuck = { bit = 3, value = 1 }
#   vga_plane_stuck = { plane = 2, bit = 0, value = 1, bytes = "all" }  # "odd", "even"; from, to
#   vga_retrace = "none"                      # input status 1 bit 3 stays 0
#   vga_vertical_interrupt = "none"
#   vga_frame_counts = 41000                  # a frame lasts that many timer counts
#   com1 = "timeout"           # the port at 3F8h (com2: 2F8h): DSR and CTS never come; or
#                              # "no_receive", "transmitter_stuck" (THRE and TEMT never), "no_irq",
#                              # "fifo_drop" (the 16th of 16 bytes is lost), "printer_cts_off",
#                              # "printer_dsr_off", "printer_busy", "plug_rts_cts", "plug_rts_dcd",
#                              # "plug_dtr_dsr", "plug_tx_rx" (a broken wire of the plug)
#   uart_stuck = { port = 1, register = "lcr", bit = 3, value = 1 }   # "lcr", "rbr" or "line"
#   lpt1 = "off_line"          # the first printer port (by 3BCh, 378h, 278h): a printer's SLCT off;
#                              # "out_of_paper", "busy", "error"; the port's "no_irq",
#                              # "irq_when_disabled", "irq_falling_edge"
#   lpt_stuck = { port = 1, register = "data", bit = 6, value = 0 }   # "data", "bidirectional",
#                                                                     # "control" or "status"
#   cib = "identify_wrong"     # the console board: 40h answers 54h; "no_uart" (its ports read FFh);
#                              # after a command other than 40h "silent", "chatter" (five stray bytes
#                              # behind each reply) or "transmitter_stuck" (the link's TEMT stays clear)
#   cib_ram_stuck = { address = 5, bit = 3, value = 1 }                # the board's display RAM

# Serial ports: base 0x3F8 (COM1, IRQ 4) or 0x2F8 (COM2, IRQ 3); uart "16550a", "16450" or "8250";
# attached "plug" (loop-back plug), "printer" (a serial printer; capture = "com1.out", a file in
# the machine directory, takes what it prints) or "none". The on-board port answers where the
# system board puts it.
[[serial]]
base = 0x3F8
onboard = true
uart = "16550a"
attached = "plug"

[[serial]]
base = 0x2F8
uart = "16550a"
attached = "plug"

# Printer ports: base 0x3BC, 0x378 or 0x278 (IRQ 7, 7, 5); attached "plug" (loop-back plug),
# "printer" (capture = "lpt1.out", a file in the machine directory, takes what it prints) or
# "none"; or station = 0-255 in place of attached: a test station's plug, which the status port
# reads whole. The on-board port answers where the system board puts it and alone has the
# bidirectional mode. Without any table one port at 378h with nothing attached; parallel = [] for none.
[[parallel]]
base = 0x378
onboard = true
attached = "plug"

# The console interface board on its link at 0CF8h.
[console_board]
present = true
revision = 0x14            # the firmware revision (command 42h)
ups = true                 # a UPS is connected (command 46h bit 1)
ups_reading = 100          # the UPS battery reading, 0-255 (command 60h)

# The i860 applications-processor board: C02h, C04h-C06h; its IRQ as C00h bits 2-3 pick it.
[i860]
present = true

# The system board's, one key each:
#   cpu_stuck = { register = "BX", bit = 3, value = 1 }   # FLAGS, EAX-EDI (AX-DI), DS, ES, FS, GS
#   failsafe = "no_nmi"                # or "double_clock"
#   map_stuck = { entry = 40, bit = 2, value = 1 }
#   map_alias_bit = 12                 # a write to map entry n also writes n + 2^12
#   map_protect_dead = true
#   eeprom_stuck = { page = 0, byte = 0, bit = 0, value = 1 }
#   eeprom_page_bit_ignored = 3
#   eeprom_write_dead = true
#   board_fixed = "lpt"                # or "com": that on-board port does not move
#   board_speed_dead = true
#   board_c03_stuck = { bit = 2, value = 0 }
#   cache = "no_speedup"               # or "map_bit_dead"
#   x87 = "wrong_result"               # or "no_irq13", "irq13_always"
#   rom_byte = { address = 0xF1234, xor = 0x01 }        # a ROM byte changed (E0000h-FFFFFh)
#   pic_mask_stuck = { port = 0x21, bit = 4, value = 0 }
#   cmos_stuck = { register = 0x20, bit = 0, value = 1 }
#   port61_stuck = { bit = 1, value = 0 }                # bits 0-3
#   a20 = "stuck_on"                   # or "stuck_off"
#   pit_counter2_stuck = { bit = 5, value = 1 }
#   pit_clock_percent = 3              # counter 0's clock runs 3 percent fast (-50 to 100)
#   rtc = "periodic_dead"            # or "irq8_lost", "seconds_fast", "no_hour_carry"
#   i860 = "hang"                      # or "no_answer", "reports_failure", "add_wrong", "bad_status",
#                                      # "attention_masked", "attention_dead", "rtc_unrouted", "rtc_half",
#                                      # "no_irq", "c03_wrong", "memtest_byte"
#   refresh_period_us = 25             # the refresh toggle changes every 25 us; refresh_dead = true: never
[post]
diskette_a = 4             # CMOS diskette types: 0 none, 1 360 KB, 2 1.2 MB, 3 720 KB, 4 1.44 MB
diskette_b = 4
eisa = [ { slot = 0, id = "KES0109" }, { slot = 0x12, irq = [15] } ]   # the system board, the i860 board

[clock]
mode = "real"              # real or virtual
port_cost_ns = 1000        # virtual time of one port access
call_cost_ns = 1000        # virtual time of one BIOS or DOS call

[video]
adapter = "vga"            # vga, ega, cga or mda
monitor = "color"          # color or mono
chip = "82c452"            # the VGA's extensions: 82c452 (512 KB), 82c451 (256 KB) or none

[keyboard]
layout = "us"
# device = "present"       # "absent" (no reply) or "loopback" (a plug: the reset answers FCh)
# [mouse] aux = "ps2"      # the PS/2 mouse on the aux port; "none" or "loopback" (a plug)

# Hard disks: a raw image of their 512-byte blocks, relative to the machine directory. kind is scsi
# (slot and target on an adapter; last_lba defaults to the image's last block), tf (the AT task-file
# controller: unit, cylinders, heads, sectors, cmos_type, fdpt) or tf_esdi (on the WDC ESDI board;
# also mfr_list, a0_header and a0_words = 256, 512 or 1024). An MCA machine (machine.mca = true with
# eisa = false) numbers its slots as POS slots 0-7 with board = "mca_st506" or "mca_esdi" (or
# pos_id = 0xDF9F); its disks are tf and mca_esdi (cylinders, heads, sectors, primary_defects = RBAs,
# secondary_map_unreadable = true), the BIOS drives in section order.
# Faults: [[faults.disk]] with disk = NAME (or slot = N) and fault = "<where> <ops> <effect> [times N]";
# on the ESDI board also "e0 REG VAL" and "a0 head H busy|nodrq|err", on an MCA ESDI disk
# "cmdstatus CS cmderr CE deverr DE"; in [faults], int15_9000_carry = true fails the disk's busy call.
[[disk]]
name = "hd0"
image = "hd0.img"
kind = "scsi"
slot = 1
target = 0

[[disk]]
name = "hd1"
image = "hd1.img"
kind = "scsi"
slot = 1
target = 1
last_lba = 41327

# SCSI streaming tapes on an adapter's free target: INQUIRY's model (bytes 16-21), revision (byte 5)
# and firmware text (bytes 28 on); the image is a tape image ('pcsim new' makes a blank cartridge of
# medium_type 04h, 06h or 08h when it is missing).
# Faults: [[faults.tape]] with tape = NAME (or "floppy") and fault = "<where> <ops> <effect> [times N]".
[[scsi_tape]]
name = "st0"
slot = 1
target = 2
model = "5525ES"
revision = 0x01
firmware = "A1.03"
image = "st0.tap"
medium_type = 0x06

# A tape drive on the diskette cable (unit 3): model code 6 (a 285) with the extended commands and
# the reports; its cartridge image ('pcsim new' makes a formatted DC2000 of profile code 2, header
# byte 56 = 0, when it is missing).
[floppy_tape]
unit = 3
model_code = 6
extended = true
reports = true
high_rate = false
servo_write_s = 400
cartridge = "ft0.tap"

# Drives: a host directory (dir), a disk image (image) or a hard disk (disk), relative to the
# machine directory.
# The diskette directories are filled from the build's program diskettes when the machine is made;
# a missing hard-disk image is made then too (20 MB, FAT16, label HARDDISK, with an AUTOEXEC.BAT).
[[drive]]
letter = "A"
dir = "diskettes/setup"
boot = true                # pcsim boot runs A:\AUTOEXEC.BAT: the launcher and the set-up menu

[[drive]]
letter = "B"
dir = "diskettes/test"

[[drive]]
letter = "C"
disk = "hd0"
)";
}

}  // namespace pcsim
