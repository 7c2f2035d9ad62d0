#!/usr/bin/env bash
# Fails when an include goes against the layering: engine <- net, services <- game <- content <- apps,
# and net, services <- server <- apps (the services server and relay; the relay shares net's relay
# protocol with the transport). net/ and services/ use engine/ only,
# never each other; tests/ and bench/ may include anything, and
# nothing else includes them. Includes are written from the repository root ("net/Wire.h"), so the
# first folder of an include names its layer; a quoted include that starts elsewhere is reported too,
# since a relative path would hide the layer it reaches.
# Usage: scripts/check-layers.sh [REPOSITORY_ROOT]   (reads source files only; no build needed)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "check-layers: not a git work tree" >&2; exit 2; }

# Tracked and new (not ignored) sources; a file deleted in the work tree is skipped by grep -s.
includes=$(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h' '*.hpp' '*.cc' |
    xargs -0 -r grep -s -n -H -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]+[">]' || true)

awk '
BEGIN {
    # allowed[layer] lists the folders a source in that layer may include.
    allowed["engine"] = "engine"
    allowed["net"] = "engine net"
    allowed["services"] = "engine services"
    allowed["game"] = "engine net services game"
    allowed["content"] = "engine net services game content"
    allowed["server"] = "engine net services server"
    allowed["apps"] = "engine net services game content server apps"
    allowed["tests"] = "engine net services game content server apps tests bench"
    allowed["bench"] = "engine net services game content server apps tests bench"
    bad = 0
}
{
    # grep -n -H gives "path:line:text"; paths here hold no colon.
    first = index($0, ":"); path = substr($0, 1, first - 1); rest = substr($0, first + 1)
    second = index(rest, ":"); line = substr(rest, 1, second - 1); text = substr(rest, second + 1)

    split(path, parts, "/"); layer = parts[1]
    if (!(layer in allowed) || path !~ /\//) next

    match(text, /["<][^">]+[">]/)
    quoted = substr(text, RSTART, 1) == "\""
    target = substr(text, RSTART + 1, RLENGTH - 2)
    split(target, tparts, "/"); into = tparts[1]

    if (!(into in allowed) || target !~ /\//) {
        # Angle includes of other folders are system or library headers.
        if (quoted) {
            printf "%s:%s: includes \"%s\": include paths are written from the repository root\n", path, line, target
            bad = 1
        }
        next
    }
    if (index(" " allowed[layer] " ", " " into " ") == 0) {
        printf "%s:%s: includes \"%s\": %s/ may include only %s\n", path, line, target, layer, describe(allowed[layer])
        bad = 1
    }
}
function describe(list,    n, names, i, out) {
    n = split(list, names, " ")
    for (i = 1; i <= n; i++) out = out (i > 1 ? (i == n ? " and " : ", ") : "") names[i] "/"
    return out
}
END { exit bad }
' <<<"$includes" || { echo "check-layers: includes above go against the layering (see CONTRIBUTING.md)" >&2; exit 1; }
