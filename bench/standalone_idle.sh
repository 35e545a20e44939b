#!/bin/bash
# The standalone as a musician starts it, with no device: the time from process start to the
# window's first paint and the message thread's CPU time by then (median of RUNS launches), then,
# with the window shown and left alone, its CPU share of one core over IDLE_SECONDS, its wake-ups
# a second (context switches of all its threads) and its resident memory. Needs a display (make
# bench runs it under xvfb-run). Exits 1 when a goal is missed.
#
# A second path (an earlier build) is measured in the same run, launches interleaved, so the two
# columns share the machine's load; a build that writes no first-paint stamp is timed to its exit.
#
# FLOOR names a bare JUCE window (bench/idle_floor, as make bench passes it): its idle is measured
# the same way, for what JUCE's own window costs on this display before the application adds
# anything (its frame timer runs at the display's refresh rate, 100 a second where the display
# reports none, as Xvfb does).
set -euo pipefail

app=${1:?usage: standalone_idle.sh <path to the standalone> [<earlier build to compare>]}
other=${2:-}
floor=${FLOOR:-}
runs=${RUNS:-7}
settle=${SETTLE_SECONDS:-5}
idle=${IDLE_SECONDS:-20}
goal_start_ms=300
goal_start_cpu_ms=200
goal_cpu_percent=0.5
goal_wakeups=50
goal_rss_mb=150

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
stamp=$home/first-paint

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One launch: prints "<ms to first paint> <message thread CPU ms>" ("<ms to exit> -" without a stamp).
launch() {
    rm -f "$stamp"
    local start end
    start=$(date +%s%N)
    KF_FIRST_PAINT_STAMP=$stamp KF_QUIT_AFTER_FIRST_PAINT=1 timeout 30 "$1" >/dev/null 2>&1 || true
    end=$(date +%s%N)

    if [[ -s $stamp ]]; then
        read -r painted cpu < "$stamp"
        echo "$(( (painted - start) / 1000000 )) $(( cpu / 1000000 ))"
    else
        echo "$(( (end - start) / 1000000 )) -"
    fi
}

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

# Idle: CPU ticks (user + system), wake-ups and resident set of a program whose window settled;
# prints "<% of one core> <wake-ups a second> <resident MB>".
measure_idle() {
    "$1" >/dev/null 2>&1 &
    local pid=$!
    sleep "$settle"
    ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
    switches() { cat /proc/"$pid"/task/*/status 2>/dev/null | awk '/ctxt_switches:/ { n += $2 } END { print n }'; }
    local before switches_before after switches_after rss_kb hz
    before=$(ticks)
    switches_before=$(switches)
    sleep "$idle"
    after=$(ticks)
    switches_after=$(switches)
    rss_kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    hz=$(getconf CLK_TCK)
    awk -v d=$(( after - before )) -v hz="$hz" -v s="$idle" -v w=$(( (switches_after - switches_before) / idle )) \
        -v r=$(( rss_kb / 1024 )) 'BEGIN { printf "%.2f %d %d\n", 100 * d / hz / s, w, r }'
}

read -r cpu wakeups rss_mb < <(measure_idle "$app")

echo "idle: ${cpu}% of one core over ${idle} s; goal ${goal_cpu_percent}%"
echo "idle wake-ups: ${wakeups} a second; goal ${goal_wakeups}"
echo "resident memory: ${rss_mb} MB; goal ${goal_rss_mb} MB"
if [[ -n $floor ]]; then
    read -r floor_cpu floor_wakeups floor_rss < <(measure_idle "$floor")
    echo "a bare JUCE window ($floor): ${floor_cpu}% of one core, ${floor_wakeups} wake-ups a second, ${floor_rss} MB"
fi

[[ $median_cpu_ms == - ]] && median_cpu_ms=0
awk -v m="$median_ms" -v mc="$median_cpu_ms" -v c="$cpu" -v r="$rss_mb" -v w="$wakeups" -v gm="$goal_start_ms" \
    -v gmc="$goal_start_cpu_ms" -v gc="$goal_cpu_percent" -v gr="$goal_rss_mb" -v gw="$goal_wakeups" \
    'BEGIN { exit (m <= gm && mc <= gmc && c <= gc && r <= gr && w <= gw) ? 0 : 1 }'
