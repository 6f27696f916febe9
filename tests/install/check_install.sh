#!/usr/bin/env bash
# Installs the built library into a temporary prefix and builds the consumer
# program against it in both ways users do.
set -euo pipefail
. "$SOURCE_DIR/consumer/check_consumer.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

"$CMAKE" --install "$BUILD_DIR" --prefix "$prefix" >/dev/null
libdir="$(dirname "$(find "$prefix" -name 'libjexclient.so' | head -n1)")"
[ -n "$libdir" ] || { echo "libjexclient.so not installed"; exit 1; }
[ -f "$prefix/include/jex/JexClientLib.h" ] || { echo "umbrella header not installed"; exit 1; }

# The consumer, through the CMake package and through pkg-config.
check_consumer "$work" "$prefix" "$libdir" "$PROJECT_VERSION"

# The installed headers are the interface alone: each compiles on its own
# under the strictest warnings, none names the library's internal namespace
# or includes a header that is not installed, and none includes a header of
# the libraries the library is built on.
incdir="$prefix/include"
mapfile -t headers < <(cd "$incdir" && find jex -name '*.h' | sort)
[ "${#headers[@]}" -gt 0 ] || { echo "no headers installed"; exit 1; }
for h in "${headers[@]}"; do
  printf '#include "%s"\nint main() { return 0; }\n' "$h" > "$work/alone.cpp"
  "$CXX" -std=c++17 -Wall -Wextra -Wpedantic -Werror -fsyntax-only -I"$incdir" "$work/alone.cpp" ||
    { echo "installed header $h does not compile on its own"; exit 1; }
  if grep -nE 'detail::|namespace +jex::detail|namespace +detail' "$incdir/$h"; then
    echo "installed header $h names the internal namespace"; exit 1
  fi
  while read -r included; do
    [ -f "$incdir/$included" ] || { echo "installed header $h includes $included, which is not installed"; exit 1; }
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$incdir/$h")
  if grep -nE '#[[:space:]]*include[[:space:]]*<(pugixml|pugiconfig|openssl/|netinet/|sys/socket)' "$incdir/$h"; then
    echo "installed header $h includes a header of a library underneath"; exit 1
  fi
done
# Every installed header is part of what the umbrella headers include:
# jex/JexClientLib.h for the wire-exact interface, jex/Client.h for the
# modern one (jex/client/), which includes nothing of the other.
for umbrella in JexClientLib Client; do
  printf '#include "jex/%s.h"\n' "$umbrella" > "$work/umbrella.cpp"
  "$CXX" -std=c++17 -I"$incdir" -E -H "$work/umbrella.cpp" -o /dev/null 2> "$work/included-$umbrella.txt"
done
for h in "${headers[@]}"; do
  case "$h" in jex/client/*|jex/Client.h) umbrella=Client ;; *) umbrella=JexClientLib ;; esac
  grep -q "$incdir/$h\$" "$work/included-$umbrella.txt" ||
    { echo "installed header $h is not part of jex/$umbrella.h"; exit 1; }
done
if grep -vE "/jex/(client/[^/]+|Client|JexExport|Version)\.h\$" "$work/included-Client.txt" | grep -q "$incdir/jex/"; then
  echo "jex/Client.h includes headers of the wire-exact interface"; exit 1
fi

# The shared object exports its interface and nothing else.
symbols="$(nm -D --defined-only -C "$libdir/libjexclient.so")"
grep -q 'BrokerProxy::Heartbeat' <<<"$symbols" || { echo "interface not exported"; exit 1; }
internal="$(echo "$symbols" | grep -E '^[0-9a-f]+ [A-Za-z] (jex::detail::|\(anonymous namespace\))' || true)"
if [ -n "$internal" ]; then
  echo "internal symbols exported:"; echo "$internal" | head; exit 1
fi
soname="$(readelf -d "$libdir/libjexclient.so" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')"
[ "$soname" = "libjexclient.so.${PROJECT_VERSION%%.*}" ] || { echo "unexpected SONAME $soname"; exit 1; }
echo "installed package ok"
