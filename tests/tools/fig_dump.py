#!/usr/bin/env python3
"""An independent reader of the .fig archives sketvane writes.

Written from the description of the container, the binary schema and the
message encoding alone; it shares no code with the writer, so a fault in the
writer cannot hide in a shared helper.

    fig_dump.py FILE                 the archive (or a bare canvas.fig) as JSON
    fig_dump.py --blobs FILE         one line per blob a record names, in
                                     record order: kind, length, bytes in hex
    fig_dump.py --check FILE [--table TABLE]
                                     checks what a reader relies on and exits
                                     non-zero with the first fault

The JSON form: bools, numbers and strings as themselves, bytes as
{"bytes": [...]}, enum values as {"enum": NAME}, arrays as lists, objects as
objects (fields in encoded order). Blobs that records name as outlines or
networks are decoded beside the raw bytes.
"""

import hashlib
import io
import json
import struct
import subprocess
import sys
import zipfile
import zlib

PRIMITIVES = {-1: "bool", -2: "byte", -3: "int", -4: "uint", -5: "float", -6: "string", -7: "int64", -8: "uint64"}
KINDS = {0: "enum", 1: "struct", 2: "message"}
MAX_DEPTH = 64


class Fault(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def byte(self):
        if self.pos >= len(self.data):
            raise Fault("unexpected end of data")
        b = self.data[self.pos]
        self.pos += 1
        return b

    def varuint32(self):
        result = 0
        for i in range(5):
            b = self.byte()
            result |= (b & 0x7F) << (7 * i)
            if not b & 0x80:
                break
        return result & 0xFFFFFFFF

    def varuint64(self):
        result = 0
        for i in range(9):
            b = self.byte()
            if i == 8:
                result |= b << 56
                break
            result |= (b & 0x7F) << (7 * i)
            if not b & 0x80:
                break
        return result

    @staticmethod
    def zigzag(v):
        return (v >> 1) ^ -(v & 1)

    def float(self):
        first = self.byte()
        if first == 0:
            return 0.0
        if self.pos + 3 > len(self.data):
            raise Fault("unexpected end of data")
        x = first | (self.data[self.pos] << 8) | (self.data[self.pos + 1] << 16) | (self.data[self.pos + 2] << 24)
        self.pos += 3
        bits = ((x << 23) | (x >> 9)) & 0xFFFFFFFF
        return struct.unpack("<f", struct.pack("<I", bits))[0]

    def string(self):
        end = self.data.find(b"\0", self.pos)
        if end < 0:
            raise Fault("unterminated string")
        s = self.data[self.pos:end].decode("utf-8", errors="replace")
        self.pos = end + 1
        return s


def split_canvas(canvas):
    if len(canvas) < 12 or canvas[:8] != b"fig-kiwi":
        raise Fault("canvas.fig has no fig-kiwi header")
    version = struct.unpack_from("<I", canvas, 8)[0]
    chunks, p = [], 12
    while p < len(canvas):
        if p + 4 > len(canvas):
            raise Fault("truncated chunk")
        n = struct.unpack_from("<I", canvas, p)[0]
        if p + 4 + n > len(canvas):
            raise Fault("truncated chunk")
        chunks.append(canvas[p + 4:p + 4 + n])
        p += 4 + n
    return version, chunks


def decode_schema(data):
    r = Reader(data)
    count = r.varuint32()
    if count > 10000 or count > len(data) - r.pos:
        raise Fault("schema: too many definitions")
    defs, types = [], []
    for _ in range(count):
        name = r.string()
        kind = r.byte()
        if kind > 2:
            raise Fault("schema: unknown definition kind %d" % kind)
        n = r.varuint32()
        if n > 10000 or n > len(data) - r.pos:
            raise Fault("schema: too many fields")
        fields = []
        for _ in range(n):
            fname = r.string()
            t = Reader.zigzag(r.varuint32())
            array = r.byte() & 1
            value = r.varuint32()
            fields.append({"name": fname, "type": t, "array": bool(array), "value": value})
        defs.append({"name": name, "kind": KINDS[kind], "fields": fields})
    for d in defs:
        if d["kind"] == "enum":
            continue
        for f in d["fields"]:
            t = f["type"]
            if t < -8:
                raise Fault("schema: unknown type %d" % t)
            if t >= len(defs):
                raise Fault("schema: field %s names missing definition %d" % (f["name"], t))
    return defs


def type_name(defs, t):
    return PRIMITIVES[t] if t < 0 else defs[t]["name"]


class MessageDecoder:
    def __init__(self, defs, data):
        self.defs = defs
        self.r = Reader(data)

    def definition(self, index, depth):
        if depth > MAX_DEPTH:
            raise Fault("message: nested too deeply")
        d = self.defs[index]
        if d["kind"] == "enum":
            v = self.r.varuint32()
            for f in d["fields"]:
                if f["value"] == v:
                    return {"enum": f["name"]}
            return v
        if d["kind"] == "struct":
            return {f["name"]: self.field(f, depth) for f in d["fields"]}
        out = {}
        while True:
            number = self.r.varuint32()
            if number == 0:
                return out
            match = next((f for f in d["fields"] if f["value"] == number), None)
            if match is None:
                raise Fault("message: %s has no field %d" % (d["name"], number))
            if match["name"] in out:
                raise Fault("message: %s repeats field %s" % (d["name"], match["name"]))
            out[match["name"]] = self.field(match, depth)

    def field(self, f, depth):
        if not f["array"]:
            return self.value(f["type"], depth)
        count = self.r.varuint32()
        if count > len(self.r.data) - self.r.pos:
            raise Fault("message: array longer than the data")
        if f["type"] == -2:
            b = self.r.data[self.r.pos:self.r.pos + count]
            self.r.pos += count
            return {"bytes": list(b)}
        return [self.value(f["type"], depth) for _ in range(count)]

    def value(self, t, depth):
        r = self.r
        if t == -1:
            return r.byte() != 0
        if t == -2:
            return r.byte()
        if t == -3:
            return Reader.zigzag(r.varuint32())
        if t == -4:
            return r.varuint32()
        if t == -5:
            return r.float()
        if t == -6:
            return r.string()
        if t == -7:
            return Reader.zigzag(r.varuint64())
        if t == -8:
            return r.varuint64()
        return self.definition(t, depth + 1)


COMMAND_POINTS = {0: 0, 1: 1, 2: 1, 3: 2, 4: 3}


def decode_commands(blob):
    out, p = [], 0
    while p < len(blob):
        cmd = blob[p]
        if cmd not in COMMAND_POINTS:
            raise Fault("commands blob: unknown command %d at %d" % (cmd, p))
        n = COMMAND_POINTS[cmd]
        if p + 1 + 8 * n > len(blob):
            raise Fault("commands blob: truncated at %d" % p)
        pts = struct.unpack_from("<%df" % (2 * n), blob, p + 1)
        out.append([cmd] + list(pts))
        p += 1 + 8 * n
    return out


def decode_network(blob):
    if len(blob) < 12:
        raise Fault("network blob: shorter than its counts")
    nv, ns, nr = struct.unpack_from("<III", blob, 0)
    p = 12
    need = p + 12 * nv + 28 * ns
    if need > len(blob):
        raise Fault("network blob: truncated")
    vertices = [struct.unpack_from("<Iff", blob, p + 12 * i) for i in range(nv)]
    p += 12 * nv
    segments = [struct.unpack_from("<IIffIff", blob, p + 28 * i) for i in range(ns)]
    p += 28 * ns
    regions = []
    for _ in range(nr):
        if p + 8 > len(blob):
            raise Fault("network blob: truncated region")
        style, loops = struct.unpack_from("<II", blob, p)
        p += 8
        ls = []
        for _ in range(loops):
            (n,) = struct.unpack_from("<I", blob, p)
            ls.append(list(struct.unpack_from("<%dI" % n, blob, p + 4)))
            p += 4 + 4 * n
        regions.append({"style": style >> 1, "windingBit": style & 1, "loops": ls})
    if p != len(blob):
        raise Fault("network blob: %d bytes after the regions" % (len(blob) - p))
    for s in segments:
        if s[1] >= nv or s[4] >= nv:
            raise Fault("network blob: a segment names a missing vertex")
    return {"vertices": [list(v) for v in vertices], "segments": [list(s) for s in segments], "regions": regions}


def read_archive(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] == b"fig-kiwi":
        return data, None, []
    z = zipfile.ZipFile(io.BytesIO(data))
    return z.read("canvas.fig"), z, z.infolist()


def dump(path):
    canvas, z, infos = read_archive(path)
    version, chunks = split_canvas(canvas)
    if len(chunks) != 2:
        raise Fault("canvas.fig has %d chunks, not 2" % len(chunks))
    schema_bytes = zlib.decompress(chunks[0], -15)
    message_bytes = zlib.decompress(chunks[1], -15)
    defs = decode_schema(schema_bytes)
    root = next((i for i, d in enumerate(defs) if d["name"] == "Message"), None)
    if root is None:
        raise Fault("the schema has no Message")
    message = MessageDecoder(defs, message_bytes).definition(root, 0)
    out = {
        "version": version,
        "entries": [i.filename for i in infos],
        "schema": [{"name": d["name"], "kind": d["kind"],
                    "fields": [{"name": f["name"], "type": None if d["kind"] == "enum" else type_name(defs, f["type"]),
                                "array": f["array"], "value": f["value"]} for f in d["fields"]]} for d in defs],
        "message": message,
    }
    if z is not None:
        out["meta"] = z.read("meta.json").decode("utf-8")
    return out, z, infos


def blob_uses(value, path=""):
    """(kind, index, path) for every blob a record names."""
    if isinstance(value, dict):
        for k, v in value.items():
            if k == "commandsBlob" and isinstance(v, int):
                yield "commands", v, path
            elif k == "vectorNetworkBlob" and isinstance(v, int):
                yield "network", v, path
            else:
                yield from blob_uses(v, path + "/" + k)
    elif isinstance(value, list):
        for i, v in enumerate(value):
            yield from blob_uses(v, "%s[%d]" % (path, i))


def image_hashes(value):
    if isinstance(value, dict):
        if "hash" in value and isinstance(value["hash"], dict) and "bytes" in value["hash"]:
            if value["hash"]["bytes"]:
                yield bytes(value["hash"]["bytes"]).hex()
        for v in value.values():
            yield from image_hashes(v)
    elif isinstance(value, list):
        for v in value:
            yield from image_hashes(v)


def read_table(path):
    defs = []
    for line in open(path, encoding="utf-8"):
        if line.startswith("#") or not line.strip():
            continue
        if not line.startswith(" "):
            _, kind, name = line.split()
            defs.append({"name": name, "kind": kind, "fields": []})
        else:
            name, t, array, value = line.split()
            defs[-1]["fields"].append({"name": name, "type": None if t == "-" else t, "array": array == "1",
                                       "value": int(value)})
    return defs


def guid_key(g):
    return (g["sessionID"], g["localID"])


def check(path, table):
    out, z, infos = dump(path)
    if z is None:
        raise Fault("not a zip archive")
    # The zip tools a user has.
    test = subprocess.run(["unzip", "-t", path], capture_output=True, text=True)
    if test.returncode != 0:
        raise Fault("unzip -t failed: " + test.stdout + test.stderr)
    info = subprocess.run(["zipinfo", "-l", path], capture_output=True, text=True)
    if info.returncode != 0:
        raise Fault("zipinfo failed: " + info.stderr)
    names = [i.filename for i in infos]
    want = ["canvas.fig"] + (["thumbnail.png"] if "thumbnail.png" in names else []) + ["meta.json"]
    if names[:len(want)] != want or any(not n.startswith("images/") for n in names[len(want):]):
        raise Fault("entries out of order: %s" % names)
    for i in infos:
        if i.date_time != (1980, 1, 1, 0, 0, 0):
            raise Fault("%s is dated %s" % (i.filename, i.date_time))
        deflated = i.filename == "meta.json"
        if i.compress_type != (zipfile.ZIP_DEFLATED if deflated else zipfile.ZIP_STORED):
            raise Fault("%s has method %d" % (i.filename, i.compress_type))
        if i.comment or i.extra:
            raise Fault("%s has a comment or extra field" % i.filename)
    listed = [line.split()[-1] for line in info.stdout.splitlines() if "80-Jan-01 00:00" in line]
    if listed != names:
        raise Fault("zipinfo lists %s" % listed)

    meta = out["meta"]
    parsed = json.loads(meta)
    if " " in meta.replace(json.dumps(parsed.get("file_name", ""), ensure_ascii=False), "") or "\n" in meta:
        raise Fault("meta.json is not compact")
    def sorted_keys(v):
        if isinstance(v, dict):
            return list(v) == sorted(v) and all(sorted_keys(x) for x in v.values())
        return True
    if not sorted_keys(parsed):
        raise Fault("meta.json keys are not in byte order")

    if table:
        want_schema = read_table(table)
        if out["schema"] != want_schema:
            for a, b in zip(out["schema"], want_schema):
                if a != b:
                    raise Fault("schema definition %s reads back as %s" % (b["name"], a))
            raise Fault("schema has %d definitions, the table %d" % (len(out["schema"]), len(want_schema)))

    msg = out["message"]
    if list(msg) != ["type", "sessionID", "nodeChanges", "blobs"]:
        raise Fault("message fields %s" % list(msg))
    records = msg["nodeChanges"]
    blobs = msg["blobs"]
    if not records or records[0].get("type") != {"enum": "DOCUMENT"} or guid_key(records[0]["guid"]) != (0, 0):
        raise Fault("the first record is not the DOCUMENT")
    # Pre-order: each record's parent is on the path from the root to the
    # record before it; siblings come with rising positions.
    path = [(0, 0)]
    last_position = {}
    seen = {(0, 0)}
    for rec in records[1:]:
        key = guid_key(rec["guid"])
        if key in seen:
            raise Fault("guid %s written twice" % (key,))
        seen.add(key)
        parent = guid_key(rec["parentIndex"]["guid"])
        if parent not in path:
            raise Fault("record %s is not in pre-order" % (key,))
        del path[path.index(parent) + 1:]
        path.append(key)
        pos = rec["parentIndex"]["position"]
        if len(pos) != 4 or any(not 33 <= ord(c) <= 126 for c in pos):
            raise Fault("position %r" % pos)
        if parent in last_position and not last_position[parent] < pos:
            raise Fault("positions under %s do not rise" % (parent,))
        last_position[parent] = pos
    pages = [r for r in records if guid_key(r.get("parentIndex", {}).get("guid", {"sessionID": 9, "localID": 9})) == (0, 0)]
    for i, page in enumerate(pages):
        digits, n = [], i
        for _ in range(4):
            digits.append(chr(33 + n % 94))
            n //= 94
        if page["parentIndex"]["position"] != "".join(reversed(digits)):
            raise Fault("page %d has position %r" % (i, page["parentIndex"]["position"]))
    for kind, index, where in blob_uses(records):
        if index >= len(blobs):
            raise Fault("%s names blob %d of %d" % (where, index, len(blobs)))
        data = bytes(blobs[index]["bytes"]["bytes"])
        if kind == "commands":
            if not decode_commands(data):
                raise Fault("%s names an empty outline" % where)
        else:
            decode_network(data)
    stored = {n[len("images/"):] for n in names if n.startswith("images/")}
    for n in stored:
        if hashlib.sha256(z.read("images/" + n)).hexdigest() != n:
            raise Fault("images/%s is not named by its hash" % n)
    used = set(image_hashes(records))
    if used != stored:
        raise Fault("images referred to %s, stored %s" % (sorted(used), sorted(stored)))
    return out


def main(argv):
    try:
        if argv and argv[0] == "--check":
            table = argv[argv.index("--table") + 1] if "--table" in argv else None
            out = check(argv[1], table)
            print("ok: %d records, %d blobs" % (len(out["message"]["nodeChanges"]), len(out["message"]["blobs"])))
            return 0
        if argv and argv[0] == "--blobs":
            out, _, _ = dump(argv[1])
            for kind, index, _ in blob_uses(out["message"]["nodeChanges"]):
                data = bytes(out["message"]["blobs"][index]["bytes"]["bytes"])
                if kind == "commands":
                    decode_commands(data)
                else:
                    decode_network(data)
                print(kind, len(data), data.hex(" "))
            return 0
        out, _, _ = dump(argv[0])
        for kind, index, _ in blob_uses(out["message"]["nodeChanges"]):
            blob = out["message"]["blobs"][index]
            data = bytes(blob["bytes"]["bytes"])
            blob["decoded"] = decode_commands(data) if kind == "commands" else decode_network(data)
        json.dump(out, sys.stdout, indent=1)
        print()
        return 0
    except (Fault, zlib.error, zipfile.BadZipFile, KeyError, struct.error) as e:
        print("fig_dump: %s" % e, file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
