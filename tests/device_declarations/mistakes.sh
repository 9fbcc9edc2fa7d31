# The runner of a table of one-line mistakes a check must catch. Sourced by a
# table script after it sets `here`, `root`, `rows` and a function
#   run_check TREE   the check on the tree copy at TREE
# Each row edits one file of a copy of the tree, and the check must fail with
# output matching the row's message; a row with no edit, or whose message
# begins "passes: ", must pass with output matching the rest.
# Rows, tab-separated: what the mistake (or the edit that works) is; the file
# it edits, relative to the tree; the sed script (- for none); an extended
# regex the check's output must match. Two scripts are not sed's: "rm"
# removes the file from the copy, and "break:READER" leaves it and runs the
# check with DEVICE_CHECK_BREAK=READER, which makes that reader of the check
# raise ("soong.py value": platform_lists.broken_on_purpose); each must fail.

# One row in its own tree copy: src/, the build files and the top folder of
# the row's file copied, the rest linked. The copy sits where the source
# does, so a path relative to it reaches what it would reach in the tree.
# Prints one verdict.
run_row() {
  local mistake="$1" file="$2" script="$3" expected="$4" dir="$5"
  local entry name output status should_pass=yes broken=""
  mkdir -p "$dir"
  for entry in "$root"/*; do
    name="$(basename "$entry")"
    case "$name" in
      src | Android.bp | CMakeLists.txt | "${file%%/*}") cp -r "$entry" "$dir/" ;;
      build) ;;
      *) ln -s "$entry" "$dir/" ;;
    esac
  done
  [ -f "$dir/$file" ] && [ ! -L "$dir/$file" ] || {
    echo "BROKEN ROW  $mistake: $file is not a file the rows may edit"
    return
  }
  case "$expected" in
    "passes: "*) expected="${expected#passes: }" ;;
    *) [ "$script" = - ] || should_pass=no ;;
  esac
  case "$script" in
    break:*) broken="${script#break:}"; script=- ;;
    rm) rm "$dir/$file"; script=- ;;
  esac
  if [ "$script" != - ]; then
    sed -E -i "$script" "$dir/$file"
    if cmp -s "$dir/$file" "$root/$file"; then
      echo "BROKEN ROW  $mistake: the edit changed nothing"
      return
    fi
  fi
  set +e
  output="$(DEVICE_CHECK_BREAK="$broken" run_check "$dir" 2>&1)"
  status=$?
  set -e
  if { [ "$should_pass" = yes ] && [ $status -eq 0 ]; } || { [ "$should_pass" = no ] && [ $status -ne 0 ]; }; then
    if grep -Ezq -- "$expected" <<<"$output"; then
      echo "ok    $mistake: $(grep -E -m1 -- "$expected" <<<"$output" || grep -E -m1 '^error' <<<"$output" || tail -n1 <<<"$output")"
      return
    fi
  fi
  echo "FAIL  $mistake: exit $status, output not matching /$expected/:"
  sed 's/^/      /' <<<"$output"
}

# The rows run side by side, as many at once as the machine has cores; their
# verdicts print in table order. Returns the number of failed rows.
run_rows() {
  local work="$1" row=0 verdict failures=0 mistake file script expected cores
  cores="$(nproc)"
  while IFS=$'\t' read -r mistake file script expected; do
    row=$((row + 1))
    while [ "$(jobs -rp | wc -l)" -ge "$cores" ]; do wait -n || true; done
    run_row "$mistake" "$file" "$script" "$expected" "$work/$row" >"$work/$row.verdict" 2>&1 &
  done <<<"$rows"
  wait
  for verdict in $(seq 1 "$row"); do
    cat "$work/$verdict.verdict"
    grep -q '^ok ' "$work/$verdict.verdict" || failures=$((failures + 1))
  done
  if [ $failures -ne 0 ]; then
    echo "$failures row(s) failed" >&2
    return 1
  fi
}
