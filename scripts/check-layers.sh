#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own. Each
# rule: a folder (the longest matching folder applies to a file), then the
# folders its files may include besides their own. Includes are resolved as the
# build resolves them: from the source root, "voice/" and "module/" from
# products/qel; a path that exists below the file's own folder is taken from
# there; a name without a folder is in the file's own folder.
set -euo pipefail
cd "$(dirname "$0")/.."

ENGINE="products/qel/voice products/qel/module"
CORE="$ENGINE core/services core/model"
PROCESSOR="$CORE processor"
PRESETS="$PROCESSOR presets"
KIV="$PRESETS kiv"
BROWSERS="$KIV presets/browser"
EDITOR="$BROWSERS editor"
ALL="$EDITOR core/plugin resources"

RULES="
products/qel/voice|products/qel/voice
products/qel/module|$ENGINE
core/services|$ENGINE core/services
core/model|$CORE
processor|$PROCESSOR
presets|$PRESETS
kiv|$KIV
presets/browser|$BROWSERS
editor|$EDITOR
core/plugin|$ALL
vst|$ALL
standalone|$ALL standalone/jack
standalone/jack|$ENGINE
tools|core/services tools/artwork
tools/artwork|core/services tools
resources|core/services
"

dirs=()
for d in products core processor presets kiv editor standalone vst tools resources; do
  [ -d "$d" ] && dirs+=("$d")
done

folders="$(find "${dirs[@]}" -type d | tr '\n' ' ')"

grep -rHE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${dirs[@]}" |
awk -v rules="$RULES" -v folders="$folders" '
BEGIN {
  n = split(rules, lines, "\n")
  for (i = 1; i <= n; i++) {
    if (lines[i] == "") continue
    split(lines[i], parts, "|")
    allow[parts[1]] = " " parts[2] " "
  }
  m = split(folders, list, " ")
  for (i = 1; i <= m; i++) known[list[i]] = 1
}
function dirname(p) { sub(/\/[^\/]*$/, "", p); return p }
{
  file = $0; sub(/:.*/, "", file)
  inc = $0; sub(/^[^"]*"/, "", inc); sub(/".*/, "", inc)
  if (inc !~ /\//) next
  own = dirname(file)
  if (inc ~ /^(voice|module)\//) inc = "products/qel/" inc
  else if ((own "/" dirname(inc)) in known) inc = own "/" inc
  target = dirname(inc)
  best = ""
  for (folder in allow)
    if (index(file, folder "/") == 1 && length(folder) > length(best)) best = folder
  if (best == "" || target == own) next
  if (index(allow[best], " " target " ") == 0) {
    printf "%s includes \"%s\" (%s is not below %s)\n", file, inc, target, best
    bad++
  }
}
END {
  if (bad) { printf "Layer check: %d include(s) point upwards.\n", bad; exit 1 }
  print "Layer check: every include points down or sideways."
}'
