"""An outside websocket client for the hub's tests (Debian's
python3-websockets): it upgrades, joins with a hello written from the wire
rules, and misbehaves on request. It prints one line per outcome."""

import asyncio
import sys

import websockets


def varint(n):
    out = bytearray()
    while True:
        b = n & 0x7F
        n >>= 7
        if n:
            out.append(b | 0x80)
        else:
            out.append(b)
            return bytes(out)


def text(s):
    data = s.encode()
    return varint(len(data)) + data


def hello(key, token, name):
    # wire version, ClientMessage::Hello, protocol 2, file, token, name,
    # colour, client text, no resume record
    return (bytes([1]) + varint(0) + varint(2) + text(key) + text(token) + text(name) + text("") +
            text("0.1 signals") + bytes([0]))


async def main(port, key, token, mode):
    uri = "ws://127.0.0.1:%s/" % port
    async with websockets.connect(uri, max_size=None, ping_interval=None) as ws:
        if mode == "welcome":
            await ws.send(hello(key, token, "Py"))
            first = await ws.recv()
            # ServerMessage::Welcome is variant 0 after the version byte.
            print("welcome" if isinstance(first, bytes) and first[:2] == bytes([1, 0]) else "other")
            return
        if mode == "text":
            await ws.send("hello")
        elif mode == "oversized":
            await ws.send(bytes(64 * 1024 + 1))
        elif mode == "hello-twice":
            await ws.send(hello(key, token, "Twice"))
            first = await ws.recv()
            print("welcome" if isinstance(first, bytes) and first[:2] == bytes([1, 0]) else "other")
            await ws.send(hello(key, token, "Twice"))
        elif mode == "stop-reading":
            await ws.send(hello(key, token, "Sleepy"))
            print("joined", flush=True)
            await asyncio.sleep(float(sys.argv[5]))
            return
        try:
            while True:
                message = await ws.recv()
                if isinstance(message, bytes) and message[:2] == bytes([1, 6]):
                    print("refused")
        except websockets.exceptions.ConnectionClosed as closed:
            print("close %d %s" % (closed.code, closed.reason))


asyncio.run(main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]))
