"""Writes latest.json for one platform's package to standard output."""
import argparse
import base64
import datetime
import json

parser = argparse.ArgumentParser()
parser.add_argument("--version", required=True)
parser.add_argument("--platform", required=True)
parser.add_argument("--url", required=True)
parser.add_argument("--signature", required=True, help="the package's .minisig file")
parser.add_argument("--notes", default="")
args = parser.parse_args()

with open(args.signature, "rb") as sig:
    signature = base64.b64encode(sig.read()).decode("ascii")
manifest = {
    "version": args.version,
    "notes": args.notes,
    "pub_date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
    "platforms": {args.platform: {"url": args.url, "signature": signature}},
}
print(json.dumps(manifest, indent=2))
