"""Makes the browser build's font: the desktop font cut down to the characters the game can draw (every
character of the language tables and of the game's own sources, plus Latin-1 and common punctuation), so
both scripts still draw and the page stays small. Usage: subset-font.py FONT OUT SOURCE_FOLDER..."""

import logging
import os
import sys

from fontTools import subset

font, out, folders = sys.argv[1], sys.argv[2], sys.argv[3:]
characters = set(chr(c) for c in range(0x20, 0x7F)) | set(chr(c) for c in range(0xA0, 0x180))
characters |= set(chr(c) for c in range(0x2000, 0x2070)) | set(chr(c) for c in range(0x3000, 0x3040))
characters |= set(chr(c) for c in range(0xFF00, 0xFFF0))  # full-width forms
for folder in folders:
    for root, _, files in os.walk(folder):
        for name in files:
            if name.endswith((".txt", ".cpp", ".h", ".json")):
                with open(os.path.join(root, name), encoding="utf-8", errors="ignore") as text:
                    characters |= set(text.read())
logging.getLogger("fontTools").setLevel(logging.ERROR)  # tables it drops (FFTM) are not needed to draw
options = subset.Options()
options.font_number = 0
options.layout_features = ["*"]
options.name_IDs = ["*"]
options.notdef_outline = True
loaded = subset.load_font(font, options)
subsetter = subset.Subsetter(options)
subsetter.populate(unicodes=[ord(c) for c in characters if ord(c) >= 0x20])
subsetter.subset(loaded)
subset.save_font(loaded, out, options)
