#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for the given number of
# seconds (default 60): the engines' on each code path (the one the machine picks, the
# AVX2 one, without AVX-512, on x86-64, and the portable one), then the checksum text
# reader's, from its checked-in corpus and the tests' table of pasted texts. Usage: fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
orvanta_require_packages "${ORVANTA_BUILD_PACKAGES[@]}" clang libclang-rt-14-dev
seconds=${1:-60}

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DORVANTA_FUZZ=ON -DORVANTA_BUILD_BENCH=OFF >/dev/null
cmake --build build/fuzz --target orvanta_engines_fuzz orvanta_checksum_text_fuzz orvanta_pasted_corpus -j "$(nproc)"

for path in native avx2 portable; do
    corpus=build/fuzz/corpus-$path
    mkdir -p "$corpus"
    echo "== $path path, $seconds s =="
    if [ "$path" = native ]; then unset ORVANTA_CPU; else export ORVANTA_CPU=$path; fi
    # Inputs up to 64 chunks and more: BLAKE3's widest kernel takes 17 to 32 chunks at
    # once, its subtrees up to 64, and a shorter input never reaches them.
    build/fuzz/fuzz/orvanta_engines_fuzz -max_total_time="$seconds" -max_len=70000 -print_final_stats=1 -artifact_prefix=build/fuzz/ \
        "$corpus" 2>&1 | grep -E 'stat::number_of_executed_units|ERROR|differs|Done' || true
done

# New finds go to the build's copy; the checked-in corpus is only read.
corpus=build/fuzz/corpus-checksum-text
mkdir -p "$corpus"
echo "== checksum text, $seconds s =="
build/fuzz/fuzz/orvanta_checksum_text_fuzz -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix=build/fuzz/ "$corpus" fuzz/corpus/checksum_text build/fuzz/tests/pasted-corpus 2>&1 \
    | grep -E 'stat::number_of_executed_units|ERROR|checksum text:|Done' || true
