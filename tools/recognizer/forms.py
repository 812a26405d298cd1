#!/usr/bin/python3
"""Lists the written forms the recognizer learns for each of the 3,500 characters.

    tools/recognizer/forms.py UNIHAN_VARIANTS.txt     write tools/recognizer/data/forms.tsv

A character is learnt as itself, its traditional forms and variants from the reviewed readings table
(assets/charts/readings.tsv), the forms the hands draw for it (assets/fonts/hands.tsv), and the
Unihan semantic and Z variants of all of these that a calligrapher writes for it: only ideographs of
the basic and extension A blocks, never one of the other 3,500 characters (that would teach one
character's glyph as another's). Z variants (the same character drawn otherwise) are all taken; semantic
variants only as reviewed in data/semantic_variants.txt (Unihan's semantic links also join characters
by one narrow sense, and reach components and radicals: 水 and 氵).
"""

import os
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DATA = os.path.join(os.path.dirname(__file__), "data")


def ideograph(cp):
    return 0x4E00 <= cp <= 0x9FFF or 0x3400 <= cp <= 0x4DBF


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    links = {}
    with open(sys.argv[1], encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            cp, field, value = line.rstrip("\n").split("\t")
            if field != "kZVariant":
                continue
            src = chr(int(cp[2:], 16))
            for item in value.split():
                links.setdefault(src, []).append(chr(int(item.split("<")[0][2:], 16)))
    with open(os.path.join(DATA, "semantic_variants.txt"), encoding="utf-8") as f:
        for group in f.read().split():
            links.setdefault(group[0], []).extend(group[1:])
    rows = []
    with open(os.path.join(ROOT, "assets", "charts", "readings.tsv"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#"):
                continue
            fields = line.rstrip("\n").split("\t")
            rows.append((fields[0], " ".join(fields[2:4]).split()))
    charted = {c for c, _ in rows}
    drawn = {}
    with open(os.path.join(ROOT, "assets", "fonts", "hands.tsv"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#"):
                continue
            fields = line.rstrip("\n").split("\t")
            drawn[fields[0]] = [x for x in fields[1:] if x]
    out = ["# character\tforms it is learnt in, itself first\tof them, the Unihan variants added here"]
    for c, listed in rows:
        forms = [c]
        for x in listed + drawn.get(c, []):
            if x not in forms:
                forms.append(x)
        added = []
        for base in list(forms):
            for v in links.get(base, []):
                if v in forms or v in charted or not ideograph(ord(v)):
                    continue
                forms.append(v)
                added.append(v)
        out.append(f"{c}\t{' '.join(forms)}\t{' '.join(added)}")
    with open(os.path.join(DATA, "forms.tsv"), "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
