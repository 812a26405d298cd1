#!/usr/bin/python3
"""Contact sheets for reviewing traditional_forms.tsv by eye.

Each cell shows the charts' cursive glyph of a character large; beside it, small, the classical hand's
(衡山毛笔草书) glyph of the first traditional form and 龙藏体's glyph of the character itself, which show how
each form runs in cursive; under it the character and its traditional forms in print, and the row's
verdict with the form the table says is drawn.

  contact_sheet.py OUT_PREFIX [--verdict kept|variant|substituted|fallback] [--drawn-other] [CHARACTERS]

Run after scripts/make-assets, which unpacks the fonts into build-chartgen/. Needs python3-pil.
"""
import argparse
import glob
import os
import sys

from fontTools.ttLib import TTFont
from PIL import Image, ImageDraw, ImageFont

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
build = os.path.join(root, "build-chartgen")
liu = os.path.join(build, "npm/node_modules/@fontsource/liu-jian-mao-cao/files")
kouzan = os.path.join(build, "debian/usr/share/fonts/truetype/kouzan-mouhitsu/KouzanBrushFontSousyo.ttf")
long_cang = os.path.join(root, "assets/fonts/hand-long-cang.ttf")
noto = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
NOTO_SC, NOTO_TC = 2, 3  # faces in the collection


def liu_fonts(tmp):
    """Each character's slice of the cursive font, as a TrueType file PIL can read."""
    files = {}
    os.makedirs(tmp, exist_ok=True)
    for woff in sorted(glob.glob(os.path.join(liu, "*.woff2"))):
        font = TTFont(woff)
        path = os.path.join(tmp, os.path.basename(woff).replace(".woff2", ".ttf"))
        if not os.path.exists(path):
            font.flavor = None
            font.save(path)
        for code in font.getBestCmap():
            files.setdefault(chr(code), path)
    return files


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--verdict")
    parser.add_argument("--drawn-other", action="store_true", help="only rows drawn as another form")
    parser.add_argument("characters", nargs="?", default="")
    args = parser.parse_args()

    rows = []
    with open(os.path.join(root, "tools/chartgen/data/traditional_forms.tsv"), encoding="utf-8") as table:
        for line in table:
            f = line.rstrip("\n").split("\t")
            if line.startswith("#") or len(f) != 5:
                continue
            if args.verdict and f[3] != args.verdict:
                continue
            if args.drawn_other and f[1] in (f[0], "-"):
                continue
            if args.characters and f[0] not in args.characters:
                continue
            rows.append(f)
    forms = {}
    with open(os.path.join(root, "assets/charts/readings.tsv"), encoding="utf-8") as readings:
        for line in readings:
            f = line.rstrip("\n").split("\t")
            if not line.startswith("#") and len(f) == 4:
                forms[f[0]] = f[2].replace(" ", "") + f[3].replace(" ", "")

    cursive = liu_fonts(os.path.join(build, "contact-sheet-fonts"))
    has_kouzan = {chr(c) for c in TTFont(kouzan).getBestCmap()}
    cache = {}

    def font(path, size, index=0):
        return cache.setdefault((path, size, index), ImageFont.truetype(path, size, index=index))

    def centred(draw, text, path, size, box, index=0):
        f = font(path, size, index)
        left, top, right, bottom = draw.textbbox((0, 0), text, font=f)
        x0, y0, x1, y1 = box
        draw.text((x0 + (x1 - x0 - (right - left)) / 2 - left, y0 + (y1 - y0 - (bottom - top)) / 2 - top), text,
                  font=f, fill=0)

    width, height, columns, per_sheet = 200, 190, 10, 100
    for sheet, start in enumerate(range(0, len(rows), per_sheet)):
        part = rows[start:start + per_sheet]
        image = Image.new("L", (width * columns, height * ((len(part) + columns - 1) // columns)), 255)
        draw = ImageDraw.Draw(image)
        for i, (character, drawn, needed, verdict, _) in enumerate(part):
            x, y = (i % columns) * width, (i // columns) * height
            draw.rectangle([x, y, x + width - 1, y + height - 1], outline=160)
            if character in cursive:
                centred(draw, character, cursive[character], 120, (x + 2, y + 2, x + 132, y + 132))
            traditional = [t for t in forms.get(character, "") if t != character]
            if traditional and traditional[0] in has_kouzan:
                centred(draw, traditional[0], kouzan, 48, (x + 135, y + 4, x + 197, y + 66))
            centred(draw, character, long_cang, 48, (x + 135, y + 70, x + 197, y + 132))
            draw.text((x + 4, y + 134), character, font=font(noto, 30, NOTO_SC), fill=0)
            draw.text((x + 44, y + 134), "".join(traditional), font=font(noto, 30, NOTO_TC), fill=0)
            draw.text((x + 4, y + 166), f"{verdict} {drawn}→{needed}", font=font(noto, 18, NOTO_TC), fill=90)
        path = f"{args.out}{sheet:02d}.png"
        image.save(path)
        print(path, len(part))
    return 0


if __name__ == "__main__":
    sys.exit(main())
