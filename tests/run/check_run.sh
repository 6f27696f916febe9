#!/usr/bin/env bash
# Checks ./run's command-line handling and the summary of ./run test.
#   tests/run/check_run.sh PATH/TO/run
set -uo pipefail
RUN="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "run script: $*" >&2; failures=$((failures + 1)); }

# Command lines ./run does not know exit with 2 and the usage of ./run on
# standard error, before anything is installed or built.
while IFS= read -r line; do
  read -r -a args <<<"$line"
  rc=0
  "$RUN" "${args[@]}" >"$work/out" 2>"$work/err" </dev/null || rc=$?
  [ "$rc" -eq 2 ] || fail "./run $line exited with $rc, not 2"
  grep -q '^usage: \./run COMMAND' "$work/err" || fail "./run $line did not print the usage of ./run"
  [ ! -s "$work/out" ] || fail "./run $line wrote to standard output: $(head -1 "$work/out")"
done <<'CASES'
tset
--bogus
demo --bogus
demo --keep --bogus
test extra
fuzz 0
fuzz ten
fuzz 10 20
build notasetting
help me
CASES
"$RUN" help >"$work/out" 2>&1 || fail "./run help failed"
grep -q '^usage: \./run COMMAND' "$work/out" || fail "./run help printed no usage"

# The summary: ./run sourced, its sections' work replaced by stand-ins that
# print what ctest and the fuzz runner print. Every test counts, a failed
# fuzz target counts, a build that fails before its tests counts once.
summary() { # expected-exit expected-summary fast stand-ins...
  local want_rc="$1" want="$2" fast="$3"
  shift 3
  local rc=0
  (
    export TSAN_BUILD_DIR="$work/tsan" ASAN_BUILD_DIR="$work/asan" BUILD_DIR="$work/build" JEX_FAST="$fast"
    # shellcheck source=/dev/null
    . "$RUN"
    set +e
    cmd_setup() { :; }
    eval "$@"
    cmd_test
  ) >"$work/summary" 2>&1 || rc=$?
  local got
  got="$(grep -E '^summary: [0-9]+ passed, [0-9]+ failed$' "$work/summary")"
  [ "$got" = "$want" ] || { fail "expected \"$want\", got \"$got\""; cat "$work/summary" >&2; }
  [ "$(grep -cE '[0-9]+ passed, [0-9]+ failed' "$work/summary")" -eq 1 ] || fail "more than one summary line"
  if [ "$want_rc" = 0 ]; then
    [ "$rc" -eq 0 ] || fail "exit $rc for \"$want\""
  else
    [ "$rc" -ne 0 ] || fail "exit 0 for \"$want\""
  fi
  [ "$(tail -n 2 "$work/summary" | head -n 1)" = "$want" ] || fail "the summary is not the second last line"
}
passing='ctest_section() { echo "100% tests passed, 0 tests failed out of 325"; }
  fuzz_with_progress() { printf "%s\n" "fuzz_http_reply         30s      1234     88      99      10         0  clean" \
    "fuzz_envelope           30s      1234     88      99      10         0  clean"; }
  tsan_steps() { echo "100% tests passed, 0 tests failed out of 3"; }
  asan_ctest_section() { echo "100% tests passed, 0 tests failed out of 322"; }'
summary 0 "summary: 652 passed, 0 failed" 0 "$passing"
summary 0 "summary: 325 passed, 0 failed" 1 "$passing"
summary 1 "summary: 645 passed, 5 failed" 0 "$passing"'
  ctest_section() { echo "99% tests passed, 2 tests failed out of 325"; return 8; }
  fuzz_with_progress() { printf "%s\n" "fuzz_http_reply         30s      1234     88      99      10         1  FAILED (exit 1)" \
    "fuzz_envelope           30s      1234     88      99      10         0  clean"; return 1; }
  tsan_steps() { echo "error: the build failed"; return 2; }
  asan_ctest_section() { echo "100% tests passed, 0 tests failed out of 322"; echo "but it crashed afterwards"; return 1; }'
grep -q '^sections: ctest build/ (323 of 325 passed), fuzz targets (1 of 2 passed), TSan ctest tsan/ (0 of 1 passed), ASan ctest asan/ (321 of 322 passed)$' \
  "$work/summary" || fail "unexpected sections line: $(tail -n 1 "$work/summary")"

[ "$failures" -eq 0 ] || exit 1
echo "run script ok"
