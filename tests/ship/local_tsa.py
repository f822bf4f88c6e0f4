#!/usr/bin/python3
"""A throw-away RFC 3161 timestamp authority on 127.0.0.1, answered by `openssl ts`, for the
signing tests: what a timestamp server does for osslsigncode -ts URL, with a certificate of
their own CA.

    local_tsa.py DIR      (DIR holds tsa.pem and tsa.key; prints the URL, serves until killed)
"""
import http.server
import os
import subprocess
import sys
import tempfile

CONFIG = """[tsa]
default_tsa = throwaway
[throwaway]
serial = {dir}/tsa-serial
crypto_device = builtin
signer_cert = {dir}/tsa.pem
signer_key = {dir}/tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha1, sha256, sha384, sha512
accuracy = secs:1
ess_cert_id_chain = no
ess_cert_id_alg = sha256
"""


def main():
    folder = os.path.abspath(sys.argv[1])
    config = os.path.join(folder, "tsa.cnf")
    with open(config, "w") as f:
        f.write(CONFIG.format(dir=folder))
    with open(os.path.join(folder, "tsa-serial"), "w") as f:
        f.write("01\n")

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            with tempfile.TemporaryDirectory() as scratch:
                request, reply = os.path.join(scratch, "q.tsq"), os.path.join(scratch, "r.tsr")
                with open(request, "wb") as f:
                    f.write(query)
                made = subprocess.run(["openssl", "ts", "-reply", "-config", config, "-queryfile",
                                       request, "-out", reply], capture_output=True)
                if made.returncode != 0:
                    self.send_error(500, made.stderr.decode(errors="replace")[:200])
                    return
                with open(reply, "rb") as f:
                    body = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/timestamp-reply")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
