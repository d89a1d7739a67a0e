#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for SECONDS each, one after the
# other. Each keeps its corpus in BUILD/corpus/TARGET (seeded from the
# sample files and fuzz/seeds) and writes an input that crashed, hung
# (-timeout) or ran out of memory (-rss_limit_mb) to BUILD/findings/TARGET.
# Ends with 1 when a target found something.
#
#   fuzz/run.sh BUILD SECONDS
set -uo pipefail

build="$1"
seconds="$2"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
samples="$root/samples/content"
tables="$samples/client/Data/Resources"

# The seeds of each target: sample files of the kind it reads.
seeds() {
  case "$1" in
    version_file) echo "$samples/server-src/Update.ini" "$samples/server-src/Notice.ini" ;;
    version_list | update_list | bundle_reader) echo "$root"/fuzz/seeds/"$1"/* ;;
    ini_reader) echo "$samples/server-src/Update.ini" "$tables/Static/Config/Config.txt" ;;
    table_loader) echo "$tables"/Static/Config/*.txt "$tables"/config/tbl/*.txt ;;
    asset_json) echo "$root"/fuzz/seeds/asset_json/* ;;
  esac
}

status=0
for target in version_file version_list update_list ini_reader table_loader bundle_reader asset_json; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  for seed in $(seeds "$target"); do cp "$seed" "$corpus/seed-$(basename "$seed")"; done
  echo "== fuzz_$target for ${seconds}s"
  if ! "$build/fuzz/fuzz_$target" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/" 2>"$build/fuzz_$target.log"; then
    status=1
    echo "fuzz_$target found a fault: see $build/fuzz_$target.log and $findings" >&2
  fi
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)' "$build/fuzz_$target.log" || true
done
exit "$status"
