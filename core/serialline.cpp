/*
 * Polls the descriptor without waiting and judges the line by the returned flags.
 */
#include "core/serialline.h"

#include <poll.h>

bool SerialLineAlive(int fd) {
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 0) < 0) return false;
  // poll reports these three flags even though only POLLIN was asked for.
  return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}
