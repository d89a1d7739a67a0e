#!/usr/bin/env bash
# Fails on an include that points up the layering of src/: a folder may include
# only itself and the folders before it in LAYERS (lowest first). Tests, apps,
# samples and benchmarks may include anything.
# Usage: scripts/check-includes.sh [source root]   (default: the src/ beside this script)
set -euo pipefail

LAYERS=(platform ui foundation tables update korrin bundle channel splash hotload startup)

src="${1:-$(cd "$(dirname "$0")/.." && pwd)/src}"
declare -A rank
for i in "${!LAYERS[@]}"; do rank[${LAYERS[$i]}]=$i; done

violations=0
for folder in "${LAYERS[@]}"; do
  [[ -d "$src/$folder" ]] || continue
  while IFS=: read -r file line text; do
    [[ "$text" =~ include[[:space:]]*\"([^/\"]+)/ ]] || continue
    target=${BASH_REMATCH[1]}
    [[ -n "${rank[$target]+x}" ]] || continue
    if (( rank[$target] > rank[$folder] )); then
      echo "${file#"$src"/}:$line: $folder includes $target: ${text#"${text%%[![:space:]]*}"}"
      violations=$((violations + 1))
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' "$src/$folder" || true)
done

if (( violations > 0 )); then
  echo "check-includes: $violations include(s) point up; order (lowest first): ${LAYERS[*]}" >&2
  exit 1
fi
echo "check-includes: every include points down (${LAYERS[*]})"
