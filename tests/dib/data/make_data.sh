#!/bin/sh
# Makes the bitmap files of the DIB tests and their reference pixels.
# Another program (ImageMagick's convert) writes the files, in every BMP
# variant it offers; the variants it does not write (run-length coded 4
# bits, the 108-byte header, top-down rows, 32 bits uncompressed, masks
# after a 40-byte header) are derived from its files by crafted.py. Each
# reference is convert's own decoding of the file, as a binary PPM.
# Run from this folder; the results are kept in the repository.
set -e
convert -seed 7 -size 37x23 plasma: /tmp/vek_dib_src.png
convert /tmp/vek_dib_src.png -alpha set -channel A -fx "(i+j)%3==0?0.5:1" +channel \
  /tmp/vek_dib_alpha.png
convert /tmp/vek_dib_src.png -type bilevel -compress none bmp3:p1.bmp
convert /tmp/vek_dib_src.png -colors 16 -type palette -compress none bmp3:p4.bmp
convert /tmp/vek_dib_src.png -colors 200 -type palette -compress none bmp3:p8.bmp
convert /tmp/vek_dib_src.png -colors 256 -type palette -compress none bmp3:p8_256.bmp
convert /tmp/vek_dib_src.png -colors 200 -type palette -compress rle bmp3:p8rle.bmp
convert /tmp/vek_dib_src.png -define bmp:subtype=RGB565 bmp:p16_565.bmp
convert /tmp/vek_dib_src.png -define bmp:subtype=RGB555 bmp:p16_555.bmp
convert /tmp/vek_dib_src.png -type truecolor bmp3:p24.bmp
convert /tmp/vek_dib_src.png -type truecolor bmp:p24v5.bmp
convert /tmp/vek_dib_alpha.png -type truecoloralpha bmp:p32v5.bmp
convert /tmp/vek_dib_src.png bmp2:core.bmp
python3 crafted.py
for f in p1 p4 p8 p8_256 p8rle p4rle p16_565 p16_555 p16_40 p24 p24v5 p24v4 p24td p8td p32v5 \
         p32rgb; do
  convert "$f.bmp" -alpha off -depth 8 "ppm:$f.ppm"
done
rm -f /tmp/vek_dib_src.png /tmp/vek_dib_alpha.png
