#!/usr/bin/python3
"""Prints the outline of a CSS file as an independent parser reads it.

Usage: css_outline.py <file.css>

Reads the file as UTF-8 with tinycss2 (Debian's python3-tinycss2) and prints
one JSON object: "nodes", the top-level nodes in order, each
  {"type": "comment", "value": text}
  {"type": "rule", "selector": ..., "declarations": [[name, value], ...]}
  {"type": <any other node type>, "text": its serialisation}
where "selector" is {"root": true} for ":root", {"attribute": name,
"value": text} for a lone [name="text"], and {"other": serialisation} for
anything else; and "errors", every parse error met anywhere (top level,
selectors, declaration lists and values), as texts.
"""

import json
import sys

import tinycss2


def errors_in(tokens, found):
    for token in tokens:
        if token.type == "error":
            found.append(f"{token.kind}: {token.message}")
        for nested in ("content", "arguments"):
            inner = getattr(token, nested, None)
            if isinstance(inner, list):
                errors_in(inner, found)


def significant(tokens):
    return [t for t in tokens if t.type not in ("whitespace", "comment")]


def selector_of(prelude):
    tokens = significant(prelude)
    kinds = [t.type for t in tokens]
    if kinds == ["literal", "ident"] and tokens[0].value == ":" and tokens[1].value == "root":
        return {"root": True}
    if kinds == ["[] block"]:
        inner = significant(tokens[0].content)
        if [t.type for t in inner] == ["ident", "literal", "string"] and inner[1].value == "=":
            return {"attribute": inner[0].value, "value": inner[2].value}
    return {"other": tinycss2.serialize(prelude).strip()}


def main():
    with open(sys.argv[1], encoding="utf-8", errors="strict") as f:
        text = f.read()
    errors = []
    nodes = []
    for node in tinycss2.parse_stylesheet(text, skip_comments=False, skip_whitespace=True):
        if node.type == "error":
            errors.append(f"{node.kind}: {node.message}")
        elif node.type == "comment":
            nodes.append({"type": "comment", "value": node.value})
        elif node.type == "qualified-rule":
            errors_in(node.prelude, errors)
            declarations = []
            for item in tinycss2.parse_declaration_list(node.content, skip_comments=True, skip_whitespace=True):
                if item.type == "error":
                    errors.append(f"{item.kind}: {item.message}")
                elif item.type == "declaration":
                    errors_in(item.value, errors)
                    declarations.append([item.name, tinycss2.serialize(item.value).strip()])
                else:
                    errors.append(f"unexpected {item.type} in a declaration list")
            nodes.append({"type": "rule", "selector": selector_of(node.prelude), "declarations": declarations})
        else:
            nodes.append({"type": node.type, "text": tinycss2.serialize([node])})
    print(json.dumps({"errors": errors, "nodes": nodes}, ensure_ascii=False, sort_keys=True))


main()
