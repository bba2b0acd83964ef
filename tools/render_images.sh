#!/bin/sh
# Renders every resources/images/NAME<W>x<H>.svg to the PNG beside it, at the
# size its name ends with. Run it after editing an SVG and commit both files;
# the build embeds the PNGs (tools/gen_embedded_images.py) and does not need
# rsvg-convert (Debian package librsvg2-bin).
set -eu
cd "$(dirname "$0")/../resources/images"
for svg in *.svg; do
    size=$(expr "$svg" : '.*[^0-9]\([0-9][0-9]*x[0-9][0-9]*\)\.svg$') || {
        echo "$svg: name does not end with <width>x<height>" >&2
        exit 1
    }
    rsvg-convert -w "${size%x*}" -h "${size#*x}" -o "${svg%.svg}.png" "$svg"
done
