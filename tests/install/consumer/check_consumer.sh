# Sourced by the install and package tests: check_consumer builds the
# consumer program against an installed tree in both ways users do (the
# CMake package, pkg-config), runs each build and checks that it works and
# that the headers, the library, the CMake package and pkg-config all give
# the version expected. Needs CMAKE and CXX in the environment.
#
#   check_consumer WORK PREFIX LIBDIR VERSION
#     WORK     an empty scratch folder
#     PREFIX   the installed tree's prefix (for CMAKE_PREFIX_PATH)
#     LIBDIR   the folder holding libjexclient.so and pkgconfig/
#     VERSION  the project version the tree must announce
check_consumer() {
  local work="$1" prefix="$2" libdir="$3" version="$4"
  local src
  src="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
  local out

  # 1. CMake package, asked for the version it holds.
  "$CMAKE" -S "$src" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$CXX" -DJEX_WANT_VERSION="$version" >/dev/null
  "$CMAKE" --build "$work/cmake-build" >/dev/null
  # (Outputs are captured before grep -q reads them: with pipefail, a writer
  # cut off by grep's early exit would fail the pipeline.)
  out="$(LD_LIBRARY_PATH="$libdir" "$work/cmake-build/consumer")" || { echo "$out"; return 1; }
  grep -q '^consumer ok$' <<<"$out"
  grep -qx "version $version" <<<"$out" || { echo "CMake consumer: $out, expected version $version"; return 1; }
  out="$(LD_LIBRARY_PATH="$libdir" "$work/cmake-build/modern")" || { echo "modern consumer: $out"; return 1; }
  grep -q '^modern ok$' <<<"$out"

  # The version file refuses the next major version.
  local next=$(( ${version%%.*} + 1 )).0
  if "$CMAKE" -S "$src" -B "$work/cmake-next" -DCMAKE_PREFIX_PATH="$prefix" \
       -DCMAKE_CXX_COMPILER="$CXX" -DJEX_WANT_VERSION="$next" >/dev/null 2>&1; then
    echo "the CMake package accepted a request for version $next"; return 1
  fi

  # 2. pkg-config, with its version handed to the program.
  local pc="$libdir/pkgconfig" pcversion
  pcversion="$(PKG_CONFIG_PATH="$pc" pkg-config --modversion jexclient)"
  [ "$pcversion" = "$version" ] || { echo "pkg-config announces $pcversion, expected $version"; return 1; }
  PKG_CONFIG_PATH="$pc" pkg-config --exists "jexclient >= $version" ||
    { echo "pkg-config does not satisfy jexclient >= $version"; return 1; }
  # shellcheck disable=SC2046  # the flags are meant to split
  "$CXX" -std=c++17 "$src/main.cpp" -o "$work/pc-consumer" -DJEX_PACKAGE_VERSION="\"$pcversion\"" \
    $(PKG_CONFIG_PATH="$pc" pkg-config --cflags --libs jexclient)
  out="$(LD_LIBRARY_PATH="$libdir" "$work/pc-consumer")" || { echo "$out"; return 1; }
  grep -q '^consumer ok$' <<<"$out"
  grep -qx "version $version" <<<"$out" || { echo "pkg-config consumer: $out, expected version $version"; return 1; }
}
