# Shared by fuzz-smoke.sh and fuzz-long.sh (sourced from the source root): the ccache set-up, the
# fuzz build, and each target's settings from fuzz/<target>.options.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kentra-ccache}" CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"

# fuzz_build DIR [extra cmake flags...]: configures (once) and builds the fuzz targets in DIR.
fuzz_build() {
  local dir=$1
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKENTRA_FUZZ=ON -DKENTRA_CORE_ONLY=ON -DKENTRA_TESTS=OFF -DKENTRA_BENCH=OFF "$@" >/dev/null
  fi
  cmake --build "$dir" -j "$(nproc)"
}

# fuzz_option TARGET KEY: a value of fuzz/TARGET.options ("key = value"), empty when absent.
fuzz_option() {
  local file="fuzz/$1.options"
  [ -f "$file" ] || return 0
  sed -n "s/^$2[[:space:]]*=[[:space:]]*//p" "$file" | head -1
}

# fuzz_flags TARGET: the libFuzzer flags of the target's options (size cap and dictionary).
fuzz_flags() {
  local max_len dict
  max_len=$(fuzz_option "$1" max_len)
  dict=$(fuzz_option "$1" dict)
  echo "-max_len=${max_len:-1048576}${dict:+ -dict=fuzz/$dict}"
}

# fuzz_seed TARGET DIR: copies the target's committed corpus and its seed globs into DIR.
fuzz_seed() {
  local target=$1 dir=$2 seed
  mkdir -p "$dir"
  shopt -s nullglob
  # shellcheck disable=SC2046 # the globs are meant to expand
  for seed in fuzz/corpus/"$target"/* $(fuzz_option "$target" seeds); do
    [ -f "$seed" ] && cp "$seed" "$dir/$(echo "$seed" | tr '/' '_')" 2>/dev/null || true
  done
}
