#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs the archive reader's for 60 seconds
# (FUZZ_SECONDS to change it), starting from the hand-made fixtures; a fixed seed makes a run repeatable.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DVANTU_FUZZ=ON -DVANTU_SANITIZE=address \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$dir" archive_fuzz
corpus="$dir/corpus/archive"
mkdir -p "$corpus"
for f in tests/data/archive/*.hex; do
  perl -ne 's/#.*//; print pack("H*", join("", split))' "$f" >"$corpus/$(basename "$f" .hex).bin"
done
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$dir/tests/fuzz/archive_fuzz" -seed=1 -max_total_time="${FUZZ_SECONDS:-60}" -max_len=4096 -timeout=10 \
  -artifact_prefix="$dir/" "$corpus"

# The registry hive reader of the simulated host, from a hand-written hive.
ninja -C "$dir" hive_fuzz
mkdir -p "$dir/corpus/hive"
cp tests/data/registry/*.reg "$dir/corpus/hive/"
"$dir/tests/fuzz/hive_fuzz" -seed=1 -max_total_time="${FUZZ_SECONDS:-60}" -max_len=4096 -timeout=10 \
  -artifact_prefix="$dir/" "$dir/corpus/hive"

# The shell link reader, from the hand-written link.
ninja -C "$dir" shelllink_fuzz
mkdir -p "$dir/corpus/shelllink"
for f in tests/data/shelllink/*.hex; do
  perl -ne 's/#.*//; print pack("H*", join("", split))' "$f" >"$dir/corpus/shelllink/$(basename "$f" .hex).bin"
done
"$dir/tests/fuzz/shelllink_fuzz" -seed=1 -max_total_time="${FUZZ_SECONDS:-30}" -max_len=1024 -timeout=10 \
  -artifact_prefix="$dir/" "$dir/corpus/shelllink"

# The setup model's readers, from the item trees its tests spell by hand; the RSS limit catches a reader that
# allocates what the input cannot back.
ninja -C "$dir" setup_model_fuzz setup_model_corpus
mkdir -p "$dir/corpus/setup"
"$dir/tests/fuzz/setup_model_corpus" "$dir/corpus/setup"
"$dir/tests/fuzz/setup_model_fuzz" -seed=1 -max_total_time="${FUZZ_SECONDS:-60}" -max_len=8192 -timeout=10 \
  -rss_limit_mb=512 -artifact_prefix="$dir/" "$dir/corpus/setup"
