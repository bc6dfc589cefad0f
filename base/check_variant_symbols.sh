#!/usr/bin/env bash
# Fails when the core's base (the archive given) defines a symbol another
# object could bind to outside its variant namespace kestrel_variant:
# strong global symbols, and weak ones other than instantiations of the
# standard library's templates, runtime type records and clang's terminate
# helper (the same in every binary). The sanitizer's markers of our variables carry the variant in
# their names. Type records of function types (_ZTI/_ZTS followed by F,
# which clang's function sanitizer emits for each signature it checks) name
# only their parameter and result types: one naming a type of ours carries
# kestrel_variant in its name, so the two variants' records never meet, and
# the rest are the same in every binary.
set -euo pipefail
archive="$1"
outside=$(nm --defined-only "$archive" |
  awk '$2 ~ /^[TDBRWV]$/ { print $2 " " $3 }' |
  grep -vE '^[WV] _ZT[IS](Do)?F' |
  c++filt |
  grep -v 'kestrel_variant::' |
  grep -vE '^[WV] .*(std::|__gnu_cxx::|DW\.ref\.__gxx_personality_v0|DW\.ref\._ZTIN10__cxxabiv1|__clang_call_terminate|operator (new|delete)\(.*void\*)' |
  grep -vE '__odr_asan\._ZN15kestrel_variant' || true)
if [ -n "$outside" ]; then
  echo "symbols of the core's base outside kestrel_variant:"
  echo "$outside" | sort -u | head -50
  exit 1
fi
echo "every symbol of $(basename "$archive") is in kestrel_variant"
