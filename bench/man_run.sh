#!/usr/bin/env bash
# man_tst /N with all sixteen subtests (DMAFUN and CONFIG, off by default, chosen by their
# variables), headless in virtual time on a new default machine whose A: holds a 1.44 MB image for
# DMAFUN. Prints the exit status, the wall time and the machine time.
# Usage: bench/man_run.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
pcsim=$build/tools/pcsim/pcsim
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$pcsim" new "$dir/m" >/dev/null
export PCSIM_MACHINE=$dir/m
"$pcsim" disk new --size 1440K "$dir/a.img" >/dev/null
"$pcsim" disk insert A: "$dir/a.img" >/dev/null
start=$(date +%s.%N)
set +e
"$pcsim" run --clock virtual --env MAN_SUBTEST_DMAFUN=Y --env MAN_SUBTEST_CONFIG=Y 'B:\MAN_TST.EXE' /N \
    >/dev/null 2>"$dir/err"
status=$?
set -e
end=$(date +%s.%N)
machine=$("$pcsim" trace --last 1 | awk '{print $1}')
printf 'exit %s  wall %.2f s  machine time %s s\n' "$status" "$(echo "$end - $start" | bc)" "$machine"
