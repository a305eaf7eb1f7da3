#!/usr/bin/env python3
"""The review pages as a browser shows them.

Loads index.html and setup pages in headless Chromium, reads the DOM it
dumps and checks what a reader relies on: a row per setup, links that
lead to pages and anchors that exist, one marked item per worklist row
with its code, no script and no handler (a card is text, never markup),
nothing fetched from elsewhere; then takes a screenshot of the setup page
with the most items
and checks that it is a PNG of the size asked for.

  review_pages.py --browser CHROMIUM --pages DIR --worklist CSV --report JSON
                  --setups FILE --hostile NAME --work TMPDIR [--screenshot PNG]

FILE lists the setups of the run, one name a line, as the lists write
them; NAME is the setup whose cards hold markup; JSON is the run's report,
whose lines read and written a page of a small setup shows every one of. Prints one line per
fault and exits 1 on any.
"""

import argparse
import collections
import csv
import html.parser
import json
import os
import re
import struct
import subprocess
import sys
import urllib.parse

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link",
        "meta", "source", "track", "wbr"}
WIDTH, HEIGHT = 1200, 900
LOAD_SECONDS = 60


class Element:
    def __init__(self, tag, attrs, parent):
        self.tag, self.attrs, self.parent = tag, dict(attrs), parent
        self.children = []  # elements and strings

    def classes(self):
        return (self.attrs.get("class") or "").split()

    def walk(self):
        yield self
        for child in self.children:
            if isinstance(child, Element):
                yield from child.walk()

    def text(self):
        return "".join(c if isinstance(c, str) else c.text() for c in self.children)


class TreeBuilder(html.parser.HTMLParser):
    """A tree of a serialised DOM, in which every element is closed."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = Element("#document", [], None)
        self.open = self.root

    def handle_starttag(self, tag, attrs):
        element = Element(tag, attrs, self.open)
        self.open.children.append(element)
        if tag not in VOID:
            self.open = element

    def handle_startendtag(self, tag, attrs):
        self.open.children.append(Element(tag, attrs, self.open))

    def handle_endtag(self, tag):
        node = self.open
        while node is not self.root and node.tag != tag:
            node = node.parent
        if node is not self.root:
            self.open = node.parent

    def handle_data(self, data):
        self.open.children.append(data)


def Parse(text):
    builder = TreeBuilder()
    builder.feed(text)
    builder.close()
    return builder.root


class Browser:
    def __init__(self, path, work):
        self.path, self.work, self.runs = path, work, 0
        self.env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
                        XDG_CACHE_HOME=os.path.join(work, "cache"))

    def Run(self, *args):
        self.runs += 1
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--user-data-dir=%s/profile-%d" % (self.work, self.runs)]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # the sandbox will not start as root
        try:
            done = subprocess.run([self.path] + flags + list(args), env=self.env, cwd=self.work,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=LOAD_SECONDS)
        except subprocess.TimeoutExpired:
            # A page that needs no script loads at once; one that waits is
            # most often a script's dialog (an alert) that nobody closes.
            return None
        if done.returncode != 0:
            sys.exit("the browser failed (%d): %s" % (done.returncode, done.stderr.decode(errors="replace")[-2000:]))
        return done.stdout.decode("utf-8", errors="replace")

    def Dom(self, path):
        """The DOM of a page, or None when it did not load in time."""
        out = self.Run("--dump-dom", "file://" + urllib.parse.quote(os.path.abspath(path)))
        return None if out is None else Parse(out)

    def Screenshot(self, path, png):
        return self.Run("--screenshot=" + os.path.abspath(png), "--window-size=%d,%d" % (WIDTH, HEIGHT),
                 "--hide-scrollbars", "file://" + urllib.parse.quote(os.path.abspath(path)))


class Checker:
    def __init__(self):
        self.faults = []

    def Expect(self, ok, message):
        if not ok:
            self.faults.append(message)
        return ok


def IdsOfFile(path, cache={}):
    """The ids of a page as written: the pages need no script, so the file holds them all."""
    if path not in cache:
        with open(path, encoding="utf-8", errors="replace") as f:
            cache[path] = {e.attrs["id"] for e in Parse(f.read()).walk() if "id" in e.attrs}
    return cache[path]


def CheckLinks(check, page, dom):
    ids = {e.attrs["id"] for e in dom.walk() if "id" in e.attrs}
    targets = []
    for a in (e for e in dom.walk() if e.tag == "a" and "href" in e.attrs):
        href = a.attrs["href"]
        url = urllib.parse.urlsplit(href)
        if not check.Expect(url.scheme == "" and url.netloc == "",
                            "%s: link %s leads away from the pages" % (page, href)):
            continue
        target = os.path.normpath(os.path.join(os.path.dirname(page), urllib.parse.unquote(url.path))) \
            if url.path else page
        if not check.Expect(os.path.isfile(target), "%s: link %s names no file" % (page, href)):
            continue
        if url.fragment:
            known = ids if target == page else IdsOfFile(target)
            check.Expect(urllib.parse.unquote(url.fragment) in known,
                         "%s: link %s names no element of %s" % (page, href, os.path.basename(target)))
        targets.append((a, target))
    return targets


def CheckSafe(check, page, dom):
    """No script runs and nothing is fetched: a card's markup must have stayed text."""
    for e in dom.walk():
        check.Expect(e.tag != "script", "%s: a script element" % page)
        check.Expect(e.tag not in ("iframe", "object", "embed", "base"), "%s: a %s element" % (page, e.tag))
        styles = [e.attrs.get("style") or ""] + ([e.text()] if e.tag == "style" else [])
        for style in styles:
            fetched = [u for u in re.findall(r"url\(\s*['\"]?([^'\")]*)", style) if not u.startswith(("data:", "#"))]
            check.Expect(not fetched and "@import" not in style,
                         "%s: <%s> style fetches %s" % (page, e.tag, fetched or "@import"))
        for name, value in e.attrs.items():
            check.Expect(not name.startswith("on"), "%s: <%s> has a handler %s" % (page, e.tag, name))
            if name in ("src", "srcset", "action", "formaction", "poster", "data") or \
               (name == "href" and e.tag != "a"):
                check.Expect((value or "").startswith("data:"),
                             "%s: <%s %s=%s> fetches a file" % (page, e.tag, name, value))


def IndexRows(check, index, dom, setups):
    tables = [e for e in dom.walk() if e.tag == "table" and e.attrs.get("id") == "setups"]
    if not check.Expect(len(tables) == 1, "%s: %d tables with id setups" % (index, len(tables))):
        return {}
    rows = [e for e in tables[0].walk() if e.tag == "tr" and "setup" in e.classes()]
    check.Expect(len(rows) == len(setups), "%s: %d rows of setups for %d setups" % (index, len(rows), len(setups)))
    by_setup = {}
    for row in rows:
        cells = [c for c in row.children if isinstance(c, Element) and c.tag in ("td", "th")]
        names = [c.text().strip() for c in cells]
        name = next((n for n in names if n in setups), None)
        if not check.Expect(name is not None, "%s: a row names no setup of the run: %s" % (index, names)):
            continue
        check.Expect(name not in by_setup, "%s: two rows for %s" % (index, name))
        links = [e for e in cells[0].walk() if e.tag == "a" and e.attrs.get("href")]
        if check.Expect(len(links) == 1, "%s: the first cell of %s holds %d links" % (index, name, len(links))):
            by_setup[name] = os.path.join(os.path.dirname(index), urllib.parse.unquote(links[0].attrs["href"]))
    for name in setups:
        check.Expect(name in by_setup, "%s: no row links to a page of %s" % (index, name))
    return by_setup


def CheckSetupPage(check, page, dom, rows, lines, index, pages):
    ids = {e.attrs["id"] for e in dom.walk() if "id" in e.attrs}
    for side, count in zip(("in", "out"), lines):
        missing = [n for n in range(1, count + 1) if "%s-%d" % (side, n) not in ids]
        check.Expect(not missing, "%s: of %d lines, no anchors %s-N for %s" % (page, count, side, missing))
    check.Expect(any(e.tag == "table" and "side-by-side" in e.classes() for e in dom.walk()),
                 "%s: no table.side-by-side" % page)
    items = [e for e in dom.walk() if "item" in e.classes()]
    shown = collections.Counter((e.attrs.get("data-code"), e.attrs.get("data-kind")) for e in items)
    listed = collections.Counter((r["code"], r["kind"]) for r in rows)
    check.Expect(shown == listed, "%s: items (code, kind) %s, the worklist has %s" %
                 (page, sorted(shown.items(), key=str), sorted(listed.items(), key=str)))
    for r in rows:
        for side, field in (("in", "input_line"), ("out", "output_line")):
            if r[field]:
                check.Expect("%s-%s" % (side, r[field]) in ids,
                             "%s: no anchor %s-%s for the worklist's %s" % (page, side, r[field], r["code"]))
    targets = CheckLinks(check, page, dom)
    check.Expect(any(t == index for _, t in targets), "%s: no link to the index" % page)
    for a, target in targets:
        if {"prev", "next"} & set((a.attrs.get("rel") or "").split()):
            check.Expect(target in pages and target != page,
                         "%s: %s leads to %s, not to another setup's page" % (page, a.attrs.get("rel"), target))


def CheckPng(check, png):
    try:
        with open(png, "rb") as f:
            head = f.read(24)
    except OSError as e:
        check.Expect(False, "no screenshot: %s" % e)
        return
    if check.Expect(head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", "%s is no PNG" % png):
        size = struct.unpack(">II", head[16:24])
        check.Expect(size == (WIDTH, HEIGHT), "the screenshot is %dx%d, not %dx%d" % (size + (WIDTH, HEIGHT)))


HOSTILE = ("<script>alert(1)</script>", "<img src=x onerror=alert(1)>")


def main():
    parser = argparse.ArgumentParser()
    for name in ("browser", "pages", "worklist", "report", "setups", "hostile", "work"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--screenshot", help="keep the screenshot of the page with the most items here")
    args = parser.parse_args()
    browser, check = Browser(args.browser, args.work), Checker()
    with open(args.setups, encoding="utf-8") as f:
        setups = [line.rstrip("\n") for line in f if line.strip()]
    with open(args.worklist, newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    with open(args.report, encoding="utf-8") as f:
        lines = {s["input"]: (s["lines_read"], s["lines_written"]) for s in json.load(f)["setups"]}
    index = os.path.normpath(os.path.join(args.pages, "index.html"))

    dom = browser.Dom(index)
    if dom is None:
        sys.exit("FAILED: %s did not load within %d s (a script waiting on a dialog?)" % (index, LOAD_SECONDS))
    CheckSafe(check, index, dom)
    CheckLinks(check, index, dom)
    pages = {n: os.path.normpath(p) for n, p in IndexRows(check, index, dom, setups).items()}
    # The hostile setup's page, the page of the other setup with the most
    # items, and the first and last pages, whose links to a neighbour with
    # items may have none.
    counts = collections.Counter(r["setup"] for r in rows if r["setup"] in pages and r["setup"] != args.hostile)
    most = [n for n, _ in counts.most_common(1)]
    ordered = [n for n in setups if n in pages]
    chosen = list(dict.fromkeys([args.hostile] + most + ordered[:1] + ordered[-1:]))
    for name in chosen:
        if not check.Expect(name in pages, "no page of %s to check" % name):
            continue
        page_dom = browser.Dom(pages[name])
        if not check.Expect(page_dom is not None, "%s did not load within %d s (a script waiting on a dialog?)" %
                            (pages[name], LOAD_SECONDS)):
            continue
        CheckSafe(check, pages[name], page_dom)
        CheckSetupPage(check, pages[name], page_dom, [r for r in rows if r["setup"] == name],
                       lines[name], index, set(pages.values()))
        if name == args.hostile:
            text = page_dom.text()
            for markup in HOSTILE:
                check.Expect(markup in text, "%s: the card's %s is not shown as text" % (pages[name], markup))

    shot = [n for n in most + [args.hostile] if n in pages]
    if shot:
        png = args.screenshot or os.path.join(args.work, "page.png")
        if check.Expect(browser.Screenshot(pages[shot[0]], png) is not None,
                        "no screenshot of %s within %d s" % (pages[shot[0]], LOAD_SECONDS)):
            CheckPng(check, png)
    for fault in check.faults:
        print("FAILED: " + fault)
    if check.faults:
        sys.exit(1)
    print("review pages: %d pages checked in %s" % (1 + len(chosen), args.browser))


if __name__ == "__main__":
    main()
