#!/usr/bin/env bash
# The README as a new user meets it: its C++ code builds against an
# installed copy of the library with the command lines it shows, its program
# runs against the broker of the demo and prints what the README says, and
# its table of list operations names every list operation of the library
# with the class its entries are created as.
#
# Environment: SOURCE_DIR (the project), BUILD_DIR (a build tree with the
# library, the broker and the examples), CMAKE, CXX.
#
# 1. Every ```cpp block of README.md is one source file. The one with main()
#    is the program: it is built with the README's pkg-config command line
#    (which must print nothing) and with its CMake lines, the others are
#    compiled alone with -Wall -Wextra -Werror.
# 2. The table of list operations is compared with the outList calls of
#    jex/proxy/*Operations.cpp.
# 3. examples/demo.sh --keep starts a broker and runs the demo; the program
#    then runs as user alice against service uppercase while examples/serve
#    serves it, and its standard output must be the ```text block that
#    follows the program. The broker is stopped
#    (by its process id) and its folder removed on every exit.
set -euo pipefail

README="$SOURCE_DIR/README.md"
work="$(mktemp -d)"
broker_pid=""
broker_dir=""
cleanup() {
  if [ -n "${serve_pid:-}" ]; then kill -TERM "$serve_pid" 2>/dev/null || true; wait "$serve_pid" 2>/dev/null || true; fi
  if [ -n "$broker_pid" ]; then
    kill -TERM "$broker_pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$broker_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$broker_pid" 2>/dev/null || true
  fi
  case "$broker_dir" in */jexdemo.*) rm -rf "$broker_dir" ;; esac
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "readme: $*" >&2; exit 1; }

# --- 1. the code blocks -------------------------------------------------------
awk -v dir="$work" '
  /^```cpp[ \t]*$/ { n++; file = sprintf("%s/block%d.cpp", dir, n); inside = 1; next }
  /^```/ && inside { inside = 0; close(file); next }
  inside { print > file }
' "$README"
blocks=("$work"/block*.cpp)
[ -e "${blocks[0]}" ] || fail "no C++ code block found"
program=""
for b in "${blocks[@]}"; do
  if grep -q '^int main(' "$b"; then
    [ -z "$program" ] || fail "more than one block defines main()"
    program="$b"
  fi
done
[ -n "$program" ] || fail "no block defines main()"
cp "$program" "$work/jexapp.cpp"

"$CMAKE" --install "$BUILD_DIR" --prefix "$work/prefix" >/dev/null
pc="$(find "$work/prefix" -name jexclient.pc | head -n1)"
[ -n "$pc" ] || fail "jexclient.pc not installed"
export PKG_CONFIG_PATH
PKG_CONFIG_PATH="$(dirname "$pc")"

# The README's command line, as shown (its continuation lines joined).
line="$(awk '/^    g\+\+ -std=c\+\+17/ { keep = 1 } keep { sub(/^    /, ""); printf "%s", $0; if ($0 !~ /\\$/) exit; printf "\n" }' "$README")"
[ -n "$line" ] || fail "no g++ command line in the README"
line="${line//\\$'\n'/ }"
out="$(cd "$work" && bash -c "$line" 2>&1)" || { echo "$out"; fail "the README's command line failed: $line"; }
[ -z "$out" ] || { echo "$out"; fail "the README's command line printed warnings: $line"; }
[ -x "$work/jexapp" ] || fail "the README's command line made no jexapp"

for b in "${blocks[@]}"; do
  [ "$b" = "$program" ] && continue
  # shellcheck disable=SC2046  # the flags are meant to split
  "$CXX" -std=c++17 -Wall -Wextra -Werror $(pkg-config --cflags jexclient) -c "$b" -o "${b%.cpp}.o" ||
    fail "$(basename "$b") of the README does not compile"
done

# The CMake lines: a project around the README's cmake block; the program it
# builds runs without LD_LIBRARY_PATH (it answers a wrong command line with 2).
mkdir "$work/cmake-app"
cp "$program" "$work/cmake-app/jexapp.cpp"
{
  echo "cmake_minimum_required(VERSION 3.16)"
  echo "project(JexApp LANGUAGES CXX)"
  echo "set(CMAKE_CXX_STANDARD 17)"
  echo "add_executable(app jexapp.cpp)"
  awk '/^```cmake[ \t]*$/ { inside = 1; next } /^```/ && inside { exit } inside { print }' "$README"
} > "$work/cmake-app/CMakeLists.txt"
"$CMAKE" -S "$work/cmake-app" -B "$work/cmake-app/build" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_CXX_COMPILER="$CXX" >/dev/null || fail "the README's CMake lines do not configure"
"$CMAKE" --build "$work/cmake-app/build" >/dev/null || fail "the README's CMake lines do not build"
status=0
env -u LD_LIBRARY_PATH "$work/cmake-app/build/app" >/dev/null 2>&1 || status=$?
[ "$status" = 2 ] || fail "the CMake-built program did not run by itself (exit status $status)"

# --- 2. the table of list operations -------------------------------------------
from_code="$(awk '
  match($0, /BrokerProxy::[A-Za-z]+\(/) { op = substr($0, RSTART + 13, RLENGTH - 14) }
  /\.outList\(/ {
    rest = substr($0, index($0, ".outList("))
    n = split(rest, q, "\"")
    cls = q[6]
    if (cls == "string") cls = "JexString"
    print op, cls
  }' "$SOURCE_DIR"/jex/proxy/*Operations.cpp | sort)"
from_readme="$(sed -n 's/^| `\([A-Za-z]*\)`\( ([^)]*)\)\{0,1\} | `\([A-Za-z]*\)` |$/\1 \3/p' "$README" | sort)"
[ -n "$from_code" ] || fail "no outList call found in jex/proxy"
if [ "$from_code" != "$from_readme" ]; then
  diff <(echo "$from_code") <(echo "$from_readme") || true
  fail "the README's table of list operations differs from the operations (< code, > README)"
fi

# --- 3. the program against the demo's broker ----------------------------------
expected="$(awk '
  /^```cpp[ \t]*$/ { inside = 1; next }
  /^```/ && inside { inside = 0; if (main) after = 1; next }
  inside && /^int main\(/ { main = 1 }
  after && /^```text[ \t]*$/ { text = 1; next }
  text && /^```/ { exit }
  text { print }' "$README")"
[ -n "$expected" ] || fail "no text block with the program's output after the program"

demo_out="$("$SOURCE_DIR/examples/demo.sh" "$BUILD_DIR" --keep 2>&1)" || { echo "$demo_out"; fail "the demo failed"; }
broker_pid="$(sed -n 's/.*stop it with: kill \([0-9][0-9]*\) .*/\1/p' <<<"$demo_out")"
broker_dir="$(sed -n 's/.*stop it with: kill [0-9]* && rm -rf \(.*\)$/\1/p' <<<"$demo_out")"
url="$(sed -n 's/.*jexbroker keeps running at \(http:.*\)$/\1/p' <<<"$demo_out")"
[ -n "$broker_pid" ] && [ -n "$url" ] && [ -s "$broker_dir/user-password" ] ||
  { echo "$demo_out"; fail "the demo did not say where its broker runs"; }

# examples/serve serves the program's one job; the program's standard
# output is compared (its progress lines go to standard error).
serve_pid=""
JEX_PASSWORD_FILE="$broker_dir/user-password" "$BUILD_DIR/examples/serve" "$url" alice uppercase p1 1 60 \
  > "$work/serve.out" 2>&1 &
serve_pid=$!
out="$(JEX_PASSWORD="$(cat "$broker_dir/user-password")" "$work/jexapp" "$url" alice uppercase 2> "$work/jexapp.err")" ||
  { echo "$out"; cat "$work/jexapp.err" "$work/serve.out"; fail "the README's program failed"; }
wait "$serve_pid" || { cat "$work/serve.out"; fail "examples/serve failed"; }
serve_pid=""
if [ "$out" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$out") || true
  fail "the program printed other lines than the README shows (< README, > program)"
fi
echo "readme: ${#blocks[@]} C++ blocks built, the list table matches, the program printed what the README shows"
