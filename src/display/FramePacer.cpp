/*
 * Times new pictures by comparing the machine with the one last shown. BeginWait compares without
 * updating the tracker, so Check can still report the changes; Shown then marks the frame as used.
 */
#include "display/FramePacer.h"

namespace {

int64_t FrameStart(int64_t frame) { return frame * FrameNs; }

}  // namespace

void FramePacer::Capture(int64_t nowNs) {
  CaptureDisplay(state_, nowNs);
  if (cursorToHost_) state_.CursorVisible = false;
}

void FramePacer::BeginWait(int64_t nowNs) {
  Capture(nowNs);
  machineChanged_ = !ShowsSameScreen(state_, tracker_.Shown()) || Machine().DacEntriesWritten != shownDacWrites_;
}

int64_t FramePacer::NextCheckNs() const {
  // At first shownFrame_ is -1, so frame 0 is due at time 0.
  if (machineChanged_) return FrameStart(shownFrame_ + 1);
  return NextBlinkChangeNs(tracker_.Shown(), checkedNs_, !cursorToHost_);
}

bool FramePacer::Check(int64_t nowNs, DisplayChanges& changes) {
  checkedNs_ = nowNs;
  Capture(nowNs);
  machineChanged_ = false;
  changes = tracker_.Update(state_);
  // This can be true with changes.Any false, after DAC writes alone.
  return changes.Any || Machine().DacEntriesWritten != shownDacWrites_;
}

bool FramePacer::CheckNow(int64_t nowNs, DisplayChanges& changes) {
  Capture(nowNs);
  changes = tracker_.Update(state_);
  return changes.Any;
}

void FramePacer::ShowAllAgain() {
  tracker_.ForceFull();
  machineChanged_ = true;
}

void FramePacer::Shown(int64_t frame) {
  shownFrame_ = frame;
  shownDacWrites_ = Machine().DacEntriesWritten;
}
