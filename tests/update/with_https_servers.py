"""Runs a Windows test program under Wine beside two HTTPS test servers on
127.0.0.1 (https_server.py), which the program cannot start itself.

Usage: with_https_servers.py --openssl OPENSSL --server https_server.py -- COMMAND...

Makes a test authority, which the tests trust, and another, which nobody
trusts, and three servers that serve one fresh folder:
  BRINDLE_TEST_HTTPS_PORT             certificate for localhost by the test authority
                                      (Wine matches names, not addresses: the
                                      tests ask for localhost)
  BRINDLE_TEST_HTTPS_WRONG_NAME_PORT  certificate for another name by the test authority
  BRINDLE_TEST_HTTPS_UNKNOWN_CA_PORT  certificate for localhost by the other authority
COMMAND runs with those in its environment, and with
  BRINDLE_TEST_HTTPS_ROOT             the folder served, as Windows names it (Z:)
  BRINDLE_TEST_HTTPS_CA               the test authority's certificate (PEM), likewise
Exits with COMMAND's status.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile


def windows_path(path):
    # Wine shows the Linux file system as drive Z:.
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--openssl", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command

    work = tempfile.mkdtemp(prefix="brindle-https-")
    servers = []
    try:
        def path(name):
            return os.path.join(work, name)

        def openssl(*a):
            subprocess.run([args.openssl, *a], check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)

        ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
        for ca, subject in (("ca", "Brindle test CA"), ("unknown-ca", "Unknown test CA")):
            openssl("req", "-x509", *ec, "-keyout", path(ca + ".key"), "-out", path(ca + ".pem"),
                    "-days", "2", "-subj", "/CN=" + subject, "-addext",
                    "basicConstraints=critical,CA:TRUE", "-addext",
                    "keyUsage=critical,keyCertSign")
        for name, names, ca in (("server", "DNS:localhost,IP:127.0.0.1", "ca"),
                                ("wrong", "DNS:elsewhere.invalid", "ca"),
                                ("unknown", "DNS:localhost,IP:127.0.0.1", "unknown-ca")):
            with open(path(name + ".ext"), "w") as f:
                f.write(f"subjectAltName={names}\nbasicConstraints=CA:FALSE\n")
            openssl("req", *ec, "-keyout", path(name + ".key"), "-out", path(name + ".csr"),
                    "-subj", "/CN=" + names.split(",")[0][4:])
            openssl("x509", "-req", "-in", path(name + ".csr"), "-CA", path(ca + ".pem"),
                    "-CAkey", path(ca + ".key"), "-CAcreateserial", "-out", path(name + ".pem"),
                    "-days", "2", "-extfile", path(name + ".ext"))

        served = path("served")
        os.mkdir(served)
        ports = []
        for name in ("server", "wrong", "unknown"):
            server = subprocess.Popen(
                [sys.executable, args.server, "--root", served, "--cert", path(name + ".pem"),
                 "--key", path(name + ".key")], stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
            servers.append(server)
            ports.append(int(server.stdout.readline()))

        env = dict(os.environ,
                   BRINDLE_TEST_HTTPS_PORT=str(ports[0]),
                   BRINDLE_TEST_HTTPS_WRONG_NAME_PORT=str(ports[1]),
                   BRINDLE_TEST_HTTPS_UNKNOWN_CA_PORT=str(ports[2]),
                   BRINDLE_TEST_HTTPS_ROOT=windows_path(served),
                   BRINDLE_TEST_HTTPS_CA=windows_path(path("ca.pem")))
        return subprocess.run(command, env=env).returncode
    finally:
        for server in servers:
            server.terminate()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
