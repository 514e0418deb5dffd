#!/usr/bin/env bash
# End-to-end COPY through `pcsim run` beside dd moving the same bytes with COPY's block size on the
# same image files: image to image, host directory to image, image to NUL, for 8 and 32 MiB, and
# onto an empty and a two-thirds-full image. Prints milliseconds (medians) and the ratios.
# Usage: bench/fat_copy.sh BUILD_DIR [REPEATS]
set -euo pipefail
build=$(cd "${1:?usage: fat_copy.sh BUILD_DIR [REPEATS]}" && pwd)
repeats=${2:-3}
pcsim="$build/tools/pcsim/pcsim"
block=32768
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

m="$work/m"
mkdir "$m"
"$pcsim" new "$work/default" >/dev/null
cp "$work/default/machine.toml" "$work/profile.toml"
for d in D E F; do printf '\n[[drive]]\nletter = "%s"\nimage = "%s.img"\n' $d $d >>"$work/profile.toml"; done
for d in D E F; do "$pcsim" disk new --hd 128M "$m/$d.img"; done
"$pcsim" new --profile "$work/profile.toml" "$m" >/dev/null
cp --remove-destination "$build/diskettes/setup/COMMAND.COM" "$m/diskettes/setup/COMMAND.COM"
# F: two-thirds full before anything is timed.
head -c $((84 * 1024 * 1024)) /dev/zero >"$work/FILL.BIN"
"$pcsim" disk copy-in "$m/F.img" "$work/FILL.BIN" '\'
for mb in 8 32; do head -c $((mb * 1024 * 1024)) /dev/urandom >"$m/diskettes/test/SRC$mb.BIN"; done

now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
dos() { "$pcsim" --machine "$m" run --clock virtual --keys '' --screen-text "$work/screen" 'A:\COMMAND.COM' /C "$1" >/dev/null; }
# A COPY that copied nothing is a failed measurement.
copied() { grep -q ' 1 File(s) copied' "$work/screen" || { cat "$work/screen" >&2; exit 1; }; }

# Milliseconds of one COPY, its target deleted first (not timed).
time_copy() {  # COMMAND TARGET_TO_DELETE
    local t0 t1
    for ((r = 0; r < repeats; r++)); do
        if [ -n "$2" ]; then dos "DEL $2"; fi
        t0=$(now_ms)
        dos "$1"
        t1=$(now_ms)
        copied
        echo $((t1 - t0))
    done | median
}
time_dd() {  # dd operands
    local t0
    for ((r = 0; r < repeats; r++)); do
        t0=$(now_ms)
        dd bs=$block "$@" conv=notrunc status=none
        echo $(($(now_ms) - t0))
    done | median
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / (b > 0 ? b : 1) }'; }

declare -A t
for mb in 8 32; do
    n=$((mb * 1024 * 1024 / block))
    t[host_img_$mb]=$(time_copy "COPY B:\\SRC$mb.BIN D:\\DST$mb.BIN" "D:\\DST$mb.BIN")
    t[img_img_$mb]=$(time_copy "COPY D:\\DST$mb.BIN E:\\DST$mb.BIN" "E:\\DST$mb.BIN")
    t[img_nul_$mb]=$(time_copy "COPY D:\\DST$mb.BIN NUL" "")
    t[full_$mb]=$(time_copy "COPY B:\\SRC$mb.BIN F:\\DST$mb.BIN" "F:\\DST$mb.BIN")
    t[dd_host_img_$mb]=$(time_dd if="$m/diskettes/test/SRC$mb.BIN" of="$m/D.img" seek=64 count=$n)
    t[dd_img_img_$mb]=$(time_dd if="$m/D.img" of="$m/E.img" skip=64 seek=64 count=$n)
    t[dd_img_nul_$mb]=$(time_dd if="$m/D.img" of=/dev/null skip=64 count=$n)
done

printf '%-26s %8s %8s %8s\n' "ms (median of $repeats)" "8 MiB" "32 MiB" "32/8"
for k in host_img img_img img_nul full; do
    printf '%-26s %8s %8s %8s\n' "COPY $k" "${t[${k}_8]}" "${t[${k}_32]}" "$(ratio "${t[${k}_32]}" "${t[${k}_8]}")"
done
for k in host_img img_img img_nul; do
    printf '%-26s %8s %8s %8s\n' "dd $k" "${t[dd_${k}_8]}" "${t[dd_${k}_32]}" "$(ratio "${t[dd_${k}_32]}" "${t[dd_${k}_8]}")"
done
echo "dd/COPY at 32 MiB (target >= 0.5): host->image $(ratio "${t[dd_host_img_32]}" "${t[host_img_32]}")," \
    "image->image $(ratio "${t[dd_img_img_32]}" "${t[img_img_32]}")," \
    "image->NUL $(ratio "${t[dd_img_nul_32]}" "${t[img_nul_32]}")"
echo "two-thirds full / empty (target ~1): 8 MiB $(ratio "${t[full_8]}" "${t[host_img_8]}")," \
    "32 MiB $(ratio "${t[full_32]}" "${t[host_img_32]}")"
