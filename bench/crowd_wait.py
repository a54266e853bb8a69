#!/usr/bin/env python3
"""How long a new request waits while a crowd holds the server: IDLE keep-alive connections that
sent one request and went quiet, and SLOW clients dripping a request a byte every DRIP seconds.
Prints the new requests' p50, p99 and worst wait in ms. Figures only, never pass/fail.
Usage: crowd_wait.py PORT PATH IDLE SLOW DRIP_SECONDS SAMPLES"""
import asyncio
import statistics
import sys
import time


async def idle_one(port, path, opened):
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    writer.write(f"GET {path} HTTP/1.1\r\nHost: bench\r\n\r\n".encode())
    await writer.drain()
    await reader.readuntil(b"\r\n\r\n")
    opened.append(writer)


async def drip(port, drip_seconds, stop):
    try:
        reader, writer = await asyncio.open_connection("127.0.0.1", port)
        request = b"GET /api/board HTTP/1.1\r\nHost: bench\r\nX-Slow: " + b"x" * 4000 + b"\r\n\r\n"
        for byte in request:
            if stop.is_set():
                break
            writer.write(bytes([byte]))
            await writer.drain()
            await asyncio.sleep(drip_seconds)
        writer.close()
    except (ConnectionError, OSError):
        pass


async def one_request(port, path):
    begun = time.perf_counter()
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    writer.write(f"GET {path} HTTP/1.1\r\nHost: bench\r\nConnection: close\r\n\r\n".encode())
    await writer.drain()
    await reader.read()
    writer.close()
    return (time.perf_counter() - begun) * 1000


async def main():
    port, path = int(sys.argv[1]), sys.argv[2]
    idle, slow, drip_seconds, samples = int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5]), int(sys.argv[6])
    opened = []
    for start in range(0, idle, 500):
        await asyncio.gather(*(idle_one(port, path, opened) for _ in range(start, min(idle, start + 500))))
    stop = asyncio.Event()
    drippers = [asyncio.create_task(drip(port, drip_seconds, stop)) for _ in range(slow)]
    await asyncio.sleep(drip_seconds * 2)
    waits = []
    for _ in range(samples):
        waits.append(await one_request(port, path))
        await asyncio.sleep(0.05)
    stop.set()
    for task in drippers:
        task.cancel()
    for writer in opened:
        writer.close()
    waits.sort()
    p99 = waits[min(len(waits) - 1, int(len(waits) * 0.99))]
    print(f"{len(opened)} idle, {slow} dripping: new request p50 {statistics.median(waits):.2f} ms, "
          f"p99 {p99:.2f} ms, worst {waits[-1]:.2f} ms ({samples} requests)")


asyncio.run(main())
