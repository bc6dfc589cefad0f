#!/usr/bin/env bash
# Fails when libplatform.so exports more than the layer's interface (a symbol
# of the layer's inside marked for its tests, or a standard library template
# instantiation), or when kestrel.so needs ALSA itself instead of reaching
# audio through the layer.
#   check_exports.sh <libplatform.so> <kestrel.so>
set -euo pipefail
platform_lib="$1"
kestrel_lib="$2"
status=0

leaked=$(nm -D --defined-only "$platform_lib" | awk '{print $3}' |
  grep -E 'B11for_testing|^_ZN?K?St|^_ZT[ISV]N?St|^_ZZN?K?St' || true)
if [[ -n "$leaked" ]]; then
  echo "$platform_lib exports what is not the layer's interface:"
  echo "$leaked" | c++filt | head -20
  status=1
fi

if readelf -d "$kestrel_lib" | grep -q 'NEEDED.*libasound'; then
  echo "$kestrel_lib links ALSA; the layer owns the audio devices"
  status=1
fi

count=$(nm -D --defined-only "$platform_lib" | wc -l)
echo "$platform_lib exports $count symbols"
exit $status
