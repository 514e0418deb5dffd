#!/usr/bin/env bash
# A whole headless test-manager run over the fixture module: the key script goes to the module's
# Begin Testing with three cycles and ends there. Prints the wall time, the machine time at the end
# and the subtests that ran. Usage: bench/unattended_run.sh BUILD_DIR [clock]
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
clock=${2:-virtual}
pcsim=$build/tools/pcsim/pcsim
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$pcsim" new "$dir/m" >/dev/null
rm -f "$dir"/m/diskettes/test/*_TST.EXE  # the fixture alone, so the menu is the same in every build
cp "$build/testfw/fixture/testfw_fixture_module" "$dir/m/diskettes/test/FIX_TST.EXE"
export PCSIM_MACHINE=$dir/m
keys='Enter Enter Enter Down Enter Down Enter'  # title, language, test computer, the fixture's entry, Begin Testing
start=$(date +%s.%N)
set +e
"$pcsim" run --clock "$clock" --env FIX_DEVICES=1 --env FIX_PARAM_TEST_CYCLES=3 --keys "$keys" \
  'B:\TESTHUB.EXE' >/dev/null 2>"$dir/err"
status=$?
set -e
end=$(date +%s.%N)
machine=$("$pcsim" trace --last 1 | awk '{print $1}')
ran=$(grep -c '^run ' "$dir/m/diskettes/test/FIX.LOG" 2>/dev/null || true)
printf 'exit %s  wall %.2f s  machine time %s s  subtests run %s of 6\n' "$status" "$(echo "$end - $start" | bc)" "$machine" "${ran:-0}"
