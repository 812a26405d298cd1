#!/usr/bin/python3
"""Trains the cursive-form recognizer from the six hands' fonts and writes its weights.

    tools/recognizer/train.py ship             train on all six hands; write assets/recognizer/
    tools/recognizer/train.py holdout HAND     train on the other five hands, report accuracy on HAND
    tools/recognizer/train.py evaluate         accuracy of the shipped weights on every hand
    tools/recognizer/train.py export FILE.pt   write assets/recognizer/ from saved training weights

Inputs are the committed fonts and assets/fonts/hands.tsv (which code point each hand draws for each
of the 3,500 characters). Everything is seeded; rendered glyphs are cached in build-recognizer/.
Debian's python3-torch, python3-skimage and python3-pil; CPU only.
"""

import argparse
import hashlib
import json
import math
import os
import struct
import sys
import time

import numpy as np
import torch
import torch.nn as nn
import torch.nn.functional as F
from PIL import Image, ImageDraw, ImageFont
from skimage.morphology import skeletonize

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CACHE = os.path.join(ROOT, "build-recognizer")
FONTS = os.path.join(ROOT, "assets", "fonts")
OUT = os.path.join(ROOT, "assets", "recognizer")

HANDS = {
    "liu-jian-mao-cao": "cursive-subset.ttf",
    "kouzan-sousyo": "hand-kouzan-sousyo.ttf",
    "kouzan-gyosho": "hand-kouzan-gyosho.ttf",
    "aoyagi-soseki": "hand-aoyagi-soseki.ttf",
    "zhi-mang-xing": "hand-zhi-mang-xing.ttf",
    "long-cang": "hand-long-cang.ttf",
}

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


def render_hand(key, drawn):
    font = ImageFont.truetype(os.path.join(FONTS, HANDS[key]), 320)
    glyphs = np.zeros((len(drawn), WORK, WORK), np.uint8)
    present = np.zeros(len(drawn), bool)
    for i, cp in enumerate(drawn):
        if not cp:
            continue
        canvas = Image.new("L", (480, 480), 0)
        ImageDraw.Draw(canvas).text((80, 80), cp, font=font, fill=255)
        fitted = fit_into_work(np.asarray(canvas))
        if fitted is None:
            continue
        glyphs[i] = fitted
        present[i] = True
    return glyphs, present


def centre_lines(glyphs):
    lines = np.zeros_like(glyphs)
    for i, g in enumerate(glyphs):
        if g.any():
            lines[i] = skeletonize(g > 127).astype(np.uint8) * 255
    return lines


def load_data():
    """Glyphs and their centre lines per hand, rendered once and cached."""
    characters, drawn = read_hands_table()
    digest = hashlib.sha256()
    for key, name in HANDS.items():
        with open(os.path.join(FONTS, name), "rb") as f:
            digest.update(f.read())
    with open(os.path.join(FONTS, "hands.tsv"), "rb") as f:
        digest.update(f.read())
    digest.update(f"{WORK} {FIT} 2".encode())
    cache = os.path.join(CACHE, f"glyphs-{digest.hexdigest()[:16]}.npz")
    if os.path.exists(cache):
        data = np.load(cache)
        return characters, {k: (data[k + "/g"], data[k + "/l"], data[k + "/p"]) for k in HANDS}
    os.makedirs(CACHE, exist_ok=True)
    hands, arrays = {}, {}
    for key in HANDS:
        t = time.time()
        glyphs, present = render_hand(key, drawn[key])
        lines = centre_lines(glyphs)
        hands[key] = (glyphs, lines, present)
        arrays.update({key + "/g": glyphs, key + "/l": lines, key + "/p": present})
        print(f"rendered {key}: {present.sum()} glyphs in {time.time() - t:.0f} s", flush=True)
    np.savez(cache, **arrays)
    return characters, hands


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


def augment(glyphs, lines, gen):
    """glyphs, lines: uint8 (B,WORK,WORK). Returns the net's input (B,1,INPUT,INPUT)."""
    b = glyphs.shape[0]
    g = glyphs.float().unsqueeze(1) / 255
    l = lines.float().unsqueeze(1) / 255
    r = lambda *shape: torch.rand(*shape, generator=gen)

    # Half the samples are centre lines of 2 to 7 pixels, like a mouse or a pen drawing.
    use_line = r(b) < 0.5
    width = torch.randint(0, 3, (b,), generator=gen)
    drawn = torch.empty_like(g)
    for i, k in enumerate((3, 5, 7)):
        sel = use_line & (width == i)
        if sel.any():
            drawn[sel] = dilate(l[sel], k).clamp(0, 1)
    # Glyphs thinner or bolder.
    weight = torch.randint(0, 4, (b,), generator=gen)
    for i, op in enumerate((lambda x: x, lambda x: dilate(x, 3), lambda x: erode(x, 3), lambda x: dilate(x, 5))):
        sel = ~use_line & (weight == i)
        if sel.any():
            drawn[sel] = op(g[sel])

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

    # A fifth like a photo or scan: blurred, noisy, binarised at an uneven level, with specks.
    photo = r(b) < 0.2
    if photo.any():
        p = warped[photo]
        n = p.shape[0]
        p = F.avg_pool2d(p, 3, stride=1, padding=1)
        p = p + torch.randn(p.shape, generator=gen) * 0.15 * r(n, 1, 1, 1)
        level = 0.3 + 0.4 * r(n, 1, 1, 1)
        p = (p > level).float()
        specks = (r(p.shape) < 0.002 * r(n, 1, 1, 1)).float()
        warped[photo] = torch.maximum(p, dilate(specks, 3) * (r(n, 1, 1, 1) < 0.5).float())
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


def accuracy(score, hands, key, ks=(1, 5, 10), batch=512):
    """Top-k accuracy on one hand, glyphs as they are and centre lines LINE_WIDTH wide; score maps the
    net's inputs to its outputs."""
    g, l, p = hands[key]
    idx = np.nonzero(p)[0]
    labels = torch.from_numpy(idx).long()
    result = {}
    for name, width in (("glyph", None), ("line", LINE_WIDTH)):
        inputs = plain_inputs(l[idx] if width else g[idx], width)
        hits = {k: 0 for k in ks}
        with torch.no_grad():
            for s in range(0, len(labels), batch):
                top = score(inputs[s : s + batch]).topk(max(ks), 1).indices
                truth = labels[s : s + batch].unsqueeze(1)
                for k in ks:
                    hits[k] += (top[:, :k] == truth).any(1).sum().item()
        result[name] = {k: hits[k] / len(labels) for k in ks}
    return result


def train(hands, train_keys, classes, epochs, seed, log, after_epoch=None):
    torch.manual_seed(seed)
    gen = torch.Generator().manual_seed(seed)
    glyphs, lines, labels = [], [], []
    for key in train_keys:
        g, l, p = hands[key]
        idx = np.nonzero(p)[0]
        glyphs.append(torch.from_numpy(g[idx]))
        lines.append(torch.from_numpy(l[idx]))
        labels.append(torch.from_numpy(idx))
    glyphs, lines, labels = torch.cat(glyphs), torch.cat(lines), torch.cat(labels).long()
    n = len(labels)
    model = Net(classes)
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
            loss = F.cross_entropy(logits, y, label_smoothing=0.1)
            opt.zero_grad(set_to_none=True)
            loss.backward()
            opt.step()
            sched.step()
            step += 1
            total += loss.item() * len(idx)
            correct += (logits.argmax(1) == y).sum().item()
            if step % 50 == 0:
                log(f"  step {step}/{steps}: loss {loss.item():.3f}")
        log(f"epoch {epoch + 1}/{epochs}: loss {total / n:.3f}, train top-1 {correct / n:.3f}, {time.time() - t:.0f} s")
        if after_epoch:
            model.eval()
            after_epoch(model, epoch + 1)
    model.eval()
    return model


# ---------------------------------------------------------------------------------------------------
# Export: the layers as the program reads them. Little-endian:
#   "QRCN", u32 version 2, u32 input size, the picture preparation the net was trained with (u32 working
#   size over input size, f32 share of the working size the ink's longer side fills, f32 ink threshold:
#   see normalise()), u32 class count, class count x u32 code point,
#   u32 layer count, then per layer u32 kind (1 conv 3x3 + ReLU, 2 max pool 2x2, 3 flatten,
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


def export(model, characters, path):
    layers = folded_layers(model)
    out = bytearray(b"QRCN")
    out += struct.pack("<II", 2, INPUT)
    out += struct.pack("<Iff", WORK // INPUT, FIT / WORK, INK_THRESHOLD)
    out += struct.pack("<I", len(characters))
    out += struct.pack(f"<{len(characters)}I", *(ord(c) for c in characters))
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


def write_golden(layers, hands, characters, folder, seed):
    """A few inputs with the ranking the program must give: glyphs, centre lines, augmented ones."""
    os.makedirs(folder, exist_ok=True)
    for old in os.listdir(folder):
        os.remove(os.path.join(folder, old))
    gen = torch.Generator().manual_seed(seed + 7)
    rows = []
    picks = [("long-cang", "书", None), ("kouzan-sousyo", "为", None), ("liu-jian-mao-cao", "风", LINE_WIDTH),
             ("aoyagi-soseki", "来", None), ("zhi-mang-xing", "得", LINE_WIDTH), ("kouzan-gyosho", "时", None)]
    for n, (key, ch, width) in enumerate(picks):
        g, l, p = hands[key]
        i = characters.index(ch)
        if not p[i]:
            continue
        x = plain_inputs((l if width else g)[i : i + 1], width)
        rows.append((f"{n + 1:02d}-{key}-{'line' if width else 'glyph'}.png", ch, x))
    for key in HANDS:
        g, l, p = hands[key]
        idx = torch.from_numpy(np.nonzero(p)[0])
        i = idx[torch.randint(len(idx), (1,), generator=gen)].item()
        x = augment(torch.from_numpy(g[i : i + 1]), torch.from_numpy(l[i : i + 1]), gen)
        rows.append((f"{len(rows) + 1:02d}-{key}-augmented.png", characters[i], x))
    lines = ["# picture\tcharacter drawn\tthe ten most likely characters, best first\ttheir scores"]
    for name, ch, x in rows:
        # Stored as the program would receive it: dark ink on white, 8 bits.
        q = torch.round(x[0, 0] * 255).to(torch.uint8)
        Image.fromarray(255 - q.numpy()).save(os.path.join(folder, name))
        logits = run_quantised(layers, q.float().view(1, 1, INPUT, INPUT) / 255)[0]
        top = logits.topk(10)
        ranked = "".join(characters[j] for j in top.indices.tolist())
        scores = " ".join(f"{v:.4f}" for v in top.values.tolist())
        lines.append(f"{name}\t{ch}\t{ranked}\t{scores}")
    with open(os.path.join(folder, "golden.tsv"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("command", choices=("ship", "holdout", "evaluate", "export"))
    parser.add_argument("hand", nargs="?", help="the hand to hold out, or the weights to export")
    parser.add_argument("--epochs", type=int, default=20)
    parser.add_argument("--threads", type=int, default=2)
    parser.add_argument("--seed", type=int, default=2014)
    parser.add_argument("--limit", type=int, default=0, help="train on the first N characters only (trial runs)")
    args = parser.parse_args()
    torch.set_num_threads(args.threads)
    characters, hands = load_data()
    if args.limit:
        hands = {k: (g, l, p & (np.arange(len(p)) < args.limit)) for k, (g, l, p) in hands.items()}

    os.makedirs(CACHE, exist_ok=True)
    suffix = f"-{args.hand}" if args.command == "holdout" else ""
    log_path = os.path.join(CACHE, f"{args.command}{suffix}.log")
    log_file = open(log_path, "a", encoding="utf-8")

    def log(text):
        print(text, flush=True)
        log_file.write(text + "\n")
        log_file.flush()

    started = time.time()
    if args.command == "evaluate":
        layers = export_layers_from_file(os.path.join(OUT, "model.bin"))
        for key in HANDS:
            log(f"{key}: {accuracy(lambda x: run_quantised(layers, x), hands, key)}")
        return
    if args.command == "export":
        model = Net(len(characters))
        model.load_state_dict(torch.load(args.hand))
        model.eval()
        ship(model, characters, hands, args.seed, log, started)
        return
    if args.command == "holdout":
        if args.hand not in HANDS:
            parser.error("holdout needs the hand to hold out")
        def progress(model, epoch):
            # The held-out figures along the way show whether a shorter run would have done as well.
            if epoch % 5 == 0 and epoch < args.epochs:
                log(f"  held out {args.hand} after epoch {epoch}: {json.dumps(accuracy(model, hands, args.hand))}")

        model = train(hands, [k for k in HANDS if k != args.hand], len(characters), args.epochs, args.seed, log,
                      progress)
        model.eval()
        # Kept for looking into what the held-out hand is taken for.
        torch.save(model.state_dict(), os.path.join(CACHE, f"holdout{suffix}.pt"))
        result = accuracy(model, hands, args.hand)
        log(f"held out {args.hand}: {json.dumps(result)} after {(time.time() - started) / 60:.0f} min")
        with open(os.path.join(CACHE, "holdout.jsonl"), "a", encoding="utf-8") as f:
            f.write(json.dumps({"hand": args.hand, "epochs": args.epochs, "seed": args.seed, **result}) + "\n")
        return

    def keep(model, epoch):
        # Every epoch's weights are kept, so a run cut short still leaves its latest.
        torch.save(model.state_dict(), os.path.join(CACHE, f"ship-epoch{epoch}.pt"))

    model = train(hands, list(HANDS), len(characters), args.epochs, args.seed, log, keep)
    torch.save(model.state_dict(), os.path.join(CACHE, "ship.pt"))
    ship(model, characters, hands, args.seed, log, started)


def ship(model, characters, hands, seed, log, started):
    os.makedirs(OUT, exist_ok=True)
    layers = export(model, characters, os.path.join(OUT, "model.bin"))
    write_golden(layers, hands, characters, os.path.join(OUT, "golden"), seed)
    for key in HANDS:
        log(f"{key} (seen in training): {json.dumps(accuracy(lambda x: run_quantised(layers, x), hands, key))}")
    log(f"shipped after {(time.time() - started) / 60:.0f} min; {os.path.getsize(os.path.join(OUT, 'model.bin'))} bytes")


def export_layers_from_file(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data[:4] == b"QRCN"
    version, size, factor, fit, threshold, count = struct.unpack_from("<IIIffI", data, 4)
    assert (version, size, factor) == (2, INPUT, WORK // INPUT)
    assert abs(fit - FIT / WORK) < 1e-6 and threshold == INK_THRESHOLD
    pos = 28 + 4 * count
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
