#!/bin/bash
# The standalone as a musician starts it, with no device: the time from process start to the
# window's first paint and the message thread's CPU time by then (median of RUNS launches), once
# as it is and once with FONT_FILES font files in the user's font folder (a desktop with many
# fonts installed); then, with the window shown and left alone, its CPU share of one core over
# IDLE_SECONDS, its wake-ups a second (context switches of all its threads) and its resident
# memory. Needs a display (make bench runs it under xvfb-run). Exits 1 when a goal is missed.
#
# A second path (an earlier build) is measured in the same run, launches interleaved, so the two
# columns share the machine's load; a build that writes no first-paint stamp is timed to its exit.
#
# FLOOR names a bare JUCE window (bench/idle_floor, as make bench passes it): it idles side by
# side with the standalone, over the same seconds, for what JUCE's own window costs on this
# display before the application adds anything (its frame timer runs at the display's refresh
# rate, 100 a second where the display reports none, as Xvfb does). The idle goals are then the
# standalone's CPU share and wake-ups above the floor's.
#
# KF_BENCH_BRIEF (make test) runs everything once and briefly, and checks no goal.
set -euo pipefail

app=${1:?usage: standalone_idle.sh <path to the standalone> [<earlier build to compare>]}
other=${2:-}
floor=${FLOOR:-}
runs=${RUNS:-7}
settle=${SETTLE_SECONDS:-5}
idle=${IDLE_SECONDS:-20}
font_files=${FONT_FILES:-2000}
brief=${KF_BENCH_BRIEF:+1}
if [[ -n $brief ]]; then
    runs=1 settle=1 idle=1 font_files=20
fi
goal_start_ms=300
goal_start_cpu_ms=200
goal_cpu_percent=0.5        # without a floor
goal_wakeups=50             # without a floor
goal_above_floor_percent=0.05
goal_above_floor_wakeups=5
goal_rss_mb=150

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
stamp=$home/first-paint
source "$(dirname "$0")/first_paint.sh"

# One launch: prints "<ms to first paint> <message thread CPU ms>" ("<ms to exit> -" without a stamp).
launch() { first_paint "$1" 30; }

# The first start writes the slot files; the runs measure the starts after it.
launch "$app" >/dev/null
[[ -n $other ]] && launch "$other" >/dev/null

times=() cpus=() other_times=() other_cpus=()
for _ in $(seq "$runs"); do
    read -r t c < <(launch "$app"); times+=("$t"); cpus+=("$c")
    if [[ -n $other ]]; then
        read -r t c < <(launch "$other"); other_times+=("$t"); other_cpus+=("$c")
    fi
done
median_ms=$(median "${times[@]}")
median_cpu_ms=$(median "${cpus[@]}")
load=$(cut -d' ' -f1-3 /proc/loadavg)

echo "load average at the start: $load"
echo "start-up to first paint: median ${median_ms} ms of ${runs} runs (${times[*]}); goal ${goal_start_ms} ms"
echo "message thread CPU by the first paint: median ${median_cpu_ms} ms (${cpus[*]}); goal ${goal_start_cpu_ms} ms"
if [[ -n $other ]]; then
    echo "earlier build ($other): median $(median "${other_times[@]}") ms (${other_times[*]}), CPU ${other_cpus[*]}"
fi

# The same starts with many fonts installed for the user: copies of one installed font file
# (hard links, so they take no room), each a font FreeType reads.
font_dir=$home/.local/share/fonts/many
mkdir -p "$font_dir"
sample_font=$(find /usr/share/fonts -name '*.ttf' -size -400k 2>/dev/null | sort | head -1)
if [[ -n $sample_font ]]; then
    cp "$sample_font" "$font_dir/kf-bench-font-0.ttf"
    for i in $(seq 1 $(( font_files - 1 ))); do ln "$font_dir/kf-bench-font-0.ttf" "$font_dir/kf-bench-font-$i.ttf"; done
fi
font_times=() font_cpus=()
for _ in $(seq "$runs"); do
    read -r t c < <(launch "$app"); font_times+=("$t"); font_cpus+=("$c")
done
font_median_ms=$(median "${font_times[@]}")
rm -rf "$font_dir"
echo "start-up to first paint with ${font_files} font files of the user's: median ${font_median_ms} ms" \
     "(${font_times[*]}), message thread CPU ${font_cpus[*]} ms; goal ${goal_start_ms} ms"

# Idle: CPU time, wake-ups and resident set of programs whose windows settled,
# side by side over the same seconds; prints "<% of one core> <wake-ups a second> <resident MB>"
# a line for each program.
measure_idle() {
    local pids=() pid
    for program in "$@"; do
        "$program" >/dev/null 2>&1 &
        pids+=("$!")
    done
    sleep "$settle"
    # Nanoseconds on the CPU of all its threads (the scheduler's own count, finer than ticks).
    ticks() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%d\n", n / 1000 }'; }
    switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches:/ { n += $2 } END { print n }'; }
    local before=() switches_before=() after=() switches_after=() rss_kb=() i
    for pid in "${pids[@]}"; do before+=("$(ticks "$pid")"); switches_before+=("$(switches "$pid")"); done
    sleep "$idle"
    for pid in "${pids[@]}"; do
        after+=("$(ticks "$pid")"); switches_after+=("$(switches "$pid")")
        rss_kb+=("$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")")
    done
    for pid in "${pids[@]}"; do kill "$pid"; wait "$pid" 2>/dev/null || true; done
    for i in "${!pids[@]}"; do
        awk -v d=$(( after[i] - before[i] )) -v hz=1000000 -v s="$idle" -v n=$(( switches_after[i] - switches_before[i] )) \
            -v r=$(( rss_kb[i] / 1024 )) 'BEGIN { printf "%.3f %.1f %d\n", 100 * d / hz / s, n / s, r }'
    done
}

if [[ -n $floor ]]; then
    { read -r cpu wakeups rss_mb; read -r floor_cpu floor_wakeups floor_rss; } < <(measure_idle "$app" "$floor")
else
    read -r cpu wakeups rss_mb < <(measure_idle "$app")
fi

echo "idle: ${cpu}% of one core over ${idle} s, ${wakeups} wake-ups a second"
echo "resident memory: ${rss_mb} MB; goal ${goal_rss_mb} MB"
if [[ -n $floor ]]; then
    echo "a bare JUCE window ($floor), side by side: ${floor_cpu}% of one core, ${floor_wakeups} wake-ups a second, ${floor_rss} MB"
    cpu_above=$(awk -v a="$cpu" -v f="$floor_cpu" 'BEGIN { printf "%.3f", a - f }')
    wakeups_above=$(awk -v a="$wakeups" -v f="$floor_wakeups" 'BEGIN { printf "%.1f", a - f }')
    echo "idle above the bare window: ${cpu_above}% of one core (goal ${goal_above_floor_percent}%)," \
         "${wakeups_above} wake-ups a second (goal ${goal_above_floor_wakeups})"
    idle_ok=$(awk -v c="$cpu_above" -v w="$wakeups_above" -v gc="$goal_above_floor_percent" -v gw="$goal_above_floor_wakeups" \
        'BEGIN { print (c <= gc && w <= gw) ? 1 : 0 }')
else
    echo "idle goals without a floor: ${goal_cpu_percent}% of one core, ${goal_wakeups} wake-ups a second"
    idle_ok=$(awk -v c="$cpu" -v w="$wakeups" -v gc="$goal_cpu_percent" -v gw="$goal_wakeups" \
        'BEGIN { print (c <= gc && w <= gw) ? 1 : 0 }')
fi

[[ -n $brief ]] && exit 0
[[ $median_cpu_ms == - ]] && median_cpu_ms=0
awk -v m="$median_ms" -v fm="$font_median_ms" -v mc="$median_cpu_ms" -v r="$rss_mb" -v i="$idle_ok" -v gm="$goal_start_ms" \
    -v gmc="$goal_start_cpu_ms" -v gr="$goal_rss_mb" \
    'BEGIN { exit (m <= gm && fm <= gm && mc <= gmc && r <= gr && i == 1) ? 0 : 1 }'
