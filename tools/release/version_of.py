"""Prints the version in the project() call of the top-level CMakeLists.txt."""
import re
import sys

text = open(sys.argv[1], encoding="utf-8").read()
match = re.search(r"project\(\s*\w+\s+VERSION\s+([0-9]+\.[0-9]+\.[0-9]+)", text)
if not match:
    sys.exit("make-release: no project(... VERSION x.y.z) in " + sys.argv[1])
print(match.group(1))
