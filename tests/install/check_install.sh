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

# The shared object exports its interface and nothing else.
symbols="$(nm -D --defined-only -C "$libdir/libjexclient.so")"
grep -q 'BrokerProxy::Heartbeat' <<<"$symbols" || { echo "interface not exported"; exit 1; }
# The guard that builds the parameter-type constants is the one internal
# class host code instantiates (from the header), so it is exported.
internal="$(echo "$symbols" | grep -E '^[0-9a-f]+ [A-Za-z] (jex::detail::|\(anonymous namespace\))' |
            grep -v 'jex::detail::ParameterTypeConstantsUser::' || true)"
if [ -n "$internal" ]; then
  echo "internal symbols exported:"; echo "$internal" | head; exit 1
fi
soname="$(readelf -d "$libdir/libjexclient.so" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')"
[ "$soname" = "libjexclient.so.${PROJECT_VERSION%%.*}" ] || { echo "unexpected SONAME $soname"; exit 1; }
echo "installed package ok"
