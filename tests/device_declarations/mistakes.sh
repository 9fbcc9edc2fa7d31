# The runner of a table of one-line mistakes a check must catch. Sourced by a
# table script after it sets `here`, `root`, `rows` and a function
#   run_check TREE   the check on the tree copy at TREE
# Each row edits one file of a copy of the tree, and the check must fail with
# output matching the row's message; a row with no edit must pass.
# Rows, tab-separated: what the mistake is; the file it edits, relative to the
# tree; the sed script (- for none); an extended regex the check's output
# must match.

# The file a row edits, made a copy of its own when it lies in a linked
# folder: each linked folder on its path becomes a folder of links, so the
# edit cannot reach the tree itself.
copy_for_editing() {
  local dir="$1" file="$2" path="" entry
  while [[ "$file" == */* ]]; do
    path+="${file%%/*}"
    file="${file#*/}"
    if [ -L "$dir/$path" ] && [ -d "$root/$path" ]; then
      rm "$dir/$path"
      mkdir "$dir/$path"
      for entry in "$root/$path"/*; do ln -s "$entry" "$dir/$path/"; done
    fi
    path+=/
  done
  if [ -L "$dir/$path$file" ] && [ -f "$root/$path$file" ]; then
    rm "$dir/$path$file"
    cp "$root/$path$file" "$dir/$path$file"
  fi
}

# One row in its own tree copy: src/ and the build files copied, the rest
# linked, and the file the row edits copied. The copy sits where the source
# does, so a path relative to it reaches what it would reach in the tree.
# Prints one verdict.
run_row() {
  local mistake="$1" file="$2" script="$3" expected="$4" dir="$5"
  local entry output status should_pass=yes
  mkdir -p "$dir"
  for entry in "$root"/*; do
    case "$(basename "$entry")" in
      src | Android.bp | CMakeLists.txt) cp -r "$entry" "$dir/" ;;
      build) ;;
      *) ln -s "$entry" "$dir/" ;;
    esac
  done
  copy_for_editing "$dir" "$file"
  [ -f "$dir/$file" ] && [ ! -L "$dir/$file" ] || {
    echo "BROKEN ROW  $mistake: $file is not a file the rows may edit"
    return
  }
  if [ "$script" != - ]; then
    should_pass=no
    sed -E -i "$script" "$dir/$file"
    if cmp -s "$dir/$file" "$root/$file"; then
      echo "BROKEN ROW  $mistake: the edit changed nothing"
      return
    fi
  fi
  set +e
  output="$(run_check "$dir" 2>&1)"
  status=$?
  set -e
  if { [ "$should_pass" = yes ] && [ $status -eq 0 ]; } || { [ "$should_pass" = no ] && [ $status -ne 0 ]; }; then
    if grep -Ezq -- "$expected" <<<"$output"; then
      echo "ok    $mistake: $(grep -E -m1 -- "$expected" <<<"$output" || grep -E -m1 '^error' <<<"$output")"
      return
    fi
  fi
  echo "FAIL  $mistake: exit $status, output not matching /$expected/:"
  sed 's/^/      /' <<<"$output"
}

# The rows run side by side; their verdicts print in table order. Returns
# the number of failed rows.
run_rows() {
  local work="$1" row=0 verdict failures=0 mistake file script expected
  while IFS=$'\t' read -r mistake file script expected; do
    row=$((row + 1))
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
