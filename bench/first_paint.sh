# Sourced by the start-up benchmarks. $stamp names the stamp file the standalone writes at its
# first paint.
#
# first_paint <standalone> <time-out in seconds>: one launch to the first paint; prints
# "<ms to first paint> <message thread CPU ms>", or "<ms to exit> -" when it wrote no stamp.
first_paint() {
    rm -f "$stamp"
    local start end painted cpu
    start=$(date +%s%N)
    KF_FIRST_PAINT_STAMP=$stamp KF_QUIT_AFTER_FIRST_PAINT=1 timeout "$2" "$1" >/dev/null 2>&1 || true
    end=$(date +%s%N)

    if [[ -s $stamp ]]; then
        read -r painted cpu < "$stamp"
        echo "$(( (painted - start) / 1000000 )) $(( ${cpu:-0} / 1000000 ))"
    else
        echo "$(( (end - start) / 1000000 )) -"
    fi
}

# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
