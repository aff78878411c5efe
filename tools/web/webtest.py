"""The browser test: the page of build/web in headless chromium. First the web client's own page
(build/web-tests/webclient.html, served as /tests/, from tests/web/WebClientPage.cpp) runs every behaviour of the browser's web client against
this server's /net/ addresses. Then the bot plays three levels
(?autoplay=3&seed=1); the page's console must carry the same "level …" and "page …" lines as the headless
game, the canvas must show a picture, and after a reload the progress must still be there (the next level
is the fourth). The first visit has no page settings and must request nothing but the page; the second has
settings (settings.json) that point the events uploader, the social network's graph and the cross-promotion
at this same loopback server, which checks the game's requests: well-formed OTLP batches with the level
events, the app events as a well-formed multipart form, a catalogue, a
small video that lands, two over the size cap that are refused (one says so in its headers, one does not and
is stopped as it streams). In the second visit the browser's back button must open the settings page during
play, as the phone's back key does, and leave the page where it was. A third visit without the bot clicks
to start the level and presses Escape, which must open the settings and then the quit question; a click on
its yes must end the game and take the browser back to the page it came from. Exit status 0 when all of it
holds."""

import email.parser
import email.policy
import json
import os
import struct
import sys
import threading
import time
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


PAGE_FILES = {"/index.html", "/index.js", "/index.wasm", "/index.data", "/favicon.ico", "/settings.json"}
VIDEO_CAP = 65536  # the cross-promotion's video cap in the second visit
# The catalogue's games: a video that fits, one whose headers say it is too large, one that streams past the
# cap without saying its length.
VIDEOS = {"pebble": 1000, "boulder": 4 * VIDEO_CAP, "avalanche": 4 * VIDEO_CAP}
SOCIAL_APP_ID, SOCIAL_TOKEN = "1234567890", "webtest-token"
SOCIAL_APP_TOKEN = SOCIAL_APP_ID + "|" + SOCIAL_TOKEN
CATALOGUE = ("AppList\n{\n  APP pebble com.example.pebble 1\n  APP boulder com.example.boulder 1\n"
             "  APP avalanche com.example.avalanche 1\n}\n")


class TestServer(serve.PageHandler):
    """The page's files, plus what the game may ask of the outside: its settings, an OpenTelemetry
    collector and a cross-promotion catalogue with its videos. Records every request."""
    lock = threading.Lock()
    settings = None   # the page's settings.json, or None: there is none
    requests = []     # (method, path) of every request
    batches = []      # (content type, body) of every OTLP batch
    social = []       # the fields of every multipart form the social network's graph got, or an error text
    videos = []       # (name, bytes sent, whole) of every video request

    tests_folder = None  # where the web client's own page was built (beside the game's page), or None

    def translate_path(self, path):
        # The web client's page is not in the game's folder, so a deployed build/web holds the game alone;
        # the test serves it under /tests/.
        if self.tests_folder and path.split("?")[0].startswith("/tests/"):
            game_folder = self.directory
            self.directory = self.tests_folder
            try:
                return super().translate_path(path[len("/tests"):])
            finally:
                self.directory = game_folder
        return super().translate_path(path)

    def record(self, method):
        with self.lock:
            self.requests.append((method, self.path.split("?")[0]))

    def answer(self, status, kind, body):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.record("GET")
        path = self.path.split("?")[0]
        if path == "/settings.json":
            if self.settings is None:
                self.send_error(404)
            else:
                self.answer(200, "application/json", json.dumps(self.settings).encode())
        elif path == "/elsewhere.html":  # where the player was before opening the game
            self.answer(200, "text/html", b"<!doctype html><title>elsewhere</title>")
        elif path == "/promo/catalogue.txt":
            self.answer(200, "text/plain", CATALOGUE.encode())
        elif path.startswith("/promo/") and path.endswith(".mp4") and path[7:-4] in VIDEOS:
            self.send_video(path[7:-4])
        elif path.startswith("/net/"):
            self.web_client_case(path[5:])
        else:
            super().do_GET()

    def web_client_case(self, name):
        """The addresses webclient.html (tests/web/WebClientPage.cpp) asks for, one per behaviour."""
        try:
            if name == "hello":
                self.send_response(200)
                self.send_header("X-Snubble-Test", "yes")
                self.send_header("Content-Length", "14")
                self.end_headers()
                self.wfile.write(b"hello, browser")
            elif name == "small.bin":
                self.answer(200, "application/octet-stream", bytes(i % 251 for i in range(3000)))
            elif name == "large.bin":
                self.answer(200, "application/octet-stream", bytes(4 * VIDEO_CAP))
            elif name == "stream.bin":  # no length, past the cap, a little at a time
                self.send_response(200)
                self.end_headers()
                for _ in range(64):
                    self.wfile.write(bytes(4096))
                    self.wfile.flush()
                    time.sleep(0.01)
            elif name == "slow":
                time.sleep(2)
                self.answer(200, "text/plain", b"late")
            elif name == "silent":  # no answer at all for a while
                time.sleep(4)
                self.answer(200, "text/plain", b"too late")
            elif name == "trickle":  # an answer, then a byte now and then
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("X-Content-Type-Options", "nosniff")  # handed on at once, not held to sniff
                self.end_headers()
                for _ in range(8):
                    self.wfile.write(b".")
                    self.wfile.flush()
                    time.sleep(0.5)
            else:
                self.answer(404, "text/plain", b"no such thing")
        except (BrokenPipeError, ConnectionResetError):
            pass

    def send_video(self, name):
        size, sent = VIDEOS[name], 0
        self.send_response(200)
        self.send_header("Content-Type", "video/mp4")
        if name != "avalanche":
            self.send_header("Content-Length", str(size))
        self.end_headers()
        try:
            while sent < size:
                chunk = min(4096, size - sent)
                self.wfile.write(bytes([sent // 4096 % 256]) * chunk)
                self.wfile.flush()
                sent += chunk
                if name == "avalanche":
                    time.sleep(0.01)  # the page sees it arrive, and stops it
        except (BrokenPipeError, ConnectionResetError):
            pass
        with self.lock:
            self.videos.append((name, sent, sent == size))

    def do_POST(self):
        self.record("POST")
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(min(length, 1 << 20))
        if self.path.split("?")[0] == "/collector/v1/logs":
            with self.lock:
                self.batches.append((self.headers.get("Content-Type", ""), body))
            self.answer(200, "application/json", b"{}")
        elif self.path.split("?")[0] == "/net/echo":  # what the page's web client sent, as JSON
            kind = self.headers.get("Content-Type", "")
            echo = {"type": kind, "body": body.decode("latin-1")}
            if kind.startswith("multipart/form-data"):
                message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
                    b"Content-Type: " + kind.encode() + b"\r\n\r\n" + body)
                if message.is_multipart() and not message.defects:
                    echo["fields"] = {part.get_param("name", header="content-disposition"):
                                      [part.get_filename() or "", part.get("Content-Type", ""),
                                       part.get_payload(decode=True).hex()] for part in message.iter_parts()}
            self.answer(200, "application/json", json.dumps(echo).encode())
        elif self.path.split("?")[0] == f"/graph/{SOCIAL_APP_ID}/activities":
            with self.lock:
                self.social.append(form_fields(self.headers.get("Content-Type", ""), body))
            self.answer(200, "application/json", b'{"success":true}')
        else:
            self.send_error(404)


def form_fields(kind, body):
    """The text fields of a multipart/form-data body, or a line on what is wrong with it."""
    if not kind.startswith("multipart/form-data; boundary="):
        return "a form of the type " + repr(kind)
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + kind.encode() + b"\r\n\r\n" + body)
    if not message.is_multipart() or message.defects:
        return f"a form that is not well-formed multipart: {body[:120]!r}"
    return {part.get_param("name", header="content-disposition"): part.get_content()
            for part in message.iter_parts()}


def social_problems(forms):
    """What is wrong with the app-event forms the graph got, and the event names they carried."""
    problems, names = [], []
    for fields in forms:
        if isinstance(fields, str):
            problems.append(fields)
            continue
        if fields.get("event") != "CUSTOM_APP_EVENTS" or fields.get("access_token") != SOCIAL_APP_TOKEN:
            problems.append("an app-event form without its event kind or app token: " + repr(sorted(fields)))
            continue
        try:
            names.extend(e["_eventName"] for e in json.loads(fields["custom_events"]))
        except (ValueError, KeyError, TypeError) as error:
            problems.append(f"app events that are not a JSON list of events ({error!r})")
    return problems, names


def batch_problems(batches):
    """What is wrong with the OTLP batches the collector got, and the event names they carried."""
    problems, names = [], []
    for kind, body in batches:
        if not kind.startswith("application/json"):
            problems.append("an event batch of the type " + repr(kind))
            continue
        try:
            document = json.loads(body)
            for resource in document["resourceLogs"]:
                attributes = {a["key"]: a["value"] for a in resource["resource"]["attributes"]}
                if attributes.get("service.name") != {"stringValue": "Snubble"}:
                    problems.append("a batch without service.name Snubble")
                for scope in resource["scopeLogs"]:
                    for record in scope["logRecords"]:
                        names.append(record["body"]["stringValue"])
        except (ValueError, KeyError, TypeError) as error:
            problems.append(f"an event batch that is not OTLP JSON ({error!r}): {body[:120]!r}")
    return problems, names


def press_until(chromium, press, seen, seconds):
    """Presses (the browser's back button, or Escape) every 0.7 s until seen(lines) holds."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        press()
        if chromium.wait_for(seen, 0.7):
            return True
    return False


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "build/web"
    shot = sys.argv[2] if len(sys.argv) > 2 else os.path.join(folder, "web-test.png")
    back_shot = os.path.splitext(shot)[0] + "-back.png"
    escape_shot = os.path.splitext(shot)[0] + "-escape.png"
    TestServer.tests_folder = os.path.normpath(folder) + "-tests"
    server = serve.start(folder, handler_class=TestServer)
    origin = f"http://127.0.0.1:{server.server_port}"
    page = origin + "/index.html"
    failures = []
    chromium = browser.Browser()
    first_run, second_run = [], []
    client_lines = []
    try:
        # The web client's own page: every behaviour of the browser's backend against this server.
        chromium.open(origin + "/tests/webclient.html")
        chromium.wait_for(lambda lines: any(l.startswith("webclient: done") for l in lines), 30)
        client_lines = [l for l in chromium.console if l.startswith("webclient: ")]
        if not any(l == "webclient: done, 0 failed" for l in client_lines):
            failures.append("the web client's page: " + "; ".join(
                [l for l in client_lines if not l.startswith("webclient: ok ")] or ["no result"]))
        chromium.console.clear()
        TestServer.requests.clear()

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

        outside = sorted({f"{m} {p}" for m, p in TestServer.requests if p not in PAGE_FILES})
        if outside:
            failures.append("without page settings the page still asked for " + ", ".join(outside))

        # A download a closed page left half written: the next visit clears it away.
        stale = "/save/crosspromotion/crosspromotion_pebble_1.mp4.download-42-9"
        chromium.evaluate("new Promise((done) => { try { FS.mkdir('/save/crosspromotion'); } catch (e) {} "
                          f"FS.writeFile('{stale}', 'half'); FS.syncfs(false, () => done(true)); }})")

        chromium.console.clear()
        TestServer.requests.clear()
        TestServer.settings = {
            "SNUBBLE_EVENTS_URL": origin + "/collector",
            "SNUBBLE_CROSSPROMOTION_URL": origin + "/promo/catalogue.txt",
            "SNUBBLE_CROSSPROMOTION_VIDEO_URL": origin + "/promo/{0}.mp4",
            "SNUBBLE_CROSSPROMOTION_MAX_VIDEO_BYTES": str(VIDEO_CAP),
            "SNUBBLE_SOCIAL_APP_ID": SOCIAL_APP_ID,
            "SNUBBLE_SOCIAL_CLIENT_TOKEN": SOCIAL_TOKEN,
            "SNUBBLE_SOCIAL_GRAPH_URL": origin + "/graph",
        }
        chromium.open(page + "?autoplay=1&seed=1")  # a new visit to the page: the progress was kept
        back = lambda: chromium.evaluate("history.back()")
        if not chromium.wait_for(lambda lines: "page UIHome" in lines, LEVEL_SECONDS):
            failures.append("after the reload no level was offered")
        elif not press_until(chromium, back, lambda lines: "page UISettings" in lines, 30):
            failures.append("the browser's back button did not open the settings during play: " +
                            repr([l for l in chromium.console if l.startswith(("page ", "snubble:"))]))
        else:
            chromium.pump(0.3)  # the page fades in
            chromium.screenshot(back_shot)
            state = chromium.evaluate("JSON.stringify([location.pathname, history.state])")
            if state != json.dumps(["/index.html", {"snubbleBack": True}], separators=(",", ":")):
                failures.append("after the back button the page is not where it was: " + str(state))
        if not chromium.wait_for(lambda lines: levels(lines), LEVEL_SECONDS):
            failures.append("after the reload the bot played no level")
        elif not levels(chromium.console)[0].startswith("level 4 "):
            failures.append("after the reload the game did not start at level 4: " + levels(chromium.console)[0])
        if not chromium.wait_for(lambda _: chromium.evaluate("Module.snubbleEnded === true"), LEVEL_SECONDS):
            failures.append("the second visit did not end after its level")

        leftovers = chromium.evaluate("JSON.stringify(FS.readdir('/save/crosspromotion'))") or "[]"
        if ".download-" in leftovers:
            failures.append("unfinished downloads are left in the cache: " + leftovers)
        if os.path.basename(stale) in leftovers:
            failures.append("the half-written download of the last visit was not cleared away")
        problems, names = batch_problems(TestServer.batches)
        failures.extend(problems)
        if not TestServer.batches:
            failures.append("the events uploader sent nothing to the collector")
        elif "Level 4" not in names:
            failures.append("the collector did not get the won level's event: " + ", ".join(names))
        problems, social_names = social_problems(TestServer.social)
        failures.extend(problems)
        if "fb_mobile_level_achieved" not in social_names:
            failures.append("the social network's graph got no level event as a multipart form: " +
                            ", ".join(social_names))
        if ("GET", "/promo/catalogue.txt") not in TestServer.requests:
            failures.append("the cross-promotion did not ask for its catalogue")
        pebble = [v for v in TestServer.videos if v[0] == "pebble"]
        # It lands under its final name, and the game finds it cannot show it (no video in the browser).
        if not pebble or not pebble[0][2] or not any("crosspromotion_pebble_1.mp4 cannot be shown" in l
                                                     for l in chromium.console):
            failures.append("the small video did not land: " + repr(pebble))
        for name in ("boulder", "avalanche"):
            refused = [l for l in chromium.console
                       if f"{name}.mp4" in l and f"larger than the cap of {VIDEO_CAP} bytes" in l]
            if not refused:
                failures.append(f"the video {name} over the cap was not refused")
        if not any(name == "avalanche" and not whole for name, _, whole in TestServer.videos):
            failures.append("the page let a video over the cap stream to its end: " + repr(TestServer.videos))
        second_run = list(chromium.console)

        # A player with the mouse and the keyboard: a click starts the level, Escape opens the settings
        # and, once more, the question whether to quit.
        chromium.console.clear()
        chromium.open(origin + "/elsewhere.html")
        chromium.wait_for(lambda _: chromium.evaluate("document.readyState") == "complete", 10)
        chromium.open(page + "?seed=1")
        escape_pages = []
        if not chromium.wait_for(lambda lines: "page UIHome" in lines, LEVEL_SECONDS):
            failures.append("without the bot no level was offered")
        else:
            chromium.pump(1)
            chromium.click(270, 480)
            for wanted in ("page UISettings", "page UITavMessageBox"):
                if not press_until(chromium, chromium.press_escape, lambda lines: wanted in lines, 20):
                    failures.append(f"Escape did not give the \"{wanted}\" line: " +
                                    repr([l for l in chromium.console if l.startswith("page ")]))
                    break
                escape_pages.append(wanted)
                chromium.pump(0.5)
            chromium.screenshot(escape_shot)
            # Yes: the game ends, and the page goes back to where the player came from.
            if len(escape_pages) == 2:
                chromium.click(185, 540)
                left = lambda _: chromium.try_evaluate("location.pathname") == "/elsewhere.html"
                if not chromium.wait_for(left, 20):
                    failures.append("after the player quit, the page did not go back: " +
                                    str(chromium.evaluate("location.href")))
        errors = [l for l in first_run + second_run + chromium.console if l.startswith("page error")]
        failures.extend(errors)
    finally:
        chromium.close()
        server.shutdown()
    for line in client_lines:
        print("web-test: " + line)
    for line in first_run:
        print("web-test: page said: " + line)
    for line in second_run:
        print("web-test: the second visit said: " + line)
    for line in chromium.console:
        print("web-test: the third visit said: " + line)
    print("web-test: event names the collector got: " + ", ".join(batch_problems(TestServer.batches)[1]))
    print("web-test: app events the graph got: " + ", ".join(social_problems(TestServer.social)[1]))
    print("web-test: videos served (name, bytes, whole): " + repr(TestServer.videos))
    if failures:
        for failure in failures:
            print("web-test: FAILED: " + failure)
        return 1
    print(f"web-test: passed (three levels, a picture of {colours} colours in {shot}, progress kept on reload, "
          f"{len(TestServer.batches)} event batches, the catalogue and its videos fetched and capped, the back "
          f"button and Escape heard, quitting went back; {back_shot}, {escape_shot})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
