#!/usr/bin/env bash
# Whole-process comparison: orvanta-sum against coreutils (md5sum, sha*sum),
# `openssl dgst` and rhash on one page-cached file, for every algorithm orvanta-sum
# has that the other tool has too. Runs are interleaved (each round runs every
# command once), so a busy neighbour slows all of them alike; the median of the rounds
# is reported with the ratio other/orvanta-sum (above 1: orvanta-sum is faster).
# Each tool's digest of a small sample must equal ours, or the tool is left out.
#
# Usage: bench/compare_cli.sh [--binary PATH] [--size MiB] [--rounds N] [--file PATH]
#                             [--algorithms md5,sha256,...]
# Not run by ./test: it takes minutes and measures, it does not check.
set -euo pipefail
cd "$(dirname "$0")/.."

binary=build/release/cli/orvanta-sum
size_mib=1024
rounds=5
file=
only=

while [ $# -gt 0 ]; do
    case "$1" in
    --binary) binary=$2; shift 2 ;;
    --size) size_mib=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --file) file=$2; shift 2 ;;
    --algorithms) only=$2; shift 2 ;;
    -h | --help) sed -n '2,12p' "$0"; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done

source scripts/deps.sh
orvanta_require_packages coreutils openssl rhash

if [ ! -x "$binary" ]; then
    echo "no $binary: build first (cmake --build build/release)" >&2
    exit 1
fi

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
