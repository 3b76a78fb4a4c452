#!/usr/bin/env bash
# Renders the pictures of the desktop program from their SVG sources in src/.
# The rendered PNGs are committed, so building the program needs none of this;
# run it again after changing a source. Needs rsvg-convert (Debian package
# librsvg2-bin) and the DejaVu fonts (fonts-dejavu-core).
set -euo pipefail
cd "$(dirname "$0")"

if ! command -v rsvg-convert >/dev/null; then
  echo "rsvg-convert is missing: apt-get install librsvg2-bin fonts-dejavu-core" >&2
  exit 1
fi

toolbar="new open save test drop absorb eliminate aq cn2 binarize consistency unknowns
randomize split cut copy paste print help"

# The hot (mouse-over) image is the same drawing on a soft highlight, with every
# colour of the shared palette one step brighter.
backdrop='<rect x="0.5" y="0.5" width="31" height="31" rx="6" fill="#e3eeff" stroke="#9dbdf2"/>'
brighten=(
  -e 's/#2f6fde/#4488f7/g' -e 's/#1d4fa6/#2a65cc/g' -e 's/#c9dcfa/#dde9ff/g'
  -e 's/#13a58b/#1fc4a6/g' -e 's/#0b7a67/#12977f/g' -e 's/#f08a24/#ffa240/g'
  -e 's/#b8620e/#d97c1f/g' -e 's/#dd4b43/#f4665e/g' -e 's/#7452d1/#8f6ff0/g'
  -e 's/#4f33a3/#6647c4/g' -e 's/#f5b82e/#ffcd4f/g' -e 's/#c98a12/#e5a42a/g'
  -e 's/#8a5d06/#a8760f/g' -e 's/#3aa655/#4cc46a/g' -e 's/#e4e9f0/#eef3fa/g'
  -e 's/#5f6c80/#75839a/g' -e 's/#8a96a8/#a3afc0/g'
)

mkdir -p icons/toolbar
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for name in $toolbar; do
  rsvg-convert -w 32 -h 32 "src/$name.svg" -o "icons/toolbar/$name.png"
  sed "${brighten[@]}" -e "s|<!--backdrop-->|$backdrop|" "src/$name.svg" > "$tmp/$name.svg"
  rsvg-convert -w 32 -h 32 "$tmp/$name.svg" -o "icons/toolbar/${name}_hot.png"
done

rsvg-convert -w 256 -h 256 src/app.svg -o icons/app.png
for doc in table ruleset statistics; do
  rsvg-convert -w 64 -h 64 "src/doc_$doc.svg" -o "icons/$doc.png"
done
rsvg-convert -w 600 -h 400 -b '#0f1d3a' src/splash.svg -o splash.png
echo "images written"
