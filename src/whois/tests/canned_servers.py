#!/usr/bin/python3
# Canned RDAP (HTTPS :443) and WHOIS (:43) servers for the tests.
# canned_servers.py CERT KEY READY_FILE LOG_FILE
import http.server, socketserver, ssl, sys, threading

cert, key, ready, log = sys.argv[1:5]

ROUTES = {
    "/ip/10.0.0.1": (200, {}, '{"zeta":1,"alpha":{"d":[3,1],"c":"x"},"Beta":null}'),
    "/ip/10.0.0.3": (302, {"Location": "https://registry.test/redir/2"}, ""),
    "/ip/10.0.0.4": (302, {"Location": "https://registry.test/redir/3"}, ""),
    "/ip/10.0.0.5": (302, {"Location": "/relative"}, ""),
    "/ip/10.0.0.6": (302, {"Location": "https://wrong.test/ip/10.0.0.6"}, ""),
    "/ip/10.0.0.7": (301, {"LOCATION": "https://registry.test"}, ""),
    "/ip/10.0.0.8": (500, {}, "boom"),
    "/ip/10.0.0.9": (302, {}, ""),
    "/ip/10.0.0.10": (200, {}, "x" * (9 * 1024 * 1024)),
    "/ip/10.0.0.11": (302, {"Location": "http://registry.test/redir/0"}, ""),
    "/ip/10.0.0.12": (307, {"Location": "file:///etc/shadow"}, ""),
    "/ip/10.0.0.13": (302, {"Location": "/ip/10.0.0.13"}, ""),
    "/": (200, {}, '{"root":true}'),
    "/redir/0": (200, {}, '{"final":true}'),
    "/domain/html.test": (200, {}, "<html>oops</html>"),
}
for n in (1, 2, 3):
    ROUTES["/redir/%d" % n] = (302, {"Location": "https://registry.test/redir/%d" % (n - 1)}, "")


class Rdap(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(log, "a") as f:
            f.write("GET %s %s %s\n" % (self.headers.get("Host"), self.path, self.headers.get("User-Agent")))
        if self.path.startswith("/domain/") and self.path not in ROUTES and "%" not in self.path:
            status, headers, body = 404, {}, "{}"
        else:
            status, headers, body = ROUTES.get(self.path, (200, {}, '{"path":"%s"}' % self.path))
        data = body.encode()
        self.send_response(status)
        for k, v in headers.items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *a):
        pass


class Whois(socketserver.StreamRequestHandler):
    replies = {}

    def handle(self):
        line = self.rfile.readline()
        with open(log, "a") as f:
            f.write("WHOIS %s %r\n" % (self.server.server_address[0], line))
        q = line.decode(errors="replace").rstrip("\r\n")
        self.wfile.write(self.server.answer(q).encode())


def iana(q):
    return {
        "example.test": "% IANA WHOIS\nrefer:    whois.registry.test  \r\n\ndomain: TEST\n",
        "norefer.test": "Refer: whois.registry.test\ndomain: NOREFER\n",
        "badref.test": "refer: whois.nowhere.test\n",
    }.get(q, "% no match for " + q + "\n")


def registry(q):
    return "Domain Name: %s\nRegistrar: Test Registrar\n" % q


class TcpServer(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


servers = []
for addr, fn in (("127.0.0.1", iana), ("127.0.0.2", registry)):
    s = TcpServer((addr, 43), Whois)
    s.answer = fn
    servers.append(s)
httpd = http.server.ThreadingHTTPServer(("0.0.0.0", 443), Rdap)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
httpd.socket = ctx.wrap_socket(httpd.socket, server_side=True)
servers.append(httpd)
for s in servers:
    threading.Thread(target=s.serve_forever, daemon=True).start()
open(ready, "w").write("ready\n")
threading.Event().wait()
