# A plain websocket server from another library (python3-websockets) that
# echoes every message, on a port of 127.0.0.1 that it picks and prints in
# the form of python3's http.server: "Serving ... port N".
import asyncio

import websockets


async def echo(socket, path=None):
    async for message in socket:
        await socket.send(message)


async def main():
    async with websockets.serve(echo, "127.0.0.1", 0) as server:
        port = server.sockets[0].getsockname()[1]
        print(f"Serving websockets on 127.0.0.1 port {port}", flush=True)
        await asyncio.Future()


asyncio.run(main())
