#!/usr/bin/env bash
# Lists include circles among the windows. A module is a .h/.cpp pair under src/ui; module A
# reaches B when A's header or source includes B's header. Every group of modules that reach
# each other is printed with the includes that tie it. Groups named in ALLOWED (one line per
# group, its modules sorted and joined by spaces) are reported but do not fail the check.
set -euo pipefail
cd "$(dirname "$0")/.."
ALLOWED=()

edges=$(grep -rHoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"ui/[^"]+\.h"' src/ui --include='*.h' --include='*.cpp' |
  sed -E 's|^src/([^:]+)\.(h\|cpp):.*"(ui/[^"]+)\.h"$|\1 \3|' | awk '$1 != $2' | sort -u)

groups=$(printf '%s\n' "$edges" | awk '
  NF == 2 { n = ++deg[$1]; adj[$1, n] = $2; node[$1] = 1; node[$2] = 1 }
  # Tarjan: the strongly connected components of the include graph.
  function visit(v,    i, w, members, comp) {
    index_[v] = low[v] = ++counter; stack[++sp] = v; on[v] = 1
    for (i = 1; i <= deg[v]; i++) {
      w = adj[v, i]
      if (!(w in index_)) { visit(w); if (low[w] < low[v]) low[v] = low[w] }
      else if (on[w] && index_[w] < low[v]) low[v] = index_[w]
    }
    if (low[v] == index_[v]) {
      members = 0; comp = ""
      do { w = stack[sp--]; on[w] = 0; comp = comp " " w; members++ } while (w != v)
      if (members > 1) print substr(comp, 2)
    }
  }
  END { for (v in node) if (!(v in index_)) visit(v) }' |
  while read -r line; do tr ' ' '\n' <<<"$line" | sort | tr '\n' ' ' | sed 's/ $//'; echo; done | sort)

status=0
if [ -z "$groups" ]; then
  echo "no include circles among the windows"
  exit 0
fi
while IFS= read -r group; do
  allowed=0
  for a in "${ALLOWED[@]+"${ALLOWED[@]}"}"; do [ "$a" = "$group" ] && allowed=1; done
  count=$(wc -w <<<"$group")
  if [ $allowed = 1 ]; then echo "allowed circle of $count modules:"; else echo "include circle of $count modules:"; status=1; fi
  # The includes inside the group.
  printf '%s\n' "$edges" | while read -r from to; do
    case " $group " in *" $from "*) case " $group " in *" $to "*) echo "  $from -> $to" ;; esac ;; esac
  done
done <<<"$groups"
exit $status
