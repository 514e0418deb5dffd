#!/usr/bin/env bash
# Start-to-exit cost of `pcsim run` for a trivial program, beside starting and reaping a trivial
# static Linux executable the same number of times. Usage: bench/run_start.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$(cd "${1:?usage: run_start.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'int main(void){return 0;}\n' > "$work/trivial.c"
cc -O2 -static -o "$work/trivial" "$work/trivial.c"

"$build/tools/pcsim/pcsim" new "$work/m" >/dev/null
cp "$build/tools/command/pcsim_say_exit" "$work/m/diskettes/test/SAYEXIT.EXE"

elapsed() {  # runs the command $runs times, prints microseconds per run
    local start end
    start=$(date +%s%N)
    for ((i = 0; i < runs; i++)); do "$@" >/dev/null 2>&1 || true; done
    end=$(date +%s%N)
    echo $(((end - start) / runs / 1000))
}

static_us=$(elapsed "$work/trivial")
pcsim_us=$(elapsed "$build/tools/pcsim/pcsim" --machine "$work/m" run --clock virtual --keys '' 'B:\SAYEXIT.EXE' 0)
echo "trivial static executable: ${static_us} us per start and reap"
echo "pcsim run of a trivial program: ${pcsim_us} us per run"
awk -v a="$pcsim_us" -v b="$static_us" 'BEGIN { printf "ratio: %.1fx\n", a / (b > 0 ? b : 1) }'
