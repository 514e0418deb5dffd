#!/usr/bin/env bash
# The 1024 x 768 direct-access picture scanned out and written as PNG (bench/direct_png_bench),
# beside pnmtopng on the same frame as PPM. Prints the milliseconds of each and their ratio.
# Target: the scan-out and PNG at most 1.5x pnmtopng's time.
# Usage: bench/direct_png.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=$(cd "${1:?usage: direct_png.sh BUILD_DIR [ROUNDS]}" && pwd)
rounds=${2:-20}
command -v pnmtopng >/dev/null || { echo "pnmtopng not found (netpbm)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ours_ms=$("$build/bench/direct_png_bench" "$work" "$rounds")
start=$(date +%s%N)
for _ in $(seq "$rounds"); do pnmtopng "$work/frame.ppm" >"$work/pnm.png" 2>/dev/null; done
theirs_ms=$(awk -v ns=$(($(date +%s%N) - start)) -v r="$rounds" 'BEGIN { printf "%.3f", ns / r / 1e6 }')
pngtopnm "$work/frame.png" | cmp -s - "$work/frame.ppm" || { echo "our PNG does not decode to the frame" >&2; exit 1; }

awk -v o="$ours_ms" -v t="$theirs_ms" 'BEGIN {
    printf "scan-out + PNG, 1024 x 768 direct access: %8.3f ms\n", o;
    printf "pnmtopng on the frame as PPM:             %8.3f ms\n", t;
    printf "ratio: %.2fx (target at most 1.5x)\n", o / t }'
