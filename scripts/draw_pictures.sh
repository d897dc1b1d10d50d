#!/usr/bin/env bash
# Redraws the windows' pictures and the program icons into app/images/ from
# app/images/draw_pictures.cpp. The PNGs are committed, so only a changed drawing needs this.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
orvanta_require_packages "${ORVANTA_BUILD_PACKAGES[@]}"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j2 --target orvanta_draw_pictures
QT_QPA_PLATFORM=offscreen build/release/app/orvanta_draw_pictures app/images
echo "Pictures written to app/images/"
