#!/usr/bin/env bash
# Refuses an include that points up: each folder may include only itself and the folders listed
# before it. The engine layer never includes the game. Exit 1 names every offending line.
#   bash tools/check_includes.sh [SOURCE_ROOT]   (default: the repository's src/)
# The order below is also the one tools/check_links.py holds the CMake link lines to.
set -euo pipefail
cd "${1:-$(dirname "$0")/../src}"

engine=(context time core routines store input audio scene tween physics ui sdk anim fx render app present)
game=(base services meta boosters level shooting world shop game editor tools)

declare -A rank
for i in "${!engine[@]}"; do rank["platform/${engine[$i]}"]=$i; done
for i in "${!game[@]}"; do rank["${game[$i]}"]=$((100 + i)); done

bad=0
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  [[ ${rest#*:} =~ \#[[:space:]]*include[[:space:]]+\"([^\"]+)\" ]] || continue
  target=${BASH_REMATCH[1]}
  # A folder of the engine is two levels deep ("platform/scene"), a game folder one.
  from=${file%%/*}; [ "$from" = platform ] && { f=${file#platform/}; from=platform/${f%%/*}; }
  to=${target%%/*}; [ "$to" = platform ] && { t=${target#platform/}; to=platform/${t%%/*}; }
  [ "$from" = "$to" ] && continue
  if [ -z "${rank[$from]:-}" ]; then echo "src/$file: folder $from is not in tools/check_includes.sh"; bad=1; continue; fi
  if [ -z "${rank[$to]:-}" ]; then continue; fi  # a library header
  if [ "${rank[$to]}" -gt "${rank[$from]}" ]; then
    echo "src/$file:$line: $from may not include $target ($to comes after it)"
    bad=1
  fi
done < <(grep -rnE '^\s*#\s*include\s+"' --include='*.h' --include='*.cpp' .  | sed 's#^\./##')

if [ "$bad" = 0 ]; then echo "include directions: ok"; fi
exit "$bad"
