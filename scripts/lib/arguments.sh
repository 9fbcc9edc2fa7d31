# Sourced by every command in scripts/: how a command answers --help and a
# bad argument. A command's help is the comment at its top, which starts with
# its usage line ("# usage: scripts/NAME ..."); --help (or -h) prints that
# comment and exits 0. A bad argument prints what was wrong, naming the value
# and what is accepted, then the usage line, and exits 2, before the command
# has done any work.

command_name="scripts/$(basename "$0")"

# The comment at the top of the command, after the #! line, without its #s.
print_help() {
  sed -n '2,${/^#/!q;s/^# \{0,1\}//p;}' "$0"
}

# answer_help ARGUMENT...: prints the help and exits 0 if one of them asks for it.
answer_help() {
  local argument
  for argument in "$@"; do
    case "$argument" in
      --help | -h) print_help; exit 0 ;;
    esac
  done
}

# bad_argument MESSAGE: says what was wrong and how to call the command, exits 2.
bad_argument() {
  printf '%s: %s\n' "$command_name" "$1" >&2
  sed -n 's/^# usage: /usage: /p' "$0" >&2
  printf '(%s --help says more)\n' "$command_name" >&2
  exit 2
}

# check_seconds NAME VALUE: VALUE is a whole number of seconds, NAME's.
check_seconds() {
  [[ "$2" =~ ^[1-9][0-9]{0,6}$ ]] || bad_argument "$1 is a whole number from 1 to 9999999, not '$2'"
}

# no_arguments ARGUMENT...: for a command that takes none but --help.
no_arguments() {
  answer_help "$@"
  [ $# -eq 0 ] || bad_argument "takes no arguments, not '$1' (only --help)"
}
