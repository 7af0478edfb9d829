// The USB timing box on the master side of a pseudo-terminal, for the whole-program script:
//   usbpeer <link> <lanes> <crossings> <lap ms> <pull after round> <away ms> [<stuck lane>
//           [<round> <early ms>]]
// It answers the handshake ("-") with "TKUSB_OK", waits for the go lamp ("J", the release),
// then each lane crosses every <lap ms>, the lanes 250 ms apart, until each has sent
// <crossings> crossings (contact frames: the lane's digit, "A", a carriage return). After round
// <pull after round> it is pulled out (its terminal and <link> go; the crossings it would make
// meanwhile are lost, as a box without power makes none) and plugged back <away ms> later on a
// new terminal with a terminal's first settings, just before a round: it sends on at once,
// before the program has its port open again. <link> is a symbolic link to its current
// terminal, printed once. A stuck lane's contact stays closed from its first crossing on: it
// sends a frame every 2 ms (none while pulled out) until the other lanes are through (0: no
// lane is stuck). With <round> and <early ms>, lane 1 crosses that round <early ms> sooner: one
// fast lap, and a slow one after it. Every line it logs to stderr starts with its own
// milliseconds:
//   clock <seconds> (its first line: where its milliseconds start on the monotonic clock, the
//   one the program stamps with); release <ms>; sent <lane> <n> <ms>; lost <lane> <ms>; pulled;
//   plugged back; all sent; handshake (a "-" read); stuck <lane> from <ms>;
//   stuck <lane> until <ms> <frames sent>; mode <k> (its mode set); version (a "v" answered);
//   got <bytes> (what one read brought, printable characters as they are, others as \xNN).
// Its kind from the environment: USBPEER_KIND=micro plays the microcontroller box (it answers
// the handshake "VEROZEZ", has no mode of its own: contacts), any other the USB box ("TKUSB_OK";
// "v" gives "V3.0", "<" its mode report "mod<k>", "0>k" sets mode k). USBPEER_MODE is the USB
// box's mode at its start (default 4); in modes 1 to 3 a lane's car crosses as "1" and its
// letter (lane 1 "A"). USBPEER_FIRST_PING=n: it answers the handshake only from the n-th "-" on
// (each plugging counts anew). USBPEER_NOISE_MS=n: n ms before each crossing a 256-byte burst of
// line noise (high-bit bytes, a carriage return, two printable bytes); logged "noise <ms>".
// USBPEER_RACES=n: after all its crossings it waits for the next release and sends them again,
// n times in all; USBPEER_NEXT_CROSSINGS=k: k crossings per lane in each race after the first.
// USBPEER_STOP=<file>: once that file is there, the race's crossings end ("all sent") and the
// file is removed, whatever is left of them. USBPEER_GO=<file>: once that file is there, the
// crossings start as at a release, without one (a track where cars go round before any race;
// logged "go <ms>"), and the file is removed; later races wait for their release as ever.
// USBPEER_LEAD_MS=n (default 1000), USBPEER_LANE_GAP_MS=g (default 250): the first round comes
// n ms and a lap after the release, each lane g ms after the one before.
// USBPEER_NO_REPORT=1: the USB box reports no mode
// on "<" (it keeps the mode it has). USBPEER_BACK_KIND=usb|micro: plugged back, it is that kind
// of box (one box put in the other's place, in the mode it had). A stuck lane's contact:
// USBPEER_STUCK_EVERY=n sends its frame every n ms (default 2); USBPEER_STUCK_CLOSED=c and
// USBPEER_STUCK_OPEN=o make it chatter, closed c ms (sending) and open o ms in turn;
// USBPEER_STUCK_EARLY=1 makes it stick from the first handshake on, before any release;
// USBPEER_STUCK_ROUND=r lets its car cross as the others do until round r, where it sticks.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point gStart = Clock::now();

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - gStart).count();
}

void Log(const std::string& what) {
  std::fprintf(stderr, "%lld %s\n", NowMs(), what.c_str());
  std::fflush(stderr);
}

int gMaster = -1;
int gSlave = -1;
bool gNonBlocking = false;

// A new terminal pair with the settings a terminal starts with, as a device node that has just
// appeared; the link points at it, replaced in one step.
bool Plug(const std::string& link) {
  char path[256] = {};
  if (::openpty(&gMaster, &gSlave, path, nullptr, nullptr) != 0) return false;
  // A stuck contact must not hang on a full buffer while the port is closed.
  if (gNonBlocking) ::fcntl(gMaster, F_SETFL, ::fcntl(gMaster, F_GETFL) | O_NONBLOCK);
  const std::string fresh = link + ".new";
  ::unlink(fresh.c_str());
  return ::symlink(path, fresh.c_str()) == 0 && ::rename(fresh.c_str(), link.c_str()) == 0;
}

void Unplug(const std::string& link) {
  ::unlink(link.c_str());
  ::close(gMaster);
  ::close(gSlave);
  gMaster = gSlave = -1;
}

bool Send(const std::string& bytes) {
  if (gMaster < 0) return false;
  return ::write(gMaster, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  const char* kindEnv = std::getenv("USBPEER_KIND");
  bool micro = kindEnv && std::string(kindEnv) == "micro";
  const char* backKindEnv = std::getenv("USBPEER_BACK_KIND");
  const char* noReportEnv = std::getenv("USBPEER_NO_REPORT");
  const bool noReport = noReportEnv && std::string(noReportEnv) == "1";
  const char* modeEnv = std::getenv("USBPEER_MODE");
  int mode = micro ? 4 : (modeEnv ? std::atoi(modeEnv) : 4);
  const char* firstEnv = std::getenv("USBPEER_FIRST_PING");
  const int firstPing = firstEnv ? std::atoi(firstEnv) : 1;
  int pings = 0;
  const char* racesEnv = std::getenv("USBPEER_RACES");
  int racesLeft = racesEnv ? std::atoi(racesEnv) : 1;
  const char* nextEnv = std::getenv("USBPEER_NEXT_CROSSINGS");
  const char* stopEnv = std::getenv("USBPEER_STOP");
  const std::string stopFile = stopEnv ? stopEnv : "";
  const char* goEnv = std::getenv("USBPEER_GO");
  std::string goFile = goEnv ? goEnv : "";
  auto envMs = [](const char* name, long long fallback) {
    const char* v = std::getenv(name);
    return v ? std::atoll(v) : fallback;
  };
  const long long stuckEvery = std::max(1LL, envMs("USBPEER_STUCK_EVERY", 2));
  const long long stuckClosed = envMs("USBPEER_STUCK_CLOSED", 0);
  const long long stuckOpen = envMs("USBPEER_STUCK_OPEN", 0);
  const bool stuckEarly = envMs("USBPEER_STUCK_EARLY", 0) == 1;
  const long long stuckRound = envMs("USBPEER_STUCK_ROUND", 0);
  const long long leadMs = envMs("USBPEER_LEAD_MS", 1000);
  const long long laneGapMs = envMs("USBPEER_LANE_GAP_MS", 250);
  const char* noiseEnv = std::getenv("USBPEER_NOISE_MS");
  const long long noiseMs = noiseEnv ? std::atoll(noiseEnv) : -1;
  bool noiseSent = false;
  unsigned noiseSeed = 12345;
  std::string command;  // "0", ">" and the digit of a mode command
  if (argc < 7) {
    std::fprintf(stderr,
                 "usage: usbpeer <link> <lanes> <crossings> <lap ms> <pull after round> <away ms> "
                 "[<stuck lane> [<round> <early ms>]]\n");
    return 2;
  }
  const std::string link = argv[1];
  // A frame as the box sends it in its mode: the lane's digit and "A" with contacts, sensor 1
  // and the lane's car letter in the car modes (none without a mode).
  auto frame = [&](int lane) -> std::string {
    if (mode == 4) return std::to_string(lane) + "A\r";
    std::string f;
    if (mode >= 1 && mode <= 3) {
      f.push_back('1');
      f.push_back(static_cast<char>('A' + lane - 1));
      f.push_back('\r');
    }
    return f;
  };
  const int lanes = std::atoi(argv[2]);
  int crossings = std::atoi(argv[3]);
  const int nextCrossings = nextEnv ? std::atoi(nextEnv) : crossings;
  const long long lapMs = std::atoll(argv[4]);
  const int pullAfter = std::atoi(argv[5]);
  const long long awayMs = std::atoll(argv[6]);
  const int stuck = argc > 7 ? std::atoi(argv[7]) : 0;
  gNonBlocking = stuck > 0;
  long long stuckFrom = -1;
  long long stuckNext = 0;
  long long stuckFrames = 0;
  bool stuckOver = false;
  const int earlyRound = argc > 9 ? std::atoi(argv[8]) : -1;
  const long long earlyMs = argc > 9 ? std::atoll(argv[9]) : 0;
  if (!Plug(link)) {
    std::perror("openpty");
    return 1;
  }
  std::printf("%s\n", link.c_str());
  std::fflush(stdout);
  char origin[32];
  std::snprintf(origin, sizeof origin, "clock %.4f",
                std::chrono::duration<double>(gStart.time_since_epoch()).count());
  Log(origin);

  long long release = -1;
  long long pullAt = -1;
  long long backAt = -1;
  bool pulled = false;
  std::vector<int> sent(static_cast<size_t>(lanes) + 1, 0);
  int round = 0;
  int lane = 1;  // the next crossing
  const long long endMs = 600000;
  while (NowMs() < endMs) {
    if (gMaster >= 0) {
      pollfd p{gMaster, POLLIN, 0};
      if (::poll(&p, 1, 2) > 0 && (p.revents & POLLIN)) {
        char buf[256];
        const ssize_t n = ::read(gMaster, buf, sizeof buf);
        if (n > 0) {
          // What the program sent it, printable, the rest as \xNN.
          std::string got;
          for (ssize_t i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(buf[i]);
            char hex[5];  // four characters and the end
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            got += (c > 32 && c < 127 && c != '\\') ? std::string(1, static_cast<char>(c)) : hex;
          }
          Log("got " + got);
        }
        for (ssize_t i = 0; i < n; ++i) {
          if (buf[i] == '-') {
            if (++pings >= firstPing) {
              Send(micro ? "VEROZEZ\r" : "TKUSB_OK\r");
              Log("handshake");
              if (stuckEarly && stuck > 0 && stuckFrom < 0) {
                stuckFrom = stuckNext = NowMs();
                Log("stuck " + std::to_string(stuck) + " from " + std::to_string(stuckFrom));
              }
            } else {
              Log("ping unanswered");
            }
          }
          if (!micro) {
            if (buf[i] == 'v') {
              Send("V3.0\r");
              Log("version");
            }
            if (buf[i] == '<' && !noReport) {
              std::string report = "mod";
              report.push_back(static_cast<char>('0' + mode));
              report.push_back('\r');
              Send(report);
            }
            if (!command.empty())
              command += buf[i];
            else if (buf[i] == '0')
              command.assign(1, '0');
            if (command.size() == 2 && command[1] != '>') command.clear();
            if (command.size() == 3) {
              if (command[1] == '>' && command[2] >= '0' && command[2] <= '4') {
                mode = command[2] - '0';
                Log("mode " + std::to_string(mode));
              }
              command.clear();
            }
          }
          if (buf[i] == 'J' && release < 0) {
            release = NowMs();
            Log("release " + std::to_string(release));
          }
        }
      }
    } else {
      ::usleep(2000);
    }
    const long long now = NowMs();
    if (pullAt >= 0 && !pulled && now >= pullAt) {
      Unplug(link);
      pulled = true;
      Log("pulled");
    }
    if (backAt >= 0 && gMaster < 0 && now >= backAt) {
      pings = 0;
      if (!Plug(link)) {
        Log("could not plug back");
        return 1;
      }
      if (backKindEnv) micro = std::string(backKindEnv) == "micro";
      Log(std::string("plugged back") + (backKindEnv ? micro ? " micro" : " usb" : ""));
    }
    if (stuckFrom >= 0 && !stuckOver && now >= stuckNext) {
      const bool closed =
          stuckClosed <= 0 || (now - stuckFrom) % (stuckClosed + stuckOpen) < stuckClosed;
      if (closed && Send(frame(stuck))) ++stuckFrames;
      stuckNext = closed ? now + stuckEvery : now + 1;
    }
    if (release < 0 && !goFile.empty() && ::access(goFile.c_str(), F_OK) == 0) {
      ::unlink(goFile.c_str());
      goFile.clear();
      release = now;
      Log("go " + std::to_string(release));
    }
    if (release < 0 || round >= 1000) continue;
    if (!stopFile.empty() && lane == 1 && ::access(stopFile.c_str(), F_OK) == 0) {
      ::unlink(stopFile.c_str());
      for (int l = 1; l <= lanes; ++l) sent[l] = std::max(sent[l], crossings);
    }
    const long long due = release + leadMs + round * lapMs + (lane - 1) * laneGapMs -
                          (lane == 1 && round == earlyRound ? earlyMs : 0);
    if (noiseMs >= 0 && !noiseSent && now >= due - noiseMs && gMaster >= 0) {
      std::string burst;
      while (burst.size() < 253) {
        noiseSeed = noiseSeed * 1103515245u + 12345u;
        burst.push_back(static_cast<char>(0x80 | ((noiseSeed >> 16) & 0x7F)));
      }
      burst += "\ra5";
      Send(burst);
      noiseSent = true;
      Log("noise " + std::to_string(now));
    }
    if (now < due) continue;
    noiseSent = false;
    if (lane == stuck && round >= stuckRound) {
      sent[lane] = crossings;
      if (stuckFrom < 0) {
        stuckFrom = now;
        stuckNext = now;
        sent[lane] = crossings;
        Log("stuck " + std::to_string(stuck) + " from " + std::to_string(now));
      }
    } else if (sent[lane] < crossings) {
      if (gMaster >= 0) {
        Send(frame(lane));
        ++sent[lane];
        Log("sent " + std::to_string(lane) + " " + std::to_string(sent[lane]) + " " +
            std::to_string(now));
      } else {
        Log("lost " + std::to_string(lane) + " " + std::to_string(now));
      }
    }
    if (++lane > lanes) {
      lane = 1;
      ++round;
      if (round == pullAfter + 1 && pullAt < 0) {
        pullAt = now + 200;
        // Back just before a round, so that its first crossings wait for the port.
        const long long next =
            release + leadMs + ((pullAt + awayMs - release - leadMs) / lapMs + 1) * lapMs;
        backAt = next - 5;
      }
      bool done = true;
      for (int l = 1; l <= lanes; ++l) done = done && sent[l] >= crossings;
      if (done) {
        if (stuckFrom >= 0) {
          stuckOver = true;
          Log("stuck " + std::to_string(stuck) + " until " + std::to_string(now) + " " +
              std::to_string(stuckFrames));
        }
        Log("all sent");
        round = 1000;
        if (--racesLeft > 0) {
          // The next release starts the crossings anew.
          release = -1;
          round = 0;
          lane = 1;
          crossings = nextCrossings;
          for (int& n : sent) n = 0;
        }
      }
    }
  }
  return 0;
}
