#!/usr/bin/env bash
# What -o and split do to the things at their target paths, and that a
# refused input writes nothing. Arguments: veltrane-cli, the source folder.
set -u
cli="$1"
examples="$2/examples"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
check() {  # check DESCRIPTION COMMAND...: the command must succeed
  local what="$1"; shift
  if ! "$@"; then echo "FAIL $what"; fail=1; fi
}
golf="$examples/golf.d"
"$cli" table "$golf" > expected.d || { echo "FAIL table golf.d"; exit 1; }

# A device is written, not replaced: the null device stays one.
"$cli" table "$golf" -o /dev/null
check "-o /dev/null exits 0" [ $? = 0 ]
check "/dev/null is still a device" [ -c /dev/null ]
if [ "$(id -u)" = 0 ] && mknod mynull c 1 3 2>/dev/null; then
  "$cli" table "$golf" -o mynull
  check "a device made with mknod stays a device" [ -c mynull ]
fi
# A device that refuses the bytes is a file error.
if [ -c /dev/full ]; then
  "$cli" table "$golf" -o /dev/full 2> err
  check "-o /dev/full exits 3" [ $? = 3 ]
  check "-o /dev/full says why" grep -q "No space left on device" err
fi

# A FIFO is written into and stays a FIFO.
mkfifo myfifo
cat myfifo > received &
"$cli" table "$golf" -o myfifo
wait
check "the FIFO stays a FIFO" [ -p myfifo ]
check "the FIFO's reader gets the table" cmp -s received expected.d

# A symbolic link has its target written.
echo old > target.d
ln -s target.d link.d
"$cli" table "$golf" -o link.d
check "the link stays a link" [ -L link.d ]
check "the link's target is written" cmp -s target.d expected.d

# A private file stays private.
echo old > private.d
chmod 600 private.d
"$cli" table "$golf" -o private.d
check "a 0600 file keeps its mode" [ "$(stat -c %a private.d)" = 600 ]
check "the 0600 file is written" cmp -s private.d expected.d

# A refused input writes nothing, and an existing file stays as it was.
printf 'a,b,class\nx,y,yes\nx,no\n' > ragged.csv
echo keep > rag.d
"$cli" import-csv ragged.csv -o rag.d 2>/dev/null
check "a refused import exits 1" [ $? = 1 ]
check "a refused import keeps the old file" [ "$(cat rag.d)" = keep ]
"$cli" import-csv ragged.csv -o new.d 2>/dev/null
check "a refused import makes no file" [ ! -e new.d ]
"$cli" learn aq "$examples/conflicts.d" -o rag.d 2>/dev/null
check "a refused learning keeps the old file" [ "$(cat rag.d)" = keep ]

# A split that fails part-way says which sub-tables it wrote.
mkdir -p parts/g1a.d
"$cli" split "$golf" --subtables 3 --out-dir parts > listed 2> err
check "a failed split exits 3" [ $? = 3 ]
check "a failed split lists what it wrote" [ "$(cat listed)" = "$(printf 'parts/g0.d\nparts/g0a.d\nparts/g1.d')" ]
check "a failed split says so" grep -q "the 3 sub-table(s) written before it are listed on standard output" err

# No temporary file is left anywhere.
left=$(find . -name '*.veltrane-tmp-*' | wc -l)
check "no temporary file is left" [ "$left" = 0 ]
[ $fail = 0 ] && echo "output tests passed"
exit $fail
