#!/usr/bin/env bash
# KBD_TST /N, MOU_TST /N and MON_TST /N on a new default machine: each run's wall time in virtual
# time (target: under 2 s each, for seconds of machine time; there is no rival tool on Linux),
# then KBD_TST /N and MOU_TST /N on the real clock, whose controller waits must hold there too
# (each passes; a loaded host can stretch the wall time, the figures show by how much).
# Usage: bench/input_modules.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$(cd "${1:?usage: input_modules.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-3}
pcsim="$build/tools/pcsim/pcsim"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$pcsim" new "$work/m" >/dev/null
export PCSIM_MACHINE=$work/m

run_one() {  # clock program: prints "exit wall-seconds"
    local start end status
    start=$(date +%s%N)
    set +e
    "$pcsim" run --clock "$1" "$2" /N >"$work/out" 2>&1
    status=$?
    set -e
    end=$(date +%s%N)
    awk -v s="$status" -v ns=$((end - start)) 'BEGIN { printf "%s %.3f\n", s, ns / 1e9 }'
}

for program in KBD_TST MOU_TST MON_TST; do
    best=""
    for ((i = 1; i <= runs; i++)); do
        read -r status wall < <(run_one virtual "B:\\$program.EXE")
        [[ $status == 0 ]] || { echo "$program /N failed ($status):" >&2; cat "$work/out" >&2; exit 1; }
        if [[ -z $best ]] || awk -v a="$wall" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$wall; fi
    done
    echo "$program /N (virtual time): best $best s wall of $runs runs (target under 2 s)"
done

for program in KBD_TST MOU_TST; do
    read -r status wall < <(run_one real "B:\\$program.EXE")
    [[ $status == 0 ]] || { echo "$program /N on the real clock failed ($status):" >&2; cat "$work/out" >&2; exit 1; }
    echo "$program /N (real clock): passed, $wall s wall"
done
