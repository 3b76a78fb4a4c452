#!/usr/bin/env bash
# Golden tests of veltrane-cli: each case directory holds `args` (one line,
# the arguments, with @ standing for the case directory and % for the
# examples folder), `expected.out`,
# optionally `expected.err` and `expected.code`.
#
# A case runs in a temporary copy of its directory (@ names the copy), so
# that whatever it writes lands there and never in the source tree; the run
# fails when the cases or the examples changed all the same.
set -u
cli="$1"
root="$2"
cases="$root/tests/cli/cases"
# Learned rule sets carry the time of day; a fixed one keeps them comparable.
export VELTRANE_FIXED_TIME="12:00:00"
fingerprint() {
  (cd "$root" && find tests/cli/cases examples -type f -print0 | sort -z | xargs -0 cksum)
}
before=$(fingerprint)
pass=0
fail=0
for dir in "$cases"/*/; do
  dir="${dir%/}"
  name=$(basename "$dir")
  work=$(mktemp -d)
  cp -R "$dir/." "$work/"
  args=$(sed -e "s#@#$work#g" -e "s#%#$root/examples#g" "$dir/args")
  out=$(mktemp)
  err=$(mktemp)
  (cd "$work" && eval "\"$cli\" $args" >"$out" 2>"$err")
  code=$?
  want=0
  [ -f "$dir/expected.code" ] && want=$(cat "$dir/expected.code")
  ok=1
  [ "$code" = "$want" ] || { echo "FAIL $name: exit $code, expected $want"; ok=0; }
  if [ -f "$dir/expected.out" ] && ! cmp -s "$out" "$dir/expected.out"; then
    echo "FAIL $name: standard output differs"; diff <(cat -A "$dir/expected.out") <(cat -A "$out") | head -20; ok=0
  fi
  if [ -f "$dir/expected.err" ] && ! cmp -s "$err" "$dir/expected.err"; then
    echo "FAIL $name: standard error differs"; diff "$dir/expected.err" "$err" | head -20; ok=0
  fi
  rm -rf "$out" "$err" "$work"
  if [ $ok = 1 ]; then pass=$((pass + 1)); else fail=$((fail + 1)); fi
done
if [ "$(fingerprint)" != "$before" ]; then
  echo "FAIL: the cases wrote into the source tree:"
  diff <(echo "$before") <(fingerprint) | head -20
  fail=$((fail + 1))
fi
echo "$pass passed, $fail failed"
[ $fail = 0 ]
