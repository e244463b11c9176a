/* The bare peer of the control socket: a unix-socket server that accepts one connection at a time,
 * reads up to the first line feed, writes those bytes back and closes. Usage: echo_server PATH */
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2 || strlen(argv[1]) >= sizeof(((struct sockaddr_un*)0)->sun_path)) {
        fprintf(stderr, "usage: echo_server PATH\n");
        return 2;
    }
    int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un addr = {.sun_family = AF_UNIX};
    strcpy(addr.sun_path, argv[1]);
    if (server < 0 || bind(server, (struct sockaddr*)&addr, sizeof addr) != 0 || listen(server, 64) != 0) {
        perror("echo_server");
        return 1;
    }
    static char line[65536];
    for (;;) {
        int conn = accept(server, NULL, NULL);
        if (conn < 0) continue;
        size_t got = 0;
        while (got < sizeof line) {
            ssize_t n = read(conn, line + got, sizeof line - got);
            if (n <= 0) break;
            got += (size_t)n;
            if (memchr(line + got - (size_t)n, '\n', (size_t)n)) break;
        }
        for (size_t sent = 0; sent < got;) {
            ssize_t n = send(conn, line + sent, got - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += (size_t)n;
        }
        close(conn);
    }
}
