// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/walk_spares.h"

#include <cstdint>
#include <functional>
#include <thread>
#include <utility>

#include "scan/walk_tree.h"

WalkSpares::WalkSpares() {
  dirs_.reserve(kSpareDirsMax);
}

WalkSpares::~WalkSpares() = default;

std::unique_ptr<ReadJob> WalkSpares::TakeJob() {
  if (jobs_.empty()) return nullptr;
  std::unique_ptr<ReadJob> job = std::move(jobs_.back());
  jobs_.pop_back();
  return job;
}

void WalkSpares::KeepJob(std::unique_ptr<ReadJob>& job) {
  if (jobs_.size() >= kSpareJobsMax) return;
  ResetJob(*job);
  jobs_.push_back(std::move(job));
}

// The records pass over a moment when another thread is at them rather than wait, as the
// lanes do: a record made or freed costs less than a worker queueing.
std::unique_ptr<DirRead> WalkSpares::TakeDir() {
  std::unique_lock<std::mutex> guard(dirsMutex_, std::try_to_lock);
  if (!guard.owns_lock() || dirs_.empty()) return nullptr;
  std::unique_ptr<DirRead> dir = std::move(dirs_.back());
  dirs_.pop_back();
  return dir;
}

void WalkSpares::KeepDir(std::unique_ptr<DirRead>& dir) {
  std::unique_lock<std::mutex> guard(dirsMutex_, std::try_to_lock);
  if (guard.owns_lock() && dirs_.size() < kSpareDirsMax) dirs_.push_back(std::move(dir));
}

// A thread's id may be the address of its record, so its low bits are much alike from thread
// to thread: the lane is taken from the high bits of its product with a large odd number.
WalkSpares::TableLane& WalkSpares::ThisThreadsLane() {
  uint64_t id = std::hash<std::thread::id>{}(std::this_thread::get_id());
  return lanes_[(id * 0x9E3779B97F4A7C15u) >> (64 - kTableLaneBits)];
}

void WalkSpares::LendTable(dos::DirTable& table) {
  table.Spares = &large_;
  TableLane& lane = ThisThreadsLane();
  std::unique_lock<std::mutex> lock(lane.Mutex, std::try_to_lock);
  if (!lock.owns_lock()) return;
  if (table.Items.capacity() == 0) table.Items.swap(lane.Items);
  if (table.Slots.capacity() == 0) table.Slots.swap(lane.Slots);
}

void WalkSpares::KeepTable(dos::DirTable& table) {
  table.Items.clear();
  table.Slots.clear();
  bool smallItems = table.Items.capacity() <= kSpareTableItems;
  bool smallSlots = table.Slots.capacity() <= 4 * kSpareTableItems;
  if (smallItems || smallSlots) {
    TableLane& lane = ThisThreadsLane();
    std::unique_lock<std::mutex> lock(lane.Mutex, std::try_to_lock);
    if (lock.owns_lock() && smallItems && lane.Items.capacity() == 0) table.Items.swap(lane.Items);
    if (lock.owns_lock() && smallSlots && lane.Slots.capacity() == 0) table.Slots.swap(lane.Slots);
  }
  large_.KeepItems(table.Items);
  large_.KeepSlots(table.Slots);
  table = dos::DirTable{};
}

SparesHeld WalkSpares::Held() {
  SparesHeld held;
  held.Jobs = jobs_.size();
  {
    std::lock_guard<std::mutex> guard(dirsMutex_);
    held.Dirs = dirs_.size();
  }
  for (TableLane& lane : lanes_) {
    std::lock_guard<std::mutex> guard(lane.Mutex);
    if (lane.Items.capacity() != 0 || lane.Slots.capacity() != 0) ++held.Tables;
  }
  held.LargeBytes = large_.HeldBytes();
  held.LargeServed = large_.TimesServed();
  return held;
}
