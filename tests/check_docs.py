#!/usr/bin/python3
# The documentation against itself and the programs:
#   check_docs.py SOURCE_DIR TIVA TIVA_CAPTURE|-
# - every relative link and picture in README.md and docs/*.md names a file of the tree, and
#   every #anchor a heading of the page it points into (GitHub's heading ids);
# - the options `tiva --help` lists are the ones the manual page's OPTIONS and the README's
#   options table list, and those of `tiva-capture --help` the ones of the manual page's
#   tiva-capture section and docs/capture.md's table.
# Prints one line per fault and exits 1 if there is any.
import os
import re
import subprocess
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
OPTION = re.compile(r"(?<![\w-])--[a-z][a-z-]*")
faults = []


def heading_ids(path):
    """GitHub's ids for a Markdown page's headings: lower case, punctuation dropped, spaces
    to dashes, a repeated id numbered from -1."""
    ids, seen, fenced = set(), {}, False
    for line in open(path, encoding="utf-8"):
        if line.startswith("```"):
            fenced = not fenced
        m = None if fenced else re.match(r"#{1,6}\s+(.*?)\s*#*\s*$", line)
        if not m:
            continue
        slug = re.sub(r"[^\w\- ]", "", m.group(1).lower()).replace(" ", "-")
        n = seen.get(slug, 0)
        seen[slug] = n + 1
        ids.add(slug if n == 0 else "%s-%d" % (slug, n))
    return ids


def check_links(root):
    pages = ["README.md"] + sorted(
        os.path.join("docs", f) for f in os.listdir(os.path.join(root, "docs")) if f.endswith(".md"))
    for page in pages:
        path = os.path.join(root, page)
        text = open(path, encoding="utf-8").read()
        text = re.sub(r"```.*?```", "", text, flags=re.S)  # code blocks hold no links
        text = re.sub(r"^    .*$", "", text, flags=re.M)    # nor do indented ones
        for target in LINK.findall(text):
            if re.match(r"[a-z]+:", target):
                continue  # an outside address: not this check's to fetch
            file_part, _, anchor = target.partition("#")
            dest = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
            if not os.path.exists(dest):
                faults.append("%s: link to %s: no such file" % (page, target))
                continue
            if anchor and dest.endswith(".md") and anchor not in heading_ids(dest):
                faults.append("%s: link to %s: no heading with that id" % (page, target))


def help_options(program):
    out = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=30)
    if out.returncode != 0:
        faults.append("%s --help exited with %d" % (program, out.returncode))
    return set(OPTION.findall(out.stdout))


def man_sections(root):
    """The manual page's text, its escapes undone, split into tiva's options and
    tiva-capture's."""
    text = open(os.path.join(root, "packaging", "tiva.6"), encoding="utf-8").read()
    text = re.sub(r"\\f[BIRP]", "", text).replace("\\-", "-")
    options = text.split(".SH OPTIONS", 1)[1].split(".SH ", 1)[0]
    tiva, _, capture = options.partition(".SS tiva-capture")
    return set(OPTION.findall(tiva)), set(OPTION.findall(capture))


def table_options(path, after):
    """Options named in the first column of the first table after the line `after`."""
    lines = open(path, encoding="utf-8").read().split("\n")
    start = lines.index(after)
    found, in_table = set(), False
    for line in lines[start + 1:]:
        if line.startswith("|"):
            in_table = True
            found |= set(OPTION.findall(line.split("|")[1]))
        elif in_table:
            break
    return found


def compare(what, sets):
    names = list(sets)
    for other in names[1:]:
        a, b = sets[names[0]], sets[other]
        if a != b:
            faults.append("%s: %s lists %s, %s lists %s" % (
                what, names[0], " ".join(sorted(a - b)) or "nothing more",
                other, " ".join(sorted(b - a)) or "nothing more"))


def main():
    root, tiva, capture = sys.argv[1:4]
    check_links(root)
    man_tiva, man_capture = man_sections(root)
    compare("tiva's options", {
        "tiva --help": help_options(tiva),
        "the manual page": man_tiva,
        "README.md": table_options(os.path.join(root, "README.md"), "## Options"),
    })
    if capture != "-":
        compare("tiva-capture's options", {
            "tiva-capture --help": help_options(capture),
            "the manual page": man_capture,
            "docs/capture.md": table_options(os.path.join(root, "docs", "capture.md"),
                                             "# Making a video, and measuring the look"),
        })
    for fault in faults:
        print(fault)
    if faults:
        sys.exit(1)
    print("the links resolve and the option lists agree")


main()
