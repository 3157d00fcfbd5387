#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for a given time.
#
#   tests/fuzz/run.sh [seconds per target] [target...]
#
# Default 60 seconds; targets: assembler, diagnostics, simulator,
# disassembler (all by default). The seeds (the examples, the test fixtures and tests/fuzz/corpus)
# are only read; what the fuzzers learn goes to build/fuzz/corpus/<target>,
# so a longer run later starts from there. A finding is left in build/fuzz/artifacts/<target>/ and
# makes the script fail; rerun it with
#   build/fuzz/tests/fuzz/fuzz_<target> build/fuzz/artifacts/<target>/crash-...
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(assembler diagnostics simulator disassembler)

cmake --preset fuzz > /dev/null
cmake --build --preset fuzz > /dev/null

# Sources up to a few kilobytes reach every limit of a line and of the
# table; images beyond 300 bytes add nothing but ignored bytes.
declare -A max_len=([assembler]=8192 [diagnostics]=8192 [simulator]=320 [disassembler]=320)

# Seeds are the examples and the test fixtures themselves, gathered here so
# that nothing is kept twice, plus the few inputs of tests/fuzz/corpus that
# stand nowhere else. The simulator and the disassembler share the images.
gather_seeds() {  # gather_seeds <dir> <pattern> <source dir>...
  local dir=$1 pattern=$2 src
  shift 2
  rm -rf "$dir" && mkdir -p "$dir"
  for src in "$@"; do
    find "$src" -maxdepth 1 -type f -name "$pattern" \
      -exec sh -c 'for f; do cp "$f" "$0/$(basename "$(dirname "$f")")_$(basename "$f")"; done' "$dir" {} +
  done
}
gather_seeds build/fuzz/seeds/assembler '*.asm' examples tests/fixtures/assembler \
  tests/fixtures/diagnostics tests/fixtures/disassembler tests/fuzz/corpus/assembler
gather_seeds build/fuzz/seeds/images '*.bin' examples tests/fixtures/simulator \
  tests/fixtures/disassembler tests/fuzz/corpus/images
declare -A seeds=([assembler]=assembler [diagnostics]=assembler [simulator]=images [disassembler]=images)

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
       "$work" "build/fuzz/seeds/${seeds[$t]}" > "$log" 2>&1; then
    grep -E '^Done [0-9]+ runs' "$log" || true
    grep -E 'stat::number_of_executed_units' "$log" || true
  else
    echo "fuzz_$t FAILED; last lines of $log:"
    tail -40 "$log"
    status=1
  fi
done
exit $status
