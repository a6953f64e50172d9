#!/usr/bin/python3
"""Reads generated code back with independent parsers, as a user pasting it would.

Usage: check_code.py FOLDER

Every *.css file is a list of declarations and is read by tinycss2
(Debian's python3-tinycss2): no parse error may appear, at any level; a
*.sheet.css file is a stylesheet of rules, read the same way. Every
*.html file is parsed by html5lib (Debian's python3-html5lib) in strict mode
inside a minimal document: no parse error; each <style> element's text is
read by tinycss2 as a stylesheet with no parse error, and no <script>
element may appear. Prints one line per file with a problem and exits 1
when there is any.
"""

import pathlib
import sys

import html5lib
import tinycss2

problems = []


def css_errors(nodes, where):
    for node in nodes:
        if node.type == "error":
            problems.append(f"{where}: {node.kind} {node.message} at line {node.source_line}")
        for part in ("prelude", "content", "value", "arguments"):
            inner = getattr(node, part, None)
            if isinstance(inner, list):
                css_errors(inner, where)


def check_css(path):
    text = path.read_text(encoding="utf-8")
    css_errors(tinycss2.parse_declaration_list(text), path.name)


def check_sheet(path):
    sheet = tinycss2.parse_stylesheet(path.read_text(encoding="utf-8"), skip_whitespace=True)
    css_errors(sheet, path.name)
    for rule in sheet:
        if rule.type == "qualified-rule":
            css_errors(tinycss2.parse_declaration_list(rule.content), path.name)


def check_html(path):
    text = path.read_text(encoding="utf-8")
    page = "<!DOCTYPE html><html><head><title>t</title></head><body>" + text + "</body></html>"
    parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
    try:
        tree = parser.parse(page)
    except html5lib.html5parser.ParseError as error:
        problems.append(f"{path.name}: HTML parse error {error}")
        return
    if tree.findall(".//script"):
        problems.append(f"{path.name}: a script element")
    for style in tree.findall(".//style"):
        sheet = tinycss2.parse_stylesheet(style.text or "", skip_whitespace=True)
        css_errors(sheet, path.name + " <style>")
        for rule in sheet:
            if rule.type == "qualified-rule":
                css_errors(tinycss2.parse_declaration_list(rule.content), path.name + " <style>")


def main():
    folder = pathlib.Path(sys.argv[1])
    count = 0
    for path in sorted(folder.iterdir()):
        if path.name.endswith(".sheet.css"):
            check_sheet(path)
            count += 1
        elif path.suffix == ".css":
            check_css(path)
            count += 1
        elif path.suffix == ".html":
            check_html(path)
            count += 1
    for problem in problems:
        print(problem)
    print(f"{count} files checked")
    return 1 if problems or count == 0 else 0


sys.exit(main())
