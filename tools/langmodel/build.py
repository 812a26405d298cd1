#!/usr/bin/python3
"""Builds the character language model the reader scores readings with.

    build.py CORPUS_DIST OUT_DIR [--held-out FILE]

CORPUS_DIST is the dist/ folder of the npm package chinese-poetry. Every text is made simplified with
Debian's opencc (t2s), split into clauses at punctuation (each clause a sentence: "<s> 床 前 明 月 光
</s>"), and counted. The model is an interpolated Kneser-Ney trigram model written in back-off form,
pruned by count, with log-probabilities and back-off weights quantised to 256 levels per order.

Writes OUT_DIR/model.bin (all poems: the shipped model), OUT_DIR/held-out-model.bin (without the
held-out poems and any poem of the same text), OUT_DIR/poems.tsv (source, id, dynasty, author, title of
every poem, with its clauses), and prints the corpus size, the file sizes and the perplexities on the
held-out poems. The held-out list (FILE, default data/held_out_poems.tsv beside this script) is drawn
once, with a fixed seed, when it does not exist yet, and read as it is afterwards.

File format (little-endian), version 1:
    "QLMD" u32 version u32 V u32 B u32 T
    5 x 256 f32 codebooks: unigram log p, unigram log bow, bigram log p, bigram log bow, trigram log p
    V x u32 vocabulary: 0 <s>, 1 </s>, 2 <unk>, then the characters in ascending code point order
    V x u8 unigram p, V x u8 unigram bow, (V+1) x u32 first bigram of each unigram
    B x u16 second word, B x u8 p, B x u8 bow, (B+1) x u32 first trigram of each bigram
    T x u16 third word, T x u8 p
Bigrams are sorted by (first, second), trigrams by (first, second, third); logs are natural.
"""

import argparse
import json
import math
import os
import random
import re
import struct
import subprocess
import sys
import tempfile
import time

import numpy as np

START, END, UNKNOWN = 0, 1, 2
MAX_BYTES = 12_000_000
HELD_OUT_COUNT = 300
HELD_OUT_SEED = 20261216
# Characters seen fewer times than this are read as <unk>: one-off characters are mostly scribal
# variants that the reader never needs to propose.
MIN_CHARACTER_COUNT = 2

# (folder or file under dist/, dynasty). The classical poems, ci, songs and classics; the rank and
# strains folders are statistics and tonal patterns, and the other anthologies repeat these poems.
SOURCES = [
    ("quantangshi/poet.tang.*.json", "唐"),
    ("quantangshi/poet.song.*.json", "宋"),
    ("songci/ci.song.*.json", "宋"),
    ("wudaishici/huajianji/huajianji-*-juan.json", "五代"),
    ("wudaishici/nantang/poetrys.json", "五代"),
    ("shijing/shijing.json", "先秦"),
    ("chuci/chuci.json", "先秦"),
    ("lunyu/lunyu.json", "春秋"),
    ("sishuwujing/*.json", "先秦"),
    ("caocaoshiji/caocao.json", "汉"),
    ("nalanxingde/*.json", "清"),
    ("yuanqu/yuanqu.json", "元"),
]

HAN = re.compile(r"[\u3400-\u4dbf\u4e00-\u9fff\U00020000-\U0003134f]+")
# Editors' notes inside the text: variant readings, missing characters.
NOTES = re.compile(r"（[^）]*）|\([^)]*\)|\[[^\]]*\]|【[^】]*】|\{[^}]*\}|〔[^〕]*〕")


def load_poems(dist):
    import glob

    poems = []
    for pattern, dynasty in SOURCES:
        files = sorted(glob.glob(os.path.join(dist, pattern)))
        if not files:
            sys.exit(f"build.py: nothing matches {pattern} in {dist}")
        for path in files:
            with open(path, encoding="utf-8") as f:
                data = json.load(f)
            items = data if isinstance(data, list) else [data]
            source = os.path.relpath(path, dist)
            for number, item in enumerate(items):
                lines = item.get("paragraphs") or item.get("content") or item.get("para") or []
                if not isinstance(lines, list) or not lines:
                    continue
                title = item.get("title") or item.get("rhythmic") or item.get("chapter") or ""
                poems.append({
                    "source": source,
                    "id": item.get("id") or f"{source}#{number}",
                    "dynasty": dynasty,
                    "author": item.get("author") or "",
                    "title": title,
                    "lines": [str(line) for line in lines],
                })
    return poems


def simplify(poems, work):
    """Runs every title, author and line through opencc t2s in one go."""
    fields = []
    for p in poems:
        fields.append(p["title"])
        fields.append(p["author"])
        fields.extend(p["lines"])
    for text in fields:
        if "\n" in text:
            raise ValueError("a line break inside a field")
    src = os.path.join(work, "traditional.txt")
    dst = os.path.join(work, "simplified.txt")
    with open(src, "w", encoding="utf-8") as f:
        f.write("\n".join(fields) + "\n")
    subprocess.run(["opencc", "-c", "t2s.json", "-i", src, "-o", dst], check=True)
    with open(dst, encoding="utf-8") as f:
        out = f.read().split("\n")[:-1]
    if len(out) != len(fields):
        sys.exit(f"build.py: opencc gave {len(out)} lines for {len(fields)}")
    it = iter(out)
    for p in poems:
        p["title"] = next(it)
        p["author"] = next(it)
        p["lines"] = [next(it) for _ in p["lines"]]


def clauses(poem):
    text = NOTES.sub("", "".join(poem["lines"]))
    return HAN.findall(text)


def is_quatrain(poem):
    parts = clauses(poem)
    return len(parts) == 4 and len({len(c) for c in parts}) == 1 and len(parts[0]) in (5, 7)


def held_out_list(poems, path):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            rows = [line.rstrip("\n").split("\t") for line in f if not line.startswith("#")]
        return [r[0] for r in rows if r and r[0]]
    # Tang quatrains, what the reader is first asked to read; drawn once and kept.
    candidates = [p for p in poems if p["source"].startswith("quantangshi/poet.tang.") and is_quatrain(p)]
    chosen = random.Random(HELD_OUT_SEED).sample(candidates, HELD_OUT_COUNT)
    chosen.sort(key=lambda p: p["id"])
    with open(path, "w", encoding="utf-8") as f:
        f.write(f"# {HELD_OUT_COUNT} Tang quatrains of chinese-poetry left out of the measuring model "
                f"(seed {HELD_OUT_SEED}): id, author, title, text (simplified)\n")
        for p in chosen:
            f.write(f"{p['id']}\t{p['author']}\t{p['title']}\t{'，'.join(clauses(p))}\n")
    return [p["id"] for p in chosen]


class Corpus:
    """The clauses as one token stream, with the sentence each token belongs to."""

    def __init__(self, sentences, vocabulary=None):
        if vocabulary is None:
            counts = {}
            for s in sentences:
                for ch in s:
                    counts[ch] = counts.get(ch, 0) + 1
            kept = sorted((ch for ch, n in counts.items() if n >= MIN_CHARACTER_COUNT), key=ord)
            vocabulary = ["<s>", "</s>", "<unk>"] + kept
        self.vocabulary = vocabulary
        index = {ch: i for i, ch in enumerate(vocabulary) if i > UNKNOWN}
        if len(vocabulary) > 65535:
            sys.exit("build.py: more than 65535 characters")
        total = sum(len(s) + 2 for s in sentences)
        tokens = np.empty(total, dtype=np.int64)
        sentence = np.empty(total, dtype=np.int64)
        pos = 0
        for n, s in enumerate(sentences):
            ids = [START] + [index.get(ch, UNKNOWN) for ch in s] + [END]
            tokens[pos:pos + len(ids)] = ids
            sentence[pos:pos + len(ids)] = n
            pos += len(ids)
        self.tokens = tokens
        self.sentence = sentence
        self.characters = total - 2 * len(sentences)


def grams(corpus, order):
    t, s = corpus.tokens, corpus.sentence
    n = len(t) - order + 1
    same = s[:n] == s[order - 1:order - 1 + n]
    return [t[i:i + n][same] for i in range(order)]


def discount(counts):
    n1 = np.count_nonzero(counts == 1)
    n2 = np.count_nonzero(counts == 2)
    return n1 / (n1 + 2 * n2) if n1 + n2 > 0 else 0.5


def quantise(values):
    """256 levels, each the mean of an equal share of the values; returns (codebook, codes)."""
    if len(values) == 0:
        return np.zeros(256, dtype=np.float32), np.zeros(0, dtype=np.uint8)
    order = np.sort(values)
    bins = np.array_split(order, 256)
    book = np.array([b.mean() if len(b) else order[-1] for b in bins], dtype=np.float64)
    book = np.maximum.accumulate(book)
    edges = (book[1:] + book[:-1]) / 2
    codes = np.searchsorted(edges, values).astype(np.uint8)
    return book.astype(np.float32), codes


def group_sum(groups, values, size):
    return np.bincount(groups, weights=values, minlength=size)


def build(corpus, cutoffs):
    V = len(corpus.vocabulary)
    a3, b3, c3 = grams(corpus, 3)
    k3, n3 = np.unique((a3 * V + b3) * V + c3, return_counts=True)
    a2, b2 = grams(corpus, 2)
    k2, n2 = np.unique(a2 * V + b2, return_counts=True)

    # Trigram level: raw counts. Context (a b) and its totals.
    ctx3 = k3 // V
    ctx_keys, ctx_index = np.unique(ctx3, return_inverse=True)
    ctx_total = np.bincount(ctx_index, weights=n3)
    ctx_types = np.bincount(ctx_index)
    D3 = discount(n3)

    # Bigram level: continuation counts (how many words precede b c), raw counts after <s>, which has
    # nothing before it.
    bc = k3 % (V * V)
    bc_keys, bc_left = np.unique(bc, return_counts=True)
    cont2 = np.zeros(len(k2), dtype=np.float64)
    where = np.searchsorted(k2, bc_keys)
    cont2[where] = bc_left
    starts = (k2 // V) == START
    cont2[starts] = n2[starts]
    present2 = cont2 > 0
    D2 = discount(cont2[present2])
    first2 = k2 // V
    b_total = group_sum(first2, cont2, V)
    b_types = np.bincount(first2, weights=present2.astype(np.float64), minlength=V)

    # Unigram level: how many words precede c.
    cont1 = np.bincount(k2 % V, minlength=V).astype(np.float64)
    cont1[START] = 0
    D1 = discount(cont1[cont1 > 0])
    predictable = V - 1
    total1 = cont1.sum()
    types1 = np.count_nonzero(cont1)
    p1 = np.maximum(cont1 - D1, 0) / total1 + D1 * types1 / total1 / predictable
    p1[START] = 1.0  # never predicted; keeps the log finite
    log_p1 = np.log(p1)

    # Interpolated probabilities of every bigram and trigram seen.
    gamma2 = np.where(b_total > 0, D2 * b_types / np.maximum(b_total, 1), 1.0)
    p2 = np.maximum(cont2 - D2, 0) / np.maximum(b_total[first2], 1) + gamma2[first2] * p1[k2 % V]
    p2_of_bc = p2[np.searchsorted(k2, bc)]
    gamma3 = D3 * ctx_types / ctx_total
    p3 = np.maximum(n3 - D3, 0) / ctx_total[ctx_index] + gamma3[ctx_index] * p2_of_bc

    # Pruning by count; a bigram that is the context of a kept trigram stays.
    keep3 = n3 >= cutoffs[1]
    keep2 = n2 >= cutoffs[0]
    keep2[np.searchsorted(k2, np.unique(ctx3[keep3]))] = True
    K2, K3 = k2[keep2], k3[keep3]

    book_p1, code_p1 = quantise(log_p1)
    q1 = book_p1[code_p1].astype(np.float64)
    book_p2, code_p2 = quantise(np.log(p2[keep2]))
    q2 = book_p2[code_p2].astype(np.float64)
    # Back-off weights that make each context's probabilities add up to one again after pruning.
    f2 = K2 // V
    kept_mass = group_sum(f2, np.exp(q2), V)
    lower_mass = group_sum(f2, np.exp(q1[K2 % V]), V)
    bow1 = np.log(np.maximum(1 - kept_mass, 1e-9) / np.maximum(1 - lower_mass, 1e-9))
    bow1[np.bincount(f2, minlength=V) == 0] = 0.0
    book_b1, code_b1 = quantise(bow1)
    qb1 = book_b1[code_b1].astype(np.float64)

    def lower(b, c):
        """log P(c | b) as the pruned, quantised bigram level gives it."""
        key = b * V + c
        at = np.minimum(np.searchsorted(K2, key), len(K2) - 1)
        hit = K2[at] == key
        return np.where(hit, q2[at], qb1[b] + q1[c])

    book_p3, code_p3 = quantise(np.log(p3[keep3]))
    q3 = book_p3[code_p3].astype(np.float64)
    ctx_of = np.searchsorted(K2, K3 // V)
    kept3_mass = np.bincount(ctx_of, weights=np.exp(q3), minlength=len(K2))
    lower3_mass = np.bincount(ctx_of, weights=np.exp(lower((K3 // V) % V, K3 % V)), minlength=len(K2))
    bow2 = np.log(np.maximum(1 - kept3_mass, 1e-9) / np.maximum(1 - lower3_mass, 1e-9))
    bow2[np.bincount(ctx_of, minlength=len(K2)) == 0] = 0.0
    book_b2, code_b2 = quantise(bow2)

    return {
        "V": V, "K2": K2, "K3": K3,
        "books": [book_p1, book_b1, book_p2, book_b2, book_p3],
        "codes": [code_p1, code_b1, code_p2, code_b2, code_p3],
        "discounts": (D1, D2, D3),
    }


def file_size(V, B, T):
    return 20 + 5 * 256 * 4 + V * 4 + V * 2 + (V + 1) * 4 + B * 4 + (B + 1) * 4 + T * 3


def serialise(model, vocabulary):
    V, K2, K3 = model["V"], model["K2"], model["K3"]
    out = bytearray(b"QLMD")
    out += struct.pack("<IIII", 1, V, len(K2), len(K3))
    for book in model["books"]:
        out += book.astype("<f4").tobytes()
    codes = [0, 0, 0] + [ord(ch) for ch in vocabulary[3:]]
    out += np.array(codes, dtype="<u4").tobytes()
    out += model["codes"][0].tobytes() + model["codes"][1].tobytes()
    out += np.searchsorted(K2 // V, np.arange(V + 1)).astype("<u4").tobytes()
    out += (K2 % V).astype("<u2").tobytes() + model["codes"][2].tobytes() + model["codes"][3].tobytes()
    out += np.searchsorted(K3 // V, K2 * 1).astype("<u4").tobytes()
    out += np.array([len(K3)], dtype="<u4").tobytes()
    out += (K3 % V).astype("<u2").tobytes() + model["codes"][4].tobytes()
    assert len(out) == file_size(V, len(K2), len(K3))
    return bytes(out)


def score(model, corpus):
    """Natural-log probability of every token after <s>, as the program's back-off reads the file."""
    V, K2, K3 = model["V"], model["K2"], model["K3"]
    books, codes = model["books"], model["codes"]
    q1 = books[0][codes[0]].astype(np.float64)
    b1 = books[1][codes[1]].astype(np.float64)
    q2 = books[2][codes[2]].astype(np.float64)
    b2 = books[3][codes[3]].astype(np.float64)
    q3 = books[4][codes[4]].astype(np.float64)
    t, s = corpus.tokens, corpus.sentence
    c = t[1:]
    b = t[:-1]
    a = np.concatenate([[START], t[:-2]])
    valid = s[1:] == s[:-1]
    # The first character's context is <s> alone: its trigram context (<s> <s>) never exists.
    a = np.where(np.concatenate([[False], s[1:-1] == s[:-2]]), a, START)
    a, b, c = a[valid], b[valid], c[valid]

    def find(keys, key):
        at = np.minimum(np.searchsorted(keys, key), len(keys) - 1)
        return at, keys[at] == key

    at2, hit2 = find(K2, b * V + c)
    lower = np.where(hit2, q2[at2], b1[b] + q1[c])
    at3, hit3 = find(K3, (a * V + b) * V + c)
    atc, hitc = find(K2, a * V + b)
    return np.where(hit3, q3[at3], np.where(hitc, b2[atc], 0.0) + lower)


def perplexity(model, corpus):
    logs = score(model, corpus)
    return math.exp(-logs.mean()), len(logs)


def fit(corpus, label):
    """The first count cut-offs (bigrams, trigrams) whose model fits the budget. A bigram costs eight
    bytes and a trigram three, so rare bigrams go before rare trigrams: on the held-out poems (4, 2)
    measured a perplexity of 180, (2, 3) of 185, at the same size."""
    ladder = [(1, 1), (1, 2), (2, 2), (3, 2), (4, 2), (6, 2), (8, 2), (4, 3), (6, 3), (8, 4), (12, 6)]
    for cutoffs in ladder:
        model = build(corpus, cutoffs)
        size = file_size(model["V"], len(model["K2"]), len(model["K3"]))
        print(f"{label}: cut-offs {cutoffs}: {len(model['K2'])} bigrams, {len(model['K3'])} trigrams, "
              f"{size} bytes", flush=True)
        if size <= MAX_BYTES:
            model["cutoffs"] = cutoffs
            return model
    sys.exit("build.py: no cut-off fits the budget")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dist")
    parser.add_argument("out")
    parser.add_argument("--held-out", default=os.path.join(os.path.dirname(__file__), "data", "held_out_poems.tsv"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    started = time.time()

    poems = load_poems(args.dist)
    with tempfile.TemporaryDirectory(dir=args.out) as work:
        simplify(poems, work)
    for p in poems:
        p["clauses"] = clauses(p)
    poems = [p for p in poems if p["clauses"]]
    print(f"{len(poems)} poems and texts, {sum(len(c) for p in poems for c in p['clauses'])} characters "
          f"({time.time() - started:.0f} s)", flush=True)

    with open(os.path.join(args.out, "poems.tsv"), "w", encoding="utf-8") as f:
        for p in poems:
            clean = lambda text: text.replace("\t", " ")
            f.write("\t".join([p["source"], p["id"], p["dynasty"], clean(p["author"]), clean(p["title"]),
                               "/".join(p["clauses"])]) + "\n")

    held = set(held_out_list(poems, args.held_out))
    held_poems = [p for p in poems if p["id"] in held]
    if len(held_poems) != len(held):
        sys.exit(f"build.py: {len(held) - len(held_poems)} held-out poems are not in the corpus")
    # The same poem is often filed twice (under two authors, or in two collections): leave out every copy.
    held_texts = {"".join(p["clauses"]) for p in held_poems}
    train_held = [c for p in poems if "".join(p["clauses"]) not in held_texts for c in p["clauses"]]
    everything = [c for p in poems for c in p["clauses"]]
    test_sentences = [c for p in held_poems for c in p["clauses"]]

    results = {}
    for name, sentences in [("model.bin", everything), ("held-out-model.bin", train_held)]:
        corpus = Corpus(sentences)
        model = fit(corpus, name)
        data = serialise(model, corpus.vocabulary)
        with open(os.path.join(args.out, name), "wb") as f:
            f.write(data)
        test = Corpus(test_sentences, corpus.vocabulary)
        ppl, tokens = perplexity(model, test)
        results[name] = ppl
        print(f"{name}: {corpus.characters} characters, {len(corpus.vocabulary) - 3} in the vocabulary, "
              f"discounts {', '.join(f'{d:.3f}' for d in model['discounts'])}, cut-offs {model['cutoffs']}, "
              f"{len(data)} bytes; perplexity on the {len(held_poems)} held-out poems "
              f"({tokens} tokens with </s>): {ppl:.1f} ({time.time() - started:.0f} s)", flush=True)


if __name__ == "__main__":
    main()
