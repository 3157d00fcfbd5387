#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for a given time.
#
#   tests/fuzz/run.sh [seconds per target] [target...]
#
# Default 60 seconds; targets: assembler, simulator, disassembler (all by
# default). The seed corpora in tests/fuzz/corpus are only read; what the
# fuzzers learn goes to build/fuzz/corpus/<target>, so a longer run later
# starts from there. A finding is left in build/fuzz/artifacts/<target>/ and
# makes the script fail; rerun it with
#   build/fuzz/tests/fuzz/fuzz_<target> build/fuzz/artifacts/<target>/crash-...
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(assembler simulator disassembler)

cmake --preset fuzz > /dev/null
cmake --build --preset fuzz > /dev/null

# Sources up to a few kilobytes reach every limit of a line and of the
# table; images beyond 300 bytes add nothing but ignored bytes.
declare -A max_len=([assembler]=8192 [simulator]=320 [disassembler]=320)
# The simulator and the disassembler both start from the same images.
declare -A seeds=([assembler]=assembler [simulator]=images [disassembler]=images)

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

status=0
for t in "${targets[@]}"; do
  bin=build/fuzz/tests/fuzz/fuzz_$t
  work=build/fuzz/corpus/$t
  artifacts=build/fuzz/artifacts/$t
  log=build/fuzz/fuzz_$t.log
  mkdir -p "$work" "$artifacts"
  dict=()
  [ -f "tests/fuzz/$t.dict" ] && dict=(-dict="tests/fuzz/$t.dict")
  echo "== fuzz_$t for ${seconds}s"
  if "$bin" "${dict[@]}" -max_total_time="$seconds" -max_len="${max_len[$t]}" -timeout=10 \
       -print_final_stats=1 -artifact_prefix="$artifacts/" \
       "$work" "tests/fuzz/corpus/${seeds[$t]}" > "$log" 2>&1; then
    grep -E '^Done [0-9]+ runs' "$log" || true
    grep -E 'stat::number_of_executed_units' "$log" || true
  else
    echo "fuzz_$t FAILED; last lines of $log:"
    tail -40 "$log"
    status=1
  fi
done
exit $status
