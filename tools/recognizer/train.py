#!/usr/bin/python3
"""Trains the cursive-form recognizer from the hands' fonts and writes its weights.

    tools/recognizer/train.py ship             train on every hand; write assets/recognizer/
    tools/recognizer/train.py holdout HAND     train on the other hands, report accuracy on HAND
    tools/recognizer/train.py evaluate         accuracy of the shipped weights on every hand
    tools/recognizer/train.py export FILE.pt   write assets/recognizer/ from saved training weights

The net learns every written form of each of the 3,500 characters that tools/recognizer/data/forms.tsv
lists (the character, its traditional forms, its variants; made by forms.py), one output per form, in
every hand whose full font draws that form. The full fonts are the ones scripts/make-assets unpacks
and installs into build-chartgen/ (the committed fonts are cut to the charted glyphs); hands.tsv says
which form each hand shows for a character, the form the accuracy figures are measured on.
Everything is seeded; rendered glyphs are cached in build-recognizer/.
Debian's python3-torch, python3-skimage, python3-pil and python3-fonttools; CPU only.
"""

import argparse
import hashlib
import json
import math
import os
import struct
import sys
import time

import multiprocessing

import numpy as np
import torch
import torch.nn as nn
import torch.nn.functional as F
from PIL import Image, ImageDraw, ImageFont
from fontTools.ttLib import TTFont
from skimage.morphology import skeletonize

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CACHE = os.path.join(ROOT, "build-recognizer")
FONTS = os.path.join(ROOT, "assets", "fonts")
OUT = os.path.join(ROOT, "assets", "recognizer")

FORMS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "forms.tsv")
FULL_FONTS = os.path.join(ROOT, "build-chartgen")
_DEBIAN = os.path.join(FULL_FONTS, "debian", "usr", "share", "fonts", "truetype")
_NPM = os.path.join(FULL_FONTS, "npm", "node_modules", "@fontsource")

# Each hand's full font: one file, or a fontsource family's slices.
HANDS = {
    "liu-jian-mao-cao": ("npm", "liu-jian-mao-cao"),
    "kouzan-sousyo": ("deb", "kouzan-mouhitsu/KouzanBrushFontSousyo.ttf"),
    "kouzan-gyosho": ("deb", "kouzan-mouhitsu/kouzan-mouhitsu-gyosho.ttf"),
    "aoyagi-soseki": ("deb", "aoyagi-soseki/aoyagi-soseki.ttf"),
    "zhi-mang-xing": ("npm", "zhi-mang-xing"),
    "long-cang": ("npm", "long-cang"),
    # Not shown in the program: the regular brush hand of the Kouzan calligrapher, learnt for the
    # traditional forms' structure.
    "kouzan-kaisho": ("deb", "kouzan-mouhitsu/kouzan-mouhitsu.ttf"),
}
# The hands the program shows (hands.tsv's columns); the accuracy figures are theirs.
SHOWN = HANDS.keys() - {"kouzan-kaisho"}

# Working size of a glyph: its ink fitted into FIT pixels, centred in WORK. The net sees it halved.
WORK = 96
FIT = 80
INPUT = WORK // 2
# What counts as ink when a picture is cropped to it.
INK_THRESHOLD = 0.25
# A mouse drawing: the glyph's centre line drawn this wide at working size.
LINE_WIDTH = 3


def read_hands_table():
    path = os.path.join(FONTS, "hands.tsv")
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    keys = lines[0].lstrip("# ").split("\t")[1:]
    characters, drawn = [], {k: [] for k in keys}
    for line in lines[1:]:
        if not line:
            continue
        fields = line.split("\t")
        characters.append(fields[0])
        for i, k in enumerate(keys):
            drawn[k].append(fields[i + 1] if i + 1 < len(fields) else "")
    return characters, drawn


def fit_into_work(ink):
    """Ink bitmap (uint8, any size) cropped to its ink, fitted into FIT and centred in WORK."""
    ys, xs = np.nonzero(ink)
    if len(xs) == 0:
        return None
    crop = ink[ys.min() : ys.max() + 1, xs.min() : xs.max() + 1]
    h, w = crop.shape
    scale = FIT / max(h, w)
    nw, nh = max(1, round(w * scale)), max(1, round(h * scale))
    small = Image.fromarray(crop).resize((nw, nh), Image.BOX)
    canvas = Image.new("L", (WORK, WORK), 0)
    canvas.paste(small, ((WORK - nw) // 2, (WORK - nh) // 2))
    return np.asarray(canvas, dtype=np.uint8)


class Forms:
    """The net's outputs: every written form of the 3,500 characters, the characters themselves first
    (in the table's order), then the other forms in order of first mention. links[i] lists the
    characters output i is gathered into (乾 into 干 and 乾)."""

    def __init__(self, characters):
        self.characters = characters
        index = {c: i for i, c in enumerate(characters)}
        listed = {}
        with open(FORMS, encoding="utf-8") as f:
            for line in f:
                if line.startswith("#") or not line.strip():
                    continue
                fields = line.rstrip("\n").split("\t")
                listed[fields[0]] = fields[1].split()
        missing = [c for c in characters if c not in listed]
        if missing:
            sys.exit(f"train.py: {FORMS} lists no forms for {''.join(missing[:20])}")
        self.forms = list(characters)
        self.output = {c: i for i, c in enumerate(characters)}
        self.links = [[i] for i in range(len(characters))]
        for c in characters:
            for form in listed[c]:
                if form not in self.output:
                    self.output[form] = len(self.forms)
                    self.forms.append(form)
                    self.links.append([])
                o = self.output[form]
                if index[c] not in self.links[o]:
                    self.links[o].append(index[c])
        for l in self.links:
            l.sort()
        # Each character's forms, itself first.
        self.of_character = [[self.output[f] for f in [c] + [x for x in listed[c] if x != c]] for c in characters]
        pairs = [(o, c) for o, l in enumerate(self.links) for c in l]
        self.link_output = torch.tensor([o for o, _ in pairs])
        self.link_character = torch.tensor([c for _, c in pairs])

    def character_probabilities(self, logits):
        """(B, forms) logits to (B, characters): the sum of each character's forms' probabilities."""
        p = F.softmax(logits, 1)
        out = torch.zeros(p.shape[0], len(self.characters))
        return out.index_add_(1, self.link_character, p[:, self.link_output])


def font_files(key):
    kind, name = HANDS[key]
    if kind == "deb":
        files = [os.path.join(_DEBIAN, name)]
    else:
        folder = os.path.join(_NPM, name, "files")
        files = sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith("-400-normal.woff2")) \
            if os.path.isdir(folder) else []
    if not files or not all(os.path.exists(f) for f in files):
        sys.exit(f"train.py: the full font of {key} is missing; scripts/make-assets --check unpacks and installs "
                 f"the fonts into {FULL_FONTS}")
    return files


def render_hand(job):
    """Every form the hand's font draws: (form index, fitted glyph) pairs. A font that maps a code
    point to a stand-in box draws the same picture for many forms: those pictures are dropped."""
    key, forms = job
    cmaps = [(path, set(TTFont(path, lazy=True)["cmap"].getBestCmap())) for path in font_files(key)]
    loaded = {}
    pictures = []
    for o, form in enumerate(forms):
        path = next((p for p, cmap in cmaps if ord(form) in cmap), None)
        if path is None:
            continue
        font = loaded.get(path) or loaded.setdefault(path, ImageFont.truetype(path, 320))
        canvas = Image.new("L", (480, 480), 0)
        ImageDraw.Draw(canvas).text((80, 80), form, font=font, fill=255)
        fitted = fit_into_work(np.asarray(canvas))
        if fitted is not None:
            pictures.append((o, fitted))
    seen = {}
    for o, g in pictures:
        seen.setdefault(hashlib.sha1(g.tobytes()).digest(), []).append(o)
    stand_ins = {h for h, os_ in seen.items() if len(os_) > 3}
    kept = [(o, g) for o, g in pictures if hashlib.sha1(g.tobytes()).digest() not in stand_ins]
    return key, kept


def centre_lines(glyphs):
    lines = np.zeros_like(glyphs)
    for i, g in enumerate(glyphs):
        if g.any():
            lines[i] = skeletonize(g > 127).astype(np.uint8) * 255
    return lines


def render_job(job):
    key, kept = render_hand(job)
    glyphs = np.stack([g for _, g in kept]) if kept else np.zeros((0, WORK, WORK), np.uint8)
    return key, np.array([o for o, _ in kept], np.int32), glyphs, centre_lines(glyphs)


class Hand:
    """One hand's pictures: glyphs[i] and lines[i] draw output form[i]. main[c] is the picture of the
    form hands.tsv says the hand shows for character c, or -1."""

    def __init__(self, form, glyphs, lines, main):
        self.form, self.glyphs, self.lines, self.main = form, glyphs, lines, main


def load_data(forms, drawn):
    """Every hand's pictures, rendered once and cached."""
    digest = hashlib.sha256()
    for key in HANDS:
        for path in font_files(key):
            digest.update(os.path.basename(path).encode())
            with open(path, "rb") as f:
                digest.update(f.read())
    with open(FORMS, "rb") as f:
        digest.update(f.read())
    digest.update(f"{WORK} {FIT} 3".encode())
    cache = os.path.join(CACHE, f"forms-{digest.hexdigest()[:16]}.npz")
    if os.path.exists(cache):
        data = np.load(cache)
        rendered = {k: (data[k + "/f"], data[k + "/g"], data[k + "/l"]) for k in HANDS}
    else:
        os.makedirs(CACHE, exist_ok=True)
        t = time.time()
        with multiprocessing.Pool(min(len(HANDS), os.cpu_count() or 1)) as pool:
            results = pool.map(render_job, [(k, forms.forms) for k in HANDS])
        rendered = {k: (f, g, l) for k, f, g, l in results}
        np.savez(cache, **{f"{k}/{n}": a for k, v in rendered.items() for n, a in zip("fgl", v)})
        for k, (f, _, _) in rendered.items():
            print(f"rendered {k}: {len(f)} forms", flush=True)
        print(f"rendered in {time.time() - t:.0f} s", flush=True)
    hands = {}
    for key, (form, glyphs, lines) in rendered.items():
        where = {int(o): i for i, o in enumerate(form)}
        shown = drawn.get(key) or forms.characters
        main = np.array([where.get(forms.output.get(d, -1), -1) if d else -1 for d in shown], np.int64)
        hands[key] = Hand(form, glyphs, lines, main)
    return hands


# ---------------------------------------------------------------------------------------------------
# What the program does with any picture: ink cropped and fitted into the working box, then halved.


def normalise(batch, threshold=INK_THRESHOLD):
    """Float ink maps (B,1,H,W), 1 = ink, to the net's input (B,1,INPUT,INPUT)."""
    b, _, h, w = batch.shape
    ink = batch[:, 0] > threshold
    rows, cols = ink.any(2), ink.any(1)
    empty = ~rows.any(1)
    ar_h, ar_w = torch.arange(h).float(), torch.arange(w).float()
    big = 1e9
    x0 = torch.where(cols, ar_w, torch.full_like(ar_w, big)).min(1).values
    x1 = torch.where(cols, ar_w, torch.full_like(ar_w, -big)).max(1).values + 1
    y0 = torch.where(rows, ar_h, torch.full_like(ar_h, big)).min(1).values
    y1 = torch.where(rows, ar_h, torch.full_like(ar_h, -big)).max(1).values + 1
    x0[empty], y0[empty], x1[empty], y1[empty] = 0, 0, w, h
    side = torch.maximum(x1 - x0, y1 - y0)
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    # Output pixel u in [-1,1] of WORK maps to source x = cx + u * (WORK/2) * side / FIT.
    half = (WORK / 2) * side / FIT
    theta = torch.zeros(b, 2, 3)
    theta[:, 0, 0] = half / (w / 2)
    theta[:, 0, 2] = (cx - w / 2) / (w / 2)
    theta[:, 1, 1] = half / (h / 2)
    theta[:, 1, 2] = (cy - h / 2) / (h / 2)
    grid = F.affine_grid(theta, (b, 1, WORK, WORK), align_corners=False)
    # Shrinking a large source: average first so that thin lines survive the sampling.
    pools = torch.clamp(side / FIT, min=1.0).floor().int()
    out = torch.empty(b, 1, WORK, WORK)
    for k in pools.unique().tolist():
        sel = pools == k
        src = batch[sel]
        if k >= 2:
            src = F.avg_pool2d(src, k, stride=1, padding=k // 2)[:, :, :h, :w]
        out[sel] = F.grid_sample(src, grid[sel], mode="bilinear", padding_mode="zeros", align_corners=False)
    return F.avg_pool2d(out, 2)


# ---------------------------------------------------------------------------------------------------
# Augmentation: what users give the recognizer.


def dilate(x, k):
    return F.max_pool2d(x, k, stride=1, padding=k // 2)


def erode(x, k):
    return -F.max_pool2d(-x, k, stride=1, padding=k // 2)


def smooth_field(n, cells, gen, size=WORK):
    """Random values in [0, 1) varying smoothly over the picture, (n,1,size,size)."""
    coarse = torch.rand(n, 1, cells, cells, generator=gen)
    return F.interpolate(coarse, size=(size, size), mode="bicubic", align_corners=False).clamp(0, 1)


def streaks(n, gen):
    """Dry-brush streaks: thin lines of no ink along a random direction, (n,1,WORK,WORK) in {0,1}."""
    noise = torch.rand(n, 1, 48, 6, generator=gen)
    stretched = F.interpolate(noise, size=(WORK * 2, WORK * 2), mode="bilinear", align_corners=False)
    angle = torch.rand(n, generator=gen) * math.pi
    theta = torch.zeros(n, 2, 3)
    theta[:, 0, 0], theta[:, 0, 1] = torch.cos(angle) / 2, -torch.sin(angle) / 2
    theta[:, 1, 0], theta[:, 1, 1] = torch.sin(angle) / 2, torch.cos(angle) / 2
    grid = F.affine_grid(theta, (n, 1, WORK, WORK), align_corners=False)
    turned = F.grid_sample(stretched, grid, mode="bilinear", align_corners=False)
    level = 0.25 + 0.3 * torch.rand(n, 1, 1, 1, generator=gen)
    return (turned > level).float()


def place(x, scale, dx, dy):
    """x (n,1,W,W) scaled about the centre and moved by (dx, dy) in picture halves."""
    n = x.shape[0]
    theta = torch.zeros(n, 2, 3)
    theta[:, 0, 0], theta[:, 1, 1] = 1 / scale, 1 / scale
    theta[:, 0, 2], theta[:, 1, 2] = -dx / scale, -dy / scale
    grid = F.affine_grid(theta, x.shape, align_corners=False)
    return F.grid_sample(x, grid, mode="bilinear", padding_mode="zeros", align_corners=False)


def augment(glyphs, lines, gen):
    """glyphs, lines: uint8 (B,WORK,WORK). Returns the net's input (B,1,INPUT,INPUT)."""
    b = glyphs.shape[0]
    g = glyphs.float().unsqueeze(1) / 255
    l = lines.float().unsqueeze(1) / 255
    r = lambda *shape: torch.rand(*shape, generator=gen)

    # Four in ten are centre lines of 3 to 7 pixels, like a mouse or a pen drawing.
    use_line = r(b) < 0.4
    width = torch.randint(0, 3, (b,), generator=gen)
    drawn = torch.empty_like(g)
    for i, k in enumerate((3, 5, 7)):
        sel = use_line & (width == i)
        if sel.any():
            drawn[sel] = dilate(l[sel], k).clamp(0, 1)
    # Glyphs thinner or bolder, or a brush whose width swells and thins along the strokes.
    weight = torch.randint(0, 5, (b,), generator=gen)
    for i, op in enumerate((lambda x: x, lambda x: dilate(x, 3), lambda x: erode(x, 3), lambda x: dilate(x, 5))):
        sel = ~use_line & (weight == i)
        if sel.any():
            drawn[sel] = op(g[sel])
    sel = ~use_line & (weight == 4)
    if sel.any():
        x = g[sel]
        field = smooth_field(x.shape[0], 4, gen)
        drawn[sel] = torch.where(field > 0.62, dilate(x, 5), torch.where(field < 0.38, erode(x, 3), x))

    # Ink bleeding into the paper: rounded, swollen strokes.
    bleed = ~use_line & (r(b) < 0.12)
    if bleed.any():
        x = F.avg_pool2d(drawn[bleed], 5, stride=1, padding=2)
        drawn[bleed] = (x > 0.2 + 0.2 * r(x.shape[0], 1, 1, 1)).float()
    # Dry brush (飞白): streaks of bare paper through the ink.
    dry = ~use_line & (r(b) < 0.15)
    if dry.any():
        drawn[dry] = drawn[dry] * (1 - streaks(int(dry.sum()), gen) * (smooth_field(int(dry.sum()), 3, gen) > 0.35))

    # Rotation, shear, scale per axis, then an elastic warp.
    angle = (r(b) - 0.5) * math.radians(24)
    shear = (r(b) - 0.5) * 0.5
    sx = 0.8 + 0.4 * r(b)
    sy = 0.8 + 0.4 * r(b)
    cos, sin = torch.cos(angle), torch.sin(angle)
    theta = torch.zeros(b, 2, 3)
    theta[:, 0, 0] = cos / sx
    theta[:, 0, 1] = (-sin + shear) / sx
    theta[:, 1, 0] = sin / sy
    theta[:, 1, 1] = cos / sy
    grid = F.affine_grid(theta, (b, 1, WORK, WORK), align_corners=False)
    strength = (r(b) * 0.06).view(b, 1, 1, 1)
    field = F.interpolate((r(b, 2, 5, 5) - 0.5) * 2, size=(WORK, WORK), mode="bicubic", align_corners=False)
    grid = grid + field.permute(0, 2, 3, 1) * strength
    warped = F.grid_sample(drawn, grid, mode="bilinear", padding_mode="zeros", align_corners=False)

    # A crop from a column: the ends of the characters above and below, or a seal or ruled border near
    # the character. The character is made smaller to leave them room.
    context = r(b)
    crop = context < 0.12
    if crop.any():
        n = int(crop.sum())
        s = 0.62 + 0.15 * r(n)
        main = place(warped[crop], s, torch.zeros(n), torch.zeros(n))
        others = torch.roll(warped, 1, 0)[crop]
        gap = s * (0.9 + 0.25 * r(n)) * (FIT / WORK) * 2
        above = place(others, s, (r(n) - 0.5) * 0.2, -gap)
        below = place(torch.roll(warped, 2, 0)[crop], s, (r(n) - 0.5) * 0.2, gap)
        keep_above = (r(n) < 0.75).float().view(n, 1, 1, 1)
        keep_below = (r(n) < 0.75).float().view(n, 1, 1, 1)
        context_ink = torch.maximum(main, torch.maximum(above * keep_above, below * keep_below))
        warped[crop] = (context_ink > 0.4).float()
    marks = (context >= 0.12) & (context < 0.2)
    if marks.any():
        n = int(marks.sum())
        s = 0.7 + 0.12 * r(n)
        x = place(warped[marks], s, (r(n) - 0.5) * 0.1, (r(n) - 0.5) * 0.1)
        ys, xs = torch.meshgrid(torch.arange(WORK), torch.arange(WORK), indexing="ij")
        ys, xs = ys.float().view(1, 1, WORK, WORK), xs.float().view(1, 1, WORK, WORK)
        # A seal: a square of ink with pale marks in it, at a corner; or a ruled line along one side.
        side = (10 + 10 * r(n)).view(n, 1, 1, 1)
        cx = torch.where(r(n, 1, 1, 1) < 0.5, side / 2 + 1, WORK - side / 2 - 1)
        cy = torch.where(r(n, 1, 1, 1) < 0.5, side / 2 + 1, WORK - side / 2 - 1)
        square = ((xs - cx).abs() < side / 2) & ((ys - cy).abs() < side / 2)
        seal = square.float() * (r(n, 1, WORK, WORK) > 0.25).float()
        seal = seal * (1 - (smooth_field(n, 8, gen) > 0.6).float())
        pos = (2 + 4 * r(n)).view(n, 1, 1, 1)
        rule = torch.where((r(n) < 0.5).view(n, 1, 1, 1), (xs - pos).abs() < 1.2, (ys - pos).abs() < 1.2).float()
        use_seal = (r(n) < 0.5).float().view(n, 1, 1, 1)
        warped[marks] = torch.maximum((x > 0.4).float(), seal * use_seal + rule * (1 - use_seal))

    # What the camera and paper add, then made into ink as the program does (a threshold): a photo
    # blurred and noisy; paper grain and stains; a rubbing (stone pitted, the ink worn); a small
    # picture enlarged; a JPEG's blur.
    kind = r(b)
    photo = kind < 0.12
    if photo.any():
        p = warped[photo]
        n = p.shape[0]
        p = F.avg_pool2d(p, 3, stride=1, padding=1)
        p = p + torch.randn(p.shape, generator=gen) * 0.15 * r(n, 1, 1, 1)
        level = 0.3 + 0.4 * r(n, 1, 1, 1)
        p = (p > level).float()
        specks = (r(p.shape) < 0.002 * r(n, 1, 1, 1)).float()
        warped[photo] = torch.maximum(p, dilate(specks, 3) * (r(n, 1, 1, 1) < 0.5).float())
    # Pen lines are too thin for what follows, which brushwork and its pictures do.
    brush = ~use_line
    paper = brush & (kind >= 0.12) & (kind < 0.22)
    if paper.any():
        p = warped[paper]
        n = p.shape[0]
        stain = (smooth_field(n, 6, gen) - 0.5).clamp(min=0) * (0.6 * r(n, 1, 1, 1))
        grain = torch.randn(p.shape, generator=gen) * 0.07
        warped[paper] = ((p * 0.9 + stain + grain) > 0.5).float()
    rubbing = brush & (kind >= 0.22) & (kind < 0.32)
    if rubbing.any():
        p = warped[rubbing]
        n = p.shape[0]
        pits = (smooth_field(n, 16, gen) > 0.72 - 0.1 * r(n, 1, 1, 1)).float()
        worn = p * (1 - pits) * (r(p.shape) > 0.08).float()
        rough = torch.where(r(n, 1, 1, 1) < 0.5, erode(worn, 3), worn)
        chips = (smooth_field(n, 24, gen) > 0.96).float() * (r(n, 1, 1, 1) < 0.4).float()
        warped[rubbing] = torch.maximum(rough, chips)
    small = brush & (kind >= 0.32) & (kind < 0.42)
    if small.any():
        p = warped[small]
        size = int(18 + 18 * r(1).item())
        low = F.interpolate(p, size=(size, size), mode="area")
        up = F.interpolate(low, size=(WORK, WORK), mode="bilinear", align_corners=False)
        warped[small] = (up > 0.35 + 0.2 * r(p.shape[0], 1, 1, 1)).float()
    jpeg = brush & (kind >= 0.42) & (kind < 0.5)
    if jpeg.any():
        p = F.avg_pool2d(warped[jpeg], 5, stride=1, padding=2)
        blocks = F.interpolate(F.avg_pool2d(p, 8), size=(WORK, WORK), mode="nearest")
        warped[jpeg] = ((0.7 * p + 0.3 * blocks) > 0.4).float()
    return normalise(warped)


def plain_inputs(images, line_width=None):
    """Unaugmented inputs: the glyphs as they are, or their centre lines drawn line_width wide."""
    x = torch.from_numpy(images).float().unsqueeze(1) / 255
    if line_width:
        x = dilate(x, line_width).clamp(0, 1)
    return normalise(x)


# ---------------------------------------------------------------------------------------------------
# The net. Only layer kinds the program's forward pass knows: 3x3 convolution (batch norm folded in)
# with ReLU, 2x2 max pooling, flattening, fully connected.


class Net(nn.Module):
    def __init__(self, classes, widths=(32, 64, 96, 192, 256), hidden=512):
        super().__init__()
        c = widths
        self.features = nn.Sequential(
            *self.block(1, c[0]), nn.MaxPool2d(2),      # 48 -> 24
            *self.block(c[0], c[1]), nn.MaxPool2d(2),   # 24 -> 12
            *self.block(c[1], c[2]), *self.block(c[2], c[2]), nn.MaxPool2d(2),  # 12 -> 6
            *self.block(c[2], c[3]), *self.block(c[3], c[4]), nn.MaxPool2d(2),  # 6 -> 3
        )
        self.classifier = nn.Sequential(
            # Batch norm keeps the hidden layer alive: without it, its ReLUs all die early on.
            nn.Flatten(), nn.Linear(c[4] * 9, hidden, bias=False), nn.BatchNorm1d(hidden),
            nn.ReLU(inplace=True),
            nn.Dropout(0.3), nn.Linear(hidden, classes),
        )

    @staticmethod
    def block(cin, cout):
        return [nn.Conv2d(cin, cout, 3, padding=1, bias=False), nn.BatchNorm2d(cout), nn.ReLU(inplace=True)]

    def forward(self, x):
        return self.classifier(self.features(x))


def accuracy(score, hands, key, forms, ks=(1, 5, 10), batch=512):
    """Top-k accuracy on one hand, ranking characters (a character's probability is the sum of its
    forms'): the glyph of the form the hand shows for each character, as it is and as its centre line
    LINE_WIDTH wide, and the glyphs of the character's other forms (traditional forms and variants)
    that the hand draws. score maps the net's inputs to its outputs."""
    hand = hands[key]
    shown = np.nonzero(hand.main >= 0)[0]
    # Other forms: every picture of a form that is not the character itself, for each character it is
    # a form of.
    other_pictures, other_labels = [], []
    for i, o in enumerate(hand.form.tolist()):
        for c in forms.links[o]:
            if forms.forms[o] != forms.characters[c]:
                other_pictures.append(i)
                other_labels.append(c)
    sets = {
        "glyph": (hand.glyphs[hand.main[shown]], None, shown),
        "line": (hand.lines[hand.main[shown]], LINE_WIDTH, shown),
        "other forms": (hand.glyphs[other_pictures] if other_pictures else None, None, np.array(other_labels)),
    }
    result = {}
    for name, (images, width, labels) in sets.items():
        if images is None or len(labels) == 0:
            continue
        inputs = plain_inputs(images, width)
        labels = torch.from_numpy(labels).long()
        hits = {k: 0 for k in ks}
        with torch.no_grad():
            for s in range(0, len(labels), batch):
                top = forms.character_probabilities(score(inputs[s : s + batch])).topk(max(ks), 1).indices
                truth = labels[s : s + batch].unsqueeze(1)
                for k in ks:
                    hits[k] += (top[:, :k] == truth).any(1).sum().item()
        result[name] = {k: round(hits[k] / len(labels), 4) for k in ks}
        result[name]["n"] = len(labels)
    return result


def train(hands, train_keys, forms, epochs, seed, log, after_epoch=None):
    torch.manual_seed(seed)
    gen = torch.Generator().manual_seed(seed)
    glyphs = torch.from_numpy(np.concatenate([hands[k].glyphs for k in train_keys]))
    lines = torch.from_numpy(np.concatenate([hands[k].lines for k in train_keys]))
    labels = torch.from_numpy(np.concatenate([hands[k].form for k in train_keys])).long()
    # A form's characters, for the loss on the character (the first of them stands for all).
    first_character = torch.tensor([l[0] for l in forms.links])
    n = len(labels)
    log(f"training on {n} pictures of {len(forms.forms)} forms from {', '.join(train_keys)}")
    model = Net(len(forms.forms))
    batch = 128
    steps = epochs * math.ceil(n / batch)
    opt = torch.optim.AdamW(model.parameters(), lr=2e-3, weight_decay=5e-4)
    # A short warm-up, then a cosine decay to the last step.
    warm = min(20, steps // 10)
    sched = torch.optim.lr_scheduler.LambdaLR(
        opt, lambda i: (i + 1) / warm if i < warm else 0.5 * (1 + math.cos(math.pi * (i - warm) / max(1, steps - warm))))
    step = 0
    for epoch in range(epochs):
        model.train()
        order = torch.randperm(n, generator=gen)
        t, total, correct = time.time(), 0.0, 0
        for s in range(0, n, batch):
            idx = order[s : s + batch]
            x = augment(glyphs[idx], lines[idx], gen)
            y = labels[idx]
            logits = model(x)
            # The form read, and the character: forms of one character that look alike (說, 説) need
            # not be told apart for the character to be right.
            character = forms.character_probabilities(logits).clamp(min=1e-9).log()
            loss = 0.5 * F.cross_entropy(logits, y, label_smoothing=0.1) + 0.5 * F.nll_loss(character, first_character[y])
            opt.zero_grad(set_to_none=True)
            loss.backward()
            opt.step()
            sched.step()
            step += 1
            total += loss.item() * len(idx)
            correct += (logits.argmax(1) == y).sum().item()
            if step % 50 == 0:
                log(f"  step {step}/{steps}: loss {loss.item():.3f}")
        log(f"epoch {epoch + 1}/{epochs}: loss {total / n:.3f}, train top-1 form {correct / n:.3f}, {time.time() - t:.0f} s")
        if after_epoch:
            model.eval()
            after_epoch(model, epoch + 1)
    model.eval()
    return model


# ---------------------------------------------------------------------------------------------------
# Export: the layers as the program reads them. Little-endian:
#   "QRCN", u32 version 3, u32 input size, the picture preparation the net was trained with (u32 working
#   size over input size, f32 share of the working size the ink's longer side fills, f32 ink threshold:
#   see normalise()), u32 output count N, N x u32 the code point of the form each output was trained
#   on, u32 character count M, M x u32 the characters the program names, u32 link count L, L x (u32
#   output, u32 character): the characters each output's form is gathered into, sorted, every output
#   and every character in at least one link; u32 layer count, then per layer u32 kind (1 conv 3x3 + ReLU, 2 max pool 2x2, 3 flatten,
#   4 fully connected + ReLU, 5 fully connected) and for kinds 1, 4, 5: u32 inputs, u32 outputs,
#   outputs x f32 scale, outputs x f32 bias, outputs x inputs (x 9 for convolutions) i8 weights,
#   row-major [output][input][row][column]; a weight is its i8 times its output's scale.


def folded_layers(model):
    """(kind, weight float array or None, bias) with batch norm folded into the convolutions."""
    layers = []
    mods = list(model.features) + list(model.classifier)
    i = 0
    while i < len(mods):
        m = mods[i]
        if isinstance(m, nn.Conv2d):
            bn = mods[i + 1]
            scale = (bn.weight / torch.sqrt(bn.running_var + bn.eps)).detach()
            w = m.weight.detach() * scale.view(-1, 1, 1, 1)
            b = (bn.bias - bn.running_mean * scale).detach()
            layers.append((1, w.numpy(), b.numpy()))
            i += 3
        elif isinstance(m, nn.MaxPool2d):
            layers.append((2, None, None))
            i += 1
        elif isinstance(m, nn.Flatten):
            layers.append((3, None, None))
            i += 1
        elif isinstance(m, nn.Linear) and i + 1 < len(mods) and isinstance(mods[i + 1], nn.BatchNorm1d):
            bn = mods[i + 1]
            scale = (bn.weight / torch.sqrt(bn.running_var + bn.eps)).detach()
            w = m.weight.detach() * scale.view(-1, 1)
            b = (bn.bias - bn.running_mean * scale).detach()
            layers.append((4, w.numpy(), b.numpy()))
            i += 3
        elif isinstance(m, nn.Linear):
            layers.append((5, m.weight.detach().numpy(), m.bias.detach().numpy()))
            i += 1
        else:  # dropout
            i += 1
    return layers


def quantise(w):
    flat = w.reshape(w.shape[0], -1)
    scale = np.abs(flat).max(1) / 127
    scale[scale == 0] = 1
    q = np.clip(np.round(flat / scale[:, None]), -127, 127).astype(np.int8)
    return q, scale.astype(np.float32)


def export(model, forms, path):
    layers = folded_layers(model)
    out = bytearray(b"QRCN")
    out += struct.pack("<II", 3, INPUT)
    out += struct.pack("<Iff", WORK // INPUT, FIT / WORK, INK_THRESHOLD)
    out += struct.pack("<I", len(forms.forms))
    out += struct.pack(f"<{len(forms.forms)}I", *(ord(c) for c in forms.forms))
    out += struct.pack("<I", len(forms.characters))
    out += struct.pack(f"<{len(forms.characters)}I", *(ord(c) for c in forms.characters))
    links = [(o, c) for o, l in enumerate(forms.links) for c in l]
    out += struct.pack("<I", len(links))
    for o, c in links:
        out += struct.pack("<II", o, c)
    out += struct.pack("<I", len(layers))
    quantised = []
    for kind, w, b in layers:
        out += struct.pack("<I", kind)
        if w is None:
            quantised.append((kind, None, None))
            continue
        q, scale = quantise(w)
        out += struct.pack("<II", w.shape[1], w.shape[0])
        out += scale.tobytes() + b.astype(np.float32).tobytes() + q.tobytes()
        quantised.append((kind, (q.astype(np.float32) * scale[:, None]).reshape(w.shape), b.astype(np.float32)))
    with open(path, "wb") as f:
        f.write(out)
    return quantised


def run_quantised(layers, x):
    """The program's forward pass, in float32 on the dequantised weights."""
    with torch.no_grad():
        for kind, w, b in layers:
            if kind == 1:
                x = F.relu(F.conv2d(x, torch.from_numpy(w), torch.from_numpy(b), padding=1))
            elif kind == 2:
                x = F.max_pool2d(x, 2)
            elif kind == 3:
                x = x.flatten(1)
            else:
                x = F.linear(x, torch.from_numpy(w), torch.from_numpy(b))
                if kind == 4:
                    x = F.relu(x)
    return x


def write_golden(layers, hands, forms, folder, seed):
    """A few inputs with the ranking the program must give: glyphs, centre lines, traditional forms,
    augmented ones."""
    os.makedirs(folder, exist_ok=True)
    for old in os.listdir(folder):
        os.remove(os.path.join(folder, old))
    gen = torch.Generator().manual_seed(seed + 7)
    rows = []
    picks = [("long-cang", "书", None), ("kouzan-sousyo", "為", None), ("liu-jian-mao-cao", "风", LINE_WIDTH),
             ("aoyagi-soseki", "来", None), ("zhi-mang-xing", "得", LINE_WIDTH), ("kouzan-gyosho", "時", None),
             ("kouzan-sousyo", "從", None), ("aoyagi-soseki", "發", None), ("kouzan-gyosho", "當", None)]
    for key, form, width in picks:
        hand = hands[key]
        where = np.nonzero(hand.form == forms.output[form])[0]
        if not len(where):
            continue
        i = where[0]
        x = plain_inputs((hand.lines if width else hand.glyphs)[i : i + 1], width)
        rows.append((f"{len(rows) + 1:02d}-{key}-{'line' if width else 'glyph'}.png",
                     forms.characters[forms.links[forms.output[form]][0]], x))
    for key in sorted(SHOWN):
        hand = hands[key]
        i = torch.randint(len(hand.form), (1,), generator=gen).item()
        x = augment(torch.from_numpy(hand.glyphs[i : i + 1]), torch.from_numpy(hand.lines[i : i + 1]), gen)
        rows.append((f"{len(rows) + 1:02d}-{key}-augmented.png", forms.characters[forms.links[hand.form[i]][0]], x))
    lines = ["# picture\tcharacter drawn\tthe ten most likely characters, best first\t"
             "their scores (natural log of the probability)\tthe form read for each"]
    for name, ch, x in rows:
        # Stored as the program would receive it: dark ink on white, 8 bits.
        q = torch.round(x[0, 0] * 255).to(torch.uint8)
        Image.fromarray(255 - q.numpy()).save(os.path.join(folder, name))
        logits = run_quantised(layers, q.float().view(1, 1, INPUT, INPUT) / 255)
        ranked, scores, read = rank_characters(forms, logits[0])
        lines.append(f"{name}\t{ch}\t{ranked}\t{scores}\t{read}")
    with open(os.path.join(folder, "golden.tsv"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def rank_characters(forms, logits, count=10):
    """The program's ranking: characters by summed probability (ties in character order), each with
    the form of its most probable output."""
    p = F.softmax(logits.double(), 0)
    chars = torch.zeros(len(forms.characters), dtype=torch.float64).index_add_(
        0, forms.link_character, p[forms.link_output])
    order = sorted(range(len(chars)), key=lambda c: (-chars[c].item(), c))[:count]
    best_form = []
    for c in order:
        outs = forms.of_character[c]
        best_form.append(forms.forms[max(outs, key=lambda o: (p[o].item(), -o))])
    ranked = "".join(forms.characters[c] for c in order)
    scores = " ".join(f"{math.log(max(chars[c].item(), 1e-300)):.4f}" for c in order)
    return ranked, scores, "".join(best_form)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("command", choices=("ship", "holdout", "evaluate", "export"))
    parser.add_argument("hand", nargs="?", help="the hand to hold out, or the weights to export")
    parser.add_argument("--epochs", type=int, default=20)
    parser.add_argument("--threads", type=int, default=2)
    parser.add_argument("--seed", type=int, default=2014)
    parser.add_argument("--limit", type=int, default=0, help="train on the forms of the first N characters only (trial runs)")
    parser.add_argument("--without", action="append", default=[], help="leave this hand out of training too")
    args = parser.parse_args()
    torch.set_num_threads(args.threads)
    characters, drawn = read_hands_table()
    forms = Forms(characters)
    hands = load_data(forms, drawn)
    if args.limit:
        allowed = np.array([any(c < args.limit for c in l) for l in forms.links])
        for h in hands.values():
            keep = allowed[h.form]
            where = np.cumsum(keep) - 1
            h.main = np.where((h.main >= 0) & keep[np.maximum(h.main, 0)], where[np.maximum(h.main, 0)], -1)
            h.main[args.limit:] = -1
            h.form, h.glyphs, h.lines = h.form[keep], h.glyphs[keep], h.lines[keep]

    os.makedirs(CACHE, exist_ok=True)
    suffix = f"-{args.hand}" if args.command == "holdout" else ""
    suffix += "".join(f"-without-{w}" for w in args.without)
    log_path = os.path.join(CACHE, f"{args.command}{suffix}.log")
    log_file = open(log_path, "a", encoding="utf-8")

    def log(text):
        print(text, flush=True)
        log_file.write(text + "\n")
        log_file.flush()

    started = time.time()
    training = [k for k in HANDS if k not in args.without]
    if args.command == "evaluate":
        layers = export_layers_from_file(os.path.join(OUT, "model.bin"), forms)
        for key in sorted(SHOWN):
            log(f"{key}: {json.dumps(accuracy(lambda x: run_quantised(layers, x), hands, key, forms))}")
        return
    if args.command == "export":
        model = Net(len(forms.forms))
        model.load_state_dict(torch.load(args.hand))
        model.eval()
        ship(model, forms, hands, args.seed, log, started)
        return
    if args.command == "holdout":
        if args.hand not in SHOWN:
            parser.error("holdout needs the hand to hold out, one the program shows")
        def progress(model, epoch):
            # The held-out figures along the way show whether a shorter run would have done as well.
            if epoch % 5 == 0 and epoch < args.epochs:
                log(f"  held out {args.hand} after epoch {epoch}: {json.dumps(accuracy(model, hands, args.hand, forms))}")

        model = train(hands, [k for k in training if k != args.hand], forms, args.epochs, args.seed, log, progress)
        model.eval()
        # Kept for looking into what the held-out hand is taken for.
        torch.save(model.state_dict(), os.path.join(CACHE, f"holdout{suffix}.pt"))
        result = accuracy(model, hands, args.hand, forms)
        log(f"held out {args.hand}: {json.dumps(result)} after {(time.time() - started) / 60:.0f} min")
        with open(os.path.join(CACHE, "holdout.jsonl"), "a", encoding="utf-8") as f:
            f.write(json.dumps({"hand": args.hand, "without": args.without, "epochs": args.epochs, "seed": args.seed,
                                "forms": len(forms.forms), **result}) + "\n")
        return

    def keep(model, epoch):
        # Every epoch's weights are kept, so a run cut short still leaves its latest.
        torch.save(model.state_dict(), os.path.join(CACHE, f"ship{suffix}-epoch{epoch}.pt"))

    model = train(hands, training, forms, args.epochs, args.seed, log, keep)
    torch.save(model.state_dict(), os.path.join(CACHE, f"ship{suffix}.pt"))
    ship(model, forms, hands, args.seed, log, started)


def ship(model, forms, hands, seed, log, started):
    os.makedirs(OUT, exist_ok=True)
    layers = export(model, forms, os.path.join(OUT, "model.bin"))
    write_golden(layers, hands, forms, os.path.join(OUT, "golden"), seed)
    for key in sorted(SHOWN):
        log(f"{key} (seen in training): {json.dumps(accuracy(lambda x: run_quantised(layers, x), hands, key, forms))}")
    log(f"shipped after {(time.time() - started) / 60:.0f} min; {os.path.getsize(os.path.join(OUT, 'model.bin'))} bytes")


def export_layers_from_file(path, forms):
    with open(path, "rb") as f:
        data = f.read()
    assert data[:4] == b"QRCN"
    version, size, factor, fit, threshold, count = struct.unpack_from("<IIIffI", data, 4)
    assert (version, size, factor) == (3, INPUT, WORK // INPUT)
    assert abs(fit - FIT / WORK) < 1e-6 and threshold == INK_THRESHOLD
    pos = 28
    stored = [chr(c) for c in struct.unpack_from(f"<{count}I", data, pos)]
    assert stored == forms.forms, "the weights were trained on other forms than forms.tsv lists"
    pos += 4 * count
    (m,) = struct.unpack_from("<I", data, pos)
    pos += 4 + 4 * m
    (links,) = struct.unpack_from("<I", data, pos)
    pos += 4 + 8 * links
    (n,) = struct.unpack_from("<I", data, pos)
    pos += 4
    layers = []
    for _ in range(n):
        (kind,) = struct.unpack_from("<I", data, pos)
        pos += 4
        if kind in (1, 4, 5):
            cin, cout = struct.unpack_from("<II", data, pos)
            pos += 8
            scale = np.frombuffer(data, np.float32, cout, pos)
            pos += 4 * cout
            bias = np.frombuffer(data, np.float32, cout, pos)
            pos += 4 * cout
            k = 9 if kind == 1 else 1
            q = np.frombuffer(data, np.int8, cout * cin * k, pos)
            pos += cout * cin * k
            w = q.astype(np.float32).reshape(cout, -1) * scale[:, None]
            w = w.reshape(cout, cin, 3, 3) if kind == 1 else w
            layers.append((kind, w.copy(), bias.copy()))
        else:
            layers.append((kind, None, None))
    return layers


if __name__ == "__main__":
    main()
