// Syslog senders for the receiver benchmark, to 127.0.0.1:PORT.
//   send rate PORT COUNT RATE          COUNT datagrams paced at RATE a second
//   send burst PORT COUNT SENDERS SIZE one datagram, a 2 ms pause, then
//       SENDERS threads (own sockets, let go at once) each sending COUNT
//       datagrams of SIZE bytes back to back with sendmmsg
// Prints the number of datagrams sent.
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

enum { N = 1024 };

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

static int port;
static long count;
static int size;
static pthread_barrier_t go;

static int open_to(void) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  struct sockaddr_in to = {.sin_family = AF_INET, .sin_port = htons(port)};
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || connect(fd, (struct sockaddr*)&to, sizeof to) != 0) exit(1);
  return fd;
}

// Fills n datagrams numbered from `first`, each `len` bytes (0: as written).
static int fill(char (*text)[512], struct iovec* iov, struct mmsghdr* msgs, long first, int n, int len,
                int who) {
  for (int i = 0; i < n; ++i) {
    int w =
        snprintf(text[i], 512, "<134>Oct 11 22:14:15 bench app: message %ld of sender %d ", first + i, who);
    if (len > w) {
      memset(text[i] + w, 'x', len - w);
      w = len;
    }
    iov[i].iov_base = text[i];
    iov[i].iov_len = w;
    memset(&msgs[i], 0, sizeof msgs[i]);
    msgs[i].msg_hdr.msg_iov = &iov[i];
    msgs[i].msg_hdr.msg_iovlen = 1;
  }
  return n;
}

static long send_all(int fd, long total, int len, int who) {
  static __thread char text[N][512];
  static __thread struct iovec iov[N];
  static __thread struct mmsghdr msgs[N];
  long sent = 0;
  while (sent < total) {
    int n = fill(text, iov, msgs, sent, total - sent < N ? (int)(total - sent) : N, len, who);
    int got = sendmmsg(fd, msgs, n, 0);
    if (got <= 0) break;
    sent += got;
  }
  return sent;
}

static void* burst_sender(void* arg) {
  int who = (int)(long)arg;
  int fd = open_to();
  pthread_barrier_wait(&go);
  long sent = send_all(fd, count, size, who);
  close(fd);
  return (void*)sent;
}

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  port = atoi(argv[2]);
  count = atol(argv[3]);
  if (!strcmp(argv[1], "rate")) {
    double rate = atof(argv[4]);
    int fd = open_to();
    static char text[N][512];
    static struct iovec iov[N];
    static struct mmsghdr msgs[N];
    double start = now();
    long sent = 0;
    while (sent < count) {
      long due = (long)((now() - start) * rate) + 1;
      if (due <= sent) {
        usleep(200);
        continue;
      }
      long n = due - sent < 64 ? due - sent : 64;
      if (n > count - sent) n = count - sent;
      fill(text, iov, msgs, sent, (int)n, 0, 0);
      int got = sendmmsg(fd, msgs, (int)n, 0);
      if (got > 0) sent += got;
    }
    printf("%ld\n", sent);
    return 0;
  }
  if (!strcmp(argv[1], "burst") && argc == 6) {
    int senders = atoi(argv[4]);
    size = atoi(argv[5]);
    if (senders < 1 || senders > 64 || size > 511) return 2;
    int fd = open_to();
    long sent = send_all(fd, 1, 0, 99);
    close(fd);
    pthread_t t[64];
    pthread_barrier_init(&go, NULL, senders + 1);
    for (int i = 0; i < senders; ++i) pthread_create(&t[i], NULL, burst_sender, (void*)(long)i);
    usleep(2000);
    pthread_barrier_wait(&go);
    for (int i = 0; i < senders; ++i) {
      void* r;
      pthread_join(t[i], &r);
      sent += (long)r;
    }
    printf("%ld\n", sent);
    return 0;
  }
  return 2;
}
