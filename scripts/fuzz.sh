#!/usr/bin/env bash
# Builds the libFuzzer targets in the sanitizer stage's tree (build-asan/, from the same library objects; see
# scripts/asan-build.sh) and runs each for FUZZ_SECONDS (20 by default) from its checked-in seeds
# (tests/fuzz/corpus/<target>, plus hand-made fixtures); a fixed seed makes a run repeatable. New inputs grow a copy
# of the seeds in build-asan/corpus; any crash, leak, time-out or out-of-memory input left in build-asan/artifacts
# fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
dir=build-asan
seconds=${FUZZ_SECONDS:-20}
targets=(archive hive script settings table png vpk shelllink cabinet restore setup_model setup_file old_config)
bash scripts/asan-build.sh "${targets[@]/%/_fuzz}" setup_model_corpus setup_file_corpus
rm -rf "$dir/artifacts" "$dir/corpus" "$dir/logs"
mkdir -p "$dir/artifacts" "$dir/logs"
# The restore target makes a host folder of its own; it must leave none behind.
hosts_before=$(ls -d /tmp/restore-fuzz-* 2>/dev/null | sort || true)
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# seeds TARGET: the corpus folder of a target, filled from its checked-in seeds.
seeds() {
  local corpus="$dir/corpus/$1"
  mkdir -p "$corpus"
  if [ -d "tests/fuzz/corpus/$1" ]; then cp "tests/fuzz/corpus/$1"/* "$corpus/"; fi
  echo "$corpus"
}

# run TARGET MAX_LEN [RSS_MB]: one fuzzing run; libFuzzer ends non-zero on a finding.
# Its output is kept in $dir/logs/TARGET.log as well, to be checked for what the readers print on their own.
run() {
  "$dir/tests/fuzz/$1_fuzz" -seed=1 -max_total_time="$seconds" -max_len="$2" -timeout=10 -rss_limit_mb="${3:-2048}" \
    -artifact_prefix="$dir/artifacts/$1-" "$dir/corpus/$1" 2> >(tee "$dir/logs/$1.log" >&2)
}

# Each run takes one core for its whole time: as many run at once as there are cores; every run's status is
# collected at the end.
slots=$(nproc)
pids=()
# queue COMMAND...: starts the command in the background once a core is free.
queue() {
  while [ "$(jobs -rp | wc -l)" -ge "$slots" ]; do wait -n || true; done
  "$@" &
  pids+=($!)
}

archive=$(seeds archive)
for f in tests/data/archive/*.hex; do
  perl -ne 's/#.*//; print pack("H*", join("", split))' "$f" >"$archive/$(basename "$f" .hex).bin"
done
hive=$(seeds hive)
cp tests/data/registry/*.reg "$hive/"
shelllink=$(seeds shelllink)
for f in tests/data/shelllink/*.hex; do
  perl -ne 's/#.*//; print pack("H*", join("", split))' "$f" >"$shelllink/$(basename "$f" .hex).bin"
done
for target in script settings table png vpk cabinet; do seeds "$target" >/dev/null; done
restore=$(seeds restore)
cp tests/data/brenlo/*.sql "$restore/"

# hive_runs: keys deep beyond the limit and many values in one key need large inputs as well; both runs grow one
# corpus, so they go in turn.
hive_runs() { run hive 4096 && run hive 1048576; }

queue run archive 4096
queue hive_runs
queue run script 4096
queue run settings 4096
queue run table 4096
queue run png 65536
queue run vpk 65536
queue run shelllink 1024
queue run cabinet 65536
queue run restore 4096
# The setup model's readers, from the item trees its tests spell by hand; the lower RSS limit catches a reader that
# allocates what the input cannot back.
"$dir/tests/fuzz/setup_model_corpus" "$(seeds setup_model)"
queue run setup_model 8192 512
# The setup file and the old configuration file, from the same kind of hand-spelled trees.
old_config=$(seeds old_config)
for f in tests/data/setup/*.hex; do
  perl -ne 's/#.*//; print pack("H*", join("", split))' "$f" >"$old_config/$(basename "$f" .hex).bin"
done
"$dir/tests/fuzz/setup_file_corpus" "$(seeds setup_file)" "$old_config"
queue run setup_file 8192 512
queue run old_config 4096 512
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done

if [ "$failed" != 0 ] || [ -n "$(ls -A "$dir/artifacts")" ]; then
  echo "a fuzzing run failed or left artifacts:" >&2
  ls -l "$dir/artifacts" >&2
  exit 1
fi
# Rejected images are refused quietly: libpng prints nothing of its own.
if grep -l "libpng" "$dir"/logs/*.log >&2; then
  echo "a reader printed libpng's messages" >&2
  exit 1
fi
left=$(comm -13 <(echo "$hosts_before") <(ls -d /tmp/restore-fuzz-* 2>/dev/null | sort))
if [ -n "$left" ]; then
  echo "the restore run left its host folder behind: $left" >&2
  exit 1
fi
