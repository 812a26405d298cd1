#!/usr/bin/python3
"""Builds the poem index a reading is matched against.

    poems.py CORPUS_DIST OUT_FILE
    poems.py --seeds DIR        (the fuzz target's seeds: small indexes of a few poems)

CORPUS_DIST is the dist/ folder of the npm package chinese-poetry. The index holds the poems people
write as calligraphy: the anthologies first (唐诗三百首, 千家诗, 古文观止, 千字文: they carry the
wordings learnt at school, and 千家诗 the Song shi people know), then every Tang poem, the Song ci, the
ci of the Five Dynasties, 诗经, 楚辞, 论语, the Four Books, 曹操 and 纳兰性德. Every field is
made simplified with Debian's opencc (t2s), as the language model is; a text already in the index
(the same characters) is not stored again, so the anthology's copy, listed first, is the one named.

File format (little-endian), version 1:
    "QPMI" u32 version u32 V u32 P u32 C u32 N u32 S u32 SB u32 H u32 E
    V x u32 vocabulary: the characters, in ascending code point order (a character's word is its place)
    (S+1) x u32 string starts, SB bytes of UTF-8 strings (titles, authors, dynasties; each once)
    P x 3 x u32 each poem's title, author and dynasty (string numbers)
    (P+1) x u32 each poem's first clause
    (P+1) x u32 each poem's first character in the whole text
    C x u8 each clause: its length (1 to 31; a longer run of prose is cut) in the low five bits, its
        punctuation mark in the high three (0 none, or 1 + its place in MARKS)
    N x u16 the text, every poem's clauses one after another, as words
    (H+1) x u32 each bucket's first byte among the postings
    E bytes of postings
Of the pairs of neighbouring characters (a, b) of a poem, across its clauses too, at least one of
every WINDOW (three) in a row is indexed, the one whose (a << 16 | b) * 2654435761 mod 2^32 is lowest:
the poem goes into the bucket of the pair, the top log2(H) bits of that number. A bucket's bytes are a varint count and then that many
varints: the first poem's number, then each next poem's distance from the one before (at least 1).
Varints are little-endian groups of seven bits, the high bit set on all but the last.
"""

import argparse
import glob
import json
import os
import re
import struct
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import build  # noqa: E402

VERSION = 1
MARKS = "，。、；：？！"
BUCKET_BITS = 17
# Of every WINDOW neighbouring pairs of a poem at least one is indexed (the one of lowest hash), so that
# any WINDOW + 1 characters read right find the poem, with about half the postings of every pair.
WINDOW = 3
MAX_CLAUSE = 31
# 全唐诗 names the rulers of 南唐 by their titles, as readers do not, and files them under Tang; 古文观止
# files 诸葛亮 under the Han.
AUTHOR_NAMES = {"后主煜": "李煜", "嗣主璟": "李璟", "南唐嗣主李璟": "李璟"}
DYNASTY_OF = {"李煜": "五代", "李璟": "五代", "冯延巳": "五代", "诸葛亮": "三国"}


def bucket(a, b, bits=BUCKET_BITS):
    """Knuth's multiplicative hash of the pair, its top bits."""
    return (((a << 16) | b) * 2654435761 & 0xFFFFFFFF) >> (32 - bits)


def read_json(dist, name):
    with open(os.path.join(dist, name), encoding="utf-8") as f:
        return json.load(f)


def poem(source, dynasty, author, title, lines):
    return {"source": source, "dynasty": dynasty, "author": author or "", "title": title or "",
            "lines": [str(line) for line in lines]}


def anthologies(dist):
    poems = []
    for entry in read_json(dist, "mengxue/tangshisanbaishou.json")["content"]:
        for item in entry["content"]:
            title = item.get("subchapter") or item["chapter"]
            poems.append(poem("tangshisanbaishou", "唐", item["author"], title, item["paragraphs"]))
    # Authors are written "（唐）孟浩然" or "先秦：左丘明".
    for entry in read_json(dist, "mengxue/qianjiashi.json")["content"]:
        for item in entry["content"]:
            m = re.match(r"\s*[（(]([^）)]+)[）)]\s*(.*)", item["author"])
            dynasty, author = (m.group(1), m.group(2)) if m else ("", item["author"])
            poems.append(poem("qianjiashi", dynasty, author.strip(), item["chapter"], item["paragraphs"]))
    for entry in read_json(dist, "mengxue/guwenguanzhi.json")["content"]:
        for item in entry["content"]:
            # "宋代：蘇軾", "兩漢：劉向 撰": the dynasty without 代, the author without 撰.
            dynasty, _, author = item["author"].partition("：")
            dynasty = dynasty.strip()
            dynasty = dynasty[:-1] if dynasty.endswith("代") and dynasty != "五代" else dynasty
            poems.append(poem("guwenguanzhi", dynasty, author.split()[0] if author.split() else "",
                              item["chapter"], item["paragraphs"]))
    words = read_json(dist, "mengxue/qianziwen.json")
    phrases = words["paragraphs"]
    lines = [p + ("，" if i % 2 == 0 else "。") for i, p in enumerate(phrases)]
    poems.append(poem("qianziwen", "南朝", words["author"], words["title"], lines))
    return poems


def collection(dist, pattern, dynasty, title=None, author=None):
    poems = []
    files = sorted(glob.glob(os.path.join(dist, pattern)))
    if not files:
        sys.exit(f"poems.py: nothing matches {pattern} in {dist}")
    for path in files:
        data = read_json(dist, os.path.relpath(path, dist))
        for item in data if isinstance(data, list) else [data]:
            lines = item.get("paragraphs") or item.get("content") or item.get("para") or []
            if not isinstance(lines, list) or not lines:
                continue
            name = title(item) if title else (item.get("title") or item.get("rhythmic") or item.get("chapter"))
            poems.append(poem(os.path.relpath(path, dist), dynasty, author or item.get("author"), name, lines))
    return poems


def load(dist):
    poems = anthologies(dist)
    poems += collection(dist, "quantangshi/poet.tang.*.json", "唐")
    poems += collection(dist, "songci/ci.song.*.json", "宋")
    poems += collection(dist, "wudaishici/huajianji/huajianji-*-juan.json", "五代")
    poems += collection(dist, "wudaishici/nantang/poetrys.json", "五代")
    poems += collection(dist, "shijing/shijing.json", "先秦", author="",
                        title=lambda i: f"诗经·{i['section']}·{i['title']}")
    poems += collection(dist, "chuci/chuci.json", "先秦")
    poems += collection(dist, "lunyu/lunyu.json", "春秋", author="", title=lambda i: f"论语·{i['chapter']}")
    four = {"mengzi": "孟子·", "daxue": "", "zhongyong": ""}
    for name, prefix in four.items():
        poems += collection(dist, f"sishuwujing/{name}.json", "先秦", author="",
                            title=lambda i, p=prefix: p + i["chapter"])
    poems += collection(dist, "caocaoshiji/caocao.json", "汉", author="曹操")
    poems += collection(dist, "nalanxingde/*.json", "清", author="纳兰性德")
    return poems


def clauses(p):
    """The clauses (runs of Chinese characters) and the mark after each."""
    text = build.NOTES.sub("", "".join(p["lines"]))
    runs = list(build.HAN.finditer(text))
    out = []
    for n, m in enumerate(runs):
        gap = text[m.end():runs[n + 1].start() if n + 1 < len(runs) else len(text)]
        mark = next((MARKS.index(ch) + 1 for ch in gap if ch in MARKS), 0)
        run = m.group()
        # A clause's length is a byte; a longer run of prose is cut, the pieces without a mark.
        while len(run) > MAX_CLAUSE:
            out.append((run[:MAX_CLAUSE], 0))
            run = run[MAX_CLAUSE:]
        out.append((run, mark))
    return out


def varint(value):
    out = bytearray()
    while value >= 0x80:
        out.append(value & 0x7F | 0x80)
        value >>= 7
    out.append(value)
    return out


def serialise(poems, bucket_bits=BUCKET_BITS):
    """poems: dicts with title, author, dynasty and clauses [(text, mark)]. Returns the file's bytes."""
    vocabulary = sorted({ch for p in poems for text, _ in p["clauses"] for ch in text}, key=ord)
    if len(vocabulary) >= 0xFFFF:
        sys.exit("poems.py: more than 65534 characters")
    word = {ch: i for i, ch in enumerate(vocabulary)}
    strings, string_id = [], {}

    def intern(s):
        if s not in string_id:
            string_id[s] = len(strings)
            strings.append(s.encode("utf-8"))
        return string_id[s]

    records = [(intern(p["title"]), intern(p["author"]), intern(p["dynasty"])) for p in poems]
    poem_first, poem_start, lengths, text = [0], [0], bytearray(), []
    buckets = [[] for _ in range(1 << bucket_bits)]
    for number, p in enumerate(poems):
        start = len(text)
        for clause, mark in p["clauses"]:
            text.extend(word[ch] for ch in clause)
            lengths.append(mark << 5 | len(clause))
        poem_first.append(len(lengths))
        poem_start.append(len(text))
        pairs = list(zip(text[start:-1], text[start + 1:]))
        keys = [((a << 16) | b) * 2654435761 & 0xFFFFFFFF for a, b in pairs]
        chosen = set()
        for i in range(max(len(pairs) - WINDOW + 1, 0)):
            window = range(i, i + WINDOW)
            chosen.add(bucket(*pairs[min(window, key=lambda j: (keys[j], j))], bucket_bits))
        if len(pairs) < WINDOW:
            chosen.update(bucket(a, b, bucket_bits) for a, b in pairs)
        for h in sorted(chosen):
            buckets[h].append(number)
    postings, bucket_first = bytearray(), [0]
    for members in buckets:
        postings += varint(len(members))
        previous = 0
        for i, n in enumerate(members):
            postings += varint(n if i == 0 else n - previous)
            previous = n
        bucket_first.append(len(postings))

    string_bytes = b"".join(strings)
    string_first = [0]
    for s in strings:
        string_first.append(string_first[-1] + len(s))
    out = bytearray(b"QPMI")
    out += struct.pack("<9I", VERSION, len(vocabulary), len(poems), len(lengths), len(text), len(strings),
                       len(string_bytes), 1 << bucket_bits, len(postings))
    out += struct.pack(f"<{len(vocabulary)}I", *(ord(ch) for ch in vocabulary))
    out += struct.pack(f"<{len(string_first)}I", *string_first) + string_bytes
    out += b"".join(struct.pack("<3I", *r) for r in records)
    out += struct.pack(f"<{len(poem_first)}I", *poem_first)
    out += struct.pack(f"<{len(poem_start)}I", *poem_start)
    out += lengths
    out += struct.pack(f"<{len(text)}H", *text)
    out += struct.pack(f"<{len(bucket_first)}I", *bucket_first)
    out += postings
    return bytes(out), {"vocabulary": len(vocabulary), "text": len(text), "postings": len(postings),
                        "strings": len(string_bytes)}


SEED_POEMS = [
    ("登鹳雀楼", "王之涣", "唐", "白日依山尽，黄河入海流。欲穷千里目，更上一层楼。"),
    ("静夜思", "李白", "唐", "床前看月光，疑是地上霜。举头望山月，低头思故乡。"),
    ("诗经·周南·关雎", "", "先秦", "关关雎鸠，在河之洲"),
    ("相思", "王维", "唐", "红豆生南国，春来发几枝？愿君多采撷，此物最相思！"),
]


def write_seeds(folder):
    """Small indexes for the fuzz target, named by their SHA-1 as libFuzzer names its inputs."""
    import hashlib

    os.makedirs(folder, exist_ok=True)
    for count in range(1, len(SEED_POEMS) + 1):
        for bits in (0, 2, 5):
            poems = [{"title": t, "author": a, "dynasty": d, "lines": [text]} for t, a, d, text in SEED_POEMS[:count]]
            for p in poems:
                p["clauses"] = clauses(p)
            data, _ = serialise(poems, bits)
            with open(os.path.join(folder, hashlib.sha1(data).hexdigest()), "wb") as f:
                f.write(data)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dist", nargs="?")
    parser.add_argument("out", nargs="?")
    parser.add_argument("--seeds", metavar="DIR", help="write the fuzz target's seeds into DIR instead")
    args = parser.parse_args()
    if args.seeds:
        write_seeds(args.seeds)
        return
    if not args.dist or not args.out:
        parser.error("CORPUS_DIST and OUT_FILE are needed")
    started = time.time()
    chosen = load(args.dist)
    with tempfile.TemporaryDirectory(dir=os.path.dirname(os.path.abspath(args.out))) as work:
        build.simplify(chosen, work)
        # The anthologies name dynasties in traditional characters too (兩漢, 魏晉).
        dynasties = sorted({p["dynasty"] for p in chosen})
        names = [{"title": d, "author": "", "lines": []} for d in dynasties]
        build.simplify(names, work)
        simplified = {d: n["title"] for d, n in zip(dynasties, names)}
        for p in chosen:
            p["author"] = AUTHOR_NAMES.get(p["author"], p["author"])
            p["dynasty"] = DYNASTY_OF.get(p["author"], simplified[p["dynasty"]])
    kept, texts = [], set()
    for p in chosen:
        p["clauses"] = clauses(p)
        whole = "".join(text for text, _ in p["clauses"])
        if whole and whole not in texts:
            texts.add(whole)
            kept.append(p)
    data, sizes = serialise(kept)
    with open(args.out, "wb") as f:
        f.write(data)
    print(f"poems.py: {len(kept)} poems and texts of {len(chosen)}, "
          f"{sizes['text']} characters, {sizes['vocabulary']} different, {sizes['strings']} bytes of "
          f"names, {sizes['postings']} bytes of postings; {len(data)} bytes ({time.time() - started:.0f} s)",
          flush=True)


if __name__ == "__main__":
    main()
