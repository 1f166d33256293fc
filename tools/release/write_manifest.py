"""Writes latest.json, with one package for each platform, to standard output."""
import argparse
import base64
import datetime
import json

parser = argparse.ArgumentParser()
parser.add_argument("--version", required=True)
parser.add_argument("--package", nargs=3, action="append", required=True,
                    metavar=("PLATFORM", "URL", "SIGNATURE"),
                    help="a platform, its package's address and its .minisig file")
parser.add_argument("--notes", default="")
args = parser.parse_args()

platforms = {}
for platform, url, signature_file in args.package:
    if platform in platforms:
        parser.error(f"two packages for {platform}")
    with open(signature_file, "rb") as sig:
        signature = base64.b64encode(sig.read()).decode("ascii")
    platforms[platform] = {"url": url, "signature": signature}
manifest = {
    "version": args.version,
    "notes": args.notes,
    "pub_date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
    "platforms": platforms,
}
print(json.dumps(manifest, indent=2))
