#!/usr/bin/env bash
# Media analysis throughput of the format utility beside badblocks: FMTDISK's menu item 2 (the
# destructive-action guard answered by the key script) in virtual time on a 1 GB sparse SCSI disk
# (its pattern written and read back, ten sectors a request), and `badblocks -w -B -b 512 -c 10 -t
# PATTERN` (one pattern: a write pass and a read pass) on a 1 GB image of its own. Prints the bytes
# tested per wall second of each and their ratio. Target: FMTDISK at least 1x badblocks.
# Usage: bench/fmtdisk_analysis.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: fmtdisk_analysis.sh BUILD_DIR}" && pwd)
source "$(dirname "$0")/lib/surface_rival.sh"
# Drive 2 (81h) made current, then the analysis behind the guard, then out of the menu and past
# the parking window.
keys='"5" Enter Esc "2" Enter "1234" Enter Esc Esc'
start=$(now_ns)
"$pcsim" --machine "$work/m" run --clock virtual --keys "$keys" 'B:\FMTDISK.EXE' \
    >"$work/fmt.out" 2>&1 || { echo "FMTDISK failed:" >&2; tail -c 2000 "$work/fmt.out" >&2; exit 1; }
fmt_ns=$(($(now_ns) - start))
# The SCSI BIOS's view: q = last / 1008 / 4 cylinders of 64 heads and 63 sectors.
fmt_bytes=$(((last_lba / 1008 / 4) * 64 * 63 * 512))
badblocks_pass 10

awk -v fb="$fmt_bytes" -v fn="$fmt_ns" -v bb="$bb_bytes" -v bn="$bb_ns" 'BEGIN {
    f = fb / (fn / 1e9); b = bb / (bn / 1e9);
    printf "fmtdisk media analysis (virtual time): %d bytes in %.2f s wall, %.1f MB/s\n", fb, fn / 1e9, f / 1e6;
    printf "badblocks -w -c 10, one pattern:       %d bytes in %.2f s wall, %.1f MB/s\n", bb, bn / 1e9, b / 1e6;
    printf "ratio fmtdisk / badblocks: %.2fx (target at least 1x)\n", f / b }'
