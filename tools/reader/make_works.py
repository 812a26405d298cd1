#!/usr/bin/python3
"""Test works for the reader: lines of poems drawn in one of the committed hands as a calligrapher lays
them out, in columns read right to left (or a row, or a single column), with uneven spacing, characters of
changing size and some that touch, on paper with grain; some as white-on-black rubbings.

The poems are the quatrains of tools/langmodel/data/held_out_poems.tsv, which the measuring language model
never saw. Each character is drawn in the form assets/fonts/hands.tsv names for the hand; poems with a
character the hand lacks are passed over.

    make_works.py OUT_DIR [--hand kouzan-sousyo] [--count 20] [--seed 1] [--layout columns|rows|line]
                  [--size 1600x1200] [--plain]

writes OUT_DIR/work-NNN.png and OUT_DIR/truth.tsv (file name, the text with its lines split by "/"),
which quillory-read --truth reads.

    make_works.py --fixture TEXT OUT.png [--hand kouzan-gyosho] [--layout columns|rows] [--overlap PX]

draws a small fixture for the tests: TEXT (lines split by "/") in plain black on white, each character
at 120 px, the next one OVERLAP pixels into its ink (touching characters), columns right to left.
"""

import argparse
import csv
import pathlib
import random

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

ROOT = pathlib.Path(__file__).resolve().parents[2]
FONTS = ROOT / "assets" / "fonts"


def hand_names():
    """The hands, as the header of hands.tsv names them."""
    with open(FONTS / "hands.tsv", encoding="utf-8") as f:
        return f.readline().lstrip("#").split()[1:]


def font_of(hand):
    # The charts' hand is the cut-down cursive font; the others are cut to hand-NAME.ttf.
    return FONTS / ("cursive-subset.ttf" if hand == "liu-jian-mao-cao" else f"hand-{hand}.ttf")


def hand_forms(hand):
    forms = {}
    with open(FONTS / "hands.tsv", encoding="utf-8") as f:
        column = ["character", *hand_names()].index(hand)
        rows = csv.reader((line for line in f if not line.startswith("#")), delimiter="\t")
        for row in rows:
            if len(row) > column and row[column]:
                forms[row[0]] = row[column]
    return forms


def quatrains():
    with open(ROOT / "tools" / "langmodel" / "data" / "held_out_poems.tsv", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#"):
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 4:
                continue
            clauses = [c for c in fields[3].replace("。", "，").replace("？", "，").replace("！", "，").split("，") if c]
            yield fields[0], clauses


def glyph(font, form, size):
    """The glyph's ink as a float array, 1 = ink, cropped to the ink."""
    canvas = Image.new("L", (size * 2, size * 2), 0)
    ImageDraw.Draw(canvas).text((size // 2, size // 2), form, fill=255, font=font)
    box = canvas.getbbox()
    if box is None:
        return None
    return np.asarray(canvas.crop(box), dtype=np.float32) / 255.0


def paper(width, height, rng, rubbing):
    noise = rng.normal(0, 1, (height // 4 + 1, width // 4 + 1)).astype(np.float32)
    grain = np.asarray(Image.fromarray(noise).resize((width, height), Image.BILINEAR))
    fine = rng.normal(0, 1, (height, width)).astype(np.float32)
    if rubbing:
        return np.clip(30 + 10 * grain + 8 * fine, 0, 255)
    base = np.clip(228 + 8 * grain + 5 * fine, 0, 255)
    # A few fibres.
    img = Image.fromarray(base.astype(np.uint8))
    draw = ImageDraw.Draw(img)
    for _ in range(int(width * height / 40000)):
        x, y = rng.uniform(0, width), rng.uniform(0, height)
        dx, dy = rng.normal(0, 12, 2)
        draw.line([(x, y), (x + dx, y + dy)], fill=int(rng.uniform(200, 220)), width=1)
    return np.asarray(img, dtype=np.float32)


def lay_out(lines, forms, font_path, width, height, layout, rng):
    """Places every character; returns the ink array (0..1) of the whole work."""
    count = max(len(l) for l in lines)
    across = len(lines)
    if layout == "rows":
        along_room, across_room = width, height
    else:
        along_room, across_room = height, width
    size = int(min(along_room * 0.86 / (count * 1.05), across_room * 0.8 / (across * 1.35)))
    ink = np.zeros((height, width), dtype=np.float32)
    pitch = (across_room - 2 * 0.1 * across_room) / max(1, across) if across > 1 else 0
    fonts = {}
    for li, line in enumerate(lines):
        if across == 1:
            centre = across_room / 2
        else:
            centre = 0.1 * across_room + pitch * (li + 0.5)
        if layout != "rows":
            centre = across_room - centre  # columns are read right to left
        at = 0.07 * along_room + rng.uniform(0, 0.03) * along_room
        for ch in line:
            scale = rng.uniform(0.8, 1.15)
            s = max(8, int(size * scale))
            if s not in fonts:
                fonts[s] = ImageFont.truetype(str(font_path), s)
            g = glyph(fonts[s], forms[ch], s)
            if g is None:
                continue
            if layout == "rows":
                g = g  # rows keep the glyph upright
            gh, gw = g.shape
            jitter = rng.normal(0, 0.04 * size)
            if layout == "rows":
                x0, y0 = int(at), int(centre - gh / 2 + jitter)
                length = gw
            else:
                x0, y0 = int(centre - gw / 2 + jitter), int(at)
                length = gh
            y1, x1 = min(height, y0 + gh), min(width, x0 + gw)
            if x0 >= 0 and y0 >= 0 and y1 > y0 and x1 > x0:
                ink[y0:y1, x0:x1] = np.maximum(ink[y0:y1, x0:x1], g[: y1 - y0, : x1 - x0])
            # Spacing: now and then the next character touches this one.
            gap = rng.uniform(-0.06, 0.0) if rng.random() < 0.25 else rng.uniform(0.03, 0.22)
            at += length + gap * size
    return ink


def fixture(text, path, hand, layout, overlap):
    forms = hand_forms(hand)
    font = ImageFont.truetype(str(font_of(hand)), 120)
    lines = text.split("/")
    glyphs = [[glyph(font, forms[ch], 120) for ch in line] for line in lines]
    pitch = 170
    longest = max(sum((g.shape[0] if layout == "columns" else g.shape[1]) - overlap for g in line) for line in glyphs)
    along = longest + overlap + 40
    width, height = (pitch * len(lines), along) if layout == "columns" else (along, pitch * len(lines))
    ink = np.zeros((height, width), dtype=np.float32)
    for li, line in enumerate(glyphs):
        centre = (width - pitch * (li + 0.5)) if layout == "columns" else pitch * (li + 0.5)
        at = 20
        for g in line:
            gh, gw = g.shape
            if layout == "columns":
                x0, y0 = int(centre - gw / 2), at
                at += gh - overlap
            else:
                x0, y0 = at, int(centre - gh / 2)
                at += gw - overlap
            ink[y0:y0 + gh, x0:x0 + gw] = np.maximum(ink[y0:y0 + gh, x0:x0 + gw], g)
    Image.fromarray((255 - ink * 255).astype(np.uint8)).save(path, optimize=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out")
    parser.add_argument("--hand", choices=hand_names(), help="kouzan-sousyo for works, kouzan-gyosho for fixtures")
    parser.add_argument("--count", type=int, default=20)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--layout", default="columns", choices=["columns", "rows", "line"])
    parser.add_argument("--size", default="1600x1200")
    parser.add_argument("--rubbings", type=float, default=0.3, help="share of white-on-black rubbings")
    parser.add_argument("--plain", action="store_true", help="black on white, no grain: small files to commit")
    parser.add_argument("--fixture", metavar="TEXT")
    parser.add_argument("--overlap", type=int, default=0)
    args = parser.parse_args()
    if args.fixture:
        fixture(args.fixture, args.out, args.hand or "kouzan-gyosho", "rows" if args.layout == "rows" else "columns",
                args.overlap)
        return
    args.hand = args.hand or "kouzan-sousyo"
    width, height = (int(v) for v in args.size.split("x"))
    forms = hand_forms(args.hand)
    font_path = font_of(args.hand)
    rng = np.random.default_rng(args.seed)
    pick = random.Random(args.seed)
    poems = [(pid, clauses) for pid, clauses in quatrains()
             if len(clauses) == 4 and all(ch in forms for c in clauses for ch in c)]
    pick.shuffle(poems)
    out = pathlib.Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    with open(out / "truth.tsv", "w", encoding="utf-8") as truth:
        truth.write("# file\ttext (lines split by /)\thand\tpoem id\n")
        for n, (pid, clauses) in enumerate(poems[: args.count]):
            if args.layout == "line":
                lines = [clauses[pick.randrange(4)]]
            else:
                lines = clauses
            rubbing = rng.random() < args.rubbings
            ink = lay_out(lines, forms, font_path, width, height, "rows" if args.layout == "rows" else "columns", rng)
            ink = np.asarray(Image.fromarray((ink * 255).astype(np.uint8)).filter(ImageFilter.GaussianBlur(0.8)),
                             dtype=np.float32) / 255.0
            name = f"work-{n:03d}.png"
            if args.plain:
                Image.fromarray(np.where(ink > 0.5, 0, 255).astype(np.uint8)).convert("1").save(out / name, optimize=True)
                truth.write(f"{name}\t{'/'.join(lines)}\t{args.hand}\t{pid}\n")
                continue
            ground = paper(width, height, rng, rubbing)
            colour = 235.0 if rubbing else 25.0
            picture = ground * (1 - ink) + colour * ink
            picture += rng.normal(0, 4, picture.shape)
            Image.fromarray(np.clip(picture, 0, 255).astype(np.uint8)).convert("RGB").save(out / name)
            truth.write(f"{name}\t{'/'.join(lines)}\t{args.hand}\t{pid}\n")


if __name__ == "__main__":
    main()
