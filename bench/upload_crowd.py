"""Uploads every run of a ticket list from CLIENTS clients at once, each on its own keep-alive
connection, and prints "STATUS SECONDS TICKET" a line (status 0: no answer). A process a request
(curl from xargs) cost the machine more than the server's own work at a few hundred a second.
Usage: python3 upload_crowd.py PORT CLIENTS TICKETS   (lines of "TOKEN TICKET RECORDING")"""
import http.client
import queue
import sys
import threading
import time

port, clients = int(sys.argv[1]), int(sys.argv[2])
work = queue.Queue()
with open(sys.argv[3]) as tickets:
    for line in tickets:
        token, ticket, path = line.split()
        with open(path, "rb") as f:
            work.put((token, ticket, f.read()))
lines = []
lock = threading.Lock()


def client():
    connection = None
    while True:
        try:
            token, ticket, body = work.get_nowait()
        except queue.Empty:
            return
        begun = time.perf_counter()
        status = 0
        try:
            if connection is None:
                connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
            connection.request("POST", "/api/runs?ticket=" + ticket, body,
                               {"Authorization": "Bearer " + token, "Content-Type": "application/octet-stream"})
            answer = connection.getresponse()
            answer.read()
            status = answer.status
            if answer.getheader("Connection", "").lower() == "close":
                connection.close()
                connection = None
        except (OSError, http.client.HTTPException):
            if connection is not None:
                connection.close()
            connection = None
        with lock:
            lines.append(f"{status} {time.perf_counter() - begun:.6f} {ticket}")


threads = [threading.Thread(target=client) for _ in range(clients)]
for t in threads:
    t.start()
for t in threads:
    t.join()
print("\n".join(lines))
