#!/usr/bin/env bash
# cmake --install puts the program, its desktop entry, icon and document
# types where a desktop finds them. Arguments: the build folder.
set -u
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null || { echo "FAIL cmake --install"; exit 1; }
fail=0
for f in bin/veltrane share/applications/veltrane.desktop share/mime/packages/veltrane.xml \
         share/icons/hicolor/256x256/apps/veltrane.png share/icons/hicolor/scalable/apps/veltrane.svg; do
  [ -s "$prefix/$f" ] || { echo "FAIL missing $f"; fail=1; }
done
entry="$prefix/share/applications/veltrane.desktop"
grep -qx 'Exec=veltrane %F' "$entry" || { echo "FAIL the entry does not pass files"; fail=1; }
for type in table rules statistics; do
  grep -q "application/x-veltrane-$type;" "$entry" || { echo "FAIL the entry lacks the $type type"; fail=1; }
  grep -q "type=\"application/x-veltrane-$type\"" "$prefix/share/mime/packages/veltrane.xml" ||
    { echo "FAIL no $type type"; fail=1; }
done
for glob in d r s; do
  grep -q "pattern=\"\*\.$glob\"" "$prefix/share/mime/packages/veltrane.xml" || { echo "FAIL no *.$glob"; fail=1; }
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail=1
fi
[ $fail = 0 ] && echo "install checks passed"
exit $fail
