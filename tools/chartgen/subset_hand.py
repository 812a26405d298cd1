# Subsets one hand's font to exactly the glyphs its column of the hands table names.
#   subset_hand.py TABLE COLUMN OUT FONT...   (a font in slices: the first slice with a character wins)
# Timestamps are kept as they are, so that equal inputs give byte-identical files.
import io
import logging
import sys

from fontTools.ttLib import TTFont
from fontTools import subset
# Its notes on old timestamps and dropped Apple tables say nothing about the glyphs.
logging.getLogger("fontTools").setLevel(logging.ERROR)
table, column, out, fonts = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
header = None
wanted = set()
for line in open(table, encoding="utf-8"):
    fields = line.rstrip("\n").split("\t")
    if line.startswith("#"):
        header = fields
        continue
    cell = fields[header.index(column)]
    if cell:
        wanted.add(ord(cell))
parts = []
left = set(wanted)
for path in fonts:
    font = TTFont(path, recalcTimestamp=False)
    take = sorted(c for c in left if c in font.getBestCmap())
    if not take:
        continue
    left -= set(take)
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.flavor = None
    sub = subset.Subsetter(options)
    sub.populate(unicodes=take)
    sub.subset(font)
    font.flavor = None
    buf = io.BytesIO()
    font.save(buf)
    parts.append(buf)
if left:
    sys.exit(f"subset_hand: {column}: no font has {sorted(left)}")
if len(parts) != 1:
    sys.exit(f"subset_hand: {column}: the glyphs lie in {len(parts)} slices; one font file is made of one")
parts[0].seek(0)
TTFont(parts[0], recalcTimestamp=False).save(out)
print("subset_hand:", column, len(wanted), "characters in", len(parts), "part(s)")
