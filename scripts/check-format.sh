#!/usr/bin/env bash
# Fails when a tracked .cpp or .h file differs from what clang-format-14 makes of it with the
# repository's .clang-format, and prints the files that differ. Fix one with:
#   clang-format-14 -i FILE
# Usage: scripts/check-format.sh [REPOSITORY_ROOT]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

formatter=clang-format-14
if ! command -v "$formatter" >/dev/null; then
    echo "check-format: $formatter not found (scripts/setup.sh installs it)" >&2
    exit 2
fi

git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "check-format: not a git work tree" >&2; exit 2; }

# A dry run reports the first difference of each file as "FILE:LINE:COLUMN: warning: ...".
status=0
report=$(git ls-files -z -- '*.cpp' '*.h' |
    xargs -0 -r -n 50 -P 4 "$formatter" --style=file --dry-run --Werror --ferror-limit=1 2>&1) || status=$?
differ=$(sed -n -E 's/^(.+):[0-9]+:[0-9]+: error: code should be clang-formatted.*/\1/p' <<<"$report" | sort -u)

if [ -n "$differ" ]; then
    echo "$differ"
    echo "check-format: the files above differ from $formatter --style=file" >&2
    exit 1
fi
if [ "$status" -ne 0 ]; then
    echo "$report" >&2
    echo "check-format: $formatter failed" >&2
    exit 2
fi
