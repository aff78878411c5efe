"""Serves the browser build on 127.0.0.1 (never another address) with the headers the page needs: the
WebAssembly type, and no caching, so a reload always takes the latest build."""

import functools
import http.server
import mimetypes
import threading


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".data": "application/octet-stream", ".js": "text/javascript"}

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        super().end_headers()

    def log_message(self, format, *args):  # quiet: the page's own output is what matters
        pass


def start(folder, port=0, handler_class=PageHandler):
    """Starts serving folder in a background thread; returns the server (server.server_port). A test may
    pass a PageHandler of its own that answers more addresses."""
    mimetypes.add_type("application/wasm", ".wasm")
    handler = functools.partial(handler_class, directory=str(folder))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


if __name__ == "__main__":
    import argparse
    import time
    parser = argparse.ArgumentParser(description="Serves the browser build on 127.0.0.1.")
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=8080)
    arguments = parser.parse_args()
    server = start(arguments.folder, arguments.port)
    print(f"play: the game is at http://127.0.0.1:{server.server_port}/ (Ctrl-C to stop)", flush=True)
    try:
        while True:
            time.sleep(3600)
    except KeyboardInterrupt:
        server.shutdown()
