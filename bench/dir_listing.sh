#!/usr/bin/env bash
# DIR of a directory of N files on a host-directory drive and on an image, through `pcsim run`
# (output to NUL), and `pcsim disk copy-in` of the N files into the image. Prints milliseconds.
# Usage: bench/dir_listing.sh BUILD_DIR [N...]   (default: 10 1000 10000)
set -euo pipefail
build=$(cd "${1:?usage: dir_listing.sh BUILD_DIR [N...]}" && pwd)
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10 1000 10000)
pcsim="$build/tools/pcsim/pcsim"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now_ms() { echo $(($(date +%s%N) / 1000000)); }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / (b > 0 ? b : 1) }'; }

printf '%8s %14s %14s %14s\n' files "DIR host dir" "DIR image" "copy-in"
for n in "${sizes[@]}"; do
    m="$work/m$n"
    mkdir -p "$m" "$work/files$n"
    "$pcsim" new "$work/default$n" >/dev/null
    cp "$work/default$n/machine.toml" "$work/profile$n.toml"
    printf '\n[[drive]]\nletter = "D"\nimage = "d.img"\n' >>"$work/profile$n.toml"
    "$pcsim" disk new --hd 64M "$m/d.img"
    "$pcsim" new --profile "$work/profile$n.toml" "$m" >/dev/null
    cp --remove-destination "$build/diskettes/setup/COMMAND.COM" "$m/diskettes/setup/COMMAND.COM"
    mkdir "$m/diskettes/test/MANY"
    for ((i = 0; i < n; i++)); do
        f=$(printf 'F%07d.TXT' "$i")
        echo "$i" >"$m/diskettes/test/MANY/$f"
        echo "$i" >"$work/files$n/$f"
    done
    "$pcsim" --machine "$m" run --clock virtual --keys '' 'A:\COMMAND.COM' /C 'MD D:\MANY' >/dev/null

    t0=$(now_ms)
    (cd "$work/files$n" && "$pcsim" disk copy-in "$m/d.img" F*.TXT '\MANY')
    copy_in=$(($(now_ms) - t0))

    dir_ms() {
        local t0
        t0=$(now_ms)
        "$pcsim" --machine "$m" run --clock virtual --keys '' 'A:\COMMAND.COM' /C "DIR $1 >NUL" >/dev/null
        echo $(($(now_ms) - t0))
    }
    host=$(dir_ms 'B:\MANY')
    image=$(dir_ms 'D:\MANY')
    printf '%8s %14s %14s %14s\n' "$n" "$host" "$image" "$copy_in"
done
