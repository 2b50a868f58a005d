#!/bin/sh
# Makes the picture files of the tests with other programs (ImageMagick,
# libjpeg-turbo's cjpeg and djpeg) and their own decodings of them, kept
# beside them as raw RGBA (<name>.rgba, 4 bytes a pixel, rows top first).
# Run from this folder; the files are kept in the repository, so this is
# needed only to remake them.
set -eu
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
# 17 x 11 so that no row is a multiple of four bytes; every pixel differs.
convert -size 17x11 xc: -channel R -fx 'i/w' -channel G -fx 'j/h' \
  -channel B -fx '((i+2*j)%5)/4' +channel -depth 8 "$T/base.ppm"
convert "$T/base.ppm" -alpha set -channel A -fx '(i+j)/(w+h-2)' +channel -depth 8 "$T/alpha.png"

ref() { convert "$1" -depth 8 "rgba:$2.rgba"; }

# PNG: every colour type and bit depth, tRNS, interlaced.
for d in 1 2 4 8 16; do
  convert "$T/base.ppm" -colorspace gray -define png:color-type=0 -define png:bit-depth=$d png_gray$d.png
done
convert "$T/base.ppm" -define png:color-type=2 -define png:bit-depth=8 png_rgb8.png
convert "$T/base.ppm" -depth 16 -define png:color-type=2 -define png:bit-depth=16 png_rgb16.png
convert "$T/alpha.png" -define png:color-type=6 -define png:bit-depth=8 png_rgba8.png
convert "$T/alpha.png" -depth 16 -define png:color-type=6 -define png:bit-depth=16 png_rgba16.png
convert "$T/alpha.png" -colorspace gray -define png:color-type=4 -define png:bit-depth=8 png_graya8.png
for d in 1 2 4 8; do
  convert "$T/base.ppm" -colors $((1 << d)) -type Palette -define png:bit-depth=$d png8:png_pal$d.png
done
convert "$T/alpha.png" -channel A -threshold 50% +channel -colors 12 png8:png_pal_trns.png
convert "$T/base.ppm" -transparent '#000000' -define png:color-type=2 -define png:bit-depth=8 png_rgb_trns.png
convert "$T/alpha.png" -interlace PNG -define png:color-type=6 png_interlaced.png
for f in png_*.png; do ref "$f" "${f%.png}"; done

# GIF: plain, interlaced, with a transparent colour.
convert "$T/base.ppm" -colors 64 gif_plain.gif
convert "$T/base.ppm" -colors 64 -interlace GIF gif_interlaced.gif
convert "$T/alpha.png" -channel A -threshold 50% +channel -colors 32 gif_transparent.gif
for f in gif_*.gif; do convert "$f[0]" -depth 8 "rgba:${f%.gif}.rgba"; done

# JPEG: cjpeg's baseline, progressive and greyscale, ImageMagick's CMYK.
cjpeg -quality 90 -outfile jpeg_baseline.jpg "$T/base.ppm"
cjpeg -quality 90 -progressive -outfile jpeg_progressive.jpg "$T/base.ppm"
cjpeg -quality 90 -grayscale -outfile jpeg_gray.jpg "$T/base.ppm"
convert "$T/base.ppm" -colorspace CMYK -quality 95 jpeg_cmyk.jpg
for f in jpeg_baseline jpeg_progressive jpeg_gray; do
  djpeg -pnm -outfile "$T/$f.pnm" "$f.jpg"
  ref "$T/$f.pnm" "$f"
done
ref jpeg_cmyk.jpg jpeg_cmyk
# A 64 x 48 picture for the reduced-scale decoding, and djpeg's halves of it.
convert -size 64x48 xc: -channel R -fx 'i/w' -channel G -fx 'j/h' \
  -channel B -fx '(i*j%7)/6' +channel -depth 8 "$T/big.ppm"
cjpeg -quality 90 -outfile jpeg_64x48.jpg "$T/big.ppm"
for s in 1/2 1/4 1/8; do
  djpeg -scale $s -pnm -outfile "$T/s.pnm" jpeg_64x48.jpg
  ref "$T/s.pnm" "jpeg_64x48_$(echo $s | tr / _)"
done
# EXIF orientations 2 to 8, each compared with ImageMagick's -auto-orient.
for o in 2 3 4 5 6 7 8; do
  python3 exif.py jpeg_baseline.jpg $o jpeg_orient$o.jpg
  convert jpeg_orient$o.jpg -auto-orient -depth 8 "rgba:jpeg_orient$o.rgba"
done

# BMP: ImageMagick's 24-bit, 8-bit palette, 4-bit, 1-bit, 16-bit, 32-bit
# with alpha (bit fields in a 124-byte header), run-length coded 8-bit.
convert "$T/base.ppm" bmp3:bmp_24.bmp
convert "$T/base.ppm" -colors 200 -type Palette -compress none bmp3:bmp_8.bmp
convert "$T/base.ppm" -colors 200 -type Palette bmp3:bmp_rle8.bmp
convert "$T/base.ppm" -colors 16 -type Palette -depth 4 bmp3:bmp_4.bmp
convert "$T/base.ppm" -monochrome bmp3:bmp_1.bmp
convert "$T/base.ppm" -define bmp:subtype=RGB565 bmp:bmp_16.bmp
convert "$T/alpha.png" -define bmp:format=bmp4 bmp:bmp_32a.bmp
for f in bmp_*.bmp; do ref "$f" "${f%.bmp}"; done

# Icons: ImageMagick's (32-bit entries with alpha at 16, 32 and 48), a
# PNG-compressed entry, and 1, 4, 8 and 24-bit entries with AND masks
# written by icon.py; a cursor made from an icon. Each compared with
# ImageMagick's decoding of the entry chosen.
convert "$T/alpha.png" -define icon:auto-resize=48,32,16 ico_multi.ico
for s in 16 32 48; do convert "ico_multi.ico[$(( (48 - s) / 16 ))]" -depth 8 "rgba:ico_multi_$s.rgba"; done
python3 icon.py "$T/base.ppm" .
for f in ico_bits1 ico_bits4 ico_bits8 ico_bits24 ico_png cur_bits8; do
  ext=ico; [ "${f#cur}" != "$f" ] && ext=cur
  convert "$ext:$f.$ext" -depth 8 "rgba:$f.rgba"
done
# A 2 x 2 picture: red, green on top; blue, white below.
convert \( xc:red xc:lime +append \) \( xc:blue xc:white +append \) -append -define png:color-type=2 quad.png
