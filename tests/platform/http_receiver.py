#!/usr/bin/python3
"""A loopback HTTP receiver for the HTTP tests.

Listens on 127.0.0.1 on a port the system chooses, writes that port into --port-file (through
a rename, so the file is never seen half written) and appends the request line of every request
to --log, flushed before any answer goes out. Bytes that are not an HTTP request line (a TLS
handshake sent to this plain receiver) are logged as "<N bytes that are not HTTP>" and answered
with a plain 400.

The first segment of the path chooses the answer:
  /status/<code>  that status with its usual reason phrase and the body "status <code>"
  /empty          200 without a body
  /echo           200; the body is the request's User-Agent line and then its body
  /cut            200 that announces 100 bytes, sends 5 and closes
  /silent         no answer; the connection is held until the client gives up
  anything else   200 with the body "received"
"""

import argparse
import http
import os
import socketserver


def parse_arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    return parser.parse_args()


ARGUMENTS = parse_arguments()


def log(line):
    with open(ARGUMENTS.log, "a", encoding="latin-1") as out:
        out.write(line + "\n")
        out.flush()


def answer(sock, code, body=b"", extra=""):
    reason = http.HTTPStatus(code).phrase
    head = "HTTP/1.1 %d %s\r\nContent-Length: %d\r\nConnection: close\r\n%s\r\n" % (
        code, reason, len(body), extra)
    sock.sendall(head.encode("latin-1") + body)


class Handler(socketserver.BaseRequestHandler):
    def read_request(self):
        data = b""
        while b"\r\n\r\n" not in data and len(data) < 65536:
            chunk = self.request.recv(4096)
            if not chunk:
                break
            data += chunk
            if not (32 <= data[0] < 127):
                break
        return data

    def handle(self):
        self.request.settimeout(30)
        data = self.read_request()
        if not data:
            return
        request_line = data.split(b"\r\n", 1)[0]
        if not request_line or any(not (32 <= byte < 127) for byte in request_line):
            log("<%d bytes that are not HTTP>" % len(data))
            answer(self.request, 400)
            return
        log(request_line.decode("latin-1"))

        head, _, body = data.partition(b"\r\n\r\n")
        headers = {}
        for line in head.split(b"\r\n")[1:]:
            name, _, value = line.decode("latin-1").partition(":")
            headers[name.strip().lower()] = value.strip()
        length = int(headers.get("content-length", "0"))
        while len(body) < length:
            chunk = self.request.recv(4096)
            if not chunk:
                break
            body += chunk

        parts = request_line.decode("latin-1").split(" ")
        path = parts[1].split("?", 1)[0] if len(parts) > 1 else "/"
        segments = path.strip("/").split("/")
        if segments[0] == "status" and len(segments) > 1 and segments[1].isdigit():
            code = int(segments[1])
            answer(self.request, code, ("status %d" % code).encode("ascii"))
        elif segments[0] == "empty":
            answer(self.request, 200)
        elif segments[0] == "echo":
            agent = "User-Agent: %s\n" % headers.get("user-agent", "")
            answer(self.request, 200, agent.encode("latin-1") + body)
        elif segments[0] == "cut":
            self.request.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nshort")
        elif segments[0] == "silent":
            try:
                while self.request.recv(4096):
                    pass
            except OSError:
                pass
        else:
            answer(self.request, 200, b"received")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    with Server(("127.0.0.1", 0), Handler) as server:
        scratch = ARGUMENTS.port_file + ".new"
        with open(scratch, "w", encoding="ascii") as out:
            out.write("%d\n" % server.server_address[1])
        os.rename(scratch, ARGUMENTS.port_file)
        server.serve_forever()


if __name__ == "__main__":
    main()
