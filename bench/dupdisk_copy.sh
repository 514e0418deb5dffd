#!/usr/bin/env bash
# The diskette copier beside dd: DUPDISK /I copying a 1.44 MB image in A: to a blank one in B:,
# headless in virtual time, and `dd bs=18432` copying the same image. Both timed with their process
# start; prints the wall time of each and their ratio. The blank target is made before each timed
# run, as dd's input is there before its; each copy is checked byte for byte.
# Target: DUPDISK at most 5x dd's time.
# Usage: bench/dupdisk_copy.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: dupdisk_copy.sh BUILD_DIR}" && pwd)
pcsim="$build/tools/pcsim/pcsim"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$pcsim" new "$work/default" >/dev/null
sed -e "s|dir = \"diskettes/setup\"|image = \"$work/a.img\"|" \
    -e "s|dir = \"diskettes/test\"|image = \"$work/b.img\"|" "$work/default/machine.toml" >"$work/profile.toml"
printf '\n[[drive]]\nletter = "D"\ndir = "diskettes/setup"\n' >>"$work/profile.toml"
rm -rf "$work/default"
"$pcsim" disk new --size 1440K "$work/a.img" >/dev/null
head -c 1474560 /dev/zero >"$work/b.img"
"$pcsim" new --profile "$work/profile.toml" "$work/m" >/dev/null

# Microseconds from bash's own clock, read without starting a process or a subshell.
rounds=5
dup_us=0
dd_us=0
for _ in $(seq $rounds); do
    # The blank target is made outside the timed part, as dd's input is.
    head -c 1474560 /dev/zero >"$work/b.img"
    start=${EPOCHREALTIME/[.,]/}
    "$pcsim" --machine "$work/m" run --clock virtual --keys "Enter Enter" 'D:\DUPDISK.EXE' /I \
        >"$work/dup.out" 2>&1 || { echo "DUPDISK failed:" >&2; cat "$work/dup.out" >&2; exit 1; }
    end=${EPOCHREALTIME/[.,]/}
    dup_us=$((dup_us + end - start))
    cmp "$work/a.img" "$work/b.img" || { echo "the copy differs" >&2; exit 1; }

    start=${EPOCHREALTIME/[.,]/}
    dd if="$work/a.img" of="$work/dd.img" bs=18432 2>/dev/null
    end=${EPOCHREALTIME/[.,]/}
    dd_us=$((dd_us + end - start))
    cmp "$work/a.img" "$work/dd.img" || { echo "dd's copy differs" >&2; exit 1; }
done
dup_ns=$((dup_us * 1000 / rounds))
dd_ns=$((dd_us * 1000 / rounds))

awk -v un="$dup_ns" -v dn="$dd_ns" 'BEGIN {
    printf "dupdisk /I, two drives (virtual time): %.3f s wall\n", un / 1e9;
    printf "dd bs=18432:                          %.3f s wall\n", dn / 1e9;
    printf "ratio dupdisk / dd: %.2fx (target at most 5x)\n", un / dn }'
