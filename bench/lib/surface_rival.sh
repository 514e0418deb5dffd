# Shared by the surface benchmarks (hdu_surface.sh, fmtdisk_analysis.sh): a machine whose SCSI disk
# 1 (hd1.img, sparse) holds 1 GiB, and badblocks writing and reading one pattern over as many bytes.
# Source it after setting `build`; it sets pcsim, badblocks, work (removed at exit) and last_lba,
# makes "$work/m", and defines now_ns and badblocks_pass.
pcsim="$build/tools/pcsim/pcsim"
badblocks=$(command -v badblocks || echo /usr/sbin/badblocks)
[ -x "$badblocks" ] || { echo "badblocks not found (e2fsprogs)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
last_lba=2097151  # 1 GiB of blocks

"$pcsim" new "$work/default" >/dev/null
python3 - "$work/default/machine.toml" "$work/profile.toml" "$last_lba" <<'PY'
import sys
src, dst, last = sys.argv[1:]
s = open(src).read()
s = s.replace('target = 1\nlast_lba = 41327', 'target = 1\nlast_lba = ' + last, 1)
open(dst, "w").write(s)
PY
rm -rf "$work/default"
"$pcsim" new --profile "$work/profile.toml" "$work/m" >/dev/null  # hd1.img: 1 GiB, sparse

now_ns() { date +%s%N; }

# badblocks_pass BLOCKS_AT_ONCE: one pattern written and read back over a 1 GiB image of its own,
# after the machine's disk is gone; sets bb_ns and bb_bytes.
badblocks_pass() {
    rm -f "$work/m/hd1.img"
    truncate -s $(((last_lba + 1) * 512)) "$work/bb.img"
    local start
    start=$(now_ns)
    "$badblocks" -w -B -b 512 -c "$1" -t 0x39ce7339 "$work/bb.img" >/dev/null 2>&1
    bb_ns=$(($(now_ns) - start))
    bb_bytes=$(((last_lba + 1) * 512))
}
