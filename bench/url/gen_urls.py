#!/usr/bin/env python3
"""Writes a deterministic list of realistic URLs, one per line, for the URL
benchmarks: long query strings, IDN hosts, IPv4/IPv6, userinfo, deep paths.

    gen_urls.py OUTPUT [COUNT]   (COUNT defaults to 20000)
"""
import random
import sys

rng = random.Random(20240611)

WORDS = ["news", "article", "search", "img", "static", "assets", "v2", "api", "users",
         "products", "category", "2023", "index.html", "page", "docs", "blog", "kids",
         "animals", "space", "games", "story", "Read_Me", "archive", "a b", "c%20d"]
TLDS = ["com", "org", "net", "de", "co.uk", "io", "fr", "jp", "edu"]
IDN = ["bücher", "münchen", "例え", "παράδειγμα", "пример", "ñandú", "straße", "café",
       "日本語", "مثال", "zürich-zoo", "häuser"]
KEYS = ["q", "utm_source", "utm_medium", "utm_campaign", "id", "page", "sort", "lang",
        "ref", "session", "filter[]", "redirect"]


def word():
    return rng.choice(WORDS)


def domain():
    parts = [rng.choice(["www", "en", "m", "cdn", "static"])] if rng.random() < 0.6 else []
    parts.append(rng.choice(WORDS).replace(" ", "").replace("%20", "").replace("_", "-")
                 .lower().replace(".html", "") + rng.choice(["", "site", "-kids", "hub"]))
    return ".".join(parts + [rng.choice(TLDS)])


def host():
    r = rng.random()
    if r < 0.70:
        return domain().upper() if rng.random() < 0.05 else domain()
    if r < 0.82:
        return rng.choice(IDN) + "." + rng.choice(TLDS)
    if r < 0.91:
        return ".".join(str(rng.randrange(256)) for _ in range(4))
    if r < 0.95:
        return "[2001:db8:%x::%x]" % (rng.randrange(65536), rng.randrange(65536))
    return "[%s]" % ":".join("%x" % rng.randrange(65536) for _ in range(8))


def path():
    segs = [word() for _ in range(rng.randrange(0, 7))]
    if rng.random() < 0.1:
        segs.insert(rng.randrange(len(segs) + 1), "..")
    if rng.random() < 0.1:
        segs.append("")
    return "/" + "/".join(segs)


def query():
    r = rng.random()
    if r < 0.4:
        return ""
    n = rng.randrange(1, 4) if r < 0.8 else rng.randrange(8, 25)
    pairs = []
    for _ in range(n):
        v = "".join(rng.choice("abcdefghijklmnopqrstuvwxyz0123456789-_.%+") for _ in range(rng.randrange(1, 40)))
        pairs.append(rng.choice(KEYS) + "=" + v)
    return "?" + "&".join(pairs)


def url():
    scheme = rng.choices(["https", "http", "ftp", "wss", "file"], [60, 30, 4, 4, 2])[0]
    if scheme == "file":
        return "file:///" + rng.choice(["C:/", "home/", "Users/"]) + path().lstrip("/")
    userinfo = ""
    if rng.random() < 0.06:
        userinfo = rng.choice(["user", "anna", "guest"]) + (":" + "secret" if rng.random() < 0.7 else "") + "@"
    port = ""
    if rng.random() < 0.1:
        port = ":" + str(rng.choice([80, 443, 8080, 3000, 8443, 21]))
    frag = "#" + word() if rng.random() < 0.15 else ""
    return scheme + "://" + userinfo + host() + port + path() + query() + frag


def main():
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    with open(out, "w", encoding="utf-8") as f:
        for _ in range(count):
            f.write(url() + "\n")


if __name__ == "__main__":
    main()
