#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target, one target after the
# other, each with one or more workers at once.
#
#   tests/fuzz/run.sh [-j workers] [-runs executions] [seconds per target] [target...]
#
# Default: one worker, 60 seconds; targets: assembler, diagnostics,
# simulator, disassembler, cases, lsp, lsp_sessions, debugger, web_link (all
# by default). -j N (or --workers N) runs N workers of each
# target side by side on one shared corpus. -runs N ends a target after N
# executions in all (shared out among its workers), or at the time limit if
# that comes first; a time of 0 means none. The seeds (the examples, the test
# fixtures and tests/fuzz/corpus) are only read; what the fuzzers learn goes
# to build/fuzz/corpus/<target>, so a longer run later starts from there.
# A finding is left in build/fuzz/artifacts/<target>/ and makes the script
# fail; rerun it with
#   build/fuzz/tests/fuzz/fuzz_<target> build/fuzz/artifacts/<target>/crash-...
# Each target prints its executions (all workers together) and each
# worker's rate.
set -euo pipefail
cd "$(dirname "$0")/../.."

usage() {
  echo "usage: $0 [-j workers] [-runs executions] [seconds per target] [assembler|diagnostics|simulator|disassembler|cases|lsp|lsp_sessions|debugger|web_link ...]" >&2
  exit 2
}

workers=1
runs=0
seconds=60
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    -j | --workers) [ $# -ge 2 ] || usage; workers=$2; shift 2 ;;
    -j[0-9]*) workers=${1#-j}; shift ;;
    -runs | --runs) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
    assembler | diagnostics | simulator | disassembler | cases | lsp | lsp_sessions | debugger | web_link) targets+=("$1"); shift ;;
    *[!0-9]* | '') usage ;;
    *) seconds=$1; shift ;;
  esac
done
case $workers in '' | *[!0-9]* | 0) usage ;; esac
case $runs in '' | *[!0-9]*) usage ;; esac
[ ${#targets[@]} -gt 0 ] || targets=(assembler diagnostics simulator disassembler cases lsp lsp_sessions debugger web_link)
[ "$seconds" -gt 0 ] || [ "$runs" -gt 0 ] || { echo "$0: no time and no -runs: the run would never end" >&2; exit 2; }

cmake --preset fuzz > /dev/null
cmake --build --preset fuzz > /dev/null

# Sources of 2 KiB reach every limit of the language (a 99-character line,
# 50 symbols, more than 256 bytes of code: 257 lines of "RET" take 1 KiB);
# longer ones only cost time. Images beyond 300 bytes add nothing but
# ignored bytes.
# Cases files of 4 KiB hold every key several times over, and links and
# exercises of 4 KiB every shape of key, bundle and cases file; the debugger
# target reads at most 8 command lines, which 256 bytes hold. zorviLSP's
# sessions ask about one place in their source, and a source of 1 KiB holds
# every kind of line many times over (the language's limits are the
# assembler's targets' business); 1 KiB of raw bytes holds several framed
# messages.
declare -A max_len=([assembler]=2048 [diagnostics]=2048 [simulator]=320 [disassembler]=320 [cases]=4096 [lsp]=1024 [lsp_sessions]=1024
                   [debugger]=256 [web_link]=4096)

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
gather_seeds build/fuzz/seeds/cases '*.toml' examples/exercises/sum_table examples/exercises/max_table tests/fuzz/corpus/cases
# zorviLSP's targets take messages (raw, or a request behind a choosing
# byte) and sessions (4 choosing bytes, then a source): tests/fuzz/corpus/lsp
# and lsp_sessions.
gather_seeds build/fuzz/seeds/lsp '*' tests/fuzz/corpus/lsp
gather_seeds build/fuzz/seeds/lsp_sessions '*' tests/fuzz/corpus/lsp_sessions examples
gather_seeds build/fuzz/seeds/debugger '*.cmd' tests/debugger/transcripts
# The links and exercises: the worked exercises' cases files and the few
# links and bundles of tests/fuzz/corpus/web_link.
gather_seeds build/fuzz/seeds/web_link '*' examples/exercises/sum_table examples/exercises/max_table tests/fuzz/corpus/web_link
declare -A seeds=([assembler]=assembler [diagnostics]=assembler [simulator]=images [disassembler]=images [cases]=cases [lsp]=lsp [lsp_sessions]=lsp_sessions
                  [debugger]=debugger [web_link]=web_link)

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

# The value of a final statistic of libFuzzer in a log, or 0.
stat() {  # stat <name> <log>
  sed -n "s/^stat::$1: *\([0-9]*\).*/\1/p" "$2" | tail -1 | grep . || echo 0
}

status=0
for t in "${targets[@]}"; do
  bin=build/fuzz/tests/fuzz/fuzz_$t
  work=build/fuzz/corpus/$t
  artifacts=build/fuzz/artifacts/$t
  logs=build/fuzz/logs/$t
  mkdir -p "$work" "$artifacts" "$logs"
  rm -f "$logs"/worker-*.log
  # A corpus left by earlier runs is first cut down to the inputs that each
  # add coverage: thousands of others only slow every execution down, since
  # libFuzzer weighs what each run covers against the whole corpus.
  if [ -n "$(ls -A "$work")" ]; then
    rm -rf "$work.merged" && mkdir -p "$work.merged"
    if "$bin" -merge=1 -max_len="${max_len[$t]}" "$work.merged" "$work" > "$logs/merge.log" 2>&1; then
      rm -rf "$work" && mv "$work.merged" "$work"
    else
      rm -rf "$work.merged"
    fi
  fi
  extra=()
  dict=tests/fuzz/${t%_sessions}.dict
  [ -f "$dict" ] && extra=(-dict="$dict")
  # The diagnostics walk every line and every character of a source several
  # times over: with hit counts as features, each longer loop counts as new,
  # so the corpus filled with long sources (1,900 inputs, 1.6 MB after two
  # minutes) and libFuzzer's bookkeeping of their features took most of the
  # time, at about 1,500 executions a second. Edges alone reach the same
  # coverage in the same time (3,264 edges against 3,276) with a corpus of
  # 300 short inputs, at about 6,300 executions a second. zorviLSP's targets
  # read whole sources too, and the same holds there. The cases reader walks
  # its text a character at a time: with hit counts its corpus grew to 555
  # inputs of 500 KB in two minutes and the rate fell below 10,000 a second;
  # edges alone reached more of the reader (2,743 edges against 2,599) with
  # 283 inputs, at about 18,000.
  case $t in diagnostics | lsp | lsp_sessions | cases) extra+=(-use_counters=0) ;; esac
  limits=(-max_total_time="$seconds")
  [ "$runs" -gt 0 ] && limits+=(-runs=$(((runs + workers - 1) / workers)))
  limit="${seconds}s"
  [ "$seconds" -gt 0 ] || limit="no time limit"
  [ "$runs" -gt 0 ] && limit+=", $runs executions"
  echo "== fuzz_$t: $workers worker(s), $limit"
  pids=()
  for w in $(seq 1 "$workers"); do
    "$bin" "${extra[@]}" "${limits[@]}" -max_len="${max_len[$t]}" -timeout=10 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" \
      "$work" "build/fuzz/seeds/${seeds[$t]}" > "$logs/worker-$w.log" 2>&1 &
    pids+=($!)
  done
  total=0
  rates=()
  for w in $(seq 1 "$workers"); do
    log=$logs/worker-$w.log
    if wait "${pids[$((w - 1))]}"; then
      total=$((total + $(stat number_of_executed_units "$log")))
      rates+=("$(stat average_exec_per_sec "$log")")
    else
      echo "fuzz_$t worker $w FAILED; last lines of $log:"
      tail -40 "$log"
      status=1
    fi
  done
  echo "fuzz_$t: $total executions; executions per second per worker: ${rates[*]:-none}"
done
exit $status
