#include "timing/usbjudge.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Frames closer than this are one crossing's bounces: half the dead time (no lap is shorter),
// at most 100 ms, at least 10 ms.
Ticks BurstGap(Ticks deadTime) {
  return std::clamp<Ticks>(deadTime / 2, 10 * kTicksPerMs, 100 * kTicksPerMs);
}

}  // namespace

UsbContactJudge::Contact& UsbContactJudge::At(int n, int16_t contact) {
  return contacts_[static_cast<size_t>(std::clamp(n, 0, kMaxLanes) * kContactKinds +
                                       std::clamp<int>(contact, 0, kContactKinds - 1))];
}

const UsbContactJudge::Contact& UsbContactJudge::At(int n, int16_t contact) const {
  return const_cast<UsbContactJudge*>(this)->At(n, contact);
}

void UsbContactJudge::StartRun(Contact& c, Ticks at) {
  c.open = true;
  c.first = c.last = at;
  c.run = ++runs_;
}

bool UsbContactJudge::EndRun(Contact& c) {
  c.open = false;
  Judge(c, c.stuck ? Verdict::Stuck : Verdict::Crossing);
  return std::exchange(c.stuck, false);
}

void UsbContactJudge::Judge(const Contact& c, Verdict verdict) {
  for (Held& h : held_)
    if (h.run == c.run && h.verdict == Verdict::Open) h.verdict = verdict;
}

void UsbContactJudge::Stick(int n, int16_t contact, Contact& c, Ticks at) {
  c.stuck = true;
  Judge(c, Verdict::Stuck);
  lapUntimed_[static_cast<size_t>(n)] = true;
  untimedFrom_[static_cast<size_t>(n)] = kLongAgo;
  if (sink_) sink_->Stuck(n, contact, at);
}

void UsbContactJudge::Frame(int n, int16_t contact, const UsbFrameTime& t, bool racing,
                            Ticks deadTime) {
  if (n < 1 || n > kMaxLanes) return;
  Contact& c = At(n, contact);
  const Ticks from = std::min(t.from, t.at);
  // Another reading: the one before is in.
  if (lateFrames_ && !(lateFrom_ == from && lateAt_ == t.at)) JudgeLateFrames();
  const Ticks gap = BurstGap(deadTime);
  const bool bounded = !t.waited && t.at - from <= kBound;
  bool freed = false;
  // The box back: the stuck contact's run goes on from here (rule 9).
  if (c.open && c.last == kFarAhead) c.last = t.at;
  // Surely quiet since the run's last frame (rule 2).
  if (c.open && from - c.last >= kQuiet) freed = EndRun(c);
  bool crossing = false;
  bool runFirst = false;
  if (!bounded && !c.stuck) {
    // Rule 5: read after a hold-up, sent some time since `from`; judged once the reading is in.
    if (c.lateFrames == 0) {
      c.lateAt = t.at;
      // The box sends nothing while it is away: what waited for the port came as it came back.
      c.lateFrom = t.waited ? t.at : from;
      c.lateRacing = racing;
      c.lateDeadTime = deadTime;
      c.lateN = n;
      c.lateContact = contact;
      lateFrames_ = true;
      lateFrom_ = from;
      lateAt_ = t.at;
    }
    ++c.lateFrames;
  } else if (!c.open) {
    StartRun(c, t.at);
    crossing = runFirst = true;
  } else if (!bounded) {
    c.last = std::max(c.last, t.at);  // a stuck contact's repeats
  } else {
    const Ticks quiet = from - c.last;
    c.last = std::max(c.last, t.at);
    if (!c.stuck) {
      if (from - c.first >= kStuckAfter)
        Stick(n, contact, c, t.at);
      else
        crossing = quiet >= gap;
    }
  }
  c.readFrom = from;
  c.readAt = t.at;
  if (freed && sink_) sink_->Freed();
  if (!crossing) return HandOn();
  Crossed(n, contact, c, t.at, bounded, runFirst, racing, deadTime, t.at);
}

void UsbContactJudge::Crossed(int n, int16_t contact, Contact& c, Ticks at, bool bounded,
                              bool runFirst, bool racing, Ticks deadTime, Ticks earliest) {
  auto& untimed = lapUntimed_[static_cast<size_t>(n)];
  auto& untimedFrom = untimedFrom_[static_cast<size_t>(n)];
  const bool timed = bounded && !untimed;
  if (bounded) Place(n, at);
  if (!bounded) {
    untimed = true;
    untimedFrom = earliest;
  } else if (untimed && at - untimedFrom >= deadTime) {
    untimed = false;  // this one ends the lap without a time
  }
  if (runFirst && !racing && held_.empty()) {
    if (sink_) sink_->Crossing(n, contact, at, timed, false);
    return;
  }
  held_.push_back({n, contact, at, timed, racing, false, c.run, Verdict::Open,
                   std::min(earliest, at), !bounded, deadTime});
  HandOn();
}

void UsbContactJudge::Place(int n, std::optional<Ticks> next) {
  // Back to front: each a dead time before the one after it, never before it may have come.
  std::optional<Ticks> after = next;
  for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
    if (it->n != n || !it->placing) continue;
    if (after) it->at = std::max(it->earliest, std::min(it->at, *after - it->deadTime));
    it->placing = false;
    after = it->at;
  }
}

void UsbContactJudge::JudgeLateFrames() {
  lateFrames_ = false;
  for (Contact& c : contacts_) {
    if (c.lateFrames == 0) continue;
    const int frames = std::exchange(c.lateFrames, 0);
    // As many crossings fit as lie a dead time apart after the contact's last frame.
    const Ticks dead = std::max<Ticks>(c.lateDeadTime, kTicksPerMs);
    const Ticks lo = std::max(c.lateFrom, c.last + dead);
    const Ticks span = c.lateAt - lo;
    const int64_t fit = span < 0 ? 1 : std::min<int64_t>(span / dead + 1, 1 << 20);
    if (frames > fit) {
      // It repeats faster than a car: its run goes on, or begins with its first frame.
      if (c.open) {
        c.last = std::max(c.last, c.lateAt);
        continue;
      }
      StartRun(c, c.lateAt);
      Crossed(c.lateN, c.lateContact, c, c.lateAt, false, true, c.lateRacing, c.lateDeadTime,
              lo);
      continue;
    }
    if (c.open) EndRun(c);
    StartRun(c, c.lateAt);
    // Each a crossing, untimed, a dead time apart up to the reading (rule 6).
    for (int j = 0; j < frames; ++j) {
      const Ticks at = c.lateAt - static_cast<Ticks>(frames - 1 - j) * dead;
      Crossed(c.lateN, c.lateContact, c, at, false, j == 0, c.lateRacing, c.lateDeadTime,
              lo + static_cast<Ticks>(j) * dead);
    }
  }
}

void UsbContactJudge::ReadingDone() {
  if (lateFrames_) JudgeLateFrames();
}

void UsbContactJudge::HandOn(bool forced, Ticks before) {
  // Judged crossings at the head go out, or settle where they went out already. Handing one on
  // may wait while events run, and frames handled meanwhile change the queue.
  while (!held_.empty()) {
    Held& head = held_.front();
    if (head.placing && forced && head.at < before) Place(head.n, std::nullopt);
    const Held h = head;
    if ((h.verdict == Verdict::Open || h.placing) && !(forced && h.at < before)) break;
    held_.pop_front();
    const bool stands = h.verdict == Verdict::Crossing;
    if (h.sent) {
      if (sink_) sink_->Settled(h.n, h.contact, h.at, stands);
      continue;
    }
    // Before the race ran a stuck contact counts nothing (no false start, no start of a
    // training).
    if (!stands && !h.racing) continue;
    if (sink_) sink_->Crossing(h.n, h.contact, h.at, h.timed && stands, false);
  }
  // Crossings in the race go out at once, provisional, in order: none waits ahead of them.
  for (;;) {
    auto next = held_.end();
    for (auto it = held_.begin(); it != held_.end(); ++it) {
      if (it->sent) continue;
      if (it->racing && it->verdict == Verdict::Open && !it->placing) next = it;
      break;
    }
    if (next == held_.end()) return;
    next->sent = true;
    const Held h = *next;
    if (sink_) sink_->Crossing(h.n, h.contact, h.at, h.timed, true);
  }
}

void UsbContactJudge::Heard(Ticks upTo) {
  ReadingDone();
  // A dead time after a lane's last crossing read late, nothing can move it any more.
  std::array<bool, kMaxLanes + 1> seen{};
  for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
    if (!it->placing || std::exchange(seen[static_cast<size_t>(it->n)], true)) continue;
    if (upTo - it->at >= it->deadTime) Place(it->n, std::nullopt);
  }
  bool freed = false;
  for (Contact& c : contacts_) {
    if (!c.open) continue;
    // Heard from again once the box is back: its quiet counts from then.
    if (c.last == kFarAhead) {
      c.last = upTo;
      continue;
    }
    if (upTo - c.last >= kQuiet) freed = EndRun(c) || freed;
  }
  HandOn();
  if (freed && sink_) sink_->Freed();
}

void UsbContactJudge::SettleBefore(Ticks before) {
  ReadingDone();
  HandOn(true, before);
}

bool UsbContactJudge::HoldsBefore(Ticks tEnd) const {
  return std::any_of(held_.begin(), held_.end(), [tEnd](const Held& h) { return h.at < tEnd; });
}

void UsbContactJudge::BoxAway() {
  ReadingDone();
  HandOn(true);
  lapUntimed_.fill(true);
  untimedFrom_.fill(kLongAgo);
  for (Contact& c : contacts_) {
    if (c.stuck)
      c.last = kFarAhead;
    else
      c.open = false;
  }
}

bool UsbContactJudge::Watching() const {
  return !held_.empty() || lateFrames_ ||
         std::any_of(contacts_.begin(), contacts_.end(), [](const Contact& c) { return c.open; });
}

bool UsbContactJudge::IsStuck(int n, int16_t contact) const { return At(n, contact).stuck; }

void UsbContactJudge::Reset() {
  contacts_.fill(Contact{});
  runs_ = 0;
  lateFrames_ = false;
  held_.clear();
  lapUntimed_.fill(false);
  untimedFrom_.fill(kLongAgo);
}
