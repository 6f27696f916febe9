#!/usr/bin/env bash
# The symbols file of the library package (cmake/libjexclient1.symbols):
# every symbol the shared library exports, with the version that first
# exported it, in the format of dpkg-gensymbols.
#
#   library_symbols.sh write LIBRARY FILE VERSION   rewrite FILE from LIBRARY (./run symbols):
#                                                   listed symbols keep their version, new
#                                                   ones get VERSION, gone ones are dropped
#   library_symbols.sh check LIBRARY FILE           exit 1, naming the difference, when
#                                                   LIBRARY exports other symbols than FILE lists
#
# Left out: the instantiations of the C++ standard library's templates that
# the compiler emits as weak symbols (std::vector<...>::_M_realloc_insert
# and the like), which come and go with the compiler and its options and are
# no part of the interface.
set -euo pipefail
mode="${1:-}"
lib="${2:-}"
file="${3:-}"
case "$mode" in
  write) [ $# -eq 4 ] || { echo "usage: $0 write LIBRARY FILE VERSION" >&2; exit 2; } ;;
  check) [ $# -eq 3 ] || { echo "usage: $0 check LIBRARY FILE" >&2; exit 2; } ;;
  *) echo "usage: $0 write LIBRARY FILE VERSION | check LIBRARY FILE" >&2; exit 2 ;;
esac
[ -f "$lib" ] || { echo "library symbols: no library $lib" >&2; exit 2; }

exported() {
  nm -D --defined-only "$lib" | awk 'NF == 3 {print $3}' |
    grep -vE '^_Z(N|NK|TV|TI|TS|ZN|ZNK|GVZN)?St|^_ZNK?9__gnu_cxx' | LC_ALL=C sort -u
}
listed() { sed -n 's/^ \([^ @]*\)@Base .*/\1/p' "$1" | LC_ALL=C sort -u; }

if [ "$mode" = write ]; then
  version="$4"
  soname="$(readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')"
  [ -n "$soname" ] || { echo "library symbols: $lib has no SONAME" >&2; exit 2; }
  # libjexclient.so.1 is in package libjexclient1.
  package="$(sed -E 's/^lib(.*)\.so\.([0-9]+)$/lib\1\2/' <<<"$soname")"
  declare -A since
  if [ -f "$file" ]; then
    while read -r symbol first; do since[$symbol]="$first"; done < <(sed -n 's/^ \([^ @]*\)@Base \(.*\)$/\1 \2/p' "$file")
  fi
  tmp="$(mktemp)"
  {
    echo "$soname $package #MINVER#"
    echo "* Build-Depends-Package: ${package%%[0-9]*}-dev"
    while read -r symbol; do echo " $symbol@Base ${since[$symbol]:-$version}"; done < <(exported)
  } >"$tmp"
  mv "$tmp" "$file"
  chmod 644 "$file"
  echo "library symbols: $(exported | wc -l) symbols of $soname written to $file"
  exit 0
fi

[ -f "$file" ] || { echo "library symbols: no symbols file $file; make it with ./run symbols" >&2; exit 1; }
added="$(LC_ALL=C comm -23 <(exported) <(listed "$file"))"
gone="$(LC_ALL=C comm -13 <(exported) <(listed "$file"))"
if [ -n "$added$gone" ]; then
  {
    echo "library symbols: $lib exports other symbols than $file lists."
    [ -z "$added" ] || { echo "Exported, not listed:"; c++filt <<<"$added" | sed 's/^/  + /'; }
    [ -z "$gone" ] || { echo "Listed, no longer exported (an incompatible change of the library's interface):"; c++filt <<<"$gone" | sed 's/^/  - /'; }
    echo "Run ./run symbols to rewrite $(basename "$file") from a fresh build, and commit it."
  } >&2
  exit 1
fi
echo "library symbols: $(listed "$file" | wc -l) symbols, as $(basename "$file") lists"
