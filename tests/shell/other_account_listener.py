"""Listens on the Unix socket names given ("@" starts an abstract one) and counts the bytes anyone
sends. Prints "ready" once it listens, and the count once its input has closed. Tests run it as
another account with runuser and pass its text with -c, so that account need not reach this file.
"""
import select, socket, sys
listeners = []
for name in sys.argv[1:]:
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind("\0" + name[1:] if name.startswith("@") else name)
    s.listen(8)
    listeners.append(s)
print("ready", flush=True)
connections, received, inputs = [], 0, [sys.stdin]
while True:
    # Once the input has closed, whatever is still waiting is read, then the count is told.
    readable = select.select(listeners + connections + inputs, [], [], None if inputs else 0)[0]
    if not readable:
        break
    if sys.stdin in readable:
        inputs = []
    for s in readable:
        if s in listeners:
            connections.append(s.accept()[0])
        elif s is not sys.stdin:
            data = s.recv(4096)
            received += len(data)
            if not data:
                connections.remove(s)
print(received, flush=True)
