# Sourced by the project's shell scripts: their --help and their refusal of a
# wrong argument, both taken from the comment block at the top of the script,
# so neither can drift from what the script says of itself. The block ends at
# the first line that is not a comment; its synopsis is the line that starts
# with "Usage:" and the lines below it indented at least as far as its command.

# The script as it is called from the tree's root, to start its messages with.
script_name() {
  local tree path
  tree=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  path=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
  echo "${path#"$tree"/}"
}

# The comment block at the top of the script, without its comment marks.
script_help() {
  awk 'NR > 1 && !/^#/ { exit } NR > 1' "$0" | sed 's/^# \{0,1\}//'
}

# The block's synopsis.
script_usage() {
  script_help | awk '/^Usage:/ { on = 1; print; next } on && /^       / { print; next } on { exit }'
}

# --help: the help on standard output; the script ends with 0.
show_help() {
  script_help
  exit 0
}

# A wrong argument: what is wrong and the synopsis on standard error; the
# script ends with 2 before it has done anything.
refuse() { # what is wrong
  echo "$(script_name): $*" >&2
  script_usage >&2
  echo "($(script_name) --help says more)" >&2
  exit 2
}
