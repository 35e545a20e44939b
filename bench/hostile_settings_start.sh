#!/bin/bash
# The standalone started on settings files made to be slow to read: each of its properties files
# (the settings, the start-up choices, the window's audio set-up) gets a megabyte of hostile
# values (one value of 100,000 character entities, 10,000 values full of entities, an element of
# 10,000 attribute names never seen), written as the program writes its files. Measures the time
# from process start to the window's first paint (median of RUNS launches), then checks that every
# hostile value is still in its file, as it was. Needs a display (run it under xvfb-run) and
# python3. Exits 1 when the start takes a second or more, or a value was lost or changed.
#
# SIZE scales the hostile items (1 by default; 0.1 for a brief run).
set -euo pipefail

app=${1:?usage: hostile_settings_start.sh <path to the standalone>}
runs=${RUNS:-5}
size=${SIZE:-1}
goal_start_ms=1000

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
stamp=$home/first-paint
source "$(dirname "$0")/first_paint.sh"

# One launch: prints the ms to first paint (to the exit without a stamp).
launch() { first_paint "$app" 120 | cut -d' ' -f1; }

# The first start writes the files; the runs start on them made hostile.
clean_ms=$(launch)
mapfile -t files < <(find "$home/.config" -type f \( -name '*.properties' -o -name '*.settings' -o -name '*.startup' \))
(( ${#files[@]} > 0 )) || { echo "the standalone wrote no settings file"; exit 1; }

# Adds the hostile values to each file and keeps what they should read as beside it.
python3 - "$size" "${files[@]}" <<'EOF'
import json, sys
import xml.etree.ElementTree as ET

size = float(sys.argv[1])
entities = int(100000 * size)
values = int(10000 * size)

def hostile():
    long_text = "".join("&#233;" if i % 2 == 0 else "&amp;" for i in range(entities))
    long_value = "".join("\u00e9" if i % 2 == 0 else "&" for i in range(entities))
    entries = [("bench_%d" % i, "&#233;t&#233; &lt;%d&gt; &#x1F3B9;" % i, "\u00e9t\u00e9 <%d> \U0001F3B9" % i)
               for i in range(values)]
    names = "".join(' never_seen_%d="x"' % i for i in range(values))
    text = '  <VALUE name="bench_long" val="%s"/>\r\n' % long_text
    text += "".join('  <VALUE name="%s" val="%s"/>\r\n' % (n, t) for n, t, _ in entries)
    text += '  <VALUE name="bench_wide"%s val="kept"/>\r\n' % names
    expected = {"bench_long": long_value, "bench_wide": "kept"}
    expected.update({n: v for n, _, v in entries})
    return text, expected

text, expected = hostile()

for path in sys.argv[2:]:
    with open(path, encoding="utf-8") as f:
        original = f.read()
    before = {e.get("name"): e.get("val") for e in ET.fromstring(original.encode("utf-8")).iter("VALUE")}
    end = original.rindex("</PROPERTIES>") if "</PROPERTIES>" in original else None
    if end is None:  # an empty file of values
        original = original.replace("<PROPERTIES/>", "<PROPERTIES>\r\n</PROPERTIES>")
        end = original.rindex("</PROPERTIES>")
    with open(path, "w", encoding="utf-8") as f:
        f.write(original[:end] + text + original[end:])
    kept = dict(before)
    kept.update(expected)
    with open(path + ".expected.json", "w", encoding="utf-8") as f:
        json.dump(kept, f)
EOF

bytes=$(cat "${files[@]}" | wc -c)
times=()
for _ in $(seq "$runs"); do times+=("$(launch)"); done
median_ms=$(median "${times[@]}")

echo "settings files: ${#files[@]}, $(( bytes / 1024 )) KB together (a clean start: ${clean_ms} ms)"
echo "start-up to first paint on hostile settings: median ${median_ms} ms of ${runs} runs (${times[*]}); goal under ${goal_start_ms} ms"

# Every value the files held is there still, as it was (a value the program itself changes at a
# start, such as the window's audio set-up, is compared only where the hostile values are).
python3 - "${files[@]}" <<'EOF'
import json, sys
import xml.etree.ElementTree as ET

lost = 0
for path in sys.argv[1:]:
    with open(path + ".expected.json", encoding="utf-8") as f:
        expected = json.load(f)
    now = {e.get("name"): e.get("val") for e in ET.parse(path).getroot().iter("VALUE")}
    for name, value in expected.items():
        if not name.startswith("bench_"):
            continue
        if now.get(name) != value:
            lost += 1
            if lost <= 5:
                print("%s: %s %s" % (path, name, "lost" if name not in now else "changed"))
print("hostile values kept: %s" % ("all" if lost == 0 else "%d lost or changed" % lost))
sys.exit(1 if lost else 0)
EOF

(( median_ms < goal_start_ms ))
