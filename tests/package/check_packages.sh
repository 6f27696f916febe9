#!/usr/bin/env bash
# Makes the Debian packages of a build folder with cpack (or takes the ones
# in DEB_DIR), checks their control fields and file lists, unpacks them into
# a scratch root with dpkg -x, and builds and runs the consumer program
# against that root through the CMake package and through pkg-config.
#
#   BUILD_DIR=build CMAKE=cmake CPACK=cpack CXX=c++ PROJECT_VERSION=1.0.0 \
#   WITH_BROKER=1 [DEB_DIR=folder] tests/package/check_packages.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/../install/consumer/check_consumer.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
version="$PROJECT_VERSION"
major="${version%%.*}"
arch="$(dpkg --print-architecture)"
fail() { echo "debian packages: $*" >&2; exit 1; }

if [ -z "${DEB_DIR:-}" ]; then
  "$CPACK" -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack failed"; }
  DEB_DIR="$work/packages"
fi

# The one package file of NAME (any Debian revision).
deb_of() {
  local found=("$DEB_DIR/$1_$version-"*"_$arch.deb")
  [ ${#found[@]} -eq 1 ] && [ -f "${found[0]}" ] || fail "expected one $1 package of $version in $DEB_DIR"
  echo "${found[0]}"
}
runtime_name="libjexclient$major"
names=("$runtime_name" libjexclient-dev)
[ "${WITH_BROKER:-0}" = 1 ] && names+=(jexbroker)
[ "${WITH_JEXCTL:-0}" = 1 ] && names+=(jexctl)
declare -A deb
for n in "${names[@]}"; do
  deb[$n]="$(deb_of "$n")"
  dpkg-deb -e "${deb[$n]}" "$work/control-$n"
done

field() { dpkg-deb -f "${deb[$1]}" "$2"; }
# The paths a package holds, without the leading "." (links without their target).
files_of() { dpkg-deb -c "${deb[$1]}" | awk '{print substr($6, 2)}'; }
has() { grep -qE "$2" <<<"${list[$1]}" || fail "$1 lacks a path matching $2"; }
lacks() { ! grep -qE "$2" <<<"${list[$1]}" || fail "$1 holds $(grep -E "$2" <<<"${list[$1]}" | head -1)"; }

# Control fields.
pkgversion="$(field "$runtime_name" Version)"
[[ "$pkgversion" == "$version-"* ]] || fail "$runtime_name has version $pkgversion"
for n in "${names[@]}"; do
  [ "$(field "$n" Package)" = "$n" ] || fail "${deb[$n]} is not package $n"
  [ "$(field "$n" Version)" = "$pkgversion" ] || fail "$n has version $(field "$n" Version), not $pkgversion"
  [ -n "$(field "$n" Maintainer)" ] || fail "$n has no maintainer"
  [ "$(field "$n" Description | wc -l)" -ge 2 ] || fail "$n has no long description"
done
[ "$(field "$runtime_name" Section)" = libs ] || fail "$runtime_name is not in section libs"
[ "$(field libjexclient-dev Section)" = libdevel ] || fail "libjexclient-dev is not in section libdevel"
# Runtime dependencies from the linked libraries; the development package
# needs exactly this build of the library.
grep -q 'libc6' <<<"$(field "$runtime_name" Depends)" || fail "$runtime_name does not depend on libc6"
grep -q 'libstdc++6' <<<"$(field "$runtime_name" Depends)" || fail "$runtime_name does not depend on libstdc++6"
grep -qF "$runtime_name (= $pkgversion)" <<<"$(field libjexclient-dev Depends)" ||
  fail "libjexclient-dev does not depend on $runtime_name (= $pkgversion)"
if [ "${WITH_BROKER:-0}" = 1 ]; then
  grep -q 'libc6' <<<"$(field jexbroker Depends)" || fail "jexbroker has no library dependencies"
fi
# The library package tells dpkg-shlibdeps which package provides the SONAME.
grep -qx "libjexclient $major $runtime_name (>= $pkgversion)" "$work/control-$runtime_name/shlibs" ||
  fail "unexpected shlibs file: $(cat "$work/control-$runtime_name/shlibs")"

# File lists.
declare -A list
for n in "${names[@]}"; do list[$n]="$(files_of "$n")"; done
lib='^/usr/lib/([a-z0-9_]+-linux-gnu[a-z0-9_]*/)?'
has "$runtime_name" "${lib}libjexclient\\.so\\.$major\$"
has "$runtime_name" "${lib}libjexclient\\.so\\.$version\$"
lacks "$runtime_name" "${lib}libjexclient\\.so\$|^/usr/include/|/cmake/|/pkgconfig/"
has libjexclient-dev '^/usr/include/jex/JexClientLib\.h$'
has libjexclient-dev '^/usr/include/jex/Version\.h$'
has libjexclient-dev "${lib}libjexclient\\.so\$"
has libjexclient-dev "${lib}cmake/JexClient/JexClientConfig\\.cmake\$"
has libjexclient-dev "${lib}cmake/JexClient/JexClientConfigVersion\\.cmake\$"
has libjexclient-dev "${lib}cmake/JexClient/JexClientTargets\\.cmake\$"
has libjexclient-dev "${lib}pkgconfig/jexclient\\.pc\$"
lacks libjexclient-dev "libjexclient\\.so\\.|^/usr/bin/"
if [ "${WITH_BROKER:-0}" = 1 ]; then
  has jexbroker '^/usr/bin/jexbroker$'
  lacks jexbroker 'libjexclient|^/usr/include/'
fi
if [ "${WITH_JEXCTL:-0}" = 1 ]; then
  has jexctl '^/usr/bin/jexctl$'
  has jexctl '^/usr/share/man/man1/jexctl\.1\.gz$'
  has jexctl '^/usr/share/bash-completion/completions/jexctl$'
  grep -qF "$runtime_name (= $pkgversion)" <<<"$(field jexctl Depends)" || fail "jexctl does not depend on $runtime_name"
fi
for n in "${names[@]}"; do
  has "$n" "^/usr/share/doc/$n/copyright\$"
  lacks "$n" '^/usr/local/|^/usr/etc/'
  # Every file under /etc is a conffile, and nothing else is.
  etc="$(grep -E '^/etc/.*[^/]$' <<<"${list[$n]}" | sort || true)"
  conf="$(sort "$work/control-$n/conffiles" 2>/dev/null || true)"
  [ "$etc" = "$conf" ] || fail "$n: conffiles ($conf) differ from its files under /etc ($etc)"
done
# No file in two packages (dpkg would refuse to install the second).
shared="$(for n in "${names[@]}"; do grep -v '/$' <<<"${list[$n]}"; done | sort | uniq -d)"
[ -z "$shared" ] || fail "files in more than one package: $shared"

# The library package: dpkg runs ldconfig through its trigger, no maintainer
# script does; its symbols file is the one of the source tree.
grep -qx 'activate-noawait ldconfig' "$work/control-$runtime_name/triggers" 2>/dev/null ||
  fail "$runtime_name has no ldconfig trigger"
for n in "${names[@]}"; do
  for script in preinst postinst prerm postrm; do
    [ ! -e "$work/control-$n/$script" ] || fail "$n has a $script script"
  done
done
[ -f "$work/control-$runtime_name/symbols" ] || fail "$runtime_name has no symbols file"
if [ -n "${SYMBOLS_FILE:-}" ]; then
  cmp -s "$SYMBOLS_FILE" "$work/control-$runtime_name/symbols" || fail "the symbols file of $runtime_name is not $SYMBOLS_FILE"
fi
for n in "${names[@]}"; do has "$n" "^/usr/share/doc/$n/changelog\\.Debian\\.gz\$"; done
if [ "${WITH_BROKER:-0}" = 1 ]; then
  has jexbroker '^/usr/share/man/man1/jexbroker\.1\.gz$'
fi

# lintian, where installed, judges the packages: nothing at its default level
# (no error, no warning).
# A tree configured for another prefix than /usr (the test in build/) puts
# the library and its pkg-config file into /usr/lib rather than Debian's
# multiarch folder, which lintian rightly notes; ./run package builds for /usr.
if command -v lintian >/dev/null; then
  suppress=()
  grep -q '^/usr/lib/pkgconfig/' <<<"${list[libjexclient-dev]}" &&
    suppress=(--suppress-tags pkg-config-unavailable-for-cross-compilation)
  # (Its own note on running as root is no finding about the packages.)
  lintian_out="$(lintian --no-cfg "${suppress[@]}" "${deb[@]}" 2>&1 |
    grep -vx 'running with root privileges is not recommended!')" || true
  [ -z "$lintian_out" ] || fail "lintian: $lintian_out"
  echo "debian packages: lintian $(lintian --version | awk '{print $2}') finds nothing"
else
  echo "debian packages: lintian is not installed; not run"
fi

# Unpack into a scratch root and build against it.
root="$work/root"
for n in "${names[@]}"; do dpkg -x "${deb[$n]}" "$root"; done
libdir="$(dirname "$(find "$root" -name libjexclient.so | head -n1)")"
[ -f "$libdir/libjexclient.so" ] || fail "no libjexclient.so in the unpacked root"
mkdir "$work/consumer"
# The pkg-config file names the system's paths (pkg-config leaves out its
# own folders then); the consumer finds them below the scratch root.
grep -qx 'prefix=/usr' "$libdir/pkgconfig/jexclient.pc" || fail "jexclient.pc: $(head -1 "$libdir/pkgconfig/jexclient.pc")"
check_consumer "$work/consumer" "$root/usr" "$libdir" "$version" "$root"
if [ "${WITH_BROKER:-0}" = 1 ]; then
  "$root/usr/bin/jexbroker" --help >/dev/null || fail "the packaged jexbroker does not start"
fi
if [ "${WITH_JEXCTL:-0}" = 1 ]; then
  LD_LIBRARY_PATH="$libdir" "$root/usr/bin/jexctl" --help >/dev/null || fail "the packaged jexctl does not start"
fi
echo "debian packages ok: ${names[*]} $pkgversion"
