// Sends COUNT syslog datagrams to 127.0.0.1:PORT at RATE per second, paced
// every millisecond, 64 at a time with sendmmsg. Prints the rate reached.
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  int port = atoi(argv[1]);
  long count = atol(argv[2]);
  double rate = atof(argv[3]);
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  struct sockaddr_in to = {.sin_family = AF_INET, .sin_port = htons(port)};
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, (struct sockaddr*)&to, sizeof to) != 0) return 1;
  enum { N = 64 };
  static char text[N][128];
  struct iovec iov[N];
  struct mmsghdr msgs[N];
  double start = now();
  long sent = 0;
  while (sent < count) {
    // The target is computed from the start time rather than from the last batch, so time lost in
    // a slow pass is made up by the next ones. Adding 1 makes the first datagram due at once: at
    // 1000 a second, 2.5 ms in, 2 + 1 = 3 are due.
    long due = (long)((now() - start) * rate) + 1;
    if (due <= sent) {
      usleep(200);
      continue;
    }
    int n = 0;
    for (; n < N && sent + n < due && sent + n < count; ++n) {
      int len = snprintf(text[n], sizeof text[n], "<134>Oct 11 22:14:15 bench app: message %ld of the run",
                         sent + n);
      iov[n].iov_base = text[n];
      iov[n].iov_len = len;
      memset(&msgs[n], 0, sizeof msgs[n]);
      msgs[n].msg_hdr.msg_iov = &iov[n];
      msgs[n].msg_hdr.msg_iovlen = 1;
    }
    int got = sendmmsg(fd, msgs, n, 0);
    // sendmmsg may accept fewer than n. Only the accepted ones are counted, so the next pass
    // builds the rest again under the same numbers.
    if (got > 0) sent += got;
  }
  printf("%.0f\n", count / (now() - start));
  return 0;
}
