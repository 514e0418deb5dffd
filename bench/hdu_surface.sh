#!/usr/bin/env bash
# Surface throughput of the hard-disk module beside badblocks: HDU_TST's Sequential Write/Read
# (subtest 6 alone, one write pass and one read pass with its compare) in virtual time on a 1 GB
# sparse SCSI disk, and `badblocks -w -B -b 512 -c 63 -t PATTERN` (one pattern: a write pass and
# a read pass) on a 1 GB image of its own. Prints the bytes tested per wall second of each and
# their ratio. Target: HDU_TST at least 1x badblocks.
# Usage: bench/hdu_surface.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: hdu_surface.sh BUILD_DIR}" && pwd)
source "$(dirname "$0")/lib/surface_rival.sh"
env=()
for s in DISP_DRV_INFO CONTROLLER_CHECK DIAG_WRITE_READ SEQ_SEEK_VERIFY SURFACE_WRITE_READ RANDOM_READ \
         FUNNEL_SEEK MEMORY; do
    env+=(--env "HDU_SUBTEST_$s=N")
done
env+=(--env HDU_SUBTEST_SEQ_WRITE_READ=Y --env HDU_PARAM_WRITE_BBT_TO_FDU=N)

start=$(now_ns)
"$pcsim" --machine "$work/m" run --clock virtual "${env[@]}" 'B:\HDU_TST.EXE' /n /2 \
    >"$work/hdu.out" 2>&1 || { echo "HDU_TST failed:" >&2; cat "$work/hdu.out" >&2; exit 1; }
hdu_ns=$(($(now_ns) - start))
# The module's view of a disk of this size: q = last / 1008 / 4 cylinders of 64 heads and 63
# sectors, the last of them the diagnostic cylinder that subtest 6 leaves alone.
cylinders=$((last_lba / 1008 / 4 - 1))
hdu_bytes=$((cylinders * 64 * 63 * 512))
badblocks_pass 63

awk -v hb="$hdu_bytes" -v hn="$hdu_ns" -v bb="$bb_bytes" -v bn="$bb_ns" 'BEGIN {
    h = hb / (hn / 1e9); b = bb / (bn / 1e9);
    printf "hdu_tst subtest 6 (virtual time): %d bytes in %.2f s wall, %.1f MB/s\n", hb, hn / 1e9, h / 1e6;
    printf "badblocks -w, one pattern:        %d bytes in %.2f s wall, %.1f MB/s\n", bb, bn / 1e9, b / 1e6;
    printf "ratio hdu_tst / badblocks: %.2fx (target at least 1x)\n", h / b }'
