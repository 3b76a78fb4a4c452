#!/usr/bin/env bash
# Builds the help manual help/KestrunHelp.htm from src/KestrunHelp.htm.in.
# Every worked example in the manual is produced here by veltrane-cli on the
# sample files of examples/, so the manual shows exactly what the program
# writes. The result is committed; run this again after changing the manual or
# the program's output.
#
#   resources/make_help.sh [path/to/veltrane-cli]
#
# Lines of the source that consist of one directive are replaced:
#   <!--run: ARGS-->     the standard output of veltrane-cli ARGS
#   <!--stderr: ARGS-->  its standard error (the message boxes)
#   <!--do: ARGS-->      nothing: veltrane-cli ARGS only makes files
#   <!--file: NAME-->    the text of a file of the working folder
# and anywhere in a line <!--icon: NAME--> becomes the toolbar picture NAME
# and <!--docicon: NAME--> the document picture NAME (shown at 32 pixels).
# Commands run in a scratch folder that holds a copy of examples/; carriage
# returns are dropped and the text is HTML-escaped.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
cli=${1:-$root/build/cli/veltrane-cli}
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")
if [ ! -x "$cli" ]; then
  echo "veltrane-cli not found at $cli; build it or pass its path" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root"/examples/* "$work"/

escape() { tr -d '\r' | sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g'; }

directive='^[[:space:]]*<!--(run|stderr|do|file): (.*)-->[[:space:]]*$'
out="$here/help/KestrunHelp.htm"
tmp="$work/manual.htm"
while IFS= read -r line || [ -n "$line" ]; do
  if [[ $line =~ $directive ]]; then
    kind=${BASH_REMATCH[1]}
    arg=${BASH_REMATCH[2]}
    case $kind in
      run) text=$(cd "$work" && read -r -a a <<<"$arg" && "$cli" "${a[@]}" 2>/dev/null | escape) || true ;;
      stderr) text=$(cd "$work" && read -r -a a <<<"$arg" && "$cli" "${a[@]}" 2>&1 >/dev/null | escape) || true ;;
      do) (cd "$work" && read -r -a a <<<"$arg" && "$cli" "${a[@]}" >/dev/null 2>&1) || true
          continue ;;
      file) text=$(escape < "$work/$arg") ;;
    esac
    printf '%s\n' "$text"
  else
    printf '%s\n' "$line"
  fi
done < "$here/src/KestrunHelp.htm.in" > "$tmp"

for png in "$here"/icons/toolbar/*.png; do
  name=$(basename "$png" .png)
  data=$(base64 -w0 "$png")
  sed -i "s|<!--icon: $name-->|<img class=\"tb\" width=\"32\" height=\"32\" alt=\"\" src=\"data:image/png;base64,$data\">|g" "$tmp"
done
for png in "$here"/icons/*.png; do
  name=$(basename "$png" .png)
  data=$(base64 -w0 "$png")
  sed -i "s|<!--docicon: $name-->|<img class=\"tb\" width=\"32\" height=\"32\" alt=\"\" src=\"data:image/png;base64,$data\">|g" "$tmp"
done
if grep -n -e '<!--icon:' -e '<!--docicon:' "$tmp" >&2; then
  echo "unknown pictures above" >&2
  exit 1
fi
mv "$tmp" "$out"
echo "written $out"
