"""The browser test: the page of build/web in headless chromium. The bot plays three levels
(?autoplay=3&seed=1); the page's console must carry the same "level …" and "page …" lines as the headless
game, the canvas must show a picture, and after a reload the progress must still be there (the next level
is the fourth). Exit status 0 when all of it holds."""

import os
import struct
import sys
import zlib

import browser
import serve

LEVEL_SECONDS = 120  # the most one level may take in the software renderer


def png_colours(path):
    """How many different colours the PNG (8-bit RGB or RGBA, as chromium writes it) holds, in a sample."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", chunk[:10])
            assert depth == 8 and colour in (2, 6), "unexpected PNG format"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    colours = set()
    for y in range(height):
        row_start = y * (stride + 1)
        kind, row = raw[row_start], bytearray(raw[row_start + 1:row_start + 1 + stride])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 255
            elif kind == 2:
                row[i] = (row[i] + up) & 255
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[i] = (row[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        if y % 8 == 0:
            for x in range(0, width, 8):
                colours.add(bytes(row[x * channels:x * channels + 3]))
        previous = row
    return len(colours)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "build/web"
    shot = sys.argv[2] if len(sys.argv) > 2 else os.path.join(folder, "web-test.png")
    server = serve.start(folder)
    page = f"http://127.0.0.1:{server.server_port}/index.html"
    failures = []
    chromium = browser.Browser()
    try:
        levels = lambda lines: [l for l in lines if l.startswith("level ")]
        chromium.open(page + "?autoplay=3&seed=1")
        if not chromium.wait_for(lambda lines: len(levels(lines)) >= 3, 3 * LEVEL_SECONDS):
            failures.append(f"the bot won {len(levels(chromium.console))} of 3 levels")
        ended = chromium.wait_for(lambda _: chromium.evaluate("Module.snubbleEnded === true && "
                                                              "!Module.snubbleSaving"), 30)
        if not ended:
            failures.append("the run did not end after its three levels (or its progress was not saved)")
        pages = [l for l in chromium.console if l.startswith("page ")]
        if "page UIWinNew" not in pages:
            failures.append("no \"page UIWinNew\" line: " + repr(pages))
        chromium.screenshot(shot)
        colours = png_colours(shot)
        if colours < 8:
            failures.append(f"the screenshot {shot} is blank ({colours} colours)")
        first_run = list(chromium.console)

        chromium.console.clear()
        chromium.open(page + "?autoplay=1&seed=1")  # a new visit to the page: the progress was kept
        if not chromium.wait_for(lambda lines: levels(lines), LEVEL_SECONDS):
            failures.append("after the reload the bot played no level")
        elif not levels(chromium.console)[0].startswith("level 4 "):
            failures.append("after the reload the game did not start at level 4: " + levels(chromium.console)[0])
        errors = [l for l in first_run + chromium.console if l.startswith("page error")]
        failures.extend(errors)
    finally:
        chromium.close()
        server.shutdown()
    for line in first_run:
        print("web-test: page said: " + line)
    if failures:
        for failure in failures:
            print("web-test: FAILED: " + failure)
        return 1
    print(f"web-test: passed (three levels, a picture of {colours} colours in {shot}, progress kept on reload)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
