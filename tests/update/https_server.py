"""A small HTTPS file server for the updater tests, on 127.0.0.1 only.

Serves the files of --root. Some prefixes answer with redirects, for the
transport tests: /to-http/<path> sends the client to http://<host>/<path>
and /to-https/<path> to the same path over https, where <host> is the one
the client asked for; /relative/<path> sends it to /<path>, and /loop/<n>
to /loop/<n+1>, without end. <path>?rate=<n> sends the
file n bytes a second, for the time-limit tests; <path>?cut=<n> promises the
whole file and closes after n bytes; <path>?endless sends zeros until the
client hangs up. Prints the port, then serves until killed.
"""
import argparse
import http.server
import os
import ssl
import sys
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    args = parser.parse_args()

    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *a, **kw):
            super().__init__(*a, directory=args.root, **kw)

        def redirect(self, location):
            self.send_response(302)
            self.send_header("Location", location)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def do_GET(self):
            host = self.headers.get("Host") or "127.0.0.1:%d" % self.server.server_address[1]
            for prefix, scheme in (("/to-http/", "http"), ("/to-https/", "https")):
                if self.path.startswith(prefix):
                    self.redirect(f"{scheme}://{host}/{self.path[len(prefix):]}")
                    return
            if self.path.startswith("/relative/"):
                self.redirect("/" + self.path[len("/relative/"):])
                return
            if self.path.startswith("/loop/"):
                self.redirect("/loop/%d" % (int(self.path[len("/loop/"):]) + 1))
                return
            path, _, query = self.path.partition("?")
            if query == "endless":
                self.send_endlessly()
                return
            if query.startswith("cut="):
                self.send_cut(int(query[len("cut="):]), os.path.join(args.root, path.lstrip("/")))
                return
            if query.startswith("rate="):
                self.send_slowly(int(query[len("rate="):]), os.path.join(args.root, path.lstrip("/")))
                return
            super().do_GET()

        def send_slowly(self, rate, path):
            with open(path, "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            try:
                for start in range(0, len(data), rate):
                    self.wfile.write(data[start:start + rate])
                    self.wfile.flush()
                    time.sleep(1)
            except OSError:
                pass  # the client gave up, as it should

        def send_cut(self, length, path):
            with open(path, "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[:length])
            self.wfile.flush()
            self.close_connection = True

        def send_endlessly(self):
            # No length: the body ends only when the connection does.
            self.send_response(200)
            self.end_headers()
            block = bytes(1 << 20)
            try:
                while True:
                    self.wfile.write(block)
            except OSError:
                pass  # the client gave up, as it should

        def log_message(self, *a):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    sys.stdout.close()
    server.serve_forever()


if __name__ == "__main__":
    main()
