#!/usr/bin/env bash
# Whole-process comparison: orvanta-sum against coreutils (md5sum, sha*sum),
# `openssl dgst` and rhash on one page-cached file, for every algorithm orvanta-sum
# has that the other tool has too. Runs are interleaved (each round runs every
# command once), so a busy neighbour slows all of them alike; the median of the rounds
# is reported with the ratio other/orvanta-sum (above 1: orvanta-sum is faster).
# Each tool's digest of a small sample must equal ours, or the tool is left out.
#
# Then (or alone, with --only scale) the cases of scale: one big file with three and with
# every algorithm, 16 files of 64 MiB, 3000 files of 1 KiB and a tree of 20,000 small
# files, each against rhash, coreutils and hashdeep where they do the same job, with the
# speed-up of orvanta-sum from -j 1 to -j 2.
#
# Then (or alone, with --only trees) trees of many files for each lane algorithm: files of
# 100 KiB (10,000 unless --tree-files says), a mixed tree of 4 KiB to 1 MiB files (a
# fifth as many, sizes spread evenly on a log scale) and one of 2,000 files of 4 KiB to
# 2 MiB, orvanta-sum -r against rhash -r and hashdeep -r where it has the algorithm, and
# for md5 and sha256 against orvanta-sum on the single-stream engines alone
# (ORVANTA_CPU=portable for md5, whose lanes the portable path never runs; avx2 for
# sha256, whose AVX2 lanes never beat the SHA extensions); then 16 files of 64 MiB with
# every lane algorithm, against rhash where it has it. The goals of the lanes are set
# with both programs pinned to two cores: taskset -c A,B bench/compare_cli.sh --only trees.
#
# Then (or alone, with --only pool) what many threads cost: the peak memory of -j 64 on
# two small files, and the time of -j 64 -a sha256 on the big file against -j 2.
#
# Then (or alone, with --only files, as root) what hostile and uneven inputs cost: a
# root-owned tree read as nobody (who gets no read lease) against root and against rhash
# as nobody, 10,000 x 4 KiB and 10,000 x 100 KiB; 4,200 x 250 KiB at -j 2 and -j 64, peak
# memory and time; and skewed and mixed sizes (100 groups of 31 x 8 KiB and one of
# 200 KiB; 2,000 files of 4 KiB to 2 MiB) with the lane sets against the single-stream
# engines (ORVANTA_CPU=avx2 for sha256, portable for md5).
#
# Then (or alone, with --only publishers) the programs of the algorithms' own publishers
# or their usual tools, one process each on the one cached file: -a blake2b at -j 1
# against coreutils' b2sum, -a sha3-256 against openssl dgst -sha3-256, -a blake3 at
# -j 1 against b3sum --no-mmap --num-threads 1 and at the default -j against
# b3sum --no-mmap (no memory map for either: both read).
#
# Usage: bench/compare_cli.sh [--binary PATH] [--size MiB] [--rounds N] [--file PATH]
#                             [--algorithms md5,sha256,...] [--tree-files N]
#                             [--only algorithms|scale|trees|pool|files|publishers]
# Not run by ./test: it takes minutes and measures, it does not check.
set -euo pipefail
cd "$(dirname "$0")/.."

binary=build/release/cli/orvanta-sum
size_mib=1024
rounds=5
file=
only=
part=
tree_files=10000

while [ $# -gt 0 ]; do
    case "$1" in
    --binary) binary=$2; shift 2 ;;
    --size) size_mib=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --file) file=$2; shift 2 ;;
    --algorithms) only=$2; shift 2 ;;
    --only) part=$2; shift 2 ;;
    --tree-files) tree_files=$2; shift 2 ;;
    -h | --help) sed -n '2,40p' "$0"; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done

source scripts/deps.sh
orvanta_require_packages coreutils openssl rhash hashdeep

if [ ! -x "$binary" ]; then
    echo "no $binary: build first (cmake --build build/release)" >&2
    exit 1
fi
binary=$(realpath "$binary") # the cases run in their data's folder

work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT
if [ -z "$file" ]; then
    file=$work/data
    echo "writing a ${size_mib} MiB file of random bytes..."
    head -c "$((size_mib << 20))" /dev/urandom >"$file"
fi
bytes=$(stat -c %s "$file")
cat "$file" >/dev/null # into the page cache
printf 'sample for agreement' >"$work/sample"

# The commands that compute ALGORITHM with each tool, one per line as "label|command";
# the file name is appended when run.
tools_for() {
    local name=$1
    echo "orvanta-sum|$binary --no-progress -a $name"
    case "$name" in
    md5 | sha1 | sha256 | sha384 | sha512) echo "${name}sum|${name}sum" ;;
    esac
    case "$name" in
    md4) echo "openssl|openssl dgst -provider legacy -provider default -md4 -r" ;;
    md5 | sha1 | sha256 | sha384 | sha512 | ripemd160) echo "openssl|openssl dgst -$name -r" ;;
    esac
    case "$name" in
    md4 | md5 | sha1 | sha256 | sha384 | sha512 | ripemd160 | tiger) echo "rhash|rhash --$name" ;;
    esac
}

first_word_lower() { awk '{print tolower($1); exit}'; }

now_ns() { date +%s%N; }

median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

algorithms=$("$binary" --list | awk 'NR>1 {print $1}')
if [ -n "$only" ]; then
    algorithms=$(tr ',' '\n' <<<"$only")
fi

# One case of scale: "label|command" lines on stdin, the first being orvanta-sum (default
# jobs), then orvanta-sum -j 1 and -j 2; each runs once per round, interleaved.
# Prints every median with the ratio other/orvanta-sum, then the speed-up -j 1 / -j 2.
run_case() {
    local title=$1
    local -a labels=() commands=()
    while IFS='|' read -r label command; do
        labels+=("$label")
        commands+=("$command")
    done
    declare -A times=()
    for ((round = 0; round < rounds; ++round)); do
        for i in "${!commands[@]}"; do
            start=$(now_ns)
            bash -c "${commands[$i]}" >/dev/null || { echo "failed: ${commands[$i]}" >&2; exit 1; }
            times[$i]+="$(($(now_ns) - start)) "
        done
    done
    local -a medians=()
    for i in "${!commands[@]}"; do
        medians[$i]=$(tr ' ' '\n' <<<"${times[$i]}" | grep . | median)
    done
    printf '\n%s\n' "$title"
    for i in "${!commands[@]}"; do
        awk -v t="${labels[$i]}" -v ns="${medians[$i]}" -v ours="${medians[0]}" 'BEGIN {
            printf "  %-28s %8.3f s %8.2f\n", t, ns / 1e9, ns / ours }'
    done
    [ -n "${no_speedup:-}" ] && return 0
    awk -v one="${medians[1]}" -v two="${medians[2]}" 'BEGIN {
        printf "  speed-up from -j 1 to -j 2 (second to third line): %.2f\n", one / two }'
}

scale_cases() {
    local all eight data
    all=$(tr '\n' ',' <<<"$algorithms" | sed 's/,$//')
    eight="--md4 --md5 --sha1 --sha256 --sha384 --sha512 --ripemd160 --tiger"
    data=$work/scale
    mkdir -p "$data/many" "$data/small" "$data/tree"
    echo "writing 16 x 64 MiB, 3000 x 1 KiB and a tree of 20,000 small files..."
    for i in $(seq -w 1 16); do head -c $((64 << 20)) /dev/urandom >"$data/many/f$i"; done
    head -c $((3000 << 10)) /dev/urandom | split -a 4 -b 1024 - "$data/small/f"
    for d in $(seq -w 1 200); do
        mkdir -p "$data/tree/d$d"
        head -c $((100 * 600)) /dev/urandom | split -a 3 -b 600 - "$data/tree/d$d/f"
    done
    cat "$data"/many/* "$file" >/dev/null
    local cd="cd '$data' &&"

    # What two cores give right now: two single-threaded processes side by side against
    # one after the other. No speed-up of -j 2 can beat this ratio.
    run_case "the machine: sha256sum of 8 x 64 MiB, two processes side by side" <<EOF2
one process|sha256sum '$data'/many/f0[1-8]
one after the other|sha256sum '$data'/many/f0[1-4]; sha256sum '$data'/many/f0[5-8]
side by side|sha256sum '$data'/many/f0[1-4] & sha256sum '$data'/many/f0[5-8] & wait
EOF2

    run_case "one cached file, md5,sha1,sha256 ($bytes bytes)" <<EOF2
orvanta-sum|$binary --no-progress -a md5,sha1,sha256 '$file'
orvanta-sum -j 1|$binary --no-progress -j 1 -a md5,sha1,sha256 '$file'
orvanta-sum -j 2|$binary --no-progress -j 2 -a md5,sha1,sha256 '$file'
rhash --md5 --sha1 --sha256|rhash --md5 --sha1 --sha256 '$file'
EOF2
    run_case "one cached file, every algorithm (rhash: its eight)" <<EOF2
orvanta-sum|$binary --no-progress -a $all '$file'
orvanta-sum -j 1|$binary --no-progress -j 1 -a $all '$file'
orvanta-sum -j 2|$binary --no-progress -j 2 -a $all '$file'
rhash (eight)|rhash $eight '$file'
EOF2
    run_case "16 cached files x 64 MiB, sha256" <<EOF2
orvanta-sum|$cd $binary --no-progress many/*
orvanta-sum -j 1|$cd $binary --no-progress -j 1 many/*
orvanta-sum -j 2|$cd $binary --no-progress -j 2 many/*
rhash --sha256|$cd rhash --sha256 many/*
sha256sum|$cd sha256sum many/*
EOF2
    run_case "3000 files x 1 KiB, sha256" <<EOF2
orvanta-sum|$cd $binary --no-progress small/*
orvanta-sum -j 1|$cd $binary --no-progress -j 1 small/*
orvanta-sum -j 2|$cd $binary --no-progress -j 2 small/*
sha256sum|$cd sha256sum small/*
rhash --sha256|$cd rhash --sha256 small/*
EOF2
    run_case "a tree of 20,000 files x 600 bytes, -r, sha256" <<EOF2
orvanta-sum -r|$cd $binary --no-progress -r tree
orvanta-sum -r -j 1|$cd $binary --no-progress -j 1 -r tree
orvanta-sum -r -j 2|$cd $binary --no-progress -j 2 -r tree
rhash -r --sha256|$cd rhash -r --sha256 tree
hashdeep -r -c sha256|$cd hashdeep -r -c sha256 tree
EOF2
}

# One cached file against the tools that publish each algorithm or ship with the system.
# Every tool's digest of the sample must equal ours first, or the case stops.
publisher_cases() {
    orvanta_require_packages b3sum
    local name tool
    for pair in "blake2b|b2sum" "blake2b|openssl dgst -blake2b512 -r" "sha3-256|openssl dgst -sha3-256 -r" \
        "blake3|b3sum --no-mmap"; do
        name=${pair%%|*}
        tool=${pair#*|}
        if [ "$($binary --no-progress -a "$name" "$work/sample" | first_word_lower)" != \
            "$($tool "$work/sample" | first_word_lower)" ]; then
            echo "$tool does not compute orvanta-sum's $name digest" >&2
            exit 1
        fi
    done
    local no_speedup=1
    # openssl dgst -blake2b512 beside b2sum: the other common BLAKE2b-512.
    run_case "one cached file, blake2b, one thread ($bytes bytes)" <<EOF2
orvanta-sum -j 1 -a blake2b|$binary --no-progress -j 1 -a blake2b '$file'
b2sum|b2sum '$file'
openssl dgst -blake2b512|openssl dgst -blake2b512 -r '$file'
EOF2
    run_case "one cached file, sha3-256" <<EOF2
orvanta-sum -a sha3-256|$binary --no-progress -a sha3-256 '$file'
openssl dgst -sha3-256|openssl dgst -sha3-256 -r '$file'
EOF2
    run_case "one cached file, blake3, one thread" <<EOF2
orvanta-sum -j 1 -a blake3|$binary --no-progress -j 1 -a blake3 '$file'
b3sum --no-mmap --num-threads 1|b3sum --no-mmap --num-threads 1 '$file'
EOF2
    run_case "one cached file, blake3, default threads" <<EOF2
orvanta-sum -a blake3|$binary --no-progress -a blake3 '$file'
b3sum --no-mmap|b3sum --no-mmap '$file'
EOF2
}

# Many files of one read each are where the lane sets run; the mixed trees hold files
# of one read and larger ones shared per piece, and the 64 MiB files only large ones.
tree_cases() {
    local data=$work/trees name
    mkdir -p "$data/even" "$data/mixed" "$data/mixed2m" "$data/big"
    echo "writing $tree_files x 100 KiB, $((tree_files / 5)) files of 4 KiB to 1 MiB, 2,000 of 4 KiB to 2 MiB"
    echo "and 16 x 64 MiB..."
    for ((d = 0; d < (tree_files + 99) / 100; ++d)); do
        mkdir -p "$data/even/d$d"
        head -c $((100 * 100 << 10)) /dev/urandom | split -a 3 -b $((100 << 10)) - "$data/even/d$d/f"
    done
    awk -v n=$((tree_files / 5)) 'BEGIN { srand(19); for (i = 0; i < n; ++i)
        printf "%d %d\n", i, int(4096 * exp(rand() * log(256))) }' | while read -r i size; do
        mkdir -p "$data/mixed/d$((i / 100))"
        head -c "$size" /dev/urandom >"$data/mixed/d$((i / 100))/f$i"
    done
    # Sizes log-uniform from 4 KiB to 2 MiB (a factor of 512): a third of the files are
    # larger than one 256 KiB piece.
    awk 'BEGIN { srand(29); for (i = 0; i < 2000; ++i)
        printf "%d %d\n", i, int(4096 * exp(rand() * log(512))) }' | while read -r i size; do
        mkdir -p "$data/mixed2m/d$((i / 100))"
        head -c "$size" /dev/urandom >"$data/mixed2m/d$((i / 100))/f$i"
    done
    for i in $(seq -w 1 16); do head -c $((64 << 20)) /dev/urandom >"$data/big/f$i"; done
    cat "$data"/even/*/* "$data"/mixed/*/* "$data"/mixed2m/*/* "$data"/big/* >/dev/null
    local cd="cd '$data' &&"
    for tree in even mixed mixed2m; do
        for name in md5 sha1 sha256 sha512 ripemd160; do
            {
                echo "orvanta-sum -r|$cd $binary --no-progress -a $name -r $tree"
                echo "orvanta-sum -r -j 1|$cd $binary --no-progress -j 1 -a $name -r $tree"
                echo "orvanta-sum -r -j 2|$cd $binary --no-progress -j 2 -a $name -r $tree"
                echo "rhash -r --$name|$cd rhash -r --$name $tree"
                case "$name" in md5 | sha1 | sha256) echo "hashdeep -r -c $name|$cd hashdeep -r -c $name $tree" ;; esac
                case "$name" in
                md5) echo "single-stream (portable)|$cd ORVANTA_CPU=portable $binary --no-progress -a $name -r $tree" ;;
                sha256) echo "single-stream (avx2)|$cd ORVANTA_CPU=avx2 $binary --no-progress -a $name -r $tree" ;;
                esac
            } | run_case "tree '$tree', -r, $name"
        done
    done
    for name in md4 md5 sha1 sha256 sha384 sha512 ripemd128 ripemd160; do
        {
            echo "orvanta-sum|$cd $binary --no-progress -a $name big/*"
            echo "orvanta-sum -j 1|$cd $binary --no-progress -j 1 -a $name big/*"
            echo "orvanta-sum -j 2|$cd $binary --no-progress -j 2 -a $name big/*"
            case "$name" in ripemd128) ;; *) echo "rhash --$name|$cd rhash --$name big/*" ;; esac
        } | run_case "16 cached files x 64 MiB, $name"
    done
}

# Threads that find nothing to read must cost no read buffers, and more threads than
# cores on one file must not slow it: a file gets one thread per role at most.
pool_cases() {
    local data=$work/pool
    mkdir -p "$data"
    printf 'a' >"$data/one"
    printf 'b' >"$data/two"
    printf '\npeak memory (maximum resident set), two 1-byte files, median of %d\n' "$rounds"
    for jobs in 1 2 64; do
        local peaks=""
        for ((round = 0; round < rounds; ++round)); do
            peaks+="$(/usr/bin/time -f %M "$binary" --no-progress -j "$jobs" "$data/one" "$data/two" 2>&1 >/dev/null) "
        done
        printf '  -j %-4s %8d KiB\n' "$jobs" "$(tr ' ' '\n' <<<"$peaks" | grep . | median)"
    done
    run_case "one cached file, sha256, -j 64 against -j 2 ($bytes bytes)" <<EOF2
orvanta-sum -j 64|$binary --no-progress -j 64 -a sha256 '$file'
orvanta-sum -j 1|$binary --no-progress -j 1 -a sha256 '$file'
orvanta-sum -j 2|$binary --no-progress -j 2 -a sha256 '$file'
EOF2
}

file_cases() {
    local data=$work/files nobody
    if [ "$(id -u)" -ne 0 ]; then
        echo "(the file cases read a root-owned tree as nobody: run as root)" >&2
        return 0
    fi
    nobody="setpriv --reuid=nobody --regid=nogroup --clear-groups"
    mkdir -p "$data/small" "$data/hundred" "$data/wide" "$data/skewed" "$data/mixed"
    chmod 755 "$work" "$data"
    echo "writing 10,000 x 4 KiB, 10,000 x 100 KiB, 4,200 x 250 KiB, skewed and mixed trees..."
    for ((d = 0; d < 100; ++d)); do
        mkdir -p "$data/small/d$d" "$data/hundred/d$d"
        head -c $((100 * 4096)) /dev/urandom | split -a 3 -b 4096 - "$data/small/d$d/f"
        head -c $((100 * 100 << 10)) /dev/urandom | split -a 3 -b $((100 << 10)) - "$data/hundred/d$d/f"
    done
    for ((d = 0; d < 42; ++d)); do
        mkdir -p "$data/wide/d$d"
        head -c $((100 * 250 << 10)) /dev/urandom | split -a 3 -b $((250 << 10)) - "$data/wide/d$d/f"
    done
    for ((g = 0; g < 100; ++g)); do
        mkdir -p "$data/skewed/g$g"
        head -c $((31 * 8192)) /dev/urandom | split -a 2 -b 8192 - "$data/skewed/g$g/f"
        head -c $((200 << 10)) /dev/urandom >"$data/skewed/g$g/zz"
    done
    awk 'BEGIN { srand(23); for (i = 0; i < 2000; ++i) printf "%d %d\n", i, int(4096 * exp(rand() * log(512))) }' |
        while read -r i size; do
            mkdir -p "$data/mixed/d$((i / 100))"
            head -c "$size" /dev/urandom >"$data/mixed/d$((i / 100))/f$i"
        done
    chmod -R a+rX "$data"
    # Files changed in the last seconds are read twice by a reader without a lease; the
    # trees are measured as they would be found, settled.
    sleep 3
    cat "$data"/*/*/* >/dev/null
    local cd="cd '$data' &&"
    local tree
    for tree in small hundred; do
        no_speedup=1 run_case "tree '$tree', -r, sha256, read by nobody (no lease) and by root" <<EOF2
orvanta-sum -j 1 as nobody|$cd $nobody $binary --no-progress -j 1 -r $tree
orvanta-sum -j 1 as root|$cd $binary --no-progress -j 1 -r $tree
rhash -r as nobody|$cd $nobody rhash -r --sha256 $tree
orvanta-sum as nobody|$cd $nobody $binary --no-progress -r $tree
rhash -r as root|$cd rhash -r --sha256 $tree
EOF2
    done
    printf '\npeak memory (maximum resident set), 4,200 x 250 KiB, sha256, median of %d\n' "$rounds"
    local jobs peaks
    for jobs in 2 64; do
        peaks=""
        for ((round = 0; round < rounds; ++round)); do
            peaks+="$(cd "$data" && /usr/bin/time -f %M "$binary" --no-progress -j "$jobs" -r wide 2>&1 >/dev/null) "
        done
        printf '  -j %-4s %8d KiB\n' "$jobs" "$(tr ' ' '\n' <<<"$peaks" | grep . | median)"
    done
    no_speedup=1 run_case "4,200 x 250 KiB, -r, sha256: -j 64 against -j 2" <<EOF2
orvanta-sum -j 2|$cd $binary --no-progress -j 2 -r wide
orvanta-sum -j 64|$cd $binary --no-progress -j 64 -r wide
EOF2
    local name cpu
    for tree in skewed mixed; do
        for name in sha256 md5; do
            cpu=portable
            [ "$name" = sha256 ] && cpu=avx2
            for jobs in 1 2; do
                no_speedup=1 run_case "tree '$tree', -r, $name, -j $jobs: lane sets against the single-stream engines" <<EOF2
lane sets|$cd $binary --no-progress -j $jobs -a $name -r $tree
ORVANTA_CPU=$cpu|$cd ORVANTA_CPU=$cpu $binary --no-progress -j $jobs -a $name -r $tree
EOF2
            done
        done
    done
}

printf 'load before: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
if [ "$part" = files ]; then
    file_cases
    printf '\nload after: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
    exit 0
fi
if [ "$part" = pool ]; then
    pool_cases
    printf '\nload after: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
    exit 0
fi
if [ "$part" = publishers ]; then
    publisher_cases
    printf '\nload after: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
    exit 0
fi
if [ "$part" = trees ]; then
    tree_cases
    printf '\nload after: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
    exit 0
fi
if [ "$part" = scale ]; then
    scale_cases
    printf '\nload after: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
    exit 0
fi

printf '\n%s, %d bytes, %d rounds, medians\n' "$(basename "$file")" "$bytes" "$rounds"
printf '%-10s %-12s %10s %10s %8s\n' algorithm tool seconds MB/s ratio
for name in $algorithms; do
    reference=$($binary --no-progress -a "$name" "$work/sample" | first_word_lower)
    labels=()
    commands=()
    while IFS='|' read -r label command; do
        got=$($command "$work/sample" 2>/dev/null | first_word_lower || true)
        if [ "$got" != "$reference" ]; then
            echo "  ($label left out for $name: it does not compute the same digest)" >&2
            continue
        fi
        labels+=("$label")
        commands+=("$command")
    done < <(tools_for "$name")

    declare -A times=()
    for ((round = 0; round < rounds; ++round)); do
        for i in "${!commands[@]}"; do
            start=$(now_ns)
            ${commands[$i]} "$file" >/dev/null
            times[$i]+="$(($(now_ns) - start)) "
        done
    done
    ours=
    for i in "${!commands[@]}"; do
        ns=$(tr ' ' '\n' <<<"${times[$i]}" | grep . | median)
        [ -z "$ours" ] && ours=$ns
        awk -v a="$name" -v t="${labels[$i]}" -v ns="$ns" -v ours="$ours" -v bytes="$bytes" 'BEGIN {
            printf "%-10s %-12s %10.3f %10.1f %8.2f\n", a, t, ns / 1e9, bytes / (ns / 1e9) / 1e6, ns / ours }'
    done
    unset times
done

if [ "$part" != algorithms ]; then
    scale_cases
    tree_cases
    pool_cases
    file_cases
fi
printf '\nload after: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
