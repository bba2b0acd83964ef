#!/usr/bin/env python3
"""Loopback HTTP and HTTPS server for the network tests.

Usage: net_test_server.py WORKDIR

Creates a test certificate authority and certificates in WORKDIR with the
openssl command, then listens on 127.0.0.1 (and ::1 on the same port where
the system has it) with these listeners, each on a free port:

  http        plain HTTP
  https       TLS, certificate for localhost, 127.0.0.1 and ::1 from the test CA
  wronghost   TLS, certificate from the test CA for another host name
  selfsigned  TLS, self-signed certificate for localhost and 127.0.0.1
  tls11       TLS 1.0 and 1.1 only, certificate as https
  cnonly      TLS, certificate from the test CA with the common name localhost
              and no subject alternative names
  wrongip     TLS, certificate from the test CA for the address 127.0.0.2 only
  silent      accepts connections and never answers

It prints one "name port" line per listener, "ca PATH", and "ready", then
serves until its standard input reaches the end. Only loopback addresses are
used. The answers (by request path; an absolute request target counts by its
path) are in ROUTES below; a CONNECT request is answered by the route
"CONNECT host:port" when there is one, else refused with 403, /echo
answers the request it received, /sni the server name the client sent, and
/update/echo the update-check answer "9:" followed by the request line.
"""

import gzip
import os
import socket
import ssl
import struct
import sys
import threading
import time
import warnings
import zlib

warnings.filterwarnings("ignore", category=DeprecationWarning)

HOLD = object()  # keep the connection open until the client closes it


def response(status, headers, body=b""):
    head = "HTTP/1.0 %s\r\n" % status
    for name, value in headers:
        head += "%s: %s\r\n" % (name, value)
    return head.encode() + b"\r\n" + body


def sized(status, body, extra=()):
    return response(status, [("Content-Length", len(body))] + list(extra), body)


def endless(prefix, piece):
    def produce():
        yield prefix
        while True:
            yield piece
    return produce


def delayed(seconds, data):
    def produce():
        time.sleep(seconds)
        yield data
    return produce


def trickle(data, size):
    def produce():
        for i in range(0, len(data), size):
            yield data[i:i + size]
            time.sleep(0.002)
    return produce


def drip(prefix, seconds, interval):
    """The prefix, then one byte per interval for the given seconds."""
    def produce():
        yield prefix
        for _ in range(int(seconds / interval)):
            time.sleep(interval)
            yield b"."
    return produce


GZIP_TEXT = b"hello from gzip"
ZLIB_TEXT = b"hello from zlib"
BIG_BODY = bytes((i * 7) % 251 for i in range(100000))
# Update-check answers: the server's version, ':' and an HTML text.
UPDATE_NEWER = b'1.0.1.3:<html><body><a href="https://example.invalid/">New</a></body></html>'
UPDATE_PACKED = b"1.0.1.3:<html>packed</html>"

# path -> list of steps: bytes to send, a generator function of byte pieces,
# HOLD, "close-notify" (end TLS cleanly), "abrupt" (close without it) or
# "reset" (close with a reset).
ROUTES = {
    "/hello": [sized("200 OK", b"hello")],
    "/gzip": [sized("200 OK", gzip.compress(GZIP_TEXT), [("Content-Encoding", "gzip")])],
    "/zlib": [sized("200 OK", zlib.compress(ZLIB_TEXT), [("Content-Encoding", "compress")])],
    "/cookies": [response("200 OK", [("Set-Cookie", "a=1; path=/"), ("Set-Cookie", "b=2"),
                                     ("Content-Length", 2)], b"ok")],
    "/continued": [b"HTTP/1.0 200 OK\r\nX-Long: first\r\n second\r\nContent-Length: 0\r\n\r\n"],
    "/204": [response("204 No Content", [("Content-Length", 100)]), HOLD],
    "/304": [response("304 Not Modified", [("Content-Length", 100)]), HOLD],
    "/404": [sized("404 Not Found", b"not found")],
    "/nolength": [response("200 OK", [], b"until the end"), "close-notify"],
    "/abrupt": [response("200 OK", [], b"until the end"), "abrupt"],
    "/big": [sized("200 OK", BIG_BODY)],
    "/trickle": [trickle(sized("200 OK", b"slowly, byte by byte"), 3)],
    "/badstatus": [b"HTTP/1.0 200\r\nContent-Length: 0\r\n\r\n", HOLD],
    "/garbage": [b"\x00\xff\xfe no line break at all", "abrupt"],
    "/closeheader": [b"HTTP/1.0 200 OK\r\nContent-Le", "abrupt"],
    "/empty": ["abrupt"],
    "/longline": [b"HTTP/1.0 200 OK\r\nX-Long: " + b"a" * 200000, HOLD],
    "/manyheaders": [endless(b"HTTP/1.0 200 OK\r\n", b"X-Header: value\r\n" * 64)],
    "/endless": [endless(b"HTTP/1.0 200 OK\r\n\r\n", b"x" * 16384)],
    "/tlsoff": [b"switching\n", "close-notify", b"plain", HOLD],
    "/stall": [HOLD],
    "/reset": ["reset"],
    "/shortbody": [response("200 OK", [("Content-Length", 100)], b"0123456789"), "abrupt"],
    "/stallbody": [response("200 OK", [("Content-Length", 100)], b"0123456789"), HOLD],
    "/update/newer": [sized("200 OK", UPDATE_NEWER)],
    # A newer version, answered only after a while (a check still in progress).
    "/update/slow": [delayed(2, sized("200 OK", UPDATE_NEWER))],
    "/update/same": [sized("200 OK", b"1.0.1.2:x")],
    "/update/tenth": [sized("200 OK", b"1.0.1.10:x")],
    "/update/longer": [sized("200 OK", b"1.0.1.2.1:longer")],
    "/update/shorter": [sized("200 OK", b"1.0.1:shorter")],
    "/update/gzip": [sized("200 OK", gzip.compress(UPDATE_PACKED), [("Content-Encoding", "gzip")])],
    "/update/nolength": [response("200 OK", [], b"1.0.1.3:until the end"), "close-notify"],
    "/update/nocolon": [sized("200 OK", b"1.0.1.3 and no separator")],
    "/update/empty": [sized("200 OK", b"")],
    "/update/deflate": [sized("200 OK", zlib.compress(b"1.0.1.3:x"),
                              [("Content-Encoding", "deflate")])],
    "/update/300": [sized("300 Multiple Choices", b"1.0.1.3:x")],
    "/update/moved": [sized("301 Moved Permanently", b"1.0.1.3:x",
                            [("Location", "/update/newer")])],
    # A byte every 50 ms for 30 seconds: never idle, yet never done.
    "/drip": [drip(b"HTTP/1.0 200 OK\r\n\r\n", 30, 0.05), "close-notify"],
    "/update/negative": [sized("-1 Fine", b"1.0.1.3:x")],
    "/update/notanumber": [sized("abc Fine", b"1.0.1.3:x")],
    "/update/chunked": [response("200 OK", [("Transfer-Encoding", "chunked")],
                                 b"9\r\n1.0.1.3:x\r\n0\r\n\r\n"), "close-notify"],
    "/update/nothing": ["close-notify"],
    "/update/cutheader": [b"HTTP/1.0 200 OK\r\nContent-Le", "close-notify"],
    "/update/oddreason": [sized("503 Busy\x07\x07 " + "y" * 100, b"1.0.1.3:x")],
    # A refusal whose reason phrase is long and holds control and non-ASCII bytes.
    "CONNECT odd.invalid:443": [b"HTTP/1.0 407 Go \x1b[31maway\x1b[0m, caf\xc3\xa9 " + b"x" * 300 +
                                b"\r\nContent-Length: 0\r\n\r\n", "abrupt"],
}


def openssl(*commands):
    """Runs the openssl commands side by side and waits for all of them."""
    quiet = [(os.POSIX_SPAWN_OPEN, fd, os.devnull, os.O_WRONLY, 0) for fd in (1, 2)]
    started = [(os.posix_spawnp("openssl", ["openssl"] + arguments, os.environ,
                                file_actions=quiet), arguments) for arguments in commands]
    for pid, arguments in started:
        if os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]) != 0:
            sys.exit("openssl " + " ".join(arguments) + " failed")


def make_certificates(directory):
    def path(name):
        return os.path.join(directory, name)

    def certificate(name, subject, *extensions, signed=True):
        arguments = ["req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                     "-nodes", "-days", "2", "-subj", "/CN=" + subject,
                     "-keyout", path(name + ".key"), "-out", path(name + ".pem")]
        if signed:
            arguments += ["-CA", path("ca.pem"), "-CAkey", path("ca.key")]
        for extension in extensions:
            arguments += ["-addext", extension]
        return arguments

    leaf = "basicConstraints=critical,CA:FALSE"
    openssl(certificate("ca", "Tarnwick Test CA", "basicConstraints=critical,CA:TRUE",
                        "keyUsage=critical,keyCertSign,cRLSign", signed=False))
    openssl(certificate("server", "server", leaf, "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1"),
            certificate("wronghost", "wronghost", leaf, "subjectAltName=DNS:wrong-host.invalid"),
            certificate("selfsigned", "localhost", leaf,
                        "subjectAltName=DNS:localhost,IP:127.0.0.1", signed=False),
            certificate("cnonly", "localhost", leaf),
            certificate("wrongip", "wrongip", leaf, "subjectAltName=IP:127.0.0.2"))
    return path


def tls_context(path, name, legacy=False):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(path(name + ".pem"), path(name + ".key"))
    if legacy:
        context.set_ciphers("DEFAULT:@SECLEVEL=0")
        context.minimum_version = ssl.TLSVersion.MINIMUM_SUPPORTED
        context.maximum_version = ssl.TLSVersion.TLSv1_1

    def remember_server_name(connection, server_name, _context):
        connection.seen_server_name = server_name

    context.sni_callback = remember_server_name
    return context


def read_request(connection):
    data = b""
    while b"\r\n\r\n" not in data and len(data) < 65536:
        piece = connection.recv(4096)
        if not piece:
            break
        data += piece
    return data


def request_path(request):
    line = request.split(b"\r\n", 1)[0].decode("latin-1")
    parts = line.split(" ")
    method = parts[0]
    target = parts[1] if len(parts) > 1 else ""
    if "://" in target:
        rest = target.split("://", 1)[1]
        target = rest[rest.find("/"):] if "/" in rest else "/"
    return method, target.split("?", 1)[0]


def hold(connection):
    try:
        while connection.recv(4096):
            pass
    except OSError:
        pass


def serve(connection, tls):
    request = read_request(connection)
    method, path = request_path(request)
    if method == "CONNECT":
        steps = ROUTES.get("CONNECT " + path,
                           [response("403 Forbidden", [("Content-Length", 0)]), "abrupt"])
    elif path == "/echo":
        steps = [sized("200 OK", request)]
    elif path == "/update/echo":
        steps = [sized("200 OK", b"9:" + request.split(b"\r\n", 1)[0])]
    elif path == "/sni":
        name = getattr(connection, "seen_server_name", None) or "<none>"
        steps = [sized("200 OK", name.encode())]
    else:
        steps = ROUTES.get(path, [sized("404 Not Found", b"no such route")])
    for step in steps:
        if step is HOLD:
            hold(connection)
        elif step == "close-notify":
            if tls:
                connection = connection.unwrap()
        elif step == "abrupt":
            break
        elif step == "reset":
            # Lingering for no time makes the close send a reset.
            connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            break
        elif callable(step):
            for piece in step():
                connection.sendall(piece)
        else:
            connection.sendall(step)


def handle(connection, context, silent):
    try:
        connection.settimeout(30)
        if silent:
            hold(connection)
            return
        if context is not None:
            connection = context.wrap_socket(connection, server_side=True)
        serve(connection, context is not None)
    except (OSError, ssl.SSLError):
        pass
    finally:
        try:
            connection.close()
        except OSError:
            pass


def accept_loop(listener, context, silent):
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=handle, args=(connection, context, silent), daemon=True).start()


def listen():
    """Listening sockets on 127.0.0.1 and, where possible, ::1 with one port."""
    ipv4 = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    ipv4.bind(("127.0.0.1", 0))
    ipv4.listen(64)
    port = ipv4.getsockname()[1]
    sockets = [ipv4]
    try:
        ipv6 = socket.socket(socket.AF_INET6, socket.SOCK_STREAM)
        ipv6.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
        ipv6.bind(("::1", port))
        ipv6.listen(64)
        sockets.append(ipv6)
    except OSError:
        pass
    return port, sockets


def main():
    path = make_certificates(sys.argv[1])
    listeners = [
        ("http", None, False),
        ("https", tls_context(path, "server"), False),
        ("wronghost", tls_context(path, "wronghost"), False),
        ("selfsigned", tls_context(path, "selfsigned"), False),
        ("tls11", tls_context(path, "server", legacy=True), False),
        ("cnonly", tls_context(path, "cnonly"), False),
        ("wrongip", tls_context(path, "wrongip"), False),
        ("silent", None, True),
    ]
    for name, context, silent in listeners:
        port, sockets = listen()
        for listener in sockets:
            threading.Thread(target=accept_loop, args=(listener, context, silent),
                             daemon=True).start()
        print(name, port)
    print("ca", path("ca.pem"))
    print("ready", flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
