"""An update offer for the end-to-end tests: a test CA and server
certificate, a minisign key, a small signed package for linux-x86_64, a
latest.json that offers it, and an HTTPS server for them on 127.0.0.1.
SilentServer takes connections on 127.0.0.1 and never answers."""

import base64
import io
import json
import os
import socket
import subprocess
import sys
import tarfile

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "update", "https_server.py")


def run(*argv):
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class UpdateOffer:
    def __init__(self, folder, version):
        self.folder = folder
        www = os.path.join(folder, "www")
        os.makedirs(www)
        ca_key, self.ca = f"{folder}/ca.key", f"{folder}/ca.pem"
        key, cert, csr, ext = (f"{folder}/server.key", f"{folder}/server.pem",
                               f"{folder}/server.csr", f"{folder}/server.ext")
        with open(ext, "w") as f:
            f.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n")
        curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
        run("openssl", "req", "-x509", *curve, "-keyout", ca_key, "-out", self.ca, "-days", "2",
            "-subj", "/CN=Brindle test CA", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign")
        run("openssl", "req", *curve, "-keyout", key, "-out", csr, "-subj", "/CN=127.0.0.1")
        run("openssl", "x509", "-req", "-in", csr, "-CA", self.ca, "-CAkey", ca_key,
            "-CAcreateserial", "-out", cert, "-days", "2", "-extfile", ext)

        pub, sec = f"{folder}/update.pub", f"{folder}/update.key"
        run("minisign", "-G", "-W", "-p", pub, "-s", sec)
        with open(pub, "rb") as f:
            self.public_key = base64.b64encode(f.read()).decode()

        package = os.path.join(www, "brindle.tar.gz")
        with tarfile.open(package, "w:gz") as tar:
            for name, mode, text in [("brindle.install", 0o644, ""),
                                     ("bin/brindle", 0o755, "#!/bin/sh\necho new\n")]:
                data = text.encode()
                info = tarfile.TarInfo(name)
                info.size, info.mode = len(data), mode
                tar.addfile(info, io.BytesIO(data))
        # Signed as the release tool signs: the version and the platform.
        run("minisign", "-S", "-W", "-s", sec, "-m", package,
            "-t", f"Brindle {version} for linux-x86_64")
        with open(package + ".minisig", "rb") as f:
            signature = base64.b64encode(f.read()).decode()

        self.server = subprocess.Popen([sys.executable, SERVER, "--root", www, "--cert", cert,
                                        "--key", key], stdout=subprocess.PIPE, text=True)
        port = int(self.server.stdout.readline())
        self.endpoint = f"https://127.0.0.1:{port}/latest.json"
        with open(os.path.join(www, "latest.json"), "w") as f:
            json.dump({"version": version, "notes": "", "pub_date": "2026-12-15T00:00:00Z",
                       "platforms": {"linux-x86_64": {
                           "url": f"https://127.0.0.1:{port}/brindle.tar.gz",
                           "signature": signature}}}, f)

    def env(self, install_root):
        return {"BRINDLE_E2E_UPDATE_ENDPOINT": self.endpoint,
                "BRINDLE_E2E_UPDATE_KEY": self.public_key,
                "BRINDLE_E2E_UPDATE_CA": self.ca,
                "BRINDLE_E2E_UPDATE_ROOT": install_root}

    def close(self):
        self.server.kill()
        self.server.wait()


class SilentServer:
    """Accepts connections and never says a word, so a check waits."""

    def __init__(self):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen(16)
        self.endpoint = f"https://127.0.0.1:{self.socket.getsockname()[1]}/latest.json"
        self.connections = []

    def accept(self, timeout):
        """The next connection, or None when none came in time."""
        self.socket.settimeout(timeout)
        try:
            connection, _ = self.socket.accept()
        except socket.timeout:
            return None
        self.connections.append(connection)
        return connection

    def close(self):
        for connection in self.connections:
            connection.close()
        self.socket.close()
