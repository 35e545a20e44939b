#!/bin/bash
# Saves an Ardour session holding the plug-in with values set from the host, reopens it in a
# new process and checks that every value came back (within half a step of its parameter).
# Needs Debian's ardour (apt-get install ardour); not part of `make test`.
#   tests/ardour/reopen.sh path/to/Knobforge-Reruzov.vst3
set -euo pipefail

bundle=$(realpath "${1:?the VST3 bundle}")
here=$(dirname "$(realpath "$0")")
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

# A home of its own: the dummy audio backend shown, VST3 plug-ins looked for, the bundle scanned.
mkdir -p "$home/.config/ardour7" "$home/.vst3"
cat > "$home/.config/ardour7/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="use-vst3" value="1"/>
  </Config>
</Ardour>
XML
cp -r "$bundle" "$home/.vst3/"
export HOME=$home KF_SESSION=$home/session KF_VALUES=$here/values.lua
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$home/.vst3/$(basename "$bundle")"

ardour7-lua "$here/save.lua" > "$home/save.log" 2>&1 || { cat "$home/save.log"; exit 1; }
ardour7-lua "$here/load.lua" 2>&1 | grep '^value ' | tee "$home/values.txt"

# Each line: value <index> "<title>" <saved> <reopened>.
awk '{ d = $NF - $(NF-1); if (d < 0) d = -d; if (d > 0.5 / 127 + 1e-4) { bad++; print "lost:", $0 } }
     END { if (NR != 3) { print "values read: " NR; exit 1 } exit bad > 0 }' "$home/values.txt"
echo "all values came back"
