#!/bin/sh
# The program's icon for Windows, drawn from the demo's own face picture (data/face1.jpg, made
# by make_pictures): the face cut out along its oval, transparent around it, at every size
# Explorer and the task bar ask for, 16 to 256 pixels (20, 24, 40: the 125% and 150% scales
# of 16 and 32), each scaled down from the whole picture. The 256 one is stored as PNG.
# usage: tools/make_icon.sh <face1.jpg> <out.ico>
set -eu
[ $# -eq 2 ] || { echo "usage: $0 <face1.jpg> <out.ico>" >&2; exit 2; }
face=$1
out=$2

# The oval's rim in the 512x512 picture: centre (255, 250), half-axes 156 and 212, measured
# on the picture; the square around it, 432 pixels, puts it in the middle.
CROP=432x432+39+34
OVAL="ellipse 216,216 156,212 0,360"
SIZES="256 128 96 64 48 40 32 24 20 16"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert "$face" -crop "$CROP" +repage \
    \( +clone -alpha off -fill black -colorize 100 -fill white -draw "$OVAL" \) \
    -alpha off -compose copy_opacity -composite "$work/face.png"
set --
for size in $SIZES; do
    # -strip and no dates: one picture gives one icon, byte for byte
    convert "$work/face.png" -resize "${size}x${size}" -strip \
        -define png:exclude-chunks=date,time "PNG32:$work/$size.png"
    set -- "$@" "$work/$size.png"
done
convert "$@" -define png:exclude-chunks=date,time "$out"
