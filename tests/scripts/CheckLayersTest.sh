#!/usr/bin/env bash
# Runs scripts/check-layers.sh on a small repository with one include per file and checks that it
# reports exactly the includes that go against the layering, and fails because of them.
set -euo pipefail
checker="$1"
repo=$(mktemp -d)
trap 'rm -rf "$repo"' EXIT
git -C "$repo" init -q

# file | include line | reported?
cases=(
    'engine/A.cpp|#include "engine/B.h"|no'
    'engine/C.cpp|#include "net/B.h"|yes'
    'engine/D.h|#include <bullet/btBulletDynamicsCommon.h>|no'
    'engine/E.h|#include <game/B.h>|yes'
    'net/A.h|#include "engine/B.h"|no'
    'net/B.cpp|  #  include "services/B.h"|yes'
    'services/A.cpp|#include "net/B.h"|yes'
    'services/B.cpp|#include "B.h"|yes'
    'services/embedded/C.cpp|#include "services/C.h"|no'
    'game/A.cpp|#include "services/B.h"|no'
    'game/B.cpp|#include "content/B.h"|yes'
    'content/A.cpp|#include "game/match/B.h"|no'
    'content/B.cpp|#include "apps/B.h"|yes'
    'apps/A.cpp|#include "content/B.h"|no'
    'apps/B.cpp|#include "tests/support/B.h"|yes'
    'tests/net/A.cpp|#include "game/B.h"|no'
    'bench/A.cpp|#include "tests/support/B.h"|no'
)
for c in "${cases[@]}"; do
    IFS='|' read -r file include _ <<<"$c"
    mkdir -p "$repo/$(dirname "$file")"
    printf '#pragma once\n%s\n' "$include" >"$repo/$file"
done

status=0
output=$(bash "$checker" "$repo" 2>&1) || status=$?
failures=0
for c in "${cases[@]}"; do
    IFS='|' read -r file include reported <<<"$c"
    if grep -q "^$file:2: " <<<"$output"; then got=yes; else got=no; fi
    if [ "$got" != "$reported" ]; then
        echo "FAIL: $file with '$include': reported=$got, expected $reported"
        failures=$((failures + 1))
    fi
done
if [ "$status" -ne 1 ]; then
    echo "FAIL: the check exited with $status, expected 1"
    failures=$((failures + 1))
fi
if [ "$failures" -ne 0 ]; then
    echo "--- output of the check:"
    echo "$output"
    exit 1
fi
