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

# The median of the numbers given, in one process (a process costs tens of milliseconds of CPU on
# a loaded machine; the idle benchmark's own measuring should not).
median() {
    awk 'BEGIN {
        n = ARGC - 1
        for (i = 1; i <= n; ++i) v[i] = ARGV[i]
        for (i = 2; i <= n; ++i) { x = v[i]; for (j = i - 1; j >= 1 && v[j] + 0 > x + 0; --j) v[j + 1] = v[j]; v[j + 1] = x }
        if (n % 2) print v[(n + 1) / 2]; else print (v[n / 2] + v[n / 2 + 1]) / 2
    }' "$@"
}
