"""An outside websocket client for the hub's tests (Debian's
python3-websockets): it upgrades, joins with a hello written from the wire
rules, and misbehaves on request. It prints one line per outcome."""

import asyncio
import select
import socket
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


def masked_frame(payload):
    mask = bytes([0x21, 0x43, 0x65, 0x87])
    n = len(payload)
    head = bytes([0x82]) + (bytes([0x80 | n]) if n < 126 else bytes([0x80 | 126, n >> 8, n & 0xFF]))
    return head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload))


def trickled(sock, data, pause):
    """Sends data a byte at a time, waiting `pause` seconds after each;
    True when the server ended the connection before the last byte."""
    for i in range(len(data)):
        try:
            sock.sendall(data[i:i + 1])
            readable, _, _ = select.select([sock], [], [], pause)
            if readable and not sock.recv(4096):
                return True
        except OSError:
            return True
    return False


def trickle(port, key, token):
    # Every byte comes well within the hub's handshake time; all of them
    # would take about a minute.
    request = ("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
               "X-Padding: " + "p" * 100 + "\r\n\r\n").encode()
    with socket.create_connection(("127.0.0.1", int(port))) as sock:
        sock.sendall(b"GET /healthz HTTP/1.1\r\n")
        rest = request[request.index(b"\r\n") + 2:]
        print("probe " + ("dropped" if trickled(sock, rest, 0.25) else "held"), flush=True)
    with socket.create_connection(("127.0.0.1", int(port))) as sock:
        print("upgrade " + ("dropped" if trickled(sock, request, 0.25) else "held"), flush=True)
    with socket.create_connection(("127.0.0.1", int(port))) as sock:
        sock.sendall(request)
        head = b""
        while b"\r\n\r\n" not in head:
            got = sock.recv(1)
            if not got:
                break
            head += got
        frame = masked_frame(hello(key, token, "Slow " + "w" * 200))
        print("hello " + ("dropped" if trickled(sock, frame, 0.25) else "held"), flush=True)


def read_varint(data, at):
    n, shift = 0, 0
    while True:
        b = data[at]
        at += 1
        n |= (b & 0x7F) << shift
        shift += 7
        if not b & 0x80:
            return n, at


def welcome_start(message):
    """The session, client id and sequence number of a Welcome."""
    session, at = read_varint(message, 2)
    client, at = read_varint(message, at)
    seq, _ = read_varint(message, at)
    return session, client, seq


async def resume_as(uri, key, token, client):
    async with websockets.connect(uri, max_size=None, ping_interval=None) as ws:
        await ws.send(hello(key, token, "Probe"))
        session, _, seq = welcome_start(await ws.recv())
    resume = bytes([1]) + varint(session) + varint(client) + varint(seq)
    async with websockets.connect(uri, max_size=None, ping_interval=None) as ws:
        await ws.send(hello(key, token, "Claimer")[:-1] + resume)
        try:
            first = await ws.recv()
        except websockets.exceptions.ConnectionClosed as closed:
            print("close %d %s" % (closed.code, closed.reason))
            return
        if first[:2] != bytes([1, 0]):
            print("other")
        elif welcome_start(first)[1] == client:
            print("welcome as %d" % client)
        else:
            print("welcome as a new member")


async def main(port, key, token, mode):
    if mode == "trickle":
        trickle(port, key, token)
        return
    if mode == "resume-as":
        await resume_as("ws://127.0.0.1:%s/" % port, key, token, int(sys.argv[5]))
        return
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
