#!/usr/bin/env python3
# Writes the About dialog's built-in statistics as a C++ source file from
# the checkout's own history: each commit author's name and counts (commits,
# lines added and deleted, binary files added and removed, the first and
# last commit time). No e-mail address is read or written. Without a
# history (no git, no repository) the tables are empty.
#
# The file is rewritten only when its text changes, so a build that runs
# this every time recompiles nothing unless the history changed.
#   make_credits.py SOURCE_DIR OUTPUT_FILE

import os
import re
import subprocess
import sys

MERGED_PR = re.compile(r"^Merge pull request #\d+ from ([^/\s]+)/")


def history(source):
    try:
        out = subprocess.run(
            ["git", "-C", source, "log", "--no-color", "--no-renames", "--numstat", "--summary",
             "--format=%x01%aN%x02%aI%x02%s"],
            check=True, capture_output=True, timeout=600)
    except (OSError, subprocess.SubprocessError):
        return None
    return out.stdout.decode("utf-8", "replace")


def collect(text):
    people = {}
    total = 0
    pr_logins = []
    for block in text.split("\x01")[1:]:
        lines = block.split("\n")
        head = lines[0].split("\x02")
        if len(head) < 3:
            continue
        name, time, subject = head[0].strip(), head[1].strip(), head[2]
        if not name:
            continue
        total += 1
        m = MERGED_PR.match(subject)
        if m:
            pr_logins.append(m.group(1))
        p = people.setdefault(name, {"commits": 0, "added": 0, "deleted": 0, "bin_added": 0,
                                     "bin_deleted": 0, "first": time, "last": time, "prs": 0})
        p["commits"] += 1
        # git lists the newest commit first.
        p["first"] = time
        binary = set()
        for line in lines[1:]:
            parts = line.split("\t")
            if len(parts) == 3:
                if parts[0] == "-" and parts[1] == "-":
                    binary.add(parts[2])
                elif parts[0].isdigit() and parts[1].isdigit():
                    p["added"] += int(parts[0])
                    p["deleted"] += int(parts[1])
                continue
            s = line.strip()
            for word, key in (("create mode ", "bin_added"), ("delete mode ", "bin_deleted")):
                if s.startswith(word):
                    path = s.split(" ", 3)[-1] if s.count(" ") >= 3 else ""
                    if path in binary:
                        p[key] += 1
    for login in pr_logins:
        if login in people:
            people[login]["prs"] += 1
    return people, total


def c_string(text):
    out = []
    for b in text.encode("utf-8"):
        c = chr(b)
        if c == "\\" or c == '"':
            out.append("\\" + c)
        elif 32 <= b < 127:
            out.append(c)
        else:
            out.append("\\%03o" % b)
    return '"' + "".join(out) + '"'


def render(people, total):
    rows = []
    for name in sorted(people):
        p = people[name]
        rows.append("    {.login = %s, .first = %s, .last = %s, .display_name = {}, .real_name = {}, "
                    ".prs = %d, .commits = %d, .added = %d, .deleted = %d, .bin_added = %d, .bin_deleted = %d},"
                    % (c_string(name), c_string(p["first"]), c_string(p["last"]), p["prs"], p["commits"],
                       p["added"], p["deleted"], p["bin_added"], p["bin_deleted"]))
    body = "\n".join(rows)
    return f"""// Written by make_credits.py from the checkout's history; do not edit.

#include "ui/dialogs/credits.hpp"

namespace sketvane::ui {{

namespace {{

constexpr ContributorStats kContributors[] = {{
    {{}},
{body}
}};

constexpr std::uint64_t kTotalCommits = {total};

}}  // namespace

std::span<const ContributorStats> built_in_contributors() {{
  return std::span<const ContributorStats>(kContributors).subspan(1);
}}

std::span<const ModelStats> built_in_models() {{ return {{}}; }}

std::uint64_t built_in_total_commits() {{ return kTotalCommits; }}

}}  // namespace sketvane::ui
"""


def main():
    source, output = sys.argv[1], sys.argv[2]
    text = history(source)
    people, total = collect(text) if text is not None else ({}, 0)
    content = render(people, total)
    try:
        with open(output, encoding="utf-8") as f:
            if f.read() == content:
                return
    except OSError:
        pass
    tmp = output + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(content)
    os.replace(tmp, output)


if __name__ == "__main__":
    main()
