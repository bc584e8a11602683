#!/usr/bin/python3
"""A small update service for tests: answers GETs from a routes file that the test may rewrite between
requests, and logs every request (path and headers in order) as one JSON line."""
import argparse
import json
import ssl
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--routes", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *unused):
            pass

        def do_GET(self):
            with open(args.log, "a") as log:
                log.write(json.dumps({"path": self.path, "headers": list(self.headers.items())}) + "\n")
            with open(args.routes) as f:
                routes = json.load(f)
            route = routes.get(self.path) or routes.get(self.path.split("?")[0])
            if route is None:
                route = {"status": 404, "body": "not found"}
            body = route.get("body", "").encode()
            if "body_file" in route:
                with open(route["body_file"], "rb") as f:
                    body = f.read()
            self.send_response(route.get("status", 200))
            headers = route.get("headers", [])
            for name, value in headers.items() if isinstance(headers, dict) else headers:
                self.send_header(name, value)
            if route.get("no_length"):
                self.send_header("Connection", "close")
                self.close_connection = True
            elif "content_length" in route:
                # A length that does not match the body: close afterwards so the client sees the end.
                self.send_header("Content-Length", route["content_length"])
                self.close_connection = True
            else:
                self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            chunk = route.get("chunk_size", 0) or len(body) or 1
            delay = route.get("chunk_delay", 0)
            try:
                for i in range(0, len(body), chunk):
                    self.wfile.write(body[i:i + chunk])
                    self.wfile.flush()
                    if delay:
                        time.sleep(delay)
            except (BrokenPipeError, ConnectionResetError):
                self.close_connection = True
            if route.get("no_length"):
                self.close_connection = True

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
