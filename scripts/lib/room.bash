# Sourced by the project's shell scripts: the room their build folders take,
# so that a disk too small stops them with one line that says so, at the start
# or when a build fails for it, instead of a compiler's error deep in the output.

tree=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# MiB each build folder takes after a full build, as docs/testing.md and
# docs/performance.md give them (keep them alike); "demo" is build/ after a
# first scripts/demo.
declare -A full_size_mib=([build]=2097 [build-asan]=3768 [build-tsan]=2175 [build-fuzz]=212 [demo]=254)

# Below this much free room a build fails at once: CMake cannot even rewrite
# build.ninja (Ninja then re-runs it a hundred times), nor a compiler its object.
floor_mib=64

# MiB free on the file system that holds a folder (or the nearest folder above
# it that exists).
free_mib() { # folder
  local folder=$1
  until [ -d "$folder" ]; do folder=$(dirname "$folder"); done
  df --output=avail -BM "$folder" | tail -1 | tr -dc 0-9
}

# "254 MiB" or, from 1 GiB on, "1.9 GiB".
size_text() { # MiB
  if [ "$1" -lt 1024 ]; then
    echo "$1 MiB"
  else
    echo "$(($1 / 1024)).$(($1 % 1024 * 10 / 1024)) GiB"
  fi
}

# MiB a folder still needs to reach its full size: a folder kept from an
# earlier run grows only by what it lacks.
room_needed() { # folder size-name
  local held
  held=$(du -sm "$1" 2>/dev/null | cut -f1)
  held=${held:-0}
  echo $((full_size_mib[$2] > held ? full_size_mib[$2] - held : 0))
}

# What a run lacks when the file system holds less room than the folders of
# the tree still need ("not enough room: build/ in TREE need about ..."); status
# 1 and nothing when there is room. Each folder is named FOLDER, or
# FOLDER:SIZE-NAME when its size is another's (build:demo).
room_shortage() { # folder[:size-name]...
  local entry need=0 names="" free verb=needs
  for entry; do
    need=$((need + $(room_needed "$tree/${entry%%:*}" "${entry#*:}")))
    names+="${names:+, }${entry%%:*}/"
  done
  [ $# -eq 1 ] || verb=need
  [ "$need" -ge "$floor_mib" ] || need=$floor_mib
  free=$(free_mib "$tree")
  [ "$free" -lt "$need" ] || return 1
  echo "not enough room: $names in $tree $verb about $(size_text "$need") more," \
    "and $(size_text "$free") are free there (docs/testing.md)"
}

# Ends the script with that one line on standard error when room is short.
check_room() { # who folder[:size-name]...
  local who=$1 shortage
  shift
  shortage=$(room_shortage "$@") || return 0
  echo "$who: $shortage" >&2
  exit 1
}
