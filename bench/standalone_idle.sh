#!/bin/bash
# The standalone as a musician starts it, with no device: the time from process start to the
# window's first paint (median of RUNS launches), then, with the window shown and left alone,
# its CPU share of one core over IDLE_SECONDS, its wake-ups a second (context switches of all its
# threads) and its resident memory. Needs a display (make bench runs it under xvfb-run). Exits 1
# when a goal is missed.
set -euo pipefail

app=${1:?usage: standalone_idle.sh <path to the standalone>}
runs=${RUNS:-7}
settle=${SETTLE_SECONDS:-5}
idle=${IDLE_SECONDS:-20}
goal_start_ms=500
goal_cpu_percent=0.5
goal_wakeups=50
goal_rss_mb=150

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share

# Start-up: the application quits on its own right after its window's first paint.
times=()
for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    KF_QUIT_AFTER_FIRST_PAINT=1 timeout 30 "$app" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000000 )))
done
median_ms=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')

# Idle: CPU ticks (user + system) and resident set after the window settled.
"$app" >/dev/null 2>&1 &
pid=$!
sleep "$settle"
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
switches() { cat /proc/"$pid"/task/*/status 2>/dev/null | awk '/ctxt_switches:/ { n += $2 } END { print n }'; }
before=$(ticks)
switches_before=$(switches)
sleep "$idle"
after=$(ticks)
switches_after=$(switches)
rss_kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
kill "$pid"
wait "$pid" 2>/dev/null || true

hz=$(getconf CLK_TCK)
cpu=$(awk -v d=$(( after - before )) -v hz="$hz" -v s="$idle" 'BEGIN { printf "%.2f", 100 * d / hz / s }')
rss_mb=$(( rss_kb / 1024 ))
wakeups=$(( (switches_after - switches_before) / idle ))

echo "start-up to first paint: median ${median_ms} ms of ${runs} runs (${times[*]}); goal ${goal_start_ms} ms"
echo "idle: ${cpu}% of one core over ${idle} s; goal ${goal_cpu_percent}%"
echo "idle wake-ups: ${wakeups} a second; goal ${goal_wakeups}"
echo "resident memory: ${rss_mb} MB; goal ${goal_rss_mb} MB"

awk -v m="$median_ms" -v c="$cpu" -v r="$rss_mb" -v w="$wakeups" -v gm="$goal_start_ms" -v gc="$goal_cpu_percent" \
    -v gr="$goal_rss_mb" -v gw="$goal_wakeups" 'BEGIN { exit (m <= gm && c <= gc && r <= gr && w <= gw) ? 0 : 1 }'
