sh -c 'P="$HOME/Library/Application Support/Vorn/sessions/0a1b2c3d.sock"; [ -S "$P" ] || P="${XDG_STATE_HOME:-$HOME/.local/state}/vorn/sessions/0a1b2c3d.sock"; if command -v nc >/dev/null 2>&1; then exec nc -U "$P"; else exec python3 -c '\''import socket,sys,threading;s=socket.socket(socket.AF_UNIX);s.connect(sys.argv[1])
def up():
  while True:
    d=sys.stdin.buffer.read1(65536)
    if not d: break
    s.sendall(d)
threading.Thread(target=up,daemon=True).start()
while True:
  d=s.recv(65536)
  if not d: break
  sys.stdout.buffer.write(d);sys.stdout.buffer.flush()'\'' "$P"; fi'
