#!/usr/bin/env bash
# The core's include rules: no Qt and no upper layer anywhere in src/core, and the headers that
# define the file records include only the standard library and core/io (so any reader, writer
# or tool can take a record without pulling in a subsystem).
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
if hits=$(grep -rnE '#include\s*[<"](Q[A-Za-z]|Qt|ui/|platform/|cli/|app/)' src/core); then
  echo "src/core reaches above its layer:"; echo "$hits"; status=1
fi
RECORD_HEADERS=(
  src/core/document/vel.h src/core/document/main_data.h src/core/document/guide_bar_data.h
  src/core/document/machine_defaults.h src/core/bar_setup/treatment.h src/core/lapping/chart_settings.h
  src/core/production/cost.h src/core/production/meta_data.h src/core/simulation/simulation_data.h
  src/core/yarn/yarn.h
)
for h in "${RECORD_HEADERS[@]}"; do
  # Quoted includes must be core/io or another record header.
  while IFS= read -r inc; do
    case "$inc" in
      core/io/*) ;;
      *) found=0
         for r in "${RECORD_HEADERS[@]}"; do [ "src/$inc" = "$r" ] && found=1; done
         if [ $found = 0 ]; then echo "$h includes $inc (records take only the standard library and core/io)"; status=1; fi ;;
    esac
  done < <(grep -oE '#include "[^"]+"' "$h" | sed 's/#include "//; s/"$//')
done
[ $status = 0 ] && echo "core include rules hold"
exit $status
