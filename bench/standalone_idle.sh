#!/bin/bash
# The standalone as a musician starts it, with no device: the time from process start to the
# window's first paint and the message thread's CPU time by then (median of RUNS launches), once
# as it is and once with FONT_FILES font files in the user's font folder (a desktop with many
# fonts installed); then, with the window shown and left alone, its CPU share of one core over
# IDLE_SECONDS, its wake-ups a second (its threads put to sleep and woken), its switches a second
# (wake-ups and preemptions) and its resident memory. Needs a display (make bench runs it under
# xvfb-run). Exits 1 when a goal is missed.
#
# A second path (an earlier build) is measured in the same run, launches interleaved, so the two
# columns share the machine's load; a build that writes no first-paint stamp is timed to its exit.
#
# FLOOR names a bare JUCE window (bench/idle_floor, as make bench passes it): it idles side by
# side with the standalone, over the same seconds, for what JUCE's own window costs on this
# display before the application adds anything (its frame timer runs at the display's refresh
# rate, 100 a second where the display reports none, as Xvfb does). The idle goals are then the
# standalone's CPU share and wake-ups above the floor's, the medians of ROUNDS rounds; two rounds
# of two floors print what the measure itself spreads on this machine.
#
# KF_BENCH_BRIEF (make test) runs everything once and briefly (no first start before the timed
# one, tenths of a second of settling and idling, one round of two bare windows), and checks no
# goal.
set -euo pipefail

app=${1:?usage: standalone_idle.sh <path to the standalone> [<earlier build to compare>]}
other=${2:-}
floor=${FLOOR:-}
runs=${RUNS:-7}
settle=${SETTLE_SECONDS:-5}
idle=${IDLE_SECONDS:-30}
rounds=${ROUNDS:-6}
font_files=${FONT_FILES:-2000}
spread_rounds=2
brief=${KF_BENCH_BRIEF:+1}
if [[ -n $brief ]]; then
    runs=1 settle=0.1 idle=0.1 rounds=1 spread_rounds=1 font_files=20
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
if [[ -z $brief ]]; then
    launch "$app" >/dev/null
    [[ -n $other ]] && launch "$other" >/dev/null
fi

times=() cpus=() other_times=() other_cpus=()
for (( run = 0; run < runs; ++run )); do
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
# (hard links, so they take no room), each a font FreeType reads; made by one process, not a
# process a link.
font_dir=$home/.local/share/fonts/many
mkdir -p "$font_dir"
sample_font=$(find /usr/share/fonts -name '*.ttf' -size -400k 2>/dev/null | sort | head -1)
if [[ -n $sample_font ]]; then
    cp "$sample_font" "$font_dir/kf-bench-font-0.ttf"
    perl -e 'my ($dir, $count) = @ARGV; for my $i (1 .. $count - 1) {
                 link "$dir/kf-bench-font-0.ttf", "$dir/kf-bench-font-$i.ttf" or die "link: $!\n" }' "$font_dir" "$font_files"
fi
font_times=() font_cpus=()
for (( run = 0; run < runs; ++run )); do
    read -r t c < <(launch "$app"); font_times+=("$t"); font_cpus+=("$c")
done
font_median_ms=$(median "${font_times[@]}")
rm -rf "$font_dir"
echo "start-up to first paint with ${font_files} font files of the user's: median ${font_median_ms} ms" \
     "(${font_times[*]}), message thread CPU ${font_cpus[*]} ms; goal ${goal_start_ms} ms"

# Idle: CPU time, switches and resident set of programs whose windows settled, side by side over
# the same seconds; prints "<% of one core> <switches a second> <wake-ups a second> <resident MB>"
# a line for each program. Switches are all the times its threads left the CPU; wake-ups the
# times they went to sleep and were woken (voluntary switches); the rest are preemptions, which
# grow with the machine's load.
measure_idle() {
    local pids=() pid
    for program in "$@"; do
        "$program" >/dev/null 2>&1 &
        pids+=("$!")
    done
    sleep "$settle"
    # One look at a program: "<microseconds on the CPU of all its threads (the scheduler's own
    # count, finer than ticks)> <switches> <wake-ups> <resident KB>". A thread may end between
    # listing its files and reading them: cat reads the rest (awk would stop at the missing file).
    # A schedstat line is three numbers; every thread's status repeats the process's VmRSS.
    look() {
        cat /proc/"$1"/task/*/schedstat /proc/"$1"/task/*/status 2>/dev/null |
        awk 'NF == 3 && $1 ~ /^[0-9]+$/ { cpu += $1; next }
             $1 == "VmRSS:" { rss = $2 }
             $1 == "voluntary_ctxt_switches:" { woken += $2 }
             $1 ~ /ctxt_switches:$/ { all += $2 }
             END { printf "%d %d %d %d\n", cpu / 1000, all, woken, rss }'
    }
    local before=() all_before=() woken_before=() after=() all_after=() woken_after=() rss_kb=() i t n w r
    for pid in "${pids[@]}"; do
        read -r t n w r < <(look "$pid")
        before+=("$t"); all_before+=("$n"); woken_before+=("$w")
    done
    sleep "$idle"
    for pid in "${pids[@]}"; do
        read -r t n w r < <(look "$pid")
        after+=("$t"); all_after+=("$n"); woken_after+=("$w"); rss_kb+=("$r")
    done
    for pid in "${pids[@]}"; do kill "$pid"; wait "$pid" 2>/dev/null || true; done
    for i in "${!pids[@]}"; do
        awk -v d=$(( after[i] - before[i] )) -v hz=1000000 -v s="$idle" -v n=$(( all_after[i] - all_before[i] )) \
            -v w=$(( woken_after[i] - woken_before[i] )) -v r=$(( rss_kb[i] / 1024 )) \
            'BEGIN { printf "%.3f %.1f %.1f %d\n", 100 * d / hz / s, n / s, w / s, r }'
    done
}

if [[ -z $floor ]]; then
    read -r cpu switches wakeups rss_mb < <(measure_idle "$app")
    echo "idle: ${cpu}% of one core over ${idle} s, ${wakeups} wake-ups and ${switches} switches a second"
    echo "resident memory: ${rss_mb} MB; goal ${goal_rss_mb} MB"
    echo "idle goals without a floor: ${goal_cpu_percent}% of one core, ${goal_wakeups} wake-ups a second"
    idle_ok=$(awk -v c="$cpu" -v w="$wakeups" -v gc="$goal_cpu_percent" -v gw="$goal_wakeups" \
        'BEGIN { print (c <= gc && w <= gw) ? 1 : 0 }')
else
    # ROUNDS rounds, each with the standalone and a bare window side by side, the standalone
    # started first in odd rounds and second in even ones (where a program stands in the start
    # order moves its figures a little); then two rounds of two bare windows, whose difference is
    # what the measure itself spreads on this machine. Goals on the medians.
    above() { awk -v a="$1" -v f="$2" -v p="$3" 'BEGIN { printf "%.*f", p, a - f }'; }
    above_cpu=() above_switches=() above_wakeups=() spread_cpu=() spread_switches=() spread_wakeups=()
    for (( round = 1; round <= rounds; ++round )); do
        if (( round % 2 == 1 )); then
            { read -r cpu switches wakeups rss_mb; read -r floor_cpu floor_switches floor_wakeups floor_rss; } \
                < <(measure_idle "$app" "$floor")
        else
            { read -r floor_cpu floor_switches floor_wakeups floor_rss; read -r cpu switches wakeups rss_mb; } \
                < <(measure_idle "$floor" "$app")
        fi
        echo "idle, round ${round}: standalone ${cpu}% of one core, ${wakeups} wake-ups and ${switches} switches a second;" \
             "bare window ${floor_cpu}%, ${floor_wakeups} and ${floor_switches}"
        above_cpu+=("$(above "$cpu" "$floor_cpu" 3)")
        above_switches+=("$(above "$switches" "$floor_switches" 1)")
        above_wakeups+=("$(above "$wakeups" "$floor_wakeups" 1)")
    done
    for (( spread = 0; spread < spread_rounds; ++spread )); do
        { read -r floor_cpu floor_switches floor_wakeups _; read -r twin_cpu twin_switches twin_wakeups _; } \
            < <(measure_idle "$floor" "$floor")
        spread_cpu+=("$(above "$twin_cpu" "$floor_cpu" 3)")
        spread_switches+=("$(above "$twin_switches" "$floor_switches" 1)")
        spread_wakeups+=("$(above "$twin_wakeups" "$floor_wakeups" 1)")
    done
    cpu_above=$(median "${above_cpu[@]}") switches_above=$(median "${above_switches[@]}")
    wakeups_above=$(median "${above_wakeups[@]}")
    echo "resident memory: ${rss_mb} MB (the bare window ${floor_rss} MB); goal ${goal_rss_mb} MB"
    echo "idle above the bare window, median of ${rounds} rounds of ${idle} s: ${cpu_above}% of one core" \
         "(${above_cpu[*]}; goal ${goal_above_floor_percent}%), ${wakeups_above} wake-ups a second" \
         "(${above_wakeups[*]}; goal ${goal_above_floor_wakeups}), ${switches_above} switches a second (${above_switches[*]})"
    echo "the measure's own spread, a bare window above another in ${spread_rounds} rounds: ${spread_cpu[*]}% of one core," \
         "${spread_wakeups[*]} wake-ups, ${spread_switches[*]} switches a second"
    idle_ok=$(awk -v c="$cpu_above" -v w="$wakeups_above" -v gc="$goal_above_floor_percent" -v gw="$goal_above_floor_wakeups" \
        'BEGIN { print (c <= gc && w <= gw) ? 1 : 0 }')
fi

[[ -n $brief ]] && exit 0
[[ $median_cpu_ms == - ]] && median_cpu_ms=0
awk -v m="$median_ms" -v fm="$font_median_ms" -v mc="$median_cpu_ms" -v r="$rss_mb" -v i="$idle_ok" -v gm="$goal_start_ms" \
    -v gmc="$goal_start_cpu_ms" -v gr="$goal_rss_mb" \
    'BEGIN { exit (m <= gm && fm <= gm && mc <= gmc && r <= gr && i == 1) ? 0 : 1 }'
