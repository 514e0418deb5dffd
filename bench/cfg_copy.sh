#!/usr/bin/env bash
# The set-up menu's CFG copy of 70 KB (a 30 KB CFG file and the 40 KB file it includes, two batches)
# from an option diskette image to a User Diskette image, from the launcher's start to its exit,
# beside mcopy moving the same two files between two images of the same kind. The copy is checked
# by fsck.fat and mtools. Prints milliseconds (medians) and the ratio.
# Usage: bench/cfg_copy.sh BUILD_DIR [REPEATS]
set -euo pipefail
build=$(cd "${1:?usage: cfg_copy.sh BUILD_DIR [REPEATS]}" && pwd)
repeats=${2:-5}
pcsim="$build/tools/pcsim/pcsim"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A: an image drive holding the option diskette; the shell runs from the User Diskette's files on D:.
"$pcsim" new "$work/default" >/dev/null
python3 - "$work/default/machine.toml" "$work/profile.toml" <<'PY'
import sys
s = open(sys.argv[1]).read()
a = 'letter = "A"\ndir = "diskettes/setup"\nboot = true'
assert a in s, "the default profile's drive A: changed"
s = s.replace(a, 'letter = "A"\nimage = "opt.img"').replace('mode = "real"', 'mode = "virtual"')
s += '\n[[drive]]\nletter = "D"\ndir = "diskettes/setup"\n'
open(sys.argv[2], "w").write(s)
PY
m="$work/m"
mkdir "$m"
"$pcsim" disk new --size 1440K --label OPTION "$m/opt.img" >/dev/null
"$pcsim" new --profile "$work/profile.toml" "$m" >/dev/null
python3 - "$work" <<'PY'
import sys
cfg = 'BOARD\r\nID = "KES3001"\r\nNAME = "Kestrana EISA Network Adapter"\r\nCATEGORY = "NET"\r\nINCLUDE = "BIG.OVL"\r\n'
while len(cfg) < 30000:
    cfg += '; padding to make the file large enough for two batches\r\n'
open(sys.argv[1] + '/!KES3001.CFG', 'w').write(cfg)
ovl, i = '', 0
while len(ovl) < 40000:
    ovl += 'overlay line %d\r\n' % i
    i += 1
open(sys.argv[1] + '/BIG.OVL', 'w').write(ovl)
PY
"$pcsim" disk copy-in "$m/opt.img" "$work/!KES3001.CFG" "$work/BIG.OVL" '\' >/dev/null
cp "$m/opt.img" "$work/mopt.img"
# Welcome, Configure computer, Copy from an option diskette; the diskettes as the shell asks for
# them (two batches); back to the main menu and Exit.
printf '%s\n' 'Enter Enter Enter' 'insert A: opt.img' 'Enter' 'insert A: user.img' 'Enter' \
    'insert A: opt.img' 'Enter' 'insert A: user.img' 'Enter' 'Up Enter Up Enter' >"$work/keys"

now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
check() {  # IMG: both files, whole, on a sound FAT
    fsck.fat -n "$1" >/dev/null || { echo "fsck.fat refuses $1" >&2; exit 1; }
    rm -rf "$work/out" && mkdir "$work/out"
    mcopy -n -i "$1" '::!KES3001.CFG' ::BIG.OVL "$work/out/"
    cmp -s "$work/out/!KES3001.CFG" "$work/!KES3001.CFG" && cmp -s "$work/out/BIG.OVL" "$work/BIG.OVL" ||
        { echo "the copy on $1 differs" >&2; exit 1; }
}

shell_ms=$(for ((r = 0; r < repeats; r++)); do
    rm -f "$m/user.img"
    "$pcsim" disk new --size 1440K --label SETUPDISK "$m/user.img" >/dev/null
    "$pcsim" --machine "$m" disk insert A: "$m/opt.img" >/dev/null
    t0=$(now_ms)
    code=0
    "$pcsim" --machine "$m" run --keys-file "$work/keys" 'D:\LNCHR.EXE' '/P:A:\' >/dev/null 2>&1 || code=$?
    t1=$(now_ms)
    [ "$code" = 128 ] || { echo "the shell ended with $code, not 128" >&2; exit 1; }
    check "$m/user.img"
    echo $((t1 - t0))
done | median)

# The same start and exit without a copy: what the run start costs.
printf '%s\n' 'Enter Up Enter' >"$work/keys_exit"
bare_ms=$(for ((r = 0; r < repeats; r++)); do
    t0=$(now_ms)
    "$pcsim" --machine "$m" run --keys-file "$work/keys_exit" 'D:\LNCHR.EXE' '/P:A:\' >/dev/null 2>&1 || true
    echo $(($(now_ms) - t0))
done | median)

mcopy_ms=$(for ((r = 0; r < repeats; r++)); do
    rm -f "$work/muser.img" && rm -rf "$work/mid" && mkdir "$work/mid"
    "$pcsim" disk new --size 1440K --label SETUPDISK "$work/muser.img" >/dev/null
    t0=$(now_ms)
    mcopy -n -m -i "$work/mopt.img" '::!KES3001.CFG' ::BIG.OVL "$work/mid/"
    mcopy -n -m -i "$work/muser.img" "$work/mid/!KES3001.CFG" "$work/mid/BIG.OVL" ::
    t1=$(now_ms)
    check "$work/muser.img"
    echo $((t1 - t0))
done | median)

echo "70 KB CFG copy, image to image (ms, median of $repeats)"
echo "  set-up menu, start to exit: $shell_ms"
echo "  the same without a copy:    $bare_ms"
echo "  mcopy out and in:           $mcopy_ms"
awk -v a="$shell_ms" -v b="$mcopy_ms" 'BEGIN { printf "  ratio: %.2f (target 3 or less)\n", a / (b > 0 ? b : 1) }'
